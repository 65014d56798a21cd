#include "MainQueueWait.h"
#include "Model/GalleryItem.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Made before anything else in the process, so it goes after every other static object at exit,
// as the program's stores do, which hold the gallery items of the active folder until the end.
std::shared_ptr<GalleryItem> heldUntilExit;

}

// An item that still holds its thumbnail when the process ends lets it go without touching the
// thumbnail bookkeeping after that is gone (the process would crash while quitting).
TEST(GalleryItemAtExit, AnItemHeldUntilTheEndLetsItsThumbnailGoSafely)
{
    static QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("kept.png"));
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(path));
    heldUntilExit = std::make_shared<GalleryItem>(QUrl::fromLocalFile(path), nullptr);
    heldUntilExit->loadThumbnail();
    ASSERT_TRUE(waitOnMainQueue([] { return heldUntilExit->thumbnail().has_value(); }));
    EXPECT_GT(GalleryItem::thumbnailMemoryInUse(), 0);
}
