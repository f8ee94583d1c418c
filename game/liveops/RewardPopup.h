// The shared reward popup: one scene popup, made from the game data's popup prefab on first use, that
// shows a reward's caption, its second text and its count. The shop shows it for what a purchase brought
// (near the HUD camera, only while the session is in a mode other than 0: each of those popups is also
// logged and kept in order, and a box reward opens on the box-opening screen); a level item shows it for
// its reward after its prepare step has held the level (game state 21, given back when the popup closes).
// A popup waits for a tap on its close button when asked to, otherwise it closes by itself after
// `m_showSeconds` of real time (the game may be paused under it); each close tells the closed listeners.
#pragma once

#include "engine/scripting/api/math/Vector3.h"
#include "game/core/GameBehaviour.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct TextMesh;
}

struct RewardPopupRecord : rt::Object
{
    int32_t m_rewardKind;
    int32_t m_count;
    TorvoEngine::Vector3 m_position;
    rt::String* m_caption;
    rt::String* m_valueText;
    void Ctor() {}
};

struct RewardPopupClosedHandler : rt::TypedDelegate<void()>
{
};

struct RewardPopup : GameBehaviour
{
    static constexpr float kDefaultShowSeconds = 2.5f;
    // The shop's popup sits this far before the camera it is shown at.
    static constexpr float kCameraDistance = 5.0f;
    static constexpr int32_t kHeldLevelState = 21;

    TorvoEngine::TextMesh* m_captionText;
    TorvoEngine::TextMesh* m_secondText;
    TorvoEngine::TextMesh* m_countText;
    float m_showSeconds;
    // What it shows (run time).
    int32_t m_itemId;
    int32_t m_kind;
    int32_t m_count;
    bool m_open;
    bool m_waitsForTap;
    float m_shownFor;
    // The level its prepare step held, and the level's state before.
    TorvoEngine::MonoBehaviour* m_heldLevel;
    int32_t m_levelStateBefore;
    RewardPopupClosedHandler* m_closed;

    static inline RewardPopup* s_instance = nullptr;
    static inline rt::List<RewardPopupRecord*>* s_shown = nullptr;

    void Ctor();
    // The live popup; made (inactive) from the game data's prefab when there is none; null without one.
    static RewardPopup* get_Instance();
    // Holds the level while the popup shows: with a level controller, the popup notes it and moves the
    // level to game state 21.
    void Prepare();
    void add_Closed(RewardPopupClosedHandler* handler) { rt::EventAdd(m_closed, handler); }
    void remove_Closed(RewardPopupClosedHandler* handler) { rt::EventRemove(m_closed, handler); }
    // Shows the reward: item or reward kind, the texts, whether it waits for a tap, the count.
    void ShowReward(int32_t itemId, int32_t kind, rt::String* text, rt::String* secondText, bool waitForTap,
                    int32_t count);
    void Update();
    // Hides the popup, gives a held level its state back and tells the closed listeners (nothing when
    // it is not open).
    void Close();
    void OnDestroy();

    // The shop's popup (see the top).
    static void Show(int32_t rewardKind, int32_t count, TorvoEngine::Vector3 position, rt::String* caption,
                     rt::String* valueText);
    static rt::List<RewardPopupRecord*>* Shown();
    static void RegisterClass(rt::Image* image);
};
