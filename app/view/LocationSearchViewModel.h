#pragma once

#include "AppLogic/Actions/InterfaceAction.h"
#include "AppLogic/Actions/UserAction.h"
#include "AppLogic/Data/DataState.h"
#include "view/SearchAnswerWatch.h"
#include "view/StateReader.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

struct ViewContext;

// The location search panel's slice of the state: the places the last search found. Its
// gestures: a search, a result chosen from the field's menu, and Apply (to the places list).
class LocationSearchViewModel : public QObject {
    Q_OBJECT
public:
    // The active part of the data state (its place search), the interface's stateless commands
    // (the one that empties the search field), the intent sink and the usage events' sink.
    LocationSearchViewModel(StateReader<ActiveDataRef> active, StateReader<InterfaceStatelessAction> statelessActions,
        std::function<void(const UserAction&)> perform, std::function<void(const QString& eventName)> reportUsage,
        QObject* parent = nullptr);
    // The view-model over the context's data state, stateless channel, intent entry and usage events.
    static LocationSearchViewModel* make(const ViewContext& context, QObject* parent = nullptr);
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
    void applyActive(const ActiveDataRef& active);

    StateReader<ActiveDataRef> active_;
    std::function<void(const UserAction&)> perform_;
    std::function<void(const QString& eventName)> reportUsage_;
    DisposeBag diposeBag_;
    std::vector<LocatedPlaceRef> results_;
    SearchAnswerWatch searchWatch_;
};
