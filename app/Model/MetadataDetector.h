/*
 * Packs kinds of metadata into the bits of one integer, so that sets combine with | and intersect
 * with &, and gives both Qt and standard hash containers a hash of that integer.
 */
#pragma once

#include <QHashFunctions>

#include <cstddef>
#include <functional>

// Which kinds of metadata an image holds, as a set of flags.
struct MetadataDetector {
    int rawValue = 0;

    static const MetadataDetector date;
    static const MetadataDetector fullLocation;
    static const MetadataDetector partialLocation;
    static const MetadataDetector keywords;
    static const MetadataDetector description;

    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool contains(MetadataDetector member) const
    {
        // All bits of the argument must be present: a set of 10 (fullLocation and keywords)
        // contains 8 but not 12. The empty set is never contained, not even in itself.
        return member.rawValue != 0 && (rawValue & member.rawValue) == member.rawValue;
    }
    constexpr MetadataDetector operator|(MetadataDetector other) const { return { rawValue | other.rawValue }; }
    constexpr MetadataDetector operator&(MetadataDetector other) const { return { rawValue & other.rawValue }; }
    constexpr bool operator==(const MetadataDetector&) const = default;
};

// Defined after the struct, because a constexpr member of the type needs the type to be complete.
inline constexpr MetadataDetector MetadataDetector::date { 1 };
inline constexpr MetadataDetector MetadataDetector::fullLocation { 2 };
inline constexpr MetadataDetector MetadataDetector::partialLocation { 4 };
inline constexpr MetadataDetector MetadataDetector::keywords { 8 };
inline constexpr MetadataDetector MetadataDetector::description { 16 };

inline uint qHash(MetadataDetector detector, uint seed = 0) noexcept
{
    return ::qHash(detector.rawValue, seed);
}

template <>
struct std::hash<MetadataDetector> {
    std::size_t operator()(MetadataDetector detector) const noexcept { return std::hash<int> {}(detector.rawValue); }
};
