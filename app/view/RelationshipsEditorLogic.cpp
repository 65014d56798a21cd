/*
 * Adapts the shared list editor to the relationship words. These live in the same people state as
 * the names, so the intents are People actions too, and only their Relationships variants keep the
 * two lists apart.
 */
#include "view/RelationshipsEditorLogic.h"

#include "config/Settings.h"

// select() does not filter, so a change to the names alone also delivers the relationships text
// again, unchanged.
RelationshipsEditorLogic::RelationshipsEditorLogic(TextEditor& editor, const ListEditorParts& parts)
    : ListEditorLogic(editor,
        parts.people.select([](const PeopleDataRef& people) { return entriesText(people->relationships()); }),
        parts.channels)
{
}

QString RelationshipsEditorLogic::title() const
{
    return tr("Relationship Manager");
}

std::optional<UserAction> RelationshipsEditorLogic::reloadAction() const
{
    return UserAction { UserActions::People { PeopleUserActions::ReloadRelationships {} } };
}

UserAction RelationshipsEditorLogic::updateAction(const QString& text) const
{
    return UserActions::People { PeopleUserActions::UpdateRelationships { text } };
}

UserAction RelationshipsEditorLogic::saveAction() const
{
    return UserActions::People { PeopleUserActions::SaveRelationships {} };
}

QString RelationshipsEditorLogic::listFileName() const
{
    return Settings::people().relationshipsFileName;
}
