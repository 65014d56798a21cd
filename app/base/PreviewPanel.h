#pragma once

#include <functional>
#include <memory>

// The shared preview window of the gallery's items. The widgets library provides it; until it
// does, there is no panel and preview commands do nothing. Main thread only.
class PreviewPanel {
public:
    using Provider = std::function<std::unique_ptr<PreviewPanel>()>;

    PreviewPanel() = default;
    PreviewPanel(const PreviewPanel&) = delete;
    PreviewPanel& operator=(const PreviewPanel&) = delete;
    virtual ~PreviewPanel();

    virtual bool isVisible() const = 0;
    // Shows the panel in front of the other windows and gives it the keyboard.
    virtual void makeKeyAndOrderFront() = 0;
    virtual void reloadData() = 0;
    virtual void orderOut() = 0;
    virtual void close() = 0;

    // The panel, made by the provider on the first call; none without a provider.
    static PreviewPanel* shared();
    // The panel when it has been made; never makes one.
    static PreviewPanel* existing();
    // Sets what makes the panel and forgets a panel already made.
    static void setProvider(Provider provider);
};
