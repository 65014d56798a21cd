#pragma once

#include "kit/kit_export.h"

#include <QColor>
#include <QString>

#include <optional>

// A colour from 0-255 channels and an alpha of at most 1; none when a channel is above 255, the
// alpha above 1 or below 0, or a value is not a number.
VXKIT_EXPORT std::optional<QColor> colorWithRGBA(double red, double green, double blue, double alpha);

// A colour from six hexadecimal digits "RRGGBB" (no "#"); each pair is read up to its first
// character that is no hexadecimal digit.
VXKIT_EXPORT std::optional<QColor> colorWithHexAndAlpha(const QString& hex, double alpha);
