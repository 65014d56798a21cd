#pragma once

#include "AppLogic/Actions/InterfaceAction.h"
#include "AppLogic/Actions/UserAction.h"
#include "AppLogic/Data/DataState.h"
#include "view/MapPin.h"
#include "view/PeopleTokens.h"
#include "view/SearchAnswerWatch.h"
#include "view/StateReader.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct ViewContext;

// The inspector's editable fields.
enum class InspectorField {
    describe,
    sublocation,
    city,
    state,
    country,
    latitude,
    longitude,
    date,
    people,
};

// How the end of an edit went.
enum class EditOutcome {
    // Taken and sent: the field turns to the user look and may be left.
    accepted,
    // Nothing changed: nothing is sent, the field keeps its look and may be left.
    unchanged,
    // Not taken, silently: the field keeps its text and the focus.
    refused,
    // Not taken, and the error intent was sent (it beeps): the field shows the invalid look.
    refusedWithBeep,
};

// The parts of the data state the inspector shows, taken from one state together.
struct InspectorData {
    // The flip-photo pair and the location search.
    ActiveDataRef active;
    PlacesDataRef places;
    PeopleDataRef people;
};

// What the inspector shows of the data state and what its gestures send: the metadata of the
// flip-photo pair, the main place of the location search, the stored places and the people
// names for completion. Edits become new metadata sent as `inspector(.update)`, only when the
// field's value changed.
class InspectorViewModel : public QObject {
    Q_OBJECT
public:
    // Its parts of the data state, the interface's stateless commands (the one that empties the
    // search field), the intent sink and the usage events' sink.
    InspectorViewModel(StateReader<InspectorData> data, StateReader<InterfaceStatelessAction> statelessActions,
        std::function<void(const UserAction&)> perform, std::function<void(const QString& eventName)> reportUsage,
        QObject* parent = nullptr);
    // The view-model over the context's data state, stateless channel, intent entry and usage events.
    static InspectorViewModel* make(const ViewContext& context, QObject* parent = nullptr);
    ~InspectorViewModel() override;

    // A stored place as the popup lists it.
    struct StoredPlaceRow {
        QString title;
        PlaceRef place;
    };

    // The metadata the fields show; none without an editing pair.
    const ReadableMetadataRef& metadata() const { return metadata_; }
    // Whether the metadata last changed with the pair: text typed for the pair before is not for this one.
    bool isNewPair() const { return newPair_; }
    bool isEditable() const { return metadata_ != nullptr; }
    // Save and Clear: a pair with both photos.
    bool canSave() const { return canSave_; }
    // The pin of the small map: the found place, else the metadata's place; none when neither has
    // a location.
    const OptionalMapPin& mapPin() const { return mapPin_; }

    // What the field shows for the metadata (empty without a value).
    QString fieldText(InspectorField field) const;
    // The people tokens; empty without a list.
    QStringList peopleTokens() const;
    // The source the field's look shows; none counts as the invalid look.
    std::optional<DataSource> fieldSource(InspectorField field) const;

    // The end of an edit of a text field (every field but people).
    EditOutcome endEditing(InspectorField field, const QString& text);
    // The end of an edit of the people field.
    EditOutcome endPeopleEditing(const QStringList& tokens);

    // Save, after the edit in progress (if any) was ended: a refused edit stops the save and
    // beeps. Answers whether the save was sent.
    bool save(std::optional<EditOutcome> pendingEdit = std::nullopt);
    void clear();
    void applyFoundPlace();
    void search(const QString& text);
    void chooseSearchResult(const LocatedPlaceRef& place);

    // The stored places for the popup, in list order, titled by a named place's name, else its text.
    std::vector<StoredPlaceRow> storedPlaces() const;
    void chooseStoredPlace(const PlaceRef& place);

    QStringList peopleCompletions(const QString& typed) const;
    QStringList expandPeopleTokens(const QStringList& tokens) const;

Q_SIGNALS:
    // The metadata changed: every field is filled again.
    void metadataChanged();
    // The map shows another pin, or none.
    void mapPinChanged();
    // Editable, Save or Clear changed.
    void availabilityChanged();
    // The location search field is to be emptied and to forget the text it last sent.
    void searchFieldCleared();
    // The last search found nothing: the field lets the same text through again.
    void searchFoundNothing();

private:
    void applyData(const InspectorData& data);
    void refreshMapPin();
    EditOutcome send(ReadableMetadataRef next);
    std::optional<DataSource> placePartSource(InspectorField field) const;

    StateReader<InspectorData> data_;
    std::function<void(const UserAction&)> perform_;
    std::function<void(const QString& eventName)> reportUsage_;
    DisposeBag disposeBag_;
    ReadableMetadataRef metadata_;
    // The front scan of the pair, which the metadata is read from; none without a pair.
    std::optional<QUrl> pairPhoto_;
    bool newPair_ = false;
    LocatedPlaceRef activePlace_;
    OptionalMapPin mapPin_;
    bool canSave_ = false;
    bool hadEditable_ = false;
    PeopleDataRef people_;
    std::unique_ptr<PeopleTokens> peopleTokens_;
    PlacesDataRef places_;
    SearchAnswerWatch searchWatch_;
};
