#pragma once

#include "ui/map/MapView.h"

#include <QApplication>
#include <QDir>
#include <QString>
#include <QStringList>

#include <QTest>
#include <QWidget>
#include <ostream>

// Shows a top-level widget, makes its window the active one and waits until it is.
inline bool showActive(QWidget& widget, QSize size)
{
    widget.resize(size);
    widget.show();
    QApplication::setActiveWindow(&widget);
    return QTest::qWaitForWindowActive(&widget);
}

// Waits (for a screenshot) until the map has drawn something over its background, or a few seconds.
inline void waitForMapDrawn(MapView& map)
{
    const QColor background = map.palette().color(QPalette::Window);
    static_cast<void>(
        QTest::qWaitFor([&map, background] { return map.grab().toImage().pixelColor(2, 2) != background; }, 5000));
}

// Saves what the widget shows as screenshots/inspector/<name>.png under the build folder.
inline void saveScreenshot(QWidget& widget, const QString& name)
{
    QDir().mkpath(QStringLiteral(PELMORA_SCREENSHOTS));
    widget.grab().save(QStringLiteral(PELMORA_SCREENSHOTS "/") + name + QStringLiteral(".png"));
}

// Readable failure messages for texts and lists of texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << "[" << texts.join(QStringLiteral(" | ")).toStdString() << "]";
}
QT_END_NAMESPACE
