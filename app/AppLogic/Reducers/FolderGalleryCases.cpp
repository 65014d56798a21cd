/*
 * Turns commands about root folders, the active folder and the gallery selection into new states,
 * leaving file, database and folder access work to effects. An effect's answer comes back as a
 * `DataResults` value and goes through a `reduceResult` case, which works on the state of that
 * later moment. Activating a folder therefore takes two steps: the gallery is emptied at once, and
 * the listing fills it when it arrives, provided the folder is still the active one. Storing a
 * root folder, and deleting one that has a record, change the list only after the database has
 * answered.
 */
#include "AppLogic/Reducers/FolderGalleryCases.h"

#include "AppLogic/Reducers/DataReducerCases.h"
#include "AppLogic/Reducers/DataStore.h"
#include "base/Console.h"

#include <algorithm>

namespace {

GalleryDataRef emptyGallery()
{
    return std::make_shared<const GalleryData>(GalleryItemSet {});
}

// Carries over only the folder. The three nulls drop the description part, the edited pair and the
// place search, so a change of selection also ends an edit in progress.
ActiveDataRef activeWithSelection(const DataState& state, GalleryItemSet galleryItems)
{
    return std::make_shared<const ActiveData>(
        state.active()->folder(), std::move(galleryItems), nullptr, nullptr, nullptr);
}

// The effect that begins the access to the folder and lists its images.
DataEffect listingFolder(const FolderItemRef& item, const QStringList& extensions)
{
    // The item and extensions are captured by value because the effect runs after the reduction
    // has returned. Access is requested before the listing, and `deactivateActiveFolder` holds the
    // matching `stopAccess`. The item travels with the result so that the result case can tell
    // which folder was listed.
    return [item, extensions](DataEffectContext& context) {
        item->requestAccess();
        context.returnResult(
            DataResults::FolderListed { item, context.services().folderFiles.listGalleryItems(item, extensions) });
    };
}

// Empties the gallery and the selection in the same step that changes the folder, so the previous
// folder's items never appear under the new one while the listing is pending. The extensions are
// read from the settings here, so a later change of image types does not affect this listing.
DataReduction activateFolder(const DataState& state, const FolderItemRef& item)
{
    return { state.copyWith({ .gallery = emptyGallery(),
                 .active = std::make_shared<const ActiveData>(item, GalleryItemSet {}, nullptr, nullptr, nullptr) }),
        { listingFolder(item, state.settings()->imageFile()->availableExtensions()) } };
}

// The items without the very item, in their order.
std::vector<FolderItemRef> withoutItem(const std::vector<FolderItemRef>& items, const FolderItemRef& item)
{
    std::vector<FolderItemRef> result;
    std::copy_if(items.begin(), items.end(), std::back_inserter(result),
        [&item](const FolderItemRef& other) { return other != item; });
    return result;
}

// A stored root folder leaves the list once its record is deleted.
DataReduction deleteRootFolder(const DataState& state, const FolderItemRef& item)
{
    // Deleting the active folder first deactivates it, which may already have put an emptied
    // gallery and a `stopAccess` effect into the reduction. Later steps must build on
    // `reduction.state`, since going back to `state` would undo that.
    DataReduction reduction = state.active()->folder() == item ? deactivateActiveFolder(state) : DataReduction(state);
    // An item without a database record has nothing to wait for, so it leaves the list at once.
    if (!item->realmBacked()) {
        reduction.state = reduction.state.copyWith(
            { .folders = std::make_shared<const FoldersData>(withoutItem(reduction.state.folders()->items(), item)) });
        return reduction;
    }
    // Added after a possible `stopAccess`, so the access ends before the record is removed. The
    // list stays as it is until `RootFolderDeleted` arrives; the deactivation stands even if the
    // deletion fails.
    reduction.effects.push_back([item](DataEffectContext& context) {
        context.returnResult(DataResults::RootFolderDeleted { item, context.services().rootFolders.remove(*item) });
    });
    return reduction;
}

// The effect that makes a root folder for the URL and stores it, unless the folder is listed.
DataEffect storingRootFolder(const QUrl& url, const std::vector<FolderItemRef>& items)
{
    // Only the paths are copied out of the state; turning them into keys waits for the effect,
    // where the folder service is available.
    QStringList paths;
    for (const FolderItemRef& item : items) {
        paths << item->path();
    }
    return [url, paths](DataEffectContext& context) {
        const FolderFileService& folders = context.services().folderFiles;
        const QString path = url.toLocalFile();
        const QString key = folders.folderKey(path);
        // Both sides go through `folderKey`, so folders are compared by key and not by the
        // spelling of their paths.
        const bool listed = std::any_of(paths.begin(), paths.end(),
            [&](const QString& listedPath) { return folders.folderKey(listedPath) == key; });
        if (listed) {
            printLine(QStringLiteral("The root folder ") + path + QStringLiteral(" is in the list already"));
            return;
        }
        const FolderItemRef item = folders.makeFolderItem(url);
        context.returnResult(DataResults::RootFolderStored { item, context.services().rootFolders.store(*item) });
    };
}

// Adds to a copy of the selection: {a, b} with {b, c} gives {a, b, c}. Payloads that hold no item
// are skipped.
GalleryItemSet selectionWith(const GalleryItemSet& selection, const GalleryItemPayloadSet& items)
{
    GalleryItemSet result = selection;
    for (const Payload<GalleryItem>& item : items.elements) {
        if (item.shared()) {
            result.insert(item.shared());
        }
    }
    return result;
}

// The counterpart of `selectionWith`: {a, b} without {b, c} leaves {a}, and items that were not
// selected are ignored.
GalleryItemSet selectionWithout(const GalleryItemSet& selection, const GalleryItemPayloadSet& items)
{
    GalleryItemSet result = selection;
    for (const Payload<GalleryItem>& item : items.elements) {
        if (item.shared()) {
            result.erase(item.shared());
        }
    }
    return result;
}

}

namespace DataCases {

using namespace DataActions;

DataReduction reduceCase(const ActivateFolder& command, const DataState& state)
{
    if (!command.item.shared()) {
        printLine(QStringLiteral("activateFolder without a folder; nothing changed"));
        return state;
    }
    return activateFolder(state, command.item.shared());
}

DataReduction reduceCase(const DeleteRootFolder& command, const DataState& state)
{
    if (!command.item.shared()) {
        printLine(QStringLiteral("deleteRootFolder without a folder; nothing changed"));
        return state;
    }
    return deleteRootFolder(state, command.item.shared());
}

DataReduction reduceCase(const AppendRootFolder& command, const DataState& state)
{
    // The state stays unchanged here; the folder joins the list when `RootFolderStored` reports
    // success.
    return { state, { storingRootFolder(command.usingUrl, state.folders()->items()) } };
}

DataReduction reduceResult(const DataResults::FolderListed& result, const DataState& state)
{
    // Drops a listing that arrives late. If A is activated and then B before A's listing is in,
    // the active folder is B and A's items must not fill its gallery.
    if (state.active()->folder() != result.folder) {
        return state;
    }
    // The listing's own list becomes the part's, shared and not sorted again.
    return state.copyWith({ .gallery = std::make_shared<const GalleryData>(result.items) });
}

// When the record cannot be deleted, the item stays in the list.
DataReduction reduceResult(const DataResults::RootFolderDeleted& result, const DataState& state)
{
    if (!result.deleted) {
        printLine(QStringLiteral("Couldn't delete the root folder ") + result.item->path()
            + QStringLiteral(" from the database; it stays in the list"));
        return state;
    }
    // Filters the list of the current state, so folders added while the deletion ran are kept.
    return state.copyWith(
        { .folders = std::make_shared<const FoldersData>(withoutItem(state.folders()->items(), result.item)) });
}

DataReduction reduceResult(const DataResults::RootFolderStored& result, const DataState& state)
{
    if (!result.stored) {
        printLine(QStringLiteral("Couldn't store the root folder ") + result.item->path()
            + QStringLiteral(" in the database"));
        return state;
    }
    // The list in the state is shared and constant, so a copy is extended and sorted again before
    // it becomes the new part.
    std::vector<FolderItemRef> items = state.folders()->items();
    items.push_back(result.item);
    FoldersData::sortRootFolders(items);
    return state.copyWith({ .folders = std::make_shared<const FoldersData>(std::move(items)) });
}

DataReduction reduceCase(const SelectGalleryItems& command, const DataState& state)
{
    return state.copyWith(
        { .active = activeWithSelection(state, selectionWith(state.active()->galleryItems(), command.items)) });
}

DataReduction reduceCase(const DeselectGalleryItems& command, const DataState& state)
{
    return state.copyWith(
        { .active = activeWithSelection(state, selectionWithout(state.active()->galleryItems(), command.items)) });
}

DataReduction reduceCase(const HideTaggedItems& command, const DataState& state)
{
    // The part is replaced as a whole, so the tagged items have to be handed on with the new flag.
    return state.copyWith({ .globalImages
        = std::make_shared<const GlobalImagesData>(command.active, state.globalImages()->taggedItems()) });
}

DataReduction reduceCase(const DeactivateFolder&, const DataState& state)
{
    return deactivateActiveFolder(state);
}

}

DataReduction deactivateActiveFolder(const DataState& state)
{
    DataState next = state.copyWith({ .gallery = emptyGallery(), .active = ActiveData::empty() });
    // Read from the old state, because `next` already has the empty active part.
    const FolderItemRef& folder = state.active()->folder();
    if (!folder) {
        return next;
    }
    // The capture copies the reference, so the effect does not depend on the old state still
    // existing.
    return { std::move(next), { [folder](DataEffectContext&) { folder->stopAccess(); } } };
}
