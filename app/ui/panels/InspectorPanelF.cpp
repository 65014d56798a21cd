/*
 * Shows an image pair's metadata as a form and sends edits back to the view-model. fillFields(),
 * showMapPin() and applyAvailability() copy state into the widgets; finishFieldEdit() and
 * endPeopleEditing() carry edits out. Both directions share the editors' modified flag, which
 * marks text not yet accepted: fillFields() may spare such text, and endEditsInProgress() sends
 * it. Choosing or applying a place, saving, and a scan arriving elsewhere in the window therefore
 * end pending edits before going on, while clear() drops them.
 */
#include "ui/panels/InspectorPanelF.h"

#include "ui/map/MapView.h"
#include "ui/widgets/PeopleTokenField.h"
#include "ui/widgets/PlaceSearchField.h"
#include "ui/widgets/ScanOpeningEvent.h"
#include "ui/widgets/SourceLineEdit.h"
#include "ui/widgets/StoredPlacesPopup.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr qreal dimmedOpacity = 0.5;
constexpr qreal emptyMapOpacity = 0.3;
constexpr int mapHeight = 160;

}

InspectorPanelF::InspectorPanelF(InspectorViewModel* viewModel, QWidget* parent)
    : QWidget(parent)
    , viewModel_(viewModel)
{
    // The panel becomes the view-model's parent, so the view-model is deleted together with it.
    viewModel_->setParent(this);
    setObjectName(QStringLiteral("imageInspector"));
    setAccessibleName(tr("Inspector"));
    // The widgets must exist before the connections below, which use searchField_.
    build();

    connect(viewModel_, &InspectorViewModel::metadataChanged, this, &InspectorPanelF::fillFields);
    connect(viewModel_, &InspectorViewModel::mapPinChanged, this, &InspectorPanelF::showMapPin);
    connect(viewModel_, &InspectorViewModel::availabilityChanged, this, &InspectorPanelF::applyAvailability);
    connect(viewModel_, &InspectorViewModel::searchFieldCleared, searchField_, &PlaceSearchField::clearSearch);
    connect(viewModel_, &InspectorViewModel::searchFoundNothing, searchField_, &PlaceSearchField::forgetSentText);

    // The signals tell of later changes only, so the state already there is copied in once by
    // hand.
    fillFields();
    showMapPin();
    applyAvailability();
}

InspectorPanelF::~InspectorPanelF()
{
    // The popup is closed while the panel's members still exist, since its signals lead to methods
    // that use them.
    closeStoredPlaces();
}

// A scroll area would let itself be squeezed narrower than its content. This asks for the
// content's least width plus a vertical scroll bar and both frame edges: 240 for the content and
// 14 for the bar, with no frame, make 254.
QSize InspectorPanelF::minimumSizeHint() const
{
    QSize hint = QWidget::minimumSizeHint();
    if (content_ != nullptr && scroll_ != nullptr) {
        const int whole = content_->minimumSizeHint().width() + scroll_->verticalScrollBar()->sizeHint().width()
            + 2 * scroll_->frameWidth();
        hint.setWidth(std::max(hint.width(), whole));
    }
    return hint;
}

void InspectorPanelF::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll_ = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Clicks on buttons inside leave the focus in the field being edited.
    scroll->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(scroll);

    content_ = new QWidget(scroll);
    content_->setObjectName(QStringLiteral("inspectorContent"));
    dimming_ = new QGraphicsOpacityEffect(content_);
    content_->setGraphicsEffect(dimming_);
    scroll->setWidget(content_);

    auto* grid = new QGridLayout(content_);
    int row = 0;
    auto* title = new QLabel(tr("Inspector"), content_);
    title->setObjectName(QStringLiteral("inspectorViewTitle"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    grid->addWidget(title, row++, 0, 1, 2);

    // The caption and its field share one row, and only the second addWidget() moves on to the
    // next. The buddy makes the letter after "&" jump to the field, so each letter may occur once
    // in the form; a repeated one would only cycle between its rows.
    const auto addRow = [&](const QString& label, QWidget* field, const QString& labelName) {
        auto* caption = new QLabel(label, content_);
        caption->setObjectName(labelName);
        caption->setBuddy(field);
        grid->addWidget(caption, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(field, row++, 1);
    };

    addRow(tr("&Description:"), addField(InspectorField::describe, QStringLiteral("descriptionField")),
        QStringLiteral("descriptionTitle"));

    searchField_ = new PlaceSearchField(content_);
    searchField_->setObjectName(QStringLiteral("locationSearchField"));
    searchField_->setAccessibleName(tr("Location search"));
    searchField_->setResultTitle([](const LocatedPlace& place) { return place.searchText(); });
    addRow(tr("Sea&rch:"), searchField_, QStringLiteral("locationSearchTitle"));

    // The place buttons sit under the search field, which keeps the row's whole width for its
    // text on narrow screens.
    auto* placeButtons = new QWidget(content_);
    auto* placeButtonsLayout = new QHBoxLayout(placeButtons);
    placeButtonsLayout->setContentsMargins(0, 0, 0, 0);
    storedPlacesButton_ = new QToolButton(placeButtons);
    storedPlacesButton_->setObjectName(QStringLiteral("predefinedLocationButton"));
    storedPlacesButton_->setText(tr("Stored"));
    storedPlacesButton_->setToolTip(tr("Stored places"));
    storedPlacesButton_->setAccessibleName(tr("Stored places"));
    applyButton_ = new QPushButton(tr("Apply"), placeButtons);
    applyButton_->setObjectName(QStringLiteral("locationApplyButton"));
    applyButton_->setFocusPolicy(Qt::TabFocus);
    placeButtonsLayout->addStretch(1);
    placeButtonsLayout->addWidget(storedPlacesButton_);
    placeButtonsLayout->addWidget(applyButton_);
    grid->addWidget(placeButtons, row++, 1);

    map_ = new MapView(content_);
    map_->setMinimumHeight(mapHeight);
    grid->addWidget(map_, row++, 0, 1, 2);

    addRow(tr("&Location:"), addField(InspectorField::sublocation, QStringLiteral("locationField")),
        QStringLiteral("locationTitle"));
    addRow(tr("C&ity:"), addField(InspectorField::city, QStringLiteral("cityField")), QStringLiteral("cityTitle"));
    addRow(tr("S&tate:"), addField(InspectorField::state, QStringLiteral("stateField")), QStringLiteral("stateTitle"));
    addRow(tr("C&ountry:"), addField(InspectorField::country, QStringLiteral("countryField")),
        QStringLiteral("countryTitle"));
    addRow(tr("Lon&gitude:"), addField(InspectorField::longitude, QStringLiteral("longitudeField")),
        QStringLiteral("longitudeTitle"));
    addRow(tr("L&atitude:"), addField(InspectorField::latitude, QStringLiteral("latitudeField")),
        QStringLiteral("latitudeTitle"));
    addRow(tr("Dat&e:"), addField(InspectorField::date, QStringLiteral("dateField")), QStringLiteral("dateTitle"));

    peopleField_ = new PeopleTokenField(content_);
    peopleField_->setObjectName(QStringLiteral("peopleTokensField"));
    peopleField_->setAccessibleName(tr("People"));
    // The field asks the view-model each time it needs completions or expansions, so it keeps no
    // list that could go stale.
    peopleField_->setCompletionSource([this](const QString& typed) { return viewModel_->peopleCompletions(typed); });
    peopleField_->setTokenExpander(
        [this](const QStringList& tokens) { return viewModel_->expandPeopleTokens(tokens); });
    addRow(tr("&People:"), peopleField_, QStringLiteral("peopleTitle"));

    auto* buttons = new QHBoxLayout;
    clearButton_ = new QPushButton(tr("Clear"), content_);
    clearButton_->setObjectName(QStringLiteral("clearButton"));
    saveButton_ = new QPushButton(tr("Save"), content_);
    saveButton_->setObjectName(QStringLiteral("saveButton"));
    saveButton_->setDefault(false);
    // A click leaves the focus where it is, so Save can end the edit in progress itself.
    clearButton_->setFocusPolicy(Qt::TabFocus);
    saveButton_->setFocusPolicy(Qt::TabFocus);
    buttons->addStretch(1);
    buttons->addWidget(clearButton_);
    buttons->addWidget(saveButton_);
    grid->addLayout(buttons, row++, 0, 1, 2);
    // After the last row++ this is the first unused row. It takes up the spare height and keeps
    // the fields together at the top.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);

    connect(peopleField_, &PeopleTokenField::editingFinished, this, &InspectorPanelF::endPeopleEditing);
    connect(searchField_, &PlaceSearchField::searchEntered, viewModel_, &InspectorViewModel::search);
    connect(searchField_, &PlaceSearchField::resultChosen, this, [this](const LocatedPlaceRef& place) {
        // Typed text goes out before the place does. Ended afterwards, it could write over what
        // the place has just filled in.
        endEditsInProgress();
        viewModel_->chooseSearchResult(place);
    });
    connect(storedPlacesButton_, &QToolButton::clicked, this, &InspectorPanelF::toggleStoredPlaces);
    connect(applyButton_, &QPushButton::clicked, this, [this] {
        endEditsInProgress();
        viewModel_->applyFoundPlace();
    });
    connect(clearButton_, &QPushButton::clicked, this, &InspectorPanelF::clear);
    connect(saveButton_, &QPushButton::clicked, this, &InspectorPanelF::save);
    // A scan dropped anywhere in the window, or picked in an open dialog, may replace the metadata:
    // the edit in progress ends first.
    qApp->installEventFilter(this);
}

// Creates an editor and enters it in fields_. The order of creation is the order in which
// endEditsInProgress() ends edits, and so decides which refusal is reported first.
SourceLineEdit* InspectorPanelF::addField(InspectorField field, const QString& objectName)
{
    auto* editor = new SourceLineEdit(content_);
    editor->setObjectName(objectName);
    editor->setEditEndHandler(
        [this, field, editor](const QString& text) { return endFieldEditing(field, editor, text); });
    fields_.emplace_back(field, editor);
    return editor;
}

// Tells the editor whether its edit may end. Unchanged text counts as success; only the two
// refusals give false.
bool InspectorPanelF::endFieldEditing(InspectorField field, SourceLineEdit* editor, const QString& text)
{
    const EditOutcome outcome = finishFieldEdit(field, editor, text);
    return outcome == EditOutcome::accepted || outcome == EditOutcome::unchanged;
}

EditOutcome InspectorPanelF::finishFieldEdit(InspectorField field, SourceLineEdit* editor, const QString& text)
{
    // The edit ends here: the state it publishes may fill this field again.
    editor->setModified(false);
    const EditOutcome outcome = viewModel_->endEditing(field, text);
    switch (outcome) {
    case EditOutcome::accepted:
        // The text now comes from the user, whatever source the field showed before.
        editor->setSource(DataSource::user);
        break;
    case EditOutcome::unchanged:
        break;
    case EditOutcome::refusedWithBeep:
        // A refused text stays marked as modified. The next endEditsInProgress() then tries it
        // again, and fillFields() leaves it in place as long as the same pair stays editable.
        editor->setModified(true);
        editor->setSource(std::nullopt);
        break;
    case EditOutcome::refused:
        // Unlike the case above, the source shown for the field is left as it was.
        editor->setModified(true);
        break;
    }
    return outcome;
}

EditOutcome InspectorPanelF::endPeopleEditing()
{
    // As with the text fields, the flag is cleared before the call, so that a refill set off by it
    // is not held back, and is set again on a refusal to keep the tokens pending.
    peopleField_->setModified(false);
    const EditOutcome outcome = viewModel_->endPeopleEditing(peopleField_->tokens());
    if (outcome == EditOutcome::refused) {
        peopleField_->setModified(true);
    }
    return outcome;
}

// Ends the pending edits and returns the first refusal with its widget, or nothing when none was
// refused. A refusal does not stop the others: with City accepted and Longitude and Latitude both
// refused, all three are tried and Longitude is returned.
std::optional<std::pair<QWidget*, EditOutcome>> InspectorPanelF::endEditsInProgress()
{
    std::optional<std::pair<QWidget*, EditOutcome>> refused;
    const auto note = [&refused](QWidget* field, EditOutcome outcome) {
        if (!refused && (outcome == EditOutcome::refused || outcome == EditOutcome::refusedWithBeep)) {
            refused.emplace(field, outcome);
        }
    };
    for (const auto& [field, editor] : fields_) {
        if (editor->isModified()) {
            note(editor, finishFieldEdit(field, editor, editor->text()));
        }
    }
    if (peopleField_->isModified()) {
        // Must come before endPeopleEditing(), which reads the field's tokens.
        peopleField_->endToken();
        note(peopleField_, endPeopleEditing());
    }
    return refused;
}

void InspectorPanelF::clear()
{
    // Clear goes back to the file's metadata: what was typed is dropped, not sent.
    for (const auto& entry : fields_) {
        // The flags go first: fillFields() would spare a field still marked as modified, and the
        // typed text would survive.
        entry.second->setModified(false);
    }
    peopleField_->setModified(false);
    // Refilled here as well, so the fields are restored even if the view-model's clear() changes
    // nothing and sends no signal.
    fillFields();
    viewModel_->clear();
}

void InspectorPanelF::fillFields()
{
    // A field whose edit goes on keeps its text, for the end of the edit to apply to the new
    // metadata; text typed for another pair, or with no pair left, goes.
    const bool keepTyped = viewModel_->isEditable() && !viewModel_->isNewPair();
    for (const auto& [field, editor] : fields_) {
        if (keepTyped && editor->isModified()) {
            continue;
        }
        // Reached by untouched fields, and by modified ones too when the panel is not editable or
        // the pair is new.
        editor->setSource(viewModel_->fieldSource(field));
        editor->setText(viewModel_->fieldText(field));
    }
    if (!(keepTyped && peopleField_->isModified())) {
        peopleField_->setTokens(viewModel_->peopleTokens(), viewModel_->fieldSource(InspectorField::people));
    }
}

void InspectorPanelF::showMapPin()
{
    if (const OptionalMapPin& pin = viewModel_->mapPin()) {
        map_->showPin(*pin, isVisible());
    } else {
        // Without a pin the map stays in its place but faded, so the form below does not jump.
        map_->removeAllPins();
        map_->setMapOpacity(emptyMapOpacity);
    }
}

void InspectorPanelF::applyAvailability()
{
    const bool editable = viewModel_->isEditable();
    // Read before anything is disabled, because disabling the focused widget can itself move the
    // focus.
    QWidget* focused = QApplication::focusWidget();
    content_->setEnabled(editable);
    dimming_->setOpacity(editable ? 1.0 : dimmedOpacity);
    // Undimmed, the panel draws directly: an effect around the map's own dimming hides the map.
    dimming_->setEnabled(!editable);
    clearButton_->setEnabled(viewModel_->canSave());
    saveButton_->setEnabled(viewModel_->canSave());
    // A control disabled with the focus on it (Save, once the pair is saved) would keep a focus
    // nobody sees: it goes on to the next control that can take it.
    if (focused != nullptr && isAncestorOf(focused) && !focused->isEnabled()) {
        // The focus chain is a ring, so coming back to the start means that no control qualified.
        // When the whole form is disabled, its controls are passed over one by one and the focus
        // lands outside the panel.
        for (QWidget* next = focused->nextInFocusChain(); next != focused; next = next->nextInFocusChain()) {
            if (next->window() == window() && (next->focusPolicy() & Qt::TabFocus) && next->isEnabled()
                && next->isVisible() && !next->focusProxy()) {
                next->setFocus(Qt::TabFocusReason);
                return;
            }
        }
        // Nothing else can take the focus, so it is dropped rather than left on a disabled
        // control.
        focused->clearFocus();
    }
}

void InspectorPanelF::save()
{
    // The text still being typed is ended first, so that it is part of what gets saved.
    const auto refused = endEditsInProgress();
    // The view-model hears of the first refusal and decides whether the save goes through. If it
    // does not, the focus moves to the refused field, Longitude for instance, ready for
    // correction. A save that fails without a refusal leaves the focus alone.
    if (!viewModel_->save(refused ? std::optional(refused->second) : std::nullopt) && refused) {
        refused->first->setFocus(Qt::OtherFocusReason);
    }
}

StoredPlacesPopup* InspectorPanelF::storedPlacesPopup() const
{
    return popup_;
}

void InspectorPanelF::toggleStoredPlaces()
{
    // A second click on the button closes the open popup instead of making another.
    if (popup_) {
        closeStoredPlaces();
        return;
    }
    QStringList titles;
    // popupPlaces_ is filled in step with the titles, so row n of the popup stands for
    // popupPlaces_[n]. The two must stay equally long and in the same order.
    popupPlaces_.clear();
    for (const InspectorViewModel::StoredPlaceRow& row : viewModel_->storedPlaces()) {
        titles << row.title;
        popupPlaces_.push_back(row.place);
    }
    popup_ = new StoredPlacesPopup(storedPlacesButton_, titles);
    connect(popup_, &StoredPlacesPopup::placeChosen, this, [this](int row) {
        // The place the row shows, whatever the list became meanwhile.
        const PlaceRef place = row >= 0 && row < static_cast<int>(popupPlaces_.size())
            ? popupPlaces_[static_cast<size_t>(row)]
            : nullptr;
        // The place was copied out above because this call empties popupPlaces_. Pending edits end
        // next, and the place is applied last.
        closeStoredPlaces();
        endEditsInProgress();
        viewModel_->chooseStoredPlace(place);
    });
    connect(popup_, &StoredPlacesPopup::dismissed, this, &InspectorPanelF::closeStoredPlaces);
    popup_->show();
    popup_->raise();
    popup_->activateWindow();
    // The list gets the focus only after its window is shown and active, so that the arrow keys
    // work at once.
    popup_->list()->setFocus(Qt::PopupFocusReason);
}

// Reached from the button, a choice, a dismissal, hiding and the destructor, so it has to cope
// with no popup being open; then it only empties the list of places.
void InspectorPanelF::closeStoredPlaces()
{
    if (popup_) {
        popup_->close();
        popup_ = nullptr;
    }
    popupPlaces_.clear();
}

bool InspectorPanelF::eventFilter(QObject* watched, QEvent* event)
{
    // The fields' least width is this panel's: the split around it hears when it changes.
    if (watched == content_ && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
    }
    const bool scanComing = event->type() == QEvent::Drop || event->type() == ScanOpeningEvent::eventType();
    // Being installed on the application, the filter also sees events for objects that are not
    // widgets; the test has to come before the cast.
    if (scanComing && watched->isWidgetType()) {
        auto* target = static_cast<QWidget*>(watched);
        // Only widgets of this window outside the panel count. A drop into one of the panel's own
        // fields leaves the edits going.
        if (target->window() == window() && !isAncestorOf(target)) {
            // A filter runs before the target gets the event, so the edits still reach the
            // metadata they were typed for. The event then goes on to its target as usual.
            endEditsInProgress();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void InspectorPanelF::hideEvent(QHideEvent* event)
{
    // The popup must not stay open once the button it belongs to is out of sight.
    closeStoredPlaces();
    QWidget::hideEvent(event);
}
