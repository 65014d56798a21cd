#pragma once

#include "AppLogic/Data/InterfaceState.h"
#include "Model/ImageType.h"
#include "base/Console.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

// The one text form of commands and intents. Reducers log it in full; whatever may leave the log
// (analytics events) is built from the form that drops carried texts, paths, lists of them and
// objects (an optional one shows only whether it is there), so people's names, addresses,
// descriptions and paths stay in the log; case names, flags and numbers are kept.
enum class PrintDetail {
    everything,
    caseNamesOnly,
};

// The elements of a set, in the order the set gave them; printed as a set.
template <class Element>
struct SetOf {
    std::vector<Element> elements;
};

// Enumerations without carried values that are printed inside commands. A specialization gives
// `typeName` and, unless the type prints without its case, `caseName(value)`.
template <class Enumeration>
struct EnumerationTraits {
};

template <>
struct EnumerationTraits<ImageType> {
    static constexpr std::string_view typeName = "ImageType";
};

template <>
struct EnumerationTraits<SaveLocation> {
    static constexpr std::string_view typeName = "SaveLocation";
};

template <>
struct EnumerationTraits<UIScene> {
    static constexpr std::string_view typeName = "UIScene";
    static std::string_view caseName(UIScene scene) { return ::caseName(scene); }
};

template <>
struct EnumerationTraits<Panel> {
    static constexpr std::string_view typeName = "Panel";
    static std::string_view caseName(Panel panel) { return ::caseName(panel); }
};

// A family of commands or intents: a variant of case structs with the family's type name.
// A case struct has `name`, and `labels` with one entry per data member (an empty label for an
// unlabelled value) when it carries values.
template <class T>
concept CommandFamily = requires(const T& family)
{
    {
        T::typeName
        } -> std::convertible_to<std::string_view>;
    family.index();
};

template <class T>
concept PlainEnumeration = requires
{
    EnumerationTraits<T>::typeName;
};

namespace printing {

template <class T>
struct IsOptional : std::false_type {
};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {
};

template <class T>
struct IsList : std::false_type {
};
template <class T>
struct IsList<std::vector<T>> : std::true_type {
};
template <class T>
struct IsList<QList<T>> : std::true_type {
};
template <>
struct IsList<QStringList> : std::true_type {
};

template <class T>
struct IsSet : std::false_type {
};
template <class T>
struct IsSet<SetOf<T>> : std::true_type {
};

template <class T>
concept PrintsItself = requires(const T& value)
{
    {
        value.printed()
        } -> std::same_as<QString>;
};

template <class T>
struct KeptPrivately;

}

// The values the case-names form keeps: enumeration values, nested commands, flags, numbers, and
// optionals and lists of these.
template <class T>
concept CaseValue = CommandFamily<T> || PlainEnumeration<T> || std::integral<T> || std::floating_point<
    T> || printing::KeptPrivately<T>::value;

namespace printing {

template <class T>
struct KeptPrivately : std::false_type {
};
template <class T>
struct KeptPrivately<std::optional<T>> : std::bool_constant<CaseValue<T>> {
};
template <class T>
struct KeptPrivately<std::vector<T>> : std::bool_constant<CaseValue<T>> {
};

template <class Case>
constexpr std::size_t fieldCount()
{
    if constexpr (requires { Case::labels; }) {
        return Case::labels.size();
    } else {
        return 0;
    }
}

template <class Case, class Visit>
void forEachField(const Case& value, Visit&& visit)
{
    constexpr std::size_t count = fieldCount<Case>();
    if constexpr (count == 1) {
        const auto& [first] = value;
        visit(Case::labels[0], first);
    } else if constexpr (count == 3) {
        const auto& [first, second, third] = value;
        visit(Case::labels[0], first);
        visit(Case::labels[1], second);
        visit(Case::labels[2], third);
    } else {
        static_assert(count == 0, "cases carry none, one or three values");
    }
}

template <class Elements>
QString joined(const Elements& elements, PrintDetail detail);

}

template <class T>
QString printedValue(const T& value, PrintDetail detail);

// The case name, followed by its carried values in parentheses when it has any to show.
template <class Case>
QString printedCase(const Case& value, PrintDetail detail)
{
    QStringList fields;
    printing::forEachField(value, [&](std::string_view label, const auto& field) {
        using Field = std::remove_cvref_t<decltype(field)>;
        QString text;
        if (detail == PrintDetail::caseNamesOnly && !CaseValue<Field>) {
            if constexpr (printing::IsOptional<Field>::value) {
                text = field ? QStringLiteral("Optional") : QStringLiteral("nil");
            } else {
                return;
            }
        } else {
            text = printedValue(field, detail);
        }
        fields.append(label.empty() ? text : nameText(label) + QStringLiteral(": ") + text);
    });
    QString text = nameText(Case::name);
    if (!fields.isEmpty()) {
        text += QLatin1Char('(') + fields.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    return text;
}

// A command at the top of a log line: its case without the module and type names.
template <CommandFamily Family>
QString printedTopLevel(const Family& family, PrintDetail detail)
{
    return std::visit([detail](const auto& value) { return printedCase(value, detail); }, family);
}

// A value carried inside a command.
template <class T>
QString printedValue(const T& value, PrintDetail detail)
{
    if constexpr (std::same_as<T, bool>) {
        return value ? QStringLiteral("true") : QStringLiteral("false");
    } else if constexpr (std::integral<T>) {
        return QString::number(value);
    } else if constexpr (std::same_as<T, QString>) {
        return quotedText(value);
    } else if constexpr (std::same_as<T, QUrl>) {
        return value.toString(QUrl::FullyEncoded);
    } else if constexpr (printing::IsOptional<T>::value) {
        return value ? QStringLiteral("Optional(") + printedValue(*value, detail) + QLatin1Char(')')
                     : QStringLiteral("nil");
    } else if constexpr (printing::IsSet<T>::value) {
        return QStringLiteral("Set([") + printing::joined(value.elements, detail) + QStringLiteral("])");
    } else if constexpr (printing::IsList<T>::value) {
        return QLatin1Char('[') + printing::joined(value, detail) + QLatin1Char(']');
    } else if constexpr (printing::PrintsItself<T>) {
        return value.printed();
    } else if constexpr (CommandFamily<T>) {
        return QStringLiteral("Pelmora.") + nameText(T::typeName) + QLatin1Char('.') + printedTopLevel(value, detail);
    } else {
        static_assert(PlainEnumeration<T>, "no printed form for this type");
        QString text = QStringLiteral("Pelmora.") + nameText(EnumerationTraits<T>::typeName);
        if constexpr (requires { EnumerationTraits<T>::caseName(value); }) {
            text += QLatin1Char('.') + nameText(EnumerationTraits<T>::caseName(value));
        }
        return text;
    }
}

template <class Elements>
QString printing::joined(const Elements& elements, PrintDetail detail)
{
    QStringList texts;
    for (const auto& element : elements) {
        texts.append(printedValue(element, detail));
    }
    return texts.join(QStringLiteral(", "));
}
