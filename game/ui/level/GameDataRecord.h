// The level's set of full-screen HUD screens: eight screens made from eight prefabs at wake-up, kept as
// hidden children of the set, of which at most one shows, chosen by the level's game state (building 1
// and 14, running 6 and 7, 4 and 5, 9 and 10, completed 8, 13, 18 and 23; state 21 shows none; every
// other state keeps the screen shown). Other code reaches the screens' components through the getters.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/Events.h"

struct PartButtonBar;
struct PartControlScreen;

struct GameDataRecord : TorvoEngine::MonoBehaviour
{
    TorvoEngine::GameObject* m_screenPrefab0;
    TorvoEngine::GameObject* m_screenPrefab1;
    TorvoEngine::GameObject* m_screenPrefab2;
    TorvoEngine::GameObject* m_screenPrefab3;
    TorvoEngine::GameObject* m_screenPrefab4;
    TorvoEngine::GameObject* m_screenPrefab5;
    TorvoEngine::GameObject* m_screenPrefab6;
    TorvoEngine::GameObject* m_screenPrefab7;
    TorvoEngine::GameObject* m_screen0;
    TorvoEngine::GameObject* m_screen1;
    TorvoEngine::GameObject* m_screen2;
    TorvoEngine::GameObject* m_screen3;
    TorvoEngine::GameObject* m_screen4;
    TorvoEngine::GameObject* m_screen5;
    TorvoEngine::GameObject* m_screen6;
    TorvoEngine::GameObject* m_screen7;
    // The screens' own components: slot 1's is the part control screen; the other slots' screens are
    // owned by other screens' code, and their first script component is handed out.
    TorvoEngine::MonoBehaviour* m_screenComponent0;
    PartControlScreen* m_screenComponent1;
    TorvoEngine::MonoBehaviour* m_screenComponent2;
    TorvoEngine::MonoBehaviour* m_screenComponent3;
    TorvoEngine::MonoBehaviour* m_screenComponent4;
    TorvoEngine::MonoBehaviour* m_screenComponent5;
    TorvoEngine::MonoBehaviour* m_screenComponent6;
    TorvoEngine::MonoBehaviour* m_screenComponent7;
    // The part button bar somewhere under the running screen (inactive objects included).
    PartButtonBar* m_sectionChild;
    TorvoEngine::GameObject* m_currentScreen;

    static constexpr int32_t kSlotCount = 8;
    static constexpr int32_t kNoScreenState = 21;

    void Awake();
    void OnEnable();
    void OnDisable();
    TorvoEngine::MonoBehaviour* get_Section() { return m_screenComponent0; }
    PartControlScreen* get_Section1() { return m_screenComponent1; }
    TorvoEngine::MonoBehaviour* get_Section2() { return m_screenComponent2; }
    TorvoEngine::MonoBehaviour* get_Section3() { return m_screenComponent3; }
    TorvoEngine::MonoBehaviour* get_Section4() { return m_screenComponent4; }
    TorvoEngine::MonoBehaviour* get_Section5() { return m_screenComponent5; }
    TorvoEngine::MonoBehaviour* get_Section6() { return m_screenComponent6; }
    PartButtonBar* get_SectionChild() { return m_sectionChild; }
    TorvoEngine::GameObject* get_CurrentScreen() { return m_currentScreen; }
    void SetCurrentScreenActive(bool active);
    void Hide();
    void Show();
    void SetActiveScreen(TorvoEngine::GameObject* screen);
    void OnGameStateChanged(GameStateChangedEvent event);
    // The slot a state shows (-1: none, for state 21; -2: the state keeps the current screen).
    static int32_t SlotOfState(int32_t state);
    TorvoEngine::GameObject* InstantiateScreen(TorvoEngine::GameObject* prefab);
    TorvoEngine::GameObject* Screen(int32_t slot);

    static void RegisterClass(rt::Image* image);
};
