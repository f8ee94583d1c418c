// One star slot of the results screen and the level's goals panel: the icon of what the star stands
// for (the level's goal or a challenge), the reward mark with its pips, its pulse when its star is
// revealed, its completed mark, and its collider, which makes it pressable once the results are built.
#pragma once

#include "engine/scripting/api/math/Vector3.h"
#include "game/core/GameBehaviour.h"

namespace TorvoEngine
{
struct TextMesh;
}
struct LevelChallenge;

// How a slot shows a goal: its icon prefab, placed under the slot at the local position and uniform
// scale, drawn with the resource indexer's variant of its material of the given kind (0: its own).
struct GoalDescription : rt::Object
{
    TorvoEngine::GameObject* m_iconPrefab;
    TorvoEngine::Vector3 m_localPosition;
    float m_scale;
    int32_t m_materialKind;

    void Ctor() { m_scale = 1.0f; }
    static void RegisterClass(rt::Image* image);
};

struct StarSlot : GameBehaviour
{
    TorvoEngine::TextMesh* m_label;
    // The completed mark (scene setting; without one the slot's child of kCompletedChild).
    TorvoEngine::GameObject* m_completedMark;
    // The reward child once found (it stays this slot's after a move up re-parents it).
    TorvoEngine::GameObject* m_reward;
    // The icon the slot shows, made by ShowGoal or ShowChallenge (the last one replaces it).
    TorvoEngine::GameObject* m_icon;
    bool m_rewardShown;
    int32_t m_rewardAmount;
    bool m_pulsing;
    int32_t m_pulses;
    float m_pulseTime; // seconds left of the running pulse
    rt::String* m_text;
    bool m_completed;

    // A pulse swells the slot by this factor and settles over kPulseSeconds.
    static constexpr float kPulseScale = 1.2f;
    static constexpr float kPulseSeconds = 0.2f;
    // The reward child and its pips, named "1" to kRewardPips.
    static constexpr const char* kRewardChild = "Reward";
    static constexpr int32_t kRewardPips = 5;
    static constexpr const char* kCompletedChild = "Completed";

    void Ctor() { GameBehaviour::Ctor(); }
    // The goal's icon (none without a description or prefab); the slot's text is empty.
    void ShowGoal(GoalDescription* goal);
    // The challenge's icon (its details, when they describe one); the slot's text is the challenge's
    // name (its game object's), empty without one.
    void ShowChallenge(LevelChallenge* challenge);
    // The reward child shown or hidden; shown, its pips 1 to 5 are on exactly up to the amount. With
    // move up the child goes under the slot's parent.
    void ShowReward(bool show, int32_t amount, bool moveUp);
    // Marks the slot completed: its own renderer hides and the completed mark's shows.
    void SetCompleted();
    bool IsCompleted() { return m_completed; }
    void Pulse();
    void Update();
    // Enables or disables the slot's collider (none: nothing to do).
    void SetPressable(bool pressable);
    bool IsPressable();

    static void RegisterClass(rt::Image* image);
};
