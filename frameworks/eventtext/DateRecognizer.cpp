/*
 * Finds the best date in free text: one Finder per call folds the text, runs a set of regular
 * expressions over it and gathers the readings as candidates with their granularity and span.
 * Readings that are no calendar date leave their span behind instead, and once the searches have
 * run, candidates lying inside such a span are dropped. Of the rest the finest granularity wins,
 * then the earliest start. The expressions are compiled once per recogniser from its rules and
 * only read afterwards. Movable holidays are worked out by the two calendar functions at the end.
 */
#include "eventtext/DateRecognizer.h"

#include "eventtext/TextTokens.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>
#include <utility>

namespace eventtext {

namespace {

    // Swallows a run of leading qualifiers, such as "early summer of " before 1965, so that they
    // belong to the reported span. They do not change the granularity: "summer 1965" is still a
    // year.
    const QString qualifier
        = QStringLiteral("(?:\\b(?:circa|ca|c|abt|about|around|approx|approximately|early|mid|late|spring|summer|fall|"
                         "autumn|winter)(?:\\.\\s*|(?:\\s+of)?[\\s-]+))*");
    const QString ordinal = QStringLiteral("(?:st|nd|rd|th)?");
    // Takes in the end of a day range without capturing it, so "june 3-5, 1960" gives June 3.
    const QString dayRange = QStringLiteral("(?:\\s*(?:-|to|&|and)\\s*\\d{1,2}(?:st|nd|rd|th)?)?");

    // Four digits land in the group y, an apostrophe and two digits in yy; the suffix can keep the
    // group names unique within a pattern. The lookahead refuses "1950's", which is a decade.
    QString yearExpression(const QString& suffix)
    {
        return QStringLiteral("(?:(?<y%1>\\d{4})|'(?<yy%1>\\d{2}))(?![\\d'])").arg(suffix);
    }

    int rankOf(VXDateGranularity granularity)
    {
        switch (granularity) {
        case VXDateGranularity::Decade:
            return 0;
        case VXDateGranularity::Year:
            return 1;
        case VXDateGranularity::Month:
            return 2;
        case VXDateGranularity::Day:
            return 3;
        }
        return 0;
    }

    // Every two-digit year falls in the 1900s: "'72" is 1972 and "'05" is 1905.
    int twoDigitYear(int yy)
    {
        return 1900 + yy;
    }

    std::optional<int> yearOf(const QRegularExpressionMatch& match, const QString& suffix = {})
    {
        const QString four = match.captured(QStringLiteral("y") + suffix);
        if (!four.isEmpty()) {
            return four.toInt();
        }
        const QString two = match.captured(QStringLiteral("yy") + suffix);
        if (!two.isEmpty()) {
            return twoDigitYear(two.toInt());
        }
        return std::nullopt;
    }

    struct Holiday {
        QString expression;
        std::function<QDate(int)> dateIn;
    };

    // The order matters. "christmas eve 1959" also fits the plain christmas entry, with "eve" as a
    // word in between, which gives December 25 with the same start and rank; best() keeps the
    // first of equals, so the longer name must come earlier. The same holds for New Year's Eve and
    // Easter Monday. The patterns keep pointers to these entries, so the list must stay unchanged
    // once built.
    const std::vector<Holiday>& holidays()
    {
        // Weekdays run from Monday as 1 to Sunday as 7, so (y, 11, 4, 4) is the fourth Thursday of
        // November and (y, 5, 1, -1) the last Monday of May.
        static const std::vector<Holiday> list = {
            { QStringLiteral("christmas eve|xmas eve"), [](int y) { return QDate(y, 12, 24); } },
            { QStringLiteral("christmas day|christmas|x-?mas"), [](int y) { return QDate(y, 12, 25); } },
            { QStringLiteral("boxing day"), [](int y) { return QDate(y, 12, 26); } },
            { QStringLiteral("new year'?s eve|new years eve|sylvester"), [](int y) { return QDate(y, 12, 31); } },
            { QStringLiteral("new year'?s day|new year'?s|new years"), [](int y) { return QDate(y, 1, 1); } },
            { QStringLiteral("fourth of july|4th of july|independence day"), [](int y) { return QDate(y, 7, 4); } },
            { QStringLiteral("hallowe'?en"), [](int y) { return QDate(y, 10, 31); } },
            { QStringLiteral("(?:st\\.? )?valentine'?s day|valentines day"), [](int y) { return QDate(y, 2, 14); } },
            { QStringLiteral("st\\.? patrick'?s day|saint patrick'?s day"), [](int y) { return QDate(y, 3, 17); } },
            { QStringLiteral("veterans day|armistice day"), [](int y) { return QDate(y, 11, 11); } },
            { QStringLiteral("good friday"), [](int y) { return easterSunday(y).addDays(-2); } },
            { QStringLiteral("palm sunday"), [](int y) { return easterSunday(y).addDays(-7); } },
            { QStringLiteral("easter monday"), [](int y) { return easterSunday(y).addDays(1); } },
            { QStringLiteral("easter sunday|easter"), [](int y) { return easterSunday(y); } },
            { QStringLiteral("thanksgiving day|thanksgiving"), [](int y) { return nthWeekdayOfMonth(y, 11, 4, 4); } },
            { QStringLiteral("mother'?s day"), [](int y) { return nthWeekdayOfMonth(y, 5, 7, 2); } },
            { QStringLiteral("father'?s day"), [](int y) { return nthWeekdayOfMonth(y, 6, 7, 3); } },
            { QStringLiteral("memorial day"), [](int y) { return nthWeekdayOfMonth(y, 5, 1, -1); } },
            { QStringLiteral("labou?r day"), [](int y) { return nthWeekdayOfMonth(y, 9, 1, 1); } },
        };
        return list;
    }

    // Words around a bare four-digit number that make it an address, a count or an amount.
    const QSet<QString>& numberBeforeWords()
    {
        static const QSet<QString> words = { "room", "rm", "route", "rt", "rte", "highway", "hwy", "apt", "apartment",
            "suite", "no", "number", "box", "page", "pp", "p", "flight", "unit", "lot", "pier", "platform", "gate",
            "bus", "car", "train", "tel", "phone", "zip", "exit", "interstate", "i", "model", "engine", "locomotive",
            "serial", "ward", "bed", "block", "plot", "grave", "row", "seat", "pew" };
        return words;
    }

    const QSet<QString>& numberAfterWords()
    {
        static const QSet<QString> words = { "st", "street", "ave", "avenue", "rd", "road", "blvd", "boulevard", "ln",
            "lane", "dr", "drive", "ct", "court", "pl", "place", "way", "hwy", "highway", "terrace", "miles", "mi",
            "km", "kilometers", "feet", "ft", "foot", "meters", "m", "lbs", "lb", "pounds", "dollars", "people", "kids",
            "men", "women", "cars", "times", "hp", "cc", "acres", "sq", "yards", "yds", "guests", "votes", "copies",
            "pieces", "head", "cattle", "sheep", "gallons", "tons" };
        return words;
    }

    // The word right before a number, over blanks and an abbreviation's period ("Rm. 1204"); none
    // across other marks ("the pier, 1953").
    QString wordBefore(const QString& folded, int position)
    {
        int end = position;
        while (
            end > 0 && (folded[end - 1].isSpace() || folded[end - 1] == QChar('.') || folded[end - 1] == QChar('#'))) {
            --end;
        }
        int start = end;
        while (start > 0 && folded[start - 1].isLetter()) {
            --start;
        }
        return folded.mid(start, end - start);
    }

    // Whether a street word ("1950 Elm St.") follows within three words, without punctuation.
    bool streetFollows(const QString& folded, int position)
    {
        static const QSet<QString> streets = { "st", "street", "ave", "avenue", "rd", "road", "blvd", "boulevard", "ln",
            "lane", "dr", "drive", "ct", "court", "pl", "way", "terrace", "hwy", "highway" };
        // For "1950 elm st." the first round reads "elm" and the second finds "st". A comma, a
        // digit or the end of the text gives an empty word and stops the search, so "1950, elm st"
        // stays a year.
        for (int word = 0; word < 3; ++word) {
            while (position < folded.size() && folded[position] == QChar(' ')) {
                ++position;
            }
            const int start = position;
            while (position < folded.size() && folded[position].isLetter()) {
                ++position;
            }
            if (position == start) {
                return false;
            }
            if (streets.contains(folded.mid(start, position - start))) {
                return true;
            }
        }
        return false;
    }

    QString wordAfter(const QString& folded, int position)
    {
        int start = position;
        while (start < folded.size() && folded[start].isSpace()) {
            ++start;
        }
        int end = start;
        while (end < folded.size() && folded[end].isLetter()) {
            ++end;
        }
        return folded.mid(start, end - start);
    }

    QString monthAlternatives(const DateRules& rules)
    {
        QStringList names;
        for (const QStringList& month : rules.monthNames) {
            for (const QString& name : month) {
                if (!name.isEmpty()) {
                    names.append(QRegularExpression::escape(name));
                }
            }
        }
        // Longest first, since alternatives are tried in their order: "march" goes ahead of its
        // own beginning "mar".
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
        return names.join(QChar('|'));
    }

    // With Unicode properties, \w and \b treat accented letters as letters, which matters for
    // month names outside English. No case option is set, so the patterns, written in lower case,
    // rely on the folded text. optimize() compiles here instead of during a search.
    QRegularExpression compiled(const QString& pattern)
    {
        QRegularExpression expression(pattern, QRegularExpression::UseUnicodePropertiesOption);
        expression.optimize();
        return expression;
    }

    // The position is the value: decades() adds ten years per place to 1920, so "fifties" at index
    // 3 is 1950 and no name may be moved or left out.
    const QStringList& decadeNames()
    {
        static const QStringList names
            = { "twenties", "thirties", "forties", "fifties", "sixties", "seventies", "eighties", "nineties" };
        return names;
    }

    // The position is the number here too, apart from "a" at 0, which relative() raises to 1.
    const QStringList& countWords()
    {
        static const QStringList counts
            = { "a", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten" };
        return counts;
    }

}

// Every expression the recogniser uses, compiled once for its rules.
struct DatePatterns {
    explicit DatePatterns(const DateRules& rules)
    {
        for (std::size_t month = 0; month < rules.monthNames.size(); ++month) {
            for (const QString& name : rules.monthNames[month]) {
                if (!name.isEmpty()) {
                    // Stored from 1, as QDate counts months, which leaves 0 for an unknown name. A
                    // name listed under two months keeps the later one.
                    monthByName.insert(name, int(month) + 1);
                }
            }
        }
        const QString month = monthAlternatives(rules);
        // Without month names the alternation would be empty and match an empty text, so the month
        // patterns are not built and best() skips their searches.
        hasMonths = !month.isEmpty();
        // The second separator must repeat the first, so "1959-12/24" is no date. The lookbehind
        // keeps a match from starting inside a longer number or date.
        isoDay = compiled(
            QStringLiteral("(?<![\\d/.-])(?<y>\\d{4})(?<sep>[-/.])(?<m>\\d{1,2})\\k<sep>(?<d>\\d{1,2})(?!\\d)"));
        numericDay = compiled(QStringLiteral(
            "(?<![\\d/.-])(?<a>\\d{1,2})(?<sep>[-/.])(?<b>\\d{1,2})\\k<sep>(?<c>\\d{4}|\\d{2})(?!\\d)(?![/-]\\d)"));
        // A following hyphen is refused, so the front of "1959-12-24" does not count as a month as
        // well.
        isoMonth = compiled(QStringLiteral("(?<![\\d/.-])(?<y>\\d{4})-(?<m>\\d{2})(?![\\d-])"));
        // Finds nothing in "12/24/59": "12/24" is followed by a slash and "24/59" is preceded by
        // one.
        numericMonth = compiled(QStringLiteral("(?<![\\d/.-])(?<m>\\d{1,2})/(?<y>\\d{4}|\\d{2})(?![\\d/])"));
        if (hasMonths) {
            dayMonthYear = compiled(
                QStringLiteral("\\b(?:the\\s+)?(?<d>\\d{1,2})%1\\.?%2\\s+(?:of\\s+)?(?<mon>%3)\\.?,?\\s+(?:of\\s+)?%4")
                    .arg(ordinal, dayRange, month, yearExpression({})));
            monthDayYear = compiled(QStringLiteral("\\b(?<mon>%1)\\.?\\s+(?:the\\s+)?(?<d>\\d{1,2})%2%3,?\\s+%4")
                                        .arg(month, ordinal, dayRange, yearExpression({})));
            // A pair such as "june/july 1955" is dated by its first month; the second is matched
            // but not captured.
            monthYear = compiled(QStringLiteral(
                "%1\\b(?<mon>%2)\\.?(?:\\s*(?:-|to|through|thru|/|or|&|and)\\s*(?:%2)\\.?)?,?\\s+(?:of\\s+)?%3")
                                     .arg(qualifier, month, yearExpression({})));
            monthShortYear = compiled(
                QStringLiteral("\\b(?<mon>%1)\\.?,?\\s+(?<yy>3[2-9]|[4-9]\\d)(?![\\d'])(?!\\s*(?:st|nd|rd|th)\\b)")
                    .arg(month));
        }
        // Up to three words may stand between holiday and year, as few as possible being taken: in
        // "christmas at grandma's 1959" the group between holds " at grandma's".
        for (const Holiday& day : holidays()) {
            holidayPatterns.push_back({ compiled(QStringLiteral(
                                            "\\b(?:%1)\\b(?<between>(?:\\s+[a-z']+){0,3}?),?\\s+(?:of\\s+)?%2")
                                                     .arg(day.expression, yearExpression({}))),
                compiled(QStringLiteral("(?<![\\w'])%1\\s+(?:%2)\\b").arg(yearExpression({}), day.expression)), &day });
        }
        decade = compiled(QStringLiteral("%1(?:the\\s+)?(?<![\\w'$#])(?<dec>1[5-9]\\d0|20\\d0)'?s\\b").arg(qualifier));
        shortDecade = compiled(QStringLiteral("%1(?:the\\s+)?(?<![\\w'])'(?<dd>\\d)0'?s\\b").arg(qualifier));
        theDecade = compiled(QStringLiteral("\\bthe\\s+(?:early\\s+|mid\\s+|late\\s+)?'?(?<dd>[1-9])0'?s\\b"));
        decadeWord = compiled(QStringLiteral("\\bthe\\s+(?:early\\s+|mid\\s+|late\\s+)?(?<word>%1)\\b")
                                  .arg(decadeNames().join(QChar('|'))));
        // The marks refused on either side keep out amounts and parts of longer numbers: "$1950",
        // "12,1950", "1950.75" and "1950/3" give no year.
        plainYear = compiled(
            QStringLiteral("%1(?<![\\w$#,/'-])(?<!\\d\\.)(?<y>\\d{4})(?!\\w)(?![.,:]\\d)(?!/\\d)").arg(qualifier));
        shortYear = compiled(QStringLiteral("%1(?<![\\w'])'(?<yy>\\d{2})(?![\\w'])").arg(qualifier));
        relative = compiled(QStringLiteral(
            "\\b(?:(?<word>today|yesterday|this year|last year|this month|last month)|(?<n>\\d{1,2}|%1) years? ago)\\b")
                                .arg(countWords().join(QChar('|'))));
    }

    struct HolidayPatterns {
        QRegularExpression before; // "Christmas 1959", "Easter Sunday, 1956"
        QRegularExpression after;  // "'72 Christmas"
        const Holiday* holiday;
    };

    QHash<QString, int> monthByName;
    bool hasMonths = false;
    QRegularExpression isoDay, numericDay, isoMonth, numericMonth;
    QRegularExpression dayMonthYear, monthDayYear, monthYear, monthShortYear;
    std::vector<HolidayPatterns> holidayPatterns;
    QRegularExpression decade, shortDecade, theDecade, decadeWord;
    QRegularExpression plainYear, shortYear, relative;
};

namespace {

    // Serves one text and one call of best(), since the candidates pile up in its members. It
    // holds the rules and patterns by reference, so both must outlive it.
    class Finder {
    public:
        Finder(const QString& text, const DateRules& rules, const DatePatterns& patterns)
            : folded_(foldText(text))
            , rules_(rules)
            , patterns_(patterns)
        {
        }

        std::optional<FoundDate> best()
        {
            // The order of the searches decides only between candidates of equal rank and start,
            // where the one found first stays.
            isoDay();
            numericDay();
            isoMonth();
            numericMonth();
            if (patterns_.hasMonths) {
                dayMonthYear();
                monthDayYear();
                monthYear();
                monthShortYear();
            }
            holiday();
            decades();
            plainYears();
            relative();
            // Must wait until the searches are done, because one search may find a year whose
            // impossible date is recorded by another.
            std::erase_if(found_, [this](const FoundDate& date) { return insideImpossibleDate(date); });
            if (found_.empty()) {
                return std::nullopt;
            }
            // The better candidate counts as the smaller one. In "1950 to june 3, 1952" the day
            // wins over the earlier year.
            return *std::min_element(found_.begin(), found_.end(), [](const FoundDate& a, const FoundDate& b) {
                const int rankA = rankOf(a.granularity);
                const int rankB = rankOf(b.granularity);
                return rankA != rankB ? rankA > rankB : a.start < b.start;
            });
        }

    private:
        void each(const QRegularExpression& expression, const std::function<void(const QRegularExpressionMatch&)>& read)
        {
            auto it = expression.globalMatch(folded_);
            while (it.hasNext()) {
                read(it.next());
            }
        }

        // Words that name a day or month that does not exist ("Feb 30, 2019") give no date, and
        // neither does a part of them (the year alone).
        bool insideImpossibleDate(const FoundDate& date) const
        {
            // Only a date wholly inside counts: "feb 30, 2019" covers 0 to 12 and its year 8 to
            // 12, so the year goes, while a date that merely overlaps stays.
            return std::any_of(impossible_.begin(), impossible_.end(), [&date](const std::pair<int, int>& span) {
                return date.start >= span.first && date.end <= span.second;
            });
        }

        void add(QDate date, VXDateGranularity granularity, const QRegularExpressionMatch& match)
        {
            // Must come before the year check: an invalid QDate reports year 0 and would be
            // dropped without leaving its span.
            if (!date.isValid()) {
                impossible_.emplace_back(match.capturedStart(), match.capturedEnd());
                return;
            }
            // A real date out of range is left out without a span, so it does not take other
            // readings within it along.
            if (date.year() < 1800 || date.year() > rules_.latestYear) {
                return;
            }
            // Only the holiday expressions have words in between; elsewhere the group is absent (-1).
            found_.push_back({ date, granularity, match.capturedStart(), match.capturedEnd(),
                std::max(match.capturedStart(u"between"), 0), std::max(match.capturedEnd(u"between"), 0) });
        }

        int monthNamed(const QString& name) const { return patterns_.monthByName.value(name, 0); }

        void isoDay()
        {
            each(patterns_.isoDay, [this](const QRegularExpressionMatch& m) {
                add(QDate(m.captured(u"y").toInt(), m.captured(u"m").toInt(), m.captured(u"d").toInt()),
                    VXDateGranularity::Day, m);
            });
        }

        void numericDay()
        {
            each(patterns_.numericDay, [this](const QRegularExpressionMatch& m) {
                const int a = m.captured(u"a").toInt();
                const int b = m.captured(u"b").toInt();
                const QString yearText = m.captured(u"c");
                // Here a is the year: "59/12/24" becomes December 24, 1959. With four digits at
                // the end the year is plainly last, and the code below reads the month first.
                if (rules_.order == NumericOrder::YearMonthDay && yearText.size() == 2) {
                    add(QDate(twoDigitYear(a), b, yearText.toInt()), VXDateGranularity::Day, m);
                    return;
                }
                const int year = yearText.size() == 2 ? twoDigitYear(yearText.toInt()) : yearText.toInt();
                const bool dayFirst = rules_.order == NumericOrder::DayMonthYear;
                QDate date = dayFirst ? QDate(year, b, a) : QDate(year, a, b);
                // When the preferred order gives no date the other is tried: "24/12/1959" read
                // month first has no month 24 and becomes December 24. A text valid both ways,
                // such as "3/4/1959", follows the rules.
                if (!date.isValid()) {
                    date = dayFirst ? QDate(year, a, b) : QDate(year, b, a);
                }
                add(date, VXDateGranularity::Day, m);
            });
        }

        void isoMonth()
        {
            each(patterns_.isoMonth, [this](const QRegularExpressionMatch& m) {
                // Day 1 stands in for the whole month; the granularity tells it apart from a real
                // first of the month.
                add(QDate(m.captured(u"y").toInt(), m.captured(u"m").toInt(), 1), VXDateGranularity::Month, m);
            });
        }

        void numericMonth()
        {
            each(patterns_.numericMonth, [this](const QRegularExpressionMatch& m) {
                const QString yearText = m.captured(u"y");
                const int year = yearText.size() == 2 ? twoDigitYear(yearText.toInt()) : yearText.toInt();
                add(QDate(year, m.captured(u"m").toInt(), 1), VXDateGranularity::Month, m);
            });
        }

        void dayMonthYear()
        {
            each(patterns_.dayMonthYear, [this](const QRegularExpressionMatch& m) {
                add(QDate(yearOf(m).value_or(0), monthNamed(m.captured(u"mon")), m.captured(u"d").toInt()),
                    VXDateGranularity::Day, m);
            });
        }

        void monthDayYear()
        {
            each(patterns_.monthDayYear, [this](const QRegularExpressionMatch& m) {
                add(QDate(yearOf(m).value_or(0), monthNamed(m.captured(u"mon")), m.captured(u"d").toInt()),
                    VXDateGranularity::Day, m);
            });
        }

        void monthYear()
        {
            each(patterns_.monthYear, [this](const QRegularExpressionMatch& m) {
                add(QDate(yearOf(m).value_or(0), monthNamed(m.captured(u"mon")), 1), VXDateGranularity::Month, m);
            });
        }

        // "Aug 52": a month and a number that cannot be a day is a month and a two-digit year.
        void monthShortYear()
        {
            each(patterns_.monthShortYear, [this](const QRegularExpressionMatch& m) {
                add(QDate(twoDigitYear(m.captured(u"yy").toInt()), monthNamed(m.captured(u"mon")), 1),
                    VXDateGranularity::Month, m);
            });
        }

        void holiday()
        {
            for (const DatePatterns::HolidayPatterns& patterns : patterns_.holidayPatterns) {
                const auto read = [this, &patterns](const QRegularExpressionMatch& m) {
                    if (const auto year = yearOf(m)) {
                        add(patterns.holiday->dateIn(*year), VXDateGranularity::Day, m);
                    }
                };
                each(patterns.before, read);
                each(patterns.after, read);
            }
        }

        void decades()
        {
            each(patterns_.decade, [this](const QRegularExpressionMatch& m) {
                add(QDate(m.captured(u"dec").toInt(), 1, 1), VXDateGranularity::Decade, m);
            });
            each(patterns_.shortDecade, [this](const QRegularExpressionMatch& m) {
                // The group holds only the tens digit: "'50s" gives 5, then 50, then 1950.
                add(QDate(twoDigitYear(m.captured(u"dd").toInt() * 10), 1, 1), VXDateGranularity::Decade, m);
            });
            each(patterns_.theDecade, [this](const QRegularExpressionMatch& m) {
                add(QDate(twoDigitYear(m.captured(u"dd").toInt() * 10), 1, 1), VXDateGranularity::Decade, m);
            });
            each(patterns_.decadeWord, [this](const QRegularExpressionMatch& m) {
                const int index = int(decadeNames().indexOf(m.captured(u"word")));
                add(QDate(1920 + 10 * index, 1, 1), VXDateGranularity::Decade, m);
            });
        }

        void plainYears()
        {
            each(patterns_.plainYear, [this](const QRegularExpressionMatch& m) {
                // Taken from the year group, not from the whole match, which may begin with a
                // qualifier such as "circa".
                const int yearStart = m.capturedStart(u"y");
                // Left out without recording a span: "room 1910", "1950 people" and "1950 elm st"
                // hold ordinary numbers, not impossible dates.
                if (numberBeforeWords().contains(wordBefore(folded_, yearStart))
                    || numberAfterWords().contains(wordAfter(folded_, m.capturedEnd(u"y")))
                    || streetFollows(folded_, m.capturedEnd(u"y"))) {
                    return;
                }
                add(QDate(m.captured(u"y").toInt(), 1, 1), VXDateGranularity::Year, m);
            });
            each(patterns_.shortYear, [this](const QRegularExpressionMatch& m) {
                add(QDate(twoDigitYear(m.captured(u"yy").toInt()), 1, 1), VXDateGranularity::Year, m);
            });
        }

        void relative()
        {
            if (!rules_.referenceDate) {
                return;
            }
            const QDate today = *rules_.referenceDate;
            each(patterns_.relative, [this, &today](const QRegularExpressionMatch& m) {
                const QString word = m.captured(u"word");
                if (word == u"today") {
                    add(today, VXDateGranularity::Day, m);
                } else if (word == u"yesterday") {
                    add(today.addDays(-1), VXDateGranularity::Day, m);
                } else if (word == u"this year") {
                    add(QDate(today.year(), 1, 1), VXDateGranularity::Year, m);
                } else if (word == u"last year") {
                    add(QDate(today.year() - 1, 1, 1), VXDateGranularity::Year, m);
                } else if (word == u"this month") {
                    add(QDate(today.year(), today.month(), 1), VXDateGranularity::Month, m);
                } else if (word == u"last month") {
                    // addMonths() takes January back to December of the year before, and cuts a
                    // day the shorter month lacks to its last day, so March 31 does lead to
                    // February.
                    const QDate previous = today.addMonths(-1);
                    add(QDate(previous.year(), previous.month(), 1), VXDateGranularity::Month, m);
                } else {
                    const QString count = m.captured(u"n");
                    bool numeric = false;
                    int years = count.toInt(&numeric);
                    if (!numeric) {
                        // indexOf() gives 0 for "a", raised to 1, and 3 for "three". With a
                        // reference date in 1990, "three years ago" is the year 1987.
                        years = std::max<int>(1, int(countWords().indexOf(count)));
                    }
                    add(QDate(today.year() - years, 1, 1), VXDateGranularity::Year, m);
                }
            });
        }

        // The spans in found_ and impossible_ are positions in this folded text, with the end
        // exclusive.
        QString folded_;
        const DateRules& rules_;
        const DatePatterns& patterns_;
        std::vector<FoundDate> found_;
        std::vector<std::pair<int, int>> impossible_;
    };

}

// The patterns are built from the member rules_, as the parameter has been moved from by then;
// rules_ therefore has to be initialised before patterns_.
DateRecognizer::DateRecognizer(DateRules rules)
    : rules_(std::move(rules))
    , patterns_(std::make_shared<const DatePatterns>(rules_))
{
}

std::optional<FoundDate> DateRecognizer::find(const QString& text) const
{
    return Finder(text, rules_, *patterns_).best();
}

// Expects a word that is already folded and compares it whole. The list is fixed and does not
// follow the month names in DateRules.
bool isDateWord(const QString& foldedWord)
{
    static const QSet<QString> words = { "january", "february", "march", "april", "may", "june", "july", "august",
        "september", "october", "november", "december", "jan", "feb", "mar", "apr", "jun", "jul", "aug", "sep", "sept",
        "oct", "nov", "dec", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday", "spring",
        "summer", "fall", "autumn", "winter", "christmas", "xmas", "easter", "thanksgiving", "halloween", "valentine",
        "circa", "ca", "abt", "early", "mid", "late", "today", "yesterday" };
    return words.contains(foldedWord);
}

// The anonymous Gregorian computus in whole numbers. For 1956: a = 18, h = 6, l = 4 and m = 0, so
// the sum 124 gives month 4 and day 1, April 1.
QDate easterSunday(int year)
{
    const int a = year % 19;
    const int b = year / 100;
    const int c = year % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    // Days from March 21 to the paschal full moon, 0 to 29.
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    // Days from the day after that full moon to the next Sunday, 0 to 6; the 32 keeps the left
    // side from going negative.
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    // 114 is 3 * 31 + 21, so an offset of 0 comes out as March 22.
    const int month = (h + l - 7 * m + 114) / 31;
    const int day = (h + l - 7 * m + 114) % 31 + 1;
    return QDate(year, month, day);
}

// A positive nth counts from the start of the month, a negative one from its end. The result is
// not checked against the month, so nth must be one the month has, and not 0.
QDate nthWeekdayOfMonth(int year, int month, int weekday, int nth)
{
    if (nth > 0) {
        const QDate first(year, month, 1);
        // Adding 7 keeps the remainder from going negative. November 1959 begins on a Sunday: (4 -
        // 7 + 7) % 7 = 4 gives Thursday the 5th, and nth 4 adds 21 days, the 26th.
        const int offset = (weekday - first.dayOfWeek() + 7) % 7;
        return first.addDays(offset + 7 * (nth - 1));
    }
    const QDate last = QDate(year, month, 1).addMonths(1).addDays(-1);
    const int offset = (last.dayOfWeek() - weekday + 7) % 7;
    // May 31, 1959 is a Sunday: the way back to Monday is (7 - 1 + 7) % 7 = 6 days, and nth -1
    // takes off no further weeks, giving May 25.
    return last.addDays(-offset - 7 * (-nth - 1));
}

}
