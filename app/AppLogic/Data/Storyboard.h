#pragma once

#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QScreen;

// The content of a window, made from a storyboard item. The widgets library gives it its view.
class ViewController {
public:
    ViewController() = default;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;
    virtual ~ViewController();

    virtual QString className() const = 0;
};

// The controller of a window. This plain one has no window: it shows nothing and has nothing to
// dismiss; the user interface's windows derive from it.
class WindowController {
public:
    WindowController() = default;
    WindowController(const WindowController&) = delete;
    WindowController& operator=(const WindowController&) = delete;
    virtual ~WindowController();

    // Shows the window, brings it to the front and activates the application.
    virtual void present();
    // Takes the window off the screen and lets the controller go.
    virtual void dismiss();
};

// The storyboards the interface is built from: view and window controllers by storyboard name
// and identifier. The widgets library registers what it offers at start; the logic instantiates
// them without knowing the widget classes. Main thread only.
class Storyboard {
public:
    using Item = std::variant<std::shared_ptr<ViewController>, std::shared_ptr<WindowController>>;
    using Maker = std::function<Item()>;
    // Builds the splash window around its content, placed on the screen, at the given size.
    using SplashWindowMaker = std::function<std::shared_ptr<WindowController>(
        std::shared_ptr<ViewController> content, QScreen* screen, QSize size)>;

    Storyboard() = delete;

    // Puts `maker` under the identifier and returns the one it replaces; an empty maker removes
    // the item.
    static Maker replaceItem(const QString& storyboard, const QString& identifier, Maker maker);
    // A new item; none when nothing is registered under the identifier.
    static std::optional<Item> instantiate(const QString& storyboard, const QString& identifier);

    static SplashWindowMaker replaceSplashWindowMaker(SplashWindowMaker maker);
    static const SplashWindowMaker& splashWindowMaker();
};
