#pragma once

#include "view/WidgetServices.h"
#include "view/WidgetValues.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <memory>

class MainWindow;
class QScreen;
class SplashWindow;

// Lets a widget go once control is back in the event loop, so a window can be released from
// inside one of its own widgets' handlers.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// A view controller whose view is a widget; the window it is put into takes the view.
class WidgetViewController : public ViewController {
public:
    explicit WidgetViewController(QWidget* view);

    QString className() const override;
    // The view, now owned by the caller; none when it was taken already.
    QWidget* takeView();

private:
    std::unique_ptr<QWidget, DeleteLater> view_;
};

// A window on screen. Dismissing hides the window without closing it, so dismissing never quits
// the program; the window goes when its controller does, or when the application's event loop
// ends, whichever comes first: the controller may be kept until the process ends, and a window's
// web views must be gone before the application object is.
template <class Window>
class WidgetWindowController : public WindowController {
public:
    explicit WidgetWindowController(Window* window)
        : window_(window)
    {
        if (QCoreApplication* application = QCoreApplication::instance()) {
            QObject::connect(application, &QCoreApplication::aboutToQuit, window, &QObject::deleteLater);
        }
    }

    ~WidgetWindowController() override
    {
        if (window_ != nullptr) {
            window_->deleteLater();
        }
    }

    // None once the application's event loop has ended.
    Window* window() const { return window_.data(); }

    void present() override
    {
        if (window_ == nullptr) {
            return;
        }
        window_->show();
        window_->raise();
        window_->activateWindow();
    }

    void dismiss() override
    {
        if (window_ != nullptr) {
            window_->hide();
        }
    }

private:
    QPointer<Window> window_;
};

class SplashWindowController : public WidgetWindowController<SplashWindow> {
public:
    using WidgetWindowController::WidgetWindowController;
};

// The main window. The user's close of it ends the program.
class MainWindowController : public WidgetWindowController<MainWindow> {
public:
    MainWindowController();
};

// The splash window around its content, centred on the screen.
std::shared_ptr<WindowController> makeSplashWindowController(
    std::shared_ptr<ViewController> content, QScreen* screen, QSize size);

// Registers the windows and panels of the storyboard "Main" and the splash window, lets only the
// user's close of the main window end the program, and shows the beep and the notices for the
// user. Called once, before the first window.
void prepareInterface();
