#include "AppLogic/Reducers/InterfaceReducer.h"

#include "base/Console.h"

#include <vector>

namespace {

const QString mainWindowControllerName = QStringLiteral("MainWindowController");

template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

// The next state and the effects the command asks for.
struct InterfaceReduction {
    InterfaceState state;
    std::vector<std::function<void(const InterfaceServices& services)>> effects;
};

// The new controller replaces the one on screen.
InterfaceReduction switchedTo(std::shared_ptr<WindowController> controller, const InterfaceState& state)
{
    InterfaceReduction reduction { InterfaceState { controller, state.mainWindow, state.gallery }, {} };
    if (state.currentController) {
        reduction.effects.push_back(
            [previous = state.currentController](const InterfaceServices&) { previous->dismiss(); });
    }
    reduction.effects.push_back([controller](const InterfaceServices&) { controller->present(); });
    return reduction;
}

InterfaceReduction displaySplashScreen(const InterfaceState& state, const InterfaceServices& services)
{
    std::shared_ptr<WindowController> splash = services.makeSplashWindow();
    if (!splash) {
        return { state, {} };
    }
    return switchedTo(std::move(splash), state);
}

// A main window already on screen stays: the splash's button and the start-up's delayed command
// both ask for the main window, and the second must not build another one over the first.
InterfaceReduction displayMainScreen(const InterfaceState& state, const InterfaceServices& services)
{
    if (state.currentController && state.currentController->className() == mainWindowControllerName) {
        return { state, {} };
    }
    std::shared_ptr<WindowController> mainWindow = services.makeMainWindow();
    if (!mainWindow) {
        return { state, {} };
    }
    return switchedTo(std::move(mainWindow), state);
}

std::function<void(const InterfaceServices& services)> effectOf(const AppAction& action)
{
    return std::visit(Overloaded {
                          [](const AppActions::ShowInFinder& show) -> std::function<void(const InterfaceServices&)> {
                              return [url = show.url](
                                         const InterfaceServices& services) { services.revealInFileManager(url); };
                          },
                          [](const AppActions::OpenUrl& open) -> std::function<void(const InterfaceServices&)> {
                              return [url = open.url](const InterfaceServices& services) { services.openUrl(url); };
                          },
                          [](const AppActions::OpenPreview&) -> std::function<void(const InterfaceServices&)> {
                              return [](const InterfaceServices& services) { services.openPreview(); };
                          },
                          [](const AppActions::ClosePreview&) -> std::function<void(const InterfaceServices&)> {
                              return [](const InterfaceServices& services) { services.closePreview(); };
                          },
                      },
        action);
}

InterfaceReduction reduced(
    const InterfaceAction& action, const InterfaceState& state, const InterfaceServices& services)
{
    return std::visit(
        Overloaded {
            [&](const InterfaceActions::UpdateScreen& update) -> InterfaceReduction {
                return { InterfaceState { state.currentController,
                             std::make_shared<const WindowInterface>(
                                 update.forScene, state.mainWindow->sidebarHidden()),
                             state.gallery },
                    {} };
            },
            [&](const InterfaceActions::ToggleSidebar&) -> InterfaceReduction {
                return { InterfaceState { state.currentController,
                             std::make_shared<const WindowInterface>(
                                 state.mainWindow->activeScene(), !state.mainWindow->sidebarHidden()),
                             state.gallery },
                    {} };
            },
            [&](const InterfaceActions::Gallery& gallery) -> InterfaceReduction {
                return std::visit(
                    Overloaded {
                        [&](const GalleryInterfaceActions::ChangeGridItem& change) -> InterfaceReduction {
                            return { InterfaceState { state.currentController, state.mainWindow,
                                         std::make_shared<const GalleryInterface>(change.size) },
                                {} };
                        },
                    },
                    gallery.action);
            },
            [&](const InterfaceActions::App& app) -> InterfaceReduction {
                return { state, { effectOf(app.action) } };
            },
            [&](const InterfaceActions::DisplaySplashScreen&) { return displaySplashScreen(state, services); },
            [&](const InterfaceActions::DisplayMainScreen&) { return displayMainScreen(state, services); },
        },
        action);
}

InterfaceState reduce(const InterfaceAction& action, const InterfaceState& state, const InterfaceServices& services)
{
    services.trackAction(action);
    printLine(QStringLiteral("=========================="));
    printLine(QStringLiteral("received interface action: ") + printedForm(action));
    InterfaceReduction reduction = reduced(action, state, services);
    for (const auto& effect : reduction.effects) {
        effect(services);
    }
    printLine(QStringLiteral("got state: ") + printedForm(reduction.state));
    return reduction.state;
}

}

InterfaceStore::Reducer makeInterfaceReducer(InterfaceServices services)
{
    return [services = std::move(services)](
               const InterfaceAction& action, const InterfaceState& state) { return reduce(action, state, services); };
}

InterfaceAction sceneActionForToolbarButton(ToolbarButton button, UIScene activeScene)
{
    UIScene scene = UIScene::flipImage;
    switch (button) {
    case ToolbarButton::sidebar:
        return InterfaceActions::ToggleSidebar {};
    case ToolbarButton::relationships:
        scene = UIScene::relationships;
        break;
    case ToolbarButton::people:
        scene = UIScene::people;
        break;
    case ToolbarButton::gedcom:
        scene = UIScene::gedcom;
        break;
    case ToolbarButton::places:
        scene = UIScene::places;
        break;
    case ToolbarButton::settings:
        scene = UIScene::settings;
        break;
    }
    return InterfaceActions::UpdateScreen { scene == activeScene ? UIScene::flipImage : scene };
}
