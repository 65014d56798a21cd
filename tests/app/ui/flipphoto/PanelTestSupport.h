#pragma once

#include <QApplication>
#include <QDir>
#include <QMenu>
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
