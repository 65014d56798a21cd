#pragma once

#include "view/SearchAnswerWatch.h"
#include "view/ViewContext.h"

#include <QObject>
#include <QString>

#include <vector>

// The location search panel's slice of the state: the places the last search found. Its
// gestures: a search, a result chosen from the field's menu, and Apply (to the places list).
class LocationSearchViewModel : public QObject {
    Q_OBJECT
public:
    explicit LocationSearchViewModel(const ViewContext& context, QObject* parent = nullptr);
    ~LocationSearchViewModel() override;

    // The found places, in the order found; empty without a place search.
    const std::vector<LocatedPlaceRef>& results() const { return results_; }

    void search(const QString& text);
    void chooseResult(const LocatedPlaceRef& place);
    void apply();

Q_SIGNALS:
    // Other places were found (or none are any more).
    void resultsChanged();
    // The search field is to be emptied and to forget the text it last sent.
    void searchFieldCleared();
    // The last search found nothing: the field lets the same text through again.
    void searchFoundNothing();

private:
    void applyDataState(const DataState& state);

    ViewContext context_;
    DisposeBag diposeBag_;
    std::vector<LocatedPlaceRef> results_;
    SearchAnswerWatch searchWatch_;
};
