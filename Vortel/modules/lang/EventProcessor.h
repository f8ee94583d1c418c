#pragma once
// Typed dispatch of events to connected listeners, and delayed work queues.
//
// Listeners connect through doListen and stay connected while their Link is connected. dispatch calls
// them at once on the calling thread; enqueue defers the dispatch to the processor's queue, run by
// update() on the pumping thread. The process-wide processor "DefaultEventProcessor" has the one queue
// "GlobalEvents" and the built-in event "RUN", whose listener calls the function it is given.
//
// Only queue adds are locked: connecting, disconnecting and dispatching happen on the pumping thread.
#include "Vortel/modules/lang/Event.h"
#include "Vortel/modules/lang/EventQueue.h"
#include "Vortel/modules/lang/Link.h"
#include "Vortel/modules/lang/Object.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace lang::event
{

class EventProcessor
{
public:
    enum DispatchState : int32_t
    {
        Idle = 0,
        Dispatching = 1,
        Dirty = 2 // a handle was neutralised during the running dispatch
    };

    // The stored form of one connected listener.
    template <class Signature> class EventHandle : public Object
    {
    public:
        EventHandle(Link* link, const Event<Signature>& event, std::function<Signature> callable)
            : m_link(link), m_event(event), m_callable(std::move(callable))
        {
        }
        // Still pointing to its link: the processor's storage is going. The link can no longer be
        // connected, so it is detached and stops counting as a listener of the event.
        ~EventHandle() override
        {
            if (m_link)
            {
                m_link->markDetached();
                m_event.decrementListenerCount();
            }
        }

        Link* m_link; // cleared when the handle is neutralised or removed
        Event<Signature> m_event;
        std::function<Signature> m_callable;
    };

    template <class Signature> struct StorageState
    {
        std::vector<Ptr<EventHandle<Signature>>> handles; // in connection order
        int32_t state = Idle;
    };

    class StorageStateMapBase : public Object
    {
    public:
        ~StorageStateMapBase() override;
        virtual size_t size() const = 0;
    };

    template <class Signature>
    class StorageStateMap : public StorageStateMapBase,
                            public std::map<Event<Signature>, StorageState<Signature>>
    {
    public:
        size_t size() const override { return std::map<Event<Signature>, StorageState<Signature>>::size(); }
    };

    using RunFunction = std::function<void()>;
    using RunEvent = Event<void(RunFunction)>;

    // Interns the name; with a queue name adds one queue of that name.
    explicit EventProcessor(const char* name, const char* queueName = nullptr);
    virtual ~EventProcessor();
    EventProcessor(const EventProcessor&) = delete;
    EventProcessor& operator=(const EventProcessor&) = delete;

    // Queue 0's update with the seconds, then its run of every callable.
    virtual void update(float seconds);

    static EventProcessor& getDefault();
    static void updateDefault(float seconds);
    // The built-in "RUN" event, connected on the default processor to a listener that calls its function.
    static const RunEvent& getRunEvent();

    void addQueue(const char* name);
    size_t getQueueCount() const noexcept { return m_queues.size(); }
    EventQueue* getQueue(size_t index) const noexcept
    {
        return index < m_queues.size() ? m_queues[index].get() : nullptr;
    }
    Identifier getName() const noexcept { return m_name; }

    // Makes a link for the listener; connects it at once when connectNow is set. Logs a warning for an
    // unnamed event.
    template <class Signature>
    Ptr<Link> doListen(const Event<Signature>& event, std::function<Signature> listener, bool connectNow,
                       EventListener* owner = nullptr);
    template <class Signature>
    Ptr<Link> listen(const Event<Signature>& event, std::function<Signature> listener)
    {
        return doListen(event, std::move(listener), true, nullptr);
    }

    // Calls the event's listeners now, on the calling thread (only the newest one with newestOnly).
    // Dispatching an event from one of its own listeners raises lang::Exception.
    template <class... P>
    void dispatch(const Event<void(P...)>& event, bool newestOnly, std::type_identity_t<P>... args);

    // Defers a dispatch with copies of the arguments to the queue, after the delay in pumped seconds.
    template <class... P>
    void enqueue(unsigned long queue, float delay, const Event<void(P...)>& event,
                 std::type_identity_t<P>... args);
    // Adds the callable to the queue. An index without a queue logs an error and drops the callable.
    void enqueueToQueue(unsigned long queue, EventQueue::Callable&& callable, float delay);
    // Adds the callable without a delay to the guard's run on the queue (see EventQueue::addToRun), with
    // the same report for a missing queue.
    void enqueueToRun(unsigned long queue, EventQueue::RunGuard& guard, EventQueue::Callable&& callable);

    template <class Signature>
    StorageStateMap<Signature>* getStorage(const Event<Signature>& event, bool create);
    template <class Signature> StorageState<Signature>* findState(const Event<Signature>& event, bool create);

    // Logs and raises the error of a dispatch that found the event's storage busy.
    [[noreturn]] void diagnostics(int32_t state, Identifier eventName);

private:
    // The queue of the index; null, reported for the caller, when there is none.
    EventQueue* queueOrReport(unsigned long queue, const char* caller);
    void warnUnnamed(int32_t id);
    void reportStorageMismatch(int32_t id);

    template <class Signature>
    Link::Status changeStatus(const Event<Signature>& event, const std::function<Signature>& listener,
                              Link* link, Link::Status requested);

    // Ends a dispatch on every exit: back to idle, and removal of the handles neutralised meanwhile.
    template <class Signature> struct DispatchExit
    {
        EventProcessor* processor;
        const Event<Signature>& event;
        StorageState<Signature>* state;
        ~DispatchExit()
        {
            const int32_t was = state->state;
            state->state = Idle;
            if (was != Dirty)
                return;
            auto& handles = state->handles;
            size_t kept = 0;
            for (size_t i = 0; i < handles.size(); ++i)
                if (handles[i]->m_link)
                {
                    if (kept != i)
                        handles[kept] = std::move(handles[i]);
                    ++kept;
                }
            handles.resize(kept);
            if (handles.empty())
                processor->getStorage(event, false)->erase(event);
        }
    };

    Identifier m_name;
    std::vector<Ptr<EventQueue>> m_queues;
    std::map<int32_t, Ptr<StorageStateMapBase>> m_storage;
};

template <class Signature>
EventProcessor::StorageStateMap<Signature>* EventProcessor::getStorage(const Event<Signature>& event,
                                                                       bool create)
{
    auto found = m_storage.find(event.getId());
    if (found == m_storage.end())
    {
        if (!create)
            return nullptr;
        found =
            m_storage.emplace(event.getId(), Ptr<StorageStateMapBase>(new StorageStateMap<Signature>)).first;
    }
    StorageStateMapBase* base = found->second.get();
    // Two event values of one id but different signatures cannot share storage.
    if (typeid(*base) != typeid(StorageStateMap<Signature>))
    {
        reportStorageMismatch(event.getId());
        return nullptr;
    }
    return static_cast<StorageStateMap<Signature>*>(base);
}

template <class Signature>
EventProcessor::StorageState<Signature>* EventProcessor::findState(const Event<Signature>& event, bool create)
{
    StorageStateMap<Signature>* map = getStorage(event, create);
    if (!map)
        return nullptr;
    auto found = map->find(event);
    if (found == map->end())
    {
        if (!create)
            return nullptr;
        found = map->emplace(event, StorageState<Signature>()).first;
    }
    return &found->second;
}

template <class Signature>
Link::Status EventProcessor::changeStatus(const Event<Signature>& event,
                                          const std::function<Signature>& listener, Link* link,
                                          Link::Status requested)
{
    const Link::Status current = link->getStatus();
    if (requested == Link::Connected && current == Link::Disconnected)
    {
        StorageState<Signature>* state = findState(event, true);
        if (!state)
            return current;
        state->handles.push_back(
            Ptr<EventHandle<Signature>>(new EventHandle<Signature>(link, event, listener)));
        event.incrementListenerCount();
        return Link::Connected;
    }
    if (requested == Link::Disconnected && current == Link::Connected)
    {
        if (StorageState<Signature>* state = findState(event, false))
        {
            auto& handles = state->handles;
            for (size_t i = 0; i < handles.size(); ++i)
            {
                if (handles[i]->m_link != link)
                    continue;
                if (state->state != Idle)
                {
                    // A dispatch of this event is walking the vector: neutralise in place, so its indexes
                    // stay valid; the handle (and its callable, which may be running) goes when it ends.
                    handles[i]->m_link = nullptr;
                    state->state = Dirty;
                }
                else
                {
                    handles[i]->m_link = nullptr;
                    handles.erase(handles.begin() + std::ptrdiff_t(i));
                    if (handles.empty())
                        getStorage(event, false)->erase(event);
                }
                break;
            }
        }
        event.decrementListenerCount();
        return Link::Disconnected;
    }
    return current;
}

template <class Signature>
Ptr<Link> EventProcessor::doListen(const Event<Signature>& event, std::function<Signature> listener,
                                   bool connectNow, EventListener* owner)
{
    if (event.name().isEmpty())
        warnUnnamed(event.getId());
    Ptr<Link> link(new Link([this, event, listener = std::move(listener)](Link* l, Link::Status requested)
                            { return changeStatus(event, listener, l, requested); },
                            owner, this));
    if (connectNow)
        link->connect();
    return link;
}

template <class... P>
void EventProcessor::dispatch(const Event<void(P...)>& event, bool newestOnly,
                              std::type_identity_t<P>... args)
{
    using Signature = void(P...);
    if (event.getListenerCount() == 0)
        return;
    StorageState<Signature>* state = findState(event, false);
    if (!state)
        return;
    if (state->state != Idle)
        diagnostics(state->state, event.name());
    state->state = Dispatching;
    DispatchExit<Signature> exit{this, event, state};
    const size_t n = state->handles.size();
    for (size_t i = (newestOnly && n > 0) ? n - 1 : 0; i < n; ++i)
    {
        // Read anew each time: listeners may connect during the walk and grow the vector.
        EventHandle<Signature>* handle = state->handles[i].get();
        if (handle->m_link)
            handle->m_callable(args...);
    }
}

template <class... P>
void EventProcessor::enqueue(unsigned long queue, float delay, const Event<void(P...)>& event,
                             std::type_identity_t<P>... args)
{
    enqueueToQueue(
        queue,
        [this, event, ... copies = std::decay_t<P>(std::move(args))]() { dispatch(event, false, copies...); },
        delay);
}

} // namespace lang::event
