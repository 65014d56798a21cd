/*
 * Runs the menu commands of AppDelegate and checks what they set off, in order. The fixture puts
 * recording handlers in place of the workspace, the notice, the analytics sink and the usage sink;
 * they append to one shared log, so the sequence across them can be compared as a list of strings.
 * Those handlers are global, so SetUp keeps the previous ones and TearDown puts them back before
 * the fixture goes away.
 */
#include "shell/AppDelegate.h"

#include "base/Analytics.h"
#include "base/Workspace.h"
#include "config/WebPages.h"
#include "shell/FileLogger.h"
#include "shell/UserNotice.h"

#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace {

// A delegate on a logger of a temporary logs folder, with the desktop, the analytics client and
// the usage client recorded in one log, in the order things happen.
class MenuCommandsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The logger writes to this descriptor, so its output is thrown away instead of mixing
        // with the test's.
        output_ = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(output_, 0);
        FileLogger::Options options;
        options.logsFolder = logs_.filePath("Logs");
        options.outputDescriptors = { output_ };
        logger_ = std::make_unique<FileLogger>(options);
        delegate_ = std::make_unique<AppDelegate>(*logger_);

        // The handlers capture this fixture. If they stayed installed after the test, a later call
        // would reach a destroyed object.
        previousWorkspace_ = Workspace::replaceHandlers({
            [this](const QUrl& url) { log << "reveal: " + url.toString(); },
            [this](const QUrl& url) { log << "open: " + url.toString(); },
        });
        previousNotice_ = UserNotice::replaceHandler([this](const QString&) { log << "notice"; });
        previousUsage_ = UsageReporter::replaceSink([this](const QString& name) { log << "usage: " + name; });
        // Without an active client the tracker drops events, and the log would lack its "event:"
        // entries.
        AnalyticsTracker::activate("UA-TEST-1");
        previousAnalytics_ = AnalyticsTracker::replaceSink([this](const AnalyticsEvent& event, const QString&) {
            // Empty fields keep their separators: an event with just the category openUserManual
            // is logged as "event: openUserManual||".
            log << "event: " + QStringList { event.category, event.action, event.label }.join('|');
        });
    }
    void TearDown() override
    {
        Workspace::replaceHandlers(previousWorkspace_);
        UserNotice::replaceHandler(previousNotice_);
        UsageReporter::replaceSink(previousUsage_);
        AnalyticsTracker::replaceSink(previousAnalytics_);
        AnalyticsTracker::deactivate();
        // The delegate was built on the logger, and the logger on the descriptor, so they are
        // taken down in that order.
        delegate_.reset();
        logger_.reset();
        ::close(output_);
    }

    // Clears the log first, so the result holds the entries of this one command and nothing from
    // SetUp or the command before.
    QStringList run(void (AppDelegate::*command)())
    {
        log.clear();
        (delegate_.get()->*command)();
        return log;
    }

    QString logsFolder() const { return logs_.filePath("Logs"); }
    FileLogger& logger() { return *logger_; }

    QStringList log;

private:
    QTemporaryDir logs_;
    int output_ = -1;
    // Declared before delegate_, so that it is also destroyed after it if TearDown has not reset
    // the two.
    std::unique_ptr<FileLogger> logger_;
    std::unique_ptr<AppDelegate> delegate_;
    Workspace::Handlers previousWorkspace_;
    UserNotice::Handler previousNotice_;
    UsageReporter::Sink previousUsage_;
    AnalyticsTracker::Sink previousAnalytics_;
};

TEST_F(MenuCommandsTest, EachMenuCommandReportsItsIntentItsCommandsThenItsUsageEvents)
{
    // The expected addresses come from the same defaults, so a changed page address needs no
    // change in the table.
    const WebPages pages = WebPages::defaults();
    struct MenuCase {
        const char* name;
        void (AppDelegate::*command)();
        QStringList expected;
    };
    // A page command logs its intent, the openUrl command, the opened address and then two usage
    // names. The last case expects the intent alone: logging has not been started on this logger,
    // so there is no folder to reveal. Calling startLogging earlier in this test would change that
    // result.
    const std::vector<MenuCase> cases = {
        { "manual", &AppDelegate::openManual,
            { "event: openUserManual||", "event: <Interface>|app|openUrl", "open: " + pages.userManual.toString(),
                "usage: OpenUserManual", "usage: MenuItem-OpenUserManual" } },
        { "what's new", &AppDelegate::openNew,
            { "event: openWhatsNew||", "event: <Interface>|app|openUrl", "open: " + pages.whatsNew.toString(),
                "usage: PelmoraWhatsNew", "usage: MenuItem-OpenUserManual" } },
        { "tutorials", &AppDelegate::openTutorials,
            { "event: openTutorial||", "event: <Interface>|app|openUrl", "open: " + pages.tutorials.toString(),
                "usage: OpenTutorial", "usage: MenuItem-OpenTutorial" } },
        { "support and feedback", &AppDelegate::openProductSupportAndFeedback,
            { "event: openProductSupportAndFeedback||", "event: <Interface>|app|openUrl",
                "open: " + pages.feedback.toString(), "usage: PelmoraSupport", "usage: MenuItem-OpenFeedback" } },
        { "update check", &AppDelegate::checkForUpdates,
            { "event: checkForUpdates||", "notice", "usage: UpdateChecker", "usage: MenuItem-UpdatedCheck" } },
        { "splash", &AppDelegate::displaySplashScreen,
            { "event: <Interface>|displaySplashScreen|", "usage: MenuItem-OpenSplashScreen" } },
        { "logs folder before logging started", &AppDelegate::openLogsFolder, { "event: openLogsFolder||" } },
    };
    for (const MenuCase& c : cases) {
        EXPECT_EQ(run(c.command), c.expected) << c.name;
    }
}

TEST_F(MenuCommandsTest, TheLogsFolderItemShowsTheDelegatesLogsFolder)
{
    // Needed for the "reveal:" entry; before logging starts the same command logs just its intent,
    // as the table above shows.
    logger().startLogging();
    EXPECT_EQ(run(&AppDelegate::openLogsFolder),
        (QStringList { "event: openLogsFolder||", "reveal: " + QUrl::fromLocalFile(logsFolder()).toString() }));
}

}
