/*
 * Pins how image types map to file extensions, how stored numbers map to image types and save
 * locations, and where each save location lies on disk.
 */
#include "Model/ImageType.h"

#include <gtest/gtest.h>

TEST(ImageType, ExtensionsFollowTheListOrderAndRepeat)
{
    struct Case {
        std::vector<ImageType> types;
        QStringList extensions;
    };
    // One type may give several extensions: tiff and jpeg give two and png one, so the first row
    // turns three types into five strings.
    const Case cases[] = {
        { { ImageType::tiff, ImageType::png, ImageType::jpeg }, { "tif", "tiff", "png", "jpg", "jpeg" } },
        { { ImageType::jpeg, ImageType::dng }, { "jpg", "jpeg", "dng" } },
        { { ImageType::png, ImageType::png }, { "png", "png" } },
        { {}, {} },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(extensionsForImageTypes(c.types), c.extensions);
    }
}

TEST(ImageType, RawValuesOutsideTheTableGiveNothing)
{
    for (int raw : { 0, 1, 2, 3 }) {
        // ASSERT leaves the test here, before the next line would dereference an empty optional.
        ASSERT_TRUE(imageTypeFromRawValue(raw).has_value()) << raw;
        EXPECT_EQ(rawValue(*imageTypeFromRawValue(raw)), raw);
    }
    EXPECT_FALSE(imageTypeFromRawValue(4));
    EXPECT_FALSE(imageTypeFromRawValue(-1));
    EXPECT_EQ(saveLocationFromRawValue(1), SaveLocation::documents);
    EXPECT_FALSE(saveLocationFromRawValue(2));
    EXPECT_FALSE(saveLocationFromRawValue(-1));
}

TEST(SaveLocation, FolderPathsComeFromTheUserFolders)
{
    const QString home = qEnvironmentVariable("HOME");
    EXPECT_EQ(folderPath(SaveLocation::desktop), home + "/Desktop");
    EXPECT_EQ(folderPath(SaveLocation::documents), home + "/Documents/Pelmora");
}
