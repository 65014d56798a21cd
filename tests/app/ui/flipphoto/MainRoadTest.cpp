/*
 * Runs the panels together over the program's own stores, so that what one panel sends is there
 * for the next. A typed name goes to the people list, two dropped scans form the active pair, and
 * the tagging panel writes a recognised description into that pair's metadata; list editors then
 * save to the list files. The order counts: the pair has to exist before a description can be
 * applied to it. The second test follows a single list file from disk through the editor and back.
 */
#include "AppLogic/Services/ListFiles.h"
#include "MainQueueWait.h"
#include "PanelTestSupport.h"
#include "TestImages.h"
#include "base/Paths.h"
#include "config/Settings.h"
#include "shell/Stores.h"
#include "ui/PanelFactory.h"
#include "ui/panels/DoublePhotoViewController.h"
#include "ui/panels/LanguageTaggingPanelF.h"
#include "ui/panels/TextEditorPanel.h"
#include "ui/widgets/VXImageView.h"
#include "view/ViewContext.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Called again after each action instead of being kept, so a check sees the pair the store holds
// at that moment. active() is dereferenced unchecked and so has to be set.
const ImageEditingDataRef& pair()
{
    return dataStore().state().active()->imageEditing();
}

}

// The user's road through the panels over the program's own stores: a 16-bit TIFF front and a
// JPEG back dropped, a description recognised and applied, a name added to the people list and
// a GEDCOM file imported and saved.
TEST(MainRoadTest, DropDescribeApplyAndKeepTheLists)
{
    QTemporaryDir scans(Paths::home() + "/scans-XXXXXX");
    const QString front = scans.filePath("front scan.tif");
    ASSERT_TRUE(writeTiff16(front,
        { TiffPage { 400, 300, [](int, int y) { return y < 150 ? QColor(Qt::darkRed) : QColor(Qt::darkYellow); } } }));
    const QString back = scans.filePath("back scan.jpg");
    QImage backImage(300, 400, QImage::Format_RGB32);
    backImage.fill(Qt::lightGray);
    ASSERT_TRUE(backImage.save(back, "JPEG"));
    const ViewContext context = programViewContext();

    std::unique_ptr<QWidget> people(PanelFactoy::makePanel(Panel::peopleEditor, context));
    people->resize(520, 360);
    people->show();
    drainMainQueue();
    auto* names = people->findChild<QPlainTextEdit*>("textEditorView");
    names->setFocus();
    QTest::keyClicks(names, "Rose Miller");
    QTest::keyClick(names, Qt::Key_Return);
    // The name is in the store after Return, with no click on a save button. The empty line that
    // Return leaves in the editor does not become a person.
    EXPECT_EQ(dataStore().state().people()->people(), QStringList { "Rose Miller" });
    EXPECT_EQ(names->toPlainText(), "Rose Miller\n");

    DoublePhotoViewController flip(FlipPhotoViewModel::make(context));
    flip.resize(800, 420);
    flip.show();
    EXPECT_TRUE(dragAndDrop(flip.findChild<QWidget*>("leftDropView"), { QUrl::fromLocalFile(front) }).enterAccepted);
    EXPECT_TRUE(dragAndDrop(flip.findChild<QWidget*>("rightDropView"), { QUrl::fromLocalFile(back) }).enterAccepted);
    ASSERT_TRUE(pair() && pair()->hasBothPhotos());
    ASSERT_NE(pair()->metadata(), nullptr);
    auto* left = flip.findChild<VXImageView*>("leftImageView");
    auto* right = flip.findChild<VXImageView*>("rightImageView");
    ASSERT_TRUE(waitOnMainQueue([&] { return !left->image().isNull() && !right->image().isNull(); }));
    // A quarter of the way down is y = 75 of the scan's 300, inside the dark red half that ends at
    // 150.
    EXPECT_TRUE(
        isMostly(colourNear(left->image(), left->image().width() / 2, left->image().height() / 4), Qt::darkRed));
    saveScreenshot(flip, "main-road-pair");

    LanguageTaggingPanelF tagging(TaggingViewModel::make(context));
    tagging.resize(640, 420);
    tagging.show();
    drainMainQueue();
    auto* text = tagging.findChild<QPlainTextEdit*>("taggingTextView");
    text->setFocus();
    QTest::keyClicks(text, "Rose Miller in Boston, July 1965");
    QTest::mouseClick(tagging.findChild<QPushButton*>("recognizeButton"), Qt::LeftButton);
    auto* apply = tagging.findChild<QPushButton*>("applyButton");
    // The apply button becomes enabled once there is something to apply, so its state serves as
    // the sign that recognition has ended.
    ASSERT_TRUE(waitOnMainQueue([&] { return apply->isEnabled(); }, 60000));
    EXPECT_EQ(tagging.findChild<QLineEdit*>("peopleField")->text(), "Rose Miller");
    saveScreenshot(tagging, "main-road-recognised");
    QTest::mouseClick(apply, Qt::LeftButton);
    // This reference is read only before the drops below; after them the metadata is fetched again
    // through pair(), as the store may hold another object by then.
    const Metadata& metadata = *pair()->metadata()->metadata();
    EXPECT_EQ(metadata.people(), QStringList { "Rose Miller" });
    ASSERT_TRUE(metadata.date().has_value());
    EXPECT_EQ(metadata.date()->date().year(), 1965);
    EXPECT_EQ(metadata.describe(), "Rose Miller in Boston, July 1965");

    dragAndDrop(flip.findChild<QWidget*>("leftDropView"), { QUrl::fromLocalFile(front) });
    // Between this clear and the next drop the pair has no back, so the edits must survive an
    // incomplete pair as well as a repeated front.
    ASSERT_TRUE(chooseMenuItem(flip.findChild<QToolButton*>("rightImageMenuButton"), "clearRightImageMenuItem"));
    dragAndDrop(flip.findChild<QWidget*>("rightDropView"), { QUrl::fromLocalFile(back) });
    ASSERT_TRUE(pair()->hasBothPhotos());
    EXPECT_EQ(pair()->metadata()->metadata()->people(), QStringList { "Rose Miller" })
        << "the same front again and a new back keep the edits";

    const QString gedcom = scans.filePath("family.ged");
    QFile file(gedcom);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A header, one individual and a trailer. GEDCOM puts the surname between slashes, so "Carmen
    // /Reyes/" has to come out as "Carmen Reyes" in both the store and the saved file.
    file.write("0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Carmen /Reyes/\n0 TRLR\n");
    // Closing flushes the buffered text, so the whole file is on disk before the import reads it.
    file.close();
    std::unique_ptr<QWidget> gedcomPanel(PanelFactoy::makePanel(Panel::gedcomEditor, context));
    // The factory hands back a plain QWidget and this cast is unchecked: it holds only while the
    // panel made for gedcomEditor is a TextEditorPanel.
    auto* gedcomEditor = static_cast<TextEditorPanel*>(gedcomPanel.get());
    gedcomEditor->setOpenFileDialog(
        [&](QWidget*, const OpenFileRequest&, std::function<void(std::optional<QUrl>)> done) {
            done(QUrl::fromLocalFile(gedcom));
        });
    gedcomEditor->resize(520, 360);
    gedcomEditor->show();
    drainMainQueue();
    auto* importButton = gedcomEditor->findChild<QPushButton*>("importButton");
    QTest::mouseClick(importButton, Qt::LeftButton);
    // The file is read on a worker thread; the button is back once the names are in.
    ASSERT_TRUE(waitOnMainQueue([importButton] { return importButton->isEnabled(); }));
    QTest::mouseClick(gedcomEditor->findChild<QPushButton*>("saveButton"), Qt::LeftButton);
    drainMainQueue();
    // The save has to reach two places, the list in the store and the file on disk, so each is
    // read separately.
    EXPECT_EQ(dataStore().state().people()->peopleGedcom(), QStringList { "Carmen Reyes" });
    EXPECT_EQ(ListFiles::readFile(Settings::people().gedcomFileName).text, "Carmen Reyes\n");
    EXPECT_EQ(interfaceStore().state().mainWindow->activeScene(), UIScene::flipImage);
}

// Over the program's stores: a line of the list file that the list leaves out, deleted in the
// editor, is gone from the file the program saves; until then every save keeps it.
TEST(MainRoadTest, ALeftOutLineDeletedInTheEditorIsGoneFromTheSavedFile)
{
    const QString fileName = Settings::people().relationshipsFileName;
    QFile file(ListFiles::filePath(fileName));
    // Written before the editor is made, so that its lines, the left-out X among them, are in the
    // text the editor starts with.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("mother\nX\n");
    file.close();

    std::unique_ptr<QWidget> editor(PanelFactoy::makePanel(Panel::relationshipsEditor, programViewContext()));
    editor->resize(520, 360);
    editor->show();
    drainMainQueue();
    auto* text = editor->findChild<QPlainTextEdit*>("textEditorView");
    ASSERT_EQ(text->toPlainText(), "mother\nX\n");
    auto* save = editor->findChild<QPushButton*>("saveButton");

    text->setFocus();
    // The text ends in a line feed, so the end is the start of an empty line and "uncle" becomes a
    // line of its own. The editor then reads mother, X, uncle, while the saved file has X last:
    // the left-out line is written after the entries of the list.
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, "uncle");
    QTest::mouseClick(save, Qt::LeftButton);
    drainMainQueue();
    EXPECT_EQ(ListFiles::readFile(fileName).text, "mother\nuncle\nX\n") << "kept while the user keeps it";

    // Typing replaces the selection, so X leaves the editor's text by the user's own edit, and the
    // save must no longer put it back.
    text->selectAll();
    QTest::keyClicks(text, "mother");
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, "uncle");
    QTest::mouseClick(save, Qt::LeftButton);
    drainMainQueue();
    EXPECT_EQ(ListFiles::readFile(fileName).text, "mother\nuncle\n");
    // This file is in the program's list folder, not in a temporary one, so nothing else in the
    // test removes it.
    QFile::remove(ListFiles::filePath(fileName));
}
