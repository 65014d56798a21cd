#include "AppLogic/Services/ListFiles.h"
#include "MainQueueWait.h"
#include "PanelTestSupport.h"
#include "RoadSupport.h"
#include "TestImages.h"
#include "base/Contacts.h"
#include "config/Settings.h"
#include "metadata/TestExif.h"
#include "shell/Stores.h"
#include "tarnvel/VXTarnvel.h"
#include "ui/ContactsAccessQuestion.h"
#include "ui/MainWindow.h"
#include "ui/WindowControllers.h"
#include "ui/panels/TextEditorPanel.h"
#include "ui/widgets/VXImageView.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Saves what the window (or dialog) shows as <step>.png, with the scale's suffix, for a reviewer.
void photograph(QWidget* window, const QString& step)
{
    const QDir folder(QStringLiteral(PELMORA_SCREENSHOTS));
    QDir().mkpath(folder.path());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window->grab().save(folder.filePath(step + qEnvironmentVariable("PELMORA_SCREENSHOT_SUFFIX") + ".png"));
}

template <class Widget>
Widget* waitForShown(QWidget* root, const QString& name)
{
    Widget* found = nullptr;
    waitOnMainQueue([&] { return (found = shownChild<Widget>(root, name)) != nullptr; });
    return found;
}

struct DropResult {
    bool enterAccepted = false;
    Qt::DropAction enterAction = Qt::IgnoreAction;
    bool dropAccepted = false;
};

// What a file manager sends when the user drags a file over the view and lets go: a URI list
// (lines ending in CR LF) offered for copy, move or link.
DropResult dropFromFileManager(QWidget* view, const QString& path)
{
    QMimeData mime;
    mime.setData(QStringLiteral("text/uri-list"), QUrl::fromLocalFile(path).toEncoded() + "\r\n");
    const QPoint centre = view->rect().center();
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(centre, offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &enter);
    DropResult result { enter.isAccepted(), enter.dropAction(), false };
    if (!result.enterAccepted) {
        return result;
    }
    QDragMoveEvent move(centre + QPoint(4, 4), offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    QDropEvent drop(centre + QPoint(4, 4), offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &drop);
    result.dropAccepted = drop.isAccepted();
    return result;
}

// Clicks into the text view and puts the caret at the end of its text, as a user would.
void clickToTheEnd(QPlainTextEdit* view)
{
    QTest::mouseClick(
        view->viewport(), Qt::LeftButton, Qt::NoModifier, view->viewport()->rect().bottomRight() - QPoint(4, 4));
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
}

void typeInto(QPlainTextEdit* view, const QString& text)
{
    clickToTheEnd(view);
    QTest::keyClicks(view, text);
}

// Presses Return in the dialog's name field until the dialog takes the name: while the list of
// name completions is up, Return only closes the list, for a user too.
bool pressReturnUntilClosed(QPointer<QFileDialog> dialog, QLineEdit* field)
{
    // The dialog lists its folder on a thread of its own and accepts the name only once it has:
    // on a loaded machine that takes a while, so the presses go on for up to two minutes.
    for (int attempt = 0; attempt < 40 && dialog != nullptr && dialog->isVisible(); ++attempt) {
        QWidget* popup = QApplication::activePopupWidget();
        QTest::keyClick(popup != nullptr ? popup : field, Qt::Key_Return);
        waitOnMainQueue([&] { return dialog == nullptr || !dialog->isVisible(); }, 3000);
    }
    return dialog == nullptr || !dialog->isVisible();
}

QString listFileText(const QString& fileName)
{
    return ListFiles::readFile(fileName).text;
}

const ImageEditingDataRef& editedPair()
{
    return dataStore().state().active()->imageEditing();
}

class ProgramRoad : public testing::Test {
protected:
    // The main window as the program makes it: the interface prepared, the contacts question
    // installed, the tag tool started, and the main screen asked of the interface store.
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        prepareInterface();
        useContactsAccessQuestion(contactsAccessQuestion());
        TestExif::shared().createTool();
        interfaceStore().dispatch(InterfaceActions::DisplayMainScreen {});
        auto* controller = dynamic_cast<MainWindowController*>(windowPresenter().controller().get());
        ASSERT_NE(controller, nullptr);
        window = controller->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
        flip = waitForShown<QWidget>(window, "flipImage");
        ASSERT_NE(flip, nullptr);
        ASSERT_NE(waitForShown<QWidget>(window, "languageTagging"), nullptr);
    }

    // Saves the editor's list and waits for the flip-photo scene it leads back to.
    void save(TextEditorPanel* editor)
    {
        EXPECT_TRUE(saveListEditor(window, editor));
        EXPECT_TRUE(waitOnMainQueue([&] { return shownChild<QWidget>(window, "flipImage") != nullptr; }));
        flip = shownChild<QWidget>(window, "flipImage");
    }

    MainWindow* window = nullptr;
    QWidget* flip = nullptr;
};

}

// The user's road through the real main window on a screen: the family's names put into the
// people list, a 16-bit TIFF front and a JPEG back dropped from a file manager and shown, the
// print described, recognised and applied, and the other three lists edited through the
// toolbar's scenes, a GEDCOM file imported among them.
TEST_F(ProgramRoad, DropDescribeApplyAndEditEveryList)
{
    QTemporaryDir scans(QDir::homePath() + "/Scans-XXXXXX");
    const QString front = scans.filePath("Rose front.tif");
    ASSERT_TRUE(writeTiff16(front, { TiffPage { 600, 400, [](int x, int y) {
                                                   return y < 200 ? QColor(Qt::darkRed)
                                                       : x < 300  ? QColor(Qt::darkYellow)
                                                                  : QColor(Qt::darkCyan);
                                               } } }));
    const QString back = scans.filePath("Rose back.JPG");
    QImage backImage(400, 600, QImage::Format_RGB32);
    backImage.fill(QColor(Qt::lightGray));
    ASSERT_TRUE(backImage.save(back, "JPEG"));
    photograph(window, "01-start");

    TextEditorPanel* people = openListEditor(window, "peopleButton", "People List");
    ASSERT_NE(people, nullptr);
    EXPECT_TRUE(people->findChild<QAbstractButton*>("switchButton")->isVisible());
    EXPECT_FALSE(people->findChild<QAbstractButton*>("importButton")->isVisible());
    typeLines(people->findChild<QPlainTextEdit*>("textEditorView"), { "Rose Miller", "Walter Miller" });
    // Contacts lookup switched on: the program asks once, and the answer lets it read the
    // address book.
    const QString addressBook = ContactStore::defaultAddressBooksFolder() + "/family";
    ASSERT_TRUE(QDir().mkpath(addressBook));
    QFile card(addressBook + "/ann.vcf");
    ASSERT_TRUE(card.open(QIODevice::WriteOnly));
    card.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Brennan\r\nEND:VCARD\r\n");
    card.close();
    auto* contactsSwitch = people->findChild<QAbstractButton*>("switchButton");
    EXPECT_FALSE(contactsSwitch->isChecked());
    QTest::mouseClick(contactsSwitch, Qt::LeftButton);
    QWidget* question = nullptr;
    ASSERT_TRUE(waitOnMainQueue([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == "contactsAccessQuestion" && widget->isVisible()) {
                question = widget;
            }
        }
        return question != nullptr;
    }));
    photograph(question, "02-contacts-question");
    QTest::mouseClick(question->findChild<QAbstractButton*>("allowButton"), Qt::LeftButton);
    EXPECT_TRUE(
        waitOnMainQueue([] { return dataStore().state().people()->contacts() == QStringList { "Ann Brennan" }; }));
    EXPECT_TRUE(contactsSwitch->isChecked());
    EXPECT_EQ(people->findChild<QPlainTextEdit*>("textEditorView")->toPlainText(), "Rose Miller\nWalter Miller\n");
    photograph(window, "02-people");
    save(people);
    EXPECT_EQ(listFileText(Settings::people().peopleFileName), "Rose Miller\nWalter Miller\n");
    EXPECT_EQ(dataStore().state().people()->people(), (QStringList { "Rose Miller", "Walter Miller" }));

    // A note dropped by mistake is refused on entering, with the reason under the halves.
    const QString note = scans.filePath("Rose notes.txt");
    QFile noteFile(note);
    ASSERT_TRUE(noteFile.open(QIODevice::WriteOnly));
    noteFile.write("Summer 1965\n");
    noteFile.close();
    const DropResult noteDrop = dropFromFileManager(flip->findChild<QWidget*>("leftDropView"), note);
    EXPECT_FALSE(noteDrop.enterAccepted);
    auto* message = flip->findChild<QLabel*>("messageLabel");
    EXPECT_TRUE(message->isVisible());
    EXPECT_TRUE(message->text().contains("Rose notes.txt")) << message->text().toStdString();
    photograph(window, "03-note-refused");
    EXPECT_FALSE(editedPair() && editedPair()->primaryPhoto());

    const DropResult frontDrop = dropFromFileManager(flip->findChild<QWidget*>("leftDropView"), front);
    EXPECT_TRUE(frontDrop.enterAccepted);
    EXPECT_EQ(frontDrop.enterAction, Qt::LinkAction);
    EXPECT_TRUE(frontDrop.dropAccepted);
    const DropResult backDrop = dropFromFileManager(flip->findChild<QWidget*>("rightDropView"), back);
    EXPECT_TRUE(backDrop.enterAccepted && backDrop.dropAccepted);
    ASSERT_TRUE(waitOnMainQueue([] { return editedPair() && editedPair()->hasBothPhotos(); }));
    EXPECT_EQ(editedPair()->primaryPhoto(), QUrl::fromLocalFile(front));
    EXPECT_EQ(editedPair()->secondaryPhoto(), QUrl::fromLocalFile(back));
    auto* left = flip->findChild<VXImageView*>("leftImageView");
    auto* right = flip->findChild<VXImageView*>("rightImageView");
    ASSERT_TRUE(waitOnMainQueue([&] { return !left->image().isNull() && !right->image().isNull(); }, 30000));
    EXPECT_TRUE(left->isVisible() && right->isVisible());
    EXPECT_FALSE(flip->findChild<QWidget*>("leftImagePlaceholderView")->isVisible());
    const QImage frontShown = left->image();
    EXPECT_TRUE(isMostly(colourNear(frontShown, frontShown.width() / 2, frontShown.height() / 4), Qt::darkRed));
    EXPECT_TRUE(isMostly(colourNear(frontShown, frontShown.width() / 4, frontShown.height() * 3 / 4), Qt::darkYellow));
    EXPECT_TRUE(
        isMostly(colourNear(frontShown, frontShown.width() * 3 / 4, frontShown.height() * 3 / 4), Qt::darkCyan));
    EXPECT_LT(frontShown.height(), frontShown.width()) << "the front is shown upright, wider than high";
    const QImage backShown = right->image();
    EXPECT_GT(backShown.height(), backShown.width());
    EXPECT_TRUE(isMostly(colourNear(backShown, backShown.width() / 2, backShown.height() / 2), Qt::lightGray));
    EXPECT_FALSE(message->isVisible()) << "the message goes with the next photo";
    photograph(window, "03-scans-dropped");

    auto* tagging = shownChild<QWidget>(window, "languageTagging");
    auto* text = tagging->findChild<QPlainTextEdit*>("taggingTextView");
    auto* recognize = tagging->findChild<QAbstractButton*>("recognizeButton");
    auto* apply = tagging->findChild<QAbstractButton*>("applyButton");
    EXPECT_FALSE(recognize->isEnabled());
    typeInto(text, "Rose Miller in Boston, July 1965");
    EXPECT_TRUE(recognize->isEnabled());
    EXPECT_FALSE(apply->isEnabled()) << "nothing recognised yet";
    photograph(window, "04-description-typed");
    // From here on the keyboard only: Return recognises, Tab reaches Apply and Space presses it.
    // The contacts question had the keyboard; with no window manager on this screen to hand it
    // back, the window takes it as a user's click on it would.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 30000));
    QTest::keyClick(text, Qt::Key_Return);
    ASSERT_TRUE(waitOnMainQueue([&] { return apply->isEnabled(); }, 60000));
    EXPECT_EQ(text->toPlainText(), "Rose Miller in Boston, July 1965") << "Return inserts no line break";
    EXPECT_EQ(tagging->findChild<QLineEdit*>("peopleField")->text(), "Rose Miller");
    const QString placeShown = tagging->findChild<QLineEdit*>("locationField")->text();
    EXPECT_TRUE(placeShown.startsWith("Boston")) << placeShown.toStdString();
    EXPECT_FALSE(tagging->findChild<QLineEdit*>("dateField")->text().isEmpty());
    photograph(window, "05-recognised");
    ASSERT_EQ(QApplication::focusWidget(), text);
    QTest::keyClick(text, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), recognize);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), apply);
    QTest::keyClick(apply, Qt::Key_Space);
    drainMainQueue();
    ASSERT_NE(editedPair()->metadata(), nullptr);
    const Metadata& metadata = *editedPair()->metadata()->metadata();
    EXPECT_EQ(metadata.people(), QStringList { "Rose Miller" });
    ASSERT_TRUE(metadata.date().has_value());
    EXPECT_EQ(metadata.date()->date().year(), 1965);
    EXPECT_EQ(metadata.date()->date().month(), 7);
    ASSERT_NE(metadata.place(), nullptr);
    EXPECT_EQ(metadata.place()->city().value_or(QString()), "Boston");
    EXPECT_EQ(metadata.describe(), "Rose Miller in Boston, July 1965");
    photograph(window, "06-applied");

    TextEditorPanel* relationships = openListEditor(window, "relationshipsButton", "Relationship Manager");
    ASSERT_NE(relationships, nullptr);
    EXPECT_FALSE(relationships->findChild<QAbstractButton*>("switchButton")->isVisible());
    typeLines(relationships->findChild<QPlainTextEdit*>("textEditorView"), { "Grandmother", "Uncle" });
    photograph(window, "07-relationships");
    save(relationships);
    EXPECT_EQ(listFileText(Settings::people().relationshipsFileName), "Grandmother\nUncle\n");

    const QString gedcom = scans.filePath("Miller family.ged");
    QFile gedcomFile(gedcom);
    ASSERT_TRUE(gedcomFile.open(QIODevice::WriteOnly));
    gedcomFile.write("0 HEAD\r\n1 CHAR UTF-8\r\n0 @U1@ SUBM\r\n1 NAME Family /Archivist/\r\n"
                     "0 @I1@ INDI\r\n1 NAME Carmen /Reyes/\r\n0 @I2@ INDI\r\n1 NAME Jos\xc3\xa9 /Garc\xc3\xad"
                     "a/\r\n"
                     "0 TRLR\r\n");
    gedcomFile.close();
    TextEditorPanel* names = openListEditor(window, "treeButton", "GEDCOM Names");
    ASSERT_NE(names, nullptr);
    auto* importButton = names->findChild<QAbstractButton*>("importButton");
    ASSERT_TRUE(importButton->isVisible());
    OpenFileRequest asked;
    names->setOpenFileDialog(
        [&](QWidget*, const OpenFileRequest& request, std::function<void(std::optional<QUrl>)> done) {
            asked = request;
            done(QUrl::fromLocalFile(gedcom));
        });
    QTest::mouseClick(importButton, Qt::LeftButton);
    EXPECT_TRUE(asked.nameFilter.contains("*.ged")) << asked.nameFilter.toStdString();
    auto* namesText = names->findChild<QPlainTextEdit*>("textEditorView");
    EXPECT_TRUE(waitOnMainQueue([importButton] { return importButton->isEnabled(); }));
    EXPECT_EQ(namesText->toPlainText(),
        QString::fromUtf8("Carmen Reyes\nJos\xc3\xa9 Garc\xc3\xad"
                          "a"));
    photograph(window, "08-gedcom-imported");
    save(names);
    EXPECT_EQ(listFileText(Settings::people().gedcomFileName),
        QString::fromUtf8("Carmen Reyes\nJos\xc3\xa9 Garc\xc3\xad"
                          "a\n"));

    TextEditorPanel* places = openListEditor(window, "placesButton", "Custom Places List");
    ASSERT_NE(places, nullptr);
    typeLines(places->findChild<QPlainTextEdit*>("textEditorView"), { "Grandmother's house", "Boston Common" });
    photograph(window, "09-places");
    save(places);
    EXPECT_EQ(listFileText(Settings::places().fileName), "Grandmother's house\nBoston Common\n");

    // Back on the flip photos, the pair and its edits are still there.
    ASSERT_NE(flip, nullptr);
    auto* leftAgain = flip->findChild<VXImageView*>("leftImageView");
    auto* rightAgain = flip->findChild<VXImageView*>("rightImageView");
    ASSERT_TRUE(waitOnMainQueue([&] { return !leftAgain->image().isNull() && !rightAgain->image().isNull(); }, 30000));
    EXPECT_EQ(editedPair()->metadata()->metadata()->people(), QStringList { "Rose Miller" });
    photograph(window, "10-flip-photos-again");

    // Another back chosen through the half's menu and the platform's open dialog, the file name
    // typed with its extension in capitals: the pair takes it and the edits stay.
    const QString otherBack = scans.filePath("Rose back again.JPG");
    QImage otherBackImage(400, 600, QImage::Format_RGB32);
    otherBackImage.fill(QColor(Qt::darkBlue));
    ASSERT_TRUE(otherBackImage.save(otherBack, "JPEG"));
    ASSERT_TRUE(chooseMenuItem(flip->findChild<QToolButton*>("rightImageMenuButton"), "openRightImageMenuItem"));
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(waitOnMainQueue([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == "openFileDialog" && widget->isVisible()) {
                dialog = qobject_cast<QFileDialog*>(widget);
            }
        }
        return dialog != nullptr;
    }));
    EXPECT_TRUE(dialog->nameFilters().join(' ').contains("*.[jJ][pP][gG]"))
        << dialog->nameFilters().join(' ').toStdString();
    auto* fileName = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(fileName, nullptr) << "the dialog is no widget dialog";
    // Pasted, as a user would paste a path: typed keys can interleave with the dialog's completer
    // on a loaded machine and leave another name in the field.
    fileName->setText(otherBack);
    photograph(dialog, "11-open-dialog");
    ASSERT_TRUE(pressReturnUntilClosed(dialog, fileName));
    ASSERT_TRUE(waitOnMainQueue([&] { return editedPair()->secondaryPhoto() == QUrl::fromLocalFile(otherBack); }));
    auto* rightReplaced = flip->findChild<VXImageView*>("rightImageView");
    ASSERT_TRUE(waitOnMainQueue(
        [&] {
            const QImage& image = rightReplaced->image();
            return !image.isNull() && isMostly(colourNear(image, image.width() / 2, image.height() / 2), Qt::darkBlue);
        },
        30000));
    EXPECT_EQ(editedPair()->metadata()->metadata()->people(), QStringList { "Rose Miller" });
    EXPECT_EQ(editedPair()->metadata()->metadata()->describe(), "Rose Miller in Boston, July 1965");
    photograph(window, "12-back-opened");

    // The new pair starts without a description; the recent values refill it from the keyboard.
    auto* taggingAgain = shownChild<QWidget>(window, "languageTagging");
    auto* recentPeople = taggingAgain->findChild<QComboBox*>("popupPeople");
    ASSERT_EQ(recentPeople->count(), 2);
    EXPECT_EQ(recentPeople->itemText(1), "Rose Miller");
    auto* recentPlaces = taggingAgain->findChild<QComboBox*>("popupLocations");
    ASSERT_EQ(recentPlaces->count(), 2);
    // A value is taken only from the opened list: Space opens it, Down and Return choose.
    const auto chooseFirstRecent = [](QComboBox* box) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
        ASSERT_TRUE(waitOnMainQueue([box] { return box->view()->isVisible(); }));
        QTest::keyClick(box->view(), Qt::Key_Down);
        QTest::keyClick(box->view(), Qt::Key_Return);
    };
    chooseFirstRecent(recentPeople);
    auto* peopleAgain = taggingAgain->findChild<QLineEdit*>("peopleField");
    ASSERT_TRUE(waitOnMainQueue([&] { return peopleAgain->text() == "Rose Miller"; }));
    EXPECT_EQ(recentPeople->currentIndex(), 0) << "the pop-up shows its title again";
    chooseFirstRecent(recentPlaces);
    auto* placeAgain = taggingAgain->findChild<QLineEdit*>("locationField");
    ASSERT_TRUE(waitOnMainQueue([&] { return placeAgain->text().startsWith("Boston"); }));
    EXPECT_EQ(peopleAgain->text(), "Rose Miller");
    EXPECT_TRUE(taggingAgain->findChild<QAbstractButton*>("applyButton")->isEnabled());
    photograph(window, "13-recent-values");
}
