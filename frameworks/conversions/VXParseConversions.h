#pragma once

#include "conversions/conversions_export.h"

#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <type_traits>
#include <vector>

// Conversions of ";"-separated text lists, and a typed dictionary lookup.
class VXCONVERSIONS_EXPORT VXParseConversions {
public:
    VXParseConversions() = delete;

    // The words between the ";" (empty ones kept, nothing trimmed); none without a text.
    static std::optional<QStringList> wordsUsingStringsList(const std::optional<QString>& text);
    // The leading integers of the words, without the zeros (and words that are no number);
    // none when nothing is left.
    static std::optional<std::vector<qint64>> numbersUsingStringsList(const std::optional<QString>& text);
    // "key:number" items; an item whose number is unreadable is logged and left out, an item that
    // is no pair is left out silently.
    static QHash<QString, qint64> pairsUsingStrings(const QString& text);

    // The value under the key when it holds a T (for a QObject pointer, a T or a subclass); else
    // logs what it found and gives none.
    template <class T>
    static std::optional<T> objectOfClass(const QVariantMap& dictionary, const QString& key);

private:
    static void logMissingObject(
        const QString& key, const QString& expectedClass, const QVariant* found, const QVariantMap& dictionary);
};

template <class T>
std::optional<T> VXParseConversions::objectOfClass(const QVariantMap& dictionary, const QString& key)
{
    const auto found = dictionary.constFind(key);
    const QVariant* value = found == dictionary.constEnd() ? nullptr : &found.value();
    if constexpr (std::is_pointer_v<T> && std::is_base_of_v<QObject, std::remove_pointer_t<T>>) {
        if (value != nullptr) {
            if (T object = qobject_cast<T>(value->value<QObject*>())) {
                return object;
            }
        }
        logMissingObject(
            key, QString::fromLatin1(std::remove_pointer_t<T>::staticMetaObject.className()), value, dictionary);
    } else {
        if (value != nullptr && value->userType() == qMetaTypeId<T>()) {
            return value->value<T>();
        }
        logMissingObject(key, QString::fromLatin1(QMetaType::typeName(qMetaTypeId<T>())), value, dictionary);
    }
    return std::nullopt;
}
