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
    explicit InspectorPanelF(const ViewContext& context, QWidget* parent = nullptr);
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
    void endPeopleEditing();
    void fillFields();
    void showMapPin();
    void applyAvailability();
    void save();
    void toggleStoredPlaces();
    void closeStoredPlaces();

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
    // The field that last began an edit, and how its last end of editing went.
    QPointer<QWidget> activeField_;
    std::optional<EditOutcome> lastOutcome_;
    QPointer<StoredPlacesPopup> popup_;
};
