#pragma once

#include "MainQueueWait.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <memory>

// Saves what the widget shows as screenshots/<name>.png for a reviewer.
inline void saveScreenshot(QWidget& widget, const QString& name)
{
    QDir().mkpath(QStringLiteral(PELMORA_SCREENSHOTS));
    // Lets pending layout requests of widgets just shown or hidden settle first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    widget.grab().save(QStringLiteral(PELMORA_SCREENSHOTS "/") + name + QStringLiteral(".png"));
}

struct MenuChoice {
    QString itemName;
    bool chosen = false;
    bool finished = false;
};

// Runs inside the menu's own event loop; waits for the menu to be up.
inline void chooseInOpenMenu(const std::shared_ptr<MenuChoice>& choice, int attemptsLeft)
{
    if (choice->finished) {
        return;
    }
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) {
        if (attemptsLeft > 0) {
            QTimer::singleShot(10, [choice, attemptsLeft] { chooseInOpenMenu(choice, attemptsLeft - 1); });
        }
        return;
    }
    for (QAction* action : menu->actions()) {
        if (action->objectName() == choice->itemName && action->isEnabled()) {
            menu->setActiveAction(action);
            choice->chosen = true;
        }
    }
    QTest::keyClick(menu, choice->chosen ? Qt::Key_Return : Qt::Key_Escape);
}

// Opens the tool button's menu with the keyboard and chooses the enabled item with the object
// name with Return, as a keyboard user would; false when there is no such enabled item.
inline bool chooseMenuItem(QToolButton* button, const QString& itemName)
{
    const auto choice = std::make_shared<MenuChoice>(MenuChoice { itemName });
    QTimer::singleShot(0, [choice] { chooseInOpenMenu(choice, 500); });
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    choice->finished = true;
    return choice->chosen;
}

struct DragResult {
    bool enterAccepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// A drag from a file manager: entering the view, then releasing over it.
inline DragResult dragAndDrop(QWidget* view, const QList<QUrl>& urls)
{
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint centre = view->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &enter);
    DragResult result { enter.isAccepted(), enter.dropAction() };
    QDropEvent drop(centre, Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &drop);
    drainMainQueue();
    return result;
}
