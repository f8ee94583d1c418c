#pragma once
// A clock the tests move by hand.
#include "engine/interfaces/TimeManager.h"

namespace timeinput_test
{
class VirtualClock : public RealTimeClock
{
public:
    double GetTimeSinceStartup() override { return m_Now; }
    void Advance(double seconds) { m_Now += seconds; }
    double m_Now = 100.0;
};

// A time manager on a virtual clock, reset as the player does when the first scene loads.
struct TimeFixture
{
    VirtualClock clock;
    TimeManager* time = CreateObjectOfClass<TimeManager>();
    TimeFixture()
    {
        time->SetClock(&clock);
        time->ResetTime(true);
    }
    ~TimeFixture() { Object::DeleteInstance(time); }
    // One frame: advance the clock, update, run the due fixed steps; answers their number.
    int Frame(double seconds)
    {
        clock.Advance(seconds);
        time->Update();
        int steps = 0;
        while (time->StepFixedTime())
            ++steps;
        return steps;
    }
};
} // namespace timeinput_test
