/*
 * Checks where the splash window is placed, which window flags it has and how a drag on its
 * background moves it. Placement is tested as plain arithmetic on rectangles. Dragging is tested
 * with mouse events sent straight to a subclass that stands in for the window system's answer.
 */
#include "ui/SplashWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

TEST(SplashWindow, SitsInTheMiddleOfItsScreensAvailableArea)
{
    // Half of the spare space goes on each side, added to the area's own origin. For 1440x877 that
    // is (1440 - 900) / 2 = 270 and (877 - 600) / 2 = 138.5, cut to 138; an area that starts at y
    // 23 gives 161.
    struct Case {
        QRect available;
        QRect expected;
    };
    const Case cases[] = {
        { QRect(0, 0, 1440, 877), QRect(270, 138, 900, 600) },
        { QRect(0, 23, 1440, 877), QRect(270, 161, 900, 600) },
        // A second screen to the right of the first.
        { QRect(1920, 0, 2560, 1440), QRect(1920 + 830, 420, 900, 600) },
        { QRect(-1280, 0, 1280, 1024), QRect(-1280 + 190, 212, 900, 600) },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplashWindow::centredFrame(c.available, QSize(900, 600)), c.expected);
    }
}

TEST(SplashWindow, IsABorderlessWindowAboveOthersHoldingItsContent)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    auto* content = new QLabel("Pelmora");
    std::unique_ptr<SplashWindow> window(makeSplashWindow(content, screen, QSize(900, 600)));
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The label now sits inside the splash window, so it is deleted with the window and needs no
    // delete here.
    EXPECT_EQ(content->window(), window.get());
    EXPECT_EQ(window->geometry(), SplashWindow::centredFrame(screen->availableGeometry(), QSize(900, 600)));
}

namespace {

// A splash window whose window system takes over drags, or cannot.
class SplashWithWindowSystem : public SplashWindow {
public:
    using SplashWindow::SplashWindow;

    bool systemCanMove = true;
    int systemMoves = 0;

protected:
    // Counts the request and gives the chosen answer without moving anything, so a change of
    // position can come only from the window's own code.
    bool startSystemMove() override
    {
        ++systemMoves;
        return systemCanMove;
    }
};

// Works out the local position anew for each event, because the window may have moved since the
// last one; the global position is what the caller controls.
void sendMouse(QWidget& widget, QEvent::Type type, const QPoint& global, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, widget.mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

}

TEST(SplashWindow, DraggingTheBackgroundIsLeftToTheWindowSystemWhereItCan)
{
    for (const bool systemCanMove : { true, false }) {
        SplashWithWindowSystem window(nullptr, QRect(100, 100, 900, 600));
        window.systemCanMove = systemCanMove;
        window.show();
        // The window must be on screen before its position is read and the drag begins.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QPoint start = window.pos();
        const QPoint grab = window.mapToGlobal(QPoint(20, 20));
        sendMouse(window, QEvent::MouseButtonPress, grab, Qt::LeftButton);
        sendMouse(window, QEvent::MouseMove, grab + QPoint(50, 30), Qt::LeftButton);
        sendMouse(window, QEvent::MouseButtonRelease, grab + QPoint(50, 30), Qt::NoButton);
        // One request for the whole drag, also when the window system declines.
        EXPECT_EQ(window.systemMoves, 1) << systemCanMove;
        // If the system takes the drag, the window must leave its position alone; otherwise it
        // follows the pointer by the full (50, 30).
        EXPECT_EQ(window.pos(), systemCanMove ? start : start + QPoint(50, 30)) << systemCanMove;
    }
}
