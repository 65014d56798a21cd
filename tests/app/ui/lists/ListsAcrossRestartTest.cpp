/*
 * Checks that lists entered in one run of the program are there in the next. The first test types,
 * imports or searches for each list, saves it and leaves through the real event loop; the second
 * opens the editors and then uses the same data in the people field, the stored places popup and
 * the description. The two share no memory beyond the constants for names, so the second needs the
 * home folder as the first left it. Both open the main window in the fixture and mostly wait on
 * the main queue after an input before they look at its effect.
 */
#include "RoadSupport.h"
#include "TestImages.h"

#include "AppLogic/Reducers/DataStore.h"
#include "metadata/DecimalDegreesConversion.h"
#include "ui/ApplicationMenuBar.h"
#include "ui/MainSplitController.h"
#include "ui/map/MapView.h"
#include "ui/panels/InspectorPanelF.h"
#include "ui/panels/TextEditorPanel.h"
#include "ui/widgets/PeopleTokenField.h"
#include "ui/widgets/PlaceSearchField.h"
#include "ui/widgets/StoredPlacesPopup.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

// The user's lists outlive the program. The first run enters them through the real main window
// and quits with the menu's shortcut; the second run, a new process over the same home folder,
// finds each one in its editor and in what the inspector and the description offer.

namespace {

// The last entry is a group line: the word after "#" names the group and the names after "=" are
// its members. Its members repeat the three names above in the same order, which is the order the
// second run expects when "#family," is expanded.
const QStringList people { "Anna Berg", "Walter Kowalski", "Rose Kowalski",
    "#family=Anna Berg,Walter Kowalski,Rose Kowalski" };
// One word without a person and one with. The second run types "Grandpa" into the description and
// expects the name to the right of the "=".
const QStringList relationships { "Mom", "Grandpa = Walter Kowalski" };
// The literal is split before the last "a" because a hex escape takes every hex digit that follows
// it: "\xad" and "a" written together would be read as one escape, "\xada".
const QStringList gedcomNames { "Carmen Reyes",
    QString::fromUtf8("Jos\xc3\xa9 Garc\xc3\xad"
                      "a") };

// Gives the text an editor shows after a restart, with a newline after the last line too:
// relationships become "Mom\nGrandpa = Walter Kowalski\n".
QString linesText(const QStringList& lines)
{
    return lines.join('\n') + '\n';
}

// Reads the scene from the shared interface store, not from the widgets that happen to be visible.
UIScene activeScene()
{
    return interfaceStore().state().mainWindow->activeScene();
}

// Clicks the menu's title in the menu bar, then the entry in the menu that opens.
bool chooseInMenuBar(ApplicationMenuBar* bar, const QString& menuName, QAction* entry)
{
    // Menus are told apart by object name, so the visible titles can change without breaking the
    // search. A name that matches no menu falls through to false.
    for (QAction* title : bar->actions()) {
        if (title->menu() == nullptr || title->menu()->objectName() != menuName) {
            continue;
        }
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(title).center());
        QMenu* menu = title->menu();
        // The click on the entry goes to the open menu, so it has to wait until this very menu is
        // the active popup. The result is true once no popup is left, which says that the menu
        // closed, not that the entry has taken effect; callers wait for the effect themselves.
        if (!waitOnMainQueue([menu] { return QApplication::activePopupWidget() == menu; })) {
            return false;
        }
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(entry).center());
        return waitOnMainQueue([] { return QApplication::activePopupWidget() == nullptr; });
    }
    return false;
}

// Hands the keyboard to the window, as a click on it would; the virtual screen has no window
// manager to do it.
bool activate(QWidget* window)
{
    // Shortcuts and typed keys depend on the active window, so this comes before the key presses
    // that are sent to the window itself. It returns false if the window is still not active after
    // 30 seconds.
    window->activateWindow();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window, 30000);
}

// Opens the program's window anew for each test and leaves it in the field below. The fixture has
// no tear-down: the first test ends the program's loop itself.
class ListsAcrossRestart : public testing::Test {
protected:
    void SetUp() override
    {
        // The tests rely on real windows, popups and activation, so a run on another platform
        // plugin stops here instead of failing later in some wait.
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        window = openProgramWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_NE(shownChild<QWidget>(window, "flipImage"), nullptr);
    }

    // The editor has to be non-null, hence the assertion on it before each first use. Every list
    // editor names its text view the same, so one lookup serves them all.
    static QPlainTextEdit* textOf(TextEditorPanel* editor)
    {
        return editor->findChild<QPlainTextEdit*>("textEditorView");
    }

    MainWindow* window = nullptr;
};

}

TEST_F(ListsAcrossRestart, FirstRunEntersEveryListThenQuits)
{
    RoadScreenshots shots(window, QStringLiteral("first-run"));
    shots.step(QStringLiteral("window"));

    // A laptop's 1280 px screen: the window opens with its sidebar; the View menu hides it and shows
    // it again.
    QWidget* sidebar = window->splits()->sidebar();
    // The same action is followed through the menu and through F9: its check mark has to agree
    // with the sidebar whichever of them was used.
    QAction* sidebarEntry = window->applicationMenu()->sidebarAction();
    EXPECT_TRUE(sidebar->isVisible());
    EXPECT_TRUE(sidebarEntry->isChecked());
    ASSERT_TRUE(chooseInMenuBar(window->applicationMenu(), "viewMenu", sidebarEntry));
    // The menu closing and the sidebar hiding are separate events, so the check mark is read after
    // the sidebar is really gone.
    ASSERT_TRUE(waitOnMainQueue([sidebar] { return !sidebar->isVisible(); }));
    EXPECT_FALSE(sidebarEntry->isChecked());
    ASSERT_TRUE(chooseInMenuBar(window->applicationMenu(), "viewMenu", sidebarEntry));
    ASSERT_TRUE(waitOnMainQueue([sidebar] { return sidebar->isVisible(); }));
    EXPECT_TRUE(sidebarEntry->isChecked());
    EXPECT_GE(sidebar->width(), MainSplitController::minimumSidebarWidth);
    // The window with it is as wide as the screen allows.
    const QRect screenArea = window->screen()->availableGeometry();
    EXPECT_EQ(window->width(), screenArea.width());
    EXPECT_TRUE(screenArea.contains(window->geometry())) << window->x() << " " << window->width();
    EXPECT_TRUE(shownChild<QWidget>(window, "folders") != nullptr);
    shots.step(QStringLiteral("sidebar-shown"));
    // The menu clicks before this were aimed at widgets, but F9 is a shortcut and needs the window
    // active.
    ASSERT_TRUE(activate(window));
    QTest::keyClick(window, Qt::Key_F9);
    ASSERT_TRUE(waitOnMainQueue([sidebar] { return !sidebar->isVisible(); }));
    EXPECT_FALSE(sidebarEntry->isChecked());
    // The window keeps its place on the screen; the scene takes the sidebar's room.
    EXPECT_TRUE(screenArea.contains(window->geometry())) << window->x() << " " << window->width();
    shots.step(QStringLiteral("sidebar-hidden-with-F9"));

    // People and a group.
    TextEditorPanel* peopleEditor = openListEditor(window, "peopleButton", "People List");
    ASSERT_NE(peopleEditor, nullptr);
    // Each line ends with Return, the last one included, so the text that is saved already has its
    // closing newline.
    typeLines(textOf(peopleEditor), people);
    shots.step(QStringLiteral("people"));
    ASSERT_TRUE(saveListEditor(window, peopleEditor));

    TextEditorPanel* relationshipsEditor = openListEditor(window, "relationshipsButton", "Relationship Manager");
    ASSERT_NE(relationshipsEditor, nullptr);
    typeLines(textOf(relationshipsEditor), relationships);
    shots.step(QStringLiteral("relationships"));
    ASSERT_TRUE(saveListEditor(window, relationshipsEditor));

    // Names imported from a family tree through the import button's open dialog.
    const QString tree = QDir::home().filePath("Kowalski family.ged");
    QFile treeFile(tree);
    ASSERT_TRUE(treeFile.open(QIODevice::WriteOnly));
    // A family tree with two people. The slashes mark the surname, so "Carmen /Reyes/" has to
    // arrive as "Carmen Reyes"; the second name has accented letters in UTF-8, as the header
    // declares. The literal is split before "a" for the same reason as in the list of names above.
    treeFile.write("0 HEAD\r\n1 CHAR UTF-8\r\n0 @I1@ INDI\r\n1 NAME Carmen /Reyes/\r\n2 GIVN Carmen\r\n"
                   "0 @I2@ INDI\r\n1 NAME Jos\xc3\xa9 /Garc\xc3\xad"
                   "a/\r\n0 TRLR\r\n");
    // Closing writes out what is still buffered, so the import finds the whole file.
    treeFile.close();
    TextEditorPanel* gedcomEditor = openListEditor(window, "treeButton", "GEDCOM Names");
    ASSERT_NE(gedcomEditor, nullptr);
    OpenFileRequest asked;
    // Stands in for the system's file dialog: it keeps the request for the check on the name
    // filter and answers at once with the file just written. It holds the test's local variables
    // by reference, so it must not be called after the test has returned.
    gedcomEditor->setOpenFileDialog(
        [&](QWidget*, const OpenFileRequest& request, std::function<void(std::optional<QUrl>)> done) {
            asked = request;
            done(QUrl::fromLocalFile(tree));
        });
    QTest::mouseClick(gedcomEditor->findChild<QAbstractButton*>("importButton"), Qt::LeftButton);
    EXPECT_TRUE(asked.nameFilter.contains("*.ged")) << asked.nameFilter.toStdString();
    // The imported text has no newline after the last name, while the second run expects one for
    // the same list: it is added on the way through saving.
    EXPECT_TRUE(waitOnMainQueue([&] { return textOf(gedcomEditor)->toPlainText() == gedcomNames.join('\n'); }))
        << textOf(gedcomEditor)->toPlainText().toStdString();
    shots.step(QStringLiteral("gedcom-imported"));
    ASSERT_TRUE(saveListEditor(window, gedcomEditor));

    // A place found by the location search and added to the places list with its Apply button.
    ASSERT_TRUE(clickToolbar(window, "placesButton"));
    auto* search = shownChild<PlaceSearchField>(window, "searchField");
    ASSERT_NE(search, nullptr);
    QTest::mouseClick(search, Qt::LeftButton);
    QTest::keyClicks(search, "Rome");
    QTest::keyClick(search, Qt::Key_Return);
    auto* map = shownChild<MapView>(window, "mapView");
    ASSERT_NE(map, nullptr);
    // The pin appears when the search has an answer, which may take far longer than a repaint, so
    // the wait is given a minute.
    ASSERT_TRUE(waitOnMainQueue([map] { return map->pin().has_value(); }, 60000));
    EXPECT_NEAR(map->pin()->latitude, 41.9, 0.1);
    shots.step(QStringLiteral("place-found"));
    QTest::mouseClick(shownChild<QAbstractButton>(window, "locationSearchApplyButton"), Qt::LeftButton);
    TextEditorPanel* placesEditor = shownChild<TextEditorPanel>(window, "textEditor");
    ASSERT_NE(placesEditor, nullptr);
    ASSERT_TRUE(waitOnMainQueue([&] { return textOf(placesEditor)->toPlainText().contains("Rome"); }));
    // One newline means one line, ended: the place was added once and the list was empty before.
    EXPECT_EQ(textOf(placesEditor)->toPlainText().count('\n'), 1) << textOf(placesEditor)->toPlainText().toStdString();
    shots.step(QStringLiteral("place-added"));
    ASSERT_TRUE(saveListEditor(window, placesEditor));

    // File > Quit, with its shortcut: the window closes and the program's event loop ends.
    ASSERT_TRUE(activate(window));
    // Alt+F opens the File menu by its mnemonic. The menu is opened for its name and pictures and
    // closed with Escape; quitting itself is done by the shortcut.
    QTest::keyClick(window, Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(waitOnMainQueue([] { return QApplication::activePopupWidget() != nullptr; }));
    auto* fileMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(fileMenu, nullptr);
    EXPECT_EQ(fileMenu->objectName(), "fileMenu");
    shots.step(QStringLiteral("file-menu"));
    RoadScreenshots(fileMenu, QStringLiteral("first-run-file-menu")).step(QStringLiteral("open"));
    QTest::keyClick(fileMenu, Qt::Key_Escape);
    ASSERT_TRUE(waitOnMainQueue([] { return QApplication::activePopupWidget() == nullptr; }));
    // The popup had the keyboard, so the window is made active again before the shortcut is sent
    // to it.
    ASSERT_TRUE(activate(window));
    // Becomes null by itself if the window is deleted while the loop runs, so it can still be
    // asked after the loop has ended.
    const QPointer<MainWindow> closing(window);
    // The key press is queued and runs once exec() has started. Pressed directly, it would ask a
    // loop to end that is not running yet, and exec() would then wait on.
    QTimer::singleShot(0, window, [closing] { QTest::keyClick(closing.data(), Qt::Key_Q, Qt::ControlModifier); });
    // Fails the run instead of hanging when the program does not end.
    QTimer notEnded;
    // After two minutes exec() returns 1 and the expectation of 0 fails. A normal quit returns
    // before that and the timer goes out of scope unused.
    notEnded.setSingleShot(true);
    QObject::connect(&notEnded, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    notEnded.start(120000);
    EXPECT_EQ(QApplication::exec(), 0) << "the program did not end after Quit";
    EXPECT_TRUE(closing == nullptr || !closing->isVisible());
}

// Needs the files saved by the first run in the same home folder. It compares the editors first,
// because the later steps use those lists: a wrong list shows up there and not as a missing
// suggestion.
TEST_F(ListsAcrossRestart, SecondRunFindsEveryListAgain)
{
    RoadScreenshots shots(window, QStringLiteral("second-run"));
    shots.step(QStringLiteral("window"));

    struct EditorCase {
        const char* button;
        const char* title;
        QString text;
    };
    // The places list is left out of the table: its line comes from the location search, so its
    // exact text isn't known beforehand and it is taken apart below.
    const EditorCase editors[] = {
        { "peopleButton", "People List", linesText(people) },
        { "relationshipsButton", "Relationship Manager", linesText(relationships) },
        { "treeButton", "GEDCOM Names", linesText(gedcomNames) },
    };
    for (const EditorCase& c : editors) {
        SCOPED_TRACE(c.title);
        TextEditorPanel* editor = openListEditor(window, c.button, c.title);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(textOf(editor)->toPlainText(), c.text);
        // The picture is named after the button without its ending: "peopleButton" gives "people".
        shots.step(QString::fromLatin1(c.button).remove("Button"));
        // A second click on the button of the scene that is showing leads back to the flip photos,
        // so each round starts from the same scene.
        ASSERT_TRUE(clickToolbar(window, c.button));
        EXPECT_EQ(activeScene(), UIScene::flipImage);
    }

    // The place: its name, "=", then its latitude and longitude among the address parts.
    TextEditorPanel* placesEditor = openListEditor(window, "placesButton", "Custom Places List");
    ASSERT_NE(placesEditor, nullptr);
    // The saved text ends with a newline, which would otherwise count as a second, empty line.
    const QStringList placeLines = textOf(placesEditor)->toPlainText().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(placeLines.size(), 1) << textOf(placesEditor)->toPlainText().toStdString();
    // Cut at the first "=": the name is all before it, and the rest, further "=" signs included,
    // is split at commas. A line "Rome=41.9,12.5,Italy" gives the name "Rome" and the parts
    // "41.9", "12.5" and "Italy". The name is kept untrimmed for the comparison with the popup.
    const QString placeName = placeLines[0].section('=', 0, 0);
    const QStringList placeParts = placeLines[0].section('=', 1).split(',');
    EXPECT_TRUE(placeName.contains("Rome")) << placeLines[0].toStdString();
    ASSERT_GE(placeParts.size(), 2) << placeLines[0].toStdString();
    EXPECT_NEAR(placeParts[0].toDouble(), 41.9, 0.1);
    EXPECT_NEAR(placeParts[1].toDouble(), 12.5, 0.1);
    shots.step(QStringLiteral("places"));
    ASSERT_TRUE(clickToolbar(window, "placesButton"));

    // A pair picked, so that the inspector and the description take input.
    QTemporaryDir scans(QDir::homePath() + "/scans-XXXXXX");
    const QString front = scans.filePath("front.tif");
    ASSERT_TRUE(writeTiff16(front, { TiffPage { 600, 400, [](int x, int) {
                                                   return x < 300 ? QColor(Qt::darkGreen) : QColor(Qt::darkYellow);
                                               } } }));
    const QString back = scans.filePath("back.jpg");
    QImage backImage(400, 600, QImage::Format_RGB32);
    backImage.fill(Qt::lightGray);
    ASSERT_TRUE(backImage.save(back, "JPEG"));
    ASSERT_TRUE(dropFiles(shownChild<QWidget>(window, "leftDropView"), { QUrl::fromLocalFile(front) }));
    ASSERT_TRUE(dropFiles(shownChild<QWidget>(window, "rightDropView"), { QUrl::fromLocalFile(back) }));
    auto* inspector = shownChild<InspectorPanelF>(window, "imageInspector");
    ASSERT_NE(inspector, nullptr);
    // The date field stands for the whole inspector: once it is enabled the pair has been taken in
    // and typing has an effect. Reading the images may be slow, hence the minute.
    ASSERT_TRUE(
        waitOnMainQueue([inspector] { return inspector->findChild<QWidget*>("dateField")->isEnabled(); }, 60000));
    shots.step(QStringLiteral("pair-picked"));

    // The inspector's people field offers the GEDCOM names and expands the group.
    auto* peopleField = inspector->findChild<PeopleTokenField*>("peopleTokensField");
    QLineEdit* input = peopleField->input();
    QTest::mouseClick(input, Qt::LeftButton);
    // Lower case on purpose: "car" has to find "Carmen Reyes" whatever the case of the letters.
    QTest::keyClicks(input, "car");
    QCompleter* completer = peopleField->completer();
    ASSERT_TRUE(waitOnMainQueue([completer] { return completer->popup()->isVisible(); }));
    QStringList offered;
    // The completer tells the text of its current row, so each row is made current in turn to
    // collect all that is offered.
    for (int row = 0; row < completer->completionCount(); ++row) {
        completer->setCurrentRow(row);
        offered << completer->currentCompletion();
    }
    EXPECT_TRUE(offered.contains("Carmen Reyes")) << offered.join(", ").toStdString();
    shots.step(QStringLiteral("gedcom-name-offered"));
    RoadScreenshots(completer->popup(), QStringLiteral("second-run-completions")).step(QStringLiteral("car"));
    // The open popup has the keyboard, so the keys go to it: Down marks the first row and Return
    // takes it.
    QTest::keyClick(completer->popup(), Qt::Key_Down);
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    EXPECT_EQ(peopleField->tokens(), QStringList { "Carmen Reyes" });
    // The comma ends the entry. The group's word is replaced by its three members, added behind
    // the name already there.
    QTest::keyClicks(input, "#family,");
    EXPECT_EQ(peopleField->tokens(), (QStringList { "Carmen Reyes", "Anna Berg", "Walter Kowalski", "Rose Kowalski" }));
    shots.step(QStringLiteral("group-expanded"));
    QTest::keyClick(input, Qt::Key_Tab);

    // The stored places list the place; choosing it puts it on the print.
    QTest::mouseClick(inspector->findChild<QAbstractButton*>("predefinedLocationButton"), Qt::LeftButton);
    StoredPlacesPopup* stored = nullptr;
    // The popup may not exist yet right after the click, so every try fetches it again and keeps
    // it in the variable; the wait ends when it is there and visible.
    ASSERT_TRUE(
        waitOnMainQueue([&] { return (stored = inspector->storedPlacesPopup()) != nullptr && stored->isVisible(); }));
    ASSERT_EQ(stored->list()->count(), 1);
    EXPECT_EQ(stored->list()->item(0)->text(), placeName);
    RoadScreenshots(stored, QStringLiteral("second-run-stored-places")).step(QStringLiteral("popup"));
    QListWidget* storedList = stored->list();
    // Item rectangles are in the viewport's coordinates, so the click goes to the viewport and not
    // to the list around it.
    QTest::mouseClick(storedList->viewport(), Qt::LeftButton, Qt::NoModifier,
        storedList->visualItemRect(storedList->item(0)).center());
    auto* latitude = inspector->findChild<QLineEdit*>("latitudeField");
    ASSERT_TRUE(waitOnMainQueue([latitude] { return !latitude->text().isEmpty(); }));
    // The expected text is made from the latitude in the saved line, not from a fixed number, so
    // it holds whatever exact point the search returned in the first run.
    EXPECT_EQ(latitude->text(), DecimalDegreesConversion::stringForLatitude(placeParts[0].toDouble()));
    shots.step(QStringLiteral("stored-place-chosen"));

    // The description finds a relationship word of the list and gives its person.
    auto* tagging = shownChild<QWidget>(window, "languageTagging");
    ASSERT_NE(tagging, nullptr);
    auto* description = tagging->findChild<QPlainTextEdit*>("taggingTextView");
    QTest::mouseClick(description->viewport(), Qt::LeftButton);
    QTest::keyClicks(description, "Grandpa fishing");
    QTest::mouseClick(tagging->findChild<QAbstractButton*>("recognizeButton"), Qt::LeftButton);
    auto* recognisedPeople = tagging->findChild<QLineEdit*>("peopleField");
    // The recognised name appears some time after the click. An empty field means no result yet,
    // so a sentence without a known relationship would run into the time limit.
    ASSERT_TRUE(waitOnMainQueue([recognisedPeople] { return !recognisedPeople->text().isEmpty(); }, 60000));
    EXPECT_EQ(recognisedPeople->text(), "Walter Kowalski");
    shots.step(QStringLiteral("relationship-recognised"));
}
