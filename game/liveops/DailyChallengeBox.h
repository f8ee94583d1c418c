// The day's challenge piece in its level, a box pickup: collecting it fades time to a pause, brings the
// box-opening screen in front of the camera and opens one box of its type; when the screen closes, time
// fades back. Also the shared way to open boxes in front of an object, ShowRewardBox.
#pragma once

#include "game/core/GameBehaviour.h"
#include "game/liveops/RewardBox.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/Delegate.h"

struct GameAction;
struct RewardBoxOpener;

// Asked when the pickup is collected: the number of pieces the box's reveal throws (the experience
// granted).
struct BurstCountProvider : rt::TypedDelegate<int32_t()>
{
};

struct DailyChallengeBox : GameBehaviour
{
    int32_t m_boxType;
    RewardBoxOpener* m_opener;
    int32_t m_slotIndex;
    bool m_revealedByAd;
    float m_fadeSpeed;
    GameAction* m_collected;
    BurstCountProvider* m_burstCountProvider;
    bool m_isCollected;

    static constexpr const char* kSourceNameFormat = "DailyChallenge%d";
    static constexpr const char* kSourceDetail = "LevelPiece";

    void Ctor();
    void Start();
    void Init(int32_t slot, bool revealedByAd);
    void add_Collected(GameAction* handler);
    void set_BurstCountProvider(BurstCountProvider* provider) { m_burstCountProvider = provider; }
    // The collection: once per pickup, not while the level is in game state 8.
    void Collect();
    void OnClosed();
    rt::Iterator PauseFade(bool pause);
    rt::Iterator BoxReveal(int32_t burstCount);

    // Opens `count` boxes of the type in front of the target (2.5 units along world forward); none in
    // game mode 0 or without an opener; without a target, the opener without opening.
    static RewardBoxOpener* ShowRewardBox(int32_t type, int32_t count, TorvoEngine::Transform* target,
                                          GameAction* onClosed, RewardBoxSource source);
    static void RegisterClass(rt::Image* image);
};
