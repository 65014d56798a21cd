#pragma once

#include "AppLogic/Actions/UserAction.h"

#include <QString>

#include <functional>

struct ViewContext;

// What the list editor panel sends apart from its list's logic: the user manual asked for from
// its Help button, and the usage events of its buttons.
class TextEditorViewModel {
public:
    // The intent sink and the usage events' sink.
    TextEditorViewModel(
        std::function<void(const UserAction&)> perform, std::function<void(const QString& eventName)> reportUsage);
    // The view-model over the context's intent entry and usage events.
    static TextEditorViewModel make(const ViewContext& context);

    // The Help button: opens the user manual.
    void openHelp() const;
    // The Save button was pressed, with or without a list behind the panel.
    void reportSave() const;

private:
    std::function<void(const UserAction&)> perform_;
    std::function<void(const QString& eventName)> reportUsage_;
};
