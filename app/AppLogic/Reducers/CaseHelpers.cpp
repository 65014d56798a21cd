/*
 * Builds a new state instead of changing the old one: folder, selection and description are
 * carried over, and the null last argument of ActiveData closes the place search.
 */
#include "AppLogic/Reducers/CaseHelpers.h"

namespace ReducerCases {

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
