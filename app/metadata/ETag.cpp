/*
 * Stores one tag's values and converts numbers to and from the text exchanged with exiftool. The
 * factories fill the same five optional fields, and both description methods read text through
 * stringValue(), so a tag with just a number still prints one.
 */
#include "metadata/ETag.h"

#include <charconv>
#include <cmath>

// The buffer exceeds the 24 characters a shortest round-trip double can need. The shorter of fixed
// and scientific form is chosen: 1234.5 gives "1234.5", but 100000 gives "1e+05".
QString numberText(double value)
{
    char digits[40];
    const auto result = std::to_chars(std::begin(digits), std::end(digits), value);
    return QString::fromLatin1(digits, static_cast<int>(result.ptr - digits));
}

std::optional<double> numberFromText(std::string_view text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, std::chars_format::general);
    // Trailing characters, as in "12 mm", stop the parser before the end and are refused, and
    // "1e999" is out of range. The parser does accept "inf" and "nan", so finiteness is tested
    // separately.
    if (text.empty() || result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

ETag ETag::usingName(std::optional<QString> name, std::optional<QString> desc, std::optional<QString> identifier,
    std::optional<QString> string, std::optional<double> numeric)
{
    ETag tag;
    tag.m_name = std::move(name);
    tag.m_desc = std::move(desc);
    tag.m_identifier = std::move(identifier);
    tag.m_stringValue = std::move(string);
    tag.m_numericValue = numeric;
    return tag;
}

std::optional<ETag> ETag::tagUsingName(std::optional<QString> name, std::optional<QString> desc,
    std::optional<QString> identifier, std::optional<QString> string, std::optional<double> numeric)
{
    if (!string && !numeric) {
        return std::nullopt;
    }
    return usingName(std::move(name), std::move(desc), std::move(identifier), std::move(string), numeric);
}

ETag ETag::tagUsingName(std::optional<QString> name, double numeric)
{
    return usingName(std::move(name), std::nullopt, std::nullopt, std::nullopt, numeric);
}

ETag ETag::tagUsingName(std::optional<QString> name, std::optional<QString> string)
{
    return usingName(std::move(name), std::nullopt, std::nullopt, std::move(string), std::nullopt);
}

std::optional<QString> ETag::stringValue() const
{
    if (m_stringValue) {
        return m_stringValue;
    }
    if (m_numericValue) {
        return numberText(*m_numericValue);
    }
    return std::nullopt;
}

namespace {

QString orNull(const std::optional<QString>& text)
{
    return text.value_or(QStringLiteral("(null)"));
}

}

QString ETag::description() const
{
    // The two-string arg() replaces both markers in one pass, so a "%2" inside a tag name is not
    // expanded.
    return QStringLiteral("\n<ETag name: %1, string: \"%2\">").arg(orNull(m_name), orNull(stringValue()));
}

QString ETag::fullDescription() const
{
    const QString number = m_numericValue ? numberText(*m_numericValue) : QStringLiteral("(null)");
    return QStringLiteral("\n<ETag name: %1, identifier: %2, string: \"%3\", number: %4, desccription: \"%5>\"")
        .arg(orNull(m_name), orNull(m_identifier), orNull(stringValue()), number, orNull(m_desc));
}
