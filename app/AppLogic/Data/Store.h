#pragma once

#include "AppLogic/Data/ObservableVariable.h"

#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// A unidirectional store: one state, changed only by dispatching commands through its reducer.
// `dispatch` runs the reducer on the calling thread and publishes the result to every subscriber
// before it returns, also when the reducer returned the state unchanged. A command dispatched
// while a dispatch is running (from a subscriber, or from the reducer) waits until the running
// one has been published to everyone, and is then reduced and published before the outer
// dispatch returns. Main thread only.
template <class State, class Action>
class Store {
public:
    using Reducer = std::function<State(const Action&, const State&)>;

    Store(Reducer reducer, State initialState)
        : reducer_(std::move(reducer))
        , holder_(std::move(initialState))
    {
    }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const State& state() const { return holder_.value(); }

    // Called at once with the current state, then with every state the store publishes.
    Disposable subscribe(typename ObservableVariable<State>::Subscriber subscriber)
    {
        return holder_.subscribe(std::move(subscriber));
    }

    // Called with each command just before the reducer gets it, until the handle is disposed.
    // Nothing in the program watches; tests see with it which commands reached a store.
    Disposable watchActions(std::function<void(const Action&)> watcher)
    {
        auto entry = std::make_shared<std::function<void(const Action&)>>(std::move(watcher));
        watchers_->push_back(entry);
        const std::weak_ptr<Watchers> weakWatchers = watchers_;
        const std::weak_ptr<std::function<void(const Action&)>> weakEntry = entry;
        return Disposable([weakWatchers, weakEntry] {
            const auto watchers = weakWatchers.lock();
            const auto entry = weakEntry.lock();
            if (watchers && entry) {
                std::erase(*watchers, entry);
            }
        });
    }

    void dispatch(Action action)
    {
        waiting_.push_back(std::move(action));
        if (dispatching_) {
            return;
        }
        dispatching_ = true;
        const DispatchScope scope { *this };
        while (!waiting_.empty()) {
            const Action next = std::move(waiting_.front());
            waiting_.pop_front();
            const Watchers watchers = *watchers_;
            for (const auto& watcher : watchers) {
                (*watcher)(next);
            }
            holder_.set(reducer_(next, holder_.value()));
        }
    }

private:
    // Ends a dispatch also when the reducer or a subscriber throws; commands still waiting are dropped.
    struct DispatchScope {
        Store& store;
        ~DispatchScope()
        {
            store.dispatching_ = false;
            store.waiting_.clear();
        }
    };

    using Watchers = std::vector<std::shared_ptr<std::function<void(const Action&)>>>;

    Reducer reducer_;
    ObservableVariable<State> holder_;
    std::shared_ptr<Watchers> watchers_ = std::make_shared<Watchers>();
    std::deque<Action> waiting_;
    bool dispatching_ = false;
};
