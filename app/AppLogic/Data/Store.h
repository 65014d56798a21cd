#pragma once

#include "AppLogic/Data/ObservableVariable.h"

#include <deque>
#include <functional>
#include <utility>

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

    Reducer reducer_;
    ObservableVariable<State> holder_;
    std::deque<Action> waiting_;
    bool dispatching_ = false;
};
