/*
 * Supplies the splash and main windows and connects the program's beeps and notices to Qt.
 * prepareInterface only registers makers and handlers; the windows are made when those makers run.
 * The splash widget travels inside a WidgetViewController, from which makeSplashWindowController
 * takes it to put it into a window. A watcher on the main window turns an accepted close into the
 * end of the program.
 */
#include "ui/WindowControllers.h"

#include "base/SystemBeep.h"
#include "ui/MainWindow.h"
#include "ui/PanelFactory.h"
#include "ui/Splash.h"
#include "ui/SplashWindow.h"
#include "ui/UserNoticeBox.h"
#include "ui/map/MapView.h"
#include "view/SplashViewModel.h"
#include "view/ViewContext.h"
#include "view/WidgetServices.h"

#include <QApplication>
#include <QEvent>

namespace {

// The main window over the context's view-model and panels.
MainWindow* makeMainWindow(const ViewContext& context)
{
    return new MainWindow(MainWindowViewModel::make(context), PanelFactoy::maker(context));
}

// Ends the program when the user closes the main window, and marks its first paint.
class MainWindowWatcher : public QObject {
public:
    explicit MainWindowWatcher(MainWindow* window)
        : QObject(window)
        , window_(window)
    {
        // The watcher is the window's child and goes with it. The quit below is queued, so the
        // close handling finishes first.
        window->installEventFilter(this);
        // Only a close the window accepted ends the program: the window may ask the user first.
        connect(
            window, &MainWindow::closed, this, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            StartupTrace::mark("main window shown");
        }
        // Returning false lets the window handle the event as usual; the filter only observes.
        return false;
    }

private:
    QPointer<QWidget> window_;
    bool painted_ = false;
};

}

WidgetViewController::WidgetViewController(QWidget* view)
    : view_(view)
{
}

QString WidgetViewController::className() const
{
    // Once takeView has run there is no widget left to ask, so the fixed name is given.
    return view_ ? QString::fromLatin1(view_->metaObject()->className()) : QStringLiteral("WidgetViewController");
}

QWidget* WidgetViewController::takeView()
{
    // Releasing skips the DeleteLater deleter: from here the caller must see to the widget's
    // deletion.
    return view_.release();
}

MainWindowController::MainWindowController()
    : WidgetWindowController(makeMainWindow(programViewContext()))
{
    // Owned by the window as its QObject child, so no pointer is kept here.
    new MainWindowWatcher(window());
}

std::shared_ptr<WindowController> makeSplashWindowController(
    std::shared_ptr<ViewController> content, QScreen* screen, QSize size)
{
    auto* widgetContent = dynamic_cast<WidgetViewController*>(content.get());
    if (widgetContent == nullptr) {
        return nullptr;
    }
    // This empties the controller: a second call with the same content finds no view and returns
    // none.
    QWidget* view = widgetContent->takeView();
    if (view == nullptr) {
        return nullptr;
    }
    SplashWindow* window = makeSplashWindow(view, screen, size);
    if (auto* splash = qobject_cast<Splash*>(view)) {
        QObject::connect(window, &SplashWindow::closedByWindowSystem, splash, &Splash::windowClosed);
    }
    return std::make_shared<SplashWindowController>(window);
}

void prepareInterface()
{
    const QString main = QStringLiteral("Main");
    Storyboard::replaceItem(main, QStringLiteral("SplashScreenViewController"), [] {
        const ViewContext context = programViewContext();
        auto* splash = new Splash(new SplashViewModel(
            context.interface, context.sendInterface, context.reportUsage, [] { QCoreApplication::quit(); }));
        // While the splash is on screen, the first map is made ahead.
        QObject::connect(splash, &Splash::firstFrameShown, qApp, [] {
            MapView::prepareSpareMap();
            StartupTrace::mark("map made ahead");
        });
        return std::make_shared<WidgetViewController>(splash);
    });
    Storyboard::replaceItem(
        main, QStringLiteral("MainWindowController"), [] { return std::make_shared<MainWindowController>(); });
    Storyboard::replaceSplashWindowMaker(makeSplashWindowController);
    // Qt would otherwise quit when the last visible window closes, which could be the splash
    // before the main window is up.
    QApplication::setQuitOnLastWindowClosed(false);
    SystemBeep::replaceHandler([] { QApplication::beep(); });
    UserNotice::replaceHandler([](const QString& text) { UserNoticeBox::showOverProgramWindow(text); });
}
