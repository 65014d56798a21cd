/*
 * Turns each new window interface into the panel layout of its scene, stored at once and announced
 * a turn later.
 */
#include "view/SceneLayoutViewModel.h"

#include "view/NextTurn.h"

SceneLayoutViewModel::SceneLayoutViewModel(StateReader<WindowInterfaceRef> windowInterface, QObject* parent)
    : QObject(parent)
{
    disposeBag_.insert(windowInterface.subscribe([this](const WindowInterfaceRef& interface) { apply(interface); }));
}

void SceneLayoutViewModel::apply(const WindowInterfaceRef& windowInterface)
{
    if (!interface_.changed(windowInterface)) {
        return;
    }
    panels_ = panelsStateForScene(windowInterface->activeScene());
    // The layout is captured by value, so two changes within one turn each announce their own
    // panels.
    onNextTurn(this, [this, panels = panels_] { Q_EMIT panelsChanged(panels); });
}
