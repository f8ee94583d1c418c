// The level's goals panel: the level's goal and up to two of its challenges in three star slots, each
// marked completed from the player's progress in the current mode and with a reward mark while it has not
// been repeated. Pressing a slot turns the level's focus to that goal or challenge and tells the game
// (gameplay event 26). The level's set-up hands in the goal and the challenges before the panel starts; a
// level whose manager sets the panel-off flag, or the cake race, shows no panel.
#pragma once

#include "game/core/GameBehaviour.h"
#include "platform/runtime/List.h"

struct LevelChallenge;
struct LevelGoal;
struct LevelManager;
struct StarSlot;

struct LevelGoalsPanel : GameBehaviour
{
    LevelGoal* m_goal;
    rt::List<LevelChallenge*>* m_challenges;
    StarSlot* m_goalSlot;
    StarSlot* m_firstChallengeSlot;
    StarSlot* m_secondChallengeSlot;

    static constexpr const char* kPanelChild = "GoalsPanel";
    static constexpr const char* kGoalSlotChild = "GoalSlot";
    static constexpr const char* kFirstChallengeSlotChild = "ChallengeSlot1";
    static constexpr const char* kSecondChallengeSlotChild = "ChallengeSlot2";
    // The gameplay event a press on a slot sends.
    static constexpr int32_t kFocusEvent = 26;

    void Ctor();
    void set_Goal(LevelGoal* goal) { m_goal = goal; }
    LevelGoal* get_Goal() { return m_goal; }
    void set_Challenges(rt::List<LevelChallenge*>* challenges);
    rt::List<LevelChallenge*>* get_Challenges() { return m_challenges; }

    void Start() { Setup(); }
    void Setup();
    void HideForMode();
    void RefreshChallenges();
    // The slot number as text: 2 and 3 the first and second challenge, any other number the goal; a text
    // that is no number raises the runtime's format error.
    void FocusSlot(rt::String* slot);

    // The panel child (null without one), the level manager (null outside a level).
    TorvoEngine::GameObject* FindPanelChild();
    static LevelManager* Level();
    // The level shows no panel: its manager's panel-off flag, or the cake race's mode.
    static bool PanelOff(LevelManager* level);
    static bool IsSpecialMode(LevelManager* level);
    // Progress of the goal (index 0) or a challenge (its own index) in the current mode.
    static bool IsDone(int32_t index);
    static bool IsRepeated(int32_t index);

    static void RegisterClass(rt::Image* image);
};
