/*
 * Names the toolbar buttons and renders user intents as text, in full or by case names.
 */
#include "AppLogic/Actions/UserAction.h"

std::string_view caseName(ToolbarButton button)
{
    switch (button) {
    case ToolbarButton::sidebar:
        return "sidebar";
    case ToolbarButton::relationships:
        return "relationships";
    case ToolbarButton::people:
        return "people";
    case ToolbarButton::gedcom:
        return "gedcom";
    case ToolbarButton::places:
        return "places";
    case ToolbarButton::settings:
        return "settings";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast; the function
    // must still return something.
    return "unknown";
}

QString printedForm(const UserAction& action)
{
    return printedTopLevel(action, PrintDetail::everything);
}

QString caseNamesForm(const UserAction& action)
{
    return printedTopLevel(action, PrintDetail::caseNamesOnly);
}
