/*
 * Reads typed coordinates into decimal degrees and writes decimal degrees as degrees, minutes and
 * seconds. Reading tries three patterns in turn: decimal, degrees with decimal minutes, then
 * degrees, minutes and seconds. Each must cover the whole text, and its captured groups are then
 * parsed as numbers. Text that fits no form, or holds a number too large for a double, comes back
 * as noValue or emptyAngularCoordinate, not as an exception. Writing counts in whole thousandths
 * of a second and leaves the sign to the compass letter.
 */
#include "metadata/DecimalDegreesConversion.h"

#include <QRegularExpression>
#include <QtGlobal>

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace {

// The class is negated, so a match means that at least one character is not allowed.
const QRegularExpression& invalidCharacters()
{
    static const QRegularExpression pattern(
        QStringLiteral("[^NEWS\\s\\d:º°d\\.'\"\\-]+"), QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The number needs at least two digits: "47" and "5.0" match, "5" does not. A compass letter or a
// degree sign may follow, but not both.
const QRegularExpression& decimalPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^(-?\\d+\\.?\\d+)\\s?(N|S|E|W|°|º)?$"), QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression& minDecimalPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^(N|S|E|W)?\\s?(-?\\d+)(d|:|°|º)?\\s?(\\d+\\.?\\d+)\"?\\s?(N|S|E|W)?$"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Degrees carry no minus sign here; the compass letter alone gives the hemisphere. Seconds need
// two digits, as in "05" or "5.0".
const QRegularExpression& angularPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^(N|S|E|W)?\\s?(\\d+)(d|:|°|º|\\s)?\\s?(\\d+)(:|'|\\s)?\\s?(\\d+\\.?\\d+)\"?\\s?(N|S|E|W)?$"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The match of the whole upper-cased text, or no match.
std::optional<QRegularExpressionMatch> wholeMatch(const QRegularExpression& pattern, const QString& text)
{
    // Upper-casing lets the callers compare directions with capitals only. The patterns ignore
    // case, so a "d" after the degrees still matches as "D".
    const QString upper = text.toUpper();
    QRegularExpressionMatch match = pattern.match(upper);
    // "$" also matches before a final line break, so "47.5 N" followed by one would pass the
    // pattern; comparing the ends refuses it.
    if (!match.hasMatch() || match.capturedStart(0) != 0 || match.capturedEnd(0) != upper.size()) {
        return std::nullopt;
    }
    return match;
}

// Numbers typed with nothing between them ("N 4730.5") are split by the patterns at any digit, so
// " 47.5" would read as 4 degrees 7.5 minutes. A field that touches the one before it is read only
// when it has the two whole digits of minutes or seconds.
bool touchingFieldIsSound(const QRegularExpressionMatch& match, int previousGroup, int group)
{
    if (match.capturedEnd(previousGroup) != match.capturedStart(group)) {
        return true;
    }
    // "N 4730" splits into 47 and 30, and the two digits of 30 make it 47 degrees 30 minutes, or
    // 47.5. "N 4730.5" splits into 473 and 0.5 and is refused.
    return match.captured(group).section(QLatin1Char('.'), 0, 0).size() == 2;
}

// A group's number ("." as decimal point); none when it does not fit a double.
std::optional<double> numberValue(const QString& text)
{
    const std::string digits = text.toStdString();
    double value = 0.0;
    // from_chars ignores the locale, so "." is the decimal point everywhere. It reports a number
    // of several hundred digits as out of range.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

void logFailure(const char* form, const QString& text)
{
    qWarning("Caught exception trying to convert %s string to geocoordinates: %s", form,
        qUtf8Printable(QStringLiteral("number out of range in \"%1\"").arg(text)));
}

QString withDirection(const QString& degreeText, bool positive, char positiveLetter, char negativeLetter)
{
    return degreeText + QLatin1Char(' ') + QLatin1Char(positive ? positiveLetter : negativeLetter);
}

QString degreeText(const QString& degrees, const QString& minutes, const QString& seconds)
{
    return degrees + QStringLiteral("° ") + minutes + QStringLiteral("' ") + seconds + QLatin1Char('"');
}

} // namespace

bool isCompassCardinal(const QString& text)
{
    if (text.size() != 1) {
        return false;
    }
    const QChar letter = text.at(0).toUpper();
    return letter == QLatin1Char('N') || letter == QLatin1Char('S') || letter == QLatin1Char('E')
        || letter == QLatin1Char('W');
}

// Looks at the characters only, not at their order: "N:N" passes, and so does an empty text.
bool DecimalDegreesConversion::isValidGeoocordinate(const QString& text)
{
    return !invalidCharacters().match(text).hasMatch();
}

double DecimalDegreesConversion::coordinateForString(const QString& text)
{
    // The order decides between readings. "120" is taken here as 120 degrees, although the next
    // form would also accept it, as 1 degree 20 minutes.
    const double decimal = decimalCoordinateForString(text);
    if (decimal != noValue) {
        return decimal;
    }
    const double minDecimal = decimalCoordinateForMinDecimalString(text);
    if (minDecimal != noValue) {
        return minDecimal;
    }
    const AngularCoordinate angular = angularCoordinatesForString(text);
    if (angular.degrees == noValue && angular.minutes == noValue && angular.seconds == noValue) {
        return noValue;
    }
    return decimalCoordinateForDegrees(angular);
}

double DecimalDegreesConversion::decimalCoordinateForString(const QString& text)
{
    const std::optional<QRegularExpressionMatch> match = wholeMatch(decimalPattern(), text);
    if (!match) {
        return noValue;
    }
    const std::optional<double> value = numberValue(match->captured(1));
    if (!value) {
        logFailure("decimal", text);
        return noValue;
    }
    const QString direction = match->captured(2);
    // S and W flip the sign, so "12.5 W" gives -12.5; a degree sign or no suffix leaves it as
    // typed.
    return direction == QLatin1String("S") || direction == QLatin1String("W") ? -*value : *value;
}

double DecimalDegreesConversion::decimalCoordinateForMinDecimalString(const QString& text)
{
    const std::optional<QRegularExpressionMatch> match = wholeMatch(minDecimalPattern(), text);
    if (!match || !touchingFieldIsSound(*match, 2, 4)) {
        return noValue;
    }
    const QString degreesText = match->captured(2);
    const std::optional<double> degrees = numberValue(degreesText);
    const std::optional<double> minutes = numberValue(match->captured(4));
    if (!degrees || !minutes) {
        logFailure("mindecimal", text);
        return noValue;
    }
    // The minus sign of the text gives the hemisphere, also for "-0".
    const double magnitude = std::fabs(*degrees) + *minutes / 60.0;
    // The sign is applied after the minutes are added to the magnitude: "-12 30.0" gives -12.5,
    // where adding them to -12 would give -11.5.
    double value = degreesText.startsWith(QLatin1Char('-')) ? -magnitude : magnitude;

    QString direction;
    // A leading letter takes precedence over a trailing one. A group that took no part in the
    // match is empty and so is no cardinal.
    if (isCompassCardinal(match->captured(1))) {
        direction = match->captured(1);
    } else if (isCompassCardinal(match->captured(5))) {
        direction = match->captured(5);
    }
    if (direction == QLatin1String("S") || direction == QLatin1String("W")) {
        value = -value;
    }
    return value;
}

AngularCoordinate DecimalDegreesConversion::angularCoordinatesForString(const QString& text)
{
    const std::optional<QRegularExpressionMatch> match = wholeMatch(angularPattern(), text);
    if (!match || !touchingFieldIsSound(*match, 2, 4) || !touchingFieldIsSound(*match, 4, 6)) {
        return emptyAngularCoordinate;
    }
    QString direction;
    if (isCompassCardinal(match->captured(1))) {
        direction = match->captured(1);
    } else if (isCompassCardinal(match->captured(7))) {
        direction = match->captured(7);
    } else {
        // Without a letter the hemisphere is unknown, so this form is refused, while the other two
        // forms accept text without one.
        return emptyAngularCoordinate;
    }
    const std::optional<double> degrees = numberValue(match->captured(2));
    const std::optional<double> minutes = numberValue(match->captured(4));
    const std::optional<double> seconds = numberValue(match->captured(6));
    if (!degrees || !minutes || !seconds) {
        logFailure("angular", text);
        return emptyAngularCoordinate;
    }
    const bool positive = direction == QLatin1String("N") || direction == QLatin1String("E");
    return { *degrees, *minutes, *seconds, positive ? 1 : -1 };
}

// For 47 degrees, 30 minutes and 36 seconds south: 30 * 60 + 36 = 1836, 1836 / 3600 = 0.51, plus
// 47 is 47.51, and the direction -1 makes it -47.51.
double DecimalDegreesConversion::decimalCoordinateForDegrees(const AngularCoordinate& coordinate)
{
    return static_cast<double>(coordinate.direction)
        * ((coordinate.minutes * 60.0 + coordinate.seconds) / 3600.0 + coordinate.degrees);
}

std::pair<double, double> DecimalDegreesConversion::coordinatesForAngularCoordinates(
    const AngularCoordinate& latitude, const AngularCoordinate& longitude)
{
    return { decimalCoordinateForDegrees(latitude), decimalCoordinateForDegrees(longitude) };
}

// The sign is dropped here, so 12.5 and -12.5 give the same text; stringForLatitude and
// stringForLongitude add the letter that tells them apart.
QString DecimalDegreesConversion::stringForCoordinate(double coordinate)
{
    const double magnitude = std::fabs(coordinate);
    // Beyond this the thousandths of a second no longer fit a 64-bit integer.
    constexpr double largestCountedMagnitude = 1e12;
    // At the limit the count is 1e12 * 3600000 = 3.6e18, still below the 64-bit maximum of about
    // 9.2e18.
    if (magnitude < largestCountedMagnitude) {
        // Count whole thousandths of a second so that rounding carries into minutes and degrees
        // and the seconds never read 60.000.
        const qint64 thousandths = std::llround(magnitude * 3600000.0);
        // For 12.99999999 the product 46799999.964 rounds to 46800000, which divides into 13
        // degrees, 0 minutes and 0.000 seconds.
        const qint64 degrees = thousandths / 3600000;
        const qint64 minutes = thousandths % 3600000 / 60000;
        const qint64 secondThousandths = thousandths % 60000;
        // The thousandths are padded to three digits: 5 of them read "0.005", not "0.5".
        return degreeText(QString::number(degrees), QString::number(minutes),
            QStringLiteral("%1.%2")
                .arg(secondThousandths / 1000)
                .arg(secondThousandths % 1000, 3, 10, QLatin1Char('0')));
    }
    // Infinity and NaN also end up here, since they fail the comparison above, and so never reach
    // the integer rounding.
    const double totalSeconds = magnitude * 3600.0;
    const double remainder = std::fmod(totalSeconds, 3600.0);
    return degreeText(QString::number(std::floor(totalSeconds / 3600.0), 'f', 0),
        QString::number(std::floor(remainder / 60.0), 'f', 0), QString::number(std::fmod(remainder, 60.0), 'f', 3));
}

QString DecimalDegreesConversion::stringForLatitude(double latitude)
{
    // Zero counts as north, and as east for a longitude; -12.5 becomes 12° 30' 0.000" S.
    return withDirection(stringForCoordinate(latitude), latitude >= 0, 'N', 'S');
}

QString DecimalDegreesConversion::stringForLongitude(double longitude)
{
    return withDirection(stringForCoordinate(longitude), longitude >= 0, 'E', 'W');
}

QString DecimalDegreesConversion::positionFormattedInDegrees(const VXLocation& location)
{
    return stringForLatitude(location.latitude()) + QStringLiteral(", ") + stringForLongitude(location.longitude());
}
