#pragma once

#include "Model/Database.h"

#include <QTemporaryDir>

// For its lifetime makes the default database a fresh file in a temporary folder.
class TemporaryDatabase {
public:
    TemporaryDatabase() { Database::setDefaultConfiguration({ filePath(), Database::currentSchemaVersion }); }
    ~TemporaryDatabase() { Database::configureDefaultDatabase(); }
    TemporaryDatabase(const TemporaryDatabase&) = delete;
    TemporaryDatabase& operator=(const TemporaryDatabase&) = delete;

    QString folder() const { return folder_.path(); }
    QString filePath() const { return folder_.filePath(QStringLiteral("Pelmora.sqlite")); }
    Database::Configuration configuration() const { return { filePath(), Database::currentSchemaVersion }; }

private:
    QTemporaryDir folder_;
};
