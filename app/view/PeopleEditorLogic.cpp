#include "view/PeopleEditorLogic.h"

#include "config/Settings.h"

PeopleEditorLogic::PeopleEditorLogic(TextEditor& editor, const ViewContext& context)
    : ListEditorLogic(editor, context)
{
}

QString PeopleEditorLogic::title() const
{
    return tr("People List");
}

std::optional<UserAction> PeopleEditorLogic::reloadAction() const
{
    return UserAction { UserActions::People { PeopleUserActions::ReloadPeople {} } };
}

QString PeopleEditorLogic::listText(const DataState& state) const
{
    QString text;
    for (const QString& entry : state.people()->people()) {
        text += entry + QLatin1Char('\n');
    }
    return text;
}

UserAction PeopleEditorLogic::updateAction(const QString& text) const
{
    return UserActions::People { PeopleUserActions::UpdatePeople { text } };
}

UserAction PeopleEditorLogic::saveAction() const
{
    return UserActions::People { PeopleUserActions::SavePeople {} };
}

QString PeopleEditorLogic::listFileName() const
{
    return Settings::people().peopleFileName;
}

void PeopleEditorLogic::prepareEditor(const DataState& state)
{
    editor().configureSwitch(tr("Enable Contacts Lookup"), state.settings()->contactsLookupEnabled());
}

void PeopleEditorLogic::observeState(const DataState& state)
{
    editor().configureSwitch(tr("Enable Contacts Lookup"), state.settings()->contactsLookupEnabled());
}

void PeopleEditorLogic::switchDidChange(bool on)
{
    context().perform(UserActions::People { PeopleUserActions::MakeContactsLookup { on } });
}
