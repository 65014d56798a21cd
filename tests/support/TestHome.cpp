#include "TestHome.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

TestHome::TestHome()
{
    const QString root = folder_.path();
    const QStringList folders { "Desktop", "Documents", ".local/share", ".local/state", ".cache", ".config" };
    for (const QString& folder : folders) {
        QDir(root).mkpath(folder);
    }
    QFile userDirs(root + "/.config/user-dirs.dirs");
    if (userDirs.open(QIODevice::WriteOnly)) {
        userDirs.write("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    }
    qputenv("HOME", root.toLocal8Bit());
    qputenv("PELMORA_HOME", root.toLocal8Bit());
    qputenv("XDG_DATA_HOME", (root + "/.local/share").toLocal8Bit());
    qputenv("XDG_STATE_HOME", (root + "/.local/state").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (root + "/.cache").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (root + "/.config").toLocal8Bit());
}

TestHome::~TestHome() = default;

QString TestHome::path() const
{
    return folder_.path();
}
