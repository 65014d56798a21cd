/*
 * Opens real main windows with blank panels and works their menu bar by mnemonic, shortcut and
 * mouse. Most tests read the steps that a recording context collects, so they check which commands
 * an entry sends and in what order. The MenuEffectsTest fixture goes further: it runs intents
 * through User::perform over its own stores and swaps the process-wide desktop, usage and notice
 * handlers for recording or displaying ones, which it puts back afterwards. Window activation
 * matters throughout, since Qt delivers shortcuts and Alt mnemonics through the active window.
 */
#include "AppLogic/Intents/User.h"
#include "base/Analytics.h"
#include "base/Workspace.h"
#include "config/WebPages.h"
#include "shell/FileLogger.h"
#include "shell/Integration.h"
#include "shell/UserNotice.h"
#include "ui/ApplicationMenuBar.h"
#include "ui/MainSplitController.h"
#include "ui/MainWindow.h"
#include "ui/UserNoticeBox.h"

#include "SceneTestContext.h"
#include "Screenshots.h"

#include "MainQueueWait.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Stands in for the real panels with empty widgets, so that a window can be built without their
// content. The parent passed in owns the widget.
PanelMaker plainPanels()
{
    return [](Panel, QWidget* parent) { return new QWidget(parent); };
}

// Lists a menu's entries in order, with a separator as "-", so one comparison covers texts, order
// and grouping. The texts keep their "&", which pins the mnemonics too.
QStringList titles(const QMenu* menu)
{
    QStringList found;
    for (const QAction* action : menu->actions()) {
        found << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return found;
}

// A shown, active main window over stores of the test's own.
class MenuWindow {
public:
    // Returns once the window is active and the main queue is drained, so that work queued during
    // start-up does not mix with what a test does next. The check is an EXPECT because a fatal
    // assertion cannot be used in a constructor.
    explicit MenuWindow(const ViewContext& context)
        : window_(std::make_unique<MainWindow>(MainWindowViewModel::make(context), plainPanels()))
    {
        window_->show();
        window_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        drainMainQueue();
    }

    MainWindow* operator->() const { return window_.get(); }
    MainWindow* get() const { return window_.get(); }

    // Opens the Help menu with Alt+H and chooses the entry of the given mnemonic.
    void chooseHelpEntry(Qt::Key mnemonic)
    {
        // The offscreen platform hands the activation back to no window when a popup or a
        // message box closes; a desktop gives it back to the main window.
        QApplication::setActiveWindow(window_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        QTest::keyClick(window_.get(), Qt::Key_H, Qt::AltModifier);
        // Alt+H makes the Help menu the active popup. The name check below makes sure that the
        // mnemonic key is not sent to some other menu.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->objectName(), "helpMenu");
        QTest::keyClick(menu, mnemonic);
        // Choosing an entry closes the menu. A popup still open means that the mnemonic matched no
        // entry or more than one.
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }

private:
    std::unique_ptr<MainWindow> window_;
};

}

TEST(ApplicationMenu, FileHoldsQuitViewTheSidebarAndHelpTheManualItsSectionsLogsUpdatesAndAbout)
{
    SceneTestContext stores;
    MenuWindow window(stores.context());
    ApplicationMenuBar* bar = window->applicationMenu();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(window->menuBar(), bar);

    const auto* file = bar->findChild<QMenu*>("fileMenu");
    const auto* view = bar->findChild<QMenu*>("viewMenu");
    const auto* help = bar->findChild<QMenu*>("helpMenu");
    ASSERT_NE(file, nullptr);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(help, nullptr);
    // The count comes before the indexed accesses and also catches an additional menu.
    EXPECT_EQ(bar->actions().size(), 3);
    EXPECT_EQ(bar->actions()[0]->menu(), file);
    EXPECT_EQ(bar->actions()[1]->menu(), view);
    EXPECT_EQ(bar->actions()[2]->menu(), help);
    EXPECT_EQ(titles(file), QStringList { "&Quit" });
    EXPECT_EQ(titles(view), QStringList { "&Sidebar" });
    EXPECT_TRUE(bar->sidebarAction()->isCheckable());
    EXPECT_EQ(bar->sidebarAction()->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(bar->quitAction()->shortcut(), QKeySequence(static_cast<int>(Qt::CTRL) | static_cast<int>(Qt::Key_Q)));
    EXPECT_EQ(titles(help),
        (QStringList { "Pelmora &Manual", "&Tutorials", "What's &New", "&Support and Feedback", "-",
            "Show &Logs Folder", "Check for &Updates…", "-", "&About Pelmora" }));
    // The standard help key is compared instead of a literal F1, so the expectation follows the
    // platform's binding.
    EXPECT_EQ(bar->action(MenuCommand::openManual)->shortcut(), QKeySequence(QKeySequence::HelpContents));

    // Opened from the keyboard, as a user without a mouse would.
    QTest::keyClick(window.get(), Qt::Key_H, Qt::AltModifier);
    auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open, help);
    EXPECT_TRUE(saveScreenshot(window.get(), "main-window-with-menu-bar"));
    EXPECT_TRUE(saveScreenshot(open, "help-menu"));
    QTest::keyClick(open, Qt::Key_Escape);
    // Opening a menu and leaving it with Escape must send neither a command nor a usage event.
    EXPECT_TRUE(stores.steps().isEmpty());
}

// Steps are compared as a whole list, so a missing, additional or swapped step fails. The table
// holds some differences to keep in mind: the logs folder sends no usage event, What's New reports
// the same event as the manual, and About sends an interface command where the others send an
// intent.
TEST(ApplicationMenu, EachHelpEntryChosenWithTheKeyboardSendsItsCommandThenItsUsageEvent)
{
    struct EntryCase {
        const char* name;
        Qt::Key mnemonic;
        QStringList steps;
    };
    const std::vector<EntryCase> cases = {
        { "manual", Qt::Key_M, { "intent openUserManual", "event MenuItem-OpenUserManual" } },
        { "tutorials", Qt::Key_T, { "intent openTutorial", "event MenuItem-OpenTutorial" } },
        { "what's new", Qt::Key_N, { "intent openWhatsNew", "event MenuItem-OpenUserManual" } },
        { "support and feedback", Qt::Key_S,
            { "intent openProductSupportAndFeedback", "event MenuItem-OpenFeedback" } },
        { "logs folder", Qt::Key_L, { "intent openLogsFolder" } },
        { "updates", Qt::Key_U, { "intent checkForUpdates", "event MenuItem-UpdatedCheck" } },
        { "splash", Qt::Key_A, { "interface displaySplashScreen", "event MenuItem-OpenSplashScreen" } },
    };
    SceneTestContext stores;
    MenuWindow window(stores.context());
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One window serves all the cases, so the records are emptied first; otherwise the second
        // case would also see the two steps of the first.
        stores.clearRecords();
        window.chooseHelpEntry(c.mnemonic);
        EXPECT_EQ(stores.steps(), c.steps);
    }
}

TEST(ApplicationMenu, F1OpensTheManualAndTheQuitShortcutClosesTheWindow)
{
    SceneTestContext stores;
    MenuWindow window(stores.context());
    // The key goes to the window with no menu open, yet it gives the same two steps as choosing
    // the manual in the menu.
    QTest::keyClick(window.get(), Qt::Key_F1);
    EXPECT_EQ(stores.steps(), (QStringList { "intent openUserManual", "event MenuItem-OpenUserManual" }));

    stores.clearRecords();
    // Quit acts on the window directly: it is hidden when the key press returns, and no intent or
    // event is recorded.
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(stores.steps().isEmpty());
}

namespace {

// A main window whose menu reaches the real intent entry over the test's stores, with the desktop
// and the usage client recorded and the notices shown as the program shows them.
class MenuEffectsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Removes a releases page inherited from the environment, so that the update check starts
        // from the case that shows a notice.
        qunsetenv("PELMORA_RELEASES_URL");
        // The handlers are shared by the whole process. The previous ones are kept so that
        // TearDown can put them back for later tests.
        previousWorkspace_ = Workspace::replaceHandlers({
            [this](const QUrl& url) { desktop << "reveal: " + url.toString(); },
            [this](const QUrl& url) { desktop << "open: " + url.toString(); },
        });
        previousUsage_ = UsageReporter::replaceSink([this](const QString& name) { desktop << "usage: " + name; });
        previousNotice_
            = UserNotice::replaceHandler([](const QString& text) { UserNoticeBox::showOverProgramWindow(text); });
        // Intents take the program's own path through User::perform, while interface commands go
        // straight to the interface store. The usage callback writes to the same list as the
        // replaced usage sink, so events from the menu and from the updater appear in their true
        // order.
        const ViewContext context { readerOf(dataStore_), readerOf(interfaceStore_), readerOf(statelessActions_),
            [this](const UserAction& intent) {
                User::perform(intent,
                    { dataStore_, interfaceStore_, statelessActions_, [this] { return logger_.logsFolderURL(); },
                        [] { integration().updater().checkForUpdates(); } });
            },
            [this](const InterfaceAction& command) { interfaceStore_.dispatch(command); },
            [this](const QString& name) { desktop << "usage: " + name; }, std::make_shared<ListDrafts>(),
            programViewServices(),
            // The test's data store saves no list.
            [](const QString&, const QStringList&) {} };
        window_ = std::make_unique<MenuWindow>(context);
    }
    void TearDown() override
    {
        // The window goes first, while the stores and the replaced handlers that it may still call
        // exist. The handlers capture this fixture, so they must not stay installed after it is
        // gone.
        window_.reset();
        Workspace::replaceHandlers(previousWorkspace_);
        UsageReporter::replaceSink(previousUsage_);
        UserNotice::replaceHandler(previousNotice_);
        qunsetenv("PELMORA_RELEASES_URL");
    }

    UserNoticeBox* shownNotice() const
    {
        // The notice has the main window as its parent but is a window itself, so it is found
        // among the top-level widgets. Null means that no notice is visible.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<UserNoticeBox*>(widget); box != nullptr && box->isVisible()) {
                return box;
            }
        }
        return nullptr;
    }

    // "interface ..." for each command the interface store got.
    QStringList interfaceSteps;
    // Desktop actions and usage names share one list, which lets a test check their order against
    // each other.
    QStringList desktop;
    std::unique_ptr<MenuWindow> window_;

private:
    // The reducers of both stores return the state unchanged. Commands can therefore be observed
    // here, but they have no effect on what the window shows.
    DataStore dataStore_ { [](const DataAction&, const DataState& state) { return state; }, emptyDataState() };
    InterfaceStore interfaceStore_ { [](const InterfaceAction&, const InterfaceState& state) { return state; },
        initialInterfaceState() };
    // Follows interfaceStore_ in declaration order, so the watch ends before the store is
    // destroyed. The list it appends to is declared earlier still and outlives both.
    Disposable watch_ = interfaceStore_.watchActions(
        [this](const InterfaceAction& command) { interfaceSteps << "interface " + printedForm(command); });
    ObservableVariable<InterfaceStatelessAction> statelessActions_ { InterfaceStatelessAction::initial };
    FileLogger logger_ { {} };
    Workspace::Handlers previousWorkspace_;
    UsageReporter::Sink previousUsage_;
    UserNotice::Handler previousNotice_;
};

}

// The manual and its sections open as local files of the manual.
TEST_F(MenuEffectsTest, TheManualEntriesOpenSectionsOfTheLocalManual)
{
    const WebPages pages = WebPages::defaults();
    for (const QUrl& page : { pages.userManual, pages.tutorials, pages.whatsNew, pages.feedback }) {
        // toLocalFile gives an empty path for a URL that is not a file, so a web address in the
        // defaults fails here as well as a missing page.
        ASSERT_TRUE(QFile::exists(page.toLocalFile())) << page.toString().toStdString();
    }
    struct SectionCase {
        Qt::Key mnemonic;
        QUrl page;
    };
    for (const SectionCase& c :
        { SectionCase { Qt::Key_M, pages.userManual }, SectionCase { Qt::Key_T, pages.tutorials },
            SectionCase { Qt::Key_N, pages.whatsNew }, SectionCase { Qt::Key_S, pages.feedback } }) {
        SCOPED_TRACE(c.page.toString().toStdString());
        interfaceSteps.clear();
        window_->chooseHelpEntry(c.mnemonic);
        // Looks for the openUrl command among the recorded ones, so further interface commands
        // from the same choice do not fail the test.
        EXPECT_TRUE(
            interfaceSteps.contains("interface app(action: Pelmora.AppAction.openUrl(url: " + c.page.toString() + "))"))
            << interfaceSteps.join('\n').toStdString();
    }
}

TEST_F(MenuEffectsTest, TheUpdateCheckSaysInTheWindowThatUpdatesComeFromThePackageManager)
{
    window_->chooseHelpEntry(Qt::Key_U);
    UserNoticeBox* notice = nullptr;
    // The notice may appear after the key press has returned, so it is polled for up to five
    // seconds. The condition also stores the box that it finds for the checks below.
    ASSERT_TRUE(waitOnMainQueue([&] { return (notice = shownNotice()) != nullptr; }, 5000));
    EXPECT_EQ(notice->parentWidget(), window_->get());
    EXPECT_TRUE(notice->text().contains("package manager")) << notice->text().toStdString();
    // The updater reports its own usage before the menu entry reports its event, because the entry
    // sends its command first.
    EXPECT_EQ(desktop, (QStringList { "usage: UpdateChecker", "usage: MenuItem-UpdatedCheck" }));
    EXPECT_TRUE(saveScreenshot(notice, "update-notice"));

    // Dismissed with the keyboard, the window is free again.
    QTest::keyClick(notice, Qt::Key_Return);
    // The second half expects no notice at all, so this one has to be gone before it starts.
    ASSERT_TRUE(waitOnMainQueue([&] { return shownNotice() == nullptr; }, 5000));

    // With a releases page configured, the check opens it and says nothing.
    desktop.clear();
    qputenv("PELMORA_RELEASES_URL", "https://downloads.example.org/pelmora/releases");
    window_->chooseHelpEntry(Qt::Key_U);
    // Gives a queued notice the chance to appear; without this the check for none could pass too
    // early.
    drainMainQueue();
    EXPECT_EQ(shownNotice(), nullptr);
    // The page is opened before the updater's usage is reported, and the menu's event again comes
    // last.
    EXPECT_EQ(desktop,
        (QStringList { "open: https://downloads.example.org/pelmora/releases", "usage: UpdateChecker",
            "usage: MenuItem-UpdatedCheck" }));
}

namespace {

QWidget* sidebarOf(MainWindow* window)
{
    return window->findChild<QWidget*>("sidebar");
}

}

// The screen here (800 pixels wide) has no room for the sidebar: the window opens without it, and
// the View menu's Sidebar entry, chosen with the mouse or with F9, shows and hides it, its check
// mark following the window interface.
TEST(ApplicationMenu, TheSidebarEntryAndF9ShowAndHideTheSidebar)
{
    SceneTestContext stores;
    MenuWindow window(stores.context());
    QAction* sidebar = window->applicationMenu()->sidebarAction();
    ASSERT_FALSE(sidebarOf(window.get())->isVisible()) << "the screen is narrow";
    EXPECT_FALSE(sidebar->isChecked());

    // Clicked in the menu bar, then in the menu.
    ApplicationMenuBar* bar = window->applicationMenu();
    QAction* viewTitle = bar->actions()[1];
    // Titles in a menu bar are actions and not widgets, so the click is aimed at the centre of the
    // title's rectangle. The entry in the open menu is clicked in the same way.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(viewTitle).center());
    auto* view = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->objectName(), "viewMenu");
    EXPECT_TRUE(saveScreenshot(view, "view-menu"));
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->actionGeometry(sidebar).center());
    drainMainQueue();
    // The click is recorded as a toolbar intent for the sidebar button, followed by the interface
    // command that does the toggling.
    EXPECT_EQ(stores.steps(),
        (QStringList { "intent toolbar(action: Pelmora.ToolbarUserAction.clicked(button: "
                       "Pelmora.ToolbarButton.sidebar))",
            "interface toggleSidebar" }));
    EXPECT_TRUE(sidebarOf(window.get())->isVisible());
    // Being visible is not enough: a splitter could show the sidebar squeezed, so its width is
    // checked against the minimum too.
    EXPECT_GE(sidebarOf(window.get())->width(), MainSplitController::minimumSidebarWidth);
    EXPECT_TRUE(sidebar->isChecked());
    EXPECT_TRUE(saveScreenshot(window.get(), "sidebar-shown"));

    // Then from the keyboard, twice.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The mouse click left the sidebar shown, so the first F9 hides it and the second shows it
    // again.
    for (const bool shown : { false, true }) {
        stores.clearRecords();
        QTest::keyClick(window.get(), Qt::Key_F9);
        drainMainQueue();
        EXPECT_EQ(stores.steps().size(), 2);
        EXPECT_EQ(sidebarOf(window.get())->isVisible(), shown);
        EXPECT_EQ(sidebar->isChecked(), shown);
    }

    // A toggle from elsewhere moves the check mark too.
    stores.sendInterface(InterfaceActions::ToggleSidebar {});
    EXPECT_FALSE(sidebar->isChecked());
    EXPECT_FALSE(sidebarOf(window.get())->isVisible());
    EXPECT_TRUE(saveScreenshot(window.get(), "sidebar-hidden"));
}

// The menu's shortcuts are unique, and none takes a key that Qt's standard commands use on this
// platform, so no text field or dialog loses one of its keys to the menu.
TEST(ApplicationMenu, NoShortcutClashesWithAnotherOrWithAStandardKey)
{
    SceneTestContext stores;
    MenuWindow window(stores.context());
    QList<QKeySequence> shortcuts;
    for (const QMenu* menu : window->applicationMenu()->findChildren<QMenu*>()) {
        for (const QAction* action : menu->actions()) {
            if (!action->shortcut().isEmpty()) {
                // The check runs before the shortcut is added, so a duplicate is reported at its
                // second owner and an action never clashes with itself.
                EXPECT_FALSE(shortcuts.contains(action->shortcut())) << action->text().toStdString();
                shortcuts << action->shortcut();
            }
        }
    }
    // With no shortcuts collected, the loops below would pass without comparing anything.
    ASSERT_FALSE(shortcuts.isEmpty());
    const QKeySequence help(QKeySequence::HelpContents);
    const QKeySequence quit(static_cast<int>(Qt::CTRL) | static_cast<int>(Qt::Key_Q));
    // Walks the standard keys by number, relying on HelpContents being the first real enumerator
    // and Cancel the last. UnknownKey, which is zero, is left out.
    for (int key = QKeySequence::HelpContents; key <= QKeySequence::Cancel; ++key) {
        const auto standard = static_cast<QKeySequence::StandardKey>(key);
        // A standard key can have several bindings on one platform, so the alternatives are
        // compared as well as the primary one.
        for (const QKeySequence& bound : QKeySequence::keyBindings(standard)) {
            for (const QKeySequence& shortcut : shortcuts) {
                // F1 is the help key itself; Ctrl+Q is also the standard quit key.
                if (shortcut == bound && !(shortcut == help && standard == QKeySequence::HelpContents)
                    && !(shortcut == quit && standard == QKeySequence::Quit)) {
                    // Does not end the test, so one run lists all the clashes. The exemptions hold
                    // for a pair: Ctrl+Q passes under Quit but would be reported if it were bound
                    // to another standard key.
                    ADD_FAILURE() << shortcut.toString().toStdString() << " is standard key " << key;
                }
            }
        }
    }
}
