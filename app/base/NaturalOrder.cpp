#include "base/NaturalOrder.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <numeric>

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
