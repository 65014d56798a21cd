/*
 * Passes the list editor panel's Help and Save presses on to two function sinks copied from the
 * context. Nothing else is kept, so a press has no effect beyond what the sinks do.
 */
#include "view/TextEditorViewModel.h"

#include "view/ViewContext.h"

TextEditorViewModel::TextEditorViewModel(
    std::function<void(const UserAction&)> perform, std::function<void(const QString& eventName)> reportUsage)
    : perform_(std::move(perform))
    , reportUsage_(std::move(reportUsage))
{
}

TextEditorViewModel TextEditorViewModel::make(const ViewContext& context)
{
    return TextEditorViewModel(context.perform, context.reportUsage);
}

void TextEditorViewModel::openHelp() const
{
    perform_(UserActions::OpenUserManual {});
    reportUsage_(QStringLiteral("TextEditor-GetHelp"));
}

void TextEditorViewModel::reportSave() const
{
    reportUsage_(QStringLiteral("TextEditor-SavedData"));
}
