#pragma once

#include "view/ListEditorLogic.h"

// The user's people, one per line, with the switch of the contacts lookup.
class PeopleEditorLogic : public ListEditorLogic {
    Q_OBJECT
public:
    PeopleEditorLogic(TextEditor& editor, const ListEditorParts& parts);

    void switchDidChange(bool on) override;

protected:
    QString title() const override;
    std::optional<UserAction> reloadAction() const override;
    UserAction updateAction(const QString& text) const override;
    UserAction saveAction() const override;
    QString listFileName() const override;
    void prepareEditor() override;

private:
    StateReader<bool> contactsLookupEnabled_;
    Disposable switchSubscription_;
    bool switchFollowed_ = false;
};
