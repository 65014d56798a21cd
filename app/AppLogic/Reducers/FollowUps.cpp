/*
 * Decides which store receives late answers, and reads or replaces the parts of the edited pair
 * for the cases that wait for them. Two static pointers hold the program's store and a substitute,
 * which wins while it is set. One of them must be set before the first follow-up runs.
 */
#include "AppLogic/Reducers/FollowUps.h"

#include "base/MainQueue.h"

namespace {

DataStore*& otherStore()
{
    static DataStore* store = nullptr;
    return store;
}

DataStore*& programStore()
{
    static DataStore* store = nullptr;
    return store;
}

}

namespace ReducerCases {

void onFollowUpStore(std::function<void(DataStore& store)> block)
{
    // The store is looked up when the block runs, not when it is queued, so a substitute set in
    // between receives the follow-up.
    MainQueue::async([block = std::move(block)] { block(followUpStore()); });
}

DataStore& followUpStore()
{
    Q_ASSERT_X(otherStore() != nullptr || programStore() != nullptr, "followUpStore", "no data store made yet");
    return otherStore() != nullptr ? *otherStore() : *programStore();
}

void setProgramStore(DataStore& store)
{
    programStore() = &store;
}

void useFollowUpStore(DataStore* store)
{
    otherStore() = store;
}

EditedPair editedPair(const DataState& state)
{
    const ImageEditingDataRef& pair = state.active()->imageEditing();
    if (!pair) {
        return std::nullopt;
    }
    return std::make_pair(pair->primaryPhoto(), pair->secondaryPhoto());
}

DataState replacingMetadata(const DataState& state, const ReadableMetadataRef& metadata)
{
    const ActiveData& active = *state.active();
    if (!active.imageEditing()) {
        return state;
    }
    auto imageEditing = std::make_shared<const ImageEditingData>(*active.imageEditing(), metadata);
    return state.copyWith({ .active = std::make_shared<const ActiveData>(active.folder(), active.galleryItems(),
                                active.describe(), std::move(imageEditing), nullptr) });
}

}
