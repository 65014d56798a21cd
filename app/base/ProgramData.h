#pragma once

#include <QString>
#include <QStringList>

// The program's own data files, found relative to the running executable so that an installation
// works wherever it was put.
class ProgramData {
public:
    ProgramData() = delete;

    // <the executable's folder>/../share/pelmora when it exists, else the data folder of the
    // prefix the program was configured for.
    static QString folder();
    // The user's manual: manual/index.html in the data folder beside the executable; without one
    // (a program run from its build tree), the manual of the sources it was built from.
    static QString manualFile();
    // A helper program of ours: in the installed helpers' folder beside the executable, else in the
    // build tree the program was built in; empty when neither has it.
    static QString helperProgram(const QString& name);
    // Where one of the program's own files of that name may be, in order: in the folder at
    // `fromProgram` from the executable's folder, then in the build tree's `builtFolder`.
    static QStringList ownFilePlaces(const QString& fromProgram, const QString& builtFolder, const QString& name);
};
