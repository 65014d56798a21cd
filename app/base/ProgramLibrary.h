#pragma once

#include <QLibrary>
#include <QString>

// A library that the program loads only when first needed: one of its own, beside the installed
// program's other libraries, else in the build tree the program was built in; or one of the
// system's, by its ABI name. It stays loaded until the program ends. Safe to make on any thread.
class ProgramLibrary {
public:
    enum class Origin { program, system };

    // Loads the library of that file name ("libPelmoraMarbleMap.so"), or the system's library of
    // that ABI name ("libzip.so.4").
    explicit ProgramLibrary(const QString& fileName, Origin origin = Origin::program);
    ProgramLibrary(const ProgramLibrary&) = delete;
    ProgramLibrary& operator=(const ProgramLibrary&) = delete;

    // The entry point of that name; null when the library or the entry point is missing.
    QFunctionPointer resolve(const char* name);
    // Sets `function` to the entry point of that name; false when it or the library is missing.
    template <class Function>
    bool resolveInto(const char* name, Function& function)
    {
        function = reinterpret_cast<Function>(resolve(name));
        return function != nullptr;
    }
    // Why the library is not loaded; empty when it is.
    const QString& error() const { return error_; }

private:
    QLibrary library_;
    QString error_;
};
