/*
 * Checks the gallery's view model and its grid model with four small images of different colours.
 * Published states flow in: title, sizes and preview items follow at once, while the grid and the
 * selection signal follow a turn of the main queue later, so those tests wait or drain before they
 * look. User actions flow out as intents and usage events recorded by the test context. Thumbnails
 * are loaded in a thread pool and delivered through the main queue, so tests that look at them
 * have to let both finish.
 */
#include "view/GalleryViewModel.h"

#include "Model/GalleryItemThumbnailQueue.h"

#include "GalleryTestStates.h"
#include "MainQueueWait.h"
#include "TestViewContext.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The items are stored in an order that differs from the display order: index 0 is IMG_2, 1 is
// IMG_10, 2 is IMG_1 and 3 is IMG_3. Expected rows in the tests follow from this. The colours tell
// which file a thumbnail was made from.
class GalleryViewModelTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        const std::vector<std::pair<QString, QColor>> images {
            { "IMG_2.png", Qt::red },
            { "IMG_10.png", Qt::green },
            { "IMG_1.png", Qt::blue },
            { "IMG_3.png", Qt::yellow },
        };
        for (const auto& [name, colour] : images) {
            const QString path = folder_.filePath(name);
            ASSERT_TRUE(writeColouredImage(path, colour));
            items_.push_back(std::make_shared<GalleryItem>(QUrl::fromLocalFile(path), nullptr));
        }
    }

    void TearDown() override
    {
        // The pool is reached through a static function and may still be working when a test ends.
        // Waiting first and draining second lets the last results arrive while the folder, the
        // items and the stores still exist.
        GalleryItemThumbnailQueue::pool().waitForDone();
        drainMainQueue();
    }

    // The set holds the same objects as the list of items, so results can be compared by identity.
    // The indexes are not range-checked and have to lie between 0 and 3.
    GalleryItemSet set(std::initializer_list<int> indexes) const
    {
        GalleryItemSet chosen;
        for (const int index : indexes) {
            chosen.insert(items_[size_t(index)]);
        }
        return chosen;
    }

    // Publishes all four items with each call, so between two calls just the selection differs.
    // The gallery part is a new object all the same, which makes the view model compare contents.
    void publishGallery(const GalleryItemSet& selected)
    {
        stores_.publish(GalleryTestStates::galleryState(stores_.data(), set({ 0, 1, 2, 3 }), selected));
    }

    QTemporaryDir folder_;
    GalleryItemList items_;
    TestViewContext stores_;
};

TEST_F(GalleryViewModelTest, GridTakesTheDisplayedItemsOneTurnLater)
{
    const std::unique_ptr<GalleryViewModel> viewModel(GalleryViewModel::make(stores_.context()));
    QAbstractItemModelTester tester(viewModel->grid(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy reloads(viewModel.get(), &GalleryViewModel::itemsReloaded);
    publishGallery({});
    // Nothing has run the main queue since the state was published, so the grid still has to be
    // empty.
    EXPECT_EQ(viewModel->grid()->rowCount(), 0);
    ASSERT_TRUE(reloads.wait(5000));
    ASSERT_EQ(viewModel->grid()->rowCount(), 4);
    QStringList names;
    for (int row = 0; row < 4; ++row) {
        names << viewModel->grid()->index(row).data().toString();
    }
    // In natural order IMG_10 comes last; as text it would come right after IMG_1.
    EXPECT_EQ(names, (QStringList { "IMG_1.png", "IMG_2.png", "IMG_3.png", "IMG_10.png" }));

    // The same items again (a selection change): no reload.
    publishGallery(set({ 1 }));
    // A reload would come a turn later, so the queue is emptied before the count is read.
    drainMainQueue();
    EXPECT_EQ(reloads.count(), 1);
}

// A folder's listing reaches the grid as it is, not copied. The grid follows the folder as its files
// come and go, keeps its rows while a new listing holds the same files, and the state's selection
// stays with its items.
TEST_F(GalleryViewModelTest, GridShowsTheListingAndFollowsTheFolderAsItChanges)
{
    const std::unique_ptr<GalleryViewModel> viewModel(GalleryViewModel::make(stores_.context()));
    GalleryItemModel* grid = viewModel->grid();
    QAbstractItemModelTester tester(grid, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy reloads(viewModel.get(), &GalleryViewModel::itemsReloaded);
    // Publishes a listing in the order given and lets the grid take it. The list is returned so
    // that a test can compare its address with the one the grid holds.
    const auto publishListing = [this](GalleryItemList items, const GalleryItemSet& selected) {
        const auto listing = std::make_shared<const GalleryItemList>(std::move(items));
        stores_.publish(stores_.data().copyWith({ .gallery = std::make_shared<const GalleryData>(listing),
            .active = std::make_shared<const ActiveData>(nullptr, selected, nullptr, nullptr, nullptr) }));
        drainMainQueue();
        return listing;
    };
    // Makes another object for the same file, as a second listing of the folder would. The grid
    // has to recognise it by its file and not by its address.
    const auto again
        = [this](int index) { return std::make_shared<GalleryItem>(items_[size_t(index)]->imageUrl(), nullptr); };
    // Gives the grid row of each item in the order of the argument, with -1 for an item the grid
    // does not have.
    const auto rows = [grid](const GalleryItemList& items) {
        std::vector<int> found;
        for (const GalleryItemRef& item : items) {
            found.push_back(grid->rowOf(item.get()));
        }
        return found;
    };
    // In order: IMG_1 (2), IMG_2 (0), IMG_3 (3), IMG_10 (1).
    const GalleryItemListRef first = publishListing({ items_[2], items_[0], items_[1] }, {});
    EXPECT_EQ(reloads.count(), 1);
    // Compares addresses: the grid holds the published list itself.
    EXPECT_EQ(&grid->items(), first.get());
    // Read in the order of the items: IMG_2 is in row 1, IMG_10 in row 2, IMG_1 in row 0, and
    // IMG_3 was not listed.
    EXPECT_EQ(rows(items_), (std::vector<int> { 1, 2, 0, -1 }));

    // Each change starts from the listing before it, so the order of the cases matters. Adding
    // IMG_3 in row 2 moves IMG_10 from row 2 to 3; removing IMG_2 moves it back to 2. The rows are
    // those of the fixture's own objects, even where the listing brings other objects for the same
    // files.
    const struct {
        const char* change;
        GalleryItemList listed;
        bool reloaded;
        std::vector<int> rows;
    } changes[] = {
        { "a file added", { items_[2], items_[0], items_[3], items_[1] }, true, { 1, 3, 0, 2 } },
        { "listed again unchanged, as other objects", { again(2), again(0), again(3), again(1) }, false,
            { 1, 3, 0, 2 } },
        { "a file removed", { items_[2], items_[3], items_[1] }, true, { -1, 2, 0, 1 } },
        { "the same files once more", { items_[2], items_[3], items_[1] }, false, { -1, 2, 0, 1 } },
    };
    for (const auto& each : changes) {
        // The spy counts over all cases, so each one is judged by the difference from its own
        // start.
        const int before = int(reloads.count());
        publishListing(each.listed, set({ 1 }));
        EXPECT_EQ(reloads.count() - before, each.reloaded ? 1 : 0) << each.change;
        EXPECT_EQ(rows(items_), each.rows) << each.change;
        // The selected item is the fixture's object for IMG_10, and it has to stay selected even
        // when the listing holds another object for that file.
        EXPECT_EQ(viewModel->selection(), set({ 1 })) << each.change;
        // IMG_10 sorts last in all four listings, so its row is the last one: 3 with four files, 2
        // with three.
        EXPECT_EQ(grid->indexOf(items_[1].get()).row(), grid->rowCount() - 1) << each.change;
    }
}

TEST_F(GalleryViewModelTest, TitleFollowsTheSelection)
{
    EXPECT_EQ(gallerySelectionTitle(0), QStringLiteral("0 images selected"));
    // The plural is used for one image as well.
    EXPECT_EQ(gallerySelectionTitle(1), QStringLiteral("1 images selected"));
    const std::unique_ptr<GalleryViewModel> viewModel(GalleryViewModel::make(stores_.context()));
    EXPECT_EQ(viewModel->title(), QStringLiteral("0 images selected"));
    QSignalSpy titles(viewModel.get(), &GalleryViewModel::titleChanged);
    publishGallery(set({ 0, 2 }));
    // Read without running the main queue: the title changes within the publishing call, unlike
    // the grid.
    EXPECT_EQ(viewModel->title(), QStringLiteral("2 images selected"));
    publishGallery(set({ 0, 2 }));
    // The second state selects the same number of images, so the title is equal and is not
    // announced again.
    EXPECT_EQ(titles.count(), 1);
}

TEST_F(GalleryViewModelTest, SelectionChangeOfTheStateIsAnnouncedWithoutSendingIntents)
{
    const std::unique_ptr<GalleryViewModel> viewModel(GalleryViewModel::make(stores_.context()));
    // Runs what making the view model has queued, so that the spy connected next counts nothing
    // from the start.
    drainMainQueue();
    QSignalSpy selections(viewModel.get(), &GalleryViewModel::selectionChanged);
    publishGallery(set({ 1 }));
    ASSERT_TRUE(selections.wait(5000));
    // A new active part with an equal selection: nothing to show anew.
    publishGallery(set({ 1 }));
    drainMainQueue();
    EXPECT_EQ(selections.count(), 1);
    // The change came from the state. Sending it back as an intent would make the state answer to
    // itself.
    EXPECT_TRUE(stores_.intents().empty());
}

TEST_F(GalleryViewModelTest, ControlsSendTheirIntentsAndEvents)
{
    const std::unique_ptr<GalleryViewModel> viewModel(GalleryViewModel::make(stores_.context()));
    viewModel->changeGridSize(180);
    viewModel->toggleHideTagged();
    viewModel->openItem(items_[0]);
    viewModel->showItemInFileManager(items_[0]);
    // A null item is ignored: the seven calls here give six intents, in the order of the calls.
    viewModel->openItem(nullptr);
    viewModel->openPreview();
    viewModel->closePreview();
    EXPECT_EQ(stores_.intentNames(),
        (QStringList {
            "gallery(action: Pelmora.GallerUserAction.didChangeGridSlider(value: 180))",
            "gallery(action: Pelmora.GallerUserAction.didClickHideTaggedButton)",
            "gallery(action: Pelmora.GallerUserAction.openItemInDefaultApp)",
            "gallery(action: Pelmora.GallerUserAction.showItemInFinder)",
            "gallery(action: Pelmora.GallerUserAction.openPreview)",
            "preview(action: Pelmora.PreviewUserAction.close)",
        }));
    // Checks the number in the intent itself, beside its printed form.
    const auto& slider = std::get<UserActions::Gallery>(stores_.intents().front());
    EXPECT_EQ(std::get<GallerUserActions::DidChangeGridSlider>(slider.action).value, 180);
    // Of these controls, the slider and the button for tagged images are the ones whose use is
    // reported.
    EXPECT_EQ(stores_.usageEvents(), (QStringList { "Gallery_GridSliderChanged", "Gallery_HideTagged" }));
}

TEST_F(GalleryViewModelTest, GridSizeAndHideTaggedFollowTheirStates)
{
    const std::unique_ptr<GalleryViewModel> viewModel(GalleryViewModel::make(stores_.context()));
    EXPECT_EQ(viewModel->gridItemSize(), 150);
    EXPECT_TRUE(viewModel->taggedHidden());
    QSignalSpy sizes(viewModel.get(), &GalleryViewModel::gridItemSizeChanged);
    QSignalSpy hidden(viewModel.get(), &GalleryViewModel::taggedHiddenChanged);
    InterfaceState interface = initialInterfaceState();
    interface.gallery = std::make_shared<const GalleryInterface>(190);
    // The same state is published twice, but the size changes from 150 to 190 once, so one signal
    // is expected. It comes within the call, without a wait.
    stores_.publish(interface);
    stores_.publish(interface);
    ASSERT_EQ(sizes.count(), 1);
    EXPECT_EQ(sizes.front().front().toInt(), 190);
    // The last argument turns off the hiding of tagged images, which is on at the start.
    stores_.publish(GalleryTestStates::galleryState(stores_.data(), set({ 0 }), {}, false));
    ASSERT_EQ(hidden.count(), 1);
    EXPECT_FALSE(viewModel->taggedHidden());
}

TEST_F(GalleryViewModelTest, PreviewEndReportsTheLastItemOneTurnLater)
{
    const std::unique_ptr<GalleryViewModel> viewModel(GalleryViewModel::make(stores_.context()));
    publishGallery(set({ 2 }));
    // The items are available straight after publishing, although the grid takes them a turn
    // later.
    const GalleryItemList preview = viewModel->previewItems();
    ASSERT_EQ(preview.size(), 4U);
    EXPECT_EQ(preview.front(), items_[2]);
    viewModel->previewEnded(items_[3]);
    // The intent is queued and not sent within the call, so it appears once the queue has been
    // drained.
    EXPECT_TRUE(stores_.intents().empty());
    drainMainQueue();
    ASSERT_EQ(stores_.intents().size(), 1U);
    const auto& intent = std::get<UserActions::Preview>(stores_.intents().front());
    EXPECT_EQ(std::get<PreviewUserActions::LastViewed>(intent.action).item.shared(), items_[3]);
}

TEST_F(GalleryViewModelTest, LateThumbnailOfAnItemNoLongerInTheRowIsNotGiven)
{
    const std::unique_ptr<GalleryViewModel> viewModel(GalleryViewModel::make(stores_.context()));
    GalleryItemModel* grid = viewModel->grid();
    grid->setItems(std::make_shared<const GalleryItemList>(GalleryItemList { items_[0] }));
    // Asking for the thumbnail starts its loading and gives an invalid value until it is there.
    EXPECT_FALSE(grid->index(0).data(GalleryItemModel::ThumbnailRole).isValid());
    // The row shows another item before the first one's thumbnail arrives.
    grid->setItems(std::make_shared<const GalleryItemList>(GalleryItemList { items_[1] }));
    GalleryItemThumbnailQueue::pool().waitForDone();
    // The loaded image still reaches its item, although no row shows that item any more.
    ASSERT_TRUE(waitOnMainQueue([&] { return items_[0]->thumbnail().has_value(); }));
    drainMainQueue();
    // The first item's red image is loaded by now and must not be given for the row, which shows
    // another item.
    EXPECT_FALSE(grid->index(0).data(GalleryItemModel::ThumbnailRole).isValid());
    // Its own thumbnail arrives and is given.
    ASSERT_TRUE(waitOnMainQueue([&] { return grid->index(0).data(GalleryItemModel::ThumbnailRole).isValid(); }));
    const QImage thumbnail = grid->index(0).data(GalleryItemModel::ThumbnailRole).value<QImage>();
    // The centre pixel is green, the colour of IMG_10; red would mean the image of the replaced
    // item.
    EXPECT_EQ(QColor(thumbnail.pixel(thumbnail.width() / 2, thumbnail.height() / 2)), QColor(Qt::green));
    EXPECT_EQ(grid->rowOf(items_[1].get()), 0);
    EXPECT_EQ(grid->rowOf(items_[0].get()), -1);
}

// A file that could not be drawn is not decoded again on every paint, but once it has changed the
// next paint asks for it again.
TEST_F(GalleryViewModelTest, AFailedThumbnailIsTriedAgainOnceItsFileHasChanged)
{
    const QString path = folder_.filePath("late.png");
    {
        // The inner scope closes the file, so its text is on disk before the item is first
        // painted. The text cannot be decoded as an image.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("still being copied");
    }
    const auto item = std::make_shared<GalleryItem>(QUrl::fromLocalFile(path), nullptr);
    const std::unique_ptr<GalleryViewModel> viewModel(GalleryViewModel::make(stores_.context()));
    GalleryItemModel* grid = viewModel->grid();
    grid->setItems(std::make_shared<const GalleryItemList>(GalleryItemList { item }));
    // Reads the row as a paint would, then lets the loading finish and its result arrive. The
    // returned value was taken before that, so an image loaded by one call is seen by the next
    // read.
    const auto paintRow = [grid] {
        const bool shown = grid->index(0).data(GalleryItemModel::ThumbnailRole).isValid();
        GalleryItemThumbnailQueue::pool().waitForDone();
        drainMainQueue();
        return shown;
    };
    testing::internal::CaptureStdout();
    for (int paint = 0; paint < 3; ++paint) {
        EXPECT_FALSE(paintRow());
    }
    const std::string failures = testing::internal::GetCapturedStdout();
    // A failed attempt prints a line, so one line after three paints means that the file was tried
    // once.
    EXPECT_EQ(std::count(failures.begin(), failures.end(), '\n'), 1) << failures;

    ASSERT_TRUE(writeColouredImage(path, Qt::blue));
    // Connected after the failed attempts, so the signal awaited below belongs to the changed
    // file.
    QSignalSpy changed(grid, &QAbstractItemModel::dataChanged);
    // This paint still shows nothing, but it asks for the thumbnail again because the file is now
    // a different one.
    EXPECT_FALSE(paintRow());
    ASSERT_TRUE(waitOnMainQueue([&] { return changed.count() > 0; }));
    const QImage thumbnail = grid->index(0).data(GalleryItemModel::ThumbnailRole).value<QImage>();
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_EQ(QColor(thumbnail.pixel(thumbnail.width() / 2, thumbnail.height() / 2)), QColor(Qt::blue));
}

}
