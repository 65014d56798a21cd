#include "TestHome.h"

#include <QApplication>
#include <QTimer>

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
    QApplication application(argc, argv);
    const int result = RUN_ALL_TESTS();
    // End as the program ends, by leaving the application's event loop: windows still held by the
    // program's stores go, and widgets let go later are deleted, while the application exists.
    QTimer::singleShot(0, &application, &QCoreApplication::quit);
    QApplication::exec();
    return result;
}
