/*
 * Builds the three menus once, in the constructor, and passes the user's choices on. Quit leaves
 * as a signal, the sidebar switch asks the view-model for a toggle, and the Help entries share one
 * path that hands their MenuCommand to the view-model. The Help actions are also recorded with
 * their commands, so that they can be found again.
 */
#include "ui/ApplicationMenuBar.h"

#include "view/ApplicationMenuViewModel.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

ApplicationMenuBar::ApplicationMenuBar(ApplicationMenuViewModel* viewModel, QWidget* parent)
    : QMenuBar(parent)
    , viewModel_(viewModel)
    , quitAction_(nullptr)
    , sidebarAction_(nullptr)
{
    setObjectName(QStringLiteral("ApplicationMenuBar"));
    // As its parent, the menu bar deletes the view-model along with itself.
    viewModel_->setParent(this);

    QMenu* file = addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    quitAction_ = file->addAction(tr("&Quit"), this, &ApplicationMenuBar::quitRequested);
    quitAction_->setObjectName(QStringLiteral("quitAction"));
    // The Quit shortcut of the Linux desktops, whatever the platform theme's key scheme.
    quitAction_->setShortcut(QKeySequence(static_cast<int>(Qt::CTRL) | static_cast<int>(Qt::Key_Q)));

    QMenu* view = addMenu(tr("&View"));
    view->setObjectName(QStringLiteral("viewMenu"));
    sidebarAction_ = view->addAction(tr("&Sidebar"));
    sidebarAction_->setObjectName(QStringLiteral("sidebarAction"));
    sidebarAction_->setCheckable(true);
    // Read once here, because the connection below brings only later changes.
    sidebarAction_->setChecked(viewModel_->sidebarShown());
    // F9, the side pane key of the Linux file managers; no standard key of Qt uses it.
    sidebarAction_->setShortcut(QKeySequence(Qt::Key_F9));
    // The check follows the window interface, not the click: a click only asks for the toggle.
    connect(sidebarAction_, &QAction::triggered, this, [this] {
        // Qt has already flipped the check when triggered arrives, so the view-model's value is
        // put back before the toggle is asked for. With the sidebar shown, a click clears the
        // check, this line sets it again, and sidebarShownChanged clears it once the sidebar is
        // reported hidden.
        sidebarAction_->setChecked(viewModel_->sidebarShown());
        viewModel_->toggleSidebar();
    });
    // setChecked does not emit triggered, so this update cannot set off another toggle.
    connect(viewModel_, &ApplicationMenuViewModel::sidebarShownChanged, sidebarAction_, &QAction::setChecked);

    struct Entry {
        MenuCommand command;
        const char* objectName;
        QString title;
        QKeySequence shortcut;
        bool separatorBefore;
    };
    const Entry entries[] = {
        { MenuCommand::openManual, "openManualAction", tr("Pelmora &Manual"), QKeySequence::HelpContents, false },
        { MenuCommand::openTutorials, "openTutorialsAction", tr("&Tutorials"), {}, false },
        { MenuCommand::openNew, "openWhatsNewAction", tr("What's &New"), {}, false },
        { MenuCommand::openProductSupportAndFeedback, "openSupportAction", tr("&Support and Feedback"), {}, false },
        { MenuCommand::openLogsFolder, "openLogsFolderAction", tr("Show &Logs Folder"), {}, true },
        { MenuCommand::checkForUpdates, "checkForUpdatesAction", tr("Check for &Updates…"), {}, false },
        { MenuCommand::displaySplashScreen, "showSplashAction", tr("&About Pelmora"), {}, true },
    };
    QMenu* help = addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    for (const Entry& entry : entries) {
        if (entry.separatorBefore) {
            help->addSeparator();
        }
        // Copied for the lambda, since the table is gone when the constructor returns and the
        // action lives on.
        const MenuCommand command = entry.command;
        QAction* action = help->addAction(entry.title, this, [this, command] { viewModel_->perform(command); });
        action->setObjectName(QString::fromLatin1(entry.objectName));
        action->setShortcut(entry.shortcut);
        actions_.emplace_back(command, action);
    }
}

// Searches the recorded Help actions in menu order; a command without a Help entry gives null.
QAction* ApplicationMenuBar::action(MenuCommand command) const
{
    for (const auto& [which, action] : actions_) {
        if (which == command) {
            return action;
        }
    }
    return nullptr;
}
