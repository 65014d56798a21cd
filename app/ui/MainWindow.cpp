#include "ui/MainWindow.h"

#include "ui/ApplicationMenuBar.h"
#include "ui/CenterSplitViewController.h"
#include "ui/ContentTriadSplitController.h"
#include "ui/MainSplitController.h"
#include "ui/panels/ToolbarPanel.h"
#include "view/ApplicationMenuViewModel.h"
#include "view/NextTurn.h"
#include "view/SceneLayoutViewModel.h"
#include "view/ToolbarViewModel.h"
#include "view/UnsavedListsViewModel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextStream>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// When the environment variable PELMORA_SCENE_TRACE names a file, each scene laid out appends its
// layout to it, for the program test: the scene, the toolbar buttons in screen pixels, the window's
// size, each pane's panel (the scene's and the sidebar's) in window coordinates, and the focused control.
QString sceneTracePath()
{
    return qEnvironmentVariable("PELMORA_SCENE_TRACE");
}

QString caseText(std::string_view name)
{
    return QString::fromLatin1(name.data(), static_cast<int>(name.size()));
}

QString rectText(const QRect& rect)
{
    return QStringLiteral("%1 %2 %3 %4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

}

MainWindow::MainWindow(const MainWindowViewModel& viewModel, PanelMaker makePanel, QWidget* parent)
    : QMainWindow(parent)
    , viewModel_(viewModel)
    , menu_(nullptr)
    , toolbar_(nullptr)
    , splits_(nullptr)
    , sceneLayout_(nullptr)
    , unsavedLists_(viewModel.unsavedLists())
    , unsavedListsQuestion_(unsavedListsQuestionDialog())
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Pelmora"));
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("MainWindowContent"));
    toolbar_ = new ToolbarPanel(viewModel.makeToolbar(), content);
    splits_ = new MainSplitController(viewModel.windowInterface(), std::move(makePanel), content);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar_);
    layout->addWidget(splits_, 1);
    setCentralWidget(content);

    // Made after the splits, so that it hears of a new scene after they have placed its panels.
    sceneLayout_ = new SceneLayoutViewModel(viewModel.windowInterface(), this);
    connect(sceneLayout_, &SceneLayoutViewModel::panelsChanged, this, [this] {
        // The panes lay out their new panels in the turn after the one that placed them.
        onNextTurn(this, [this] {
            traceScene();
            Q_EMIT sceneLaidOut();
        });
    });

    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(QPoint(0, 0), defaultSize);
    const int sidebar = sidebarWidthFor(available.width(), splits_->handleWidth());
    // Shown later from the menu, a sidebar the screen has no room for takes its least width.
    sidebarWidth_ = sidebar > 0 ? sidebar : MainSplitController::minimumSidebarWidth;

    auto* menuViewModel = viewModel.makeMenu(sidebar > 0);
    menu_ = new ApplicationMenuBar(menuViewModel, this);
    connect(menu_, &ApplicationMenuBar::quitRequested, this, &QWidget::close);
    setMenuBar(menu_);
    connect(menuViewModel, &ApplicationMenuViewModel::sidebarShownChanged, this, &MainWindow::showSidebar);

    const QSize size(openingWidthFor(available.width(), sidebar, splits_->handleWidth()), defaultSize.height());
    splits_->setSidebarWidth(menuViewModel->sidebarShown() ? sidebarWidth_ : 0);
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, available));
    // The first control of the focus chain has the focus from the start, whenever the window is
    // made active.
    focusNextChild();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    const QStringList lists = unsavedLists_.unsavedLists();
    if (!lists.isEmpty()) {
        switch (unsavedListsQuestion_(this, lists)) {
        case UnsavedListsAnswer::save:
            unsavedLists_.saveAll();
            break;
        case UnsavedListsAnswer::discard:
            unsavedLists_.discardAll();
            break;
        case UnsavedListsAnswer::cancel:
            event->ignore();
            return;
        }
    }
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) {
        Q_EMIT closed();
    }
}

void MainWindow::showSidebar(bool shown)
{
    // The scene keeps its width: the window grows by the sidebar as far as the screen allows, and
    // gives the room back when the sidebar goes.
    const int change = sidebarWidth_ + splits_->handleWidth();
    QRect frame = geometry();
    if (shown) {
        const QScreen* screen = this->screen();
        const QRect available = screen != nullptr ? screen->availableGeometry() : frame;
        frame.setWidth(std::min(frame.width() + change, std::max(available.width(), frame.width())));
        if (frame.right() > available.right()) {
            frame.moveRight(available.right());
        }
        frame.moveLeft(std::max(frame.left(), available.left()));
    } else {
        frame.setWidth(std::max(frame.width() - change, defaultSize.width()));
    }
    splits_->setSidebarWidth(shown ? sidebarWidth_ : 0);
    setGeometry(frame);
}

int MainWindow::sidebarWidthFor(int availableWidth, int handleWidth)
{
    const int room = availableWidth - defaultSize.width() - handleWidth;
    const int width = std::min(room, MainSplitController::sidebarWidth);
    if (width >= MainSplitController::minimumSidebarWidth) {
        return width;
    }
    return availableWidth >= narrowestScreenWithSidebar ? MainSplitController::minimumSidebarWidth : 0;
}

int MainWindow::openingWidthFor(int availableWidth, int sidebarWidth, int handleWidth)
{
    if (sidebarWidth <= 0) {
        return defaultSize.width();
    }
    return std::min(defaultSize.width() + sidebarWidth + handleWidth, std::max(availableWidth, defaultSize.width()));
}

std::vector<SplitPane*> MainWindow::scenePanes() const
{
    ContentTriadSplitController* content = splits_->contentArea();
    return { content->centerColumn()->topPane(), content->centerColumn()->bottomPane(), content->rightPane() };
}

void MainWindow::traceScene()
{
    const QString path = sceneTracePath();
    if (path.isEmpty()) {
        return;
    }
    // The layout passes that the new scene set off run first, until one changes nothing; the
    // screen then shows what the trace says before its end line is written.
    QString layout = sceneLayoutText();
    for (int pass = 0; pass < 20; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QString again = sceneLayoutText();
        if (again == layout) {
            break;
        }
        layout = std::move(again);
    }
    repaint();
    QGuiApplication::sync();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        return;
    }
    ++scenesLaidOut_;
    QTextStream out(&file);
    out << "scene " << scenesLaidOut_ << ' ' << caseText(caseName(viewModel_.activeScene())) << '\n'
        << layout << "end " << scenesLaidOut_ << '\n';
}

QString MainWindow::sceneLayoutText() const
{
    QString text;
    QTextStream out(&text);
    const qreal ratio = devicePixelRatioF();
    for (QToolButton* button : toolbar_->findChildren<QToolButton*>()) {
        const QRect global(button->mapToGlobal(QPoint(0, 0)), button->size());
        const QRect pixels(QPoint(qRound(global.x() * ratio), qRound(global.y() * ratio)),
            QSize(qRound(global.width() * ratio), qRound(global.height() * ratio)));
        out << "button " << button->objectName() << ' ' << rectText(pixels) << ' ' << (button->isChecked() ? 1 : 0)
            << '\n';
    }
    out << "window " << width() << ' ' << height() << '\n';
    out << "toolbar " << rectText(QRect(toolbar_->mapTo(this, QPoint(0, 0)), toolbar_->size())) << '\n';
    const auto tracePane = [this, &out](const char* kind, SplitPane* pane) {
        QWidget* panel = pane->panelWidget();
        const bool shown = panel != nullptr && panel->isVisible() && panel->width() > 0;
        const QRect area = shown ? QRect(panel->mapTo(this, QPoint(0, 0)), panel->size()) : QRect();
        out << kind << ' ' << pane->slot() << ' '
            << (pane->panel() ? caseText(caseName(*pane->panel())) : QStringLiteral("unset")) << ' ' << rectText(area)
            << ' ' << (shown ? 1 : 0) << '\n';
    };
    for (SplitPane* pane : scenePanes()) {
        tracePane("pane", pane);
    }
    // Whether a pane's panel can be seen whole only by scrolling sideways.
    for (SplitPane* pane : scenePanes()) {
        bool sideways = false;
        if (QWidget* panel = pane->panelWidget()) {
            for (const QScrollArea* area : panel->findChildren<QScrollArea*>()) {
                sideways = sideways || (area->isVisible() && area->horizontalScrollBar()->isVisible());
            }
        }
        out << "sideways " << pane->slot() << ' ' << (sideways ? 1 : 0) << '\n';
    }
    tracePane("sidebar", splits_->foldersPane());
    tracePane("sidebar", splits_->galleryPane());
    // The control that has the keyboard focus while the window is active, in window coordinates.
    // The window's own focus child, so that a trace written before the window manager (or the X
    // server) has made the window active says the same.
    if (QWidget* focused = focusWidget(); focused != nullptr) {
        out << "focus " << focused->objectName() << ' ' << focused->metaObject()->className() << ' '
            << rectText(QRect(focused->mapTo(this, QPoint(0, 0)), focused->size())) << '\n';
    } else {
        out << "focus none\n";
    }
    return text;
}
