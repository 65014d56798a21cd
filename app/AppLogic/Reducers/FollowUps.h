#pragma once

#include "AppLogic/Data/DataState.h"
#include "AppLogic/Reducers/DataStore.h"

#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

// Follow-ups of the place, people and description cases: work that answers later (geocoding,
// parsing, contacts) hands its commands to the store through the main queue, and an answer
// that is no longer wanted when it arrives is dropped there.

namespace ReducerCases {

// Runs the block on the main queue, after the running dispatch has returned, with the store
// that receives follow-ups. Callable from any thread.
void onFollowUpStore(std::function<void(DataStore& store)> block);
// The store set with useFollowUpStore, else the program's data store.
DataStore& followUpStore();
// Names the program's data store, once, when it is made.
void setProgramStore(DataStore& store);
// Sends follow-ups to another store; none sends them to the program's data store again.
void useFollowUpStore(DataStore* store);

// Numbers the requests of one kind; an answer counts only while its request is the newest.
// Main thread.
class RequestSequence {
public:
    std::uint64_t start() { return ++newest_; }
    bool isNewest(std::uint64_t request) const { return request == newest_; }

private:
    std::uint64_t newest_ = 0;
};

// The flip-photo pair an answer was asked for: its front and back photos; none without a pair.
using EditedPair = std::optional<std::pair<std::optional<QUrl>, std::optional<QUrl>>>;
EditedPair editedPair(const DataState& state);

// The state with the pair's metadata replaced and the place search closed; the state itself
// when there is no pair.
DataState replacingMetadata(const DataState& state, const ReadableMetadataRef& metadata);

}
