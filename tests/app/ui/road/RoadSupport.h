#pragma once

#include "MainQueueWait.h"

#include "AppLogic/Actions/InterfaceAction.h"
#include "metadata/TestExif.h"
#include "shell/Integration.h"
#include "shell/Stores.h"
#include "ui/MainWindow.h"
#include "ui/WindowControllers.h"
#include "ui/map/MapView.h"
#include "ui/panels/TextEditorPanel.h"
#include "ui/widgets/PlaceSearchField.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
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
        auto controller = std::dynamic_pointer_cast<MainWindowController>(windowPresenter().controller());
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

// Clicks into the field, replaces its text by typing and leaves it with Tab.
inline void typeInto(QLineEdit* field, const QString& text)
{
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Tab);
}

// Types the name into the inspector's place search, presses Return and waits for the pin on its
// map; none when no pin comes.
inline OptionalMapPin searchPlace(QWidget* inspector, const QString& name)
{
    auto* search = inspector->findChild<PlaceSearchField*>(QStringLiteral("locationSearchField"));
    auto* map = inspector->findChild<MapView*>(QStringLiteral("mapView"));
    if (search == nullptr || map == nullptr) {
        return {};
    }
    QTest::mouseClick(search, Qt::LeftButton);
    QTest::keyClicks(search, name);
    QTest::keyClick(search, Qt::Key_Return);
    waitOnMainQueue([&] { return map->pin().has_value(); }, 30000);
    return map->pin();
}

// Makes the gesture and waits until the scene it leads to is laid out.
template <class Gesture>
bool afterGestureSceneLaidOut(MainWindow* window, Gesture gesture)
{
    bool laidOut = false;
    const QMetaObject::Connection connection
        = QObject::connect(window, &MainWindow::sceneLaidOut, [&laidOut] { laidOut = true; });
    gesture();
    const bool done = waitOnMainQueue([&laidOut] { return laidOut; });
    QObject::disconnect(connection);
    return done;
}

// Clicks the toolbar button and waits until the scene it leads to is laid out.
inline bool clickToolbar(MainWindow* window, const QString& button)
{
    auto* clicked = window->findChild<QToolButton*>(button);
    return clicked != nullptr
        && afterGestureSceneLaidOut(window, [clicked] { QTest::mouseClick(clicked, Qt::LeftButton); });
}

// The shown widget of the type with the object name; a panel of a scene left behind may linger
// hidden until it is deleted.
template <class Widget>
Widget* shownChild(QWidget* root, const QString& name)
{
    for (Widget* widget : root->findChildren<Widget*>(name)) {
        if (widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

// Clicks the toolbar button and answers the list editor of the scene it leads to, titled so, once
// the list it asked to reload is in place; none when it does not come.
inline TextEditorPanel* openListEditor(MainWindow* window, const QString& button, const QString& title)
{
    if (!clickToolbar(window, button)) {
        return nullptr;
    }
    TextEditorPanel* editor = nullptr;
    waitOnMainQueue([&] {
        editor = shownChild<TextEditorPanel>(window, QStringLiteral("textEditor"));
        return editor != nullptr && editor->findChild<QLabel*>(QStringLiteral("descriptionTitle"))->text() == title;
    });
    // The list the editor asked to reload arrives a turn later, before a user could type.
    drainMainQueue();
    return editor != nullptr && editor->findChild<QLabel*>(QStringLiteral("descriptionTitle"))->text() == title
        ? editor
        : nullptr;
}

// Saves the editor's list and waits for the flip-photo scene it leads back to.
inline bool saveListEditor(MainWindow* window, TextEditorPanel* editor)
{
    return afterGestureSceneLaidOut(window, [editor] {
        QTest::mouseClick(editor->findChild<QAbstractButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
    }) && interfaceStore().state().mainWindow->activeScene() == UIScene::flipImage;
}

// Clicks below the text of the view, then types each line and ends it with Return.
inline void typeLines(QPlainTextEdit* view, const QStringList& lines)
{
    QTest::mouseClick(
        view->viewport(), Qt::LeftButton, Qt::NoModifier, view->viewport()->rect().bottomRight() - QPoint(4, 4));
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    for (const QString& line : lines) {
        QTest::keyClicks(view, line);
        QTest::keyClick(view, Qt::Key_Return);
    }
}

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
