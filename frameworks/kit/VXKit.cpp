/*
 * Makes colours from channel numbers or from hexadecimal text, the latter by reading three pairs
 * and passing them on to the numeric version, so that the range checks stand in one place.
 */
#include "kit/VXKit.h"

#include <cmath>

namespace {

// The number a scanner reads from the start of a pair: white space skipped, then hexadecimal
// digits up to the first other character; 0 when there is none.
int scannedHexValue(QStringView pair)
{
    qsizetype at = 0;
    while (at < pair.size() && pair.at(at).isSpace()) {
        ++at;
    }
    int value = 0;
    for (; at < pair.size(); ++at) {
        const int character = pair.at(at).unicode();
        int digit = 0;
        if (character >= '0' && character <= '9') {
            digit = character - '0';
        } else if (character >= 'a' && character <= 'f') {
            digit = character - 'a' + 10;
        } else if (character >= 'A' && character <= 'F') {
            digit = character - 'A' + 10;
        } else {
            break;
        }
        // "7F" gives 7 * 16 + 15 = 127.
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

std::optional<QColor> colorWithRGBA(double red, double green, double blue, double alpha)
{
    // This test comes first because comparisons with NaN are false, so NaN would slip through the
    // range checks below.
    if (!std::isfinite(red) || !std::isfinite(green) || !std::isfinite(blue) || !std::isfinite(alpha)) {
        return std::nullopt;
    }
    if (red > 255 || green > 255 || blue > 255 || alpha > 1 || alpha < 0) {
        return std::nullopt;
    }
    // fromRgbF takes channels from 0 to 1, so 255 becomes 1.0; the alpha is already on that scale.
    return QColor::fromRgbF(red / 255, green / 255, blue / 255, alpha);
}

std::optional<QColor> colorWithHexAndAlpha(const QString& hex, double alpha)
{
    if (hex.size() != 6) {
        return std::nullopt;
    }
    const QStringView digits(hex);
    // "FF8000" gives 255, 128 and 0. Two digits cannot exceed 255, so past the length check just
    // the alpha can lead to none.
    return colorWithRGBA(
        scannedHexValue(digits.mid(0, 2)), scannedHexValue(digits.mid(2, 2)), scannedHexValue(digits.mid(4, 2)), alpha);
}
