#pragma once
// The kit's events: a list of listener registrations ordered by priority and,
// among equal priorities, by order of addition. Firing takes the list in force
// under the event's lock and calls every registration with the lock released,
// so a listener may add or remove listeners while it runs. A listener that returns
// true has handled the event and the rest are skipped.
//
// All of it may be used from any thread; in this program only the main thread does.

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <vector>

enum ofEventOrder {
    OF_EVENT_ORDER_BEFORE_APP = 0,
    OF_EVENT_ORDER_APP = 100,
    OF_EVENT_ORDER_AFTER_APP = 200
};

// Thrown by a firing when a listener has handled the event; caught by ofNotifyEvent.
class ofEventAttendedException : public std::exception {};

namespace of::priv {

// What makes two registrations of one listener equal: the listener object and
// the member handler it names.
class BaseFunctionId {
public:
    virtual ~BaseFunctionId() = default;
    virtual bool operator==(const BaseFunctionId& other) const = 0;
};

template <class T>
class Function {
public:
    Function(int priority, std::function<bool(const void*, T&)> function, std::unique_ptr<BaseFunctionId> id)
        : priority(priority), id(std::move(id)), function(std::move(function)) {}

    // Called by a firing, with the event's lock released; a callable cleared by
    // remove() is no longer called, even by a firing already under way.
    bool notify(const void* sender, T& args) {
        std::unique_lock<std::recursive_mutex> lock(mutex);
        if (!function) return false;
        return function(sender, args);
    }

    void disable() {
        std::unique_lock<std::recursive_mutex> lock(mutex);
        function = nullptr;
    }

    bool operator==(const Function& other) const { return priority == other.priority && *id == *other.id; }

    // Fixed at construction, before any other thread sees the registration.
    const int priority;
    const std::unique_ptr<BaseFunctionId> id;

private:
    std::function<bool(const void*, T&)> function;  // guarded by mutex
    std::recursive_mutex mutex;
};

}  // namespace of::priv

// The list machinery shared by every event type. The list is copy-on-write:
// add and remove build a new one, and a firing takes a reference to the list
// in force, so firing allocates nothing and a listener may add or remove
// listeners while it runs.
template <class F>
class ofBaseEvent {
public:
    using List = std::vector<std::shared_ptr<F>>;

    ofBaseEvent() : functions(std::make_shared<const List>()) {}
    // Ends every registration, so that a firing still holding the list calls
    // no listener of an event that is gone.
    ~ofBaseEvent() {
        for (const auto& f : *functions) f->disable();
    }
    ofBaseEvent(const ofBaseEvent&) = delete;
    ofBaseEvent& operator=(const ofBaseEvent&) = delete;

    void enable() { enabled = true; }
    void disable() { enabled = false; }
    bool isEnabled() const { return enabled; }

    std::size_t size() const { return snapshot()->size(); }

    // Read-only look at the registrations, in firing order (tests use it).
    List registrations() const { return *snapshot(); }

protected:
    std::shared_ptr<const List> snapshot() const {
        std::unique_lock<std::recursive_mutex> lock(mutex);
        return functions;
    }

    // Inserts in front of the first registration of a greater priority.
    void add(std::shared_ptr<F> f) {
        std::unique_lock<std::recursive_mutex> lock(mutex);
        auto next = std::make_shared<List>(*functions);
        auto it = std::find_if(next->begin(), next->end(),
                               [&](const std::shared_ptr<F>& g) { return g->priority > f->priority; });
        next->insert(it, std::move(f));
        functions = std::move(next);
    }

    // Takes out the first registration equal to the key, at most one.
    void remove(const F& key) {
        std::unique_lock<std::recursive_mutex> lock(mutex);
        auto it = std::find_if(functions->begin(), functions->end(),
                               [&](const std::shared_ptr<F>& g) { return *g == key; });
        if (it == functions->end()) return;
        (*it)->disable();
        auto next = std::make_shared<List>(*functions);
        next->erase(next->begin() + (it - functions->begin()));
        functions = std::move(next);
    }

    mutable std::recursive_mutex mutex;
    std::shared_ptr<const List> functions;  // guarded by mutex; the lists themselves never change
    std::atomic<bool> enabled{true};        // atomic: read by every firing, set from any thread
};

template <class T>
class ofEvent : public ofBaseEvent<of::priv::Function<T>> {
    using FunctionType = of::priv::Function<T>;

public:
    template <class Listener, class Method>
    class FunctionId : public of::priv::BaseFunctionId {
    public:
        FunctionId(Listener* listener, Method method) : listener(listener), method(method) {}

        bool operator==(const of::priv::BaseFunctionId& other) const override {
            const auto* same = dynamic_cast<const FunctionId*>(&other);
            return same != nullptr && same->listener == listener && same->method == method;
        }

        Listener* const listener;
        const Method method;
    };

    // void (Listener::*)(T&): the listener never stops the event.
    template <class Listener>
    void add(Listener* listener, void (Listener::*method)(T&), int priority) {
        this->ofBaseEvent<FunctionType>::add(make_function(listener, method, priority));
    }
    template <class Listener>
    void remove(Listener* listener, void (Listener::*method)(T&), int priority) {
        this->ofBaseEvent<FunctionType>::remove(*make_function(listener, method, priority));
    }

    // bool (Listener::*)(T&): true stops the event.
    template <class Listener>
    void add(Listener* listener, bool (Listener::*method)(T&), int priority) {
        this->ofBaseEvent<FunctionType>::add(make_function(listener, method, priority));
    }
    template <class Listener>
    void remove(Listener* listener, bool (Listener::*method)(T&), int priority) {
        this->ofBaseEvent<FunctionType>::remove(*make_function(listener, method, priority));
    }

    // Calls every registration in order; throws ofEventAttendedException when one
    // handles the event. ofNotifyEvent is the usual way in.
    void notify(const void* sender, T& args) {
        if (!this->enabled) return;
        const std::shared_ptr<const typename ofBaseEvent<FunctionType>::List> list = this->snapshot();
        for (const auto& f : *list) {
            if (f->notify(sender, args)) throw ofEventAttendedException();
        }
    }

private:
    template <class Listener, class Method>
    static std::unique_ptr<of::priv::BaseFunctionId> make_function_id(Listener* listener, Method method) {
        return std::make_unique<FunctionId<Listener, Method>>(listener, method);
    }

    template <class Listener>
    static std::shared_ptr<FunctionType> make_function(Listener* listener, void (Listener::*method)(T&),
                                                       int priority) {
        return std::make_shared<FunctionType>(
            priority,
            [listener, method](const void*, T& args) {
                (listener->*method)(args);
                return false;
            },
            make_function_id(listener, method));
    }

    template <class Listener>
    static std::shared_ptr<FunctionType> make_function(Listener* listener, bool (Listener::*method)(T&),
                                                       int priority) {
        return std::make_shared<FunctionType>(
            priority, [listener, method](const void*, T& args) { return (listener->*method)(args); },
            make_function_id(listener, method));
    }
};

// Registers a member handler; registering the same one again leaves one
// registration, moved behind its equals.
template <class EventType, class ArgumentsType, class Listener, class Result>
void ofAddListener(EventType& event, Listener* listener, Result (Listener::*method)(ArgumentsType&),
                   int priority = OF_EVENT_ORDER_AFTER_APP) {
    event.remove(listener, method, priority);
    event.add(listener, method, priority);
}

template <class EventType, class ArgumentsType, class Listener, class Result>
void ofRemoveListener(EventType& event, Listener* listener, Result (Listener::*method)(ArgumentsType&),
                      int priority = OF_EVENT_ORDER_AFTER_APP) {
    event.remove(listener, method, priority);
}

// Fires the event; returns true when a listener handled it.
template <class EventType, class ArgumentsType, class SenderType>
bool ofNotifyEvent(EventType& event, ArgumentsType& args, SenderType* sender) {
    try {
        event.notify(sender, args);
    } catch (ofEventAttendedException&) {
        return true;
    }
    return false;
}

template <class EventType, class ArgumentsType>
bool ofNotifyEvent(EventType& event, ArgumentsType& args) {
    return ofNotifyEvent(event, args, static_cast<const void*>(nullptr));
}
