// The level's in-game menu: the panel opened over a level. While shown it holds the top of the key
// listener stack and closes on Escape (the close-screen UI command, 29); its buttons turn into UI
// commands, which the level flow answers. In regular levels its stock button shows the stock of item A;
// outside them the button's look is not refreshed while pressed and its marker shows. The level controller
// also uses the toggle object that the completion and snapshot states switch off, its HUD panel, and what
// its result panel shows (the level's goal icon and challenges).
#pragma once

#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/List.h"

struct LevelHudPanel;
struct LevelChallenge;
struct LevelManager;

struct InGameMenu : GameBehaviour
{
    TorvoEngine::GameObject* m_toggleObject;
    LevelHudPanel* m_hudPanel;
    TorvoEngine::GameObject* m_resultGoalIcon;
    rt::List<LevelChallenge*>* m_resultObjectives;
    // The button that shows item A's stock (a touch button with a marker child and two count labels),
    // and the object whose hint plays outside regular levels.
    TorvoEngine::GameObject* m_stockButton;
    TorvoEngine::GameObject* m_hintObject;

    static constexpr int32_t kEscapeKey = game::kEscapeKey;
    static constexpr int32_t kCloseScreenCommand = 29;
    static constexpr const char* kMarkerChild = "Marker";
    static constexpr const char* kCountChild = "Count";
    static constexpr const char* kCountShadowChild = "CountShadow";

    // The result panel's goal icon and challenge list.
    void SetResultGoal(TorvoEngine::GameObject* icon, rt::List<LevelChallenge*>* objectives)
    {
        m_resultGoalIcon = icon;
        m_resultObjectives = objectives;
    }

    void OnEnable();
    // Outside regular levels: stops the stock button's hints and plays the hint object's.
    void Start();
    void OnDisable();
    void OnKey(int32_t keyCode);
    // Both close the menu, then send the UI command.
    void SendCommand(int32_t command);
    void SendCommandAlt(int32_t command) { SendCommand(command); }
    // A level of the session's current level list, in the normal mode.
    static bool IsRegularLevel(LevelManager* level);

    static void RegisterClass(rt::Image* image);
};
