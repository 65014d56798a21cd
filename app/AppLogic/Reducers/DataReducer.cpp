#include "AppLogic/Reducers/DataReducer.h"

#include "AppLogic/Actions/Event.h"
#include "AppLogic/Reducers/DataReducerCases.h"
#include "AppLogic/Reducers/FlipPhotoCases.h"
#include "AppLogic/Reducers/SettingsPersistence.h"
#include "base/Console.h"

namespace {

DataState reduce(const DataAction& action, const DataState& state)
{
    Event::trackAction(action);
    printLine(QStringLiteral("=========================="));
    printLine(QStringLiteral("received data action: ") + printedForm(action));
    DataState next = DataCases::reduce(action, state);
    if (next.settings() != state.settings()) {
        SettingsPersistence::persistSettingsData(*next.settings());
    }
    FlipPhotoPairSequence::advanceWhenReplaced(state, next);
    printLine(QStringLiteral("got state: ") + next.description());
    return next;
}

}

const DataStore::Reducer& dataReducer()
{
    static const DataStore::Reducer reducer = &reduce;
    return reducer;
}
