#pragma once

#include "view/MapViewModel.h"

#include <QWidget>

class MapView;

// The places scene's map: the found place as a red pin whose callout's Apply adds it to the
// places list; dimmed and empty without a found place with a location. It follows the state
// from the first time it appears.
class MapPanel : public QWidget {
    Q_OBJECT
public:
    // Takes the view-model.
    explicit MapPanel(MapViewModel* viewModel, QWidget* parent = nullptr);
    ~MapPanel() override;

    MapViewModel& viewModel() const { return *viewModel_; }
    MapView* map() const { return map_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showPlace();

    MapViewModel* viewModel_;
    MapView* map_;
};
