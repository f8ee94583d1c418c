// The daily challenges' entry on the episode map (and inside levels after the first introduction): one
// icon per challenge slot by the slot's challenge type, a marker on every slot not yet completed, an
// animated character while challenges are open; a tap opens the daily-challenge dialog. Until a
// connection check succeeds it shows loading dots; offline it shows an offline object instead of icons.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/GameBehaviour.h"
#include "game/map/DailyChallengeDialog.h"
#include "platform/runtime/Coroutine.h"

namespace TorvoEngine
{
struct Animation;
struct GameObject;
} // namespace TorvoEngine

struct DailyChallengeMapButton : GameBehaviour
{
    static constexpr int32_t kTypeCount = 7;
    static constexpr const char* kIntroducedKey = "DailyChallengeIntroduced";
    static constexpr const char* kOpenOnStartKey = "DailyChallengeOpenOnStart";
    static constexpr const char* kMapScene = "Map";
    static constexpr int32_t kMapMode = 5;
    static constexpr const char* kIdleAnimation = "idle";
    static constexpr const char* kAttentionAnimation = "attention";
    static constexpr const char* kLoadingTexts[3] = {".", "..", "..."};
    static constexpr float kDotSeconds = 0.6f;
    // The marker and icon of challenge type t are prefabs 2t and 2t + 1.
    rt::Array<TorvoEngine::GameObject*>* m_prefabs;
    rt::Array<TorvoEngine::GameObject*>* m_anchors;
    TorvoEngine::Component* m_skeleton;
    TorvoEngine::GameObject* m_offlineObject;
    TorvoEngine::GameObject* m_loadingDots;
    TorvoEngine::GameObject* m_container;
    TorvoEngine::Animation* m_offlineAnimation;
    DailyChallengeDialog* m_dialog;
    bool m_offline;
    bool m_waiting;
    bool m_dotsRunning;
    // The animation last asked of the character on track 0 (the skeleton plays it looping).
    rt::String* m_animation;
    GameAction* m_refreshHandler;
    GameAction* m_readyHandler;

    static inline ModalPanel::ClosedHandler* s_restoreHandler = nullptr;

    void Ctor() { GameBehaviour::Ctor(); }
    void Awake();
    void Start();
    void OnDestroy();
    void Press();
    void Refresh();
    void RefreshIfIdle();
    void OnConnectionChecked(bool online);
    void OnDailySetReady();
    void DoNothing() {}
    void PlayAnimation(const char* name);
    rt::Iterator LoadingDots();
    static void RestoreLevelHud();
    static bool get_WasIntroduced();
    static void set_WasIntroduced(bool value);
    static bool get_OpenOnStart();
    static void set_OpenOnStart(bool value);

    static void RegisterClass(rt::Image* image);
};
