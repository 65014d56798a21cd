/*
 * Checks that reducer cases only compute: reducing an action must not call the disk, the database
 * or the tag service, and the effects it asks for must make the call once they are applied. The
 * test services are wrapped so that a wrapped call leaves its name in a list before the real
 * function runs. Each case is reduced while that list must stay empty, then applied, after which
 * the expected name must be in it. The starting states are built beforehand through a recorder of
 * their own, so the setup's calls don't count.
 */
#include "AppLogic/Reducers/DataReducer.h"
#include "AppLogic/Reducers/DataReducerCases.h"
#include "AppLogic/Services/RootFolders.h"

#include "ReducerTestState.h"
#include "TemporaryDatabase.h"
#include "TestDataServices.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace DataActions;

// The program's services for the disk, the database and the tag service, each call named in
// `calls` before it runs.
struct RecordingServices {
    DataServices services()
    {
        // Each wrapper below copies the current function into `real` while its capture is built,
        // before the assignment replaces the member. It therefore calls the earlier function and
        // not itself.
        DataServices services = test.services();
        // Holds `this`, and is copied into each wrapper, so this object must outlive the services
        // returned and must not be moved while they are in use.
        const auto record = [this](const char* name) { calls << QString::fromLatin1(name); };
        services.readTags = [record, real = services.readTags](const QUrl& image) {
            record("readTags");
            return real(image);
        };
        services.writeTags
            = [record, real = services.writeTags](const std::vector<TagText>& tags, const QString& path) {
                  record("writeTags");
                  return real(tags, path);
              };
        services.listFiles.loadPlaces = [record, real = services.listFiles.loadPlaces](const QString& name) {
            record("loadPlaces");
            return real(name);
        };
        // The item goes on by reference, so what the real function changes in it reaches the
        // caller.
        services.rootFolders.store = [record, real = services.rootFolders.store](FolderItem& item) {
            record("storeRootFolder");
            return real(item);
        };
        services.rootFolders.remove = [record, real = services.rootFolders.remove](FolderItem& item) {
            record("removeRootFolder");
            return real(item);
        };
        services.folderFiles.listGalleryItems = [record, real = services.folderFiles.listGalleryItems](
                                                    const FolderItemRef& folder, const QStringList& extensions) {
            record("listGalleryItems");
            return real(folder, extensions);
        };
        services.folderFiles.isFolder = [record, real = services.folderFiles.isFolder](const QUrl& url) {
            record("isFolder");
            return real(url);
        };
        return services;
    }

    TestDataServices test;
    QStringList calls;
};

// Each case whose next state depends on the disk, the database or the tag service only computes:
// alone it calls none of them and asks for effects, which make the call when they run.
TEST(CasesComputeOnlyTest, casesLeaveTheDiskTheDatabaseAndTheTagsToTheirEffects)
{
    TemporaryDatabase database;
    QTemporaryDir scans;
    ASSERT_TRUE(writeTestImage(scans.filePath("front.png"), "PNG"));
    ASSERT_TRUE(writeTestImage(scans.filePath("print.png"), "PNG"));
    ASSERT_TRUE(QDir(scans.path()).mkpath("backup"));
    ASSERT_TRUE(QDir(scans.path()).mkpath("albums"));
    auto folder = std::make_shared<FolderItem>();
    folder->setPath(scans.path());
    auto stored = std::make_shared<FolderItem>();
    stored->setPath(scans.filePath("albums"));
    // Stored for real, so that the delete case below removes a folder the database holds.
    ASSERT_TRUE(RootFolders::storeRootFolder(*stored));
    auto backup = std::make_shared<BackupFolderItem>();
    backup->setPath(scans.filePath("backup"));

    const DataState empty = reducerTestState({ stored }, ActiveData::empty());
    // A recorder apart from those in the loop, used only to build the starting states.
    RecordingServices reading;
    DataEffectContext readingContext(reading.services());
    const DataState picked = applyReduction(empty,
        DataCases::reduce(SelectPrimaryPhoto { QUrl::fromLocalFile(scans.filePath("front.png")) }, empty),
        readingContext);
    // The last case needs metadata to write, so a failed read must stop the test here.
    ASSERT_TRUE(picked.active()->imageEditing() && picked.active()->imageEditing()->metadata());
    // Joins the metadata just read with one selected gallery item: the save to the gallery needs
    // both, and `picked` has no selection.
    const DataState selected = picked.copyWith({ .active
        = std::make_shared<const ActiveData>(folder,
            GalleryItemSet { std::make_shared<GalleryItem>(QUrl::fromLocalFile(scans.filePath("print.png")), folder) },
            nullptr, picked.active()->imageEditing(), nullptr) });

    const struct {
        const char* what;
        DataAction action;
        DataState state;
        QString call;
    } cases[] = {
        { "the front's tags", SelectPrimaryPhoto { QUrl::fromLocalFile(scans.filePath("front.png")) }, empty,
            "readTags" },
        { "the places file", ReloadPlaces {}, empty, "loadPlaces" },
        { "the folder's images", ActivateFolder { folder }, empty, "listGalleryItems" },
        { "a new root folder", AppendRootFolder { QUrl::fromLocalFile(scans.filePath("backup")) }, empty,
            "storeRootFolder" },
        { "a stored root folder", DeleteRootFolder { stored }, empty, "removeRootFolder" },
        { "the backup folder", UpdateBackupFolder { backup }, empty, "isFolder" },
        { "the gallery's tags", SaveMetedataToSelectedGalleryItems {}, selected, "writeTags" },
    };
    for (const auto& each : cases) {
        RecordingServices recording;
        DataEffectContext context(recording.services());
        // Reduced without applying, so a name in the list at this point comes from the case itself
        // and not from an effect.
        DataReduction reduction = DataCases::reduce(each.action, each.state);
        EXPECT_TRUE(recording.calls.isEmpty()) << each.what << ": " << recording.calls.join(", ").toStdString();
        EXPECT_FALSE(reduction.effects.empty()) << each.what;
        // Moves the reduction away, so its effects have to be checked before this line.
        applyReduction(each.state, std::move(reduction), context);
        // Looks for the name among the calls and doesn't compare the whole list, since an effect
        // may call other wrapped services as well.
        EXPECT_TRUE(recording.calls.contains(each.call))
            << each.what << ": " << recording.calls.join(", ").toStdString();
    }
}

}
