#include "shell/Stores.h"
#include "ui/MainWindow.h"
#include "ui/SplashWindow.h"
#include "ui/WindowControllers.h"

#include "CapturedOutput.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>

#include <gtest/gtest.h>

#include <string>

namespace {

// A released controller lets its window go once control is back in the event loop.
void deleteReleasedWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// An interface store of the test's own over a presenter of the program's real windows.
class PresentedWindows {
public:
    PresentedWindows()
        : store_(makeInterfaceReducer(programInterfaceServices(presenter_)), initialInterfaceState())
    {
        prepareInterface();
    }

    // What the reducer printed.
    std::string dispatch(const InterfaceAction& command)
    {
        return capturedOutput([&] { store_.dispatch(command); });
    }

    const InterfaceState& state() const { return store_.state(); }
    const WindowPresenter& presenter() const { return presenter_; }

    // The main window on screen; none while another window is.
    QPointer<MainWindow> mainWindow() const
    {
        auto* controller = dynamic_cast<MainWindowController*>(presenter_.controller().get());
        return controller != nullptr ? controller->window() : nullptr;
    }

    QPointer<SplashWindow> splashWindow() const
    {
        auto* controller = dynamic_cast<SplashWindowController*>(presenter_.controller().get());
        return controller != nullptr ? controller->window() : nullptr;
    }

private:
    WindowPresenter presenter_ { programWindowMakers() };
    InterfaceStore store_;
};

}

// Each window the state names is made, shown, and destroyed once the state names another; a
// main window already on screen stays.
TEST(WindowPresenter, ShowsTheWindowsTheStateNamesAndDestroysTheOnesReplaced)
{
    PresentedWindows windows;
    const std::string printed = windows.dispatch(InterfaceActions::DisplayMainScreen {});
    const QPointer<MainWindow> first = windows.mainWindow();
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first->isVisible());
    const ShownWindowRef firstShown = windows.state().currentController;
    EXPECT_EQ(firstShown->kind(), WindowKind::main);
    EXPECT_EQ(windows.presenter().shown(), firstShown);
    EXPECT_NE(printed.find("got state: InterfaceState(currentController: <MainWindowController: 0x"), std::string::npos)
        << printed;

    windows.dispatch(InterfaceActions::DisplayMainScreen {});
    EXPECT_EQ(windows.mainWindow(), first);
    EXPECT_EQ(windows.state().currentController, firstShown);
    EXPECT_TRUE(first->isVisible());

    windows.dispatch(InterfaceActions::DisplaySplashScreen {});
    const QPointer<SplashWindow> splash = windows.splashWindow();
    ASSERT_FALSE(splash.isNull());
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(windows.state().currentController->kind(), WindowKind::splash);
    deleteReleasedWindows();
    EXPECT_TRUE(first.isNull());

    windows.dispatch(InterfaceActions::DisplayMainScreen {});
    const QPointer<MainWindow> second = windows.mainWindow();
    ASSERT_FALSE(second.isNull());
    EXPECT_TRUE(second->isVisible());
    EXPECT_NE(windows.state().currentController, firstShown);
    EXPECT_EQ(windows.presenter().shown(), windows.state().currentController);
    deleteReleasedWindows();
    EXPECT_TRUE(splash.isNull());
    EXPECT_FALSE(second.isNull());
}
