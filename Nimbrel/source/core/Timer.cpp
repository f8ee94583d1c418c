#include "Nimbrel/source/core/Timer.h"

#include "Vortel/modules/lang/EventProcessor.h"

namespace hxn
{

namespace
{

lang::event::Event<void()> newTimerEvent()
{
    return lang::event::Event<void()>(lang::event::EventBase::nextId(), "hxn::Timer");
}

} // namespace

Timer::Timer() : m_event(newTimerEvent())
{
    listenToNewEvent();
}

Timer::~Timer()
{
    m_link = nullptr;
}

void Timer::listenToNewEvent()
{
    m_link = lang::event::EventProcessor::getDefault().listen(m_event,
                                                              std::function<void()>([this] { onTimeout(); }));
}

void Timer::setCallback(std::function<void()> callback)
{
    m_callback = std::move(callback);
}

void Timer::start(int32_t seconds)
{
    stop();
    m_running = true;
    lang::event::EventProcessor::getDefault().enqueue(0, float(seconds), m_event);
}

void Timer::stop()
{
    if (!m_running)
        return;
    m_event = newTimerEvent();
    listenToNewEvent(); // releasing the old link unregisters the old event's listener
    m_running = false;
}

void Timer::onTimeout()
{
    m_running = false;
    const std::function<void()> callback = m_callback;
    if (callback)
        callback();
}

} // namespace hxn
