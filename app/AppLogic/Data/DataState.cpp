/*
 * Builds the immutable parts of the application state, combines them into a DataState and prints
 * each as text. A change goes through copyWith, which takes over the unchanged parts by reference
 * and runs derive again, so the displayed list and the preview function match the gallery, tagged
 * images and selection beside them. withRequests skips that step, as the request numbers feed
 * neither. States share their parts through pointers to const, so what a part fills in later, like
 * the item set of GalleryData, has to be guarded.
 */
#include "AppLogic/Data/DataState.h"

#include "base/NaturalOrder.h"

#include <algorithm>
#include <utility>

namespace {

QString printedBool(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString printedCount(size_t count)
{
    return QString::number(count);
}

// The URL is printed fully encoded, so a space in a file name appears as %20.
QString printedOptionalUrl(const std::optional<QUrl>& url)
{
    return url ? QStringLiteral("Optional(") + url->toString(QUrl::FullyEncoded) + QLatin1Char(')')
               : QStringLiteral("nil");
}

template <class Object>
QString printedOptionalObject(const std::shared_ptr<Object>& object)
{
    return object ? QStringLiteral("Optional(") + object->description() + QLatin1Char(')') : QStringLiteral("nil");
}

}

FoldersData::FoldersData(std::vector<FolderItemRef> items)
    : items_(std::move(items))
{
}

// Compares the last path component alone, so /b/alpha sorts before /a/beta. The comparison must
// stay strict (below zero), since std::stable_sort needs equal names to count as not less.
void FoldersData::sortRootFolders(std::vector<FolderItemRef>& items)
{
    std::stable_sort(items.begin(), items.end(), [](const FolderItemRef& left, const FolderItemRef& right) {
        return naturalCompare(lastPathComponent(left->path()), lastPathComponent(right->path())) < 0;
    });
}

QString FoldersData::description() const
{
    return QStringLiteral("<FoldersData ") + printedCount(items_.size()) + QStringLiteral(" items>");
}

// The list is sorted from the set before the set is moved into its member. This relies on
// sortedItems_ being declared before items_ in the class: members are initialised in declaration
// order, and the reverse would sort a set already moved from.
GalleryData::GalleryData(GalleryItemSet items)
    : sortedItems_(std::make_shared<const GalleryItemList>(sortedGalleryItems(items)))
    , items_(std::move(items))
{
}

// A null list is replaced by an empty one, so sortedItems() can dereference the pointer without a
// check.
GalleryData::GalleryData(GalleryItemListRef sortedItems)
    : sortedItems_(sortedItems ? std::move(sortedItems) : std::make_shared<const GalleryItemList>())
{
}

const GalleryItemSet& GalleryData::items() const
{
    // The part is shared and this method is const, so call_once lets one thread fill the set while
    // others wait. A part built from a filled set skips the copy; one built from an empty set has
    // an empty list too, so the copy changes nothing.
    std::call_once(itemsMade_, [this] {
        if (items_.empty()) {
            items_ = GalleryItemSet(sortedItems_->begin(), sortedItems_->end());
        }
    });
    return items_;
}

QString GalleryData::description() const
{
    return QStringLiteral("<GalleryData ") + printedCount(sortedItems_->size()) + QStringLiteral(" items>");
}

GlobalImagesData::GlobalImagesData(bool taggedHidden, GalleryItemSet taggedItems)
    : taggedHidden_(taggedHidden)
    , taggedItems_(std::move(taggedItems))
{
}

QString GlobalImagesData::description() const
{
    return QStringLiteral("<GlobalImagesData tagged: ") + printedCount(taggedItems_.size())
        + QStringLiteral(" items, taggedHidden: ") + printedBool(taggedHidden_) + QLatin1Char('>');
}

ImageEditingData::ImageEditingData(std::optional<QUrl> primaryPhoto, std::optional<QUrl> secondaryPhoto)
    : primaryPhoto_(std::move(primaryPhoto))
    , secondaryPhoto_(std::move(secondaryPhoto))
{
}

ImageEditingData::ImageEditingData(const ImageEditingData& other, ReadableMetadataRef metadata)
    : primaryPhoto_(other.primaryPhoto_)
    , secondaryPhoto_(other.secondaryPhoto_)
    , metadata_(std::move(metadata))
{
}

ImageEditingData::ImageEditingData(
    std::optional<QUrl> primaryPhoto, std::optional<QUrl> secondaryPhoto, ReadableMetadataRef metadata)
    : primaryPhoto_(std::move(primaryPhoto))
    , secondaryPhoto_(std::move(secondaryPhoto))
    , metadata_(std::move(metadata))
{
}

QString ImageEditingData::description() const
{
    return QStringLiteral("<ImageEditingData metadata: ") + printedOptionalObject(metadata_)
        + QStringLiteral(", source primaryPhoto: ") + printedOptionalUrl(primaryPhoto_)
        + QStringLiteral(", scondaryPhoto: ") + printedOptionalUrl(secondaryPhoto_) + QStringLiteral(" >");
}

PlaceSearchData::PlaceSearchData(std::vector<LocatedPlaceRef> places, size_t mainIndex)
    : places_(std::move(places))
    , mainIndex_(mainIndex)
{
}

// Null entries are dropped before the emptiness check, so a list of nulls alone gives null.
// mainPlace() needs at least one place, and choosing() and description() dereference entries
// unchecked, so they depend on this step.
std::shared_ptr<const PlaceSearchData> PlaceSearchData::fromPlaces(std::vector<LocatedPlaceRef> places)
{
    std::erase(places, nullptr);
    if (places.empty()) {
        return nullptr;
    }
    return std::shared_ptr<const PlaceSearchData>(new PlaceSearchData(std::move(places), 0));
}

std::shared_ptr<const PlaceSearchData> PlaceSearchData::choosing(const LocatedPlace& place) const
{
    // The very place first: equal results of one search are told apart by their position.
    auto found = std::find_if(
        places_.begin(), places_.end(), [&place](const LocatedPlaceRef& one) { return one.get() == &place; });
    // Equality decides only when the object itself is not in the list, and then the first equal
    // place wins. With places A, B and C where B equals C, passing the stored C gives index 2,
    // while a separate copy of C gives index 1.
    if (found == places_.end()) {
        found = std::find_if(
            places_.begin(), places_.end(), [&place](const LocatedPlaceRef& one) { return *one == place; });
    }
    if (found == places_.end()) {
        return nullptr;
    }
    return std::shared_ptr<const PlaceSearchData>(
        new PlaceSearchData(places_, static_cast<size_t>(found - places_.begin())));
}

QString PlaceSearchData::description() const
{
    return QStringLiteral("<PlaceSearchData place: ") + mainPlace()->description() + QStringLiteral(", total: ")
        + printedCount(places_.size()) + QLatin1Char('>');
}

ActiveData::ActiveData(FolderItemRef folder, GalleryItemSet galleryItems, DescribeDataRef describe,
    std::shared_ptr<const ImageEditingData> imageEditing, std::shared_ptr<const PlaceSearchData> placeSearch)
    : folder_(std::move(folder))
    , galleryItems_(std::move(galleryItems))
    , describe_(std::move(describe))
    , imageEditing_(std::move(imageEditing))
    , placeSearch_(std::move(placeSearch))
{
}

std::shared_ptr<const ActiveData> ActiveData::empty()
{
    return std::make_shared<const ActiveData>(nullptr, GalleryItemSet {}, nullptr, nullptr, nullptr);
}

QString ActiveData::description() const
{
    QString text = QStringLiteral("<ActiveData ");
    // The selected count is printed only together with a folder, so a selection without one does
    // not show.
    if (folder_) {
        text += QStringLiteral(", folder: ") + folder_->description()
            + QStringLiteral(", selected gallery items count: ") + printedCount(galleryItems_.size());
    }
    if (describe_) {
        text += QStringLiteral(", describe: ") + describe_->description();
    }
    if (imageEditing_) {
        text += QStringLiteral(", imageEditing: ") + imageEditing_->description();
    }
    if (placeSearch_) {
        text += QStringLiteral(", placeSearch: ") + placeSearch_->description();
    }
    return text + QLatin1Char('>');
}

PlacesData::PlacesData(std::vector<PlaceRef> places)
    : places_(std::move(places))
{
}

QString PlacesData::placesListText() const
{
    // The leading :: picks the free function; without it the name would find this member, which
    // takes no arguments.
    return ::placesListText(places_);
}

QString PlacesData::description() const
{
    return QStringLiteral("<PlacesData ") + printedCount(places_.size()) + QStringLiteral(" places>");
}

PeopleData::PeopleData(QStringList people, QStringList contacts, QStringList relationships, QStringList peopleGedcom)
    : people_(std::move(people))
    , contacts_(std::move(contacts))
    , relationships_(std::move(relationships))
    , peopleGedcom_(std::move(peopleGedcom))
{
}

QString PeopleData::description() const
{
    QString text = QStringLiteral("<PeopleData ") + printedCount(people_.size()) + QStringLiteral(" people ");
    if (!contacts_.isEmpty()) {
        text += QStringLiteral(", contacts: ") + printedCount(contacts_.size());
    }
    if (!relationships_.isEmpty()) {
        text += QStringLiteral(", relationships: ") + printedCount(relationships_.size());
    }
    return text + QLatin1Char('>');
}

GalleryItemList sortedGalleryItems(const GalleryItemSet& items)
{
    GalleryItemList sorted(items.begin(), items.end());
    sortGalleryItems(sorted);
    return sorted;
}

GalleryItemList previewGalleryItems(const GalleryItemSet& selected, const GalleryItemList& displayed)
{
    // Several selected items are previewed on their own, whether or not they are displayed.
    if (selected.size() > 1) {
        return sortedGalleryItems(selected);
    }
    if (selected.empty()) {
        return displayed;
    }
    const GalleryItem& chosen = **selected.begin();
    const auto isChosen = [&chosen](const GalleryItemRef& item) { return *item == chosen; };
    const auto position = std::find_if(displayed.begin(), displayed.end(), isChosen);
    // Wrapping needs exactly one match. A chosen item that is not displayed, for example one
    // hidden as tagged, or that equals several entries leaves the displayed order as it is.
    if (position == displayed.end()
        || std::find_if(std::next(position), displayed.end(), isChosen) != displayed.end()) {
        return displayed;
    }
    // Starts at the chosen item and appends what came before it: displayed a, b, c, d with c
    // chosen gives c, d, a, b.
    GalleryItemList wrapped;
    wrapped.reserve(displayed.size());
    wrapped.insert(wrapped.end(), position, displayed.end());
    wrapped.insert(wrapped.end(), displayed.begin(), position);
    return wrapped;
}

DataState::DataState(FoldersDataRef folders, GalleryDataRef gallery, GlobalImagesDataRef globalImages,
    ActiveDataRef active, PlacesDataRef places, PeopleDataRef people, SettingsDataRef settings, RequestNumbers requests)
    : folders_(std::move(folders))
    , gallery_(std::move(gallery))
    , globalImages_(std::move(globalImages))
    , active_(std::move(active))
    , places_(std::move(places))
    , people_(std::move(people))
    , settings_(std::move(settings))
    , requests_(requests)
{
    // Runs last because it reads the gallery, global images and active members, which must be set
    // by then.
    derive();
}

DataState DataState::copyWith(const DataStateChanges& changes) const
{
    // Null means keep, so a part cannot be cleared this way; dropping the selection, for instance,
    // takes a new part such as ActiveData::empty().
    return DataState(changes.folders ? changes.folders : folders_, changes.gallery ? changes.gallery : gallery_,
        changes.globalImages ? changes.globalImages : globalImages_, changes.active ? changes.active : active_,
        changes.places ? changes.places : places_, changes.people ? changes.people : people_,
        changes.settings ? changes.settings : settings_, changes.requests.value_or(requests_));
}

DataState DataState::withRequests(const RequestNumbers& requests) const
{
    // Copying keeps the derived list object, so a consumer comparing it by identity sees no
    // change.
    DataState copy = *this;
    copy.requests_ = requests;
    return copy;
}

void DataState::derive()
{
    const GalleryItemSet& tagged = globalImages_->taggedItems();
    // With nothing to hide, the gallery's list is shared and not copied, so its identity changes
    // only with the gallery part.
    if (!globalImages_->taggedHidden() || tagged.empty()) {
        displayedGalleryItems_ = gallery_->sharedSortedItems();
    } else {
        GalleryItemList displayed;
        displayed.reserve(gallery_->sortedItems().size());
        // Filtering keeps the natural order, so the result needs no new sort.
        for (const GalleryItemRef& item : gallery_->sortedItems()) {
            if (!tagged.contains(item)) {
                displayed.push_back(item);
            }
        }
        displayedGalleryItems_ = std::make_shared<const GalleryItemList>(std::move(displayed));
    }
    // Captures the shared parts by value and not this: the function is copied along with the state
    // and may be called after the state it was made in is gone. The preview list is worked out at
    // each call.
    previewGalleryItemsBlock_ = [active = active_, displayed = displayedGalleryItems_] {
        return previewGalleryItems(active->galleryItems(), *displayed);
    };
}

QString DataState::description() const
{
    return QStringLiteral("<DataState \n active: ") + active_->description() + QStringLiteral(" \n folders: ")
        + folders_->description() + QStringLiteral(" \n gallery: ") + gallery_->description()
        + QStringLiteral(" \n global images: ") + globalImages_->description() + QStringLiteral(" \n places: ")
        + places_->description() + QStringLiteral("  \n people: ") + people_->description()
        + QStringLiteral("  \n settings: ") + settings_->description() + QLatin1Char('>');
}
