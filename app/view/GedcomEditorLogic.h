#pragma once

#include "base/GedcomImport.h"
#include "view/ListEditorLogic.h"

// The names imported from GEDCOM files; the import adds the individuals' names of a file.
class GedcomEditorLogic : public ListEditorLogic {
    Q_OBJECT
public:
    GedcomEditorLogic(TextEditor& editor, const ListEditorParts& parts);

    void importText() override;
    // Adds the individuals' names of the file to the text, read on a worker thread, as one edit
    // the user can undo; nothing reaches the state until the user presses Return or saves.
    void importGedcomFile(const QUrl& url);

protected:
    QString title() const override;
    std::optional<UserAction> reloadAction() const override;
    UserAction updateAction(const QString& text) const override;
    UserAction saveAction() const override;
    QString listFileName() const override;
    void prepareEditor() override;
    void didCommit() override;
    void didSave() override;

private:
    void finishImport(const QString& path, const GedcomImport& imported);

    std::function<void(const QString& eventName)> reportUsage_;
    std::function<void(const QString& path, std::function<void(const GedcomImport& imported)> done)> readGedcomFile_;
};
