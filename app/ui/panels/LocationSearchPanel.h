#pragma once

#include "view/LocationSearchViewModel.h"

#include <QWidget>

class PlaceSearchField;
class QPushButton;

// The places scene's search: a search field whose text is looked up as a place, offering several
// found places as a menu, and Apply, which adds the found place to the places list.
class LocationSearchPanel : public QWidget {
    Q_OBJECT
public:
    // Takes the view-model.
    explicit LocationSearchPanel(LocationSearchViewModel* viewModel, QWidget* parent = nullptr);
    ~LocationSearchPanel() override;

    LocationSearchViewModel& viewModel() const { return *viewModel_; }

private:
    LocationSearchViewModel* viewModel_;
    PlaceSearchField* searchField_;
    QPushButton* applyButton_;
};
