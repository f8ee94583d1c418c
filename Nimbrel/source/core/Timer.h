#pragma once
// One-shot timer on the default event processor's queue 0: the callback runs on the thread that pumps
// that processor. Stopping replaces the private event, so a notification already queued reaches nobody.
#include "Vortel/modules/lang/Event.h"
#include "Vortel/modules/lang/Link.h"
#include "Vortel/modules/lang/Object.h"

#include <cstdint>
#include <functional>

namespace hxn
{

class Timer
{
public:
    Timer();
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // The function in place when the timer fires is the one called; may change while running.
    void setCallback(std::function<void()> callback);
    // (Re)arms the timer: fires after the seconds at a later pump, never inside start.
    void start(int32_t seconds);
    // Cancels a running timer; nothing on an idle one.
    void stop();
    bool isRunning() const noexcept { return m_running; }

private:
    void listenToNewEvent();
    void onTimeout();

    lang::event::Event<void()> m_event;
    lang::Ptr<lang::event::Link> m_link;
    std::function<void()> m_callback;
    bool m_running = false;
};

} // namespace hxn
