/*
 * Checks that a tracking identifier is accepted as a text inside the "Google" object, and that
 * start() reads it from the service keys file and activates AnalyticsTracker with it, or prints a
 * failure. The file and the tracker outlive a single test, so the second test clears both before
 * and after its steps.
 */
#include "shell/AnalyticsIntegration.h"

#include "base/Analytics.h"
#include "shell/ServiceKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Text that is not a JSON object gives an empty object, not an empty optional; the case without
// keys is therefore passed as std::nullopt.
std::optional<QJsonObject> keys(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

void writeServiceKeys(const QByteArray& contents)
{
    const QString path = ServiceKeys::filePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    // Truncate drops what the step before wrote, so start() sees just the new contents.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

}

TEST(GoogleAnalyticsIntegration, TrackingIdentifierMustBeATextInsideGoogle)
{
    EXPECT_EQ(GoogleAnalyticsIntegration::trackingIdentifier(keys(R"({"Google": {"GA-TrackingID": "UA-1"}})")), "UA-1");
    EXPECT_FALSE(GoogleAnalyticsIntegration::trackingIdentifier(keys(R"({"Google": {"GA-TrackingID": 12}})")));
    EXPECT_FALSE(GoogleAnalyticsIntegration::trackingIdentifier(keys(R"({"Google": "UA-1"})")));
    EXPECT_FALSE(GoogleAnalyticsIntegration::trackingIdentifier(keys(R"({"GA-TrackingID": "UA-1"})")));
    EXPECT_FALSE(GoogleAnalyticsIntegration::trackingIdentifier(std::nullopt));
}

TEST(GoogleAnalyticsIntegration, StartActivatesTheClientFromTheServiceKeysFile)
{
    // With no file and no active client at the start, an identifier found later can come from
    // start() alone.
    QFile::remove(ServiceKeys::filePath());
    AnalyticsTracker::deactivate();
    testing::internal::CaptureStdout();
    GoogleAnalyticsIntegration().start();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
        "Failed to read Google Analytics identifier from the info.plist file (Google->GA-TrackingID)\n");
    EXPECT_FALSE(AnalyticsTracker::trackingIdentifier());

    // This time the file exists and parses; the number 7 in place of a text is what makes start()
    // fail.
    writeServiceKeys(R"({"Google": {"GA-TrackingID": 7}})");
    testing::internal::CaptureStdout();
    GoogleAnalyticsIntegration().start();
    EXPECT_NE(
        testing::internal::GetCapturedStdout().find("Failed to read Google Analytics identifier"), std::string::npos);
    EXPECT_FALSE(AnalyticsTracker::trackingIdentifier());

    writeServiceKeys(R"({"Google": {"GA-TrackingID": "UA-FROM-FILE"}})");
    GoogleAnalyticsIntegration().start();
    EXPECT_EQ(AnalyticsTracker::trackingIdentifier(), "UA-FROM-FILE");

    AnalyticsTracker::deactivate();
    QFile::remove(ServiceKeys::filePath());
}
