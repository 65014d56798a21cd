#pragma once

#include "view/InspectorViewModel.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>
#include <utility>

class MapView;
class PeopleTokenField;
class PlaceSearchField;
class QGraphicsOpacityEffect;
class QScrollArea;
class QPushButton;
class QToolButton;
class SourceLineEdit;
class StoredPlacesPopup;

// Where the user edits the metadata of the flip-photo pair before saving it: the nine fields,
// each showing where its value came from, the location search with the stored places and a
// small map, and Clear, Save and Apply. Without a pair the panel is empty, dimmed and inert.
class InspectorPanelF : public QWidget {
    Q_OBJECT
public:
    // Takes the view-model.
    explicit InspectorPanelF(InspectorViewModel* viewModel, QWidget* parent = nullptr);
    ~InspectorPanelF() override;

    InspectorViewModel& viewModel() const { return *viewModel_; }
    // The open stored-places popup, if any.
    StoredPlacesPopup* storedPlacesPopup() const;
    // As wide as the fields need beside the vertical scroll bar: no sideways scrolling.
    QSize minimumSizeHint() const override;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    SourceLineEdit* addField(InspectorField field, const QString& objectName);
    bool endFieldEditing(InspectorField field, SourceLineEdit* editor, const QString& text);
    EditOutcome finishFieldEdit(InspectorField field, SourceLineEdit* editor, const QString& text);
    EditOutcome endPeopleEditing();
    // Ends every edit in progress before a command that replaces the metadata: each typed text is
    // sent or refused. Answers the first field whose text was refused, with how, if any.
    std::optional<std::pair<QWidget*, EditOutcome>> endEditsInProgress();
    void clear();
    void fillFields();
    void showMapPin();
    void applyAvailability();
    void save();
    void toggleStoredPlaces();
    void closeStoredPlaces();
    bool eventFilter(QObject* watched, QEvent* event) override;

    InspectorViewModel* viewModel_;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QGraphicsOpacityEffect* dimming_ = nullptr;
    std::vector<std::pair<InspectorField, SourceLineEdit*>> fields_;
    PeopleTokenField* peopleField_ = nullptr;
    PlaceSearchField* searchField_ = nullptr;
    QToolButton* storedPlacesButton_ = nullptr;
    QPushButton* applyButton_ = nullptr;
    MapView* map_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPointer<StoredPlacesPopup> popup_;
    // The places the open popup lists, row by row.
    std::vector<PlaceRef> popupPlaces_;
};
