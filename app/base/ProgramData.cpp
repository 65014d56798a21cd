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
    QStringList candidates;
    if (QCoreApplication::instance() != nullptr) {
        candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/" PELMORA_HELPERS_FROM_PROGRAM "/")
                + name;
    }
    candidates << QStringLiteral(PELMORA_BUILT_HELPERS_DIR "/") + name;
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isExecutable()) {
            return QDir::cleanPath(candidate);
        }
    }
    return {};
}
