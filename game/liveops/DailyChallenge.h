// Today's challenge slots as the level code asks for them. No challenge schedule is received yet, so
// there are no slots.
#pragma once

#include "platform/runtime/Runtime.h"

// One challenge slot of today: the level it names, its challenge type and its two flags.
struct DailyChallengeSlot : rt::Object
{
    int32_t m_episode;
    int32_t m_level;
    int32_t m_challengeType; // 0 to 6
    bool m_revealed;
    bool m_completed;
    void Ctor() {}
    static void RegisterClass(rt::Image* image);
};

struct DailyChallenge : rt::Object
{
    // Today's slot of the episode's level, or null (there are no slots yet).
    static DailyChallengeSlot* FindSlot(int32_t episode, int32_t level);
    // A null slot raises the null-reference error.
    static int32_t GetChallengeType(DailyChallengeSlot* slot);
    static bool IsSlotRevealed(DailyChallengeSlot* slot);
    static bool IsSlotCompleted(DailyChallengeSlot* slot);
    static void RegisterClass(rt::Image* image);
};
