/*
 * Computes the next interface state for a command and carries out the effects the command asks
 * for. The computing part, `reduceInterface`, touches nothing outside its arguments; the frame
 * around it reports and prints the command, then hands the effects to the services one by one.
 * Only a window switch can fail, and then the frame returns the state it was given. Toolbar clicks
 * are translated into commands separately, before they reach the store.
 */
#include "AppLogic/Reducers/InterfaceReducer.h"

#include "base/Console.h"

#include <vector>

namespace {

// Inherits the call operators of the given lambdas, so that `std::visit` picks one by the type of
// the alternative. An alternative that no handler accepts does not compile, which shows where a
// new command still needs a case.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Lets the handler types be deduced from the braces; before C++20 an aggregate needs this guide.
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

// A new window of the kind replaces the one on screen.
InterfaceReduction switchedTo(WindowKind kind, const InterfaceState& state)
{
    // One object goes into both the state and the effect, so the window being presented is the
    // very one the new state names.
    auto presented = std::make_shared<const ShownWindow>(kind);
    return { InterfaceState { presented, state.mainWindow, state.gallery },
        { InterfaceEffects::SwitchWindow { state.currentController, presented } } };
}

InterfaceReduction displayMainScreen(const InterfaceState& state)
{
    // The state may name no window yet; then the main window is made like any other.
    if (state.currentController && state.currentController->kind() == WindowKind::main) {
        return { state, {} };
    }
    return switchedTo(WindowKind::main, state);
}

// Runs the effect; false for a window switch whose window could not be made.
bool ran(const InterfaceEffect& effect, const InterfaceServices& services)
{
    // `AppAction` is a variant itself, hence the second visit. Its effects report no outcome and
    // count as done.
    return std::visit(
        Overloaded {
            [&](const InterfaceEffects::SwitchWindow& change) { return services.switchWindow(change); },
            [&](const AppAction& action) {
                std::visit(Overloaded {
                               [&](const AppActions::ShowInFinder& show) { services.revealInFileManager(show.url); },
                               [&](const AppActions::OpenUrl& open) { services.openUrl(open.url); },
                               [&](const AppActions::OpenPreview&) { services.openPreview(); },
                               [&](const AppActions::ClosePreview&) { services.closePreview(); },
                           },
                    action);
                return true;
            },
        },
        effect);
}

InterfaceState reduce(const InterfaceAction& action, const InterfaceState& state, const InterfaceServices& services)
{
    services.trackAction(action);
    printLine(QStringLiteral("=========================="));
    printLine(QStringLiteral("received interface action: ") + printedForm(action));
    InterfaceReduction reduction = reduceInterface(action, state);
    for (const InterfaceEffect& effect : reduction.effects) {
        if (!ran(effect, services)) {
            // Restores the whole given state. If the main window cannot be made while the splash
            // is shown, the state still names the splash, so the next `DisplayMainScreen` tries
            // again instead of being taken for a repeat.
            reduction.state = state;
        }
    }
    printLine(QStringLiteral("got state: ") + printedForm(reduction.state));
    return reduction.state;
}

}

InterfaceReduction reduceInterface(const InterfaceAction& action, const InterfaceState& state)
{
    // The lambdas with braced returns spell out their return type, because it cannot be deduced
    // from braces and `std::visit` needs the same type from every handler.
    return std::visit(
        Overloaded {
            [&](const InterfaceActions::UpdateScreen& update) -> InterfaceReduction {
                // Scene and sidebar flag share one constant object, so changing one means copying
                // the other; `ToggleSidebar` below does the reverse.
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
                // The state stays the same; the command itself becomes the effect.
                return { state, { app.action } };
            },
            [&](const InterfaceActions::DisplaySplashScreen&) { return switchedTo(WindowKind::splash, state); },
            [&](const InterfaceActions::DisplayMainScreen&) { return displayMainScreen(state); },
        },
        action);
}

InterfaceStore::Reducer makeInterfaceReducer(InterfaceServices services)
{
    // The services are moved into the closure and live as long as the reducer does.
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
    // With `people` shown, the people button gives `flipImage`; with `places` shown, it gives
    // `people`.
    return InterfaceActions::UpdateScreen { scene == activeScene ? UIScene::flipImage : scene };
}
