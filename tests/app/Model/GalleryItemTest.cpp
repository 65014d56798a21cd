/*
 * Exercises how a gallery item loads, hands over, caches and drops its thumbnail, and how items
 * compare and sort. A request made with loadThumbnail is worked on in the pool of
 * GalleryItemThumbnailQueue, and the result comes back through the main queue to the delegate the
 * item has by then. The tests therefore have to turn the main queue before they look at
 * deliveries, and they block pool threads with a semaphore where the order of work matters. The
 * pool and the thumbnail memory count are static and outlive a single test, so the fixture lets
 * both pool and queue run empty after each one.
 */
#include "Model/GalleryItem.h"

#include "Model/GalleryItemDelegate.h"
#include "Model/GalleryItemThumbnailQueue.h"
#include "Model/ThumbnailCache.h"
#include "base/MainQueue.h"
#include "config/Settings.h"

#include "MainQueueWait.h"
#include "TestImages.h"

#include <QDir>
#include <QFile>
#include <QRunnable>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Captured output is compared with this text as a whole, line break included, so a repeated
// failure line or other output on standard output makes the comparison fail.
const char* const failureLine = "failedImageSource(desc: \"Image source is nil\")\n";

// Stores deliveries in the order they arrive, so a test can check their number, their order or
// their absence afterwards. Each record owns a reference to its item: a test that expects items to
// be freed has to clear the deliveries as well.
class RecordingDelegate : public GalleryItemDelegate {
public:
    struct Delivery {
        std::shared_ptr<GalleryItem> item;
        QImage thumbnail;
        bool onMainThread = false;
    };

    void didLoadThumbnail(const std::shared_ptr<GalleryItem>& item, const QImage& thumbnail) override
    {
        // The thread is noted inside the callback, because a test reading the record later runs on
        // its own thread and could no longer tell.
        deliveries.push_back({ item, thumbnail, MainQueue::isMainThread() });
    }

    std::vector<Delivery> deliveries;
};

class GalleryItemTest : public testing::Test {
protected:
    void TearDown() override
    {
        // The pool goes first, because work that finishes there can still post to the main queue.
        // Drained in the other order, a late result would stay in the queue and be run during a
        // later test.
        GalleryItemThumbnailQueue::pool().waitForDone();
        drainMainQueue();
    }

    // The picture is one flat colour, so a thumbnail shows that colour whichever part of the 640
    // by 480 pixels it was taken from. QImage::save gets no format and picks it by the suffix of
    // the name.
    std::shared_ptr<GalleryItem> itemForImage(const QString& name, Qt::GlobalColor colour)
    {
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = folder_.filePath(name);
        EXPECT_TRUE(image.save(path));
        return std::make_shared<GalleryItem>(QUrl::fromLocalFile(path), nullptr);
    }

    // The file closes when it goes out of scope on return, so its contents are written out before
    // the caller can ask for a thumbnail.
    std::shared_ptr<GalleryItem> itemForBytes(const QString& name, const QByteArray& contents)
    {
        QFile file(folder_.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return std::make_shared<GalleryItem>(QUrl::fromLocalFile(file.fileName()), nullptr);
    }

    // An entry of any of the three sizes counts, so the answer does not depend on which size the
    // current thumbnail dimension leads to.
    static bool hasCacheEntry(const GalleryItem& item)
    {
        const ThumbnailCache cache;
        const QString path = item.imageUrl().toLocalFile();
        return QFile::exists(cache.entryPath(path, 256)) || QFile::exists(cache.entryPath(path, 512))
            || QFile::exists(cache.entryPath(path, 1024));
    }

    static void removeCacheEntries(const GalleryItem& item)
    {
        const ThumbnailCache cache;
        for (const int edge : { 256, 512, 1024 }) {
            // Removing an entry that does not exist just returns false, which is ignored, so it
            // does not matter which of the sizes were written.
            QFile::remove(cache.entryPath(item.imageUrl().toLocalFile(), edge));
        }
    }

    // Deleted with its contents when the fixture is destroyed. That comes after TearDown has
    // waited for the pool, so no worker is still reading from the folder.
    QTemporaryDir folder_;
};

// The tests using these items look at address, order and preview and request no thumbnail, so the
// address need not belong to an existing file.
std::shared_ptr<GalleryItem> itemAt(const char* url)
{
    return std::make_shared<GalleryItem>(QUrl(QString::fromLatin1(url)), nullptr);
}

}

TEST_F(GalleryItemTest, ThumbnailArrivesLaterOnTheMainThreadWithItsItem)
{
    const std::shared_ptr<GalleryItem> item = itemForImage("red.png", Qt::red);
    RecordingDelegate cell;
    item->setDelegate(&cell);
    EXPECT_EQ(item->description(), "<GalleryItem:  " + item->urlText() + ", not loaded>");

    item->loadThumbnail();
    // Nothing has turned the main queue since the request, so a delivery at this point could only
    // have come from within the call itself.
    EXPECT_TRUE(cell.deliveries.empty());
    ASSERT_TRUE(waitOnMainQueue([&] { return !cell.deliveries.empty(); }));

    const int dimension = GalleryItem::thumbnailDimension();
    ASSERT_EQ(cell.deliveries.size(), 1u);
    // Compares the pointers, so it has to be the very item that was asked and not an equal one.
    EXPECT_EQ(cell.deliveries[0].item, item);
    EXPECT_TRUE(cell.deliveries[0].onMainThread);
    EXPECT_EQ(cell.deliveries[0].thumbnail.size(), QSize(dimension, dimension));
    EXPECT_TRUE(isMostly(colourNear(cell.deliveries[0].thumbnail, dimension / 2, dimension / 2), Qt::red));
    ASSERT_TRUE(item->thumbnail().has_value());
    EXPECT_EQ(item->thumbnail()->size(), QSize(dimension, dimension));
    // Loading changes the state in the description from "not loaded" to "image nil", even though a
    // thumbnail is held by now.
    EXPECT_EQ(item->description(), "<GalleryItem:  " + item->urlText() + ", image nil>");
    EXPECT_TRUE(hasCacheEntry(*item));
}

TEST_F(GalleryItemTest, CachedThumbnailIsHandedOverLaterNeverWithinTheCall)
{
    const std::shared_ptr<GalleryItem> item = itemForImage("green.png", Qt::green);
    item->loadThumbnail();
    ASSERT_TRUE(waitOnMainQueue([&] { return item->thumbnail().has_value(); }));

    // With the file and its cache entry gone, only the cached thumbnail can still be handed over.
    removeCacheEntries(*item);
    ASSERT_TRUE(QFile::remove(item->imageUrl().toLocalFile()));
    RecordingDelegate cell;
    item->setDelegate(&cell);
    // Trying to read the deleted file would print the failure line, so empty output shows that
    // neither request went back to the disk.
    testing::internal::CaptureStdout();
    item->loadThumbnail();
    item->loadThumbnail();
    EXPECT_TRUE(cell.deliveries.empty());
    ASSERT_TRUE(waitOnMainQueue([&] { return cell.deliveries.size() == 2; }));
    // Turned once more after the second delivery, so that a surplus third one would be there to be
    // counted.
    drainMainQueue();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(cell.deliveries.size(), 2u);
    for (const RecordingDelegate::Delivery& delivery : cell.deliveries) {
        EXPECT_TRUE(delivery.onMainThread);
        EXPECT_EQ(delivery.thumbnail, *item->thumbnail());
    }
}

TEST_F(GalleryItemTest, DeliveryNamesTheItemAndGoesToTheDelegateOfTheMoment)
{
    // One cell shown first for the red item, then for the blue one before either thumbnail came.
    const std::shared_ptr<GalleryItem> red = itemForImage("red.png", Qt::red);
    const std::shared_ptr<GalleryItem> blue = itemForImage("blue.png", Qt::blue);
    RecordingDelegate cell;
    RecordingDelegate otherCell;
    red->setDelegate(&cell);
    red->loadThumbnail();
    // The queue has not been turned since the request, so the red thumbnail is still to be handed
    // over when the delegate changes. It has to go to the new delegate, not to the one set at the
    // time of the request.
    red->setDelegate(&otherCell);
    blue->setDelegate(&cell);
    blue->loadThumbnail();
    ASSERT_TRUE(waitOnMainQueue([&] { return red->thumbnail() && blue->thumbnail(); }));
    // The wait above looks at the items and not at the delegates, so deliveries still in the queue
    // are run before they are counted.
    drainMainQueue();

    ASSERT_EQ(cell.deliveries.size(), 1u);
    EXPECT_EQ(cell.deliveries[0].item, blue);
    EXPECT_TRUE(isMostly(colourNear(cell.deliveries[0].thumbnail, 10, 10), Qt::blue));
    ASSERT_EQ(otherCell.deliveries.size(), 1u);
    EXPECT_EQ(otherCell.deliveries[0].item, red);
}

TEST_F(GalleryItemTest, WithoutDelegateTheThumbnailIsStillCachedForALaterCell)
{
    const std::shared_ptr<GalleryItem> item = itemForImage("red.png", Qt::red);
    item->loadThumbnail();
    ASSERT_TRUE(waitOnMainQueue([&] { return item->thumbnail().has_value(); }));

    RecordingDelegate cell;
    item->setDelegate(&cell);
    EXPECT_EQ(item->delegate(), &cell);
    // The first load had nobody to report to. Asking again is what brings the stored thumbnail to
    // a delegate set afterwards.
    item->loadThumbnail();
    ASSERT_TRUE(waitOnMainQueue([&] { return cell.deliveries.size() == 1; }));
    EXPECT_EQ(cell.deliveries[0].thumbnail, *item->thumbnail());
}

TEST_F(GalleryItemTest, DestroyedDelegateIsNotCalled)
{
    const std::shared_ptr<GalleryItem> item = itemForImage("red.png", Qt::red);
    {
        RecordingDelegate cell;
        item->setDelegate(&cell);
        item->loadThumbnail();
    }
    // The item does not own its delegate, yet it must notice its end: the getter gives null
    // instead of a dangling pointer, and the load under way still finishes for the item.
    EXPECT_EQ(item->delegate(), nullptr);
    ASSERT_TRUE(waitOnMainQueue([&] { return item->thumbnail().has_value(); }));
}

TEST_F(GalleryItemTest, ItemFreedBeforeItsWorkRunsIsNeitherDecodedNorReported)
{
    // Occupy every thread of the queue, so the item's work waits behind them.
    QThreadPool& pool = GalleryItemThumbnailQueue::pool();
    // The blocking tasks hold a reference to this semaphore, so it has to outlive them. The
    // waitForDone below makes sure of that before the test returns.
    QSemaphore release;
    const int threads = pool.maxThreadCount();
    for (int i = 0; i < threads; ++i) {
        pool.start(QRunnable::create([&release] { release.acquire(); }));
    }
    std::shared_ptr<GalleryItem> item = itemForImage("freed.png", Qt::red);
    const QString path = item->imageUrl().toLocalFile();
    RecordingDelegate cell;
    item->setDelegate(&cell);
    item->loadThumbnail();
    const std::weak_ptr<GalleryItem> watcher = item;
    item.reset();
    // The work is still waiting behind the blocked threads here. An expired pointer shows that
    // neither the queued work nor the delegate keeps the item alive.
    EXPECT_TRUE(watcher.expired());

    testing::internal::CaptureStdout();
    release.release(threads);
    pool.waitForDone();
    drainMainQueue();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(cell.deliveries.empty());
    // The first item is gone, but cache entries are found by path, so a new item for the same file
    // can be used to look for them. It is not asked to load anything.
    const GalleryItem stranger(QUrl::fromLocalFile(path), nullptr);
    EXPECT_FALSE(hasCacheEntry(stranger));
}

TEST_F(GalleryItemTest, UnreadableFilePrintsTheFailureOncePerCallAndCachesNothing)
{
    // A text with a JPEG name, a JPEG start followed by filler, and a TIFF header pointing at
    // filler: the last two begin like real images and fail only further in. The lengths are passed
    // because the TIFF header contains zero bytes, where a plain C string would end.
    const std::vector<std::pair<QString, QByteArray>> files {
        { "notes.jpg", "this is no image\n" },
        { "broken.jpg", QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(4000, '\x55') },
        { "broken.tif", QByteArray("MM\0*\0\0\0\x08", 8) + QByteArray(100, '\xEE') },
    };
    for (const auto& [name, contents] : files) {
        SCOPED_TRACE(name.toStdString());
        const std::shared_ptr<GalleryItem> item = itemForBytes(name, contents);
        RecordingDelegate cell;
        item->setDelegate(&cell);
        testing::internal::CaptureStdout();
        // A failure is not remembered. The second call tries the file again and prints again,
        // hence the failure line twice in the expected output.
        for (int call = 0; call < 2; ++call) {
            item->loadThumbnail();
            GalleryItemThumbnailQueue::pool().waitForDone();
            drainMainQueue();
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(failureLine) + failureLine);
        EXPECT_TRUE(cell.deliveries.empty());
        EXPECT_FALSE(item->thumbnail().has_value());
    }
}

TEST_F(GalleryItemTest, ThumbnailMemoryStaysWithinItsLimit)
{
    const int dimension = GalleryItem::thumbnailDimension();
    const qsizetype oneThumbnail = qsizetype(dimension) * dimension * 4;
    const qsizetype previousLimit = GalleryItem::thumbnailMemoryLimit();
    // Two and a half thumbnails: two fit, a third does not. With a dimension of 256 one takes 256
    // * 256 * 4 = 262144 bytes and the limit is 655360. Multiplying before dividing keeps the
    // half.
    GalleryItem::setThumbnailMemoryLimit(oneThumbnail * 5 / 2);

    std::vector<std::shared_ptr<GalleryItem>> items;
    for (int i = 0; i < 4; ++i) {
        items.push_back(itemForImage(QStringLiteral("item%1.png").arg(i), Qt::red));
        items.back()->loadThumbnail();
        // Waiting for each thumbnail before requesting the next fixes the order in which they were
        // used, on which the expected losses below depend.
        ASSERT_TRUE(waitOnMainQueue([&] { return items.back()->thumbnail().has_value(); }));
    }
    EXPECT_LE(GalleryItem::thumbnailMemoryInUse(), oneThumbnail * 5 / 2);
    // The thumbnails used longest ago went first.
    EXPECT_FALSE(items[0]->thumbnail().has_value());
    EXPECT_FALSE(items[1]->thumbnail().has_value());
    EXPECT_TRUE(items[2]->thumbnail().has_value());
    EXPECT_TRUE(items[3]->thumbnail().has_value());

    // A dropped thumbnail is drawn again on request; it then counts as the newest.
    RecordingDelegate cell;
    items[0]->setDelegate(&cell);
    items[0]->loadThumbnail();
    ASSERT_TRUE(waitOnMainQueue([&] { return cell.deliveries.size() == 1; }));
    EXPECT_TRUE(items[0]->thumbnail().has_value());
    // Items 2 and 3 were left. Item 0 makes three, one too many, and item 2 is the one used
    // longest ago.
    EXPECT_FALSE(items[2]->thumbnail().has_value());

    items.clear();
    // The recorded delivery still owns item 0 and a thumbnail image, so clearing the vector of
    // items alone would not free that item before the count is checked.
    cell.deliveries.clear();
    EXPECT_EQ(GalleryItem::thumbnailMemoryInUse(), 0);
    // The limit is static, so it is put back for the tests that run later in the same process.
    GalleryItem::setThumbnailMemoryLimit(previousLimit);
}

TEST(GalleryItemOrder, NaturalOrderWithCaseDistinctFilesKeptApart)
{
    const auto img2 = itemAt("file:///p/IMG_2.jpg");
    const auto img10 = itemAt("file:///p/IMG_10.jpg");
    const auto lower = itemAt("file:///p/a.jpg");
    const auto upper = itemAt("file:///p/A.jpg");
    const auto lowerAgain = itemAt("file:///p/a.jpg");

    // Runs of digits compare as numbers, 2 before 10. Compared character by character, "IMG_10"
    // would come first because "1" sorts before "2".
    EXPECT_TRUE(*img2 < *img10);
    EXPECT_TRUE(*img10 > *img2);
    EXPECT_TRUE(*img2 <= *img10);
    EXPECT_FALSE(*img2 >= *img10);

    // Two files on Linux: unequal, yet next to each other in the order.
    EXPECT_FALSE(*lower == *upper);
    EXPECT_TRUE(*lower == *lowerAgain);
    // Equal items need equal hashes, or a hashed set could keep both of them.
    EXPECT_EQ(qHash(*lower), qHash(*lowerAgain));
    EXPECT_NE(*lower <=> *upper, std::strong_ordering::equal);
    EXPECT_EQ(*lower <=> *lowerAgain, std::strong_ordering::equal);

    GalleryItemSet set { img2, img10, lower, upper, lowerAgain };
    // Five pointers go in and four stay: the set compares the items behind the pointers, and
    // lowerAgain equals lower.
    EXPECT_EQ(set.size(), 4u);
    EXPECT_EQ(set.count(itemAt("file:///p/A.jpg")), 1u);
    EXPECT_EQ(set.count(itemAt("file:///p/img_2.jpg")), 0u);

    std::vector<std::shared_ptr<GalleryItem>> sorted { itemAt("file:///p/b.jpg"), img10, upper, img2, lower };
    std::sort(sorted.begin(), sorted.end(), GalleryItem::Less());
    std::vector<QString> texts;
    for (const auto& item : sorted) {
        texts.push_back(item->urlText());
    }
    ASSERT_EQ(texts.size(), 5u);
    // Which of a.jpg and A.jpg comes first is left open, so both are compared in lower case, and
    // the check that they differ shows that each is there once. Plain character codes would give
    // A, IMG_10, IMG_2, a, b instead.
    EXPECT_EQ(texts[0].toLower(), "file:///p/a.jpg");
    EXPECT_EQ(texts[1].toLower(), "file:///p/a.jpg");
    EXPECT_NE(texts[0], texts[1]);
    EXPECT_EQ(texts[2], "file:///p/b.jpg");
    EXPECT_EQ(texts[3], "file:///p/IMG_2.jpg");
    EXPECT_EQ(texts[4], "file:///p/IMG_10.jpg");
}

TEST(GalleryItemPreviewTest, PreviewIsMadeOnceForTheImageFile)
{
    const auto item = itemAt("file:///p/IMG_2.jpg");
    const std::shared_ptr<const GalleryItemPreview> preview = item->preview();
    EXPECT_EQ(preview->previewItemURL(), item->imageUrl());
    // Compares pointers: the second call has to return the same preview object, not an equal new
    // one.
    EXPECT_EQ(item->preview(), preview);
    EXPECT_FALSE(item->metadataDetectors().has_value());
}

TEST_F(GalleryItemTest, LaterRequestsAreDrawnBeforeEarlierOnesStillWaiting)
{
    // Every thread of the queue is busy while the grid asks for three thumbnails in turn, as when
    // the user jumps from the top of a folder to its end: the cells asked for last are on screen.
    QThreadPool& pool = GalleryItemThumbnailQueue::pool();
    QSemaphore release;
    QSemaphore started;
    const int threads = pool.maxThreadCount();
    for (int i = 0; i < threads; ++i) {
        pool.start(QRunnable::create([&release, &started] {
            started.release();
            release.acquire();
        }));
    }
    // Returns only when each blocking task has really got its thread. Without this wait a thread
    // could still be free and take the first thumbnail at once, out of the order under test.
    started.acquire(threads);
    const std::vector<std::shared_ptr<GalleryItem>> items {
        itemForImage("scrolled-away.png", Qt::red),
        itemForImage("passed.png", Qt::green),
        itemForImage("on-screen.png", Qt::blue),
    };
    RecordingDelegate cell;
    for (const auto& item : items) {
        item->setDelegate(&cell);
        item->loadThumbnail();
    }

    // One thread becomes free and takes the waiting work one piece at a time.
    release.release(1);
    // The other threads stay blocked until all three thumbnails have arrived. Freed earlier, they
    // would work side by side and the order of arrival would prove nothing.
    ASSERT_TRUE(waitOnMainQueue([&] { return cell.deliveries.size() == items.size(); }));
    release.release(threads - 1);
    // Both semaphores are locals used by the tasks, so the pool has to be finished before they go
    // out of scope.
    pool.waitForDone();
    EXPECT_EQ(cell.deliveries[0].item, items[2]);
    EXPECT_EQ(cell.deliveries[1].item, items[1]);
    EXPECT_EQ(cell.deliveries[2].item, items[0]);
}
