/*
 * Shows the tagging state of the flip photo pair and sends the user's tagging steps out as
 * intents. Three parts of the state travel together as one slice, which handleSlice() processes a
 * main-loop turn after it is published. That method compares the slice with what was kept from the
 * one before and emits a signal only for what differs, except that the first slice emits all of
 * them.
 */
#include "view/TaggingViewModel.h"

#include "metadata/Metadata.h"
#include "metadata/StyledDateFormatter.h"
#include "view/NextTurn.h"
#include "view/ViewContext.h"

TaggingViewModel::TaggingViewModel(StateReader<Slice> slice, std::function<void(const UserAction&)> perform,
    std::function<void(const QString& eventName)> reportUsage, QObject* parent)
    : QObject(parent)
    , perform_(std::move(perform))
    , reportUsage_(std::move(reportUsage))
{
    // The slice is copied into the queued call, so each published state is handled in turn even if
    // a newer one has arrived. With this object as context, a pending call is dropped once it is
    // destroyed.
    disposeBag_.insert(
        slice.subscribe([this](const Slice& shown) { onNextTurn(this, [this, shown] { handleSlice(shown); }); }));
}

TaggingViewModel* TaggingViewModel::make(const ViewContext& context, QObject* parent)
{
    return new TaggingViewModel(context.data.select([](const DataState& state) {
        return Slice { state.active()->imageEditing(), state.active()->describe(), state.settings()->recentTags() };
    }),
        context.perform, context.reportUsage, parent);
}

QString TaggingViewModel::dateText() const
{
    return describe_ ? describe_->describedDateText() : QString();
}

QString TaggingViewModel::placeText() const
{
    // A description may exist without a place, so both are checked; either one missing gives an
    // empty text.
    return describe_ && describe_->place() ? describe_->place()->searchText() : QString();
}

QString TaggingViewModel::peopleText() const
{
    return describe_ && describe_->people() ? describe_->people()->join(QStringLiteral(", ")) : QString();
}

const std::vector<TaggingViewModel::RecentEntry>& TaggingViewModel::recentEntries(Part part) const
{
    switch (part) {
    case Part::date:
        return recentDates_;
    case Part::place:
        return recentPlaces_;
    case Part::people:
        return recentPeople_;
    }
    // Reached only for a value that the switch does not name; it gives every path a valid
    // reference to return.
    return recentDates_;
}

void TaggingViewModel::handleSlice(const Slice& slice)
{
    const bool hasFlipPhotos = slice.pair && slice.pair->hasBothPhotos();

    std::vector<RecentEntry> dates;
    std::vector<RecentEntry> places;
    std::vector<RecentEntry> people;
    // Without both photos the three lists stay empty, which clears the recent entries shown for an
    // earlier pair. The recent tags are read only inside this branch.
    if (hasFlipPhotos) {
        const RecentlyUsedNLTTags& recent = *slice.recentTags;
        for (size_t index = 0; index < recent.people.size(); ++index) {
            people.push_back({ recent.people[index].join(QStringLiteral(", ")), static_cast<int>(index) });
        }
        for (size_t index = 0; index < recent.places.size(); ++index) {
            const LocatedPlaceRef& place = recent.places[index];
            const std::optional<QString> address
                = place && place->location() ? place->location()->address() : std::nullopt;
            // A place without an address is left out, but the others keep their position in the
            // recent tags. If only places 0 and 2 have addresses, the entries carry 0 and 2, not 0
            // and 1.
            if (address) {
                places.push_back({ *address, static_cast<int>(index) });
            }
        }
        // The formatter is created when the first dates turn up and then reused. The loop below
        // runs only when there are dates, so it always finds one.
        if (!recent.dates.empty() && !dateFormatter_) {
            dateFormatter_ = std::make_unique<StyledDateFormatter>(StyledDateFormatter::Style::mediumStyle);
        }
        for (size_t index = 0; index < recent.dates.size(); ++index) {
            dates.push_back({ dateFormatter_->format(recent.dates[index]), static_cast<int>(index) });
        }
    }

    const bool firstState = !handledFirstState_;
    handledFirstState_ = true;
    // Has to be worked out before the next line overwrites the old flag.
    const bool pairChanged = hasFlipPhotos != hasFlipPhotos_;
    hasFlipPhotos_ = hasFlipPhotos;
    // One signal covers all three lists, so they are replaced together before it is emitted. A
    // slot already sees the new photo flag, but still the previous description.
    if (firstState || dates != recentDates_ || places != recentPlaces_ || people != recentPeople_) {
        recentDates_ = std::move(dates);
        recentPlaces_ = std::move(places);
        recentPeople_ = std::move(people);
        Q_EMIT recentEntriesChanged();
    }
    if (firstState || slice.describe != describe_) {
        describe_ = slice.describe;
        Q_EMIT describeChanged();
    }
    if (firstState || pairChanged) {
        Q_EMIT flipPhotosChanged(hasFlipPhotos_);
    }
}

void TaggingViewModel::recognize(const QString& typed)
{
    const QString text = withoutControlCharacters(typed, true);
    // The check is made on the cleaned text, which is also what is sent. The usage event below is
    // reported even when the text is refused.
    if (canRecognize(text)) {
        perform_(UserActions::Tagging { TaggingUserActions::ParseDescription { text } });
    }
    reportUsage_(QStringLiteral("NLT_Recognize"));
}

void TaggingViewModel::commitText(const QString& typed)
{
    // Cleans and checks the text as recognize() does, but reports no usage event.
    const QString text = withoutControlCharacters(typed, true);
    if (canRecognize(text)) {
        perform_(UserActions::Tagging { TaggingUserActions::ParseDescription { text } });
    }
}

void TaggingViewModel::apply()
{
    // When nothing can be applied, neither the intent nor the usage event goes out.
    if (!canApply()) {
        return;
    }
    perform_(UserActions::Tagging { TaggingUserActions::ApplyDescription {} });
    reportUsage_(QStringLiteral("NLT_Apply"));
}

void TaggingViewModel::selectRecent(Part part, int index)
{
    // Only the field of the chosen part is set, so one intent reuses one kind of tag; people go
    // into the field called names.
    TaggingUserActions::SelectReusedDataForDescription reuse;
    switch (part) {
    case Part::date:
        reuse.date = index;
        break;
    case Part::place:
        reuse.place = index;
        break;
    case Part::people:
        reuse.names = index;
        break;
    }
    perform_(UserActions::Tagging { reuse });
}
