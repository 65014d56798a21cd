/*
 * Adapts the shared list editor to the people list by supplying its text source, wording, file
 * name and intents. It also runs the contacts lookup switch in a loop: the stored setting reaches
 * the editor through a subscription, and the user's flip leaves as an intent without being kept
 * here.
 */
#include "view/PeopleEditorLogic.h"

#include "config/Settings.h"

PeopleEditorLogic::PeopleEditorLogic(TextEditor& editor, const ListEditorParts& parts)
    : ListEditorLogic(editor,
        parts.people.select([](const PeopleDataRef& people) { return entriesText(people->people()); }), parts.channels)
    , contactsLookupEnabled_(parts.contactsLookupEnabled)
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

// The switch follows the stored setting from the first appearance on, once.
void PeopleEditorLogic::prepareEditor()
{
    // On later appearances the subscription already exists, so the switch is only set again from
    // the current value.
    if (switchFollowed_) {
        editor().configureSwitch(tr("Enable Contacts Lookup"), contactsLookupEnabled_.value());
        return;
    }
    switchFollowed_ = true;
    // Subscribing calls back at once with the current value, so the first appearance needs no
    // configureSwitch() call of its own.
    switchSubscription_ = contactsLookupEnabled_.subscribe(
        [this](bool enabled) { editor().configureSwitch(tr("Enable Contacts Lookup"), enabled); });
}

void PeopleEditorLogic::switchDidChange(bool on)
{
    perform(UserActions::People { PeopleUserActions::MakeContactsLookup { on } });
}
