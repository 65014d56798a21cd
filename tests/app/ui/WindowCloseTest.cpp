#include "shell/Stores.h"
#include "ui/MainWindow.h"
#include "ui/WindowControllers.h"

#include "CapturedOutput.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Runs an event loop in which `step` runs; gives the loop's exit code: 0 when the program was
// told to quit, 7 when nothing ended it within the given time.
int exitCodeOfLoopRunning(const std::function<void()>& step, int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, step);
    QTimer::singleShot(milliseconds, &loop, [&loop] { loop.exit(7); });
    return loop.exec();
}

}

// One test only: once the program has been told to quit, no later event loop runs.
TEST(MainWindow, DismissingWindowsFromCodeKeepsTheProgramRunningAndTheUsersCloseOfTheMainWindowEndsIt)
{
    prepareInterface();
    testing::internal::CaptureStdout();
    const int afterSwitches = exitCodeOfLoopRunning(
        [] {
            interfaceStore().dispatch(InterfaceActions::DisplaySplashScreen {});
            interfaceStore().dispatch(InterfaceActions::DisplayMainScreen {});
            interfaceStore().dispatch(InterfaceActions::DisplaySplashScreen {});
            interfaceStore().dispatch(InterfaceActions::DisplayMainScreen {});
        },
        1000);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(afterSwitches, 7);

    auto* controller = dynamic_cast<MainWindowController*>(windowPresenter().controller().get());
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->window()->isVisible());
    // The quit ends the loop at once; the long limit only keeps a loaded machine from failing it.
    const int afterClose = exitCodeOfLoopRunning([controller] { controller->window()->close(); }, 60000);
    EXPECT_EQ(afterClose, 0);
}
