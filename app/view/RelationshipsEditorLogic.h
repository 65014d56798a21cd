/*
 * Fills in the shared list editor's hooks for the relationship words; unlike the people editor it
 * has no switch to prepare or follow.
 */
#pragma once

#include "view/ListEditorLogic.h"

// The relationship words, one per line.
class RelationshipsEditorLogic : public ListEditorLogic {
    Q_OBJECT
public:
    RelationshipsEditorLogic(TextEditor& editor, const ListEditorParts& parts);

protected:
    QString title() const override;
    std::optional<UserAction> reloadAction() const override;
    UserAction updateAction(const QString& text) const override;
    UserAction saveAction() const override;
    QString listFileName() const override;
};
