// The animated cast screen: a full-screen overlay with a cast of skeletal characters. One loops its idle
// animation; four hold the last pose of their reaction and, every two seconds of game time while none is
// busy, one of them at random plays its reaction again. While open the screen holds an input lock and
// takes the keys (Escape closes it); its shown state is class-wide and goes out on the event bus (UI
// command 47 shown, 48 gone).
#pragma once

#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/Coroutine.h"

struct SkeletonAnimation;
struct GameAction;

struct AnimatedCastScreen : GameBehaviour
{
    static constexpr int32_t kReactionCount = 4;
    static constexpr float kReactionInterval = 2.0f;
    static constexpr int32_t kShownEvent = 47;
    static constexpr int32_t kHiddenEvent = 48;
    static constexpr int32_t kEscapeKey = game::kEscapeKey;
    static constexpr const char* kIdleAnimation = "idle";
    static constexpr const char* kReactionAnimations[kReactionCount] = {"react_1", "react_2", "react_3",
                                                                        "react_4"};

    static inline bool s_shown = false;

    TorvoEngine::GameObject* m_firstTemplate;
    TorvoEngine::GameObject* m_secondTemplate;
    TorvoEngine::GameObject* m_badge;
    SkeletonAnimation* m_loopCharacter;
    rt::Array<SkeletonAnimation*>* m_reactionCharacters;
    bool m_reactionPlaying;
    GameAction* m_onClosed;
    bool m_open;

    void Ctor();
    static bool get_IsShown() { return s_shown; }
    // Opens the screen: the input lock, the keys, the shown state and the animations.
    void Open(GameAction* onClosed);
    void StartAnimations();
    void StopAnimations();
    void PlayRandomReaction();
    void OnReactionComplete(int32_t track, rt::String* animation);
    void SetBadgeVisible(bool visible);
    void EnterShownState();
    static void LeaveShownState();
    void OnKey(int32_t key);
    void Close();
    void OnDisable();
    rt::Iterator ReactionTimer(float interval);
    static void RegisterClass(rt::Image* image);
};
