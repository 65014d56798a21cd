#include "base/PreviewPanel.h"

#include <utility>

namespace {

struct SharedPanel {
    PreviewPanel::Provider provider;
    std::unique_ptr<PreviewPanel> panel;
};

SharedPanel& sharedPanel()
{
    static SharedPanel shared;
    return shared;
}

}

PreviewPanel::~PreviewPanel() = default;

PreviewPanel* PreviewPanel::shared()
{
    SharedPanel& shared = sharedPanel();
    if (!shared.panel && shared.provider) {
        shared.panel = shared.provider();
    }
    return shared.panel.get();
}

PreviewPanel* PreviewPanel::existing()
{
    return sharedPanel().panel.get();
}

void PreviewPanel::setProvider(Provider provider)
{
    SharedPanel& shared = sharedPanel();
    shared.panel.reset();
    shared.provider = std::move(provider);
}
