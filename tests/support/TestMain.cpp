#include "TestHome.h"

#include <QApplication>

#include <gtest/gtest.h>

// Every test runs with a widget application on the offscreen platform and with its home, XDG
// and Desktop/Documents folders inside one temporary folder.
int main(int argc, char* argv[])
{
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    TestHome home;
    // A map's web view needs contexts shared across threads, set before the application is made.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
