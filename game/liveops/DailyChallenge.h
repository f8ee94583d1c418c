// Today's challenge slots and the server's clock as the level code asks for them. No challenge
// schedule is received yet, so there are no slots; the server time is 0 until a synchronisation
// sets it.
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

struct ServerTime : rt::Object
{
    // Seconds of the server's clock at the last synchronisation; 0 before any.
    static inline int64_t s_seconds = 0;
    static int64_t get_Now() { return s_seconds; }
    static void RegisterClass(rt::Image* image);
};
