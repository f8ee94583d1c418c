// The achievement manager, as far as the level reports to it: progress of an achievement key in
// percent, kept per key (the platform's achievement service is not reached yet).
#pragma once

#include "game/core/Singleton.h"
#include "platform/runtime/lib/Collections.h"

struct AchievementManager : Singleton<AchievementManager>
{
    rt::Dictionary<rt::String*, float>* m_progress;
    // The thresholds of the tracked achievement keys; a key without one is not tracked.
    rt::Dictionary<rt::String*, int32_t>* m_thresholds;

    void Ctor();
    void ReportProgress(rt::String* key, float percent);
    void SetThreshold(rt::String* key, int32_t threshold) { m_thresholds->set_Item(key, threshold); }
    // Reports the progress only when the key is tracked and the value passes its threshold (at
    // least the threshold, or above it when `strictlyAbove`); answers whether it reported.
    bool ReportProgressIfTracked(rt::String* key, float value, bool strictlyAbove, float percent);
    float GetProgress(rt::String* key);
    static void RegisterClass(rt::Image* image);
};
