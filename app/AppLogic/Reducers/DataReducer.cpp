#include "AppLogic/Reducers/DataReducer.h"

#include "AppLogic/Actions/Event.h"
#include "AppLogic/Reducers/CaseHelpers.h"
#include "AppLogic/Reducers/DataReducerCases.h"
#include "base/Console.h"

DataState applyReduction(const DataState& before, DataReduction reduction, DataEffectContext& context)
{
    DataState next = std::move(reduction.state);
    if (next.active()->imageEditing() != before.active()->imageEditing()) {
        next = ReducerCases::withRequests(next, [](RequestNumbers& requests) { ++requests.flipPhotoPair; });
    }
    for (const DataEffect& effect : reduction.effects) {
        effect(context);
    }
    if (next.settings() != before.settings()) {
        context.services().settingsRecord.persist(*next.settings());
    }
    return next;
}

namespace {

DataState reduce(const DataAction& action, const DataState& state, DataEffectContext& context)
{
    Event::trackAction(action);
    printLine(QStringLiteral("=========================="));
    printLine(QStringLiteral("received data action: ") + printedForm(action));
    DataState next = applyReduction(state, DataCases::reduce(action, state, context.services()), context);
    printLine(QStringLiteral("got state: ") + next.description());
    return next;
}

}

DataStore::Reducer makeDataReducer(DataEffectContext& context)
{
    return [&context](const DataAction& action, const DataState& state) { return reduce(action, state, context); };
}
