#pragma once

#include "Model/Place.h"
#include "metadata/ReadableMetadata.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The metadata with a parsed description's values applied: people, place and date when given,
// and the text as the description when there is one (an absent or empty text leaves the
// description as it was). None without metadata. Prints the result.
ReadableMetadataRef applyDescribeData(const ReadableMetadataRef& metadata, const std::optional<QString>& text,
    const LocatedPlaceRef& place, const std::optional<QDateTime>& date, const std::optional<QStringList>& people);
