#pragma once

#include <QString>

#include <optional>

// One tag exchanged with the tag service: its exiftool name (no group prefix), description,
// identifier, numeric value and text value. Every field may be absent.
class ETag {
public:
    ETag() = default;

    // A record holding exactly the five values given, absent ones included.
    static ETag usingName(std::optional<QString> name, std::optional<QString> desc, std::optional<QString> identifier,
        std::optional<QString> string, std::optional<double> numeric);
    // The same, but none when both the string and the numeric value are absent.
    static std::optional<ETag> tagUsingName(std::optional<QString> name, std::optional<QString> desc,
        std::optional<QString> identifier, std::optional<QString> string, std::optional<double> numeric);
    // A record with only a name and a numeric value.
    static ETag tagUsingName(std::optional<QString> name, double numeric);
    // A record with only a name and a text value (also for an absent text).
    static ETag tagUsingName(std::optional<QString> name, std::optional<QString> string);

    const std::optional<QString>& name() const { return m_name; }
    const std::optional<QString>& desc() const { return m_desc; }
    const std::optional<QString>& identifier() const { return m_identifier; }
    const std::optional<double>& numericValue() const { return m_numericValue; }
    // The stored text; without one, the number's text form (locale-independent, shortest
    // round-trip), none when the number is absent too.
    std::optional<QString> stringValue() const;

    void setName(std::optional<QString> name) { m_name = std::move(name); }
    void setDesc(std::optional<QString> desc) { m_desc = std::move(desc); }
    void setIdentifier(std::optional<QString> identifier) { m_identifier = std::move(identifier); }
    void setNumericValue(std::optional<double> numericValue) { m_numericValue = numericValue; }
    void setStringValue(std::optional<QString> stringValue) { m_stringValue = std::move(stringValue); }

    // "\n<ETag name: N, string: \"S\">"; absent values print as "(null)".
    QString description() const;
    // The long form with identifier, number and description.
    QString fullDescription() const;

    bool operator==(const ETag& other) const = default;

private:
    std::optional<QString> m_name;
    std::optional<QString> m_desc;
    std::optional<QString> m_identifier;
    std::optional<double> m_numericValue;
    std::optional<QString> m_stringValue;
};

// The text form of a number as exchanged with exiftool: "C" locale, shortest round-trip.
QString numberText(double value);
// A number from exiftool's numeric text (the whole text, "C" locale, finite); none otherwise.
std::optional<double> numberFromText(std::string_view text);
