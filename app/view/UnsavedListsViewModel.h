#pragma once

#include "view/ViewContext.h"

#include <QStringList>

// What the main window asks before it closes: which lists hold text not saved to their files,
// and saving or letting go of that text.
class UnsavedListsViewModel {
public:
    explicit UnsavedListsViewModel(const ViewContext& context);

    // The titles of the list editors with unsaved text; empty when there is nothing to ask.
    QStringList unsavedLists() const;
    // Writes each unsaved text to its list file.
    void saveAll();
    void discardAll();

private:
    ViewContext context_;
};
