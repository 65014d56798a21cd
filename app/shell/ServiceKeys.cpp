/*
 * Finds and reads the user's service key file, opening and parsing it anew on each call, so an
 * edited file takes effect at the next read.
 */
#include "shell/ServiceKeys.h"

#include "base/Paths.h"

#include <QFile>
#include <QJsonDocument>

QString ServiceKeys::filePath()
{
    return Paths::configHome() + QStringLiteral("/Pelmora/ServiceKeys.json");
}

std::optional<QJsonObject> ServiceKeys::read()
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}
