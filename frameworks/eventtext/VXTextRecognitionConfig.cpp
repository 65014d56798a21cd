/*
 * Derives from a language tag what the parsers need: date rules, a home country and a place
 * lookup. ICU supplies the numeric date order and month names, while the reference date and a
 * custom lookup can be set by the caller. The mutex guards those two settings; the service numbers
 * are atomic instead. Parsers and detectors take the rules when they are created, so later changes
 * here reach only those made afterwards.
 */
#include "eventtext/VXTextRecognitionConfig.h"

#include "eventtext/DateRecognizer.h"
#include "eventtext/TextTokens.h"
#include "eventtext/VXPlaceTable.h"

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

namespace {

icu::Locale localeFor(const QString& language)
{
    // ICU separates the parts of a locale name with underscores, so "en-US" is passed as "en_US".
    return icu::Locale::createCanonical(language.trimmed().replace(QChar('-'), QChar('_')).toUtf8().constData());
}

eventtext::NumericOrder numericOrderOf(const icu::Locale& locale)
{
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
    // Also null when ICU returned no format at all, so this one check covers both failures.
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
    if (simple == nullptr) {
        return eventtext::NumericOrder::MonthDayYear;
    }
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(pattern.getBuffer()), pattern.length());
    // The order is read from where each field first appears in the short pattern: "dd.MM.yy" has
    // the day at 0 and the month at 3, giving DayMonthYear, while "M/d/yy" has the month first. A
    // field that is absent gives -1, which the comparisons below must exclude.
    const int day = text.indexOf(QChar('d'));
    const int month = text.indexOf(QChar('M'));
    const int year = text.indexOf(QChar('y'));
    if (year >= 0 && year < month && year < day) {
        return eventtext::NumericOrder::YearMonthDay;
    }
    return day >= 0 && month >= 0 && day < month ? eventtext::NumericOrder::DayMonthYear
                                                 : eventtext::NumericOrder::MonthDayYear;
}

// Adds to what is already there, so it can be called for several locales in turn. names must hold
// at least twelve lists; on an ICU failure they stay unchanged.
void addMonthNames(const icu::Locale& locale, std::vector<QStringList>& names)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(locale, status);
    if (U_FAILURE(status)) {
        return;
    }
    // Some languages inflect a month's name when it stands beside a day, so both contexts are
    // needed.
    for (auto context : { icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::STANDALONE }) {
        for (auto width : { icu::DateFormatSymbols::WIDE, icu::DateFormatSymbols::ABBREVIATED }) {
            int32_t count = 0;
            const icu::UnicodeString* months = symbols.getMonths(count, context, width);
            // ICU can report a thirteenth month for some calendars, which would run past the
            // twelve lists.
            for (int32_t i = 0; i < count && i < 12; ++i) {
                QString name = eventtext::foldText(
                    QString::fromUtf16(reinterpret_cast<const char16_t*>(months[i].getBuffer()), months[i].length()));
                // Periods go before the length and duplicate checks, so "jan." is stored as "jan".
                // A name that is the same in both widths, such as "may", is added once.
                while (name.endsWith(QChar('.'))) {
                    name.chop(1);
                }
                if (name.size() >= 3 && !names[std::size_t(i)].contains(name)) {
                    names[std::size_t(i)].append(name);
                }
            }
        }
    }
}

}

std::shared_ptr<VXTextRecognitionConfig> VXTextRecognitionConfig::localConfigurationUsingLanguage(
    const QString& language)
{
    if (language.trimmed().isEmpty()) {
        return nullptr;
    }
    const icu::Locale locale = localeFor(language);
    // A tag without a language part gives no configuration.
    if (locale.isBogus() || QString::fromLatin1(locale.getLanguage()).isEmpty()) {
        return nullptr;
    }
    return std::make_shared<VXTextRecognitionConfig>(language.trimmed());
}

VXTextRecognitionConfig::VXTextRecognitionConfig(QString language)
    : language_(std::move(language))
{
}

void VXTextRecognitionConfig::updateEventParserServiceProvider(int service)
{
    eventParserService_ = service;
}

void VXTextRecognitionConfig::updateGeocoderServiceProvider(int service)
{
    geocoderService_ = service;
}

void VXTextRecognitionConfig::setPlaceLookup(std::shared_ptr<const VXPlaceLookup> lookup)
{
    std::lock_guard lock(mutex_);
    placeLookup_ = std::move(lookup);
}

std::shared_ptr<const VXPlaceLookup> VXTextRecognitionConfig::placeLookup() const
{
    {
        std::lock_guard lock(mutex_);
        // A lookup that was set wins over the built-in table; setting a null one brings the table
        // back. The inner block releases the lock before forLanguage, which takes its own mutex
        // and may have to build a table.
        if (placeLookup_) {
            return placeLookup_;
        }
    }
    return VXPlaceTable::forLanguage(language_);
}

QString VXTextRecognitionConfig::homeCountry() const
{
    // Empty when the language names no region: "en-US" gives "US", "en" gives nothing.
    return QString::fromLatin1(localeFor(language_).getCountry());
}

void VXTextRecognitionConfig::setReferenceDate(std::optional<QDate> date)
{
    std::lock_guard lock(mutex_);
    referenceDate_ = date;
}

eventtext::DateRules VXTextRecognitionConfig::dateRules() const
{
    const icu::Locale locale = localeFor(language_);
    eventtext::DateRules rules;
    rules.order = numericOrderOf(locale);
    rules.monthNames.resize(12);
    // English names are understood whatever the language; the language's own are added after them.
    addMonthNames(icu::Locale::getEnglish(), rules.monthNames);
    // Index 8 is September, as the lists count from 0.
    rules.monthNames[8].append(QStringLiteral("sept"));
    addMonthNames(locale, rules.monthNames);
    // Taken only now, so the ICU work above doesn't hold up other threads.
    std::lock_guard lock(mutex_);
    rules.referenceDate = referenceDate_;
    // A reference date in 1990 makes 1990 the latest year; without one it is the current year at
    // the time of this call.
    rules.latestYear = (referenceDate_ ? *referenceDate_ : QDate::currentDate()).year();
    return rules;
}

QString VXTextRecognitionConfig::description() const
{
    return QStringLiteral("<VXTextRecognitionConfig language: %1, event parser service: %2, geocoder service: %3>")
        .arg(language_)
        .arg(eventParserService_.load())
        .arg(geocoderService_.load());
}
