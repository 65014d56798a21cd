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

// Saves what the widget shows as screenshots/<name>.png for a reviewer.
inline void saveScreenshot(QWidget& widget, const QString& name)
{
    QDir().mkpath(QStringLiteral(PELMORA_SCREENSHOTS));
    // Lets pending layout requests of widgets just shown or hidden settle first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    widget.grab().save(QStringLiteral(PELMORA_SCREENSHOTS "/") + name + QStringLiteral(".png"));
}

// Opens the tool button's menu with the keyboard and chooses the item with the object name
// with Return, as a keyboard user would.
inline bool chooseMenuItem(QToolButton* button, const QString& itemName)
{
    bool chosen = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return;
        }
        for (QAction* action : menu->actions()) {
            if (action->objectName() == itemName && action->isEnabled()) {
                menu->setActiveAction(action);
                chosen = true;
            }
        }
        QTest::keyClick(menu, chosen ? Qt::Key_Return : Qt::Key_Escape);
    });
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    return chosen;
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
