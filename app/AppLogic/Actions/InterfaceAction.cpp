/*
 * Renders an interface command as text, in full or by case names only.
 */
#include "AppLogic/Actions/InterfaceAction.h"

QString printedForm(const InterfaceAction& action)
{
    return printedTopLevel(action, PrintDetail::everything);
}

QString caseNamesForm(const InterfaceAction& action)
{
    return printedTopLevel(action, PrintDetail::caseNamesOnly);
}
