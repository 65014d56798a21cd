#include "AppLogic/Reducers/DataReducer.h"

#include "AppLogic/Reducers/DataReducerCases.h"
#include "AppLogic/Reducers/FlipPhotoCases.h"
#include "AppLogic/Reducers/SettingsPersistence.h"
#include "base/Console.h"
#include "AppLogic/Actions/Event.h"

#include <array>

namespace {

using CaseGroup = std::optional<DataState> (*)(const DataAction&, const DataState&);

// The case groups, asked in this order; the first that answers gives the next state.
constexpr std::array caseGroups {
    CaseGroup { &reduceFlipPhotoCases },
    CaseGroup { &reduceFolderAndGalleryCases },
    CaseGroup { &reducePlaceCases },
    CaseGroup { &reducePeopleAndSettingsCases },
    CaseGroup { &reduceDescriptionCases },
};

DataState reduceCases(const DataAction& action, const DataState& state)
{
    for (const CaseGroup group : caseGroups) {
        if (std::optional<DataState> next = group(action, state)) {
            return std::move(*next);
        }
    }
    return state;
}

DataState reduce(const DataAction& action, const DataState& state)
{
    Event::trackAction(action);
    printLine(QStringLiteral("=========================="));
    printLine(QStringLiteral("received data action: ") + printedForm(action));
    DataState next = reduceCases(action, state);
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
