// Three small behaviours of the menus. NewItemsButton shows a badge while the item catalogue holds
// counted items the player has not seen yet (before the first press, whatever the counts). The
// placeholder copier fills a marker in one text from a text found below another object. The in-level
// menu's back handler resumes the game, shows the menu, and leaves the level when Escape arrives through
// the input listener hub (back to the scene the level was entered from, else the home scene).
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "game/core/Events.h"
#include "game/core/GameConstants.h"
#include "game/flow/PressButton.h"

struct NewItemsButton : PressButton
{
    static constexpr const char* kSeenCountKey = "newItems_seenCount";
    static constexpr const char* kVisibleKey = "newItems_visible";
    static constexpr const char* kVisitedKey = "newItems_visited";
    static constexpr int32_t kRefreshEvent = 46;

    TorvoEngine::GameObject* m_badgePrefab;
    bool m_badgeShown;

    void Ctor() { PressButton::Ctor(); }
    static int32_t GetSeenCount();
    static void SetSeenCount(int32_t count);
    static bool AnyItemCounted();
    static int32_t TotalItemCount();
    void OnEnable();
    void OnDisable();
    void OnEvent(int32_t value);
    void OnCommand(UICommandEvent event) { OnEvent(event.command); }
    static void OnPressed();
    void Refresh();
    void ShowBadge();

    static void RegisterClass(rt::Image* image);
};

struct PlaceholderTextCopier : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kMarker = "{0}";
    static constexpr const char* kSourceName = "Value";

    void Ctor() { MonoBehaviour::Ctor(); }
    void Apply(TorvoEngine::GameObject* source, TorvoEngine::GameObject* target);
    static TorvoEngine::Transform* FindChildRecursive(TorvoEngine::Transform* parent, rt::String* name);

    static void RegisterClass(rt::Image* image);
};

struct MenuBackHandler : TorvoEngine::MonoBehaviour
{
    static constexpr int32_t kEscapeKey = game::kEscapeKey;
    static constexpr const char* kShowClip = "MenuShow";
    static constexpr const char* kOpenEvent = "in_level_menu_resume";
    static constexpr const char* kOpenParameter = "levels_played";
    static constexpr const char* kOpenCountKey = "levels_played";

    TorvoEngine::GameObject* m_menuPanel;

    void Ctor() { MonoBehaviour::Ctor(); }
    static void Unpause();
    void Show();
    void OnEnable();
    void OnDisable();
    void OnKey(int32_t key);
    static void Leave();
    static void ResumeAndReport();
    static void ReportOpen();

    static void RegisterClass(rt::Image* image);
};
