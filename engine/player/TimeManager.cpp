/*
 * Turns a real-time clock into two game clocks: a dynamic one that moves once a frame and a fixed
 * one that moves in equal steps. Update runs first and sets the frame's dynamic time;
 * StepFixedTime is then called until it returns false, which brings the fixed clock up to it. Both
 * copy the clock they moved into m_ActiveTime, so readers see the time of the phase that is
 * running. Resets, pauses and scene loads set flags that later calls use up, which keeps the real
 * time spent there out of game time.
 */
#include "engine/interfaces/TimeManager.h"

#include <chrono>
#include <cmath>

#include "engine/core/utilities/Logging.h"
#include "engine/objects/ObjectTransfer.h"

TORVO_IMPLEMENT_CLASS(TimeManager, "TimeManager")

namespace
{
const float kDefaultFixedStep = 0.02f;
const float kStandardFrameStep = 0.02f;
const float kMinimumElapsed = 1e-5f;
const float kExactScaleTolerance = 1e-6f;
const float kMaximumTimeScale = 100.0f;

class SteadyClock : public RealTimeClock
{
public:
    double GetTimeSinceStartup() override
    {
        const auto now = std::chrono::steady_clock::now();
        // The first call sets the origin and returns 0, so time counts from first use, not from
        // process start.
        if (!m_Started)
        {
            m_Start = now;
            m_Started = true;
        }
        return std::chrono::duration<double>(now - m_Start).count();
    }

private:
    std::chrono::steady_clock::time_point m_Start;
    bool m_Started = false;
};

bool g_WorldPlaying = false;
} // namespace

RealTimeClock& GetSystemRealTimeClock()
{
    static SteadyClock clock;
    return clock;
}

// The flag is read when a TimeManager is constructed; one that already exists keeps its state.
void SetTimeManagerWorldPlaying(bool playing)
{
    g_WorldPlaying = playing;
}

// Zero, tiny, negative and NaN inputs all give 1, so a frame of no length (time scale 0) still has
// a finite inverse; 0.02 gives 50.
float SafeInverse(float x)
{
    return x > 1e-5f ? 1.0f / x : 1.0f;
}

template <class TransferFunction> void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FixedTime.m_DeltaTime, "Fixed Timestep");
    transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep");
    transfer.Transfer(m_TimeScale, "m_TimeScale");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(TimeManager)

TimeManager::TimeManager(MemoryLabel label, CreationRegistration mode) : GlobalGameManager(label, mode)
{
    m_FixedTime.m_DeltaTime = kDefaultFixedStep;
    ResetTime(g_WorldPlaying);
}

// Null goes back to the system clock. Only the pointer is kept, so the clock must outlive its use
// here. m_RealZeroTime stays as measured on the old clock until ResetTime runs.
void TimeManager::SetClock(RealTimeClock* clock)
{
    m_Clock = clock;
}

double TimeManager::Now()
{
    return (m_Clock != nullptr ? *m_Clock : GetSystemRealTimeClock()).GetTimeSinceStartup();
}

double TimeManager::GetRealtime()
{
    return Now() - m_RealZeroTime;
}

void TimeManager::Reset()
{
    Super::Reset();
    m_FixedTime.m_DeltaTime = kDefaultFixedStep;
    m_TimeScale = 1.0f;
    m_MaximumTimestep = 1.0f / 3.0f;
}

void TimeManager::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    // Neither value is part of the transferred data, so both are derived from the loaded step.
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
    m_FixedTime.m_SmoothDeltaTime = m_FixedTime.m_DeltaTime;
}

void TimeManager::CheckConsistency()
{
    Super::CheckConsistency();
    // Written so that NaN ends at the lower bound too.
    if (!(m_FixedTime.m_DeltaTime >= 0.0001f))
        m_FixedTime.m_DeltaTime = 0.0001f;
    else if (m_FixedTime.m_DeltaTime > 10.0f)
        m_FixedTime.m_DeltaTime = 10.0f;
    // Needs the fixed step already clamped, as that is the lower bound here: a stored maximum of
    // 0.01 with a step of 0.02 becomes 0.02.
    if (!(m_MaximumTimestep >= m_FixedTime.m_DeltaTime))
        m_MaximumTimestep = m_FixedTime.m_DeltaTime;
    // A stored scale outside what SetTimeScale accepts would run the fixed-step loop for ever
    // (1e30 seconds of game time per frame); NaN falls back to real time.
    if (std::isnan(m_TimeScale))
        m_TimeScale = 1.0f;
    else if (m_TimeScale < 0.0f)
        m_TimeScale = 0.0f;
    else if (m_TimeScale > kMaximumTimeScale)
        m_TimeScale = kMaximumTimeScale;
    // The load step computed these from the unclamped value (infinite for a stored 0).
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
    m_FixedTime.m_SmoothDeltaTime = m_FixedTime.m_DeltaTime;
}

void TimeManager::SetFixedDeltaTime(float fixedStep)
{
    // Clamped as loaded data is.
    m_FixedTime.m_DeltaTime = fixedStep;
    // This can raise the maximum timestep as well: a fixed step of 0.5 lifts a maximum of 1/3 to
    // 0.5.
    CheckConsistency();
}

void TimeManager::SetTimeScale(float scale)
{
    // NaN fails both comparisons, so it is reported like any other bad value and the old scale
    // stays.
    if (scale >= 0.0f && scale <= kMaximumTimeScale)
        m_TimeScale = scale;
    else
        ReportLogEntry("Time.timeScale is out of range. Needs to be between 0 and 100.", __FILE__, __LINE__,
                       kLogModeError, GetInstanceID());
}

void TimeManager::ResetTime(bool isPlaying)
{
    m_FixedTime.m_CurFrameTime = 0.0;
    m_FixedTime.m_LastFrameTime = 0.0;
    m_DynamicTime.m_CurFrameTime = 0.0;
    m_DynamicTime.m_LastFrameTime = 0.0;
    m_DynamicTime.m_DeltaTime = isPlaying ? kStandardFrameStep : 0.0f;
    m_DynamicTime.m_SmoothDeltaTime = 0.0f;
    m_DynamicTime.m_SmoothingWeight = 0.0f;
    m_DynamicTime.m_InvDeltaTime = isPlaying ? 1.0f / kStandardFrameStep : 0.0f;
    m_ActiveTime = m_DynamicTime;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;

    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
    m_FirstFixedFrameAfterReset = true;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;

    // One reading serves both origins, so game time and real time start from the same instant.
    const double now = Now();
    m_ZeroTime = now;
    m_RealZeroTime = now;
    m_RealtimeStartOfFrame = 0.0;
    m_UnscaledDeltaTime = 0.0;
    m_LevelLoadOffset = 0.0;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderFrameCount;

    const double now = Now();
    const double sinceStart = now - m_RealZeroTime;
    // Taken before the early return below, so unscaled time also advances in a frame where game
    // time stands still.
    m_UnscaledDeltaTime = sinceStart - m_RealtimeStartOfFrame;
    m_RealtimeStartOfFrame = sinceStart;

    // Game time does not move in the first frame after a reset.
    if (m_FirstFrameAfterReset)
    {
        // m_FirstFrameAfterPause is left set, so the next Update moves by the standard 0.02 times
        // the scale, however long the frame really took.
        m_FirstFrameAfterReset = false;
        return;
    }

    const double d = m_DynamicTime.m_CurFrameTime;
    double e;
    if (m_FirstFrameAfterPause)
        e = d + m_TimeScale * kStandardFrameStep;
    else
    {
        // The last moving frame set m_ZeroTime to its own now minus its game time, so this is the
        // unscaled real time since then. At scale 1 the new time is read straight from the clock,
        // which avoids adding up rounding errors.
        const double elapsed = (now - m_ZeroTime) - d;
        if (elapsed > m_MaximumTimestep)
            e = d + m_MaximumTimestep * m_TimeScale;
        else if (elapsed < kMinimumElapsed)
            e = d + m_TimeScale * kMinimumElapsed;
        else if (std::fabs(m_TimeScale - 1.0f) <= kExactScaleTolerance)
            e = now - m_ZeroTime;
        else
            e = d + m_TimeScale * elapsed;
    }

    m_DynamicTime.m_LastFrameTime = d;
    m_DynamicTime.m_CurFrameTime = e;
    m_DynamicTime.m_DeltaTime = static_cast<float>(e - d);
    m_DynamicTime.m_InvDeltaTime = SafeInverse(m_DynamicTime.m_DeltaTime);

    // The weight rises 0.2, 0.36, 0.488 and on towards 1, so k falls from 1 through about 0.56 to
    // 0.2. The first frame thus sets the average outright and does not blend with the initial 0.
    m_DynamicTime.m_SmoothingWeight = m_DynamicTime.m_SmoothingWeight * 0.8f + 0.2f;
    const float k = 0.2f / m_DynamicTime.m_SmoothingWeight;
    m_DynamicTime.m_SmoothDeltaTime =
        (1.0f - k) * m_DynamicTime.m_SmoothDeltaTime + k * m_DynamicTime.m_DeltaTime;

    m_ActiveTime = m_DynamicTime;
    // Moves the origin so that now corresponds to e. After a 2 second stall capped at 1/3, the
    // remaining time is dropped here and is not made up in later frames.
    m_ZeroTime = now - e;

    if (m_FirstFrameAfterPause)
    {
        m_FirstFrameAfterPause = false;
        // The frame just made up was not measured; with the weight at 0, the next frame's delta
        // replaces the average.
        m_DynamicTime.m_SmoothingWeight = 0.0f;
    }
}

bool TimeManager::StepFixedTime()
{
    // Written so that a NaN on either clock means no step is due.
    const bool stepDue = m_FixedTime.m_CurFrameTime + m_FixedTime.m_DeltaTime <= m_DynamicTime.m_CurFrameTime;
    // The first call after a reset yields a step at time 0 without moving the clock. With a step
    // of 0.02 and a dynamic time of 0.05, calls return true at 0, 0.02 and 0.04, then false.
    if (!stepDue && !m_FirstFixedFrameAfterReset)
    {
        m_ActiveTime = m_DynamicTime;
        m_IsInFixedTimeStep = false;
        return false;
    }
    m_FixedTime.m_LastFrameTime = m_FixedTime.m_CurFrameTime;
    if (!m_FirstFixedFrameAfterReset)
    {
        m_FixedTime.m_CurFrameTime += m_FixedTime.m_DeltaTime;
        // Once the clock is so large that one step no longer changes it, the loop could never
        // catch up: move the fixed clock to the frame's time instead.
        if (!(m_FixedTime.m_CurFrameTime > m_FixedTime.m_LastFrameTime))
            m_FixedTime.m_CurFrameTime = m_DynamicTime.m_CurFrameTime;
    }
    m_ActiveTime = m_FixedTime;
    m_IsInFixedTimeStep = true;
    m_FirstFixedFrameAfterReset = false;
    return true;
}

void TimeManager::DidFinishLoadingScene()
{
    // Added to the dynamic time, this offset gives 0 at the moment the scene finished loading. The
    // clocks themselves are not rewound.
    m_LevelLoadOffset = -m_DynamicTime.m_CurFrameTime;
    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
}

void TimeManager::SetPause(bool /*paused*/)
{
    // Pausing and resuming act alike: the next moving frame takes a standard step, so the length
    // of the pause never reaches game time.
    m_FirstFrameAfterPause = true;
}

TimeManager* GetTimeManagerPtr()
{
    return dynamic_instanceID_cast<TimeManager>(GetManagerFromContext(kTimeManager));
}

void RegisterTimeManagerClassCallbacks()
{
    RegisterClassCallbacks(TimeManager::kClassID, &TimeManager::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
}
