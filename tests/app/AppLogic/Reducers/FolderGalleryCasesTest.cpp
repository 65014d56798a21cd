/*
 * Checks how folders are scanned for images and how the data reducer handles activating folders,
 * selecting items and changing the list of root folders. A test builds a state, passes it with a
 * command to the reducer and hands the result to the next command, so the order of commands is the
 * order of the calls. Besides the returned state, the tests look at two things that live outside
 * it: the access count on the shared folder object and the records in the database. The fixture
 * gives each test a database and directories of its own.
 */
#include "AppLogic/Reducers/DataReducer.h"
#include "AppLogic/Services/FolderFiles.h"

#include "CapturedOutput.h"
#include "ReducerTestState.h"
#include "TemporaryDatabase.h"
#include "TestDataServices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace DataActions;

// Makes a reducer for each command, so one command can affect the next only through the state, the
// objects it refers to, the database and the files.
DataState reduced(const DataAction& action, const DataState& state)
{
    TestDataReducer reducer;
    return reducer(action, state);
}

// Creates missing parent directories first, so "sub/inner.jpg" also makes "sub". The files stay
// empty: whatever finds them goes by name and kind, not by content.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Works for sets and lists alike. The names are sorted so that the container's order does not
// matter; the sort is case-sensitive, which puts "B.JPG" before "a.jpg" in the expected lists.
template <class Items>
QStringList fileNames(const Items& items)
{
    QStringList names;
    for (const GalleryItemRef& item : items) {
        names << item->imageUrl().fileName();
    }
    names.sort();
    return names;
}

// Keeps the order of the list, unlike the helper for file names, because the order of the root
// folders is part of what is tested.
QStringList folderNames(const FoldersDataRef& folders)
{
    QStringList names;
    for (const FolderItemRef& item : folders->items()) {
        names << lastPathComponent(item->path());
    }
    return names;
}

// Makes an item in memory only, without storing a record. The path need not exist, which the tests
// use for missing folders.
FolderItemRef folderItem(const QString& path)
{
    auto item = std::make_shared<FolderItem>();
    item->setPath(path);
    return item;
}

// Asks the database itself, so a check shows what was really written or removed and not just what
// the state lists.
std::size_t storedFolderCount()
{
    return Database::defaultDatabase().objects<FolderItem>().size();
}

// A folder with images of each type, files that only look like images, and entries that are
// not the folder's own images.
class FolderGalleryCasesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // With the enabled extensions tif, tiff, png, jpg and jpeg, the first six names count as
        // images. "noext" has no extension, "x." an empty one, and ".hidden.jpg" is hidden.
        for (const char* name : { "a.jpg", "B.JPG", "c.jpeg", "d.png", "e.tif", "f.TIFF", "notes.txt", "noext", "x.",
                 ".hidden.jpg", "sub/inner.jpg" }) {
            touch(scans_.filePath(name));
        }
        QDir(scans_.path()).mkdir("folder.jpg");
        // The first argument is the target and the second the new link. The link to a real file is
        // the seventh image; the one to a missing file is none.
        QFile::link(scans_.filePath("a.jpg"), scans_.filePath("link.jpg"));
        QFile::link(scans_.filePath("missing.jpg"), scans_.filePath("broken.jpg"));
    }

    QUrl url(const QString& name) const { return QUrl::fromLocalFile(scans_.filePath(name)); }

    TemporaryDatabase database_;
    QTemporaryDir scans_;
    QTemporaryDir roots_;
};

TEST_F(FolderGalleryCasesTest, scanTakesTheFolderOwnRegularFilesWithAnEnabledExtension)
{
    const FolderItemRef folder = folderItem(scans_.path());
    // Extensions match whole and without regard to case: "jpg" takes "B.JPG" but not "c.jpeg". An
    // empty list of extensions takes nothing.
    const struct {
        QStringList extensions;
        QStringList expected;
    } cases[] = {
        { { "tif", "tiff", "png", "jpg", "jpeg" },
            { "B.JPG", "a.jpg", "c.jpeg", "d.png", "e.tif", "f.TIFF", "link.jpg" } },
        { { "jpg" }, { "B.JPG", "a.jpg", "link.jpg" } },
        { { "jpeg" }, { "c.jpeg" } },
        { {}, {} },
    };
    for (const auto& each : cases) {
        EXPECT_EQ(fileNames(*FolderFiles::scanGalleryItems(folder, each.extensions)), each.expected)
            << each.extensions.join(",").toStdString();
    }
    // No folder and a folder that is not on disk both give an empty list, never a null one, so
    // callers may use the result straight away.
    EXPECT_TRUE(FolderFiles::scanGalleryItems(nullptr, { "jpg" })->empty());
    EXPECT_TRUE(FolderFiles::scanGalleryItems(folderItem(scans_.filePath("gone")), { "jpg" })->empty());
}

// Each item's URL is the file's own, whatever its name holds, also when the folder's path ends in a
// slash; links to folders, pipes and broken links are no images. The listing comes in the order the
// gallery shows: the natural order of the URLs, plain names and awkward ones mixed.
TEST_F(FolderGalleryCasesTest, scannedItemsCarryTheFilesOwnUrlsInNaturalOrder)
{
    QTemporaryDir awkward;
    // The percent sign, "#" and "?" have a meaning in URLs and must be encoded. The IMG names try
    // the natural order: 9 against 10, leading zeros, different case and a space for the
    // underscore.
    const QStringList names { "a b.jpg", "café 1.jpg", "100%.jpg", "x#y?.jpg", "[1];2.jpg", "long.name.tar.jpg",
        "IMG_10.jpg", "IMG_9.jpg", "img_9.JPG", "IMG_0009.jpg", "IMG 9.jpg", "~tilde-1.jpg", "_a.jpg", "Zoë 2.jpg",
        "Zoe 10.jpg", "a,b.jpg", "a+b.jpg", "a=b.jpg", "a'b.jpg", "a(1).jpg", "a@b.jpg", "a:b.jpg", "a!b.jpg",
        "a$b.jpg", "a&b.jpg", "a*b.jpg", "a;b.jpg" };
    for (const QString& name : names) {
        touch(awkward.filePath(name));
    }
    QDir(awkward.path()).mkdir("folder");
    QFile::link(awkward.filePath("folder"), awkward.filePath("folderlink.jpg"));
    QFile::link(awkward.filePath("gone"), awkward.filePath("broken.jpg"));
    // The pipe bears an enabled extension, so only its kind can keep it out of the listing.
    ASSERT_EQ(mkfifo(QFile::encodeName(awkward.filePath("pipe.jpg")).constData(), 0600), 0);

    // The expected order comes from the gallery's own sort, applied to items made by hand. The
    // scan is thus held to whatever that sort does, not to a list written out here.
    GalleryItemSet made;
    for (const QString& name : names) {
        made.insert(std::make_shared<GalleryItem>(QUrl::fromLocalFile(awkward.filePath(name)), nullptr));
    }
    QStringList expected;
    for (const GalleryItemRef& item : sortedGalleryItems(made)) {
        expected << item->urlText();
    }
    // The expected URLs were built from the path without a slash, so a doubled slash from the
    // second spelling would show as a difference.
    for (const QString& path : { awkward.path(), awkward.path() + "/" }) {
        QStringList scanned;
        const GalleryItemListRef listing = FolderFiles::scanGalleryItems(folderItem(path), { "jpg" });
        for (const GalleryItemRef& item : *listing) {
            scanned << item->urlText();
            // Rebuilt from the bare file name to check the URL, its text and the way back to the
            // path. "x#y?.jpg" must read "x%23y%3F.jpg" in the text, or the rest of the name would
            // be taken for a fragment.
            const QUrl fileUrl = QUrl::fromLocalFile(QDir(awkward.path()).filePath(item->imageUrl().fileName()));
            EXPECT_EQ(item->imageUrl(), fileUrl) << item->urlText().toStdString();
            EXPECT_EQ(item->urlText(), fileUrl.toString(QUrl::FullyEncoded));
            EXPECT_EQ(item->imageUrl().toLocalFile(), awkward.filePath(item->imageUrl().fileName()));
        }
        EXPECT_EQ(scanned, expected) << path.toStdString();
    }
}

TEST_F(FolderGalleryCasesTest, activatingAFolderListsItsImagesAndEndsTheEditingWork)
{
    const FolderItemRef folder = folderItem(scans_.path());
    const auto selected = std::make_shared<GalleryItem>(url("a.jpg"), nullptr);
    // The state starts with a selected item, a description and an edited photo, so that the
    // activation has something to end.
    const auto active = std::make_shared<const ActiveData>(nullptr, GalleryItemSet { selected },
        std::make_shared<const DescribeData>("text", nullptr, std::nullopt, std::nullopt),
        std::make_shared<const ImageEditingData>(std::nullopt, url("d.png")), nullptr);
    const DataState state = reducerTestState({}, active);

    const DataState next = reduced(ActivateFolder { folder }, state);
    // Six files with image extensions and the link to one of them make seven.
    EXPECT_EQ(next.gallery()->items().size(), 7u);
    EXPECT_EQ(next.displayedGalleryItems().size(), 7u);
    EXPECT_EQ(next.active()->folder(), folder);
    EXPECT_TRUE(next.active()->galleryItems().empty());
    EXPECT_FALSE(next.active()->describe() || next.active()->imageEditing() || next.active()->placeSearch());
    EXPECT_EQ(next.folders(), state.folders());
    // The count sits on the folder object, which the states share. Activating raises it to 1 and
    // deactivating brings it back to 0, so the two must stay paired.
    EXPECT_EQ(folder->accessCount(), 1);

    const DataState ended = reduced(DeactivateFolder {}, next);
    EXPECT_EQ(folder->accessCount(), 0);
    EXPECT_TRUE(ended.gallery()->items().empty());
    EXPECT_FALSE(ended.active()->folder());
}

TEST_F(FolderGalleryCasesTest, selectingAddsAndDeselectingRemovesAndBothEndTheEditingWork)
{
    const FolderItemRef folder = folderItem(scans_.path());
    DataState state = reduced(ActivateFolder { folder }, reducerTestState({}, ActiveData::empty()));
    // Puts an edited photo into the state, so that the selection below has editing work to end.
    state = reduced(SelectSecondaryPhoto { url("d.png") }, state);
    const auto a = std::make_shared<GalleryItem>(url("a.jpg"), folder);
    const auto b = std::make_shared<GalleryItem>(url("B.JPG"), folder);
    const auto c = std::make_shared<GalleryItem>(url("c.jpeg"), folder);

    state = reduced(SelectGalleryItems { GalleryItemPayloadSet { { a, b } } }, state);
    EXPECT_FALSE(state.active()->imageEditing());
    // The payload holds another object for the same a.jpg. Two items plus these two give three, so
    // an image already selected is not added again.
    state = reduced(
        SelectGalleryItems { GalleryItemPayloadSet { { std::make_shared<GalleryItem>(url("a.jpg"), folder), c } } },
        state);
    EXPECT_EQ(fileNames(state.active()->galleryItems()), (QStringList { "B.JPG", "a.jpg", "c.jpeg" }));
    state = reduced(DeselectGalleryItems { GalleryItemPayloadSet { { b } } }, state);
    EXPECT_EQ(fileNames(state.active()->galleryItems()), (QStringList { "a.jpg", "c.jpeg" }));
    EXPECT_EQ(state.active()->folder(), folder);
    // Selecting and deselecting change the selection only; the gallery still lists all seven
    // images.
    EXPECT_EQ(state.gallery()->items().size(), 7u);
}

TEST_F(FolderGalleryCasesTest, hidingTaggedItemsChangesOnlyTheFlag)
{
    const DataState state
        = reduced(ActivateFolder { folderItem(scans_.path()) }, reducerTestState({}, ActiveData::empty()));
    // With the flag off nothing is filtered out, so the displayed items remain the full seven.
    const DataState next = reduced(HideTaggedItems { false }, state);
    EXPECT_FALSE(next.globalImages()->taggedHidden());
    EXPECT_EQ(next.active(), state.active());
    EXPECT_EQ(next.gallery(), state.gallery());
    EXPECT_EQ(next.displayedGalleryItems().size(), 7u);
}

TEST_F(FolderGalleryCasesTest, appendedRootFoldersAreStoredSortedAndNeverTwice)
{
    QDir(roots_.path()).mkpath("Pic10");
    QDir(roots_.path()).mkpath("Pic2");
    // Placed straight into the state and never stored, which is why the list below has three
    // folders and the database two.
    const FolderItemRef home = folderItem(roots_.filePath("zoe"));
    DataState state = reducerTestState({ home }, ActiveData::empty());

    state = reduced(AppendRootFolder { QUrl::fromLocalFile(roots_.filePath("Pic10")) }, state);
    state = reduced(AppendRootFolder { QUrl::fromLocalFile(roots_.filePath("Pic2")) }, state);
    // Numbers in names are compared as numbers: Pic2 comes before Pic10, though a plain text
    // comparison would turn them round.
    EXPECT_EQ(folderNames(state.folders()), (QStringList { "Pic2", "Pic10", "zoe" }));
    EXPECT_EQ(storedFolderCount(), 2u);
    EXPECT_TRUE(state.folders()->items()[0]->realmBacked());
    EXPECT_EQ(state.folders()->items()[0]->bookmark(), roots_.filePath("Pic2").toUtf8());

    DataState again = state;
    // The trailing slash is another spelling of the same folder, so the command must be recognised
    // as a repeat: one line is printed, and neither list nor database grows.
    const std::string output = capturedOutput(
        [&] { again = reduced(AppendRootFolder { QUrl::fromLocalFile(roots_.filePath("Pic2") + "/") }, state); });
    EXPECT_NE(output.find("is in the list already"), std::string::npos);
    EXPECT_EQ(again.folders(), state.folders());
    EXPECT_EQ(storedFolderCount(), 2u);
}

TEST_F(FolderGalleryCasesTest, deletingTheActiveRootFolderEndsItThenRemovesItFromListAndDatabase)
{
    QDir(roots_.path()).mkpath("Albums");
    QDir(roots_.path()).mkpath("Scans");
    DataState state = reducerTestState({ folderItem(roots_.filePath("zoe")) }, ActiveData::empty());
    state = reduced(AppendRootFolder { QUrl::fromLocalFile(roots_.filePath("Scans")) }, state);
    state = reduced(AppendRootFolder { QUrl::fromLocalFile(roots_.filePath("Albums")) }, state);
    // The list is sorted as Albums, Scans, zoe, whatever the order of appending, so index 1 is
    // Scans and index 2 the folder that was never stored.
    const FolderItemRef scans = state.folders()->items()[1];
    const FolderItemRef home = state.folders()->items()[2];
    state = reduced(ActivateFolder { scans }, state);
    ASSERT_EQ(scans->accessCount(), 1);

    state = reduced(DeleteRootFolder { scans }, state);
    EXPECT_EQ(folderNames(state.folders()), (QStringList { "Albums", "zoe" }));
    EXPECT_EQ(storedFolderCount(), 1u);
    // The activation had raised the count to 1. Zero shows that the deletion also ended the
    // folder's use and did not just drop it from the list.
    EXPECT_EQ(scans->accessCount(), 0);
    EXPECT_FALSE(state.active()->folder());

    // The home folder is no stored record: it leaves the list only.
    state = reduced(DeleteRootFolder { home }, state);
    EXPECT_EQ(folderNames(state.folders()), (QStringList { "Albums" }));
    EXPECT_EQ(storedFolderCount(), 1u);
}

// When the database refuses the write, the list stays as it was and a line says so.
TEST_F(FolderGalleryCasesTest, rootFolderWritesTheDatabaseRefusesLeaveTheListAsItWas)
{
    QDir(roots_.path()).mkpath("Scans");
    const DataState stored = reduced(
        AppendRootFolder { QUrl::fromLocalFile(roots_.filePath("Scans")) }, reducerTestState({}, ActiveData::empty()));
    ASSERT_EQ(folderNames(stored.folders()), QStringList { "Scans" });
    // The callback replaces just the two database writes with ones that report failure; the first
    // folder was stored before by an ordinary reducer.
    TestDataReducer refusing([](DataServices& services) {
        services.rootFolders.store = [](FolderItem&) { return false; };
        services.rootFolders.remove = [](FolderItem&) { return false; };
    });
    QDir(roots_.path()).mkpath("Albums");
    const std::pair<DataAction, const char*> cases[] = {
        { AppendRootFolder { QUrl::fromLocalFile(roots_.filePath("Albums")) }, "Couldn't store the root folder " },
        { DeleteRootFolder { stored.folders()->items().front() }, "Couldn't delete the root folder " },
    };
    for (const auto& [action, line] : cases) {
        DataState next = stored;
        // The init-capture gives the lambda a plain reference, because a structured binding is not
        // an ordinary variable and some compilers do not let a lambda capture it directly.
        const std::string output = capturedOutput([&, &action = action] { next = refusing(action, stored); });
        EXPECT_NE(output.find(line), std::string::npos) << output;
        EXPECT_EQ(folderNames(next.folders()), QStringList { "Scans" }) << line;
    }
    // Still one record: the refused store added none and the refused removal took none away.
    EXPECT_EQ(storedFolderCount(), 1u);
}

TEST_F(FolderGalleryCasesTest, commandsWithoutAFolderAreRefusedWithALine)
{
    const FolderItemRef scans = folderItem(scans_.path());
    // A folder is active with a count of 1, so a refused command that ended it first would show in
    // the active part and in the count.
    const DataState state = reduced(ActivateFolder { scans }, reducerTestState({ scans }, ActiveData::empty()));
    const std::pair<DataAction, const char*> cases[] = {
        { ActivateFolder { FolderItemRef() }, "activateFolder without a folder" },
        { DeleteRootFolder { FolderItemRef() }, "deleteRootFolder without a folder" },
    };
    for (const auto& [action, line] : cases) {
        DataState next = state;
        const std::string output = capturedOutput([&, &action = action] { next = reduced(action, state); });
        EXPECT_NE(output.find(line), std::string::npos) << output;
        EXPECT_EQ(next.folders(), state.folders()) << line;
        EXPECT_EQ(next.gallery(), state.gallery()) << line;
        EXPECT_EQ(next.active(), state.active()) << line;
        EXPECT_EQ(scans->accessCount(), 1) << line;
    }
}

TEST_F(FolderGalleryCasesTest, droppedFilesAndFoldersAreTestedForWhatTheyAre)
{
    const QStringList extensions { "jpg", "png" };
    // Name and kind are tested separately: "c.jpeg" is a file whose extension is not enabled here,
    // "folder.jpg" has an enabled one but is a directory, and "missing.jpg" is neither.
    const struct {
        const char* name;
        bool image;
        bool folder;
    } cases[] = {
        { "a.jpg", true, false },
        { "B.JPG", true, false },
        { "d.png", true, false },
        { "c.jpeg", false, false },
        { "noext", false, false },
        { "folder.jpg", false, true },
        { "sub", false, true },
        { "missing.jpg", false, false },
    };
    for (const auto& each : cases) {
        EXPECT_EQ(FolderFiles::isSupportedImageFile(url(each.name), extensions), each.image) << each.name;
        EXPECT_EQ(FolderFiles::isVisibleFolder(url(each.name)), each.folder) << each.name;
    }
    // The extension would fit, but the URL does not point to a local file.
    EXPECT_FALSE(FolderFiles::isSupportedImageFile(QUrl("https://example.org/a.jpg"), extensions));
}

}
