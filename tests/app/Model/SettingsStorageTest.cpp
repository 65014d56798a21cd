/*
 * Checks both directions between the settings and their stored form. updateFromSettings copies a
 * SettingsData into a SettingsStorage, with image types and recent values turned into text, and
 * decodeAvailableTypes turns the stored types back into a list or falls back to the given
 * defaults.
 */
#include "Model/SettingsStorage.h"
#include "AppLogic/Data/SettingsData.h"
#include "config/Settings.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<RecentlyUsedNLTTags> recentWithOneDate(const QDateTime& date)
{
    auto tags = std::make_shared<RecentlyUsedNLTTags>();
    tags->dates.push_back(date);
    return tags;
}

// The fixed flags are chosen so that a test can tell them apart from the storage's earlier values:
// after an update shouldMakeCopy is false, while date format and contacts lookup are on.
SettingsData settingsWith(std::shared_ptr<BackupFolderItem> backup, std::shared_ptr<RecentlyUsedNLTTags> recent,
    SaveLocation location = SaveLocation::desktop)
{
    return SettingsData(
        std::make_shared<const ImageFileSettingsData>(std::vector { ImageType::png }, false, true, location), true,
        std::move(backup), std::move(recent));
}

}

TEST(SettingsStorage, DecodesTheStoredImageTypes)
{
    const std::vector<ImageType> defaults { ImageType::tiff, ImageType::png, ImageType::jpeg };
    struct Case {
        const char* name;
        QByteArray data;
        std::vector<ImageType> types;
        bool printsFailure;
    };
    // The stored numbers are 0 for dng, 1 for tiff, 2 for png and 3 for jpeg, so "[3, 7, 1]" gives
    // jpeg and tiff with the 7 left out. An empty list is a valid choice and stays empty. One
    // entry that is no integer discards the whole list for the defaults, and only data that is not
    // JSON at all prints the failure.
    const Case cases[] = {
        { "empty list", "[]", {}, false },
        { "unknown numbers skipped", "[3, 7, 1]", { ImageType::jpeg, ImageType::tiff }, false },
        { "all four in stored order", "[0,3,2,1]", { ImageType::dng, ImageType::jpeg, ImageType::png, ImageType::tiff },
            false },
        { "random bytes", QByteArray("\x01\xff\x13\x88", 4), defaults, true },
        { "not a list", "{\"types\": [1]}", defaults, false },
        { "not integers", "[1, \"2\"]", defaults, false },
        { "fractions", "[1.5]", defaults, false },
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(SettingsStorage::decodeAvailableTypes(c.data, Settings::program().defaultImageTypes), c.types)
            << c.name;
        const std::string output = testing::internal::GetCapturedStdout();
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the output begins with the message.
        EXPECT_EQ(output.rfind("Failed to unarchive availableTypes from ", 0) == 0, c.printsFailure)
            << c.name << ": " << output;
    }
}

TEST(SettingsStorage, UpdateOverwritesEveryField)
{
    SettingsStorage storage;
    storage.setBackupFolder(std::make_shared<BackupFolderItem>());
    // Set to the opposite of what the update brings, so a field the update left out would show.
    storage.setShouldMakeCopy(true);
    const QDateTime date(QDate(2019, 1, 7), QTime(10, 15), Qt::UTC);
    updateFromSettings(storage, settingsWith(nullptr, recentWithOneDate(date), SaveLocation::documents));

    EXPECT_FALSE(storage.backupFolder()) << "no backup folder clears the link";
    EXPECT_FALSE(storage.shouldMakeCopy());
    EXPECT_TRUE(storage.shouldUseDateFormat());
    EXPECT_TRUE(storage.contactsLookupEnabled());
    EXPECT_EQ(storage.saveImageLocation(), 1);
    EXPECT_EQ(SettingsStorage::decodeAvailableTypes(storage.typesData(), Settings::program().defaultImageTypes),
        std::vector { ImageType::png });
    ASSERT_TRUE(storage.recentTagsEncoded());
    // Seconds since the start of 2001 in UTC: 6580 days are 568512000, and 10:15 adds 36900.
    EXPECT_TRUE(storage.recentTagsEncoded()->contains("\"dates\":[568548900]"))
        << storage.recentTagsEncoded()->toStdString();
}

TEST(SettingsStorage, RecentValuesThatCannotBeWrittenKeepTheStoredText)
{
    SettingsStorage storage;
    storage.setRecentTagsEncoded(QStringLiteral("{\"people\":[[\"Ann\"]],\"places\":[],\"dates\":[]}"));
    // A default QDateTime is invalid and has no number to be written as. The earlier text then has
    // to survive whole instead of being replaced by an empty or partial one.
    updateFromSettings(storage, settingsWith(nullptr, recentWithOneDate(QDateTime())));
    EXPECT_EQ(storage.recentTagsEncoded(), QStringLiteral("{\"people\":[[\"Ann\"]],\"places\":[],\"dates\":[]}"));
}
