#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPalette>
#include <QStringList>
#include <QTest>
#include <QWidget>

// A dark system palette: the light one's roles with dark grounds, light texts and a blue highlight.
inline QPalette darkPalette()
{
    QPalette dark = QApplication::palette();
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    return dark;
}

// One round of Tab presses from a control: the controls reached, in order, and those that looked
// the same with and without the focus.
struct TabRound {
    QStringList reached;
    QStringList unmarked;
    QWidget* last = nullptr;
    QString stuck;
};

inline TabRound tabRound(QWidget* first, int mostControls)
{
    TabRound round;
    QWidget* focused = first;
    do {
        const QString name = focused->objectName() + ':' + focused->metaObject()->className();
        round.reached << name;
        const QImage withFocus = focused->grab().toImage();
        QTest::keyClick(focused, Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        if (next == nullptr || next == focused) {
            round.stuck = name;
            break;
        }
        if (focused->grab().toImage() == withFocus) {
            round.unmarked << name;
        }
        focused = next;
    } while (focused != first && round.reached.size() < mostControls);
    round.last = focused;
    return round;
}
