/*
 * Fills in the shared list editor's hooks for the custom places and adds no fields.
 */
#pragma once

#include "view/ListEditorLogic.h"

// The custom places list, in the stored-places line format.
class PlacesEditorLogic : public ListEditorLogic {
    Q_OBJECT
public:
    PlacesEditorLogic(TextEditor& editor, const ListEditorParts& parts);

protected:
    QString title() const override;
    std::optional<UserAction> reloadAction() const override;
    UserAction updateAction(const QString& text) const override;
    UserAction saveAction() const override;
    QString listFileName() const override;
    // The people and relationships editors leave this at the base class's answer; only the places
    // editor overrides it here.
    bool isPlacesList() const override { return true; }
};
