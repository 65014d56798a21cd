#pragma once

#include "eventtext/eventtext_export.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <vector>

// One line of the user's relationships list: a relationship word ("Mom", "Uncle", "Great Aunt"),
// optionally naming the one person it stands for ("Mom = Rose Miller"). See "The relationships list" in README.md.
class VXEVENTTEXTPARSING_EXPORT VXRelationship {
public:
    VXRelationship(QString word, QString person);

    const QString& word() const { return word_; }
    // Empty when the word stands for no particular person.
    const QString& person() const { return person_; }
    QString description() const;

private:
    QString word_;
    QString person_;
};

using VXRelationshipList = std::vector<std::shared_ptr<const VXRelationship>>;
// Relationships by their word in lower case; a word may stand for several people.
using VXRelationshipDictionary = std::map<QString, VXRelationshipList>;

// The names and relationship words a parser recognises.
class VXEVENTTEXTPARSING_EXPORT VXPeopleEntitled {
public:
    // Reads the relationships list, one relationship a line; blank lines and lines starting
    // with '#' are skipped. None when no line holds a relationship.
    static std::optional<VXRelationshipList> buildRelationshipsListUsing(const QStringList& lines);
    static VXRelationshipDictionary composeRelationshipsFrom(const std::optional<VXRelationshipList>& relationships);
    // Always gives an entitlement; empty lists are valid (nobody is then recognised by name).
    static std::shared_ptr<const VXPeopleEntitled> entitledUsingPeople(
        const QStringList& names, const VXRelationshipDictionary& relationships);

    // The names, trimmed, empty ones left out, each once, in the order given.
    const QStringList& people() const { return people_; }
    const VXRelationshipDictionary& relationships() const { return relationships_; }
    QString description() const;

    VXPeopleEntitled(QStringList people, VXRelationshipDictionary relationships);

private:
    QStringList people_;
    VXRelationshipDictionary relationships_;
};
