#pragma once

#include "AppLogic/Reducers/DataReducer.h"
#include "AppLogic/Reducers/DataReducerCases.h"
#include "AppLogic/Reducers/DataStore.h"

#include "TestDataServices.h"

#include <QStringList>
#include <QThreadPool>
#include <QUrl>

#include <memory>
#include <optional>

// A store that runs the place, people and description cases with their effects over the test's
// services, and receives their follow-ups, recording every command it is given. It stands in for
// the flip-photo cases by replacing the pair on `selectSecondaryPhoto`, without reading any file,
// and runs their save. Follow-ups run when the test runs the queue.
class CaseTestStore {
public:
    explicit CaseTestStore(DataState state)
        : context_(services_.services())
        , store_([this](const DataAction& action, const DataState& current) { return reduce(action, current); },
              std::move(state))
    {
        context_.attach(store_);
    }
    ~CaseTestStore()
    {
        QThreadPool::globalInstance()->waitForDone();
        services_.queue.run();
    }
    CaseTestStore(const CaseTestStore&) = delete;
    CaseTestStore& operator=(const CaseTestStore&) = delete;

    DataStore& store() { return store_; }
    const DataState& state() const { return store_.state(); }
    void dispatch(DataAction action) { store_.dispatch(std::move(action)); }

    TestDataServices& services() { return services_; }
    TestGeocoder& geocoder() { return services_.geocoder; }
    TestParser& parser() { return services_.parser; }
    // Runs the follow-ups queued so far, and those they queue.
    void runFollowUps() { services_.queue.run(); }
    // Runs follow-ups as they come until the condition holds; false after the time-out.
    bool runFollowUpsUntil(const std::function<bool()>& condition, int milliseconds = 20000)
    {
        return services_.queue.runUntil(condition, milliseconds);
    }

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
    // Runs follow-ups until the store has received the case `count` times.
    bool waitForCount(const QString& caseName, int count, int milliseconds = 20000)
    {
        return runFollowUpsUntil([&] { return receivedCount(caseName) >= count; }, milliseconds);
    }

private:
    DataState reduce(const DataAction& action, const DataState& state)
    {
        received_ << printedForm(action);
        for (const auto group : { &reducePlaceCases, &reducePeopleAndSettingsCases, &reduceDescriptionCases }) {
            if (std::optional<DataReduction> next = group(action, state)) {
                return applyReduction(state, std::move(*next), context_);
            }
        }
        if (std::holds_alternative<DataActions::SaveFlipPhotosWithMetadata>(action)) {
            return applyReduction(state, *reduceFlipPhotoCases(action, state), context_);
        }
        if (const auto* select = std::get_if<DataActions::SelectSecondaryPhoto>(&action)) {
            const ActiveData& active = *state.active();
            const ImageEditingDataRef& pair = active.imageEditing();
            auto editing = std::make_shared<const ImageEditingData>(
                ImageEditingData(std::nullopt, select->photo), pair ? pair->metadata() : nullptr);
            return applyReduction(state,
                state.copyWith({ .active = std::make_shared<const ActiveData>(
                                     active.folder(), active.galleryItems(), nullptr, std::move(editing), nullptr) }),
                context_);
        }
        return state;
    }

    TestDataServices services_;
    DataEffectContext context_;
    DataStore store_;
    QStringList received_;
};

// Runs a case group apart from any store: the next state, with the case's effects run over the
// test's services. Follow-ups the effects queue stay in the queue.
class CaseRunner {
public:
    CaseRunner()
        : context_(services_.services())
    {
    }

    template <class Group>
    DataState reduce(Group group, const DataAction& action, const DataState& state)
    {
        return applyReduction(state, group(action, state).value(), context_);
    }

    TestDataServices& services() { return services_; }
    bool hasFollowUps() { return !services_.queue.isEmpty(); }

private:
    TestDataServices services_;
    DataEffectContext context_;
};
