#include "view/SceneLayoutViewModel.h"

#include "view/NextTurn.h"

SceneLayoutViewModel::SceneLayoutViewModel(const ViewContext& context, QObject* parent)
    : QObject(parent)
{
    disposeBag_.insert(context.interface.subscribe([this](const InterfaceState& state) { apply(state); }));
}

void SceneLayoutViewModel::apply(const InterfaceState& state)
{
    if (!interface_.changed(state.mainWindow)) {
        return;
    }
    panels_ = panelsStateForScene(state.mainWindow->activeScene());
    onNextTurn(this, [this, panels = panels_] { Q_EMIT panelsChanged(panels); });
}
