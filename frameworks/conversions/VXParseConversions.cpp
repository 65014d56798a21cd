/*
 * Turns semicolon-separated text into word lists, number lists and key-to-number tables, and words
 * the warning for a failed typed lookup in a dictionary. The number list is built on the word
 * list, and both number conversions read digits through one helper that answers 0 when there is no
 * number, so each of them decides for itself what a zero means. Nothing is kept between calls.
 */
#include "conversions/VXParseConversions.h"

#include <QDebug>

#include <limits>

namespace {

// The leading decimal integer after optional white space, with an optional sign; 0 when the text
// does not begin with one. Values beyond 64 bits are clamped.
qint64 leadingIntegerValue(const QString& text)
{
    qsizetype at = 0;
    while (at < text.size() && text.at(at).isSpace()) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text.at(at) == QLatin1Char('+') || text.at(at) == QLatin1Char('-'))) {
        negative = text.at(at) == QLatin1Char('-');
        ++at;
    }
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    qint64 magnitude = 0;
    bool clamped = false;
    for (; at < text.size() && text.at(at) >= QLatin1Char('0') && text.at(at) <= QLatin1Char('9'); ++at) {
        const int digit = text.at(at).unicode() - '0';
        // Tested before multiplying, so the sum cannot overflow: at 922337203685477580 a next
        // digit 7 still fits, while 8 clamps.
        if (magnitude > (largest - digit) / 10) {
            clamped = true;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (clamped) {
        return negative ? std::numeric_limits<qint64>::min() : largest;
    }
    return negative ? -magnitude : magnitude;
}

QString dictionaryText(const QVariantMap& dictionary)
{
    QString text;
    QDebug(&text).nospace() << dictionary;
    return text;
}

QString foundClassName(const QVariant* found)
{
    if (found == nullptr || found->typeName() == nullptr) {
        return QStringLiteral("(null)");
    }
    // For a QObject pointer this names the class of the live object, not the declared pointer
    // type; a null pointer falls through to the type name.
    if (QMetaType::typeFlags(found->userType()).testFlag(QMetaType::PointerToQObject)) {
        if (const QObject* object = found->value<QObject*>()) {
            return QString::fromLatin1(object->metaObject()->className());
        }
    }
    return QString::fromLatin1(found->typeName());
}

} // namespace

std::optional<QStringList> VXParseConversions::wordsUsingStringsList(const std::optional<QString>& text)
{
    if (!text) {
        return std::nullopt;
    }
    return text->split(QLatin1Char(';'));
}

std::optional<std::vector<qint64>> VXParseConversions::numbersUsingStringsList(const std::optional<QString>& text)
{
    const std::optional<QStringList> words = wordsUsingStringsList(text);
    if (!words) {
        return std::nullopt;
    }
    std::vector<qint64> numbers;
    for (const QString& word : *words) {
        const qint64 value = leadingIntegerValue(word);
        if (value != 0) {
            numbers.push_back(value);
        }
    }
    if (numbers.empty()) {
        return std::nullopt;
    }
    return numbers;
}

QHash<QString, qint64> VXParseConversions::pairsUsingStrings(const QString& text)
{
    QHash<QString, qint64> pairs;
    for (const QString& item : text.split(QLatin1Char(';'))) {
        const QStringList parts = item.split(QLatin1Char(':'));
        if (parts.size() != 2) {
            continue;
        }
        const qint64 value = leadingIntegerValue(parts[1]);
        // The helper answers 0 both for a zero and for no number, so a zero counts only when the
        // text is exactly "0"; "a:0" is kept, "a:x" is logged.
        if (value == 0 && parts[1] != QLatin1String("0")) {
            qWarning("Failed to get object pair for string %s", qUtf8Printable(item));
            continue;
        }
        // A repeated key keeps its last number: "a:1;a:2" gives 2.
        pairs.insert(parts[0], value);
    }
    return pairs;
}

void VXParseConversions::logMissingObject(
    const QString& key, const QString& expectedClass, const QVariant* found, const QVariantMap& dictionary)
{
    // The text goes in as an argument of "%s", so a percent sign in the dictionary is not read as
    // a format.
    qWarning("%s",
        qUtf8Printable(QStringLiteral("Failed to get object for key %1              \r\n should be %2, got %3"
                                      "              \r\n using parse dictionary %4")
                           .arg(key, expectedClass, foundClassName(found), dictionaryText(dictionary))));
}
