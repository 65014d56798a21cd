/*
 * Checks how the settings travel between memory and the database file. Each test first sets up a
 * temporary database, lets SettingsPersistence work on it, and then looks at the stored record
 * through a second Database opened with the same configuration. That second reader shows what
 * really reached the file, not what the writing side still holds in memory.
 */
#include "AppLogic/Services/SettingsPersistence.h"
#include "Model/SettingsStorage.h"

#include "TemporaryDatabase.h"

#include <gtest/gtest.h>

TEST(SettingsPersistence, FirstStartGivesTheDefaultsAndStoresNothing)
{
    TemporaryDatabase database;
    const SettingsDataRef settings = SettingsPersistence::loadSettingsData();
    EXPECT_EQ(settings->description(), SettingsData::defaults()->description());
    EXPECT_TRUE(settings->recentTags()->dates.empty());
    Database reader(database.configuration());
    // Loading alone must not create a record: the defaults come from memory and the table stays
    // empty.
    EXPECT_FALSE(reader.first<SettingsStorage>());
}

TEST(SettingsPersistence, SettingsRoundTripThroughTheFile)
{
    TemporaryDatabase database;
    auto recent = std::make_shared<RecentlyUsedNLTTags>();
    recent->addRecent(QStringList { "Ann", "Bob" }, QDateTime(QDate(2018, 3, 4), QTime(5, 6, 7), Qt::UTC),
        std::make_shared<const LocatedPlace>(
            "Boston", VXTarnvel::tarnvelUsingSublocation({}, "Boston", {}, {}, {}, nullptr)));
    auto backup = std::make_shared<BackupFolderItem>();
    backup->setPath("/backups");
    // The backup folder and the recent tags are nested objects, so the round trip has to carry
    // them along with the plain flags.
    const SettingsData written(std::make_shared<const ImageFileSettingsData>(
                                   std::vector { ImageType::dng, ImageType::png }, true, true, SaveLocation::documents),
        true, backup, recent);
    ASSERT_TRUE(SettingsPersistence::persistSettingsData(written));
    // The second save of the same settings has to reuse the record of the first; if it inserted
    // again, the count below would be 2.
    ASSERT_TRUE(SettingsPersistence::persistSettingsData(written));

    Database reader(database.configuration());
    EXPECT_EQ(reader.objects<SettingsStorage>().size(), 1u) << "one settings record";
    const std::shared_ptr<SettingsStorage> storage = reader.first<SettingsStorage>();
    ASSERT_TRUE(storage);
    // Rebuilds the settings from the raw record instead of asking the service, so the comparison
    // rests on the stored fields alone.
    const SettingsDataRef read = SettingsData::fromStorage(*storage);
    EXPECT_EQ(read->description(), written.description());
    EXPECT_EQ(read->imageFile()->saveLocation(), SaveLocation::documents);
    EXPECT_EQ(read->recentTags()->people, recent->people);
    EXPECT_EQ(read->recentTags()->dates, recent->dates);
    ASSERT_EQ(read->recentTags()->places.size(), 1u);
    EXPECT_EQ(read->recentTags()->places.front()->location()->city(), "Boston");
    ASSERT_TRUE(read->backupFolder());
    EXPECT_EQ(read->backupFolder()->path(), "/backups");
}
