/*
 * Reduces a command to a few short words and sends them as an analytics event. Each `trackAction`
 * takes the case-names form, cuts it up with `actionComponents` and fills the event's fields by
 * position. A user action supplies its own category, so "toolbar", "clicked", "people" fill all
 * three texts; the other two kinds put a fixed category in front.
 */
#include "AppLogic/Actions/Event.h"

#include "AppLogic/Actions/DataAction.h"
#include "AppLogic/Actions/InterfaceAction.h"
#include "AppLogic/Actions/PrintedForm.h"
#include "AppLogic/Actions/UserAction.h"
#include "base/Analytics.h"
#include "base/Console.h"

#include <cstdlib>
#include <locale.h>

namespace {

QString component(const QStringList& components, int index)
{
    // Commands differ in depth, so a missing component becomes an empty text. The index must not
    // be negative.
    return index < components.size() ? components.at(index) : QString();
}

locale_t cLocale()
{
    // Created once, on first use, and kept for the whole run. A fixed locale keeps "1.5" readable
    // where the user's locale has a decimal comma.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

}

QStringList Event::actionComponents(const QString& text)
{
    QStringList components;
    for (const QString& piece : text.split(QLatin1Char('('), Qt::SkipEmptyParts)) {
        const QStringList parts = piece.split(QLatin1Char('.'), Qt::SkipEmptyParts);
        // A piece of dots alone splits into nothing, and `last()` must not be called on an empty
        // list.
        if (!parts.isEmpty()) {
            components.append(QString(parts.last()).remove(QLatin1Char(')')));
        }
    }
    QStringList quoted;
    for (const QString& component : components) {
        quoted.append(quotedText(component));
    }
    printLine(QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']'));
    return components;
}

void Event::trackAction(const UserAction& action)
{
    const QStringList components = actionComponents(caseNamesForm(action));
    AnalyticsTracker::send({ component(components, 0), component(components, 1), component(components, 2), 0 });
}

void Event::trackAction(const DataAction& action)
{
    const QStringList components = actionComponents(caseNamesForm(action));
    AnalyticsTracker::send({ QStringLiteral("<Data>"), component(components, 0), component(components, 1), 0 });
}

void Event::trackAction(const InterfaceAction& action)
{
    const QStringList components = actionComponents(caseNamesForm(action));
    AnalyticsTracker::send({ QStringLiteral("<Interface>"), component(components, 0), component(components, 1),
        numericValue(component(components, 2)) });
}

double Event::numericValue(const QString& component)
{
    if (component.isEmpty()) {
        return 0;
    }
    for (const QChar character : component) {
        const char16_t unit = character.unicode();
        // strtof would skip leading white space and accept the rest, so it is ruled out
        // beforehand.
        if (unit > 0x7F || unit == u' ' || (unit >= u'\t' && unit <= u'\r')) {
            return 0;
        }
    }
    const QByteArray bytes = component.toLatin1();
    char* end = nullptr;
    const float value = strtof_l(bytes.constData(), &end, cLocale());
    // The parse must reach the last byte: "12" gives 12, "12px" stops early and gives 0.
    return end == bytes.constData() + bytes.size() ? value : 0;
}
