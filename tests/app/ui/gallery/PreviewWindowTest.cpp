#include "ui/PreviewWindow.h"
#include "ui/panels/GalleryPanel.h"

#include "Model/GalleryItemThumbnailQueue.h"
#include "view/GalleryViewModel.h"

#include "GalleryTestStates.h"
#include "MainQueueWait.h"
#include "Screenshots.h"
#include "TestViewContext.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString closeIntent = QStringLiteral("preview(action: Pelmora.PreviewUserAction.close)");

class PreviewWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        const QList<QColor> colours { Qt::red, Qt::darkGreen, Qt::blue, Qt::darkYellow };
        const QStringList names { "a-first.jpg", "b-second.png", "c-third.jpg", "d-fourth.png" };
        for (int index = 0; index < colours.size(); ++index) {
            const QString path = folder_.filePath(names[index]);
            ASSERT_TRUE(writeColouredImage(path, colours[index], 640, 480));
            items_.push_back(std::make_shared<GalleryItem>(QUrl::fromLocalFile(path), nullptr));
        }
        stores_.publish(
            GalleryTestStates::galleryState(stores_.data(), GalleryItemSet(items_.begin(), items_.end()), {}));
        viewModel_.reset(GalleryViewModel::make(stores_.context()));
        panel_ = std::make_unique<GalleryPanel>(viewModel_.get());
    }

    void TearDown() override
    {
        panel_.reset();
        GalleryItemThumbnailQueue::pool().waitForDone();
        drainMainQueue();
    }

    // Opens the shared preview the way the interface reducer does.
    PreviewWindow* openPreview()
    {
        PreviewPanel* shared = PreviewPanel::shared();
        if (shared == nullptr) {
            return nullptr;
        }
        shared->makeKeyAndOrderFront();
        shared->reloadData();
        return panel_->previewWindow();
    }

    // Whether the window comes to show the image of the item at the index of its list.
    bool showsImageOf(PreviewWindow* window, int index)
    {
        const bool shown = waitOnMainQueue([&] {
            const GalleryItemRef item = window->currentItem();
            return window->currentIndex() == index && item && !window->image().isNull()
                && hasHueOf(window->image().pixelColor(window->image().rect().center()),
                    QImage(item->imageUrl().toLocalFile()).pixelColor(1, 1));
        });
        if (!shown) {
            ADD_FAILURE() << "showing " << window->currentIndex() << ", image " << window->image().width();
        }
        return shown;
    }

    QTemporaryDir folder_;
    GalleryItemList items_;
    TestViewContext stores_;
    std::unique_ptr<GalleryViewModel> viewModel_;
    std::unique_ptr<GalleryPanel> panel_;
};

TEST_F(PreviewWindowTest, ArrowKeysStepThroughTheItemsAndClosingReportsTheLastOneViewed)
{
    PreviewWindow* window = openPreview();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(window->isWindow());
    ASSERT_TRUE(showsImageOf(window, 0));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("a-first.jpg"));

    QTest::keyClick(window, Qt::Key_Right);
    QTest::keyClick(window, Qt::Key_Right);
    ASSERT_TRUE(showsImageOf(window, 2));
    saveScreenshot(window, QStringLiteral("preview-third-image"));
    QTest::keyClick(window, Qt::Key_Left);
    ASSERT_TRUE(showsImageOf(window, 1));
    QTest::keyClick(window, Qt::Key_Down);
    ASSERT_TRUE(showsImageOf(window, 2));
    EXPECT_TRUE(stores_.intents().empty());

    // The logic closes the preview while it shows the third image.
    PreviewPanel::existing()->orderOut();
    PreviewPanel::existing()->close();
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(waitOnMainQueue([&] { return !stores_.intents().empty(); }));
    ASSERT_EQ(stores_.intents().size(), 1U);
    const auto& preview = std::get<UserActions::Preview>(stores_.intents().front());
    EXPECT_EQ(std::get<PreviewUserActions::LastViewed>(preview.action).item.shared(), items_[2]);
}

TEST_F(PreviewWindowTest, SpaceEscapeAndTheCloseButtonAskTheLogicToClose)
{
    PreviewWindow* window = openPreview();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::keyClick(window, Qt::Key_Space);
    QTest::keyClick(window, Qt::Key_Escape);
    window->close();
    EXPECT_EQ(stores_.intentNames(), (QStringList { closeIntent, closeIntent, closeIntent }));
    // The window waits for the logic: it is still on screen.
    EXPECT_TRUE(window->isVisible());
    stores_.clearRecords();
    QTest::keyClick(window, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(stores_.intents().empty());
}

TEST_F(PreviewWindowTest, StartsAtTheSelectedItem)
{
    stores_.publish(
        GalleryTestStates::galleryState(stores_.data(), GalleryItemSet(items_.begin(), items_.end()), { items_[3] }));
    PreviewWindow* window = openPreview();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(showsImageOf(window, 0));
    EXPECT_EQ(window->currentItem(), items_[3]);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("d-fourth.png"));
}

TEST_F(PreviewWindowTest, UnreadableImageShowsNoPicture)
{
    const QString broken = folder_.filePath(QStringLiteral("broken.jpg"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no image here");
    file.close();
    PreviewWindow window(
        [&] { return GalleryItemList { std::make_shared<GalleryItem>(QUrl::fromLocalFile(broken), nullptr) }; });
    QSignalSpy shown(&window, &PreviewWindow::imageShown);
    window.reload();
    ASSERT_TRUE(shown.wait(10000));
    EXPECT_TRUE(window.image().isNull());
}

// Holding the arrow key steps over images faster than they decode: only the first, already under
// way, and the one stepped to are decoded.
TEST_F(PreviewWindowTest, ImagesSteppedOverAreNotDecoded)
{
    GalleryItemList many;
    for (int index = 0; index < 12; ++index) {
        const QString path = folder_.filePath(QStringLiteral("step-%1.png").arg(index, 2, 10, QLatin1Char('0')));
        ASSERT_TRUE(writeColouredImage(path, QColor::fromHsv(index * 30, 255, 200), 64, 48));
        many.push_back(std::make_shared<GalleryItem>(QUrl::fromLocalFile(path), nullptr));
    }
    QMutex mutex;
    QStringList decoded;
    QSemaphore firstStarted;
    QSemaphore firstMayEnd;
    PreviewWindow window([&many] { return many; },
        [&](const QString& path, QSize) {
            bool first = false;
            {
                const QMutexLocker lock(&mutex);
                first = decoded.isEmpty();
                decoded << QFileInfo(path).fileName();
            }
            if (first) {
                firstStarted.release();
                firstMayEnd.acquire();
            }
            return QImage(path);
        });
    QSignalSpy shown(&window, &PreviewWindow::imageShown);
    window.reload();
    ASSERT_TRUE(firstStarted.tryAcquire(1, 60000));
    for (int step = 1; step < int(many.size()); ++step) {
        QTest::keyClick(&window, Qt::Key_Right);
    }
    EXPECT_EQ(window.currentIndex(), int(many.size()) - 1);
    firstMayEnd.release();
    ASSERT_TRUE(waitOnMainQueue([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(shown.front().front().toInt(), int(many.size()) - 1);
    EXPECT_FALSE(window.image().isNull());
    const QMutexLocker lock(&mutex);
    EXPECT_EQ(decoded, (QStringList { "step-00.png", "step-11.png" }));
}

}
