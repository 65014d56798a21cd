/*
 * Builds the frameless splash window at a given frame and lets the user drag it. A left press
 * first offers the drag to the window system; if that declines, the move events place the window
 * themselves, using the offset stored at the press.
 */
#include "ui/SplashWindow.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

SplashWindow::SplashWindow(QWidget* content, const QRect& frame)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SplashWindow"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#SplashWindow { background-color: black; }"));
    setWindowOpacity(1.0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content != nullptr) {
        // The layout makes the content a child of this window, which then owns it.
        layout->addWidget(content);
    }
    setGeometry(frame);
}

QRect SplashWindow::centredFrame(const QRect& availableGeometry, const QSize& size)
{
    // The area's own origin counts: 600 x 400 in an area of 1920 x 1040 starting at (0, 40) goes
    // to (660, 360).
    const int x = availableGeometry.x() + (availableGeometry.width() - size.width()) / 2;
    const int y = availableGeometry.y() + (availableGeometry.height() - size.height()) / 2;
    return QRect(QPoint(x, y), size);
}

void SplashWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    Q_EMIT closedByWindowSystem();
}

bool SplashWindow::startSystemMove()
{
    // Null until the native window has been created.
    QWindow* window = windowHandle();
    return window != nullptr && window->startSystemMove();
}

void SplashWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        movedBySystem_ = startSystemMove();
        // A press at (700, 400) on a window at (660, 360) stores (40, 40); moving to (710, 420)
        // then puts the window at (670, 380).
        dragOffset_ = event->globalPos() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SplashWindow::mouseMoveEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::LeftButton) != 0) {
        if (!movedBySystem_) {
            move(event->globalPos() - dragOffset_);
        }
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

SplashWindow* makeSplashWindow(QWidget* content, QScreen* screen, const QSize& size)
{
    // Without a screen the area is as large as the window, which therefore opens at (0, 0). The
    // window has no parent, so the caller owns it.
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(QPoint(0, 0), size);
    return new SplashWindow(content, SplashWindow::centredFrame(available, size));
}
