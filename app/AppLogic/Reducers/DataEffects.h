#pragma once

#include "AppLogic/Data/DataState.h"
#include "AppLogic/Reducers/DataServices.h"
#include "AppLogic/Reducers/DataStore.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

class DataEffectContext;

// What an effect read or wrote for its case, handed back to the frame, which reduces it into the
// state within the same dispatch, before the new state is printed and published.
namespace DataResults {

// The tags of the pair's front photo; none when they could not be read.
struct FrontTagsRead {
    QUrl front;
    ReadableMetadataRef metadata;
};

// The places of the places list file.
struct PlacesRead {
    std::vector<PlaceRef> places;
};

// The gallery items of a folder just activated, in natural order.
struct FolderListed {
    FolderItemRef folder;
    GalleryItemListRef items;
};

// A root folder's record deleted, or not.
struct RootFolderDeleted {
    FolderItemRef item;
    bool deleted = false;
};

// A new root folder stored, or not.
struct RootFolderStored {
    FolderItemRef item;
    bool stored = false;
};

// The selected gallery items tagged with the edited metadata: each item with the item it became,
// in the order written; the items not tagged are left out.
struct GalleryItemsTagged {
    std::vector<std::pair<GalleryItemRef, GalleryItemRef>> written;
};

// Whether a folder exists where a new backup folder points.
struct BackupFolderChecked {
    std::shared_ptr<BackupFolderItem> folder;
    bool exists = false;
};

}

using DataResult = std::variant<DataResults::FrontTagsRead, DataResults::PlacesRead, DataResults::FolderListed,
    DataResults::RootFolderDeleted, DataResults::RootFolderStored, DataResults::GalleryItemsTagged,
    DataResults::BackupFolderChecked>;

// What a case asks to be done outside the state: run by the reducer's frame, in order, inside
// the same dispatch, after the case and before the new state is printed and published.
using DataEffect = std::function<void(DataEffectContext& context)>;

// The result of a case: the next state and the effects it asks for.
struct DataReduction {
    DataReduction(DataState next, std::vector<DataEffect> asked = {})
        : state(std::move(next))
        , effects(std::move(asked))
    {
    }

    DataState state;
    std::vector<DataEffect> effects;
};

// The flip-photo pair an answer was asked for: its front and back photos; none without a pair.
using EditedPair = std::optional<std::pair<std::optional<QUrl>, std::optional<QUrl>>>;
EditedPair editedPair(const DataState& state);

// What effects work with: the services and the store their follow-ups go to. Effects and
// follow-ups run on the main thread; `followUp` may be called from any thread.
class DataEffectContext {
public:
    explicit DataEffectContext(DataServices services);
    DataEffectContext(const DataEffectContext&) = delete;
    DataEffectContext& operator=(const DataEffectContext&) = delete;

    const DataServices& services() const { return services_; }
    // Names the store that follow-ups go to, once it exists.
    void attach(DataStore& store) { store_ = &store; }

    // Hands a result back to the frame running the effect; it is reduced right after the effect.
    // Only effects may call it, while they run.
    template <class Result>
    void returnResult(Result result)
    {
        results_.push_back(std::make_shared<const DataResult>(std::in_place_type<Result>, std::move(result)));
    }
    // The results returned since the last call, in order.
    std::vector<std::shared_ptr<const DataResult>> takeResults() { return std::exchange(results_, {}); }

    // The attached store, for answers that already run on the main queue; none before one is attached.
    DataStore* store() const { return store_; }
    // Queues the block on the main queue; it runs with the store after the running dispatch has
    // returned.
    void followUp(std::function<void(DataStore& store)> block);

    // A stored place being located for the pair's metadata; a save asked for meanwhile waits for
    // it. `choice` is the place choice's request number.
    struct PlaceBeingLocated {
        std::uint64_t choice;
        EditedPair pair;
        QString text;
        bool saveWaits;
    };
    std::optional<PlaceBeingLocated>& placeBeingLocated() { return placeBeingLocated_; }

private:
    DataServices services_;
    DataStore* store_ = nullptr;
    std::optional<PlaceBeingLocated> placeBeingLocated_;
    std::vector<std::shared_ptr<const DataResult>> results_;
};
