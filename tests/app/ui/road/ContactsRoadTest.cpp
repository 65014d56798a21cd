/*
 * Follows contacts from their sources to the inspector's name completion in the running program.
 * Cards are put into a desktop address book and a vCard folder before the window opens; lookup is
 * then switched on and allowed, and a dropped scan pair makes the inspector's field usable.
 * Program state is polled between steps because loading finishes later than the click or drop that
 * starts it. Each stage depends on the one before, so most checks end the test on failure.
 */
#include "AddressBookService.h"
#include "RoadSupport.h"
#include "ScanPairSupport.h"

#include "AppLogic/Reducers/DataStore.h"
#include "base/Contacts.h"
#include "shell/Stores.h"
#include "ui/ContactsAccessQuestion.h"
#include "ui/panels/InspectorPanelF.h"
#include "ui/widgets/PeopleTokenField.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Looks the pair up afresh in the current state, so a polling condition sees it arrive. The result
// can be null before that.
const ImageEditingDataRef& pair()
{
    return dataStore().state().active()->imageEditing();
}

// Reads the filtered completion model and not its source, so the list holds the matches for the
// typed prefix, with a duplicate showing up as a second row.
QStringList offeredCompletions(QCompleter* completer)
{
    QStringList offered;
    for (int row = 0; row < completer->completionModel()->rowCount(); ++row) {
        offered << completer->completionModel()->index(row, 0).data().toString();
    }
    return offered;
}

}

// A user who keeps contacts in the desktop's address book and in a vCard folder turns contacts
// lookup on, then tags a pair: the inspector's completion offers the people of both, each once.
TEST(ContactsRoad, ContactsOfEveryBookAreOfferedOnceInTheInspector)
{
    // Without the factory there is no desktop address book to fill, so the test is skipped and not
    // failed.
    if (!AddressBookService::factoryInstalled()) {
        GTEST_SKIP() << "the address-book factory (evolution-data-server) is not installed";
    }
    AddressBookService service;
    ASSERT_TRUE(service.failure().isEmpty()) << qPrintable(service.failure());
    ASSERT_EQ(service.addContacts(QStringLiteral("Personal"),
                  { "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Zoë Ångström\r\nEND:VCARD\r\n",
                      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Rose Miller\r\nEND:VCARD\r\n" }),
        QString());
    const QString folder = ContactStore::defaultAddressBooksFolder() + QStringLiteral("/friends");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile cards(folder + QStringLiteral("/cards.vcf"));
    ASSERT_TRUE(cards.open(QIODevice::WriteOnly));
    cards.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Carmen Reyes\r\nEND:VCARD\r\n"
                "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Rose Miller\r\nEND:VCARD\r\n");
    // Closing flushes the cards to disk before the program looks for them.
    cards.close();

    // Set before the window opens, so that switching lookup on reaches the real question.
    useContactsAccessQuestion(contactsAccessQuestion());
    MainWindow* window = openProgramWindow();
    ASSERT_NE(window, nullptr);
    RoadScreenshots shots(window, QStringLiteral("contacts"));

    // Lookup switched on in the people scene; the program asks once, and the user allows it.
    TextEditorPanel* people = openListEditor(window, QStringLiteral("peopleButton"), QStringLiteral("People List"));
    ASSERT_NE(people, nullptr);
    QTest::mouseClick(people->findChild<QAbstractButton*>(QStringLiteral("switchButton")), Qt::LeftButton);
    QWidget* question = nullptr;
    ASSERT_TRUE(waitOnMainQueue([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QStringLiteral("contactsAccessQuestion") && widget->isVisible()) {
                question = widget;
            }
        }
        return question != nullptr;
    }));
    QTest::mouseClick(question->findChild<QAbstractButton*>(QStringLiteral("allowButton")), Qt::LeftButton);
    // The books hold four cards, two in each, but Rose Miller is in both, so three contacts mean
    // that both were read and merged. On a timeout the message shows what did arrive.
    ASSERT_TRUE(waitOnMainQueue([] { return dataStore().state().people()->contacts().size() == 3; }, 60000))
        << qPrintable(dataStore().state().people()->contacts().join(QStringLiteral("|")));
    // The question was a window of its own; the main window is made active again for the typing
    // that follows.
    window->activateWindow();
    shots.step(QStringLiteral("lookup-on"));
    // A second click on the active scene's button leaves the people scene and returns to the flip
    // photos, where the pair is dropped.
    ASSERT_TRUE(clickToolbar(window, QStringLiteral("peopleButton")));

    // A pair to tag.
    QTemporaryDir scansFolder(QDir::homePath() + QStringLiteral("/scans-XXXXXX"));
    const std::optional<ScanPair> scans = writeScanPair(scansFolder.path(), QSize(400, 300));
    ASSERT_TRUE(scans);
    ASSERT_TRUE(dropScanPair(window, *scans));
    // Both photos and the metadata have to be there, not just the pair itself, before the
    // inspector is used.
    ASSERT_TRUE(waitOnMainQueue([] { return pair() && pair()->hasBothPhotos() && pair()->metadata(); }, 60000));
    auto* inspector = window->findChild<InspectorPanelF*>(QStringLiteral("imageInspector"));
    ASSERT_NE(inspector, nullptr);
    auto* field = inspector->findChild<PeopleTokenField*>(QStringLiteral("peopleTokensField"));
    ASSERT_TRUE(waitOnMainQueue([&] { return field->input()->isEnabled(); }));

    struct Case {
        QString typed;
        QStringList offered;
    };
    const Case cases[] = {
        { QStringLiteral("ro"), { QStringLiteral("Rose Miller") } },  // in both books
        { QStringLiteral("zo"), { QStringLiteral("Zoë Ångström") } }, // the desktop's book only
        { QStringLiteral("ca"), { QStringLiteral("Carmen Reyes") } }, // the vCard folder only
    };
    QLineEdit* input = field->input();
    QTest::mouseClick(input, Qt::LeftButton);
    for (const Case& c : cases) {
        // The prefixes are lower case while the names are capitalised, so matching has to ignore
        // case: "zo" finds "Zoë Ångström".
        QTest::keyClicks(input, c.typed);
        QCompleter* completer = field->completer();
        ASSERT_TRUE(waitOnMainQueue([&] { return completer->popup()->isVisible(); })) << qPrintable(c.typed);
        EXPECT_EQ(offeredCompletions(completer), c.offered) << qPrintable(c.typed);
        shots.step(QStringLiteral("completion-") + c.typed);
        RoadScreenshots(completer->popup(), QStringLiteral("contacts-offered-") + c.typed).step(QStringLiteral("list"));
        // Escape closes the list without accepting a name but leaves the typed text. It is then
        // selected and deleted; otherwise the next case would search for "rozo" instead of "zo".
        QTest::keyClick(completer->popup(), Qt::Key_Escape);
        QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(input, Qt::Key_Delete);
        ASSERT_TRUE(input->text().isEmpty());
    }
    // Looking through completions must not tag anyone: dismissed lists and deleted text leave no
    // token behind.
    EXPECT_TRUE(field->tokens().isEmpty());
}
