/*
 * Keeps the pair of front and back scans in the active part, from picking them to saving them as
 * one file. Picking a new front asks for an effect that reads its tags, and the result fills in
 * the pair's metadata if that front is still picked. A save runs as an effect on values captured
 * from the state; only after a successful write does a follow-up clear the pair, and only when the
 * pair number is still the one that was saved.
 */
#include "AppLogic/Reducers/FlipPhotoCases.h"

#include "AppLogic/Reducers/CaseHelpers.h"
#include "AppLogic/Reducers/DataReducerCases.h"
#include "AppLogic/Reducers/PlaceCases.h"
#include "base/Console.h"
#include "metadata/MultiPageTiffWriter.h"

namespace {

QString urlText(const std::optional<QUrl>& url)
{
    return url ? QString::fromUtf8(url->toEncoded()) : QStringLiteral("nil");
}

// A front scan whose tags cannot be read is tagged from scratch.
ReadableMetadataRef emptyMetadata()
{
    return ReadableMetadata::fromFile(std::make_shared<const Metadata>());
}

// A new active part with the folder and selection as given, and nothing else but the pair.
DataState withActive(const DataState& state, GalleryItemSet galleryItems, ImageEditingDataRef imageEditing)
{
    const ActiveData& active = *state.active();
    // The two nulls drop the description and the place search, which belonged to the earlier pair.
    return state.copyWith({ .active = std::make_shared<const ActiveData>(
                                active.folder(), std::move(galleryItems), nullptr, std::move(imageEditing), nullptr) });
}

// The effect that reads the front photo's tags and returns them.
DataEffect readingFrontTags(const QUrl& front)
{
    return [front](DataEffectContext& context) {
        // The result names the front it was read from, so that its case can tell whether that
        // photo is still the one picked.
        context.returnResult(DataResults::FrontTagsRead { front, context.services().readTags(front) });
    };
}

// The pair of the two photos. While the front stays the same, the metadata edited so far stays
// with it; a new front is read by the effect.
DataReduction pairOf(const DataState& state, const std::optional<QUrl>& primary, const std::optional<QUrl>& secondary)
{
    const ImageEditingDataRef& current = state.active()->imageEditing();
    // All conditions are needed: a pair whose metadata is still missing is read again even for the
    // same front. Changing the back from B to C under front A with metadata keeps that metadata
    // and asks for no effect.
    if (current && primary && current->primaryPhoto() == primary && current->metadata()) {
        return withActive(state, {}, std::make_shared<const ImageEditingData>(primary, secondary, current->metadata()));
    }
    // The metadata stays null until the tags are reduced, so a save asked for in between finds
    // nothing to write.
    DataState next = withActive(state, {}, std::make_shared<const ImageEditingData>(primary, secondary, nullptr));
    // Tags are read from the front alone; a back picked first waits without metadata.
    if (!primary) {
        return next;
    }
    return { std::move(next), { readingFrontTags(*primary) } };
}

std::optional<QUrl> currentPrimary(const DataState& state)
{
    const ImageEditingDataRef& pair = state.active()->imageEditing();
    return pair ? pair->primaryPhoto() : std::nullopt;
}

std::optional<QUrl> currentSecondary(const DataState& state)
{
    const ImageEditingDataRef& pair = state.active()->imageEditing();
    return pair ? pair->secondaryPhoto() : std::nullopt;
}

}

namespace DataCases {

using namespace DataActions;

DataReduction reduceCase(const SelectPrimaryPhoto& command, const DataState& state)
{
    return pairOf(state, command.photo, currentSecondary(state));
}

DataReduction reduceCase(const SelectSecondaryPhoto& command, const DataState& state)
{
    return pairOf(state, currentPrimary(state), command.photo);
}

// A front whose tags cannot be read starts from empty metadata.
DataReduction reduceResult(const DataResults::FrontTagsRead& result, const DataState& state)
{
    const ImageEditingDataRef& pair = state.active()->imageEditing();
    // Tags of a front that has been replaced or cleared are dropped, as they would otherwise end
    // up on another photo.
    if (!pair || pair->primaryPhoto() != result.front) {
        return state;
    }
    ReadableMetadataRef metadata = result.metadata;
    if (!metadata) {
        printLine(QStringLiteral("Couldn't read the tags of ") + urlText(result.front)
            + QStringLiteral("; its metadata starts empty"));
        // With empty metadata instead of null the photo can be edited and saved like any other.
        metadata = emptyMetadata();
    }
    return ReducerCases::replacingMetadata(state, metadata);
}

DataReduction reduceCase(const UpdateMetadata& command, const DataState& state)
{
    return ReducerCases::replacingMetadata(state, command.metadata.shared());
}

DataReduction reduceCase(const ClearFlipPhotos&, const DataState& state)
{
    // The selection is cleared along with both photos, but a pair object remains.
    return withActive(state, {}, std::make_shared<const ImageEditingData>(std::nullopt, std::nullopt));
}

DataReduction reduceCase(const LoadActiveGalleryItemMetadata&, const DataState& state)
{
    return withActive(state, state.active()->galleryItems(), nullptr);
}

DataReduction reduceCase(const SaveFlipPhotosWithMetadata&, const DataState& state)
{
    return { state, saveFlipPhotos(state) };
}

}

std::vector<DataEffect> saveFlipPhotos(const DataState& state)
{
    const ImageEditingDataRef& pair = state.active()->imageEditing();
    // Both URLs are dereferenced below, so this check has to come first.
    if (!pair || !pair->hasBothPhotos()) {
        return {};
    }
    const ReadableMetadataRef& readable = pair->metadata();
    if (!readable || !readable->metadata()) {
        return {};
    }
    const MetadataRef& metadata = readable->metadata();
    const ImageFileSettingsData& imageFile = *state.settings()->imageFile();
    // Without the date format setting, or without a date in the metadata, the writer gets no date
    // to rename by.
    const std::optional<QDateTime> renameDate = imageFile.shouldUseDateFormat() ? metadata->date() : std::nullopt;
    // The effect captures everything it needs by value, including the pair's number, so it does
    // not depend on the state object that this function was given.
    return { [front = *pair->primaryPhoto(), back = *pair->secondaryPhoto(), metadata, renameDate,
                 saveLocation = imageFile.saveLocation(), pixelLimit = imageFile.scanPixelLimit(),
                 editing = editedPair(state), pairNumber = state.requests().flipPhotoPair](DataEffectContext& context) {
        // A returned place name ends this save before a writer is made, so no file is written
        // without the place.
        if (const std::optional<QString> place = ReducerCases::holdSaveForPlaceBeingLocated(context, editing)) {
            printLine(QStringLiteral("The place \"") + *place
                + QStringLiteral("\" is still being located; the flip photos are saved once it is in their metadata"));
            return;
        }
        const std::unique_ptr<MultiPageTiffWriter> writer = MultiPageTiffWriter::make(
            { front, back }, metadata, renameDate, saveLocation, context.services().writeTags, pixelLimit);
        // After a failed write no follow-up is queued, and so the pair and its metadata stay in
        // the state.
        if (!writer->write()) {
            printLine(QStringLiteral("Couldn't save the flip photos ") + urlText(front) + QStringLiteral(" and ")
                + urlText(back) + QStringLiteral("; they stay picked for another try"));
            return;
        }
        printLine(QStringLiteral("Saved the flip photos to ") + urlText(writer->writtenUrl()));
        // Clearing is left to a follow-up, which gets the store and can compare the pair's number
        // with the state at that time.
        context.followUp(
            [&context, pairNumber](DataStore& store) { finishFlipPhotoSave(store, context.services(), pairNumber); });
    } };
}

void finishFlipPhotoSave(DataStore& store, const DataServices& services, std::uint64_t pairNumber)
{
    // If pair 4 was saved and the state has reached 5, clearing would throw away photos that were
    // not part of this save.
    if (pairNumber != store.state().requests().flipPhotoPair) {
        printLine(QStringLiteral("The flip photos changed after the save; they stay as they are"));
        return;
    }
    // The sound belongs to a save whose pair is being cleared; it is not played when the pair has
    // changed.
    services.playSound(QStringLiteral("ToggleDown"));
    store.dispatch(DataActions::ClearFlipPhotos {});
}
