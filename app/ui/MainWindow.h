#pragma once

#include "ui/SplitPane.h"
#include "ui/UnsavedListsQuestion.h"
#include "view/MainWindowViewModel.h"
#include "view/UnsavedListsViewModel.h"
#include "view/WidgetValues.h"

#include <QMainWindow>

class ApplicationMenuBar;
class MainSplitController;
class SceneLayoutViewModel;
class ToolbarPanel;

// The main window: the menu bar, then the scene buttons above the sidebar (folders and gallery)
// beside the split panes of the active scene. A normal, decorated window, centred on its screen:
// 1164 x 736 for the scene, wider by the sidebar when the screen has room for it; on a screen at
// least `narrowestScreenWithSidebar` wide but without that room, as wide as the screen, the scene
// giving up width to the sidebar; on a narrower screen the sidebar starts hidden. The View menu
// shows and hides it.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize defaultSize { 1164, 736 };

    // The window over its view-model, with the panels `makePanel` makes.
    MainWindow(const MainWindowViewModel& viewModel, PanelMaker makePanel, QWidget* parent = nullptr);

    // The least available screen width on which the window opens with its sidebar.
    static constexpr int narrowestScreenWithSidebar = 1280;

    // The sidebar's width in a window on a screen of the given available width: as wide as the
    // screen leaves beside the scene's 1164, at most the sidebar's own width; its least width
    // where the screen leaves less but is at least `narrowestScreenWithSidebar` wide; zero
    // (hidden) on a narrower screen.
    static int sidebarWidthFor(int availableWidth, int handleWidth);
    // The window's opening width with a sidebar of that width (0 for none): the scene's 1164
    // beside it, within the available width.
    static int openingWidthFor(int availableWidth, int sidebarWidth, int handleWidth);

    ApplicationMenuBar* applicationMenu() const { return menu_; }
    ToolbarPanel* toolbar() const { return toolbar_; }
    MainSplitController* splits() const { return splits_; }
    // The panes of the scene: top and bottom of the centre column, and the right one.
    std::vector<SplitPane*> scenePanes() const;
    // What closing the window (Quit included) asks when lists hold unsaved text.
    void setUnsavedListsQuestion(UnsavedListsQuestion question) { unsavedListsQuestion_ = std::move(question); }

Q_SIGNALS:
    // Once the panels of a new scene are in place and laid out.
    void sceneLaidOut();
    // The user's close of the window was accepted.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showSidebar(bool shown);
    void traceScene();
    // The layout of the scene as the trace gives it, without its first and last lines.
    QString sceneLayoutText() const;

    MainWindowViewModel viewModel_;
    ApplicationMenuBar* menu_;
    ToolbarPanel* toolbar_;
    MainSplitController* splits_;
    SceneLayoutViewModel* sceneLayout_;
    UnsavedListsViewModel unsavedLists_;
    UnsavedListsQuestion unsavedListsQuestion_;
    int sidebarWidth_ = 0;
    int scenesLaidOut_ = 0;
};
