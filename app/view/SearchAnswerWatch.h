#pragma once

#include "AppLogic/Data/DataState.h"

// Tells when the answer to a location search the user sent has come back empty, so the search
// field lets the same text through again. The answer is the first active part after the search
// that is another object; it found nothing when that part has no place search.
class SearchAnswerWatch {
public:
    void searchSent(const ActiveDataRef& active)
    {
        sentWith_ = active;
        waiting_ = true;
    }

    // Whether this active part is an answer without places; stops waiting at any answer.
    bool foundNothing(const ActiveDataRef& active)
    {
        if (!waiting_ || active == sentWith_) {
            return false;
        }
        waiting_ = false;
        sentWith_.reset();
        return !active->placeSearch();
    }

private:
    ActiveDataRef sentWith_;
    bool waiting_ = false;
};
