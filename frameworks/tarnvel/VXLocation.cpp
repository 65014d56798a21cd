/*
 * Makes coordinates that have passed a range check and gives each a time no later than its first
 * read. The factory does the filtering; the constructor stores whatever it is given. description()
 * reads the time through timestamp(), so printing fixes an absent one too.
 */
#include "tarnvel/VXLocation.h"

#include <QLocale>

#include <cmath>

namespace {

bool isUsableCoordinate(double latitude, double longitude)
{
    return std::isfinite(latitude) && std::isfinite(longitude) && std::fabs(latitude) <= 90.0
        && std::fabs(longitude) <= 180.0;
}

} // namespace

VXLocation::VXLocation(double latitude, double longitude, std::optional<QDateTime> timestamp)
    : latitude_(latitude)
    , longitude_(longitude)
    , timestamp_(std::move(timestamp))
{
}

std::shared_ptr<const VXLocation> VXLocation::locationUsingLatitude(
    double latitude, double longitude, std::optional<QDateTime> timestamp)
{
    // Only both being zero means no position; latitude 0 with longitude 12.5 passes.
    if (latitude == 0.0 && longitude == 0.0) {
        return nullptr;
    }
    if (!isUsableCoordinate(latitude, longitude)) {
        return nullptr;
    }
    return std::make_shared<const VXLocation>(latitude, longitude, std::move(timestamp));
}

QDateTime VXLocation::timestamp() const
{
    // Readers may share one const object across threads; call_once makes them agree on one time.
    std::call_once(timestampFixed_, [this] {
        if (!timestamp_) {
            timestamp_ = QDateTime::currentDateTime();
        }
    });
    return *timestamp_;
}

QString VXLocation::description() const
{
    const QString time = QLocale::c().toString(timestamp().toUTC(), QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
    return QStringLiteral("%1 %2 , timestamp: %3")
        .arg(QString::number(latitude_, 'f', 6), QString::number(longitude_, 'f', 6), time);
}
