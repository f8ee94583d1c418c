// The achievement manager, as far as the level reports to it: progress of an achievement key in
// percent, kept per key (the platform's achievement service is not reached yet).
#pragma once

#include "game/core/Singleton.h"
#include "platform/runtime/lib/Collections.h"

struct AchievementManager : Singleton<AchievementManager>
{
    rt::Dictionary<rt::String*, float>* m_progress;

    void Ctor();
    void ReportProgress(rt::String* key, float percent);
    float GetProgress(rt::String* key);
    static void RegisterClass(rt::Image* image);
};
