#pragma once

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class DateFormat;
U_NAMESPACE_END

// A date formatter of one of the user's locale styles (no time), in the user's calendar; for
// dates shown to and typed by the user, never for machine formats. The day shown and read is the
// wall-clock day (WallClock.h), the same in every time zone.
class StyledDateFormatter {
public:
    enum class Style { shortStyle, mediumStyle };

    explicit StyledDateFormatter(Style style);
    ~StyledDateFormatter();
    StyledDateFormatter(const StyledDateFormatter&) = delete;
    StyledDateFormatter& operator=(const StyledDateFormatter&) = delete;

    QString format(const QDateTime& date) const;
    // The date the whole text names; none when the text is not a date of this style or names a
    // day that does not exist ("2/30/19").
    std::optional<QDateTime> parse(const QString& text) const;

private:
    std::unique_ptr<icu::DateFormat> format_;
    std::unique_ptr<icu::DateFormat> strictFormat_;
};
