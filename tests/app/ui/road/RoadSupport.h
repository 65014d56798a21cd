#pragma once

#include "MainQueueWait.h"

#include "AppLogic/Actions/InterfaceAction.h"
#include "metadata/TestExif.h"
#include "shell/Integration.h"
#include "shell/Stores.h"
#include "ui/MainWindow.h"
#include "ui/WindowControllers.h"

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

// The main window as the program makes it: the interface prepared, the tag tool and the database
// started, then the main screen shown through the interface store, which makes the window from its
// controller over the program's own stores.
inline MainWindow* openProgramWindow()
{
    prepareInterface();
    TestExif::shared().createTool();
    integration().start();
    interfaceStore().dispatch(InterfaceActions::DisplayMainScreen {});
    MainWindow* window = nullptr;
    waitOnMainQueue([&window] {
        auto controller = std::dynamic_pointer_cast<MainWindowController>(interfaceStore().state().currentController);
        window = controller ? controller->window() : nullptr;
        return window != nullptr && window->isVisible();
    });
    if (window == nullptr || !QTest::qWaitForWindowExposed(window)) {
        return nullptr;
    }
    // The first scene is laid out one turn after its panels are placed.
    drainMainQueue();
    window->activateWindow();
    // Without a window manager activation may not be reported; the steps check focus themselves.
    static_cast<void>(QTest::qWaitForWindowActive(window));
    return window;
}

// Saves a picture of the window, as the user sees it, for each step of a road:
// screenshots/road/<road>-<nn>-<step><suffix>.png, the suffix telling the scale apart.
class RoadScreenshots {
public:
    RoadScreenshots(QWidget* window, QString road)
        : window_(window)
        , road_(std::move(road))
    {
    }

    void step(const QString& name)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QDir folder(QStringLiteral(PELMORA_SCREENSHOTS));
        folder.mkpath(QStringLiteral("."));
        const QString file = QStringLiteral("%1-%2-%3%4.png")
                                 .arg(road_)
                                 .arg(++count_, 2, 10, QLatin1Char('0'))
                                 .arg(name, qEnvironmentVariable("PELMORA_SCREENSHOT_SUFFIX"));
        EXPECT_TRUE(window_->grab().save(folder.filePath(file))) << file.toStdString();
    }

private:
    QWidget* window_;
    QString road_;
    int count_ = 0;
};

// A drop of files from a file manager onto the widget.
inline bool dropFiles(QWidget* view, const QList<QUrl>& urls)
{
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint centre = view->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &enter);
    QDropEvent drop(centre, Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &drop);
    drainMainQueue();
    return enter.isAccepted();
}

// Clicks into the field, replaces its text by typing and leaves it with Tab.
inline void typeInto(QLineEdit* field, const QString& text)
{
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Tab);
}

// Clicks the toolbar button and waits until the scene it leads to is laid out.
inline bool clickToolbar(MainWindow* window, const QString& button)
{
    auto* clicked = window->findChild<QToolButton*>(button);
    if (clicked == nullptr) {
        return false;
    }
    bool laidOut = false;
    const QMetaObject::Connection connection
        = QObject::connect(window, &MainWindow::sceneLaidOut, [&laidOut] { laidOut = true; });
    QTest::mouseClick(clicked, Qt::LeftButton);
    const bool done = waitOnMainQueue([&laidOut] { return laidOut; });
    QObject::disconnect(connection);
    return done;
}
