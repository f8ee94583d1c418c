// The time manager of the guisystem tests on a virtual clock, in its context slot while the clock
// exists: each Advance moves the clock by 1/16 s (exact in binary) and updates the manager, so Time's
// frame times are those steps.
#pragma once

#include "engine/objects/GameManager.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/tests/timeinput/VirtualClock.h"

namespace guisystem_tests
{
class FrameClock
{
public:
    static constexpr double kStep = 1.0 / 16.0;

    FrameClock() : m_old(GetManagerFromContext(kTimeManager))
    {
        SetManagerPtrInContext(kTimeManager, m_time.time);
        for (int i = 0; i < 3; ++i) // after a reset the first updates run a standard step, not the clock's
            Advance();
    }
    ~FrameClock() { SetManagerPtrInContext(kTimeManager, m_old); }
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;

    // The clock and the manager only: fixed steps would leave the fixed step's time active.
    void Advance()
    {
        m_time.clock.Advance(kStep);
        m_time.time->Update();
    }
    // A frame in which no real time passes (an unscaled frame time of 0).
    void Hold()
    {
        m_time.clock.Advance(0.0);
        m_time.time->Update();
    }
    TimeManager* Manager() { return m_time.time; }

private:
    ::Object* m_old;
    timeinput_test::TimeFixture m_time;
};
} // namespace guisystem_tests
