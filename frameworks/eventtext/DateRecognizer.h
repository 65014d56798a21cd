#pragma once

#include "eventtext/eventtext_export.h"

#include "eventtext/VXDateGranularity.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace eventtext {

enum class NumericOrder { MonthDayYear, DayMonthYear, YearMonthDay };

struct VXEVENTTEXTPARSING_EXPORT FoundDate {
    QDate date;
    VXDateGranularity granularity = VXDateGranularity::Year;
    int start = 0; // the words that gave the date, in the text
    int end = 0;
    int betweenStart = 0; // words inside that are no part of it ("Christmas at Grandma's, 1963")
    int betweenEnd = 0;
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

struct DatePatterns;

// Finds the most precise date a text gives; ties go to the first in the text. Its expressions
// are compiled once, when it is made; finding may run on several threads at once.
class VXEVENTTEXTPARSING_EXPORT DateRecognizer {
public:
    explicit DateRecognizer(DateRules rules);

    std::optional<FoundDate> find(const QString& text) const;

private:
    DateRules rules_;
    std::shared_ptr<const DatePatterns> patterns_;
};

// Date words that never name a person or a place: months, weekdays, seasons, holidays.
VXEVENTTEXTPARSING_EXPORT bool isDateWord(const QString& foldedWord);

VXEVENTTEXTPARSING_EXPORT QDate easterSunday(int year);
QDate nthWeekdayOfMonth(int year, int month, int weekday, int nth); // nth < 0 counts from the end

}
