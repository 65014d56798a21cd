#include "base/ProgramLibrary.h"

#include "base/ProgramData.h"

#include <QFileInfo>

ProgramLibrary::ProgramLibrary(const QString& fileName, Origin origin)
{
    library_.setLoadHints(QLibrary::PreventUnloadHint);
    if (origin == Origin::system) {
        library_.setFileName(fileName);
        if (!library_.load()) {
            error_ = library_.errorString();
        }
        return;
    }
    for (const QString& candidate : ProgramData::ownFilePlaces(
             QStringLiteral(PELMORA_LIBRARIES_FROM_PROGRAM), QStringLiteral(PELMORA_BUILT_LIBRARIES_DIR), fileName)) {
        if (!QFileInfo::exists(candidate)) {
            continue;
        }
        library_.setFileName(candidate);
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
