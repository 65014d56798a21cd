/*
 * Supplies the list editor with what is particular to the GEDCOM names: their text, their actions,
 * and an import from a file. An import runs from importText() through the file dialog to
 * importGedcomFile(), and from there through the asynchronous read to finishImport(). The imported
 * names go into the editor's text and draft only; updateAction() and saveAction() supply the
 * intents that carry names to the state.
 */
#include "view/GedcomEditorLogic.h"

#include "base/Console.h"
#include "config/Settings.h"
#include "view/GedcomNameLines.h"

#include <QPointer>

GedcomEditorLogic::GedcomEditorLogic(TextEditor& editor, const ListEditorParts& parts)
    : ListEditorLogic(editor,
        parts.people.select([](const PeopleDataRef& people) { return entriesText(people->peopleGedcom()); }),
        parts.channels)
    , reportUsage_(parts.reportUsage)
    , readGedcomFile_(parts.readGedcomFile)
{
}

QString GedcomEditorLogic::title() const
{
    return tr("GEDCOM Names");
}

std::optional<UserAction> GedcomEditorLogic::reloadAction() const
{
    // This list has no action for reloading.
    return std::nullopt;
}

UserAction GedcomEditorLogic::updateAction(const QString& text) const
{
    return UserActions::People { PeopleUserActions::UpdateGedcomPeople { text } };
}

UserAction GedcomEditorLogic::saveAction() const
{
    return UserActions::People { PeopleUserActions::SaveGedcomPeople {} };
}

QString GedcomEditorLogic::listFileName() const
{
    return Settings::people().gedcomFileName;
}

void GedcomEditorLogic::prepareEditor()
{
    editor().showImportButton();
}

void GedcomEditorLogic::didCommit()
{
    reportUsage_(QStringLiteral("GEDCOM-Update"));
}

void GedcomEditorLogic::didSave()
{
    reportUsage_(QStringLiteral("GEDCOM-Save"));
}

void GedcomEditorLogic::importText()
{
    reportUsage_(QStringLiteral("GEDCOM-Import"));
    // The dialog answers later, when this object may be gone; the QPointer is null then and the
    // answer is dropped.
    const QPointer<GedcomEditorLogic> logic(this);
    editor().chooseGedcomFile(tr("Select the GEDCOM file to import"), Program::realHomeDirectory().toLocalFile(),
        [logic](std::optional<QUrl> file) {
            // No file means nothing was chosen. The import event has been reported by then, so it
            // counts attempts, not files read.
            if (logic != nullptr && file) {
                logic->importGedcomFile(*file);
            }
        });
}

void GedcomEditorLogic::importGedcomFile(const QUrl& url)
{
    const QString path = url.toLocalFile();
    // finishImport() takes the progress display down again, on success and on failure.
    editor().showImportProgress(true);
    editor().showMessage(tr("Reading %1…").arg(url.fileName()));
    const QPointer<GedcomEditorLogic> logic(this);
    // Reading and decoding a large file takes a while; the window stays responsive meanwhile.
    readGedcomFile_(path, [logic, path](const GedcomImport& imported) {
        if (logic != nullptr) {
            logic->finishImport(path, imported);
        }
    });
}

void GedcomEditorLogic::finishImport(const QString& path, const GedcomImport& imported)
{
    // Comes before the error check so that a failed read ends the progress display too.
    editor().showImportProgress(false);
    if (imported.error) {
        printLine(QStringLiteral("GEDCOM import of ") + path + QStringLiteral(": ") + *imported.error);
        editor().showMessage(*imported.error);
    } else {
        // Merged with the text as it is now, so what the user typed during the read is kept.
        editor().replaceTextUndoably(mergedNameLines(editor().text(), imported.names));
        updateDraft();
        // Counts the names in the file, not the lines added: a file of 5 names, 3 of them already
        // listed, reports 5 and adds 2.
        const int count = static_cast<int>(imported.names.size());
        editor().showMessage(count == 1 ? tr("1 name read from the file; save to keep it.")
                                        : tr("%1 names read from the file; save to keep them.").arg(count));
    }
    reportUsage_(QStringLiteral("GEDCOM-Parse"));
}
