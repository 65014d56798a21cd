#pragma once

#include "AppLogic/Data/DescribeData.h"
#include "AppLogic/Data/SettingsData.h"
#include "Model/FolderItem.h"
#include "Model/GalleryItem.h"
#include "Model/Place.h"
#include "metadata/ReadableMetadata.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The parts of the data state. Each part is built once with all its fields and never changed;
// a reduction that changes a part builds a new one and carries every other part over as the
// same object, so a consumer sees a change of a part by its identity. The gallery and folder
// items inside are shared objects with caches of their own.

// The root folders in display order.
class FoldersData {
public:
    explicit FoldersData(std::vector<FolderItemRef> items);

    // Ascending by the natural order of the folders' names; equal names keep their order.
    static void sortRootFolders(std::vector<FolderItemRef>& items);

    const std::vector<FolderItemRef>& items() const { return items_; }

    // "<FoldersData 3 items>"
    QString description() const;

private:
    std::vector<FolderItemRef> items_;
};

// The images of the active folder.
class GalleryData {
public:
    explicit GalleryData(GalleryItemSet items);
    // The items of a folder's listing, already in natural order and each once: the part shares the
    // list as it is.
    explicit GalleryData(GalleryItemListRef sortedItems);
    GalleryData(const GalleryData&) = delete;
    GalleryData& operator=(const GalleryData&) = delete;

    // Made on first use when the part was built from a listing.
    const GalleryItemSet& items() const;
    // The items in natural order, sorted once when the part is built.
    const GalleryItemList& sortedItems() const { return *sortedItems_; }
    const GalleryItemListRef& sharedSortedItems() const { return sortedItems_; }

    // "<GalleryData 12 items>"
    QString description() const;

private:
    GalleryItemListRef sortedItems_;
    mutable GalleryItemSet items_;
    mutable std::once_flag itemsMade_;
};

// The images counted as tagged, and whether the gallery hides them.
class GlobalImagesData {
public:
    GlobalImagesData(bool taggedHidden, GalleryItemSet taggedItems);

    bool taggedHidden() const { return taggedHidden_; }
    const GalleryItemSet& taggedItems() const { return taggedItems_; }

    // "<GlobalImagesData tagged: 0 items, taggedHidden: true>"
    QString description() const;

private:
    bool taggedHidden_;
    GalleryItemSet taggedItems_;
};

// The metadata of the image at the URL as the tag service reads it, every value marked as read
// from the file; none when the service gives no answer. Prints the metadata it read.

// The flip-photo pair: the front and back scans and the metadata being edited.
class ImageEditingData {
public:
    // The photos without metadata; reads nothing (the front's tags are read by the reducer's
    // effect).
    ImageEditingData(std::optional<QUrl> primaryPhoto, std::optional<QUrl> secondaryPhoto);
    // The photos of the other pair with the given metadata; reads nothing.
    ImageEditingData(const ImageEditingData& other, ReadableMetadataRef metadata);
    // The photos with the given metadata; reads nothing.
    ImageEditingData(
        std::optional<QUrl> primaryPhoto, std::optional<QUrl> secondaryPhoto, ReadableMetadataRef metadata);

    const std::optional<QUrl>& primaryPhoto() const { return primaryPhoto_; }
    const std::optional<QUrl>& secondaryPhoto() const { return secondaryPhoto_; }
    const ReadableMetadataRef& metadata() const { return metadata_; }
    bool hasBothPhotos() const { return primaryPhoto_.has_value() && secondaryPhoto_.has_value(); }

    // "<ImageEditingData metadata: nil, source primaryPhoto: Optional(file:///a.tif), scondaryPhoto: nil >"
    QString description() const;

private:
    std::optional<QUrl> primaryPhoto_;
    std::optional<QUrl> secondaryPhoto_;
    ReadableMetadataRef metadata_;
};

// The places found by the last location search; never empty.
class PlaceSearchData {
public:
    // None when there are no places.
    static std::shared_ptr<const PlaceSearchData> fromPlaces(std::vector<LocatedPlaceRef> places);

    // The place chosen among them; the first until another is chosen.
    const LocatedPlaceRef& mainPlace() const { return places_[mainIndex_]; }
    const std::vector<LocatedPlaceRef>& places() const { return places_; }
    // The same places with the given one (itself, else an equal one) as the main place; none when
    // the places do not hold it.
    std::shared_ptr<const PlaceSearchData> choosing(const LocatedPlace& place) const;

    // "<PlaceSearchData place: <LocatedPlace ...>, total: 3>"
    QString description() const;

private:
    PlaceSearchData(std::vector<LocatedPlaceRef> places, size_t mainIndex);

    std::vector<LocatedPlaceRef> places_;
    size_t mainIndex_ = 0;
};

// The user's current selection and editing work.
class ActiveData {
public:
    ActiveData(FolderItemRef folder, GalleryItemSet galleryItems, DescribeDataRef describe,
        std::shared_ptr<const ImageEditingData> imageEditing, std::shared_ptr<const PlaceSearchData> placeSearch);

    // No folder, nothing selected, no description, no pair, no place search.
    static std::shared_ptr<const ActiveData> empty();

    const FolderItemRef& folder() const { return folder_; }
    const GalleryItemSet& galleryItems() const { return galleryItems_; }
    const DescribeDataRef& describe() const { return describe_; }
    const std::shared_ptr<const ImageEditingData>& imageEditing() const { return imageEditing_; }
    const std::shared_ptr<const PlaceSearchData>& placeSearch() const { return placeSearch_; }

    // "<ActiveData " and the present pieces: ", folder: ..., selected gallery items count: 2",
    // ", describe: ...", ", imageEditing: ...", ", placeSearch: ...", then ">".
    QString description() const;

private:
    FolderItemRef folder_;
    GalleryItemSet galleryItems_;
    DescribeDataRef describe_;
    std::shared_ptr<const ImageEditingData> imageEditing_;
    std::shared_ptr<const PlaceSearchData> placeSearch_;
};

// The user's stored places in list order.
class PlacesData {
public:
    explicit PlacesData(std::vector<PlaceRef> places);

    const std::vector<PlaceRef>& places() const { return places_; }

    // The text of the places file: one line per place, each ending with a line feed.
    QString placesListText() const;

    // "<PlacesData 4 places>"
    QString description() const;

private:
    std::vector<PlaceRef> places_;
};

// The people, contact, relationship and GEDCOM-name lists.
class PeopleData {
public:
    PeopleData(QStringList people, QStringList contacts, QStringList relationships, QStringList peopleGedcom);

    const QStringList& people() const { return people_; }
    const QStringList& contacts() const { return contacts_; }
    const QStringList& relationships() const { return relationships_; }
    const QStringList& peopleGedcom() const { return peopleGedcom_; }

    // "<PeopleData 5 people , contacts: 2, relationships: 3>"; the GEDCOM names are not printed.
    QString description() const;

private:
    QStringList people_;
    QStringList contacts_;
    QStringList relationships_;
    QStringList peopleGedcom_;
};

using FoldersDataRef = std::shared_ptr<const FoldersData>;
using GalleryDataRef = std::shared_ptr<const GalleryData>;
using GlobalImagesDataRef = std::shared_ptr<const GlobalImagesData>;
using ActiveDataRef = std::shared_ptr<const ActiveData>;
using ImageEditingDataRef = std::shared_ptr<const ImageEditingData>;
using PlaceSearchDataRef = std::shared_ptr<const PlaceSearchData>;
using PlacesDataRef = std::shared_ptr<const PlacesData>;
using PeopleDataRef = std::shared_ptr<const PeopleData>;

// The numbers of the newest requests whose answers come back later. An answer carries the number
// its request had; it counts only while that number is still the newest here.
struct RequestNumbers {
    std::uint64_t locationSearch = 0; // location searches
    std::uint64_t placeChoice = 0;    // places chosen for the pair's metadata
    std::uint64_t parse = 0;          // description parses
    std::uint64_t contactsLookup = 0; // contact-name lookups (switching lookup off starts a new number)
    std::uint64_t flipPhotoPair = 0;  // advances with every new pair object; the end of a save checks it

    bool operator==(const RequestNumbers&) const = default;
};

// The parts a copy of the state replaces; a part left empty is carried over.
struct DataStateChanges {
    FoldersDataRef folders {};
    GalleryDataRef gallery {};
    GlobalImagesDataRef globalImages {};
    ActiveDataRef active {};
    PlacesDataRef places {};
    PeopleDataRef people {};
    SettingsDataRef settings {};
    std::optional<RequestNumbers> requests {};
};

// The state of the data store: seven shared parts, two values derived from them and the request
// numbers (not part of the description). Copying a state copies the references.
class DataState {
public:
    using PreviewGalleryItems = std::function<GalleryItemList()>;

    // Only for the first state; every later state comes from copyWith. No part may be null.
    DataState(FoldersDataRef folders, GalleryDataRef gallery, GlobalImagesDataRef globalImages, ActiveDataRef active,
        PlacesDataRef places, PeopleDataRef people, SettingsDataRef settings, RequestNumbers requests = {});

    // A new state with the given parts and the other parts of this one (the same objects);
    // the derived values are computed anew, also when no part is given.
    DataState copyWith(const DataStateChanges& changes = {}) const;
    // This state with other request numbers: the same parts and derived values.
    DataState withRequests(const RequestNumbers& requests) const;

    const FoldersDataRef& folders() const { return folders_; }
    const GalleryDataRef& gallery() const { return gallery_; }
    const GlobalImagesDataRef& globalImages() const { return globalImages_; }
    const ActiveDataRef& active() const { return active_; }
    const PlacesDataRef& places() const { return places_; }
    const PeopleDataRef& people() const { return people_; }
    const SettingsDataRef& settings() const { return settings_; }
    const RequestNumbers& requests() const { return requests_; }

    // The gallery items minus the tagged ones while they are hidden, in natural order: the
    // gallery's own list while none is hidden.
    const GalleryItemList& displayedGalleryItems() const { return *displayedGalleryItems_; }
    // The same list, shared: states that did not change it hold the same object.
    const GalleryItemListRef& sharedDisplayedGalleryItems() const { return displayedGalleryItems_; }
    // The items the preview pages through, from this state's selection and displayed items:
    // several selected items sorted; nothing selected: the displayed items; one selected and
    // displayed item: the displayed items started at it and wrapped around.
    const PreviewGalleryItems& previewGalleryItemsBlock() const { return previewGalleryItemsBlock_; }

    // "<DataState \n active: ... \n folders: ... \n gallery: ... \n global images: ...
    //  \n places: ...  \n people: ...  \n settings: ...>"
    QString description() const;

private:
    void derive();

    FoldersDataRef folders_;
    GalleryDataRef gallery_;
    GlobalImagesDataRef globalImages_;
    ActiveDataRef active_;
    PlacesDataRef places_;
    PeopleDataRef people_;
    SettingsDataRef settings_;
    RequestNumbers requests_;
    GalleryItemListRef displayedGalleryItems_;
    PreviewGalleryItems previewGalleryItemsBlock_;
};

// The items sorted ascending in natural order of their URL texts.
GalleryItemList sortedGalleryItems(const GalleryItemSet& items);
// The preview list for a selection and the displayed items (see previewGalleryItemsBlock).
GalleryItemList previewGalleryItems(const GalleryItemSet& selected, const GalleryItemList& displayed);
