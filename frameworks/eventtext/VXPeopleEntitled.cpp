/*
 * Builds the set of names and relationship words that a parser recognises. Lines are first read
 * into a list of relationships, which is then grouped by folded word into a dictionary.
 * entitledUsingPeople joins that dictionary with the cleaned names into an object handed out as
 * const.
 */
#include "eventtext/VXPeopleEntitled.h"

#include "eventtext/TextTokens.h"

#include <QSet>

VXRelationship::VXRelationship(QString word, QString person)
    : word_(std::move(word))
    , person_(std::move(person))
{
}

QString VXRelationship::description() const
{
    return person_.isEmpty() ? QStringLiteral("<VXRelationship %1>").arg(word_)
                             : QStringLiteral("<VXRelationship %1 = %2>").arg(word_, person_);
}

std::optional<VXRelationshipList> VXPeopleEntitled::buildRelationshipsListUsing(const QStringList& lines)
{
    VXRelationshipList list;
    for (const QString& line : lines) {
        const QString trimmed = line.simplified();
        if (trimmed.isEmpty() || trimmed.startsWith(QChar('#'))) {
            continue;
        }
        // Only the first '=' splits the line: "Mom = Rose Miller" gives "Mom" and "Rose Miller",
        // and a later '=' stays in the person. Without one, the whole line is the word and the
        // person is empty.
        const int equals = trimmed.indexOf(QChar('='));
        const QString word = (equals < 0 ? trimmed : trimmed.left(equals)).trimmed();
        const QString person = equals < 0 ? QString() : trimmed.mid(equals + 1).trimmed();
        // A line such as "= Rose Miller" has no word to look up and is dropped.
        if (!word.isEmpty()) {
            list.push_back(std::make_shared<const VXRelationship>(word, person));
        }
    }
    if (list.empty()) {
        return std::nullopt;
    }
    return list;
}

VXRelationshipDictionary VXPeopleEntitled::composeRelationshipsFrom(
    const std::optional<VXRelationshipList>& relationships)
{
    VXRelationshipDictionary dictionary;
    if (relationships) {
        for (const auto& relationship : *relationships) {
            // "Mom" and "mom" fold to the same key, so their relationships share one entry, in
            // list order. Repeated lines are kept.
            dictionary[eventtext::foldKey(relationship->word())].push_back(relationship);
        }
    }
    return dictionary;
}

std::shared_ptr<const VXPeopleEntitled> VXPeopleEntitled::entitledUsingPeople(
    const QStringList& names, const VXRelationshipDictionary& relationships)
{
    QStringList people;
    QSet<QString> seen;
    for (const QString& name : names) {
        const QString trimmed = name.simplified();
        const QString key = eventtext::foldKey(trimmed);
        // Duplicates are judged by the folded key, so "José Miller" and "jose miller" count as one
        // person and the first spelling is kept. A name whose key is empty, such as a lone period,
        // is left out.
        if (!key.isEmpty() && !seen.contains(key)) {
            seen.insert(key);
            people.append(trimmed);
        }
    }
    return std::make_shared<const VXPeopleEntitled>(std::move(people), relationships);
}

VXPeopleEntitled::VXPeopleEntitled(QStringList people, VXRelationshipDictionary relationships)
    : people_(std::move(people))
    , relationships_(std::move(relationships))
{
}

QString VXPeopleEntitled::description() const
{
    return QStringLiteral("<VXPeopleEntitled people: %1, relationships: %2>")
        .arg(people_.size())
        .arg(relationships_.size());
}
