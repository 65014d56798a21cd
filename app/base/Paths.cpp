#include "base/Paths.h"

#include <QDir>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace {

QString environment(const char* name)
{
    return qEnvironmentVariable(name);
}

QString userDatabaseHome()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry {};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr
        || found->pw_dir == nullptr) {
        return {};
    }
    return QFile::decodeName(found->pw_dir);
}

QString xdgFolder(const char* variable, const char* fallbackBelowHome)
{
    const QString value = environment(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) {
        return QDir::cleanPath(value);
    }
    return QDir::cleanPath(Paths::home() + QLatin1Char('/') + QLatin1String(fallbackBelowHome));
}

}

QString Paths::home()
{
    return homeVariable().value_or(realHome());
}

std::optional<QString> Paths::homeVariable()
{
    const QString value = environment("HOME");
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

QString Paths::realHome()
{
    const QString override = environment("PELMORA_HOME");
    if (!override.isEmpty()) {
        return override;
    }
    const QString fromDatabase = userDatabaseHome();
    if (!fromDatabase.isEmpty()) {
        return fromDatabase;
    }
    const QString fromEnvironment = environment("HOME");
    return fromEnvironment.isEmpty() ? QStringLiteral("/") : fromEnvironment;
}

QString Paths::dataHome()
{
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

QString Paths::settingsFolder()
{
    return dataHome() + QStringLiteral("/Dunvale/Settings/");
}

QString Paths::configHome()
{
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

QString Paths::cacheHome()
{
    return xdgFolder("XDG_CACHE_HOME", ".cache");
}

QString Paths::stateHome()
{
    return xdgFolder("XDG_STATE_HOME", ".local/state");
}

QString Paths::desktop()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString Paths::documents()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}
