#include "metadata/StyledDateFormatter.h"

#include "metadata/WallClock.h"

#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/parsepos.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace {

icu::UnicodeString unicodeText(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), text.size());
}

}

StyledDateFormatter::StyledDateFormatter(Style style)
    : format_(icu::DateFormat::createDateInstance(
        style == Style::shortStyle ? icu::DateFormat::kShort : icu::DateFormat::kMedium, icu::Locale::getDefault()))
{
    // A date is a wall-clock day: it is read and shown in UTC, where no day or hour is skipped
    // or repeated, and carried as its fields, never as an instant of the local zone (whose rules
    // before 1970 differ between ICU and Qt).
    if (format_) {
        format_->setTimeZone(*icu::TimeZone::getGMT());
        // Days are counted in the Gregorian calendar all the way back, as QDate counts them, not
        // in the Julian calendar before 1582.
        if (const auto* gregorian = dynamic_cast<const icu::GregorianCalendar*>(format_->getCalendar())) {
            std::unique_ptr<icu::GregorianCalendar> proleptic(gregorian->clone());
            UErrorCode status = U_ZERO_ERROR;
            proleptic->setGregorianChange(U_DATE_MIN, status);
            if (U_SUCCESS(status)) {
                format_->adoptCalendar(proleptic.release());
            }
        }
        strictFormat_.reset(format_->clone());
        strictFormat_->setCalendarLenient(false);
    }
}

StyledDateFormatter::~StyledDateFormatter() = default;

QString StyledDateFormatter::format(const QDateTime& date) const
{
    if (!format_ || !date.isValid()) {
        return {};
    }
    const QDateTime wallClock = wallClockOf(date);
    const QDateTime fields(wallClock.date(), wallClock.time(), Qt::UTC);
    icu::UnicodeString text;
    format_->format(static_cast<UDate>(fields.toMSecsSinceEpoch()), text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

std::optional<QDateTime> StyledDateFormatter::parse(const QString& text) const
{
    if (!format_ || text.isEmpty()) {
        return std::nullopt;
    }
    const icu::UnicodeString input = unicodeText(text);
    icu::ParsePosition strictPosition(0);
    strictFormat_->parse(input, strictPosition);
    if (strictPosition.getErrorIndex() >= 0 || strictPosition.getIndex() != input.length()) {
        return std::nullopt;
    }
    icu::ParsePosition position(0);
    const UDate date = format_->parse(input, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) {
        return std::nullopt;
    }
    const QDateTime fields = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date), Qt::UTC);
    return wallClockDate(fields.date(), fields.time());
}
