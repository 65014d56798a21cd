/*
 * Pins the fixed values and folder paths that the settings give the rest of the program, so that a
 * change to one of them shows up here.
 */
#include "config/Settings.h"

#include <gtest/gtest.h>

TEST(Settings, ThumbnailDimensionTruncatesTheScaledSize)
{
    EXPECT_EQ(GallerySettings::thumbnailDimensionForScale(1.0), 200);
    EXPECT_EQ(GallerySettings::thumbnailDimensionForScale(2.0), 400);
    EXPECT_EQ(GallerySettings::thumbnailDimensionForScale(1.5), 300);
    // The case that tells truncation from rounding: 200 * 1.2549 is 250.98, which gives 250 and
    // not 251.
    EXPECT_EQ(GallerySettings::thumbnailDimensionForScale(1.2549), 250);
    EXPECT_GT(Settings::gallery().thumbnailDimension, 0);
}

TEST(Settings, ProgramFoldersAndDefaults)
{
    const QString home = qEnvironmentVariable("HOME");
    const Program& program = Settings::program();
    // Compares addresses: both calls must return the same object, not equal copies.
    EXPECT_EQ(&program, &Settings::program());
    EXPECT_EQ(program.settingsFolder.toLocalFile(), home + "/.local/share/Dunvale/Settings/");
    // Resolving a relative name replaces whatever follows the last slash, so the folder URL must
    // keep its trailing slash; without it "Settings" would be dropped from the path.
    EXPECT_EQ(program.settingsFolder.resolved(QUrl(Settings::places().fileName)).toLocalFile(),
        home + "/.local/share/Dunvale/Settings/Locations.txt");
    ASSERT_TRUE(program.defaultBackupFolder.has_value());
    EXPECT_EQ(program.defaultBackupFolder->toLocalFile(), home + "/Documents/Dunvale/Backups/");
    // Comparing vectors checks the order of the types as well.
    EXPECT_EQ(program.defaultImageTypes, (std::vector<ImageType> { ImageType::tiff, ImageType::png, ImageType::jpeg }));
    EXPECT_EQ(Program::realHomeDirectory().toLocalFile(), home);
}

TEST(Settings, FixedValues)
{
    EXPECT_EQ(Settings::splashScreen().size, QSize(900, 600));
    EXPECT_DOUBLE_EQ(Settings::splashScreen().duration, 2.0);
    EXPECT_EQ(Settings::gallery().minGridItemSize, 100);
    EXPECT_EQ(Settings::gallery().maxGridItemSize, 200);
    EXPECT_EQ(Settings::gallery().defaultGridItemSize, 150);
    EXPECT_EQ(Settings::people().relationshipsFileName, "Relationships.txt");
    EXPECT_EQ(Settings::bundleName(), "Pelmora");
    EXPECT_FALSE(Settings::bundleShortVersion().isEmpty());
}
