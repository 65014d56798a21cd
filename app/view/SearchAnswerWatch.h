#pragma once

#include "AppLogic/Data/DataState.h"

// Tells when the answer to a location search the user sent has come back empty, so the search
// field lets the same text through again. The answer is the first state after the search whose
// active part is another object; it found nothing when that state has no place search.
class SearchAnswerWatch {
public:
    void searchSent(const DataState& state)
    {
        sentWith_ = state.active();
        waiting_ = true;
    }

    // Whether this state is an answer without places; stops waiting at any answer.
    bool foundNothing(const DataState& state)
    {
        if (!waiting_ || state.active() == sentWith_) {
            return false;
        }
        waiting_ = false;
        sentWith_.reset();
        return !state.active()->placeSearch();
    }

private:
    ActiveDataRef sentWith_;
    bool waiting_ = false;
};
