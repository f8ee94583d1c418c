/*
 * Holds the parts of event dispatch that need no template: the state changes of links, the pumping
 * of queues, error reports and the default processor. A link asks its callback for each change and
 * stores the status that comes back; for links made by doListen that callback edits the
 * processor's storage. Queues are filled by index, but update pumps only queue 0.
 */
#include "Vortel/modules/lang/EventProcessor.h"

#include "Vortel/modules/lang/Exception.h"
#include "Vortel/modules/lang/Log.h"

#include <string>

namespace lang::event
{

EventListener::~EventListener() = default;

Link::Link(StatusCallback callback, EventListener* owner, EventProcessor* processor)
    : m_callback(std::move(callback)), m_owner(owner), m_processor(processor)
{
}

Link::~Link()
{
    // Disconnecting must come first, while the callback is set and the status still reads
    // Connected. Otherwise the processor's handle would keep pointing to a destroyed link.
    if (m_status == Connected)
        disconnect();
    m_status = Detached;
    m_callback = nullptr;
}

void Link::connect()
{
    // The link can stay Disconnected after this: the processor returns the current status when the
    // event's id is already stored with another signature.
    if (m_status == Disconnected)
        m_status = m_callback(this, Connected);
}

void Link::detach()
{
    if (m_status == Connected)
        disconnect();
    // This is final, since neither connect nor disconnect acts on a Detached link.
    m_status = Detached;
}

void Link::disconnect()
{
    if (m_status == Connected)
        m_status = m_callback(this, Disconnected);
}

EventProcessor::StorageStateMapBase::~StorageStateMapBase() = default;

EventProcessor::EventProcessor(const char* name, const char* queueName)
    : m_name(name && *name ? Identifier(name) : Identifier())
{
    if (queueName)
        addQueue(queueName);
}

// Members go in reverse order: the storage first (detaching every remaining link), then the queues
// with whatever they still hold.
EventProcessor::~EventProcessor() = default;

void EventProcessor::addQueue(const char* name)
{
    m_queues.push_back(Ptr<EventQueue>(new EventQueue(name)));
}

void EventProcessor::update(float seconds)
{
    if (m_queues.empty())
        return;
    EventQueue* queue = m_queues[0].get();
    queue->update(seconds);
    queue->run(-1);
}

EventQueue* EventProcessor::queueOrReport(unsigned long queue, const char* caller)
{
    if (queue < m_queues.size())
        return m_queues[queue].get();
    log::print("EventProcessor", __FILE__, caller, __LINE__, log::ERROR, "%s: no queue %lu on '%s'", caller,
               queue, m_name.getText());
    return nullptr;
}

void EventProcessor::enqueueToQueue(unsigned long queue, EventQueue::Callable&& callable, float delay)
{
    if (EventQueue* q = queueOrReport(queue, "enqueueToQueue"))
        q->add(std::move(callable), delay);
}

void EventProcessor::enqueueToRun(unsigned long queue, EventQueue::RunGuard& guard,
                                  EventQueue::Callable&& callable)
{
    if (EventQueue* q = queueOrReport(queue, "enqueueToRun"))
        q->addToRun(guard, std::move(callable));
}

void EventProcessor::diagnostics(int32_t state, Identifier eventName)
{
    // Dirty means a listener was disconnected earlier in the running dispatch; otherwise it is a
    // plain re-entry. The inner dispatch throws before changing the state, so the outer one's exit
    // still resets it to idle.
    const Format f(state == Dirty ? "Event storage dirty, event = '{0}'" : "Recursive call, event = '{0}'",
                   eventName.getText());
    const std::string text = format(f);
    log::print("EventProcessor", __FILE__, "diagnostics", __LINE__, log::ERROR, "%s", text.c_str());
    throw Exception(f);
}

void EventProcessor::warnUnnamed(int32_t id)
{
    log::print("EventProcessor", __FILE__, "doListen", __LINE__, log::WARNING,
               "doListen: unnamed event, id = %i", id);
}

void EventProcessor::reportStorageMismatch(int32_t id)
{
    // Nothing is thrown: getStorage then returns null, so a connect fails and a dispatch calls no
    // one.
    log::print("EventProcessor", __FILE__, "getStorage", __LINE__, log::ERROR,
               "getStorage: event id %i is used with another listener signature", id);
}

namespace
{

// The "RUN" event and the link of its listener on the default processor; asking for the processor
// while making it makes the processor first, so the processor outlives the link.
struct RunSetup
{
    EventProcessor::RunEvent event;
    Ptr<Link> link;

    RunSetup() : event(EventBase::nextId(), "RUN")
    {
        // The link has to be kept, because destroying it would disconnect the listener and leave
        // "RUN" events without effect.
        link = EventProcessor::getDefault().doListen(
            event,
            std::function<void(EventProcessor::RunFunction)>([](EventProcessor::RunFunction f) { f(); }),
            true);
    }
};

RunSetup& runSetup()
{
    static RunSetup setup;
    return setup;
}

// Made during static initialisation, like the default processor it asks for.
[[maybe_unused]] const bool g_runReady = (runSetup(), true);

} // namespace

EventProcessor& EventProcessor::getDefault()
{
    // Made on first use, so static initialisers may ask for it in any order.
    static EventProcessor processor("DefaultEventProcessor", "GlobalEvents");
    return processor;
}

void EventProcessor::updateDefault(float seconds)
{
    getDefault().update(seconds);
}

const EventProcessor::RunEvent& EventProcessor::getRunEvent()
{
    return runSetup().event;
}

} // namespace lang::event
