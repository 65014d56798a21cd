/*
 * Builds a home folder and points the process's environment at it. This has to happen before
 * anything looks up those paths, which is why main creates it ahead of the application.
 */
#include "TestHome.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

TestHome::TestHome()
    : root_(qEnvironmentVariable("PELMORA_TEST_HOME"))
{
    if (root_.isEmpty()) {
        // Only a folder made here is owned by folder_ and deleted with it; a named one leaves
        // folder_ empty and stays.
        root_ = folder_.emplace().path();
    }
    const QStringList folders { "Desktop", "Documents", ".local/share", ".local/state", ".cache", ".config" };
    for (const QString& folder : folders) {
        QDir(root_).mkpath(folder);
    }
    // Qt looks up the desktop and documents folders in this file.
    QFile userDirs(root_ + "/.config/user-dirs.dirs");
    if (userDirs.open(QIODevice::WriteOnly)) {
        userDirs.write("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    }
    qputenv("HOME", root_.toLocal8Bit());
    qputenv("PELMORA_HOME", root_.toLocal8Bit());
    qputenv("XDG_DATA_HOME", (root_ + "/.local/share").toLocal8Bit());
    qputenv("XDG_STATE_HOME", (root_ + "/.local/state").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (root_ + "/.cache").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (root_ + "/.config").toLocal8Bit());
}

TestHome::~TestHome() = default;

QString TestHome::path() const
{
    return root_;
}
