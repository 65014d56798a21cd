#include "view/RelationshipsEditorLogic.h"

#include "config/Settings.h"

RelationshipsEditorLogic::RelationshipsEditorLogic(TextEditor& editor, const ViewContext& context)
    : ListEditorLogic(editor, context)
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

QString RelationshipsEditorLogic::listText(const DataState& state) const
{
    QString text;
    for (const QString& entry : state.people()->relationships()) {
        text += entry + QLatin1Char('\n');
    }
    return text;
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
