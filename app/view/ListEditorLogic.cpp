/*
 * Keeps one list's text in step between the application state, a text editor and the draft store.
 * The state's text comes in through handleListText, which replaces the editor's text or adds to
 * it; typing, Return and Save go out as drafts and actions. savedText_ is what unsaved work is
 * measured against, shownListText_ is what the state last delivered, and committing_ marks updates
 * sent from here. loadText has to run first, since it sets the starting texts and makes the
 * subscription.
 */
#include "view/ListEditorLogic.h"

#include "AppLogic/Services/ListFiles.h"
#include "metadata/Metadata.h"
#include "view/ViewContext.h"

QString entriesText(const QStringList& entries)
{
    QString text;
    for (const QString& entry : entries) {
        text += entry + QLatin1Char('\n');
    }
    return text;
}

ListEditorParts listEditorParts(const ViewContext& context)
{
    return ListEditorParts {
        context.data.select([](const DataState& state) { return state.people(); }),
        context.data.select([](const DataState& state) { return state.places(); }),
        context.data.select([](const DataState& state) { return state.settings()->contactsLookupEnabled(); }),
        ListFileChannels {
            context.services.readListFile, context.perform, context.listDrafts, context.releaseSkippedLines },
        context.reportUsage,
        context.services.readGedcomFile,
    };
}

QStringList entryLines(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty()) {
            lines << line;
        }
    }
    return lines;
}

ListEditorLogic::ListEditorLogic(TextEditor& editor, StateReader<QString> listText, ListFileChannels channels)
    : editor_(editor)
    , listText_(std::move(listText))
    , channels_(std::move(channels))
{
}

void ListEditorLogic::loadText()
{
    editor_.showTitle(title());
    prepareEditor();
    if (const std::optional<UserAction> reload = reloadAction()) {
        channels_.perform(*reload);
    }
    notUnderstoodLines_ = readNotUnderstoodLines();
    if (const std::optional<ListDraft> draft = channels_.drafts->draft(listFileName())) {
        // The list the draft was typed against comes back with it, so handleListText can tell
        // entries that arrived while the editor was away from those the user deleted.
        shownListText_ = draft->listSeen;
        savedText_ = draft->savedText;
        editor_.showText(draft->text);
        editor_.markNotUnderstoodLines(notUnderstoodLines_);
        editor_.showUnsavedChanges(true);
        draftKept_ = true;
    } else {
        // With no list taken in yet, the next text from the state fills the editor whole, even an
        // empty one.
        shownListText_.reset();
        savedText_.clear();
        editor_.showUnsavedChanges(false);
        draftKept_ = false;
    }
    // Later loads keep the one subscription and pass the current value through the same handler by
    // hand.
    if (!subscribed_) {
        subscribed_ = true;
        subscription_ = listText_.subscribe([this](const QString& text) { handleListText(text); });
    } else {
        handleListText(listText_.value());
    }
}

void ListEditorLogic::prepareEditor()
{
}

bool ListEditorLogic::hasUnsavedChanges() const
{
    // Blank lines don't count as changes, but order and spaces within a line do: "A\n\nB" equals
    // "A\nB\n", while "B\nA" differs.
    return entryLines(editor_.text()) != entryLines(savedText_);
}

void ListEditorLogic::updateDraft()
{
    const bool unsaved = hasUnsavedChanges();
    if (unsaved) {
        const QString text = editor_.text();
        channels_.drafts->keep(listFileName(),
            ListDraft {
                title(), text, savedText_, shownListText_.value_or(QString()), { updateAction(text), saveAction() } });
    } else {
        channels_.drafts->drop(listFileName());
    }
    draftKept_ = unsaved;
    editor_.showUnsavedChanges(unsaved);
}

void ListEditorLogic::handleListText(const QString& text)
{
    if (draftKept_ && !channels_.drafts->draft(listFileName())) {
        // Saved (or let go) elsewhere, by the quit question: the text counts as saved now.
        savedText_ = editor_.text();
        draftKept_ = false;
    }
    if (shownListText_ == text) {
        return;
    }
    const std::optional<QString> previous = std::exchange(shownListText_, text);
    // An update sent from here comes back as a state change; it is recorded as seen, but the
    // editor's text is left as the user typed it.
    if (committing_) {
        return;
    }
    if (!previous || !hasUnsavedChanges()) {
        const QString shown = withNotUnderstoodLines(text);
        editor_.showText(shown);
        editor_.markNotUnderstoodLines(notUnderstoodLines_);
        // The saved text includes the not-understood lines, because the editor shows them too;
        // without them the untouched text would count as unsaved.
        savedText_ = shown;
        updateDraft();
        return;
    }
    // Entries that came from elsewhere go below the user's unsaved lines; entries the user
    // deleted stay deleted.
    const QStringList earlier = entryLines(*previous) + entryLines(savedText_);
    const QStringList present = entryLines(editor_.text());
    QStringList added;
    // With "A, B" seen and saved, "A, C" in the editor and "A, B, D" arriving, only D is appended:
    // A and B were known before, so the deleted B stays away.
    for (const QString& line : entryLines(text)) {
        if (!earlier.contains(line) && !present.contains(line) && !added.contains(line)) {
            added << line;
        }
    }
    if (!added.isEmpty()) {
        editor_.appendLines(added);
    }
    // The draft is stored again even when nothing was appended, so that it carries the list just
    // seen.
    updateDraft();
}

void ListEditorLogic::textDidCommit(const QString& text)
{
    committing_ = true;
    channels_.perform(updateAction(withoutControlCharacters(text, true)));
    committing_ = false;
    didCommit();
    // Return leaves savedText_ alone, so text that differs from it stays a draft until Save.
    updateDraft();
}

void ListEditorLogic::textDidChange()
{
    updateDraft();
}

void ListEditorLogic::saveText(const QString& text)
{
    committing_ = true;
    channels_.perform(updateAction(withoutControlCharacters(text, true)));
    // The removed lines are released before the save action, as the release takes effect at the
    // next save of the file.
    releaseRemovedLines(text);
    channels_.perform(saveAction());
    committing_ = false;
    savedText_ = text;
    channels_.drafts->drop(listFileName());
    editor_.showUnsavedChanges(false);
    channels_.perform(UserActions::Settings { SettingsUserActions::FinishEditing {} });
    didSave();
}

void ListEditorLogic::switchDidChange(bool on)
{
    Q_UNUSED(on);
}

void ListEditorLogic::importText()
{
}

QStringList ListEditorLogic::readNotUnderstoodLines() const
{
    const ListFiles::FileText file = channels_.readListFile(listFileName());
    QStringList lines;
    if (file.status != ListFiles::FileText::Status::read) {
        return lines;
    }
    const ListFormat format = isPlacesList() ? ListFormat::places : ListFormat::tokens;
    for (const QString& line : ListFiles::splitLines(file.text)) {
        // Blank lines and repeats are left out; a file that could not be read gives no lines at
        // all.
        if (ListFiles::isSkippedLine(line, format) && !line.trimmed().isEmpty() && !lines.contains(line)) {
            lines << line;
        }
    }
    return lines;
}

QString ListEditorLogic::withNotUnderstoodLines(const QString& text) const
{
    if (notUnderstoodLines_.isEmpty()) {
        return text;
    }
    QString shown = text;
    // The entries' last line must be closed first, or it would run into the first added line: "A"
    // with "x" and "y" becomes "A\nx\ny\n". Empty text gets no leading break.
    if (!shown.isEmpty() && !shown.endsWith(QLatin1Char('\n'))) {
        shown += QLatin1Char('\n');
    }
    return shown + notUnderstoodLines_.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Not-understood lines the user deleted or rewrote are let go by the save; the others stay.
void ListEditorLogic::releaseRemovedLines(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList removed;
    QStringList kept;
    // Lines are matched exactly, so one changed character counts as a removal. Only the kept lines
    // are remembered, and a later save does not release the others again.
    for (const QString& line : std::as_const(notUnderstoodLines_)) {
        (lines.contains(line) ? kept : removed) << line;
    }
    if (!removed.isEmpty()) {
        channels_.releaseSkippedLines(listFileName(), removed);
    }
    notUnderstoodLines_ = kept;
    editor_.markNotUnderstoodLines(notUnderstoodLines_);
}
