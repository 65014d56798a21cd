/*
 * Builds the description editor, its two buttons and one row each for date, place and people, and
 * ties them to the view-model. User actions go out as view-model calls, and the view-model's
 * signals bring the results back through the reload methods, so the widgets keep no state of their
 * own beyond the typed text. The three value fields are read-only, which leaves the view-model as
 * the source of what they show. The reloads use the widgets and the chevron images, so the
 * constructor creates all of these before it connects the signals and fills the panel.
 */
#include "ui/panels/LanguageTaggingPanelF.h"

#include "ui/widgets/RecentValuesBox.h"
#include "ui/widgets/TintedImage.h"
#include "ui/widgets/VXButton.h"
#include "ui/widgets/VXTextView.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The word becomes the start of the row's object names, so the place row gets "locationLabel" and
// "locationField". Changing a word here renames those widgets for style sheets or lookups by name.
QString partName(TaggingViewModel::Part part)
{
    switch (part) {
    case TaggingViewModel::Part::date:
        return QStringLiteral("date");
    case TaggingViewModel::Part::place:
        return QStringLiteral("location");
    case TaggingViewModel::Part::people:
        return QStringLiteral("people");
    }
    return {};
}

}

LanguageTaggingPanelF::LanguageTaggingPanelF(TaggingViewModel* viewModel, QWidget* parent)
    : QWidget(parent)
    , viewModel_(viewModel)
{
    // From here the panel owns the view-model and Qt deletes it with the panel, so the caller must
    // pass a non-null object and must not delete it.
    viewModel_->setParent(this);
    setObjectName(QStringLiteral("languageTagging"));
    setAccessibleName(tr("Description"));

    taggingTextView_ = new VXTextView(this);
    taggingTextView_->setObjectName(QStringLiteral("taggingTextView"));
    taggingTextView_->setAccessibleName(tr("Description of the print"));
    taggingTextView_->setPlaceholderText(tr("Who is on the print, where and when was it taken?"));
    // Tab moves on to the next widget instead of typing a tab character into the description.
    taggingTextView_->setTabChangesFocus(true);
    taggingTextView_->returnHandler = [this] {
        viewModel_->commitText(taggingTextView_->toPlainText());
        return true;
    };
    // Whether Recognize is offered depends on the text as typed, so both buttons are checked again
    // after each edit.
    connect(taggingTextView_, &QPlainTextEdit::textChanged, this, &LanguageTaggingPanelF::updateButtonsState);

    recognizeButton_ = new VXButton(tr("Recognize"), this);
    recognizeButton_->setObjectName(QStringLiteral("recognizeButton"));
    recognizeButton_->setFlat(false);
    connect(recognizeButton_, &QPushButton::clicked, this,
        [this] { viewModel_->recognize(taggingTextView_->toPlainText()); });
    applyButton_ = new VXButton(tr("Apply"), this);
    applyButton_->setObjectName(QStringLiteral("applyButton"));
    applyButton_->setFlat(false);
    connect(applyButton_, &QPushButton::clicked, this, [this] { viewModel_->apply(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(recognizeButton_);
    buttons->addWidget(applyButton_);

    auto* grid = new QGridLayout;
    int row = 0;
    for (Part part : { Part::date, Part::place, Part::people }) {
        const QString name = partName(part);
        auto* label = new QToolButton(this);
        label->setObjectName(name + QStringLiteral("Label"));
        label->setAutoRaise(true);
        label->setProperty("tag", static_cast<int>(part));
        auto* field = new QLineEdit(this);
        field->setObjectName(name + QStringLiteral("Field"));
        field->setReadOnly(true);
        auto* combo = new RecentValuesBox(this);
        // The box is sized for about 12 characters and the icon, not for its longest entry, so a
        // long recent value can't widen the panel.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(12);
        combo->setProperty("tag", static_cast<int>(part));
        switch (part) {
        case Part::date:
            label->setText(tr("Date:"));
            label->setToolTip(tr("Remove the date from the description"));
            combo->setObjectName(QStringLiteral("popupDates"));
            dateField_ = field;
            popupDates_ = combo;
            break;
        case Part::place:
            label->setText(tr("Place:"));
            label->setToolTip(tr("Remove the place from the description"));
            combo->setObjectName(QStringLiteral("popupLocations"));
            locationField_ = field;
            popupLocations_ = combo;
            break;
        case Part::people:
            label->setText(tr("People:"));
            label->setToolTip(tr("Remove the people from the description"));
            combo->setObjectName(QStringLiteral("popupPeople"));
            peopleField_ = field;
            popupPeople_ = combo;
            break;
        }
        // The tooltip tells what a click on the label does, so it doubles as the button's
        // accessible name, while the field takes the visible label text. Both must follow the
        // switch, which sets them.
        label->setAccessibleName(label->toolTip());
        field->setAccessibleName(label->text());
        // Index -1 stands for no recent value, so clicking the label clears this part.
        connect(label, &QToolButton::clicked, this, [this, part] { viewModel_->selectRecent(part, -1); });
        // The activated signal comes only from a choice by the user, so refilling the box or
        // resetting its row in code doesn't call the view-model again.
        connect(combo, QOverload<int>::of(&QComboBox::activated), this, [this, combo, part](int item) {
            // The entry's data is read before anything else, because selecting a value may lead to
            // a reload that rebuilds these rows.
            const QVariant index = combo->itemData(item);
            // Returning to row 0 keeps the title on display, so the box works like a menu and the
            // chosen value appears in the field instead.
            combo->setCurrentIndex(0);
            if (index.isValid()) {
                viewModel_->selectRecent(part, index.toInt());
            }
        });
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        grid->addWidget(combo, row, 2);
        ++row;
    }
    grid->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(taggingTextView_, 1);
    layout->addLayout(buttons);
    layout->addLayout(grid);

    // The chevrons must exist before the first reload of the recent values, which puts them on the
    // title rows.
    setupAppearance();
    connect(viewModel_, &TaggingViewModel::describeChanged, this, &LanguageTaggingPanelF::reloadDescriptionViews);
    connect(viewModel_, &TaggingViewModel::recentEntriesChanged, this, &LanguageTaggingPanelF::reloadRecentValues);
    connect(viewModel_, &TaggingViewModel::flipPhotosChanged, this, &LanguageTaggingPanelF::updateButtonsState);
    // The signals report only later changes, so what the view-model already holds is loaded here
    // once.
    reloadDescriptionViews();
    reloadRecentValues();
}

// The palette colours are painted into the images, so they have to be made again whenever the
// palette changes. The device pixel ratio keeps the 12-unit chevron sharp on dense screens.
void LanguageTaggingPanelF::setupAppearance()
{
    const qreal ratio = devicePixelRatioF();
    const QImage chevron = chevronBottomImage(12, ratio);
    blueChevron_ = tintedImage(palette().color(QPalette::Highlight), chevron);
    grayChevron_ = tintedImage(palette().color(QPalette::Disabled, QPalette::Text), chevron);
}

// The title rows hold icons made from the old images, so new images alone would change nothing on
// screen; the rows are rebuilt after them.
void LanguageTaggingPanelF::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        setupAppearance();
        reloadRecentValues();
    }
}

QComboBox* LanguageTaggingPanelF::popup(Part part) const
{
    switch (part) {
    case Part::date:
        return popupDates_;
    case Part::place:
        return popupLocations_;
    case Part::people:
        return popupPeople_;
    }
    return popupDates_;
}

// Without a description the editor is emptied, while the three fields still take whatever texts
// the view-model gives.
void LanguageTaggingPanelF::reloadDescriptionViews()
{
    const DescribeDataRef& describe = viewModel_->describe();
    const QString text = describe ? describe->text() : QString();
    // Setting the text resets the cursor and the undo history, so it is done only when the text
    // differs. If the user recognizes exactly what is typed, the cursor stays where it was.
    if (taggingTextView_->toPlainText() != text) {
        taggingTextView_->setPlainText(text);
        taggingTextView_->moveCursor(QTextCursor::End);
    }
    dateField_->setText(viewModel_->dateText());
    locationField_->setText(viewModel_->placeText());
    peopleField_->setText(viewModel_->peopleText());
    // Needed even when the text stayed the same: no textChanged signal comes then, yet Apply may
    // have become available or unavailable.
    updateButtonsState();
}

void LanguageTaggingPanelF::reloadRecentValues()
{
    for (Part part : { Part::people, Part::place, Part::date }) {
        QComboBox* combo = popup(part);
        const std::vector<TaggingViewModel::RecentEntry>& entries = viewModel_->recentEntries(part);
        combo->clear();
        const QString title = part == Part::people ? tr("People") : part == Part::place ? tr("Place") : tr("Date");
        const QImage& chevron = entries.empty() ? grayChevron_ : blueChevron_;
        // Row 0 is the title and carries -1, so choosing it clears the part just as the label
        // does. Its chevron is grey when there are no recent values.
        combo->addItem(QIcon(QPixmap::fromImage(chevron)), title, -1);
        for (const TaggingViewModel::RecentEntry& entry : entries) {
            // Rows are shifted by the title, so the entry's own index travels as data. With two
            // entries the box has three rows, and a choice is resolved by that data, not by the
            // row number.
            combo->addItem(entry.title, entry.index);
        }
        combo->setCurrentIndex(0);
    }
}

void LanguageTaggingPanelF::updateButtonsState()
{
    recognizeButton_->setEnabled(viewModel_->canRecognize(taggingTextView_->toPlainText()));
    applyButton_->setEnabled(viewModel_->canApply());
}
