#pragma once

#include "AppLogic/Actions/PrintedForm.h"
#include "AppLogic/Data/InterfaceState.h"

#include <QString>
#include <QUrl>

#include <array>
#include <string_view>
#include <variant>

// Effects the interface reducer performs without changing state.
namespace AppActions {

struct ShowInFinder {
    QUrl url;
    static constexpr std::string_view name = "showInFinder";
    static constexpr std::array<std::string_view, 1> labels { "url" };
};

struct OpenUrl {
    QUrl url;
    static constexpr std::string_view name = "openUrl";
    static constexpr std::array<std::string_view, 1> labels { "url" };
};

struct OpenPreview {
    static constexpr std::string_view name = "openPreview";
};

struct ClosePreview {
    static constexpr std::string_view name = "closePreview";
};

}

struct AppAction
    : std::variant<AppActions::ShowInFinder, AppActions::OpenUrl, AppActions::OpenPreview, AppActions::ClosePreview> {
    using variant::variant;
    static constexpr std::string_view typeName = "AppAction";
};

namespace GalleryInterfaceActions {

struct ChangeGridItem {
    int size;
    static constexpr std::string_view name = "changeGridItem";
    static constexpr std::array<std::string_view, 1> labels { "size" };
};

}

struct GalleryInterfaceAction : std::variant<GalleryInterfaceActions::ChangeGridItem> {
    using variant::variant;
    static constexpr std::string_view typeName = "GalleryInterfaceAction";
};

// The commands of the interface store.
namespace InterfaceActions {

struct UpdateScreen {
    UIScene forScene;
    static constexpr std::string_view name = "updateScreen";
    static constexpr std::array<std::string_view, 1> labels { "forScene" };
};

struct Gallery {
    GalleryInterfaceAction action;
    static constexpr std::string_view name = "gallery";
    static constexpr std::array<std::string_view, 1> labels { "action" };
};

struct App {
    AppAction action;
    static constexpr std::string_view name = "app";
    static constexpr std::array<std::string_view, 1> labels { "action" };
};

struct DisplaySplashScreen {
    static constexpr std::string_view name = "displaySplashScreen";
};

struct DisplayMainScreen {
    static constexpr std::string_view name = "displayMainScreen";
};

struct ToggleSidebar {
    static constexpr std::string_view name = "toggleSidebar";
};

}

struct InterfaceAction
    : std::variant<InterfaceActions::UpdateScreen, InterfaceActions::Gallery, InterfaceActions::App,
          InterfaceActions::DisplaySplashScreen, InterfaceActions::DisplayMainScreen, InterfaceActions::ToggleSidebar> {
    using variant::variant;
    static constexpr std::string_view typeName = "InterfaceAction";
};

// The one command without state, carried by `statelessActions`.
enum class InterfaceStatelessAction {
    initial,
    clearLoacationsSearchField,
};

// "updateScreen(forScene: Pelmora.UIScene.people)"
QString printedForm(const InterfaceAction& action);
// The printed form with only the names of enumeration cases: "app(action: Pelmora.AppAction.openUrl)".
QString caseNamesForm(const InterfaceAction& action);
