#pragma once

#include <QString>

// The program's name and version, fixed when it is built.
class Bundle {
public:
    Bundle() = delete;

    static const QString& name();
    static const QString& shortVersion();
};
