/*
 * Builds the list editor's widgets and carries events between them, the view-model and a
 * TextEditorLogic. The user's gestures go from the widgets to the logic, which answers through the
 * TextEditor methods that show text, marks, messages and progress. Changes of the text made by the
 * program run inside changeTextQuietly(), so that the logic takes only the user's edits for edits,
 * while the line marks follow both. Every showing of the panel that the program causes empties it
 * and has the logic load the text afresh. The logic is absent in the plain editor, so its callers
 * test for it first.
 */
#include "ui/panels/TextEditorPanel.h"

#include "ui/widgets/VXButton.h"
#include "ui/widgets/VXTextView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyleOptionButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include <utility>

namespace {

// The style's check box in the switch's state, so that on and off tell apart at a glance.
QIcon switchIndicator(const QWidget& button, bool on)
{
    // initFrom() copies the button's momentary state; hover and focus are taken out so that they
    // are not frozen into the icon.
    QStyleOptionButton option;
    option.initFrom(&button);
    option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    option.state |= on ? QStyle::State_On : QStyle::State_Off;
    const QSize size(button.style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, &button),
        button.style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, &button));
    option.rect = QRect(QPoint(0, 0), size);
    const qreal ratio = button.devicePixelRatioF();
    // The pixmap is sized in device pixels but painted in logical ones: a 13 by 13 indicator at
    // ratio 2 gets 26 by 26 pixels and stays sharp.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    button.style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, &button);
    // The painter must let go of the pixmap before the icon takes its copy.
    painter.end();
    return QIcon(pixmap);
}

}

// An empty maker leaves logic_ null, so gestures meant for the logic do nothing.
TextEditorPanel::TextEditorPanel(TextEditorViewModel viewModel, QWidget* parent)
    : TextEditorPanel(std::move(viewModel), LogicMaker(), parent)
{
}

TextEditorPanel::TextEditorPanel(TextEditorViewModel viewModel, const LogicMaker& makeLogic, QWidget* parent)
    : QWidget(parent)
    , viewModel_(std::move(viewModel))
    , openFileDialog_(systemOpenFileDialog())
{
    setObjectName(QStringLiteral("textEditor"));

    descriptionTitle_ = new QLabel(this);
    descriptionTitle_->setObjectName(QStringLiteral("descriptionTitle"));
    QFont titleFont = descriptionTitle_->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    descriptionTitle_->setFont(titleFont);

    switchButton_ = new VXButton({}, this);
    switchButton_->setObjectName(QStringLiteral("switchButton"));
    switchButton_->setCheckable(true);
    switchButton_->setFlat(false);
    switchButton_->hide();
    // toggled comes only when the state changes, so the first "off" picture has to be set by hand.
    switchButton_->setIcon(switchIndicator(*switchButton_, false));
    // toggled also follows setChecked() and keeps the icon right in both cases; clicked does not,
    // so a state set by configureSwitch() is never reported back to the logic as the user's
    // choice.
    connect(switchButton_, &QPushButton::toggled, this,
        [this](bool on) { switchButton_->setIcon(switchIndicator(*switchButton_, on)); });
    connect(switchButton_, &QPushButton::clicked, this, [this](bool on) {
        if (logic_) {
            logic_->switchDidChange(on);
        }
    });

    textEditor_ = new VXTextView(this);
    textEditor_->setObjectName(QStringLiteral("textEditorView"));
    textEditor_->setAccessibleName(tr("List, one entry per line"));
    textEditor_->fontSize = QFont().pointSizeF() * 1.2;
    textEditor_->applyAppearance();
    textEditor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves the focus on instead of typing a tab, so the keyboard user can leave the editor.
    textEditor_->setTabChangesFocus(true);
    // The logic gets the whole text, not just the line that holds the cursor.
    textEditor_->returnHandler = [this] {
        if (logic_) {
            logic_->textDidCommit(textEditor_->toPlainText());
        }
        return false;
    };
    // Connected ahead of the logic's handler and without the quiet test: slots run in the order of
    // connection, so the marks already fit the new text when the logic hears of it, and they are
    // renewed after program changes too.
    connect(textEditor_, &QPlainTextEdit::textChanged, this, &TextEditorPanel::highlightNotUnderstoodLines);
    connect(textEditor_, &QPlainTextEdit::textChanged, this, [this] {
        if (logic_ && !changingTextQuietly_) {
            logic_->textDidChange();
        }
    });

    notUnderstoodLabel_ = new QLabel(this);
    notUnderstoodLabel_->setObjectName(QStringLiteral("notUnderstoodLabel"));
    notUnderstoodLabel_->setWordWrap(true);
    notUnderstoodLabel_->hide();

    messageLabel_ = new QLabel(this);
    messageLabel_->setObjectName(QStringLiteral("messageLabel"));
    messageLabel_->setWordWrap(true);
    messageLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    messageLabel_->hide();

    importProgress_ = new QProgressBar(this);
    importProgress_->setObjectName(QStringLiteral("importProgress"));
    // An empty range makes the bar a busy indicator, with no share of the work shown.
    importProgress_->setRange(0, 0);
    importProgress_->setTextVisible(false);
    importProgress_->setAccessibleName(tr("Reading the family-tree file"));
    importProgress_->hide();

    reloadButton_ = new VXButton(tr("Help"), this);
    reloadButton_->setObjectName(QStringLiteral("reloadButton"));
    connect(reloadButton_, &QPushButton::clicked, this, [this] { viewModel_.openHelp(); });
    importButton_ = new VXButton(tr("Import GEDCOM…"), this);
    importButton_->setObjectName(QStringLiteral("importButton"));
    importButton_->setFlat(false);
    importButton_->hide();
    connect(importButton_, &QPushButton::clicked, this, [this] {
        if (logic_) {
            logic_->importText();
        }
    });
    saveButton_ = new VXButton(tr("Save"), this);
    saveButton_->setObjectName(QStringLiteral("saveButton"));
    saveButton_->setFlat(false);
    // The logic receives the text first; the view-model's reportSave() follows whether or not
    // there is a logic.
    connect(saveButton_, &QPushButton::clicked, this, [this] {
        if (logic_) {
            logic_->saveText(textEditor_->toPlainText());
        }
        viewModel_.reportSave();
    });

    auto* header = new QHBoxLayout;
    header->addWidget(descriptionTitle_, 1);
    header->addWidget(switchButton_);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(reloadButton_);
    buttons->addStretch(1);
    buttons->addWidget(importProgress_);
    buttons->addWidget(importButton_);
    buttons->addWidget(saveButton_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(textEditor_, 1);
    layout->addWidget(notUnderstoodLabel_);
    layout->addWidget(messageLabel_);
    layout->addLayout(buttons);

    // Made last, because the maker receives this panel as its editor and may call it at once: all
    // widgets and the layout must exist by then. Signals raised during that call do not reach the
    // logic, as logic_ is still null.
    if (makeLogic) {
        logic_ = makeLogic(*this);
    }
}

// The logic goes with the members, before the QWidget base deletes the child widgets.
TextEditorPanel::~TextEditorPanel() = default;

void TextEditorPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. Without this return such an event would wipe out edits not yet saved.
    if (event->spontaneous()) {
        return;
    }
    importButton_->hide();
    showMessage({});
    // Emptied quietly, so that the logic does not take it for an edit just before it loads the
    // text.
    changeTextQuietly([this] { textEditor_->clear(); });
    if (logic_) {
        logic_->loadText();
    }
}

void TextEditorPanel::showTitle(const QString& title)
{
    descriptionTitle_->setText(title);
    textEditor_->setAccessibleDescription(title);
}

// Works because textChanged is emitted while the change runs. The earlier value is put back rather
// than false, so a quiet change inside another one leaves the flag true until the outer one ends.
template <class Change>
void TextEditorPanel::changeTextQuietly(Change change)
{
    const bool wasQuiet = std::exchange(changingTextQuietly_, true);
    change();
    changingTextQuietly_ = wasQuiet;
}

// setPlainText() also drops the undo history; replaceTextUndoably() is the way to keep it.
void TextEditorPanel::showText(const QString& text)
{
    changeTextQuietly([this, &text] { textEditor_->setPlainText(text); });
}

void TextEditorPanel::replaceTextUndoably(const QString& text)
{
    // Replacing the selected document within one edit block makes a single undo step. The
    // replacement is quiet, but a later undo by the user is reported to the logic like any edit.
    changeTextQuietly([this, &text] {
        QTextCursor all(textEditor_->document());
        all.beginEditBlock();
        all.select(QTextCursor::Document);
        all.insertText(text);
        all.endEditBlock();
    });
}

void TextEditorPanel::showUnsavedChanges(bool unsaved)
{
    QFont font = saveButton_->font();
    font.setBold(unsaved);
    saveButton_->setFont(font);
    saveButton_->setDefault(unsaved);
    saveButton_->setProperty("unsaved", unsaved);
    saveButton_->setToolTip(unsaved ? tr("The list has changes that are not saved yet") : QString());
    saveButton_->setAccessibleDescription(unsaved ? tr("Unsaved changes") : QString());
}

void TextEditorPanel::showImportProgress(bool working)
{
    importProgress_->setVisible(working);
    // While one import is working, the button cannot start another.
    importButton_->setEnabled(!working);
}

QString TextEditorPanel::text() const
{
    return textEditor_->toPlainText();
}

void TextEditorPanel::appendLines(const QStringList& lines)
{
    if (lines.isEmpty()) {
        return;
    }
    const int scroll = textEditor_->verticalScrollBar()->value();
    QTextCursor end(textEditor_->document());
    end.movePosition(QTextCursor::End);
    // Added lines always end in a line break, and one is put in front only when the text's last
    // line lacks it: "a" with b and c added becomes "a", "b", "c" on lines of their own, and an
    // empty text gets no blank first line.
    QString added = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    if (!textEditor_->toPlainText().isEmpty() && !textEditor_->toPlainText().endsWith(QLatin1Char('\n'))) {
        added.prepend(QLatin1Char('\n'));
    }
    // The insertion uses a cursor of its own, not the editor's, and the scroll position read above
    // is put back, so the view stays where the user was reading.
    changeTextQuietly([&end, &added] { end.insertText(added); });
    textEditor_->verticalScrollBar()->setValue(scroll);
}

void TextEditorPanel::showImportButton()
{
    importButton_->show();
}

void TextEditorPanel::configureSwitch(const QString& title, bool on)
{
    switchButton_->setChecked(on);
    switchButton_->setText(title);
    switchButton_->show();
}

void TextEditorPanel::markNotUnderstoodLines(const QStringList& lines)
{
    // Kept after the first marking, because each later change of the text is compared with it
    // again.
    notUnderstoodLines_ = lines;
    highlightNotUnderstoodLines();
}

// Matches whole lines exactly, so a line loses its mark as soon as it is edited and regains it
// when typed back. Equal lines are all marked: with "foo" in the list, the text "foo", "bar",
// "foo" gives two marks. Extra selections lie outside the document, so setting them neither raises
// textChanged again nor enters the undo history.
void TextEditorPanel::highlightNotUnderstoodLines()
{
    QList<QTextEdit::ExtraSelection> selections;
    int marked = 0;
    if (!notUnderstoodLines_.isEmpty()) {
        QTextCharFormat format;
        format.setBackground(palette().color(QPalette::AlternateBase));
        format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        format.setUnderlineColor(palette().color(QPalette::Highlight));
        format.setProperty(QTextFormat::FullWidthSelection, true);
        format.setToolTip(tr("Not understood: this line is left out of the list"));
        for (QTextBlock block = textEditor_->document()->begin(); block.isValid(); block = block.next()) {
            if (notUnderstoodLines_.contains(block.text())) {
                QTextEdit::ExtraSelection selection;
                selection.cursor = QTextCursor(block);
                selection.cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
                selection.format = format;
                selections << selection;
                ++marked;
            }
        }
    }
    // Set even when the list is empty, which removes the earlier marks.
    textEditor_->setExtraSelections(selections);
    notUnderstoodLabel_->setText(marked == 1
            ? tr("The marked line of the file is not understood and is kept as it is; correct or delete it, then save.")
            : tr("The %1 marked lines of the file are not understood and are kept as they are; correct or delete "
                 "them, then save.")
                  .arg(marked));
    notUnderstoodLabel_->setVisible(marked > 0);
}

void TextEditorPanel::showMessage(const QString& message)
{
    messageLabel_->setText(message);
    messageLabel_->setVisible(!message.isEmpty());
}

void TextEditorPanel::chooseGedcomFile(
    const QString& message, const QString& directory, std::function<void(std::optional<QUrl> file)> completion)
{
    // The pattern is spelled in three cases for file systems that tell them apart.
    const OpenFileRequest request { message, tr("GEDCOM files (*.ged *.GED *.Ged)"), directory };
    openFileDialog_(this, request, std::move(completion));
}
