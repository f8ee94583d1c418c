// One star slot of the results screen: the text of what the star stands for (the level's goal or a
// challenge), the reward amount it shows, its pulse when its star is revealed, and its collider,
// which makes it pressable once the results are built.
#pragma once

#include "game/core/GameBehaviour.h"

namespace TorvoEngine
{
struct TextMesh;
}
struct LevelChallenge;

struct StarSlot : GameBehaviour
{
    TorvoEngine::TextMesh* m_label;
    TorvoEngine::TextMesh* m_rewardLabel;
    bool m_rewardShown;
    int32_t m_rewardAmount;
    bool m_rewardRaised;
    int32_t m_pulses;
    float m_pulseTime; // seconds left of the running pulse
    rt::String* m_text;
    bool m_completed;

    // The reward label rises by this much when shown raised; a pulse swells the slot by this factor
    // and settles over kPulseSeconds.
    static constexpr float kRewardRise = 0.5f;
    static constexpr float kPulseScale = 1.2f;
    static constexpr float kPulseSeconds = 0.2f;
    static constexpr const char* kRewardFormat = "+";
    // The child shown once the slot's goal or challenge is completed.
    static constexpr const char* kCompletedChild = "Completed";

    void Ctor() { GameBehaviour::Ctor(); }
    void ShowGoal(rt::String* goal);
    // The challenge's name (its game object's); an empty text without one.
    void ShowChallenge(LevelChallenge* challenge);
    void ShowReward(bool show, int32_t amount, bool moveUp);
    // Marks the slot completed: its "Completed" child (when it has one) shows.
    void SetCompleted();
    bool IsCompleted() { return m_completed; }
    void Pulse();
    void Update();
    // Enables or disables the slot's collider (none: nothing to do).
    void SetPressable(bool pressable);
    bool IsPressable();

    static void RegisterClass(rt::Image* image);
};
