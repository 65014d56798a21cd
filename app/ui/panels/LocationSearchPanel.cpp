/*
 * Connects a place search field and an Apply button to the view-model. Entered text and the chosen
 * result go to the view-model, which answers with signals that show results, clear the field or
 * make it forget the text it sent. The panel itself keeps no search state.
 */
#include "ui/panels/LocationSearchPanel.h"

#include "ui/widgets/PlaceSearchField.h"

#include <QHBoxLayout>
#include <QPushButton>

LocationSearchPanel::LocationSearchPanel(LocationSearchViewModel* viewModel, QWidget* parent)
    : QWidget(parent)
    , viewModel_(viewModel)
    , searchField_(new PlaceSearchField(this))
    , applyButton_(new QPushButton(tr("Apply"), this))
{
    // The panel becomes the owner, so the view-model is deleted with it.
    viewModel_->setParent(this);
    setObjectName(QStringLiteral("locationSearch"));
    setAccessibleName(tr("Location search"));
    searchField_->setObjectName(QStringLiteral("searchField"));
    searchField_->setAccessibleName(tr("Location search"));
    // Sets the text under which each found place is listed.
    searchField_->setResultTitle([](const LocatedPlace& place) { return place.searchText(); });
    applyButton_->setObjectName(QStringLiteral("locationSearchApplyButton"));

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(searchField_, 1);
    layout->addWidget(applyButton_);

    connect(searchField_, &PlaceSearchField::searchEntered, viewModel_, &LocationSearchViewModel::search);
    connect(searchField_, &PlaceSearchField::resultChosen, viewModel_, &LocationSearchViewModel::chooseResult);
    connect(applyButton_, &QPushButton::clicked, viewModel_, &LocationSearchViewModel::apply);
    connect(viewModel_, &LocationSearchViewModel::resultsChanged, this,
        [this] { searchField_->showResults(viewModel_->results()); });
    connect(viewModel_, &LocationSearchViewModel::searchFieldCleared, searchField_, &PlaceSearchField::clearSearch);
    connect(viewModel_, &LocationSearchViewModel::searchFoundNothing, searchField_, &PlaceSearchField::forgetSentText);
    // Shows results the view-model already held before the connections were made.
    searchField_->showResults(viewModel_->results());
}

LocationSearchPanel::~LocationSearchPanel() = default;
