#pragma once

#include "AppLogic/Data/DataState.h"

// Helpers shared by the case groups.
namespace ReducerCases {

// The state with the pair's metadata replaced and the place search closed; the state itself
// when there is no pair.
DataState replacingMetadata(const DataState& state, const ReadableMetadataRef& metadata);

// The state with the request numbers changed by `change`.
template <class Change>
DataState withRequests(const DataState& state, Change change)
{
    RequestNumbers requests = state.requests();
    change(requests);
    return state.withRequests(requests);
}

}
