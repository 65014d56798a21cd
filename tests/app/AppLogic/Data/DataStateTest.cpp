/*
 * Builds application states from small hand-made parts and checks what is derived from them: the
 * displayed items, the preview list and the description texts. A state holds its parts through
 * shared pointers, and copyWith makes a further state in which only the named parts differ. Many
 * checks therefore compare pointers, to tell a part that was carried over from one that was built
 * again. The later tests take single parts on their own, among them image editing data whose
 * metadata goes through real tagged JPEG files.
 */
#include "AppLogic/Data/DataState.h"
#include "AppLogic/Services/TagReads.h"

#include "metadata/TestExif.h"

#include "CapturedOutput.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// The name goes in as the second argument, and it is what city() gives back once the place has
// been written to a file's tags and read again.
VXTarnvelRef city(const QString& name)
{
    return VXTarnvel::tarnvelUsingSublocation(std::nullopt, name, std::nullopt, std::nullopt, std::nullopt, nullptr);
}

// Returns void because a fatal gtest assertion needs it. A failed save ends only this helper,
// while the calling test runs on.
void writeImage(const QString& path)
{
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(path, "JPEG"));
}

// Each call makes a new object, so two calls with one name give different pointers for the same
// file. The cases about equal items rely on that. The path is only a name here and no file has to
// exist.
GalleryItemRef item(const QString& name)
{
    return std::make_shared<GalleryItem>(QUrl::fromLocalFile("/scans/" + name), nullptr);
}

// Keeps the order of the list, so a comparison of the result checks the sorting as well as the
// content.
QStringList names(const GalleryItemList& items)
{
    QStringList result;
    for (const GalleryItemRef& item : items) {
        result << item->imageUrl().fileName();
    }
    return result;
}

// Takes just the parts that shape the gallery lists. Folders, places and people stay empty, the
// settings are the defaults, and the selection is set with no active folder, which the list tests
// do not need.
DataState stateWith(GalleryItemSet gallery, bool taggedHidden, GalleryItemSet tagged, GalleryItemSet selected)
{
    return DataState(std::make_shared<const FoldersData>(std::vector<FolderItemRef> {}),
        std::make_shared<const GalleryData>(std::move(gallery)),
        std::make_shared<const GlobalImagesData>(taggedHidden, std::move(tagged)),
        std::make_shared<const ActiveData>(nullptr, std::move(selected), nullptr, nullptr, nullptr),
        std::make_shared<const PlacesData>(std::vector<PlaceRef> {}),
        std::make_shared<const PeopleData>(QStringList {}, QStringList {}, QStringList {}, QStringList {}),
        SettingsData::defaults());
}

DataState emptyState()
{
    return stateWith({}, true, {}, {});
}

// Four images of one folder: displayed in the order img2, img3, img10, IMG11.
class GalleryListsTest : public testing::Test {
protected:
    GalleryItemRef img2 = item("img2.tif");
    GalleryItemRef img3 = item("img3.tif");
    GalleryItemRef img10 = item("img10.tif");
    GalleryItemRef img11 = item("IMG11.tif");
    // Written in a different order from the displayed one, so the expected lists cannot come from
    // the order of insertion.
    GalleryItemSet all { img10, img11, img2, img3 };
};

}

TEST_F(GalleryListsTest, DisplayedItemsAreTheUntaggedOrAllItemsInNaturalOrder)
{
    struct Case {
        const char* name;
        // Tagged items are left out only when this is true. With false, the same tagged set
        // changes nothing in the displayed list.
        bool taggedHidden;
        GalleryItemSet tagged;
        QStringList displayed;
    };
    const Case cases[] = {
        { "nothing tagged", true, {}, { "img2.tif", "img3.tif", "img10.tif", "IMG11.tif" } },
        { "tagged hidden", true, { img3, img11 }, { "img2.tif", "img10.tif" } },
        { "tagged shown", false, { img3, img11 }, { "img2.tif", "img3.tif", "img10.tif", "IMG11.tif" } },
        { "tagged item of another folder", true, { item("other.tif") },
            { "img2.tif", "img3.tif", "img10.tif", "IMG11.tif" } },
        // Another object for the same file counts as that file.
        { "tagged by an equal item", true, { item("img10.tif") }, { "img2.tif", "img3.tif", "IMG11.tif" } },
    };
    for (const Case& c : cases) {
        // The selection is empty throughout, so only the flag and the tagged set can make a
        // difference between the cases.
        const DataState state = stateWith(all, c.taggedHidden, c.tagged, {});
        EXPECT_EQ(names(state.displayedGalleryItems()), c.displayed) << c.name;
    }
}

// Case is ignored for ordering but not for identity. Of the three items given, the two named
// scan.tif fall together and Scan.tif stays apart, which makes two. Tagging Scan.tif then hides
// that one alone and leaves scan.tif displayed.
TEST_F(GalleryListsTest, NamesThatDifferOnlyInCaseAreTwoFiles)
{
    const GalleryItemRef lower = item("scan.tif");
    const GalleryItemRef upper = item("Scan.tif");
    const DataState state = stateWith({ lower, upper, item("scan.tif") }, true, { upper }, {});
    ASSERT_EQ(state.gallery()->items().size(), 2u);
    EXPECT_EQ(names(state.displayedGalleryItems()), QStringList { "scan.tif" });
}

// With one displayed item selected, the preview is the whole displayed list turned round to begin
// at it: img10 is third of four, so the result is img10, IMG11, img2, img3. With several selected,
// it holds just those that are displayed, in displayed order rather than in the order of
// selection. With none selected, or a single one that is not displayed, the displayed list comes
// back unturned.
TEST_F(GalleryListsTest, PreviewListFollowsTheSelection)
{
    struct Case {
        const char* name;
        GalleryItemSet tagged;
        GalleryItemSet selected;
        QStringList preview;
    };
    const Case cases[] = {
        { "no selection", {}, {}, { "img2.tif", "img3.tif", "img10.tif", "IMG11.tif" } },
        { "first item", {}, { img2 }, { "img2.tif", "img3.tif", "img10.tif", "IMG11.tif" } },
        { "middle item", {}, { img10 }, { "img10.tif", "IMG11.tif", "img2.tif", "img3.tif" } },
        { "last item", {}, { img11 }, { "IMG11.tif", "img2.tif", "img3.tif", "img10.tif" } },
        { "hidden tagged item", { img3 }, { img3 }, { "img2.tif", "img10.tif", "IMG11.tif" } },
        { "item of no folder shown", {}, { item("other.tif") }, { "img2.tif", "img3.tif", "img10.tif", "IMG11.tif" } },
        { "several, hidden one included", { img3 }, { img11, img3, img2 }, { "img2.tif", "img3.tif", "IMG11.tif" } },
    };
    for (const Case& c : cases) {
        // Tagged items are hidden in every case here, so img3 drops out of the preview when it is
        // tagged, even if it is selected.
        const DataState state = stateWith(all, true, c.tagged, c.selected);
        // The first pair of parentheses fetches the callable and the second runs it to get the
        // list.
        EXPECT_EQ(names(state.previewGalleryItemsBlock()()), c.preview) << c.name;
    }
}

// The callable must carry the values it was made from. If it looked them up in a current state
// when run, a list requested earlier would change under its holder.
TEST_F(GalleryListsTest, PreviewKeepsTheValuesOfTheStateThatMadeIt)
{
    const DataState before = stateWith(all, true, {}, { img10 });
    const DataState::PreviewGalleryItems preview = before.previewGalleryItemsBlock();
    // Both inputs of the preview change, the gallery and the selection, so a callable that
    // followed either of them would give a different list below.
    const DataState after = before.copyWith({
        .gallery = std::make_shared<const GalleryData>(GalleryItemSet { img2, img10 }),
        .active = std::make_shared<const ActiveData>(nullptr, GalleryItemSet { img2 }, nullptr, nullptr, nullptr),
    });

    EXPECT_EQ(names(preview()), (QStringList { "img10.tif", "IMG11.tif", "img2.tif", "img3.tif" }));
    // The new gallery has two items and the selected img2 is already first, so nothing is turned
    // round.
    EXPECT_EQ(names(after.previewGalleryItemsBlock()()), (QStringList { "img2.tif", "img10.tif" }));
}

TEST(DataStateCopy, KeepsEveryPartNotGivenAndDerivesAnew)
{
    const GalleryItemRef a = item("a.tif");
    const GalleryItemRef b = item("b.tif");
    const DataState state = stateWith({ a, b }, true, {}, {});

    // With no changes given, each part must be the same object as before. The comparisons are on
    // pointers, so a part rebuilt with equal content would fail them.
    const DataState same = state.copyWith();
    EXPECT_EQ(same.folders(), state.folders());
    EXPECT_EQ(same.gallery(), state.gallery());
    EXPECT_EQ(same.globalImages(), state.globalImages());
    EXPECT_EQ(same.active(), state.active());
    EXPECT_EQ(same.places(), state.places());
    EXPECT_EQ(same.people(), state.people());
    EXPECT_EQ(same.settings(), state.settings());
    // Nothing is hidden: the displayed list is the gallery's own, shared rather than copied.
    EXPECT_EQ(same.sharedDisplayedGalleryItems(), state.gallery()->sharedSortedItems());
    // Deriving the displayed list again yields the same object, because with nothing hidden both
    // states hand out the sorted list of the one gallery they share.
    EXPECT_EQ(same.sharedDisplayedGalleryItems(), state.sharedDisplayedGalleryItems());

    // Each part replaced alone: that part is the new object, the others are carried over.
    using Part = std::function<const void*(const DataState&)>;
    // Maps a part's name to a change that replaces it and a reader that returns its address. The
    // address is a plain const void pointer so that parts of different types fit into one map. A
    // part added to the state needs an entry here to be covered.
    const std::map<std::string, std::pair<DataStateChanges, Part>> replacements {
        { "folders",
            { { .folders = std::make_shared<const FoldersData>(std::vector<FolderItemRef> {}) },
                [](const DataState& s) -> const void* { return s.folders().get(); } } },
        { "gallery",
            { { .gallery = std::make_shared<const GalleryData>(GalleryItemSet { a }) },
                [](const DataState& s) -> const void* { return s.gallery().get(); } } },
        { "globalImages",
            { { .globalImages = std::make_shared<const GlobalImagesData>(true, GalleryItemSet { b }) },
                [](const DataState& s) -> const void* { return s.globalImages().get(); } } },
        { "active",
            { { .active = ActiveData::empty() }, [](const DataState& s) -> const void* { return s.active().get(); } } },
        { "places",
            { { .places = std::make_shared<const PlacesData>(std::vector<PlaceRef> {}) },
                [](const DataState& s) -> const void* { return s.places().get(); } } },
        { "people",
            { { .people = std::make_shared<const PeopleData>(
                    QStringList { "Ann" }, QStringList {}, QStringList {}, QStringList {}) },
                [](const DataState& s) -> const void* { return s.people().get(); } } },
        { "settings",
            { { .settings = SettingsData::defaults() },
                [](const DataState& s) -> const void* { return s.settings().get(); } } },
    };
    // Seven parts replaced one at a time and seven read after each replacement make 49
    // comparisons: 7 where the address must differ and 42 where it must not. For the settings this
    // also requires defaults() to return a new object on each call, since the starting state got
    // its settings from there too.
    for (const auto& [replaced, change] : replacements) {
        const DataState next = state.copyWith(change.first);
        for (const auto& [name, other] : replacements) {
            const Part& part = other.second;
            if (name == replaced) {
                EXPECT_NE(part(next), part(state)) << replaced;
            } else {
                EXPECT_EQ(part(next), part(state)) << name << " after replacing " << replaced;
            }
        }
    }
}

// Chains two copies: the first widens the gallery from a to a and b, the second hides a. Each
// derived list must follow its own state's parts.
TEST(DataStateCopy, DerivedListsFollowTheNewParts)
{
    const GalleryItemRef a = item("a.tif");
    const GalleryItemRef b = item("b.tif");
    const DataState state = stateWith({ a }, true, {}, {});

    const DataState withGallery
        = state.copyWith({ .gallery = std::make_shared<const GalleryData>(GalleryItemSet { b, a }) });
    EXPECT_EQ(names(withGallery.displayedGalleryItems()), (QStringList { "a.tif", "b.tif" }));
    const DataState hidden = withGallery.copyWith(
        { .globalImages = std::make_shared<const GlobalImagesData>(true, GalleryItemSet { a }) });
    EXPECT_EQ(names(hidden.displayedGalleryItems()), QStringList { "b.tif" });
    // The starting state still shows a alone after both copies, so copying has not touched the
    // state it began from.
    EXPECT_EQ(names(state.displayedGalleryItems()), QStringList { "a.tif" });
}

// A folder's listing becomes the gallery part and the displayed items as it is; hiding tagged items
// derives a list of its own and leaves the listing alone.
TEST(DataStateCopy, AListingIsSharedByTheGalleryAndTheDisplayedItems)
{
    const GalleryItemRef a = item("a.tif");
    const GalleryItemRef b = item("b.tif");
    // The listing is handed over already in displayed order, and the gallery takes this very
    // object as its sorted items.
    const auto listing = std::make_shared<const GalleryItemList>(GalleryItemList { a, b });
    const DataState state
        = stateWith({}, true, {}, {}).copyWith({ .gallery = std::make_shared<const GalleryData>(listing) });
    EXPECT_EQ(state.gallery()->sharedSortedItems(), listing);
    EXPECT_EQ(state.sharedDisplayedGalleryItems(), listing);
    // The set of items is also available from a gallery built on a list, with the same content as
    // if the set had been given.
    EXPECT_EQ(state.gallery()->items(), (GalleryItemSet { a, b }));
    EXPECT_EQ(state.gallery()->description(), "<GalleryData 2 items>");

    // Only the global images change, so the gallery part stays the same object while the displayed
    // list becomes a new one with b alone.
    const DataState hidden
        = state.copyWith({ .globalImages = std::make_shared<const GlobalImagesData>(true, GalleryItemSet { a }) });
    EXPECT_EQ(names(hidden.displayedGalleryItems()), QStringList { "b.tif" });
    EXPECT_EQ(names(*listing), (QStringList { "a.tif", "b.tif" }));
    EXPECT_EQ(hidden.gallery(), state.gallery());
}

// An empty list of places gives null instead of an empty search, so callers have to check the
// pointer. Otherwise the first place is the main one. The two places share the text Rome but lie
// in different cities, and both are counted.
TEST(DataStateParts, PlaceSearchNeedsAPlace)
{
    EXPECT_EQ(PlaceSearchData::fromPlaces({}), nullptr);
    const auto rome = std::make_shared<const LocatedPlace>("Rome", city("Rome"));
    const auto milan = std::make_shared<const LocatedPlace>("Rome", city("Milan"));
    const PlaceSearchDataRef search = PlaceSearchData::fromPlaces({ rome, milan });
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->mainPlace(), rome);
    EXPECT_EQ(search->places().size(), 2u);
    EXPECT_EQ(search->description(), "<PlaceSearchData place: " + rome->description() + ", total: 2>");
}

// Every place is followed by a line break, the last one included, so two places give two complete
// lines and no places give an empty text.
TEST(DataStateParts, PlacesListText)
{
    EXPECT_EQ(PlacesData({}).placesListText(), "");
    EXPECT_EQ(PlacesData({ std::make_shared<const Place>("Paris") }).placesListText(), "Paris\n");
    const PlacesData places({ std::make_shared<const Place>("Paris"), std::make_shared<const Place>("Oslo") });
    EXPECT_EQ(places.placesListText(), "Paris\nOslo\n");
    EXPECT_EQ(places.description(), "<PlacesData 2 places>");
}

// Writes different tags into two real JPEG files. The back gets a description of its own, so
// reading the wrong file would show up in the text compared below.
TEST(DataStateParts, ImageEditingReadsOnlyTheFrontScanThroughTheTagService)
{
    // The folder and both images are deleted when this object goes out of scope, so it has to
    // outlive every read in the test.
    QTemporaryDir folder;
    const QString frontPath = folder.filePath("front.jpg");
    const QString backPath = folder.filePath("back.jpg");
    writeImage(frontPath);
    writeImage(backPath);
    const MetadataRef tagged = Metadata().with({ .describe = QString("Picnic at the lake"),
        .people = QStringList { "Ann Lee", "Bob Stone" },
        .place = city("Rome") });
    ASSERT_TRUE(TestExif::shared().writeTags(tagged->tagsForWriting(), frontPath));
    ASSERT_TRUE(TestExif::shared().writeTags(
        Metadata().with({ .describe = QString("Back of the print") })->tagsForWriting(), backPath));
    const QUrl front = QUrl::fromLocalFile(frontPath);
    const QUrl back = QUrl::fromLocalFile(backPath);

    // An optional lets the object be built inside the captured call and still be used after it.
    std::optional<ImageEditingData> frontOnly;
    // The metadata is read within the lambda, so what the reading prints is captured too. The
    // exact comparison further down allows one metadata print and nothing else.
    const std::string printed
        = capturedOutput([&] { frontOnly.emplace(front, std::nullopt, readImageMetadata(front)); });
    ASSERT_NE(frontOnly->metadata(), nullptr);
    const Metadata& read = *frontOnly->metadata()->metadata();
    EXPECT_EQ(read.describe(), "Picnic at the lake");
    EXPECT_EQ(read.people(), (QStringList { "Ann Lee", "Bob Stone" }));
    ASSERT_NE(read.place(), nullptr);
    EXPECT_EQ(read.place()->city(), "Rome");
    // The source records where a value came from, here the file's own tags.
    EXPECT_EQ(frontOnly->metadata()->source()->describe(), DataSource::file);
    EXPECT_FALSE(frontOnly->hasBothPhotos());
    EXPECT_EQ(printed, "*** exif metadata:\nOptional(" + read.description().toStdString() + ")\n");

    std::optional<ImageEditingData> backOnly;
    // No metadata is passed for a back without a front, so nothing is printed and metadata() is
    // null.
    EXPECT_EQ(capturedOutput([&] { backOnly.emplace(std::nullopt, back); }), "");
    EXPECT_EQ(backOnly->metadata(), nullptr);
    EXPECT_FALSE(backOnly->hasBothPhotos());

    const ImageEditingData pair(front, back, readImageMetadata(front));
    EXPECT_TRUE(pair.hasBothPhotos());
    ASSERT_NE(pair.metadata(), nullptr);
    EXPECT_EQ(pair.metadata()->metadata()->describe(), "Picnic at the lake");
    // Editing the description gives a separate metadata object. The constructor below combines it
    // with the two photo addresses of the existing pair, so an edit does not need the files to be
    // read again.
    const ReadableMetadataRef edited = pair.metadata()->withDescription(QString("Picnic"));
    const ImageEditingData editedPair(pair, edited);
    EXPECT_EQ(editedPair.metadata(), edited);
    EXPECT_EQ(editedPair.primaryPhoto(), front);
    EXPECT_EQ(editedPair.secondaryPhoto(), back);
}

// The line break in the file name makes the reading return no metadata. That must not cost the
// user the pair: hasBothPhotos depends on the two addresses and not on the metadata.
TEST(DataStateParts, APairIsKeptWhenTheTagServiceGivesNoAnswer)
{
    // The tag service refuses a path it cannot pass to exiftool.
    const QUrl front = QUrl::fromLocalFile("/scans/front\nscan.jpg");
    const ImageEditingData pair(front, QUrl::fromLocalFile("/scans/back.jpg"), readImageMetadata(front));
    EXPECT_EQ(pair.metadata(), nullptr);
    EXPECT_TRUE(pair.hasBothPhotos());
}

// The whole text is compared, spaces and line breaks included, such as the two spaces after the
// places and after the people. A change in the layout of one part's text has to be made here too.
TEST(DataStateDescription, EmptyStateAndItsParts)
{
    const DataState state = emptyState();
    EXPECT_EQ(state.active()->description(), "<ActiveData >");
    EXPECT_EQ(state.description(),
        "<DataState \n active: <ActiveData > \n folders: <FoldersData 0 items> \n gallery: <GalleryData 0 items>"
        " \n global images: <GlobalImagesData tagged: 0 items, taggedHidden: true> \n places: <PlacesData 0 places>"
        "  \n people: <PeopleData 0 people >  \n settings: "
            + state.settings()->description() + ">");
}

TEST(DataStateDescription, PartsPrintWhatTheyHold)
{
    // The count covers the first list only. Names from the fourth list leave no trace in the text,
    // and contacts and relationships are mentioned only when they are not empty, as the next check
    // shows.
    EXPECT_EQ(PeopleData({ "Ann", "Bob" }, {}, {}, { "Gedcom Name" }).description(), "<PeopleData 2 people >");
    EXPECT_EQ(PeopleData({ "Ann" }, { "Carmen Reyes", "Rose" }, { "mother" }, {}).description(),
        "<PeopleData 1 people , contacts: 2, relationships: 1>");
    EXPECT_EQ(GlobalImagesData(false, { item("a.tif") }).description(),
        "<GlobalImagesData tagged: 1 items, taggedHidden: false>");

    // A missing photo prints as nil and a present one as Optional with its address, in which the
    // space of the file name appears as %20.
    const ImageEditingData backOnly(std::nullopt, QUrl::fromLocalFile("/scans/back 1.tif"));
    EXPECT_EQ(backOnly.description(),
        "<ImageEditingData metadata: nil, source primaryPhoto: nil, scondaryPhoto: "
        "Optional(file:///scans/back%201.tif) >");

    auto folder = std::make_shared<FolderItem>();
    folder->setPath("/scans/Summer");
    const auto describe = std::make_shared<const DescribeData>("Picnic", nullptr, std::nullopt, std::nullopt);
    // Both photos may be absent. Such an object is enough here, since only its description is
    // embedded in the text.
    const auto pair = std::make_shared<const ImageEditingData>(std::nullopt, std::nullopt);
    const auto place = std::make_shared<const LocatedPlace>("Rome", city("Rome"));
    // With a folder set, every optional section appears, in the fixed order folder, selection
    // count, describe, image editing, place search. The inner texts are taken from the parts
    // themselves, so this check covers just how they are put together.
    const ActiveData active(
        folder, { item("a.tif"), item("b.tif") }, describe, pair, PlaceSearchData::fromPlaces({ place }));
    EXPECT_EQ(active.description(),
        "<ActiveData , folder: " + folder->description() + ", selected gallery items count: 2, describe: "
            + describe->description() + ", imageEditing: " + pair->description()
            + ", placeSearch: <PlaceSearchData place: " + place->description() + ", total: 1>>");
    // The selection is counted only while a folder is active.
    EXPECT_EQ(ActiveData(nullptr, { item("a.tif") }, nullptr, nullptr, nullptr).description(), "<ActiveData >");
}
