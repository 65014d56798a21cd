/*
 * Shows the view-model's current pin on a map that fills the panel, and passes a click on Apply
 * back to the view-model.
 */
#include "ui/panels/MapPanel.h"

#include "ui/map/MapView.h"

#include <QVBoxLayout>

namespace {

constexpr qreal emptyOpacity = 0.5;

}

MapPanel::MapPanel(MapViewModel* viewModel, QWidget* parent)
    : QWidget(parent)
    , viewModel_(viewModel)
    , map_(new MapView(this))
{
    viewModel_->setParent(this);
    setObjectName(QStringLiteral("map"));
    setAccessibleName(tr("Map"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(map_);
    map_->setApplyOffered(true);
    connect(viewModel_, &MapViewModel::placeChanged, this, &MapPanel::showPlace);
    connect(map_, &MapView::applyClicked, viewModel_, &MapViewModel::apply);
}

MapPanel::~MapPanel() = default;

void MapPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Later shows skip this, so following starts once; the direct call fills the map straight
    // away.
    if (!viewModel_->isFollowing()) {
        viewModel_->follow();
        showPlace();
    }
}

void MapPanel::showPlace()
{
    // Each update starts from an empty map, so a new pin replaces the old one.
    map_->removeAllPins();
    map_->setMapOpacity(emptyOpacity);
    if (const OptionalMapPin pin = viewModel_->pin()) {
        map_->showPin(*pin, false);
    }
}
