/*
 * Adapts the shared list editor to the custom places: the editor's text is selected from the
 * places state, and changes go back as Places intents. It holds no state of its own.
 */
#include "view/PlacesEditorLogic.h"

#include "config/Settings.h"

PlacesEditorLogic::PlacesEditorLogic(TextEditor& editor, const ListEditorParts& parts)
    : ListEditorLogic(editor, parts.places.select([](const PlacesDataRef& places) { return places->placesListText(); }),
        parts.channels)
{
}

QString PlacesEditorLogic::title() const
{
    return tr("Custom Places List");
}

std::optional<UserAction> PlacesEditorLogic::reloadAction() const
{
    return UserAction { UserActions::Places { PlacesUserActions::Reload {} } };
}

UserAction PlacesEditorLogic::updateAction(const QString& text) const
{
    return UserActions::Places { PlacesUserActions::UpdatePlaces { text } };
}

UserAction PlacesEditorLogic::saveAction() const
{
    // Carries no text, unlike the update intent, so an edit has to be sent by updateAction()
    // before it can be saved.
    return UserActions::Places { PlacesUserActions::Save {} };
}

QString PlacesEditorLogic::listFileName() const
{
    return Settings::places().fileName;
}
