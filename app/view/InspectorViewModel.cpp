/*
 * Shows the metadata of the photos being edited and turns edits, place searches and stored places
 * into intents. State enters through applyData(), which stores the new parts and emits signals for
 * what changed; the getters read from those members. Edits go through endEditing() or
 * endPeopleEditing() to send(), which passes on a changed copy of the metadata and leaves
 * metadata_ alone until the state returns it. An edit's EditOutcome is what save() needs to decide
 * whether saving may go ahead.
 */
#include "view/InspectorViewModel.h"

#include "metadata/DecimalDegreesConversion.h"
#include "metadata/Metadata.h"
#include "metadata/WallClock.h"
#include "tarnvel/VXLocationAnnotation.h"
#include "view/ViewContext.h"

namespace {

UserAction inspectorIntent(InspectorUserAction action)
{
    return UserActions::Inspector { std::move(action) };
}

UserAction placesIntent(PlacesUserAction action)
{
    return UserActions::Places { std::move(action) };
}

// Two missing places are the same, one missing is not; otherwise the places are compared by value,
// so an equal place in a new object is no change.
bool samePlace(const LocatedPlaceRef& left, const LocatedPlaceRef& right)
{
    if (!left || !right) {
        return !left && !right;
    }
    return *left == *right;
}

QString textOf(const OptionalText& text)
{
    return text.value_or(QString());
}

// Compares the calendar days of the wall-clock times, so 09:00 and 17:30 on one date are the same
// day.
bool sameDay(const QDateTime& left, const QDateTime& right)
{
    return wallClockOf(left).date() == wallClockOf(right).date();
}

InspectorData inspectorDataOf(const DataState& state)
{
    return InspectorData { state.active(), state.places(), state.people() };
}

}

InspectorViewModel::InspectorViewModel(StateReader<InspectorData> data,
    StateReader<InterfaceStatelessAction> statelessActions, std::function<void(const UserAction&)> perform,
    std::function<void(const QString& eventName)> reportUsage, QObject* parent)
    : QObject(parent)
    , data_(std::move(data))
    , perform_(std::move(perform))
    , reportUsage_(std::move(reportUsage))
{
    // One-off actions such as clearing the search field come by their own reader and are passed on
    // without being stored.
    disposeBag_.insert(statelessActions.subscribe([this](InterfaceStatelessAction action) {
        if (action == InterfaceStatelessAction::clearLoacationsSearchField) {
            Q_EMIT searchFieldCleared();
        }
    }));
    disposeBag_.insert(data_.subscribe([this](const InspectorData& data) { applyData(data); }));
}

InspectorViewModel* InspectorViewModel::make(const ViewContext& context, QObject* parent)
{
    return new InspectorViewModel(
        context.data.select(inspectorDataOf), context.statelessActions, context.perform, context.reportUsage, parent);
}

InspectorViewModel::~InspectorViewModel() = default;

void InspectorViewModel::applyData(const InspectorData& data)
{
    // Place, people and stored places are taken over before the metadata, so that listeners to
    // metadataChanged() already read the new ones.
    const ActiveData& active = *data.active;
    const LocatedPlaceRef mainPlace = active.placeSearch() ? active.placeSearch()->mainPlace() : nullptr;
    const bool placeChanged = !samePlace(activePlace_, mainPlace);
    if (placeChanged) {
        activePlace_ = mainPlace;
    }

    // The tokens are built anew only when the people object is replaced, not on each change of
    // state.
    if (data.people != people_) {
        people_ = data.people;
        peopleTokens_ = std::make_unique<PeopleTokens>(*people_);
    }
    places_ = data.places;

    const ReadableMetadataRef metadata = active.imageEditing() ? active.imageEditing()->metadata() : nullptr;
    if (metadata != metadata_) {
        const std::optional<QUrl> pairPhoto
            = active.imageEditing() ? active.imageEditing()->primaryPhoto() : std::nullopt;
        // Has to be worked out before pairPhoto_ is overwritten. It tells another photo from new
        // metadata for the same one: an edited city on the same photo gives false, a different
        // primary photo or no metadata gives true.
        newPair_ = !metadata || pairPhoto != pairPhoto_;
        pairPhoto_ = pairPhoto;
        metadata_ = metadata;
        Q_EMIT metadataChanged();
        // Covers a changed place as well, so the pin is refreshed once even when both change.
        refreshMapPin();
    } else if (placeChanged) {
        refreshMapPin();
    }

    const bool canSave = active.imageEditing() && active.imageEditing()->hasBothPhotos();
    // Both values are remembered, so the signal comes only when one of them flips.
    if (canSave != canSave_ || isEditable() != hadEditable_) {
        canSave_ = canSave;
        hadEditable_ = isEditable();
        Q_EMIT availabilityChanged();
    }

    // Runs last, when the members already hold the new state. search() gave the watch the active
    // data from before the search.
    if (searchWatch_.foundNothing(data.active)) {
        Q_EMIT searchFoundNothing();
    }
}

// Chooses the pin by precedence: the place found by a search if it has a location, then the place
// in the metadata, then none. Without a found location the search field is cleared too, even when
// the metadata supplies a pin. mapPinChanged() is emitted on each call, whether or not the pin
// differs.
void InspectorViewModel::refreshMapPin()
{
    if (activePlace_ && activePlace_->location()->location()) {
        const VXLocation& location = *activePlace_->location()->location();
        mapPin_ = MapPin { location.latitude(), location.longitude(), activePlace_->searchText() };
    } else {
        mapPin_.reset();
        if (metadata_ && metadata_->metadata()->place()) {
            if (const auto annotation = VXLocationAnnotation::annotationUsing(*metadata_->metadata()->place())) {
                mapPin_ = MapPin { annotation->coordinate().latitude, annotation->coordinate().longitude,
                    annotation->title().value_or(QString()) };
            }
        }
        Q_EMIT searchFieldCleared();
    }
    Q_EMIT mapPinChanged();
}

// Gives the text as the field shows it. endEditing() compares typed text with this result, so a
// change of format here also changes what counts as an edit.
QString InspectorViewModel::fieldText(InspectorField field) const
{
    if (!metadata_) {
        return {};
    }
    const Metadata& values = *metadata_->metadata();
    const VXTarnvelRef& place = values.place();
    switch (field) {
    case InspectorField::describe:
        return values.describe().value_or(QString());
    case InspectorField::sublocation:
        return place ? textOf(place->sublocation()) : QString();
    case InspectorField::city:
        return place ? textOf(place->city()) : QString();
    case InspectorField::state:
        return place ? textOf(place->state()) : QString();
    case InspectorField::country:
        return place ? textOf(place->country()) : QString();
    case InspectorField::latitude:
        return metadata_->latitudeText().value_or(QString());
    case InspectorField::longitude:
        return metadata_->longitudeText().value_or(QString());
    case InspectorField::date:
        return values.date() ? ReadableMetadata::mediumDateFormatter().format(*values.date()) : QString();
    case InspectorField::people:
        // The comma is also where endEditing() splits: Ann and Bob become "Ann,Bob" and come back
        // as two names.
        return peopleTokens().join(QLatin1Char(','));
    }
    return {};
}

QStringList InspectorViewModel::peopleTokens() const
{
    return metadata_ ? metadata_->metadata()->people().value_or(QStringList()) : QStringList();
}

std::optional<DataSource> InspectorViewModel::placePartSource(InspectorField field) const
{
    const PlaceSource& place = *metadata_->source()->place();
    switch (field) {
    case InspectorField::sublocation:
        return place.sublocation();
    case InspectorField::city:
        return place.city();
    case InspectorField::state:
        return place.state();
    case InspectorField::country:
        return place.country();
    default:
        // Latitude and longitude end up here and share one source, as they are two halves of one
        // location.
        return place.location();
    }
}

std::optional<DataSource> InspectorViewModel::fieldSource(InspectorField field) const
{
    if (!metadata_) {
        return DataSource::file;
    }
    const MetadataSource& source = *metadata_->source();
    switch (field) {
    case InspectorField::describe:
        return source.describe();
    case InspectorField::date:
        return source.date();
    case InspectorField::people:
        return source.people();
    default:
        return placePartSource(field);
    }
}

// Ends the edit of one field: cleans the text, compares it with what the field showed, and sends a
// changed copy of the metadata. Coordinates and dates are checked first and can be refused without
// anything being updated.
EditOutcome InspectorViewModel::endEditing(InspectorField field, const QString& typed)
{
    const QString text = withoutControlCharacters(typed, field == InspectorField::describe);
    // Text left as shown is never parsed, so a stored value is not replaced by its displayed form.
    if (!metadata_ || text == fieldText(field)) {
        return EditOutcome::unchanged;
    }
    const ReadableMetadata& current = *metadata_;
    switch (field) {
    case InspectorField::describe:
        return send(current.withDescription(text));
    case InspectorField::sublocation:
        return send(current.withSublocation(text));
    case InspectorField::city:
        return send(current.withCity(text));
    case InspectorField::state:
        return send(current.withState(text));
    case InspectorField::country:
        return send(current.withCountry(text));
    case InspectorField::latitude:
    case InspectorField::longitude: {
        // An emptied coordinate removes the location: a place at 0 on one axis is not what was meant.
        if (text.isEmpty()) {
            return send(current.withLocation(nullptr));
        }
        // Checked before the conversion, so only text that passes as a coordinate is turned into a
        // number.
        if (!DecimalDegreesConversion::isValidGeoocordinate(text)) {
            return EditOutcome::refused;
        }
        const double value = DecimalDegreesConversion::coordinateForString(text);
        return send(field == InspectorField::latitude ? current.withLatitude(value) : current.withLongitude(value));
    }
    case InspectorField::date: {
        const ReadableMetadataRef next = current.withDateText(text);
        if (!next) {
            // The error goes out here already; the outcome refusedWithBeep tells save() not to
            // send it a second time.
            perform_(inspectorIntent(InspectorUserActions::Error {}));
            return EditOutcome::refusedWithBeep;
        }
        const std::optional<QDateTime>& stored = current.metadata()->date();
        const std::optional<QDateTime>& typed = next->metadata()->date();
        // The field shows the day only: the same day typed again keeps the stored time of day.
        if (stored && typed && sameDay(*stored, *typed)) {
            return EditOutcome::unchanged;
        }
        // Also reached when either date is missing, for instance when a photo without a date gets
        // its first one.
        return send(next);
    }
    case InspectorField::people:
        // Empty parts are dropped, so "Ann,,Bob" gives two names.
        return endPeopleEditing(text.split(QLatin1Char(','), Qt::SkipEmptyParts));
    }
    return EditOutcome::refused;
}

// Cleans the names, drops those left empty and compares the list with the stored one. Order
// counts: Bob, Ann instead of Ann, Bob is a change and is sent.
EditOutcome InspectorViewModel::endPeopleEditing(const QStringList& typedTokens)
{
    QStringList tokens;
    for (const QString& token : typedTokens) {
        if (const QString name = withoutControlCharacters(token); !name.isEmpty()) {
            tokens << name;
        }
    }
    if (!metadata_ || tokens == peopleTokens()) {
        return EditOutcome::unchanged;
    }
    return send(metadata_->withPeople(tokens));
}

EditOutcome InspectorViewModel::send(ReadableMetadataRef next)
{
    // A null copy means the change could not be made, and no intent is sent.
    if (!next) {
        return EditOutcome::refused;
    }
    perform_(inspectorIntent(InspectorUserActions::Update { std::move(next) }));
    // Says that the intent was sent; the fields get the new values through applyData().
    return EditOutcome::accepted;
}

// Saves unless the edit that was still open has been refused. No pending edit, an unchanged one
// and an accepted one all let the save through. A plain refusal sends the error intent here, while
// refusedWithBeep has sent it before, so the user gets one error either way.
bool InspectorViewModel::save(std::optional<EditOutcome> pendingEdit)
{
    if (pendingEdit == EditOutcome::refused) {
        perform_(inspectorIntent(InspectorUserActions::Error {}));
    }
    if (pendingEdit == EditOutcome::refused || pendingEdit == EditOutcome::refusedWithBeep) {
        return false;
    }
    perform_(inspectorIntent(InspectorUserActions::Save {}));
    reportUsage_(QStringLiteral("Inspector-SavedMetadata"));
    return true;
}

void InspectorViewModel::clear()
{
    perform_(inspectorIntent(InspectorUserActions::Reload {}));
    reportUsage_(QStringLiteral("Inspector-Clear"));
}

void InspectorViewModel::applyFoundPlace()
{
    perform_(placesIntent(PlacesUserActions::DidApplyActivePlaceToMetadata {}));
    reportUsage_(QStringLiteral("Location-Apply"));
}

void InspectorViewModel::search(const QString& text)
{
    // Comes before the intent, so that the watch holds the active data from before the search and
    // not its result.
    searchWatch_.searchSent(data_.value().active);
    perform_(placesIntent(PlacesUserActions::DidEnterLocationSearch { withoutControlCharacters(text) }));
    reportUsage_(QStringLiteral("Location-Search"));
}

// A null place is sent on as an empty payload, whereas chooseStoredPlace() ignores one.
void InspectorViewModel::chooseSearchResult(const LocatedPlaceRef& place)
{
    std::optional<Payload<const Place>> payload;
    if (place) {
        payload.emplace(place);
    }
    perform_(placesIntent(PlacesUserActions::DidActivateUserPlace { std::move(payload) }));
}

std::vector<InspectorViewModel::StoredPlaceRow> InspectorViewModel::storedPlaces() const
{
    std::vector<StoredPlaceRow> rows;
    if (!places_) {
        return rows;
    }
    for (const PlaceRef& place : places_->places()) {
        const auto* named = dynamic_cast<const NamedPlace*>(place.get());
        // A place that is not a NamedPlace has no name to show, so its search text stands in.
        rows.push_back({ named ? named->name() : place->searchText(), place });
    }
    return rows;
}

void InspectorViewModel::chooseStoredPlace(const PlaceRef& place)
{
    if (!place) {
        return;
    }
    perform_(placesIntent(PlacesUserActions::DidActivateUserPlace { Payload<const Place>(place) }));
    reportUsage_(QStringLiteral("Location-SelectedStoredLocation"));
}

QStringList InspectorViewModel::peopleCompletions(const QString& typed) const
{
    // Until the first people data arrives there is nothing to complete from.
    return peopleTokens_ ? peopleTokens_->completions(typed) : QStringList();
}

QStringList InspectorViewModel::expandPeopleTokens(const QStringList& tokens) const
{
    // Without people data the tokens come back as typed, so no name is lost.
    return peopleTokens_ ? peopleTokens_->expanded(tokens) : tokens;
}
