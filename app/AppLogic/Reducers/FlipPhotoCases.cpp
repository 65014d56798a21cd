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

// The pair of the two photos. While the front stays the same, the metadata edited so far stays
// with it; a new front is read. A front that cannot be read starts from empty metadata.
ImageEditingDataRef pairOf(const ImageEditingDataRef& current, const std::optional<QUrl>& primary,
    const std::optional<QUrl>& secondary, const DataServices& services)
{
    if (current && primary && current->primaryPhoto() == primary && current->metadata()) {
        return std::make_shared<const ImageEditingData>(primary, secondary, current->metadata());
    }
    if (!primary) {
        return std::make_shared<const ImageEditingData>(primary, secondary, nullptr);
    }
    if (ReadableMetadataRef read = services.readTags(*primary)) {
        return std::make_shared<const ImageEditingData>(primary, secondary, std::move(read));
    }
    printLine(QStringLiteral("Couldn't read the tags of ") + urlText(primary)
        + QStringLiteral("; its metadata starts empty"));
    return std::make_shared<const ImageEditingData>(primary, secondary, emptyMetadata());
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

DataReduction reduceCase(const SelectPrimaryPhoto& command, const DataState& state, const DataServices& services)
{
    return withActive(
        state, {}, pairOf(state.active()->imageEditing(), command.photo, currentSecondary(state), services));
}

DataReduction reduceCase(const SelectSecondaryPhoto& command, const DataState& state, const DataServices& services)
{
    return withActive(
        state, {}, pairOf(state.active()->imageEditing(), currentPrimary(state), command.photo, services));
}

DataReduction reduceCase(const UpdateMetadata& command, const DataState& state)
{
    return ReducerCases::replacingMetadata(state, command.metadata.shared());
}

DataReduction reduceCase(const ClearFlipPhotos&, const DataState& state)
{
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
    if (!pair || !pair->hasBothPhotos()) {
        return {};
    }
    const ReadableMetadataRef& readable = pair->metadata();
    if (!readable || !readable->metadata()) {
        return {};
    }
    const MetadataRef& metadata = readable->metadata();
    const ImageFileSettingsData& imageFile = *state.settings()->imageFile();
    const std::optional<QDateTime> renameDate = imageFile.shouldUseDateFormat() ? metadata->date() : std::nullopt;
    return { [front = *pair->primaryPhoto(), back = *pair->secondaryPhoto(), metadata, renameDate,
                 saveLocation = imageFile.saveLocation(), pixelLimit = imageFile.scanPixelLimit(),
                 editing = editedPair(state), pairNumber = state.requests().flipPhotoPair](DataEffectContext& context) {
        if (const std::optional<QString> place = ReducerCases::holdSaveForPlaceBeingLocated(context, editing)) {
            printLine(QStringLiteral("The place \"") + *place
                + QStringLiteral("\" is still being located; the flip photos are saved once it is in their metadata"));
            return;
        }
        const std::unique_ptr<MultiPageTiffWriter> writer = MultiPageTiffWriter::make(
            { front, back }, metadata, renameDate, saveLocation, context.services().writeTags, pixelLimit);
        if (!writer->write()) {
            printLine(QStringLiteral("Couldn't save the flip photos ") + urlText(front) + QStringLiteral(" and ")
                + urlText(back) + QStringLiteral("; they stay picked for another try"));
            return;
        }
        printLine(QStringLiteral("Saved the flip photos to ") + urlText(writer->writtenUrl()));
        context.followUp(
            [&context, pairNumber](DataStore& store) { finishFlipPhotoSave(store, context.services(), pairNumber); });
    } };
}

void finishFlipPhotoSave(DataStore& store, const DataServices& services, std::uint64_t pairNumber)
{
    if (pairNumber != store.state().requests().flipPhotoPair) {
        printLine(QStringLiteral("The flip photos changed after the save; they stay as they are"));
        return;
    }
    services.playSound(QStringLiteral("ToggleDown"));
    store.dispatch(DataActions::ClearFlipPhotos {});
}
