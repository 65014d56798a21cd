/*
 * Relays the closing window's questions to the shared drafts. No answer is cached, so each call
 * sees the drafts as they are then.
 */
#include "view/UnsavedListsViewModel.h"

UnsavedListsViewModel::UnsavedListsViewModel(
    std::shared_ptr<ListDrafts> drafts, std::function<void(const UserAction&)> perform)
    : drafts_(std::move(drafts))
    , perform_(std::move(perform))
{
}

QStringList UnsavedListsViewModel::unsavedLists() const
{
    return drafts_->titles();
}

void UnsavedListsViewModel::saveAll()
{
    drafts_->saveAll(perform_);
}

void UnsavedListsViewModel::discardAll()
{
    drafts_->discardAll();
}
