#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// A subscription handle. The subscription ends when the handle is disposed or destroyed, so a
// subscriber keeps its handles (usually in a DisposeBag) for as long as it wants values.
class [[nodiscard]] Disposable {
public:
    Disposable() = default;
    explicit Disposable(std::function<void()> dispose)
        : dispose_(std::move(dispose))
    {
    }
    Disposable(Disposable&& other) noexcept
        : dispose_(std::exchange(other.dispose_, nullptr))
    {
    }
    Disposable& operator=(Disposable&& other) noexcept
    {
        if (this != &other) {
            dispose();
            dispose_ = std::exchange(other.dispose_, nullptr);
        }
        return *this;
    }
    Disposable(const Disposable&) = delete;
    Disposable& operator=(const Disposable&) = delete;
    ~Disposable() { dispose(); }

    void dispose()
    {
        if (auto dispose = std::exchange(dispose_, nullptr)) {
            dispose();
        }
    }

private:
    std::function<void()> dispose_;
};

// Holds subscriptions and ends them all when it goes away.
class DisposeBag {
public:
    DisposeBag() = default;
    DisposeBag(const DisposeBag&) = delete;
    DisposeBag& operator=(const DisposeBag&) = delete;

    void insert(Disposable disposable) { disposables_.push_back(std::move(disposable)); }

private:
    std::vector<Disposable> disposables_;
};

// A variable that always holds a value and tells every subscriber each value it is set to, equal
// or not, synchronously and before `set` returns. A new subscriber is called with the current
// value at once. A value set from inside a subscriber is held back until every subscriber has
// had the value being published, so each subscriber sees the values in the order they were set.
// Main thread only.
template <class T>
class ObservableVariable {
public:
    using Subscriber = std::function<void(const T&)>;

    explicit ObservableVariable(T initial)
        : core_(std::make_shared<Core>(std::move(initial)))
    {
    }
    ObservableVariable(const ObservableVariable&) = delete;
    ObservableVariable& operator=(const ObservableVariable&) = delete;

    const T& value() const { return core_->current; }

    void set(T value)
    {
        const std::shared_ptr<Core> core = core_;
        core->waiting.push_back(std::move(value));
        if (core->publishing) {
            return;
        }
        core->publishing = true;
        const PublishingScope scope { *core };
        while (!core->waiting.empty()) {
            core->current = std::move(core->waiting.front());
            core->waiting.pop_front();
            const std::vector<std::shared_ptr<Entry>> entries = core->entries;
            for (const std::shared_ptr<Entry>& entry : entries) {
                if (entry->subscribed) {
                    entry->subscriber(core->current);
                }
            }
        }
    }

    Disposable subscribe(Subscriber subscriber)
    {
        auto entry = std::make_shared<Entry>(Entry { std::move(subscriber), true });
        core_->entries.push_back(entry);
        const std::weak_ptr<Core> weakCore = core_;
        const std::weak_ptr<Entry> weakEntry = entry;
        Disposable disposable([weakCore, weakEntry] {
            const std::shared_ptr<Entry> entry = weakEntry.lock();
            if (!entry) {
                return;
            }
            entry->subscribed = false;
            if (const std::shared_ptr<Core> core = weakCore.lock()) {
                std::erase(core->entries, entry);
            }
        });
        entry->subscriber(core_->current);
        return disposable;
    }

private:
    struct Entry {
        Subscriber subscriber;
        bool subscribed;
    };

    struct Core {
        explicit Core(T initial)
            : current(std::move(initial))
        {
        }

        T current;
        std::deque<T> waiting;
        std::vector<std::shared_ptr<Entry>> entries;
        bool publishing = false;
    };

    // Ends a round of publishing also when a subscriber throws; values still waiting are dropped.
    struct PublishingScope {
        Core& core;
        ~PublishingScope()
        {
            core.publishing = false;
            core.waiting.clear();
        }
    };

    std::shared_ptr<Core> core_;
};
