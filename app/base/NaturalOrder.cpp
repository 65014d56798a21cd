#include "base/NaturalOrder.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <optional>
#include <string>

namespace {

// A collator is not safe to share between threads; each thread gets its own.
const QCollator& naturalCollator()
{
    thread_local const QCollator collator = [] {
        // Qt's collator ignores numeric mode under the C locale; English sorts as ICU's root does.
        const QLocale locale
            = QLocale().language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale();
        QCollator made(locale);
        made.setNumericMode(true);
        made.setCaseSensitivity(Qt::CaseInsensitive);
        made.setIgnorePunctuation(false);
        return made;
    }();
    return collator;
}

int exactCompare(const QString& left, const QString& right)
{
    const int exact = QString::compare(left, right, Qt::CaseSensitive);
    return exact < 0 ? -1 : (exact > 0 ? 1 : 0);
}

std::vector<std::size_t> positions(std::size_t count)
{
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t(0));
    return order;
}

// Keys of printable ASCII texts that compare bytewise as the collator compares the texts, made
// without the collation library: one byte per character by the collator's own order of the single
// characters (a letter's cases alike), and a number as its digit count and its digits, leading
// zeros dropped. Only for a collation that orders such texts character by character: English,
// whose collation is the root one, as the collator shows when asked at start.
class AsciiKeys {
public:
    static std::optional<AsciiKeys> of(const QCollator& collator)
    {
        if (collator.locale().language() != QLocale::English) {
            return std::nullopt;
        }
        const auto text = [](char c) { return QString(QLatin1Char(c)); };
        const auto compare
            = [&collator](const QString& left, const QString& right) { return collator.compare(left, right); };
        if (compare(QStringLiteral("2"), QStringLiteral("10")) >= 0
            || compare(QStringLiteral("a01"), QStringLiteral("a1")) != 0
            || compare(QStringLiteral("a"), QStringLiteral("A")) != 0) {
            return std::nullopt;
        }
        // Every printable character but the digits (stood for by "1") and the capitals.
        std::vector<char> characters;
        for (char c = ' '; c <= '~'; ++c) {
            if ((c < '0' || c > '9' || c == '1') && (c < 'A' || c > 'Z')) {
                characters.push_back(c);
            }
        }
        std::stable_sort(characters.begin(), characters.end(),
            [&](char left, char right) { return compare(text(left), text(right)) < 0; });
        AsciiKeys keys;
        unsigned char rank = 0;
        for (std::size_t position = 0; position < characters.size(); ++position) {
            const char c = characters[position];
            if (compare(text(c), QString()) == 0) {
                return std::nullopt;
            }
            if (position == 0 || compare(text(characters[position - 1]), text(c)) != 0) {
                ++rank;
            }
            keys.ranks_[std::size_t(c)] = rank;
        }
        for (char c = 'A'; c <= 'Z'; ++c) {
            if (compare(text(c), text(char(c - 'A' + 'a'))) != 0) {
                return std::nullopt;
            }
            keys.ranks_[std::size_t(c)] = keys.ranks_[std::size_t(c - 'A' + 'a')];
        }
        // Every digit falls where "1" does among the other characters, and no other with it.
        for (char digit = '0'; digit <= '9'; ++digit) {
            for (const char c : characters) {
                const int against = compare(text(digit), text(c));
                if (c != '1' && (against == 0 || (against < 0) != (compare(text('1'), text(c)) < 0))) {
                    return std::nullopt;
                }
            }
        }
        keys.numberRank_ = keys.ranks_[std::size_t('1')];
        return keys;
    }

    // Appends the key of the text from `from` on; false for a text with other characters or a
    // number too long to count in a byte.
    bool append(const QString& text, int from, std::string& key) const
    {
        const QChar* character = text.constData() + from;
        const QChar* const end = text.constData() + text.size();
        while (character != end) {
            const char16_t unit = character->unicode();
            if (unit < ' ' || unit > '~') {
                return false;
            }
            if (unit < '0' || unit > '9') {
                key.push_back(char(ranks_[unit]));
                ++character;
                continue;
            }
            while (character != end && character->unicode() == '0') {
                ++character;
            }
            const QChar* const digits = character;
            while (character != end && character->unicode() >= '0' && character->unicode() <= '9') {
                ++character;
            }
            const std::ptrdiff_t count = character - digits;
            if (count > 200) {
                return false;
            }
            key.push_back(char(numberRank_));
            key.push_back(char(count));
            for (const QChar* digit = digits; digit != character; ++digit) {
                key.push_back(char(digit->unicode()));
            }
        }
        return true;
    }

private:
    std::array<unsigned char, 128> ranks_ {};
    unsigned char numberRank_ = 0;
};

const std::optional<AsciiKeys>& asciiKeys()
{
    thread_local const std::optional<AsciiKeys> keys = AsciiKeys::of(naturalCollator());
    return keys;
}

// The length of the start all texts share (a folder's path, say), which decides nothing: up to its
// last character that is no digit, so that no number is cut, and none unless it is printable ASCII.
int sharedPlainStart(const std::vector<QString>& texts)
{
    if (texts.empty()) {
        return 0;
    }
    const QString& front = texts.front();
    int shared = front.size();
    for (const QString& text : texts) {
        const QChar* const first = front.constData();
        shared = int(std::mismatch(first, first + std::min(shared, text.size()), text.constData()).first - first);
    }
    while (shared > 0 && front[shared - 1].isDigit()) {
        --shared;
    }
    const bool plain = std::all_of(front.constData(), front.constData() + shared,
        [](QChar character) { return character.unicode() >= ' ' && character.unicode() <= '~'; });
    return plain ? shared : 0;
}

// The order by ASCII keys, or nothing when a text has none.
std::optional<std::vector<std::size_t>> asciiOrderOf(const std::vector<QString>& texts)
{
    const std::optional<AsciiKeys>& ascii = asciiKeys();
    if (!ascii) {
        return std::nullopt;
    }
    const int sharedStart = sharedPlainStart(texts);
    std::size_t characters = 0;
    for (const QString& text : texts) {
        characters += std::size_t(text.size() - sharedStart);
    }
    std::string bytes;
    bytes.reserve(characters + characters / 2);
    struct Key {
        std::size_t start;
        std::size_t size;
        std::size_t position;
        // The key's first bytes as a number that orders as they do, so that most comparisons
        // need no look at the bytes.
        std::uint64_t head;
    };
    std::vector<Key> keys;
    keys.reserve(texts.size());
    for (const QString& text : texts) {
        const std::size_t start = bytes.size();
        if (!ascii->append(text, sharedStart, bytes)) {
            return std::nullopt;
        }
        keys.push_back({ start, bytes.size() - start, keys.size(), 0 });
    }
    // The part all keys share (a folder's path, say) decides nothing.
    const char* const data = bytes.data();
    std::size_t shared = keys.empty() ? 0 : keys.front().size;
    for (const Key& key : keys) {
        const char* const first = data + keys.front().start;
        const char* const own = data + key.start;
        shared = std::size_t(std::mismatch(first, first + std::min(shared, key.size), own).first - first);
    }
    for (Key& key : keys) {
        key.start += shared;
        key.size -= shared;
        for (std::size_t index = 0; index < sizeof(key.head); ++index) {
            key.head = (key.head << 8) | (index < key.size ? static_cast<unsigned char>(data[key.start + index]) : 0);
        }
    }
    std::sort(keys.begin(), keys.end(), [&](const Key& left, const Key& right) {
        if (left.head != right.head) {
            return left.head < right.head;
        }
        const int common = std::memcmp(data + left.start, data + right.start, std::min(left.size, right.size));
        if (common != 0) {
            return common < 0;
        }
        if (left.size != right.size) {
            return left.size < right.size;
        }
        const int exact = exactCompare(texts[left.position], texts[right.position]);
        return exact != 0 ? exact < 0 : left.position < right.position;
    });
    std::vector<std::size_t> order;
    order.reserve(keys.size());
    for (const Key& key : keys) {
        order.push_back(key.position);
    }
    return order;
}

}

int naturalCompare(const QString& left, const QString& right)
{
    const int collated = naturalCollator().compare(left, right);
    if (collated != 0) {
        return collated < 0 ? -1 : 1;
    }
    return exactCompare(left, right);
}

std::vector<std::size_t> naturalOrderOf(const std::vector<QString>& texts)
{
    if (std::optional<std::vector<std::size_t>> order = asciiOrderOf(texts)) {
        return std::move(*order);
    }
    // Sort keys compare as the collator compares their texts, so each text is collated once.
    const QCollator& collator = naturalCollator();
    const QCollatorSortKey emptyKey = collator.sortKey(QString());
    std::vector<QCollatorSortKey> keys;
    keys.reserve(texts.size());
    // A collator without its collation library gives every text the empty text's key; only its
    // comparison knows its order then (as it does for texts that collate as nothing at all).
    bool keysOrder = true;
    for (const QString& text : texts) {
        keys.push_back(collator.sortKey(text));
        keysOrder = keysOrder && (text.isEmpty() || keys.back().compare(emptyKey) != 0);
    }
    std::vector<std::size_t> order = positions(texts.size());
    if (!keysOrder) {
        std::stable_sort(order.begin(), order.end(),
            [&texts](std::size_t left, std::size_t right) { return naturalCompare(texts[left], texts[right]) < 0; });
        return order;
    }
    std::sort(order.begin(), order.end(), [&texts, &keys](std::size_t left, std::size_t right) {
        const int collated = keys[left].compare(keys[right]);
        if (collated != 0) {
            return collated < 0;
        }
        const int exact = exactCompare(texts[left], texts[right]);
        return exact != 0 ? exact < 0 : left < right;
    });
    return order;
}
