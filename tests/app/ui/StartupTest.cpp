/*
 * Runs the program's launch steps and checks their order: logging and analytics are up before the
 * splash, and one main window follows after about two seconds or as soon as the splash is closed.
 * The fixture swaps the analytics and usage sinks for recorders, writes a service key file and
 * gives the logger spare descriptors. launch() notes the state at the moment the splash controller
 * is published, and the tests then wait on the main queue for the main window. The last test
 * checks the log file destination by itself.
 */
#include "base/Analytics.h"
#include "shell/AppDelegate.h"
#include "shell/FileLogger.h"
#include "shell/LogDestinations.h"
#include "shell/ServiceKeys.h"
#include "shell/Stores.h"
#include "ui/MainWindow.h"
#include "ui/Splash.h"
#include "ui/SplashWindow.h"
#include "ui/WindowControllers.h"

#include "CapturedOutput.h"
#include "MainQueueWait.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>

#include <spdlog/spdlog.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Lists the top-level windows of one type that are showing. A hidden window still waiting for its
// deletion is left out.
template <class Window>
std::vector<Window*> visibleWindows()
{
    std::vector<Window*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<Window*>(widget); window != nullptr && window->isVisible()) {
            windows.push_back(window);
        }
    }
    return windows;
}

QString currentControllerName()
{
    return interfaceStore().state().currentController->className();
}

// What held when the splash window came up.
struct AtSplash {
    bool seen = false;
    bool logging = false;
    std::size_t logSinks = 0;
    bool analyticsConfigured = false;
};

// Starts the program's launch steps with a logger whose output goes to spare descriptors, so
// the test's own output stays where it is.
class StartupTest : public testing::Test {
protected:
    void SetUp() override
    {
        prepareInterface();
        for (int& descriptor : outputs_) {
            descriptor = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        }
        // The previous sink is kept so that TearDown can put it back; the recorder captures this
        // and must not outlive the fixture.
        previousAnalytics_ = AnalyticsTracker::replaceSink(
            [this](const AnalyticsEvent& event, const QString&) { analytics_.push_back(event); });
        // Each usage event with the window on screen when it was reported.
        previousUsage_ = UsageReporter::replaceSink(
            [this](const QString& name) { usage_.push_back(name + " with " + currentControllerName()); });
        // Tracking may still be configured from an earlier test. Cleared here, a tracking
        // identifier seen at the splash must come from this launch.
        AnalyticsTracker::deactivate();
        // Written before launch(), which is when the tracking identifier has to be found.
        writeServiceKeys(R"({"Google": {"GA-TrackingID": "UA-START"}})");
    }

    void TearDown() override
    {
        AnalyticsTracker::replaceSink(previousAnalytics_);
        UsageReporter::replaceSink(previousUsage_);
        AnalyticsTracker::deactivate();
        QFile::remove(ServiceKeys::filePath());
        for (int descriptor : outputs_) {
            ::close(descriptor);
        }
    }

    static void writeServiceKeys(const QByteArray& contents)
    {
        QDir().mkpath(QFileInfo(ServiceKeys::filePath()).absolutePath());
        QFile file(ServiceKeys::filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    }

    // Without a folder the option stays empty and the logger picks its own, which the test of the
    // unusable folder relies on.
    std::unique_ptr<FileLogger> makeLogger(std::optional<QString> logsFolder = std::nullopt)
    {
        FileLogger::Options options;
        options.logsFolder = std::move(logsFolder);
        options.outputDescriptors = { outputs_[0], outputs_[1] };
        return std::make_unique<FileLogger>(options);
    }

    // Runs the launch and waits for the splash window.
    void launch(FileLogger& logger)
    {
        atSplash_ = {};
        // The values are taken inside the notification, as the splash is published. Read after the
        // launch returned, they would not show what was ready first. The seen flag keeps later
        // states from overwriting them.
        Disposable subscription = interfaceStore().subscribe([&](const InterfaceState& state) {
            if (!atSplash_.seen && state.currentController->className() == "SplashWindowController") {
                atSplash_.seen = true;
                atSplash_.logging = logger.activeLogFile().has_value();
                atSplash_.logSinks = spdlog::default_logger()->sinks().size();
                atSplash_.analyticsConfigured = AnalyticsTracker::trackingIdentifier().has_value();
            }
        });
        // The delegate is gone when launch() returns, while the delayed main window command is
        // still to come, so that command must not depend on it.
        AppDelegate delegate(logger);
        capturedOutput([&] { delegate.applicationDidFinishLaunching(); });
        // Starts once the launch has returned, a little after the splash came up, so the time
        // measured can fall slightly short of the real delay.
        splashShown_.start();
        ASSERT_TRUE(atSplash_.seen);
    }

    bool waitForMainWindow(int milliseconds)
    {
        return waitOnMainQueue([] { return currentControllerName() == "MainWindowController"; }, milliseconds);
    }

    int outputs_[2] = { -1, -1 };
    std::vector<AnalyticsEvent> analytics_;
    std::vector<QString> usage_;
    AnalyticsTracker::Sink previousAnalytics_;
    UsageReporter::Sink previousUsage_;
    AtSplash atSplash_;
    QElapsedTimer splashShown_;
};

}

TEST_F(StartupTest, LogsAndStartsTheIntegrationsBeforeTheSplashThenShowsOneMainWindowAfterTwoSeconds)
{
    QTemporaryDir logs;
    const std::unique_ptr<FileLogger> logger = makeLogger(logs.path());
    launch(*logger);

    EXPECT_TRUE(atSplash_.logging);
    EXPECT_EQ(atSplash_.logSinks, 1u);
    EXPECT_TRUE(atSplash_.analyticsConfigured);
    // Reported only because the analytics client was configured before the splash command.
    ASSERT_FALSE(analytics_.empty());
    // The first event must be the splash command itself, with nothing reported ahead of it.
    EXPECT_EQ(analytics_.front(), (AnalyticsEvent { "<Interface>", "displaySplashScreen", "", 0 }));
    EXPECT_TRUE(QFileInfo::exists(logs.filePath(logger->activeLogFile()->fileName)));
    EXPECT_EQ(visibleWindows<SplashWindow>().size(), 1u);
    EXPECT_TRUE(visibleWindows<MainWindow>().empty());

    ASSERT_TRUE(waitForMainWindow(60000));
    // The limit is 1900 ms rather than 2000 because the clock started late.
    EXPECT_GE(splashShown_.elapsed(), 1900);
    drainMainQueue();
    // Objects released with deleteLater() go only when their deferred delete events are delivered,
    // so these are sent by hand before the windows are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Let anything still queued run before counting the windows.
    waitOnMainQueue([] { return false; }, 500);
    EXPECT_EQ(visibleWindows<MainWindow>().size(), 1u);
    EXPECT_TRUE(visibleWindows<SplashWindow>().empty());
    EXPECT_EQ(analytics_.back(), (AnalyticsEvent { "<Interface>", "displayMainScreen", "", 0 }));
}

TEST_F(StartupTest, ClosingTheSplashEarlyShowsTheMainWindowOnceAndTheDelayedCommandKeepsIt)
{
    QTemporaryDir logs;
    const std::unique_ptr<FileLogger> logger = makeLogger(logs.path());
    launch(*logger);

    const std::vector<Splash*> splashes = [] {
        std::vector<Splash*> found;
        for (SplashWindow* window : visibleWindows<SplashWindow>()) {
            // Finds the child by type alone. The result may be null, which is checked below before
            // it is used.
            found.push_back(window->findChild<Splash*>());
        }
        return found;
    }();
    ASSERT_EQ(splashes.size(), 1u);
    ASSERT_NE(splashes[0], nullptr);
    capturedOutput([&] { splashes[0]->mainButton()->click(); });

    // No wait before this check: the click itself must switch the window, ahead of the delayed
    // command.
    EXPECT_EQ(currentControllerName(), "MainWindowController");
    // The recorder adds the controller current at the time of the report, so this also shows that
    // the main window was in place before the usage event was sent.
    EXPECT_EQ(usage_, (std::vector<QString> { "Splash-CloseSplash with MainWindowController" }));
    // Kept to compare later: the delayed command must leave this same controller in place, not an
    // equal new one.
    const auto mainWindow = interfaceStore().state().currentController;

    int published = 0;
    Disposable subscription = interfaceStore().subscribe([&](const InterfaceState&) { ++published; });
    testing::internal::CaptureStdout();
    // Waits for the second state counted by this subscription. Waiting for the main window's name
    // would end at once, since it is already current.
    const bool delayedCommandArrived = waitOnMainQueue([&] { return published == 2; }, 60000);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(delayedCommandArrived);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Compares the controllers themselves, so a second main window made by the delayed command
    // would fail here even though its class name is the same.
    EXPECT_EQ(interfaceStore().state().currentController, mainWindow);
    EXPECT_EQ(visibleWindows<MainWindow>().size(), 1u);
    EXPECT_TRUE(visibleWindows<SplashWindow>().empty());
}

TEST_F(StartupTest, StartsWhenTheLogsFolderCannotBeMade)
{
    QTemporaryDir home;
    // A plain file stands where the state folder should be, so no folder can be made below it.
    const QString notAFolder = home.filePath("state");
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QByteArray stateHome = qgetenv("XDG_STATE_HOME");
    // Set before the logger is made and kept until the launch is over, so both see the unusable
    // path.
    qputenv("XDG_STATE_HOME", notAFolder.toLocal8Bit());

    const std::unique_ptr<FileLogger> logger = makeLogger();
    launch(*logger);
    qputenv("XDG_STATE_HOME", stateHome);

    EXPECT_FALSE(logger->logsFolderURL());
    EXPECT_FALSE(atSplash_.logging);
    // With no folder there is no file to write to, yet analytics and the splash must come up all
    // the same.
    EXPECT_EQ(atSplash_.logSinks, 0u);
    EXPECT_TRUE(atSplash_.analyticsConfigured);
    EXPECT_EQ(visibleWindows<SplashWindow>().size(), 1u);
    testing::internal::CaptureStdout();
    const bool mainWindowShown = waitForMainWindow(60000);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(mainWindowShown);
}

TEST(LogDestinations, WritesTheLoggingFrameworksLinesIntoItsFileInTheLogsFolder)
{
    QTemporaryDir root;
    const QString logs = root.filePath("Pelmora/Logs");
    ASSERT_TRUE(configureLogDestinations(logs));
    // Read back below with no explicit flush, so the line must have reached the file by the time
    // the call returns.
    spdlog::info("parsed a description");
    QFile file(QDir(logs).filePath(logDestinationFileName));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("parsed a description"));

    // A file named "blocked" makes the folder "blocked/Logs" impossible to create.
    QFile blocker(root.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const std::string output
        = capturedOutput([&] { EXPECT_FALSE(configureLogDestinations(root.filePath("blocked/Logs"))); });
    EXPECT_NE(output.find("Could not create the logs folder"), std::string::npos);
    // The failed call must also drop the sink left by the successful one above, so that no lines
    // go on to the old file.
    EXPECT_TRUE(spdlog::default_logger()->sinks().empty());
}
