#include "ui/WindowControllers.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

// A controller may be kept until the process ends; its window must still go with the application's
// event loop, while the application exists.
TEST(WidgetWindowController, TheWindowGoesWhenTheApplicationsEventLoopEndsAndTheControllerStaysUsable)
{
    auto controller = std::make_shared<WidgetWindowController<QWidget>>(new QWidget);
    QPointer<QWidget> window = controller->window();
    controller->present();
    EXPECT_TRUE(window->isVisible());

    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QApplication::exec();

    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(controller->window(), nullptr);
    controller->present();
    controller->dismiss();
}

TEST(WidgetWindowController, TheWindowGoesWithItsController)
{
    auto controller = std::make_shared<WidgetWindowController<QWidget>>(new QWidget);
    QPointer<QWidget> window = controller->window();
    controller.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}
