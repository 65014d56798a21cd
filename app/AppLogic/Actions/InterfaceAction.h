#pragma once

#include "AppLogic/Actions/CommandCase.h"
#include "AppLogic/Actions/PrintedForm.h"
#include "AppLogic/Data/InterfaceState.h"

#include <QString>
#include <QUrl>

#include <array>
#include <string_view>
#include <variant>

// Effects the interface reducer performs without changing state.
namespace AppActions {

PELMORA_CASE_1(ShowInFinder, QUrl, url);
PELMORA_CASE_1(OpenUrl, QUrl, url);
PELMORA_CASE(OpenPreview);
PELMORA_CASE(ClosePreview);

}

struct AppAction
    : std::variant<AppActions::ShowInFinder, AppActions::OpenUrl, AppActions::OpenPreview, AppActions::ClosePreview> {
    using variant::variant;
    static constexpr std::string_view typeName = "AppAction";
};

namespace GalleryInterfaceActions {

PELMORA_CASE_1(ChangeGridItem, int, size);

}

struct GalleryInterfaceAction : std::variant<GalleryInterfaceActions::ChangeGridItem> {
    using variant::variant;
    static constexpr std::string_view typeName = "GalleryInterfaceAction";
};

// The commands of the interface store.
namespace InterfaceActions {

PELMORA_CASE_1(UpdateScreen, UIScene, forScene);
PELMORA_CASE_1(Gallery, GalleryInterfaceAction, action);
PELMORA_CASE_1(App, AppAction, action);
PELMORA_CASE(DisplaySplashScreen);
PELMORA_CASE(DisplayMainScreen);
PELMORA_CASE(ToggleSidebar);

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
