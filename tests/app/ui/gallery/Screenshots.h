#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

// Saves a picture of the widget as <build>/screenshots/gallery/<name>.png for a reviewer to open.
inline bool saveScreenshot(QWidget* widget, const QString& name)
{
    const QDir folder(QStringLiteral(PELMORA_SCREENSHOTS));
    return folder.mkpath(QStringLiteral(".")) && widget->grab().save(folder.filePath(name + QStringLiteral(".png")));
}
