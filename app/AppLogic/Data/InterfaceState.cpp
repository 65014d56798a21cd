/*
 * Turns scenes and panels into names, scenes into pane layouts, and the interface state into
 * printed text, and builds the state the program starts from. A layout pairs three panels with a
 * separate thickness object, and its text takes the panel names from the same lookup that serves
 * other callers. The objects get their values in their constructors and are handed out as shared
 * pointers to const, so a change means building a new object instead of editing a shared one.
 */
#include "AppLogic/Data/InterfaceState.h"

#include "base/Console.h"

#include "config/Settings.h"

#include <cstdint>

// The view points at a string literal, so it stays valid for the whole run. With no default label,
// a compiler that checks enum switches can report a scene added without a name; "unknown" is left
// for values outside the enumerators.
std::string_view caseName(UIScene scene)
{
    switch (scene) {
    case UIScene::gallery:
        return "gallery";
    case UIScene::people:
        return "people";
    case UIScene::gedcom:
        return "gedcom";
    case UIScene::relationships:
        return "relationships";
    case UIScene::places:
        return "places";
    case UIScene::settings:
        return "settings";
    case UIScene::flipImage:
        return "flipImage";
    }
    return "unknown";
}

std::string_view caseName(Panel panel)
{
    switch (panel) {
    case Panel::none:
        return "none";
    case Panel::locationSearch:
        return "locationSearch";
    case Panel::imageInspector:
        return "imageInspector";
    case Panel::folders:
        return "folders";
    case Panel::map:
        return "map";
    case Panel::settings:
        return "settings";
    case Panel::languageTagging:
        return "languageTagging";
    case Panel::gallery:
        return "gallery";
    case Panel::flipImage:
        return "flipImage";
    case Panel::textEditor:
        return "textEditor";
    case Panel::placesEditor:
        return "placesEditor";
    case Panel::peopleEditor:
        return "peopleEditor";
    case Panel::relationshipsEditor:
        return "relationshipsEditor";
    case Panel::gedcomEditor:
        return "gedcomEditor";
    }
    return "unknown";
}

// All four arguments have the same type, so swapped ones still compile; the order is center,
// centerTop, centerBottom, right.
Thickness::Thickness(std::optional<float> center, std::optional<float> centerTop, std::optional<float> centerBottom,
    std::optional<float> right)
    : center_(center)
    , centerTop_(centerTop)
    , centerBottom_(centerBottom)
    , right_(right)
{
}

PanelsState::PanelsState(Panel centerTop, Panel centerBottom, Panel right, std::shared_ptr<const Thickness> thickness)
    : centerTop_(centerTop)
    , centerBottom_(centerBottom)
    , right_(right)
    , thickness_(std::move(thickness))
{
}

// The thickness is left out, so two layouts that differ only in their sizes print the same text.
QString PanelsState::description() const
{
    return QStringLiteral("<PanelsState: centerTop: ") + nameText(caseName(centerTop_))
        + QStringLiteral(", centerBottom: ") + nameText(caseName(centerBottom_)) + QStringLiteral(", right: ")
        + nameText(caseName(right_)) + QLatin1Char('>');
}

std::shared_ptr<const PanelsState> panelsStateForScene(UIScene scene)
{
    // No scene sets a size for the upper center pane, so the helper passes nullopt for it and
    // takes only the other three sizes.
    const auto make = [](Panel centerTop, Panel centerBottom, Panel right, std::optional<float> center,
                          std::optional<float> centerBottomThickness, std::optional<float> rightThickness) {
        return std::make_shared<const PanelsState>(centerTop, centerBottom, right,
            std::make_shared<const Thickness>(center, std::nullopt, centerBottomThickness, rightThickness));
    };
    switch (scene) {
    case UIScene::gallery:
        // Mixes both units: 530 and 353 are points, while 0.3 is below 1 and so means 30 percent
        // of the split view's extent.
        return make(Panel::gallery, Panel::languageTagging, Panel::imageInspector, 530.0f, 0.3f, 353.0f);
    case UIScene::people:
        // With no lower panel the size is 0, a fraction that leaves the pane no extent; nullopt
        // would ask for the default size instead.
        return make(Panel::peopleEditor, Panel::none, Panel::imageInspector, std::nullopt, 0.0f, 353.0f);
    case UIScene::gedcom:
        return make(Panel::gedcomEditor, Panel::none, Panel::imageInspector, std::nullopt, 0.0f, 353.0f);
    case UIScene::relationships:
        return make(Panel::relationshipsEditor, Panel::none, Panel::imageInspector, std::nullopt, 0.0f, 353.0f);
    case UIScene::places:
        return make(Panel::locationSearch, Panel::placesEditor, Panel::map, std::nullopt, std::nullopt, 0.5f);
    case UIScene::settings:
        return make(Panel::settings, Panel::none, Panel::imageInspector, std::nullopt, 0.0f, 353.0f);
    // Leaves the switch for the return below it, which also catches values outside the
    // enumerators, so the result is never null.
    case UIScene::flipImage:
        break;
    }
    return make(Panel::flipImage, Panel::languageTagging, Panel::imageInspector, 800.0f, 254.0f, std::nullopt);
}

WindowInterface::WindowInterface(UIScene activeScene, bool sidebarHidden)
    : activeScene_(activeScene)
    , sidebarHidden_(sidebarHidden)
{
}

GalleryInterface::GalleryInterface(int gridItemSize)
    : gridItemSize_(gridItemSize)
{
}

ShownWindow::ShownWindow(WindowKind kind)
    : kind_(kind)
{
}

QString ShownWindow::className() const
{
    switch (kind_) {
    case WindowKind::splash:
        return QStringLiteral("SplashWindowController");
    case WindowKind::main:
        return QStringLiteral("MainWindowController");
    case WindowKind::plain:
        break;
    }
    return QStringLiteral("WindowController");
}

// The address is that of this object, so a copy prints a different one. It tells windows apart
// only while they exist, since memory can be reused later.
QString ShownWindow::description() const
{
    return QLatin1Char('<') + className() + QStringLiteral(": 0x")
        + QString::number(reinterpret_cast<std::uintptr_t>(this), 16) + QLatin1Char('>');
}

InterfaceState initialInterfaceState()
{
    // The values follow the member order of InterfaceState. Each call makes a new ShownWindow, so
    // two initial states differ in window identity.
    return InterfaceState {
        std::make_shared<const ShownWindow>(WindowKind::plain),
        std::make_shared<const WindowInterface>(UIScene::flipImage, false),
        std::make_shared<const GalleryInterface>(Settings::gallery().defaultGridItemSize),
    };
}

QString printedForm(const InterfaceState& state)
{
    const QString controller = state.currentController ? state.currentController->description() : QStringLiteral("nil");
    // Only the controller part varies; the other two are fixed type names, so a change of scene or
    // grid size does not show here.
    return QStringLiteral("InterfaceState(currentController: ") + controller
        + QStringLiteral(", mainWindow: Pelmora.WindowInterface, gallery: Pelmora.GalleryInterface)");
}
