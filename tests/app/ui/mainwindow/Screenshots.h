#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

// Saves a picture of the widget as <name>.png in the test's screenshot folder; a run at another
// scale adds its suffix (PELMORA_SCREENSHOT_SUFFIX) to the name.
inline bool saveScreenshot(QWidget* widget, const QString& name)
{
    const QDir folder(QStringLiteral(PELMORA_SCREENSHOTS));
    if (!QDir().mkpath(folder.path())) {
        return false;
    }
    return widget->grab().save(folder.filePath(name + qEnvironmentVariable("PELMORA_SCREENSHOT_SUFFIX") + ".png"));
}
