/*
 * Drives the splash that is opened from the menu and checks the two ways back to the main window:
 * its button and closing its window. Each test first dispatches the main screen, then calls
 * displaySplashScreen(), and follows the outcome through the interface store's current controller
 * and the visible top-level window.
 */
#include "shell/AppDelegate.h"
#include "shell/FileLogger.h"
#include "shell/Stores.h"
#include "ui/WindowControllers.h"

#include "CapturedOutput.h"
#include "MainQueueWait.h"

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

QString currentControllerName()
{
    return interfaceStore().state().currentController->className();
}

// Returns the first visible top-level window, or null if there is none. The order of
// topLevelWidgets() is not defined, so the answer is clear only while a single window shows.
QWidget* currentWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

}

// The menu's splash stays until its own button asks for the main window: no timer brings the
// main window back, as the one at launch does.
TEST(MenuSplash, ReplacesTheMainWindowUntilItsButtonIsClicked)
{
    prepareInterface();
    capturedOutput([] { interfaceStore().dispatch(InterfaceActions::DisplayMainScreen {}); });
    ASSERT_EQ(currentControllerName(), "MainWindowController");

    FileLogger logger({});
    AppDelegate delegate(logger);
    capturedOutput([&] { delegate.displaySplashScreen(); });
    ASSERT_EQ(currentControllerName(), "SplashWindowController");

    // This wait is meant to run out: for three seconds the controller must stay the splash's.
    EXPECT_FALSE(waitOnMainQueue([] { return currentControllerName() != "SplashWindowController"; }, 3000));
    QWidget* splash = currentWindow();
    ASSERT_NE(splash, nullptr);
    auto* button = splash->findChild<QPushButton*>("backMain");
    ASSERT_NE(button, nullptr);
    capturedOutput([&] { button->click(); });
    EXPECT_EQ(currentControllerName(), "MainWindowController");
    drainMainQueue();
}

// Alt+F4 or the taskbar closes the menu's splash: the main window comes back.
TEST(MenuSplash, ClosingItsWindowBringsTheMainWindowBack)
{
    prepareInterface();
    capturedOutput([] { interfaceStore().dispatch(InterfaceActions::DisplayMainScreen {}); });
    FileLogger logger({});
    AppDelegate delegate(logger);
    capturedOutput([&] { delegate.displaySplashScreen(); });
    QWidget* splash = currentWindow();
    ASSERT_NE(splash, nullptr);
    ASSERT_EQ(splash->objectName(), "SplashWindow");

    capturedOutput([&] { splash->close(); });
    // Read straight after close(), with no wait: the switch has to happen while the close is
    // handled.
    EXPECT_EQ(currentControllerName(), "MainWindowController");
    QWidget* window = currentWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), "MainWindow");
    drainMainQueue();
}
