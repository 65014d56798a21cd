#pragma once

#include "view/WidgetValues.h"

#include <QMenuBar>

#include <utility>
#include <vector>

class ApplicationMenuViewModel;
class QAction;

// The main window's menu bar: File with Quit, View with the sidebar switch, and Help with the
// manual and its sections, the logs folder, the update check and the splash.
class ApplicationMenuBar : public QMenuBar {
    Q_OBJECT
public:
    // Takes the view-model over.
    explicit ApplicationMenuBar(ApplicationMenuViewModel* viewModel, QWidget* parent = nullptr);

    QAction* quitAction() const { return quitAction_; }
    // Checked while the sidebar shows.
    QAction* sidebarAction() const { return sidebarAction_; }
    QAction* action(MenuCommand command) const;

Q_SIGNALS:
    // The user chose Quit: the window is to close, which ends the program.
    void quitRequested();

private:
    ApplicationMenuViewModel* viewModel_;
    QAction* quitAction_;
    QAction* sidebarAction_;
    std::vector<std::pair<MenuCommand, QAction*>> actions_;
};
