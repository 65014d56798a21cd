#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <string_view>

// The scenes of the main window.
enum class UIScene {
    gallery,
    people,
    gedcom,
    relationships,
    places,
    settings,
    flipImage,
};

// What a split pane can hold.
enum class Panel {
    none,
    locationSearch,
    imageInspector,
    folders,
    map,
    settings,
    languageTagging,
    gallery,
    flipImage,
    textEditor,
    placesEditor,
    peopleEditor,
    relationshipsEditor,
    gedcomEditor,
};

std::string_view caseName(UIScene scene);
std::string_view caseName(Panel panel);

// The sizes of the split panes: below 1 a fraction of the split view's extent, from 1 on a size in
// points, absent for the split controller's default.
class Thickness {
public:
    Thickness(std::optional<float> center, std::optional<float> centerTop, std::optional<float> centerBottom,
        std::optional<float> right);

    std::optional<float> center() const { return center_; }
    std::optional<float> centerTop() const { return centerTop_; }
    std::optional<float> centerBottom() const { return centerBottom_; }
    std::optional<float> right() const { return right_; }

private:
    std::optional<float> center_;
    std::optional<float> centerTop_;
    std::optional<float> centerBottom_;
    std::optional<float> right_;
};

// The panels of a scene's three split panes and their sizes.
class PanelsState {
public:
    PanelsState(Panel centerTop, Panel centerBottom, Panel right, std::shared_ptr<const Thickness> thickness);

    Panel centerTop() const { return centerTop_; }
    Panel centerBottom() const { return centerBottom_; }
    Panel right() const { return right_; }
    const std::shared_ptr<const Thickness>& thickness() const { return thickness_; }

    // "<PanelsState: centerTop: flipImage, centerBottom: languageTagging, right: imageInspector>"
    QString description() const;

private:
    Panel centerTop_;
    Panel centerBottom_;
    Panel right_;
    std::shared_ptr<const Thickness> thickness_;
};

// A new layout, with a new thickness, on every call.
std::shared_ptr<const PanelsState> panelsStateForScene(UIScene scene);

// The main window's scene and whether its sidebar is hidden.
class WindowInterface {
public:
    WindowInterface(UIScene activeScene, bool sidebarHidden);

    UIScene activeScene() const { return activeScene_; }
    bool sidebarHidden() const { return sidebarHidden_; }

private:
    UIScene activeScene_;
    bool sidebarHidden_;
};

using WindowInterfaceRef = std::shared_ptr<const WindowInterface>;

// The gallery's grid item size in points.
class GalleryInterface {
public:
    explicit GalleryInterface(int gridItemSize);

    int gridItemSize() const { return gridItemSize_; }

private:
    int gridItemSize_;
};

// The kinds of window the interface shows: the plain one that stands for no window at all (before
// the first window is shown), the splash window and the main window.
enum class WindowKind {
    plain,
    splash,
    main,
};

// Which window is on screen, as a value: its kind, and the object's identity, which tells each
// window made apart from every other, also from one of the same kind.
class ShownWindow {
public:
    explicit ShownWindow(WindowKind kind);

    WindowKind kind() const { return kind_; }

    // The class name of the window's controller: "WindowController", "SplashWindowController" or
    // "MainWindowController".
    QString className() const;
    // The default object text: "<" class name ": 0x" address ">".
    QString description() const;

private:
    WindowKind kind_;
};

using ShownWindowRef = std::shared_ptr<const ShownWindow>;

// The state of the interface store. Copies share the three objects; a reduction that leaves a
// part alone carries the same object over.
struct InterfaceState {
    // The window on screen.
    ShownWindowRef currentController;
    std::shared_ptr<const WindowInterface> mainWindow;
    std::shared_ptr<const GalleryInterface> gallery;
};

// The plain window, the flip-photo scene with the sidebar shown, and the gallery's default grid
// item size.
InterfaceState initialInterfaceState();

// "InterfaceState(currentController: <...>, mainWindow: Pelmora.WindowInterface,
// gallery: Pelmora.GalleryInterface)"
QString printedForm(const InterfaceState& state);
