#pragma once

#include "eventtext/eventtext_export.h"

#include "eventtext/VXDateGranularity.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace eventtext {

enum class NumericOrder { MonthDayYear, DayMonthYear, YearMonthDay };

struct VXEVENTTEXTPARSING_EXPORT FoundDate {
    QDate date;
    VXDateGranularity granularity = VXDateGranularity::Year;
    int start = 0;  // the words that gave the date, in the text
    int end = 0;
};

struct VXEVENTTEXTPARSING_EXPORT DateRules {
    NumericOrder order = NumericOrder::MonthDayYear;
    // Month names and abbreviations, folded, twelve lists (January first).
    std::vector<QStringList> monthNames;
    // Relative words ("yesterday", "last year") are read only against a reference date.
    std::optional<QDate> referenceDate;
    // Years after this one are no dates (photos are not from the future).
    int latestYear = 2100;
};

// Finds the most precise date a text gives; ties go to the first in the text.
VXEVENTTEXTPARSING_EXPORT std::optional<FoundDate> findDate(const QString& text, const DateRules& rules);

// Date words that never name a person or a place: months, weekdays, seasons, holidays.
VXEVENTTEXTPARSING_EXPORT bool isDateWord(const QString& foldedWord);

VXEVENTTEXTPARSING_EXPORT QDate easterSunday(int year);
QDate nthWeekdayOfMonth(int year, int month, int weekday, int nth);  // nth < 0 counts from the end

}
