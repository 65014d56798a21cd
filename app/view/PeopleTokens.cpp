/*
 * Joins three name lists once, then answers completion and group expansion by scanning them from
 * the front. List order therefore decides which of two groups with the same name is used: one in
 * the people list comes before one among the contacts.
 */
#include "view/PeopleTokens.h"

namespace {

const QChar groupMark = QLatin1Char('#');
const QChar memberSeparator = QLatin1Char(',');
const QChar nameSeparator = QLatin1Char('=');

QStringList groupMembers(const QString& entry)
{
    // "#family=Anna,Bob" splits into "#family" and "Anna,Bob", and the last piece gives Anna and
    // Bob. Without "=" the single piece is both name and member.
    const QStringList pieces = entry.split(nameSeparator, Qt::SkipEmptyParts);
    if (pieces.isEmpty()) {
        return {};
    }
    return pieces.last().split(memberSeparator, Qt::SkipEmptyParts);
}

}

QString groupName(const QString& entry)
{
    const QStringList pieces = entry.split(nameSeparator, Qt::SkipEmptyParts);
    return pieces.isEmpty() ? entry : pieces.first();
}

PeopleTokens::PeopleTokens(const PeopleData& people)
    : entries_(people.people() + people.contacts() + people.peopleGedcom())
{
}

QStringList PeopleTokens::completions(const QString& typed) const
{
    const bool group = typed.startsWith(groupMark);
    QStringList found;
    for (const QString& entry : entries_) {
        // The whole entry is matched, so "#family=A" still finds its group, and an empty text
        // matches every entry.
        if (entry.startsWith(typed, Qt::CaseInsensitive)) {
            found << (group ? groupName(entry) : entry);
        }
    }
    return found;
}

QStringList PeopleTokens::expanded(const QStringList& tokens) const
{
    QStringList result;
    for (const QString& token : tokens) {
        if (!token.startsWith(groupMark)) {
            result << token;
            continue;
        }
        for (const QString& entry : entries_) {
            if (entry.startsWith(groupMark) && groupName(entry).compare(token, Qt::CaseInsensitive) == 0) {
                // Members are added as they stand; one that begins with "#" is not expanded
                // further.
                result << groupMembers(entry);
                break;
            }
        }
    }
    return result;
}
