#pragma once

#include "AppLogic/Data/ChangeByIdentity.h"
#include "AppLogic/Data/InterfaceState.h"
#include "view/StateReader.h"

#include <QObject>

#include <memory>

// The panels and pane sizes of the main window's scene, for one split of the window. A new
// `WindowInterface` object (a scene command, even for the scene shown, or a sidebar toggle)
// counts as a change; the same object again changes nothing. The panels follow one main-loop turn
// later.
class SceneLayoutViewModel : public QObject {
    Q_OBJECT
public:
    explicit SceneLayoutViewModel(StateReader<WindowInterfaceRef> windowInterface, QObject* parent = nullptr);

    // The layout of the scene last seen: set at once, before `panelsChanged`; none before the
    // first state.
    const std::shared_ptr<const PanelsState>& panels() const { return panels_; }

Q_SIGNALS:
    // One main-loop turn after a new window interface, with the layout of its scene.
    void panelsChanged(const std::shared_ptr<const PanelsState>& panels);

private:
    void apply(const WindowInterfaceRef& windowInterface);

    ChangeByIdentity<const WindowInterface> interface_;
    std::shared_ptr<const PanelsState> panels_;
    DisposeBag disposeBag_;
};
