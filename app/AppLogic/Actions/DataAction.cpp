/*
 * Renders a data command as text, in full or by case names.
 */
#include "AppLogic/Actions/DataAction.h"

QString printedForm(const DataAction& action)
{
    return printedTopLevel(action, PrintDetail::everything);
}

QString caseNamesForm(const DataAction& action)
{
    return printedTopLevel(action, PrintDetail::caseNamesOnly);
}
