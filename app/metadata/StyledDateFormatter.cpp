#include "metadata/StyledDateFormatter.h"

#include <unicode/datefmt.h>
#include <unicode/parsepos.h>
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
}

StyledDateFormatter::~StyledDateFormatter() = default;

QString StyledDateFormatter::format(const QDateTime& date) const
{
    if (!format_ || !date.isValid()) {
        return {};
    }
    icu::UnicodeString text;
    format_->format(static_cast<UDate>(date.toMSecsSinceEpoch()), text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

std::optional<QDateTime> StyledDateFormatter::parse(const QString& text) const
{
    if (!format_ || text.isEmpty()) {
        return std::nullopt;
    }
    const icu::UnicodeString input = unicodeText(text);
    icu::ParsePosition position(0);
    const UDate date = format_->parse(input, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) {
        return std::nullopt;
    }
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date));
}
