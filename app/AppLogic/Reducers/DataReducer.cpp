#include "AppLogic/Reducers/DataReducer.h"

#include "AppLogic/Reducers/CaseHelpers.h"
#include "AppLogic/Reducers/DataReducerCases.h"
#include "base/Console.h"

namespace {

// Runs the effects in order; what an effect hands back is reduced at once, and the effects of
// that reduction run before the next effect of this one.
DataState runEffects(DataReduction reduction, DataEffectContext& context)
{
    DataState next = std::move(reduction.state);
    for (const DataEffect& effect : reduction.effects) {
        effect(context);
        for (const std::shared_ptr<const DataResult>& result : context.takeResults()) {
            next = runEffects(DataCases::reduceResult(*result, next), context);
        }
    }
    return next;
}

// Whether the pair kept its front photo and was given other metadata: an edit, not its first read.
bool pairMetadataEdited(const DataState& before, const DataState& next)
{
    const ImageEditingDataRef& was = before.active()->imageEditing();
    const ImageEditingDataRef& is = next.active()->imageEditing();
    return was && is && was->metadata() && is->metadata() && was->metadata() != is->metadata()
        && was->primaryPhoto() == is->primaryPhoto();
}

}

DataState applyReduction(const DataState& before, DataReduction reduction, DataEffectContext& context)
{
    DataState next = runEffects(std::move(reduction), context);
    if (next.active()->imageEditing() != before.active()->imageEditing()) {
        next = ReducerCases::withRequests(next, [](RequestNumbers& requests) { ++requests.flipPhotoPair; });
    }
    if (next.settings() != before.settings()) {
        context.services().settingsRecord.persist(*next.settings());
    }
    if (pairMetadataEdited(before, next)) {
        context.services().prepareTagWriter();
    }
    return next;
}

namespace {

DataState reduce(const DataAction& action, const DataState& state, DataEffectContext& context)
{
    context.services().trackAction(action);
    printLine(QStringLiteral("=========================="));
    printLine(QStringLiteral("received data action: ") + printedForm(action));
    DataState next = applyReduction(state, DataCases::reduce(action, state), context);
    printLine(QStringLiteral("got state: ") + next.description());
    return next;
}

}

DataStore::Reducer makeDataReducer(DataEffectContext& context)
{
    return [&context](const DataAction& action, const DataState& state) { return reduce(action, state, context); };
}
