/*
 * Checks that starting the integration sets the default database and the analytics identifier, and
 * does so without output. Both are first put into a different state, so the final comparisons can
 * hold only if start changed them.
 */
#include "shell/Integration.h"
#include "Model/Database.h"
#include "base/Analytics.h"
#include "shell/ServiceKeys.h"

#include "CapturedOutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(Integration, StartConfiguresTheDatabaseAndTheAnalyticsClient)
{
    QTemporaryDir elsewhere;
    Database::setDefaultConfiguration({ elsewhere.filePath("other.sqlite"), Database::currentSchemaVersion });
    AnalyticsTracker::deactivate();
    QDir().mkpath(QFileInfo(ServiceKeys::filePath()).absolutePath());
    QFile keys(ServiceKeys::filePath());
    ASSERT_TRUE(keys.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // start has to take the identifier from this file, so it must be written and closed
    // beforehand.
    keys.write(R"({"Google": {"GA-TrackingID": "UA-LOCAL"}})");
    keys.close();

    EXPECT_EQ(&integration(), &integration());
    const std::string output = capturedOutput([] { integration().start(); });

    EXPECT_EQ(output, "");
    EXPECT_EQ(Database::defaultDatabase().filePath(), Database::standardConfiguration().filePath);
    EXPECT_EQ(AnalyticsTracker::trackingIdentifier(), "UA-LOCAL");
    AnalyticsTracker::deactivate();
    QFile::remove(ServiceKeys::filePath());
}
