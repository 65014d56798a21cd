#pragma once

#include "tarnvel/tarnvel_export.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

// A geographic coordinate with the time it was taken.
class TARNVEL_EXPORT VXLocation {
public:
    // No location for 0, 0, nor for a coordinate that is not finite or out of range
    // (|latitude| > 90, |longitude| > 180).
    static std::shared_ptr<const VXLocation> locationUsingLatitude(
        double latitude, double longitude, std::optional<QDateTime> timestamp = std::nullopt);

    double latitude() const { return latitude_; }
    double longitude() const { return longitude_; }

    // The first read of an absent time stamp fixes it to the current date and time.
    QDateTime timestamp() const;

    // "%f %f , timestamp: %@" with six decimals and "." whatever the locale.
    QString description() const;

    VXLocation(double latitude, double longitude, std::optional<QDateTime> timestamp);

private:
    double latitude_;
    double longitude_;
    mutable std::once_flag timestampFixed_;
    mutable std::optional<QDateTime> timestamp_;
};

using VXLocationRef = std::shared_ptr<const VXLocation>;
