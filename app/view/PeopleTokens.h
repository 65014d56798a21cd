#pragma once

#include "AppLogic/Data/DataState.h"

#include <QString>
#include <QStringList>

// The names the people field offers and expands: the people list, then the contact names, then
// the GEDCOM names (the relationships are not used), joined once per people part.
class PeopleTokens {
public:
    explicit PeopleTokens(const PeopleData& people);

    // The entries that begin with the typed text, compared without regard to case, in list order
    // (duplicates stay). For a text beginning with "#", each group entry "#family=Anna,Bob" is
    // offered by its name "#family".
    QStringList completions(const QString& typed) const;

    // The tokens with every group reference ("#family") replaced in place by the members of the
    // first group whose name is the reference, compared without regard to case; a reference to
    // no group is dropped, every other token is kept as it is, in order.
    QStringList expanded(const QStringList& tokens) const;

    const QStringList& entries() const { return entries_; }

private:
    QStringList entries_;
};

// "#family=Anna,Bob" → "#family"; an entry without "=" is its own name.
QString groupName(const QString& entry);
