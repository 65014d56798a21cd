#include "AppLogic/Reducers/FolderGalleryCases.h"

#include "AppLogic/Data/RootFolders.h"
#include "AppLogic/Reducers/DataReducerCases.h"
#include "AppLogic/Reducers/DataStore.h"
#include "base/Console.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace {

bool hasEnabledExtension(const QFileInfo& file, const QStringList& extensions)
{
    const QString extension = file.suffix().toLower();
    return !extension.isEmpty() && extensions.contains(extension);
}

// Two paths name the same folder when they resolve to the same place.
QString folderKey(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

GalleryDataRef emptyGallery()
{
    return std::make_shared<const GalleryData>(GalleryItemSet {});
}

ActiveDataRef activeWithSelection(const DataState& state, GalleryItemSet galleryItems)
{
    return std::make_shared<const ActiveData>(
        state.active()->folder(), std::move(galleryItems), nullptr, nullptr, nullptr);
}

DataState activateFolder(const DataState& state, const FolderItemRef& item)
{
    item->requestAccess();
    GalleryItemSet items = scanGalleryItems(item, state.settings()->imageFile()->availableExtensions());
    return state.copyWith({ .gallery = std::make_shared<const GalleryData>(std::move(items)),
        .active = std::make_shared<const ActiveData>(item, GalleryItemSet {}, nullptr, nullptr, nullptr) });
}

DataState deleteRootFolder(const DataState& state, const FolderItemRef& item, const RootFolderService& rootFolders)
{
    const DataState deactivated = state.active()->folder() == item ? deactivateActiveFolder(state) : state;
    std::vector<FolderItemRef> items = removeRootFolder(item, deactivated.folders()->items(), rootFolders);
    return deactivated.copyWith({ .folders = std::make_shared<const FoldersData>(std::move(items)) });
}

DataState appendRootFolder(const DataState& state, const QUrl& url, const RootFolderService& rootFolders)
{
    std::optional<std::vector<FolderItemRef>> items = addRootFolder(url, state.folders()->items(), rootFolders);
    if (!items) {
        return state;
    }
    return state.copyWith({ .folders = std::make_shared<const FoldersData>(std::move(*items)) });
}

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

DataReduction reduceCase(const DeleteRootFolder& command, const DataState& state, const DataServices& services)
{
    if (!command.item.shared()) {
        printLine(QStringLiteral("deleteRootFolder without a folder; nothing changed"));
        return state;
    }
    return deleteRootFolder(state, command.item.shared(), services.rootFolders);
}

DataReduction reduceCase(const AppendRootFolder& command, const DataState& state, const DataServices& services)
{
    return appendRootFolder(state, command.usingUrl, services.rootFolders);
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
    return state.copyWith({ .globalImages
        = std::make_shared<const GlobalImagesData>(command.active, state.globalImages()->taggedItems()) });
}

DataReduction reduceCase(const DeactivateFolder&, const DataState& state)
{
    return deactivateActiveFolder(state);
}

}

GalleryItemSet scanGalleryItems(const FolderItemRef& folder, const QStringList& extensions)
{
    GalleryItemSet items;
    if (!folder) {
        return items;
    }
    const QString path = folder->resolvedUrl().toLocalFile();
    if (path.isEmpty()) {
        return items;
    }
    QDirIterator entries(path, QDir::Files | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo file = entries.fileInfo();
        if (file.isFile() && hasEnabledExtension(file, extensions)) {
            items.insert(std::make_shared<GalleryItem>(QUrl::fromLocalFile(file.filePath()), folder));
        }
    }
    return items;
}

DataState deactivateActiveFolder(const DataState& state)
{
    if (const FolderItemRef& folder = state.active()->folder()) {
        folder->stopAccess();
    }
    return state.copyWith({ .gallery = emptyGallery(), .active = ActiveData::empty() });
}

std::vector<FolderItemRef> removeRootFolder(
    const FolderItemRef& item, const std::vector<FolderItemRef>& items, const RootFolderService& rootFolders)
{
    if (item->realmBacked() && !rootFolders.remove(*item)) {
        printLine(QStringLiteral("Couldn't delete the root folder ") + item->path()
            + QStringLiteral(" from the database; it stays in the list"));
        return items;
    }
    std::vector<FolderItemRef> result;
    std::copy_if(items.begin(), items.end(), std::back_inserter(result),
        [&item](const FolderItemRef& other) { return other != item; });
    return result;
}

std::optional<std::vector<FolderItemRef>> addRootFolder(
    const QUrl& url, const std::vector<FolderItemRef>& items, const RootFolderService& rootFolders)
{
    const QString path = url.toLocalFile();
    const QString key = folderKey(path);
    const bool listed = std::any_of(
        items.begin(), items.end(), [&key](const FolderItemRef& item) { return folderKey(item->path()) == key; });
    if (listed) {
        printLine(QStringLiteral("The root folder ") + path + QStringLiteral(" is in the list already"));
        return std::nullopt;
    }
    auto item = std::make_shared<FolderItem>();
    item->setPath(path);
    item->setBookmark(createBookmark(url));
    if (!rootFolders.store(*item)) {
        printLine(QStringLiteral("Couldn't store the root folder ") + path + QStringLiteral(" in the database"));
        return std::nullopt;
    }
    std::vector<FolderItemRef> result = items;
    result.push_back(std::move(item));
    RootFolders::sortRootFolders(result);
    return result;
}

bool isSupportedImageFile(const QUrl& url, const QStringList& extensions)
{
    const QFileInfo file(url.toLocalFile());
    return url.isLocalFile() && file.isFile() && hasEnabledExtension(file, extensions);
}

bool isVisibleFolder(const QUrl& url)
{
    return url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir();
}
