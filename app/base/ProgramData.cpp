#include "base/ProgramData.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString besideExecutable()
{
    if (QCoreApplication::instance() == nullptr) {
        return {};
    }
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/pelmora"));
}

}

QString ProgramData::folder()
{
    const QString installed = besideExecutable();
    if (!installed.isEmpty() && QFileInfo(installed).isDir()) {
        return installed;
    }
    return QStringLiteral(PELMORA_DATA_DIR);
}

QString ProgramData::manualFile()
{
    const QString installed = besideExecutable() + QStringLiteral("/manual/index.html");
    if (!besideExecutable().isEmpty() && QFileInfo::exists(installed)) {
        return installed;
    }
    return QStringLiteral(PELMORA_SOURCE_MANUAL_DIR "/index.html");
}

QString ProgramData::helperProgram(const QString& name)
{
    for (const QString& candidate :
        ownFilePlaces(QStringLiteral(PELMORA_HELPERS_FROM_PROGRAM), QStringLiteral(PELMORA_BUILT_HELPERS_DIR), name)) {
        if (QFileInfo(candidate).isExecutable()) {
            return QDir::cleanPath(candidate);
        }
    }
    return {};
}

QStringList ProgramData::ownFilePlaces(const QString& fromProgram, const QString& builtFolder, const QString& name)
{
    QStringList places;
    if (QCoreApplication::instance() != nullptr) {
        places << QCoreApplication::applicationDirPath() + QLatin1Char('/') + fromProgram + QLatin1Char('/') + name;
    }
    places << builtFolder + QLatin1Char('/') + name;
    return places;
}
