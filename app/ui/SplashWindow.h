#pragma once

#include <QPoint>
#include <QWidget>

class QScreen;

// The borderless dark window of the splash screen; dragging its background moves it.
class SplashWindow : public QWidget {
    Q_OBJECT
public:
    SplashWindow(QWidget* content, const QRect& frame);

    // The frame of a window of the given size centred in a screen's available area.
    static QRect centredFrame(const QRect& availableGeometry, const QSize& size);

Q_SIGNALS:
    // The window system closed the window (Alt+F4, the taskbar); hiding it from code sends nothing.
    void closedByWindowSystem();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Hands a drag to the window system, which alone can move a window under Wayland; false
    // where it cannot, and the window then follows the mouse itself.
    virtual bool startSystemMove();
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPoint dragOffset_;
    bool movedBySystem_ = false;
};

// The splash window with its content, placed in the middle of the screen.
SplashWindow* makeSplashWindow(QWidget* content, QScreen* screen, const QSize& size);
