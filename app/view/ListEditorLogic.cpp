#include "view/ListEditorLogic.h"

#include "AppLogic/Reducers/ListFiles.h"
#include "metadata/Metadata.h"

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

ListEditorLogic::ListEditorLogic(TextEditor& editor, const ViewContext& context)
    : editor_(editor)
    , context_(context)
{
}

void ListEditorLogic::loadText()
{
    editor_.showTitle(title());
    prepareEditor(context_.dataStore.state());
    if (const std::optional<UserAction> reload = reloadAction()) {
        context_.perform(*reload);
    }
    shownListText_.reset();
    textInStep_.clear();
    notUnderstoodLines_ = readNotUnderstoodLines();
    if (!subscribed_) {
        subscribed_ = true;
        subscription_ = context_.dataStore.subscribe([this](const DataState& state) { handleDataState(state); });
    } else {
        handleDataState(context_.dataStore.state());
    }
}

void ListEditorLogic::prepareEditor(const DataState& state)
{
    Q_UNUSED(state);
}

void ListEditorLogic::observeState(const DataState& state)
{
    Q_UNUSED(state);
}

bool ListEditorLogic::hasUnsavedChanges() const
{
    return entryLines(editor_.text()) != entryLines(textInStep_);
}

void ListEditorLogic::handleDataState(const DataState& state)
{
    observeState(state);
    const QString text = listText(state);
    if (shownListText_ == text) {
        return;
    }
    const std::optional<QString> previous = std::exchange(shownListText_, text);
    if (committing_) {
        return;
    }
    if (!previous || !hasUnsavedChanges()) {
        const QString shown = withNotUnderstoodLines(text);
        editor_.showText(shown);
        editor_.markNotUnderstoodLines(notUnderstoodLines_);
        textInStep_ = shown;
        return;
    }
    // Entries that came from elsewhere go below the user's unsaved lines.
    const QStringList earlier = entryLines(*previous);
    const QStringList present = entryLines(editor_.text());
    QStringList added;
    for (const QString& line : entryLines(text)) {
        if (!earlier.contains(line) && !present.contains(line) && !added.contains(line)) {
            added << line;
        }
    }
    if (!added.isEmpty()) {
        editor_.appendLines(added);
    }
}

void ListEditorLogic::textDidCommit(const QString& text)
{
    committing_ = true;
    context_.perform(updateAction(withoutControlCharacters(text, true)));
    committing_ = false;
    textInStep_ = text;
    didCommit();
}

void ListEditorLogic::saveText(const QString& text)
{
    committing_ = true;
    context_.perform(updateAction(withoutControlCharacters(text, true)));
    releaseRemovedLines(text);
    context_.perform(saveAction());
    committing_ = false;
    textInStep_ = text;
    context_.perform(UserActions::Settings { SettingsUserActions::FinishEditing {} });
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
    const ListFiles::FileText file = ListFiles::readFile(listFileName());
    QStringList lines;
    if (file.status != ListFiles::FileText::Status::read) {
        return lines;
    }
    const ListFormat format = isPlacesList() ? ListFormat::places : ListFormat::tokens;
    for (const QString& line : ListFiles::splitLines(file.text)) {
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
    for (const QString& line : std::as_const(notUnderstoodLines_)) {
        (lines.contains(line) ? kept : removed) << line;
    }
    if (!removed.isEmpty()) {
        ListFiles::releaseSkippedLines(listFileName(), removed);
    }
    notUnderstoodLines_ = kept;
    editor_.markNotUnderstoodLines(notUnderstoodLines_);
}
