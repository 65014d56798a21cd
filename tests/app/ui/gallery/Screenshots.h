#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

// Saves a picture of the widget as <build>/screenshots/gallery/<name>.png (<name>@2x.png at scale 2)
// for a reviewer to open.
inline bool saveScreenshot(QWidget* widget, const QString& name)
{
    const QDir folder(QStringLiteral(PELMORA_SCREENSHOTS));
    const QString suffix = widget->devicePixelRatioF() > 1.5 ? QStringLiteral("@2x.png") : QStringLiteral(".png");
    return folder.mkpath(QStringLiteral(".")) && widget->grab().save(folder.filePath(name + suffix));
}
