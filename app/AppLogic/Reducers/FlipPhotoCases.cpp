#include "AppLogic/Reducers/FlipPhotoCases.h"

#include "AppLogic/Reducers/FollowUps.h"

#include "AppLogic/Reducers/DataReducerCases.h"
#include "AppLogic/Reducers/DataStore.h"
#include "AppLogic/Reducers/PlaceCases.h"
#include "base/Console.h"
#include "base/MainQueue.h"
#include "base/NamedSound.h"
#include "metadata/MultiPageTiffWriter.h"

namespace {

std::uint64_t& pairSequence()
{
    static std::uint64_t sequence = 0;
    return sequence;
}

QString urlText(const std::optional<QUrl>& url)
{
    return url ? QString::fromUtf8(url->toEncoded()) : QStringLiteral("nil");
}

// A front scan whose tags cannot be read is tagged from scratch.
ReadableMetadataRef emptyMetadata()
{
    return ReadableMetadata::fromFile(
        std::make_shared<const Metadata>(std::nullopt, std::nullopt, std::nullopt, nullptr));
}

// The pair of the two photos. While the front stays the same, the metadata edited so far stays
// with it; a new front is read. A front that cannot be read starts from empty metadata.
ImageEditingDataRef pairOf(
    const ImageEditingDataRef& current, const std::optional<QUrl>& primary, const std::optional<QUrl>& secondary)
{
    if (current && primary && current->primaryPhoto() == primary && current->metadata()) {
        return std::make_shared<const ImageEditingData>(primary, secondary, current->metadata());
    }
    auto pair = std::make_shared<const ImageEditingData>(primary, secondary);
    if (pair->primaryPhoto() && !pair->metadata()) {
        printLine(QStringLiteral("Couldn't read the tags of ") + urlText(primary)
            + QStringLiteral("; its metadata starts empty"));
        return std::make_shared<const ImageEditingData>(*pair, emptyMetadata());
    }
    return pair;
}

// A new active part with the folder and selection as given, and nothing else but the pair.
DataState withActive(const DataState& state, GalleryItemSet galleryItems, ImageEditingDataRef imageEditing)
{
    const ActiveData& active = *state.active();
    return state.copyWith({ .active = std::make_shared<const ActiveData>(
                                active.folder(), std::move(galleryItems), nullptr, std::move(imageEditing), nullptr) });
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

DataState reduceCase(const SelectPrimaryPhoto& command, const DataState& state)
{
    return withActive(state, {}, pairOf(state.active()->imageEditing(), command.photo, currentSecondary(state)));
}

DataState reduceCase(const SelectSecondaryPhoto& command, const DataState& state)
{
    return withActive(state, {}, pairOf(state.active()->imageEditing(), currentPrimary(state), command.photo));
}

DataState reduceCase(const UpdateMetadata& command, const DataState& state)
{
    return ReducerCases::replacingMetadata(state, command.metadata.shared());
}

DataState reduceCase(const ClearFlipPhotos&, const DataState& state)
{
    return withActive(state, {}, std::make_shared<const ImageEditingData>(std::nullopt, std::nullopt));
}

DataState reduceCase(const LoadActiveGalleryItemMetadata&, const DataState& state)
{
    return withActive(state, state.active()->galleryItems(), nullptr);
}

DataState reduceCase(const SaveFlipPhotosWithMetadata&, const DataState& state)
{
    return saveFlipPhotos(state);
}

}

DataState saveFlipPhotos(const DataState& state)
{
    const ImageEditingDataRef& pair = state.active()->imageEditing();
    if (!pair || !pair->hasBothPhotos()) {
        return state;
    }
    const ReadableMetadataRef& readable = pair->metadata();
    if (!readable || !readable->metadata()) {
        return state;
    }
    if (const std::optional<QString> place = ReducerCases::holdSaveForPlaceBeingLocated(state)) {
        printLine(QStringLiteral("The place \"") + *place
            + QStringLiteral("\" is still being located; the flip photos are saved once it is in their metadata"));
        return state;
    }
    const MetadataRef& metadata = readable->metadata();
    const ImageFileSettingsData& imageFile = *state.settings()->imageFile();
    const std::optional<QDateTime> renameDate = imageFile.shouldUseDateFormat() ? metadata->date() : std::nullopt;
    const std::unique_ptr<MultiPageTiffWriter> writer = MultiPageTiffWriter::make(
        { *pair->primaryPhoto(), *pair->secondaryPhoto() }, metadata, renameDate, imageFile.saveLocation());
    if (!writer->write()) {
        printLine(QStringLiteral("Couldn't save the flip photos ") + urlText(pair->primaryPhoto())
            + QStringLiteral(" and ") + urlText(pair->secondaryPhoto())
            + QStringLiteral("; they stay picked for another try"));
        return state;
    }
    printLine(QStringLiteral("Saved the flip photos to ") + urlText(writer->writtenUrl()));
    const std::uint64_t sequence = FlipPhotoPairSequence::current();
    MainQueue::async([sequence] { finishFlipPhotoSave(sequence); });
    return state;
}

void finishFlipPhotoSave(std::uint64_t pairSequence)
{
    if (pairSequence != FlipPhotoPairSequence::current()) {
        printLine(QStringLiteral("The flip photos changed after the save; they stay as they are"));
        return;
    }
    NamedSound::play(QStringLiteral("ToggleDown"));
    ReducerCases::followUpStore().dispatch(DataActions::ClearFlipPhotos {});
}

std::uint64_t FlipPhotoPairSequence::current()
{
    return pairSequence();
}

void FlipPhotoPairSequence::advanceWhenReplaced(const DataState& before, const DataState& after)
{
    if (before.active()->imageEditing() != after.active()->imageEditing()) {
        ++pairSequence();
    }
}
