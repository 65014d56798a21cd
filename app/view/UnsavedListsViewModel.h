#pragma once

#include "AppLogic/Actions/UserAction.h"
#include "view/ListDrafts.h"

#include <QStringList>

#include <functional>
#include <memory>

// What the main window asks before it closes: which lists hold text not saved to their files,
// and saving or letting go of that text.
class UnsavedListsViewModel {
public:
    // The list editors' drafts, and the intent sink their saves go through.
    UnsavedListsViewModel(std::shared_ptr<ListDrafts> drafts, std::function<void(const UserAction&)> perform);

    // The titles of the list editors with unsaved text; empty when there is nothing to ask.
    QStringList unsavedLists() const;
    // Writes each unsaved text to its list file.
    void saveAll();
    void discardAll();

private:
    std::shared_ptr<ListDrafts> drafts_;
    std::function<void(const UserAction&)> perform_;
};
