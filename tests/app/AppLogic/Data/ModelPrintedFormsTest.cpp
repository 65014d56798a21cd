/*
 * Checks the printed form of data commands that carry model objects. Each expected text is put
 * together from the description of the very object placed in the command, so the test pins the
 * wrapping text and leaves the objects' own wording to other tests.
 */
#include "AppLogic/Actions/DataAction.h"
#include "AppLogic/Data/DataState.h"

#include <gtest/gtest.h>

// Commands carrying model objects print each object's own description.
TEST(ModelPrintedForms, CommandsPrintTheObjectsTheyCarry)
{
    auto folder = std::make_shared<FolderItem>();
    folder->setPath("/scans/Summer");
    auto backup = std::make_shared<BackupFolderItem>();
    backup->setPath("/scans/Backups");
    auto item = std::make_shared<GalleryItem>(QUrl::fromLocalFile("/scans/Summer/img 2.tif"), folder);
    auto place = std::make_shared<const Place>("Paris");
    auto metadata = ReadableMetadata::fromFile(Metadata().with({ .describe = QString("Picnic") }));
    auto describe
        = std::make_shared<const DescribeData>("Picnic in Paris", nullptr, std::nullopt, QStringList { "Ann" });

    struct Case {
        DataAction action;
        QString printed;
    };
    // The wrapping follows how the command holds its object. A folder is printed bare, a set of
    // items as Set([...]), and a place or a describe result as Optional(...), since those two may
    // be absent. The backup folder command prints no argument label, unlike its neighbours.
    const Case cases[] = {
        { DataActions::ActivateFolder { folder }, "activateFolder(item: " + folder->description() + ")" },
        { DataActions::UpdateBackupFolder { backup }, "updateBackupFolder(" + backup->description() + ")" },
        { DataActions::SelectGalleryItems { { { item } } },
            "selectGalleryItems(items: Set([" + item->description() + "]))" },
        { DataActions::AppendUserPlaceToMetadata { Payload<const Place>(place) },
            "appendUserPlaceToMetadata(place: Optional(" + place->description() + "))" },
        { DataActions::UpdateMetadata { metadata }, "updateMetadata(metadata: " + metadata->description() + ")" },
        { DataActions::CompleteImageDescriptionParsing { Payload<const DescribeData>(describe) },
            "completeImageDescriptionParsing(describe: Optional(" + describe->description() + "))" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printedForm(c.action), c.printed);
    }
}
