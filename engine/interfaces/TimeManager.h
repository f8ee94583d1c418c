#pragma once
// TimeManager: game time, fixed-step time, unscaled real time, the frame counter and the smoothed
// frame duration; a global manager in context slot 7. The real-time clock is replaceable so that
// tests can drive frames on a virtual clock. Declared below the engine's modules, which read the time;
// the player defines it (engine/player).
#include <cstdint>

#include "engine/objects/GameManager.h"

// Source of real time: seconds since the first call.
class RealTimeClock
{
public:
    virtual ~RealTimeClock() = default;
    virtual double GetTimeSinceStartup() = 0;
};

// The process-wide monotonic clock.
RealTimeClock& GetSystemRealTimeClock();

// 1 / x when x > 1e-5, else 1.
float SafeInverse(float x);

class TimeManager : public GlobalGameManager
{
    TORVO_DECLARE_CLASS(TimeManager, GlobalGameManager, 5)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    struct TimeHolder
    {
        double m_CurFrameTime = 0.0;
        double m_LastFrameTime = 0.0;
        float m_DeltaTime = 0.0f;
        float m_SmoothDeltaTime = 0.0f;
        float m_SmoothingWeight = 0.0f;
        float m_InvDeltaTime = 0.0f;
    };

    TimeManager(MemoryLabel label, CreationRegistration mode);
    ~TimeManager() override {}

    void AfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;

    // Replaces the real-time clock (null restores the system clock). Callers usually follow with
    // ResetTime so the start time is read from the new clock.
    void SetClock(RealTimeClock* clock);

    void ResetTime(bool isPlaying);
    void Update();
    bool StepFixedTime();
    void DidFinishLoadingScene();
    void SetPause(bool paused);

    double GetCurTime() const { return m_ActiveTime.m_CurFrameTime; }
    float GetDeltaTime() const { return m_ActiveTime.m_DeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.m_SmoothDeltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.m_InvDeltaTime; }
    float GetFixedDeltaTime() const { return m_FixedTime.m_DeltaTime; }
    double GetFixedTime() const { return m_FixedTime.m_CurFrameTime; }
    double GetDynamicTime() const { return m_DynamicTime.m_CurFrameTime; }
    void SetFixedDeltaTime(float fixedStep);
    float GetMaximumDeltaTime() const { return m_MaximumTimestep; }
    void SetMaximumDeltaTime(float maximum) { m_MaximumTimestep = maximum; }
    float GetTimeScale() const { return m_TimeScale; }
    void SetTimeScale(float scale);
    int32_t GetFrameCount() const { return m_FrameCount; }
    int32_t GetRenderFrameCount() const { return m_RenderFrameCount; }
    double GetUnscaledTime() const { return m_RealtimeStartOfFrame; }
    double GetUnscaledDeltaTime() const { return m_UnscaledDeltaTime; }
    bool IsUsingFixedTimeStep() const { return m_IsInFixedTimeStep; }
    double GetTimeSinceSceneLoad() const { return m_ActiveTime.m_CurFrameTime + m_LevelLoadOffset; }
    double GetLevelLoadOffset() const { return m_LevelLoadOffset; }
    double GetStartTime() const { return m_RealZeroTime; }
    // Real time minus the start time.
    double GetRealtime();

private:
    double Now();

    TimeHolder m_FixedTime;
    TimeHolder m_DynamicTime;
    TimeHolder m_ActiveTime;
    bool m_FirstFrameAfterReset = true;
    bool m_FirstFrameAfterPause = true;
    bool m_FirstFixedFrameAfterReset = true;
    int32_t m_FrameCount = 0;
    int32_t m_RenderFrameCount = 0;
    double m_ZeroTime = 0.0;
    double m_RealZeroTime = 0.0;
    double m_LevelLoadOffset = 0.0;
    double m_RealtimeStartOfFrame = 0.0;
    double m_UnscaledDeltaTime = 0.0;
    bool m_IsInFixedTimeStep = false;
    float m_TimeScale = 1.0f;
    float m_MaximumTimestep = 1.0f / 3.0f;
    RealTimeClock* m_Clock = nullptr;
};

TimeManager* GetTimeManagerPtr();

// Whether the world counts as playing when a time manager is constructed (the player sets it
// before its managers are created; false until then).
void SetTimeManagerWorldPlaying(bool playing);

void RegisterTimeManagerClassCallbacks();
