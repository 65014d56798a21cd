/*
 * Checks the location value: which coordinates its factory accepts, how its timestamp comes about,
 * and how it prints. A timestamp passed in is kept, while an absent one is set by the first call
 * that needs it, be that timestamp() or description(), and stays the same from then on, also when
 * several threads read at once. The printed form has to be the same under a locale that writes
 * decimals with a comma.
 */
#include "tarnvel/VXLocation.h"

#include "GermanLocale.h"

#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <latch>
#include <limits>
#include <thread>
#include <vector>

TEST(VXLocation, FactoryRefusesZeroZeroAndUnusableCoordinates)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double latitude;
        double longitude;
        bool made;
    };
    // The limits themselves, 90 and 180, are accepted and anything beyond is refused. Only the
    // pair of two zeros is refused, so 0, 5 is a location; -0.0 equals 0 in a comparison and
    // counts as zero.
    const Case cases[] = {
        { 0, 0, false },
        { -0.0, 0, false },
        { 0, 5, true },
        { 5, 0, true },
        { 90, 180, true },
        { -90, -180, true },
        { 90.000001, 10, false },
        { -91, 10, false },
        { 10, 180.5, false },
        { 10, -181, false },
        { nan, 10, false },
        { 10, nan, false },
        { inf, 10, false },
        { 10, -inf, false },
    };
    for (const Case& c : cases) {
        const VXLocationRef location = VXLocation::locationUsingLatitude(c.latitude, c.longitude);
        EXPECT_EQ(location != nullptr, c.made) << c.latitude << ", " << c.longitude;
        if (location) {
            EXPECT_EQ(location->latitude(), c.latitude);
            EXPECT_EQ(location->longitude(), c.longitude);
        }
    }
}

TEST(VXLocation, GivenTimestampIsKept)
{
    const QDateTime taken(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    const VXLocationRef location = VXLocation::locationUsingLatitude(1, 2, taken);
    ASSERT_TRUE(location);
    EXPECT_EQ(location->timestamp(), taken);
}

TEST(VXLocation, AbsentTimestampIsFixedAtFirstRead)
{
    const VXLocationRef location = VXLocation::locationUsingLatitude(1, 2);
    ASSERT_TRUE(location);
    // The clock is read before and after the first read, so the timestamp must come from that read
    // and not from the creation of the location.
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime first = location->timestamp();
    EXPECT_GE(first, before);
    EXPECT_LE(first, QDateTime::currentDateTime());
    // Without the pause a timestamp taken anew by each call could still be equal by chance.
    QThread::msleep(5);
    EXPECT_EQ(location->timestamp(), first);
    EXPECT_EQ(location->timestamp(), first);
}

TEST(VXLocation, ConcurrentFirstReadsAgreeOnOneTimestamp)
{
    // A race may not show in one attempt, so each round takes a new location whose timestamp is
    // still unset.
    for (int round = 0; round < 20; ++round) {
        const VXLocationRef location = VXLocation::locationUsingLatitude(1, 2);
        ASSERT_TRUE(location);
        constexpr int readers = 8;
        std::vector<QDateTime> seen(readers);
        std::latch start(readers);
        std::vector<std::thread> threads;
        for (int i = 0; i < readers; ++i) {
            threads.emplace_back([&, i] {
                // Holds each thread until all eight have arrived, so that their first reads
                // overlap.
                start.arrive_and_wait();
                // Each thread writes only its own element of a vector that is already full size,
                // so no lock is needed; i is captured by value because the loop goes on changing
                // it.
                seen[i] = location->timestamp();
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        for (const QDateTime& timestamp : seen) {
            EXPECT_EQ(timestamp, seen.front());
        }
    }
}

TEST(VXLocation, DescriptionHasSixDecimalsAndFixesTheTimestamp)
{
    const QDateTime taken(QDate(2020, 7, 1), QTime(12, 30, 0), Qt::UTC);
    const VXLocationRef dated = VXLocation::locationUsingLatitude(42.3601, -71.0589, taken);
    ASSERT_TRUE(dated);
    EXPECT_EQ(dated->description(), "42.360100 -71.058900 , timestamp: 2020-07-01 12:30:00 +0000");

    const VXLocationRef undated = VXLocation::locationUsingLatitude(1.5, 2.25);
    ASSERT_TRUE(undated);
    const QString printed = undated->description();
    EXPECT_TRUE(printed.startsWith("1.500000 2.250000 , timestamp: ")) << printed.toStdString();
    // The text shows whole seconds, so the wait must be longer than one second for a changed
    // timestamp to be seen.
    QThread::msleep(1100);
    EXPECT_EQ(undated->description(), printed);
}

TEST(VXLocation, DescriptionIgnoresTheGermanLocale)
{
    GermanLocale german;
    if (!german.appliesToC()) {
        GTEST_SKIP() << "the de_DE locale cannot be built here";
    }
    // Proves that the C library now writes a decimal comma; otherwise the test would pass without
    // testing anything.
    char sample[8];
    std::snprintf(sample, sizeof sample, "%.1f", 1.5);
    ASSERT_STREQ(sample, "1,5");
    const QDateTime taken(QDate(2020, 7, 1), QTime(12, 30, 0), Qt::UTC);
    const VXLocationRef location = VXLocation::locationUsingLatitude(42.3601, -71.0589, taken);
    ASSERT_TRUE(location);
    EXPECT_EQ(location->description(), "42.360100 -71.058900 , timestamp: 2020-07-01 12:30:00 +0000");
}
