#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The keys of outside services are the user's settings, never part of the program: a JSON object
// in the file below, grouped like {"Google": {"GA-TrackingID": "..."}}.
class ServiceKeys {
public:
    ServiceKeys() = delete;

    // <config home>/Pelmora/ServiceKeys.json
    static QString filePath();
    // The file's object; nothing when the file is missing, unreadable or holds no JSON object.
    static std::optional<QJsonObject> read();
};
