#pragma once

#include <QLibrary>
#include <QString>

// One of the program's own libraries that it loads only when first needed: the one beside the
// installed program's other libraries, else the one in the build tree the program was built in.
// It stays loaded until the program ends. Safe to make on any thread.
class ProgramLibrary {
public:
    // Loads the library of that file name ("libPelmoraMarbleMap.so").
    explicit ProgramLibrary(const QString& fileName);
    ProgramLibrary(const ProgramLibrary&) = delete;
    ProgramLibrary& operator=(const ProgramLibrary&) = delete;

    // The entry point of that name; null when the library or the entry point is missing.
    QFunctionPointer resolve(const char* name);
    // Why the library is not loaded; empty when it is.
    const QString& error() const { return error_; }

private:
    QLibrary library_;
    QString error_;
};
