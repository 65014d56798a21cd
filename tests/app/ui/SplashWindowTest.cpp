#include "ui/SplashWindow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <gtest/gtest.h>

TEST(SplashWindow, SitsInTheMiddleOfItsScreensAvailableArea)
{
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
    EXPECT_EQ(content->window(), window.get());
    EXPECT_EQ(window->geometry(), SplashWindow::centredFrame(screen->availableGeometry(), QSize(900, 600)));
}
