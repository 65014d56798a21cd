#pragma once

#include "AppLogic/Data/DataState.h"
#include "AppLogic/Reducers/DataServices.h"
#include "AppLogic/Reducers/DataStore.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class DataEffectContext;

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
};
