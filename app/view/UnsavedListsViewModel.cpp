#include "view/UnsavedListsViewModel.h"

UnsavedListsViewModel::UnsavedListsViewModel(const ViewContext& context)
    : context_(context)
{
}

QStringList UnsavedListsViewModel::unsavedLists() const
{
    return context_.listDrafts->titles();
}

void UnsavedListsViewModel::saveAll()
{
    context_.listDrafts->saveAll(context_.perform);
}

void UnsavedListsViewModel::discardAll()
{
    context_.listDrafts->discardAll();
}
