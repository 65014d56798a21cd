#include "AppLogic/Reducers/InterfaceReducer.h"

#include "AppLogic/Actions/Event.h"
#include "AppLogic/Data/Storyboard.h"
#include "base/Console.h"
#include "base/PreviewPanel.h"
#include "base/Workspace.h"
#include "shell/config/Settings.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

const QString mainStoryboard = QStringLiteral("Main");
const QString mainWindowControllerName = QStringLiteral("MainWindowController");

template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

QScreen* mainScreen()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return nullptr;
    }
    return QGuiApplication::primaryScreen();
}

// The new controller replaces the one on screen.
InterfaceState switchedTo(std::shared_ptr<WindowController> controller, const InterfaceState& state)
{
    if (state.currentController) {
        dismissWindowController(*state.currentController);
    }
    presentWindowController(*controller);
    return InterfaceState { std::move(controller), state.mainWindow, state.gallery };
}

InterfaceState displaySplashScreen(const InterfaceState& state)
{
    QScreen* screen = mainScreen();
    const Storyboard::SplashWindowMaker& makeSplashWindowController = Storyboard::splashWindowMaker();
    if (screen == nullptr || !makeSplashWindowController) {
        return state;
    }
    std::shared_ptr<ViewController> content = makeSplashScreenController();
    if (!content) {
        return state;
    }
    std::shared_ptr<WindowController> splash
        = makeSplashWindowController(std::move(content), screen, Settings::splashScreen().size);
    if (!splash) {
        return state;
    }
    return switchedTo(std::move(splash), state);
}

// A main window already on screen stays: the splash's button and the start-up's delayed command
// both ask for the main window, and the second must not build another one over the first.
InterfaceState displayMainScreen(const InterfaceState& state)
{
    if (state.currentController && state.currentController->className() == mainWindowControllerName) {
        return state;
    }
    std::shared_ptr<WindowController> mainWindow = makeMainWindowController();
    if (!mainWindow) {
        return state;
    }
    return switchedTo(std::move(mainWindow), state);
}

void perform(const AppAction& action)
{
    std::visit(Overloaded {
                   [](const AppActions::ShowInFinder& show) { Workspace::revealInFileManager(show.url); },
                   [](const AppActions::OpenUrl& open) { Workspace::open(open.url); },
                   [](const AppActions::OpenPreview&) {
                       if (PreviewPanel* panel = PreviewPanel::shared()) {
                           panel->makeKeyAndOrderFront();
                           panel->reloadData();
                       }
                   },
                   [](const AppActions::ClosePreview&) {
                       PreviewPanel* panel = PreviewPanel::existing();
                       if (panel != nullptr && panel->isVisible()) {
                           panel->orderOut();
                           panel->close();
                       }
                   },
               },
        action);
}

InterfaceState reduced(const InterfaceAction& action, const InterfaceState& state)
{
    return std::visit(
        Overloaded {
            [&](const InterfaceActions::UpdateScreen& update) {
                return InterfaceState { state.currentController,
                    std::make_shared<const WindowInterface>(update.forScene, state.mainWindow->sidebarHidden()),
                    state.gallery };
            },
            [&](const InterfaceActions::ToggleSidebar&) {
                return InterfaceState { state.currentController,
                    std::make_shared<const WindowInterface>(
                        state.mainWindow->activeScene(), !state.mainWindow->sidebarHidden()),
                    state.gallery };
            },
            [&](const InterfaceActions::Gallery& gallery) {
                return std::visit(
                    Overloaded {
                        [&](const GalleryInterfaceActions::ChangeGridItem& change) {
                            return InterfaceState { state.currentController, state.mainWindow,
                                std::make_shared<const GalleryInterface>(change.size) };
                        },
                    },
                    gallery.action);
            },
            [&](const InterfaceActions::App& app) {
                perform(app.action);
                return state;
            },
            [&](const InterfaceActions::DisplaySplashScreen&) { return displaySplashScreen(state); },
            [&](const InterfaceActions::DisplayMainScreen&) { return displayMainScreen(state); },
        },
        action);
}

}

InterfaceState interfaceReducer(const InterfaceAction& action, const InterfaceState& state)
{
    Event::trackAction(action);
    printLine(QStringLiteral("=========================="));
    printLine(QStringLiteral("received interface action: ") + printedForm(action));
    InterfaceState next = reduced(action, state);
    printLine(QStringLiteral("got state: ") + printedForm(next));
    return next;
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

std::shared_ptr<ViewController> makeSplashScreenController()
{
    const std::optional<Storyboard::Item> item
        = Storyboard::instantiate(mainStoryboard, QStringLiteral("SplashScreenViewController"));
    if (!item) {
        return nullptr;
    }
    const auto* controller = std::get_if<std::shared_ptr<ViewController>>(&*item);
    return controller != nullptr ? *controller : nullptr;
}

std::shared_ptr<WindowController> makeMainWindowController()
{
    const std::optional<Storyboard::Item> item = Storyboard::instantiate(mainStoryboard, mainWindowControllerName);
    if (!item) {
        return nullptr;
    }
    const auto* controller = std::get_if<std::shared_ptr<WindowController>>(&*item);
    return controller != nullptr ? *controller : nullptr;
}

void dismissWindowController(WindowController& controller)
{
    controller.dismiss();
}

void presentWindowController(WindowController& controller)
{
    controller.present();
}
