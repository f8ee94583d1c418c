// The menu card of one daily-challenge slot: the slot's level once it is revealed (with the play button
// while the screen is ready), until then an offer to reveal it by watching a rewarded video, a loading
// view with animated dots while no video is ready, and nothing for a completed slot.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "platform/runtime/Coroutine.h"

namespace TorvoEngine
{
struct TextMesh;
}
struct ChallengeSlotPopup;
struct ConnectivityCallback;
struct DailyChallengeScreen;
struct RewardedVideoRequest;

struct DailyChallengeSlot : TorvoEngine::MonoBehaviour
{
    TorvoEngine::GameObject* m_watchButton;
    TorvoEngine::GameObject* m_placeholder;
    TorvoEngine::GameObject* m_playButton;
    TorvoEngine::GameObject* m_loadingView;
    TorvoEngine::TextMesh* m_dotsLabel;
    int32_t m_slot;
    DailyChallengeScreen* m_screen;
    TorvoEngine::TextMesh* m_levelLabel;
    RewardedVideoRequest* m_videoRequest;
    bool m_videoLoading;
    bool m_videoReady;
    bool m_videoRequested;
    bool m_subscribed;
    bool m_checkPending;
    bool m_dotsRunning;
    // The answer of the running connectivity check (removed when the card goes).
    ConnectivityCallback* m_connectionAnswer;

    // The card that asked for the video being shown, when one did.
    static inline DailyChallengeSlot* s_requester = nullptr;
    static inline ChallengeSlotPopup* s_firstPopup = nullptr;
    static inline ChallengeSlotPopup* s_secondPopup = nullptr;
    static constexpr const char* kDots[3] = {".", "..", "..."};
    static constexpr float kDotSeconds = 0.6f;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Awake();
    void OnEnable();
    void OnDisable();
    void OnDestroy();
    void OnConnectionChecked(bool connected);
    void SubscribeSetChanged();
    void Refresh();
    void ShowRevealed();
    void CreateVideoRequest();
    void UpdateVideoState();
    void OnWatchPressed();
    void OnScreenReady();
    // The request's states: a video ready, none, showing (the first popup), closed early (the reset),
    // rewarded, failed (the second popup).
    void OnVideoReady();
    void OnVideoNotReady();
    void OnVideoShowing();
    void OnVideoClosed();
    void OnVideoRewarded();
    void OnVideoFailed();
    rt::Iterator AnimateDots();
    bool IsRequester() { return s_requester == this; }
    static ChallengeSlotPopup* MakePopup(TorvoEngine::GameObject* prefab);

    static void RegisterClass(rt::Image* image);
};
