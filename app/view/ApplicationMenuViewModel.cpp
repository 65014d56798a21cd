#include "view/ApplicationMenuViewModel.h"

ApplicationMenuViewModel::ApplicationMenuViewModel(const ViewContext& context, QObject* parent)
    : QObject(parent)
    , context_(context)
{
}

void ApplicationMenuViewModel::perform(MenuCommand command)
{
    performMenuCommand(command, { context_.perform, context_.interfaceStore, context_.reportUsage });
}
