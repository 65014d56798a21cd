/*
 * Answers questions about the field table: which tag names belong to a field, which names to ask
 * for and in what order, and which value a field takes from the tags read. Two compile-time checks
 * guard the table, because fieldTags indexes it by the number of the field and requestedTagNames
 * sorts by the requested place.
 */
#include "metadata/MetadataFields.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

constexpr bool rowsFollowTheFields()
{
    for (size_t at = 0; at < std::size(kMetadataFields); ++at) {
        if (kMetadataFields[at].field != static_cast<MetadataField>(at)) {
            return false;
        }
    }
    return true;
}

// The places asked for are 1, 2, ... up to their count, each once.
constexpr bool requestedPlacesAreARun()
{
    constexpr int most = static_cast<int>(std::size(kMetadataFields)) * FieldTags::kMostNames;
    std::array<int, most + 1> seen {};
    int count = 0;
    for (const FieldTags& row : kMetadataFields) {
        for (const FieldTag& tag : row.names()) {
            if (tag.requestedAt < 0 || tag.requestedAt > most) {
                return false;
            }
            if (tag.requestedAt != 0) {
                ++seen[static_cast<size_t>(tag.requestedAt)];
                ++count;
            }
        }
    }
    // With count places in all, finding 1 to count once each leaves no room for others: 1, 2, 4
    // has count 3 and fails at 3. Place 0 means not asked for and is not counted.
    for (int place = 1; place <= count; ++place) {
        if (seen[static_cast<size_t>(place)] != 1) {
            return false;
        }
    }
    return true;
}

}

static_assert(rowsFollowTheFields(), "one row per field, in the order of MetadataField");
static_assert(requestedPlacesAreARun(), "the places asked for run from 1 without gaps or repeats");

const FieldTags& fieldTags(MetadataField field)
{
    // A field number past the table gets this empty row, so callers can loop over its names
    // without a test.
    static constexpr FieldTags withoutTags {};
    const auto at = static_cast<size_t>(field);
    return at < std::size(kMetadataFields) ? kMetadataFields[at] : withoutTags;
}

const QStringList& requestedTagNames()
{
    static const QStringList names = [] {
        std::vector<std::pair<int, QString>> requested;
        for (const FieldTags& row : kMetadataFields) {
            for (const FieldTag& tag : row.names()) {
                if (tag.requestedAt != 0) {
                    requested.emplace_back(tag.requestedAt, tag.text());
                }
            }
        }
        std::sort(requested.begin(), requested.end(),
            [](const auto& one, const auto& other) { return one.first < other.first; });
        QStringList list;
        for (const auto& [place, name] : requested) {
            list << name;
        }
        return list;
    }();
    return names;
}

std::optional<QString> readFieldValue(const QHash<QString, QString>& values, MetadataField field)
{
    // The order of names in the row is their priority: the first one present wins, even if its
    // text is empty.
    for (const FieldTag& tag : fieldTags(field).names()) {
        if (!tag.isRead()) {
            continue;
        }
        const auto found = values.constFind(tag.text());
        if (found != values.constEnd()) {
            return *found;
        }
    }
    return std::nullopt;
}
