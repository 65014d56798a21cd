#pragma once

#include "AppLogic/Data/ObservableVariable.h"
#include "AppLogic/Data/Store.h"

#include <functional>
#include <type_traits>
#include <utility>

// A read-and-subscribe handle on a part of a state: its current value, and a subscription that is
// called at once with the current value and then with every value the source publishes. A reader
// is a value: copies read the same source. Main thread only.
template <class T>
class StateReader {
public:
    using Subscriber = std::function<void(const T&)>;

    StateReader(std::function<T()> current, std::function<Disposable(Subscriber)> subscribe)
        : current_(std::move(current))
        , subscribe_(std::move(subscribe))
    {
    }

    T value() const { return current_(); }
    Disposable subscribe(Subscriber subscriber) const { return subscribe_(std::move(subscriber)); }

    // The part the selector picks out of each value.
    template <class Selector>
    auto select(Selector selector) const -> StateReader<std::decay_t<std::invoke_result_t<Selector, const T&>>>
    {
        using Part = std::decay_t<std::invoke_result_t<Selector, const T&>>;
        return StateReader<Part>([current = current_, selector] { return selector(current()); },
            [subscribe = subscribe_, selector](typename StateReader<Part>::Subscriber subscriber) {
                return subscribe(
                    [selector, subscriber = std::move(subscriber)](const T& value) { subscriber(selector(value)); });
            });
    }

private:
    std::function<T()> current_;
    std::function<Disposable(Subscriber)> subscribe_;
};

// The store's state; the store outlives the reader.
template <class State, class Action>
StateReader<State> readerOf(Store<State, Action>& store)
{
    return StateReader<State>([&store] { return store.state(); },
        [&store](
            typename StateReader<State>::Subscriber subscriber) { return store.subscribe(std::move(subscriber)); });
}

// The variable's value; the variable outlives the reader.
template <class T>
StateReader<T> readerOf(ObservableVariable<T>& variable)
{
    return StateReader<T>([&variable] { return variable.value(); },
        [&variable](
            typename StateReader<T>::Subscriber subscriber) { return variable.subscribe(std::move(subscriber)); });
}
