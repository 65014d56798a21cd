/*
 * Works the panel for a photo's front and back through its widgets, over a test context that
 * records what the panel sends. A test may adjust `state` first, then builds the context, the view
 * model and the panel from it, and acts by drop, menu, file dialog or key. Results are read on two
 * sides: the intents and usage events in the context, and the visibility, text or images of
 * widgets found by object name. A change to `state` after the context is built reaches the panel
 * through a publish.
 */
#include "FlipPhotoTestStates.h"
#include "MainQueueWait.h"
#include "PanelTestSupport.h"
#include "TestImages.h"
#include "TestViewContext.h"
#include "ui/panels/DoublePhotoViewController.h"
#include "ui/widgets/VXImageView.h"

#include <QFile>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// A small image in the format its extension names.
QUrl makeFile(const QTemporaryDir& folder, const QString& name)
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::darkYellow);
    // QImage::save picks the format from the suffix, so `name` needs one that Qt can write. A
    // failed save is reported, yet the URL is still returned.
    EXPECT_TRUE(image.save(folder.filePath(name))) << name.toStdString();
    return QUrl::fromLocalFile(folder.filePath(name));
}

// Writes plain text whatever the name says, so "notes.jpg" has an image's extension and no image
// in it.
QUrl makeText(const QTemporaryDir& folder, const QString& name)
{
    QFile file(folder.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write("Shopping: bread, milk\n");
    return QUrl::fromLocalFile(file.fileName());
}

// Only JPEG, TIFF and DNG are enabled unless a test replaces the settings, which makes PNG a
// disabled type. The fixture is built anew for each test and outlives the locals of the test body,
// so the files in `folder` are still there while a panel is being destroyed.
class FlipPhotoPanelTest : public testing::Test {
protected:
    ViewTestState state { .settings = settingsWithTypes({ ImageType::jpeg, ImageType::tiff, ImageType::dng }) };
    QTemporaryDir folder;
};

}

TEST_F(FlipPhotoPanelTest, ADroppedImageIsShownAndSentAsTheFront)
{
    const QUrl front = makeFile(folder, "A.JPG");
    TestViewContext test(state.make());
    DoublePhotoViewController panel(FlipPhotoViewModel::make(test.context()));
    panel.resize(800, 420);
    panel.show();
    auto* left = panel.findChild<QWidget*>("leftDropView");
    ASSERT_NE(left, nullptr);

    // The first file ends in ".JPG", so the drop also shows that capital letters in the extension
    // are accepted.
    const DragResult drag = dragAndDrop(left, { front, makeFile(folder, "B.jpg"), makeFile(folder, "C.jpg") });
    EXPECT_TRUE(drag.enterAccepted);
    EXPECT_EQ(drag.action, Qt::LinkAction);
    ASSERT_EQ(test.performed().size(), 1);
    EXPECT_EQ(test.performed().first(),
        "flipPhotos(action: Pelmora.FlipPhotosAction.selectPrimaryPhoto(photo: Optional(" + front.toString() + ")))")
        << "three files: the first";
    EXPECT_TRUE(test.usageEvents().isEmpty());
    // Checked straight after the drop, with no state published by the test in between; the side
    // that got nothing keeps its placeholder.
    EXPECT_TRUE(panel.findChild<QWidget*>("leftImageView")->isVisible());
    EXPECT_TRUE(panel.findChild<QWidget*>("rightImagePlaceholderView")->isVisible());
}

TEST_F(FlipPhotoPanelTest, RefusedFilesAreNotTakenAndSayWhy)
{
    // A directory with an image's name passes a check of the extension alone, so it needs a
    // refusal of its own.
    ASSERT_TRUE(QDir(folder.path()).mkdir("x.jpg"));
    TestViewContext test(state.make());
    DoublePhotoViewController panel(FlipPhotoViewModel::make(test.context()));
    panel.resize(800, 420);
    panel.show();
    auto* right = panel.findChild<QWidget*>("rightDropView");
    auto* message = panel.findChild<QLabel*>("messageLabel");

    struct Case {
        const char* what;
        QUrl url;
        const char* reason;
    };
    // Each entry has a single thing against it: b.png is a real image of a disabled type,
    // "a\nb.jpg" is a real JPEG with only its name at fault, and notes.jpg has a good name over
    // text. `reason` is a fragment of the message, so the rest of the wording may change.
    const std::vector<Case> cases {
        { "disabled type", makeFile(folder, "b.png"), "types enabled in the settings" },
        { "folder named like an image", QUrl::fromLocalFile(folder.filePath("x.jpg")), "folder" },
        { "line feed in the name", makeFile(folder, "a\nb.jpg"), "line break" },
        { "text under an image name", makeText(folder, "notes.jpg"), "not an image" },
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.what);
        // One panel takes all the drops in turn, so a refusal has to replace the message left by
        // the one before it.
        const DragResult drag = dragAndDrop(right, { entry.url });
        EXPECT_FALSE(drag.enterAccepted);
        EXPECT_TRUE(message->isVisible());
        EXPECT_TRUE(message->text().contains(entry.reason)) << message->text().toStdString();
    }
    EXPECT_TRUE(test.intents().empty());
    EXPECT_TRUE(panel.findChild<QWidget*>("rightImagePlaceholderView")->isVisible());
    saveScreenshot(panel, "flip-photo-refused");
}

TEST_F(FlipPhotoPanelTest, SixteenBitTiffAndDngScansAreShown)
{
    const QString tiff = folder.filePath("front.tif");
    // The two colours split the page at x = 150, so a check of the left half also shows that the
    // picture is not mirrored.
    ASSERT_TRUE(writeTiff16(
        tiff, { TiffPage { 300, 200, [](int x, int) { return x < 150 ? QColor(Qt::red) : QColor(Qt::blue); } } }));
    QImage preview(300, 200, QImage::Format_RGB32);
    preview.fill(Qt::green);
    const QString dng = folder.filePath("back.dng");
    ASSERT_TRUE(writeDng(dng, preview));
    state.front = QUrl::fromLocalFile(tiff);
    state.back = QUrl::fromLocalFile(dng);
    TestViewContext test(state.make());
    DoublePhotoViewController panel(FlipPhotoViewModel::make(test.context()));
    panel.resize(800, 420);
    panel.show();

    auto* left = panel.findChild<VXImageView*>("leftImageView");
    auto* right = panel.findChild<VXImageView*>("rightImageView");
    // The images are not there as soon as the panel is shown, and a null image has no pixels to
    // sample, so both sides are awaited first.
    ASSERT_TRUE(waitOnMainQueue([&] { return !left->image().isNull() && !right->image().isNull(); }));
    // The sample points are fractions of the loaded image and so hold at whatever size it was
    // decoded: a quarter across matches x = 75 of the scan's 300, well inside the red half.
    EXPECT_TRUE(isMostly(colourNear(left->image(), left->image().width() / 4, left->image().height() / 2), Qt::red));
    EXPECT_TRUE(
        isMostly(colourNear(right->image(), right->image().width() / 2, right->image().height() / 2), Qt::green));
    saveScreenshot(panel, "flip-photo-both");
}

TEST_F(FlipPhotoPanelTest, ClearingAndAClearedPairBringBackThePlaceholders)
{
    state.front = makeFile(folder, "front.jpg");
    state.back = makeFile(folder, "back.jpg");
    TestViewContext test(state.make());
    DoublePhotoViewController panel(FlipPhotoViewModel::make(test.context()));
    panel.resize(800, 420);
    panel.show();
    auto* leftMenu = panel.findChild<QToolButton*>("leftImageMenuButton");

    ASSERT_TRUE(chooseMenuItem(leftMenu, "clearLeftImageMenuItem"));
    EXPECT_EQ(test.performed(),
        QStringList { "flipPhotos(action: Pelmora.FlipPhotosAction.selectPrimaryPhoto(photo: nil))" });
    EXPECT_EQ(test.usageEvents(), QStringList { "ClearBack" });
    EXPECT_TRUE(panel.findChild<QWidget*>("leftImagePlaceholderView")->isVisible());
    EXPECT_FALSE(chooseMenuItem(leftMenu, "clearLeftImageMenuItem")) << "nothing to clear";

    state.front.reset();
    state.back.reset();
    // Here the pair is emptied from outside the panel. The intent count below stays at 1, from the
    // menu choice, so the panel must not answer a published state with clears of its own.
    test.publish(state.make());
    EXPECT_TRUE(panel.findChild<QWidget*>("leftImagePlaceholderView")->isVisible());
    EXPECT_TRUE(panel.findChild<QWidget*>("rightImagePlaceholderView")->isVisible());
    EXPECT_EQ(test.intents().size(), 1U);
    saveScreenshot(panel, "flip-photo-empty");
}

TEST_F(FlipPhotoPanelTest, TheOpenDialogIsTestedLikeADrop)
{
    const QUrl back = makeFile(folder, "back.TIF");
    ASSERT_TRUE(QDir(folder.path()).mkdir("x.jpg"));
    TestViewContext test(state.make());
    DoublePhotoViewController panel(FlipPhotoViewModel::make(test.context()));
    std::vector<OpenFileRequest> requests;
    std::optional<QUrl> answer;
    // `answer` is captured by reference, so each pick returns what the test stored last; an empty
    // one is a cancelled dialog. `done` is called at once, before the dialog function returns.
    panel.setOpenFileDialog(
        [&](QWidget*, const OpenFileRequest& request, std::function<void(std::optional<QUrl>)> done) {
            requests.push_back(request);
            done(answer);
        });
    panel.show();
    auto* rightMenu = panel.findChild<QToolButton*>("rightImageMenuButton");

    answer = back;
    ASSERT_TRUE(chooseMenuItem(rightMenu, "openRightImageMenuItem"));
    ASSERT_EQ(requests.size(), 1U);
    // The filter gives each letter in both cases, so a case-sensitive match still lists back.TIF.
    EXPECT_TRUE(requests[0].nameFilter.contains("*.[tT][iI][fF] *.[tT][iI][fF][fF]"));
    EXPECT_EQ(test.performed(),
        QStringList { "flipPhotos(action: Pelmora.FlipPhotosAction.selectSecondaryPhoto(photo: Optional("
            + back.toString() + ")))" });
    EXPECT_EQ(test.usageEvents(), QStringList { "ImportBackImage" });
    // What the first pick set going (decodes, the panel's next-turn updates) ends before the next pick.
    QThreadPool::globalInstance()->waitForDone();
    // Comes after the wait for the pool, since a finishing decode may queue its result for the
    // main thread; drained first, such a result would be left over for the next pick.
    drainMainQueue();

    answer = QUrl::fromLocalFile(folder.filePath("x.jpg"));
    // The folder's name ends in .jpg and would match a filter on names, so the refusal has to come
    // after the dialog has answered.
    ASSERT_TRUE(chooseMenuItem(rightMenu, "openRightImageMenuItem"));
    EXPECT_EQ(test.intents().size(), 1U) << "a folder picked in the dialog is refused";
    EXPECT_TRUE(panel.findChild<QLabel*>("messageLabel")->text().contains("folder"));

    answer.reset();
    ASSERT_TRUE(chooseMenuItem(rightMenu, "openRightImageMenuItem"));
    EXPECT_EQ(test.intents().size(), 1U) << "a cancelled dialog changes nothing";
    // Neither the refused folder nor the cancel counts as an import; the one event is still that
    // of the first pick.
    EXPECT_EQ(test.usageEvents().size(), 1);
}

TEST_F(FlipPhotoPanelTest, WithEveryTypeDisabledNothingCanBeOpened)
{
    state.settings = settingsWithTypes({});
    TestViewContext test(state.make());
    DoublePhotoViewController panel(FlipPhotoViewModel::make(test.context()));
    // Set if the dialog is reached at all, which a menu item that cannot be chosen must prevent.
    bool asked = false;
    panel.setOpenFileDialog(
        [&](QWidget*, const OpenFileRequest&, std::function<void(std::optional<QUrl>)>) { asked = true; });
    panel.show();
    EXPECT_FALSE(chooseMenuItem(panel.findChild<QToolButton*>("leftImageMenuButton"), "openLeftImageMenuItem"));
    EXPECT_FALSE(asked);
}

// Alt+1 and Alt+2 open the front's and the back's Image menu from anywhere in the window; the
// tooltips tell the keys.
TEST_F(FlipPhotoPanelTest, AltWithTheSidesNumberOpensItsImageMenu)
{
    struct Case {
        Qt::Key key;
        const char* button;
        const char* item;
        const char* title;
    };
    const Case cases[] = {
        { Qt::Key_1, "leftImageMenuButton", "openLeftImageMenuItem", "Open the Front Scan" },
        { Qt::Key_2, "rightImageMenuButton", "openRightImageMenuItem", "Open the Back Scan" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // A new context and panel for each key, so that `titles` and the recorded intents start
        // empty.
        TestViewContext test(state.make());
        DoublePhotoViewController panel(FlipPhotoViewModel::make(test.context()));
        std::vector<QString> titles;
        panel.setOpenFileDialog(
            [&](QWidget*, const OpenFileRequest& request, std::function<void(std::optional<QUrl>)> done) {
                titles.push_back(request.title);
                done(std::nullopt);
            });
        panel.show();
        panel.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
        auto* button = panel.findChild<QToolButton*>(c.button);
        ASSERT_NE(button, nullptr);
        // Built with the platform's own key names, as the tooltip must be, instead of a fixed
        // "Alt+1".
        const QString keys
            = QKeySequence(static_cast<int>(Qt::ALT) | static_cast<int>(c.key)).toString(QKeySequence::NativeText);
        EXPECT_TRUE(button->toolTip().contains(keys)) << button->toolTip().toStdString();
        const auto choice = std::make_shared<MenuChoice>(MenuChoice { c.item });
        // Queued before the key press because keyClick may not return while the menu it opens is
        // up. The lambda shares ownership of `choice`, which therefore outlives this pass of the
        // loop if the timer fires late.
        QTimer::singleShot(0, [choice] { chooseInOpenMenu(choice, 500); });
        // Focus goes to the left side for both keys, so Alt+2 has to work from the opposite side.
        panel.findChild<QWidget*>("leftDropView")->setFocus();
        QTest::keyClick(&panel, c.key, Qt::AltModifier);
        choice->finished = true;
        EXPECT_TRUE(choice->chosen);
        ASSERT_EQ(titles.size(), 1U);
        EXPECT_EQ(titles.front(), c.title);
        // Work started by this panel ends here, before the panel and its context are destroyed at
        // the end of the pass.
        QThreadPool::globalInstance()->waitForDone();
        drainMainQueue();
    }
}
