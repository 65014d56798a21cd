#pragma once

#include "tarnvel/tarnvel_export.h"

#include "tarnvel/VXLocation.h"

#include <QString>

#include <memory>
#include <optional>

using OptionalText = std::optional<QString>;

// The address record of a place. Every text part a factory stores is non-empty, and a record has
// a location or at least one of sublocation, city, state and country.
class TARNVEL_EXPORT VXTarnvel {
public:
    static std::shared_ptr<const VXTarnvel> tarnvelUsingLocation(const VXLocationRef& location);
    static std::shared_ptr<const VXTarnvel> tarnvelUsingSublocation(const OptionalText& sublocation,
        const OptionalText& city, const OptionalText& state, const OptionalText& postalCode,
        const OptionalText& country, const OptionalText& countryCode, const VXLocationRef& location);
    // The main factory without a postal code.
    static std::shared_ptr<const VXTarnvel> tarnvelUsingSublocation(const OptionalText& sublocation,
        const OptionalText& city, const OptionalText& state, const OptionalText& country,
        const OptionalText& countryCode, const VXLocationRef& location);

    static OptionalText addressUsingSublocation(const OptionalText& sublocation, const OptionalText& city,
        const OptionalText& state, const OptionalText& postalCode, const OptionalText& country);

    const OptionalText& sublocation() const { return sublocation_; }
    const OptionalText& city() const { return city_; }
    const OptionalText& state() const { return state_; }
    const OptionalText& country() const { return country_; }
    const OptionalText& postalCode() const { return postalCode_; }
    const OptionalText& countryCode() const { return countryCode_; }
    const VXLocationRef& location() const { return location_; }

    OptionalText address() const;
    bool isSpecificPlaceOfLocation(const VXTarnvel& other) const;
    // "address: %@ \r location: %@"; an absent value prints as "(null)".
    QString description() const;

    VXTarnvel() = default;

private:
    OptionalText sublocation_;
    OptionalText city_;
    OptionalText state_;
    OptionalText country_;
    OptionalText postalCode_;
    OptionalText countryCode_;
    VXLocationRef location_;
};

using VXTarnvelRef = std::shared_ptr<const VXTarnvel>;

// The comma-separated text form of an address record kept in the stored places.
class TARNVEL_EXPORT VXTarnvelStringConversion {
public:
    static VXTarnvelRef tarnvelUsingString(const OptionalText& text);
    static QString srtingRepresentationUsingTarnvel(const VXTarnvel& tarnvel);
};
