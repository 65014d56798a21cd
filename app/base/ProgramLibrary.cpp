#include "base/ProgramLibrary.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

ProgramLibrary::ProgramLibrary(const QString& fileName)
{
    QStringList candidates;
    if (QCoreApplication::instance() != nullptr) {
        candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/" PELMORA_LIBRARIES_FROM_PROGRAM "/")
                + fileName;
    }
    candidates << QStringLiteral(PELMORA_BUILT_LIBRARIES_DIR "/") + fileName;
    for (const QString& candidate : candidates) {
        if (!QFileInfo::exists(candidate)) {
            continue;
        }
        library_.setFileName(candidate);
        library_.setLoadHints(QLibrary::PreventUnloadHint);
        if (library_.load()) {
            return;
        }
        error_ = library_.errorString();
        return;
    }
    error_ = fileName + QStringLiteral(" not found");
}

QFunctionPointer ProgramLibrary::resolve(const char* name)
{
    return library_.isLoaded() ? library_.resolve(name) : nullptr;
}
