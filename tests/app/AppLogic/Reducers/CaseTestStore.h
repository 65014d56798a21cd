#pragma once

#include "AppLogic/Reducers/DataReducerCases.h"
#include "AppLogic/Reducers/DataStore.h"
#include "AppLogic/Reducers/FollowUps.h"

#include "MainQueueWait.h"

#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

// A store that runs the place, people and description cases and receives their follow-ups,
// recording every command it is given. It stands in for the flip-photo cases by replacing the
// pair on `selectSecondaryPhoto`, without reading any file, and runs their save.
class CaseTestStore {
public:
    explicit CaseTestStore(DataState state)
        : store_([this](const DataAction& action, const DataState& current) { return reduce(action, current); },
            std::move(state))
    {
        ReducerCases::useFollowUpStore(&store_);
    }
    ~CaseTestStore()
    {
        drainMainQueue();
        ReducerCases::useFollowUpStore(nullptr);
    }
    CaseTestStore(const CaseTestStore&) = delete;
    CaseTestStore& operator=(const CaseTestStore&) = delete;

    DataStore& store() { return store_; }
    const DataState& state() const { return store_.state(); }
    void dispatch(DataAction action) { store_.dispatch(std::move(action)); }

    // The printed forms of the commands received so far, in order.
    const QStringList& received() const { return received_; }
    // The case names of the commands received so far, in order.
    QStringList receivedCases() const
    {
        QStringList names;
        for (const QString& command : received_) {
            names << command.section(QLatin1Char('('), 0, 0);
        }
        return names;
    }
    // How many received commands have the case name.
    int receivedCount(const QString& caseName) const
    {
        int count = 0;
        for (const QString& command : received_) {
            if (command == caseName || command.startsWith(caseName + QLatin1Char('('))) {
                ++count;
            }
        }
        return count;
    }
    bool waitForCount(const QString& caseName, int count, int milliseconds = 20000)
    {
        return waitOnMainQueue([&] { return receivedCount(caseName) >= count; }, milliseconds);
    }

private:
    DataState reduce(const DataAction& action, const DataState& state)
    {
        received_ << printedForm(action);
        for (const auto group : { &reducePlaceCases, &reducePeopleAndSettingsCases, &reduceDescriptionCases }) {
            if (std::optional<DataState> next = group(action, state)) {
                return *next;
            }
        }
        if (std::holds_alternative<DataActions::SaveFlipPhotosWithMetadata>(action)) {
            return *reduceFlipPhotoCases(action, state);
        }
        if (const auto* select = std::get_if<DataActions::SelectSecondaryPhoto>(&action)) {
            const ActiveData& active = *state.active();
            const ImageEditingDataRef& pair = active.imageEditing();
            auto editing = std::make_shared<const ImageEditingData>(
                ImageEditingData(std::nullopt, select->photo), pair ? pair->metadata() : nullptr);
            return state.copyWith({ .active = std::make_shared<const ActiveData>(active.folder(), active.galleryItems(),
                                        nullptr, std::move(editing), nullptr) });
        }
        return state;
    }

    DataStore store_;
    QStringList received_;
};
