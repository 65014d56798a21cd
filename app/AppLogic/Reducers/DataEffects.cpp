/*
 * Defers follow-ups to the main queue and looks up the store only when the block runs, so one
 * attached after queuing still receives it. Queued blocks hold a bare pointer to the context,
 * which must outlive them.
 */
#include "AppLogic/Reducers/DataEffects.h"

#include "base/Console.h"

DataEffectContext::DataEffectContext(DataServices services)
    : services_(std::move(services))
{
}

void DataEffectContext::followUp(std::function<void(DataStore& store)> block)
{
    services_.mainQueue([this, block = std::move(block)] {
        if (store_ == nullptr) {
            printLine(QStringLiteral("A follow-up came before its store was made; it is dropped"));
            return;
        }
        block(*store_);
    });
}

EditedPair editedPair(const DataState& state)
{
    const ImageEditingDataRef& pair = state.active()->imageEditing();
    if (!pair) {
        return std::nullopt;
    }
    return std::make_pair(pair->primaryPhoto(), pair->secondaryPhoto());
}
