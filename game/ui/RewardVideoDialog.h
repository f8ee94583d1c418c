// The dialog that offers coins for watching a rewarded video: the amount comes from the remote settings;
// it checks the network and the video's readiness (up to ten seconds of game time), offers the watch
// button while a video is ready, and on a completed view adds the amount to the player's coins, lets that
// many coins fly from the dialog into the currency display, and closes.
// States: 0 checking, 1 unavailable, 2 ready, 3 claimed, 4 dismissed (ad events are then ignored).
#pragma once

#include <cstdint>

#include "game/core/Events.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/ui/DialogWindow.h"
#include "platform/runtime/Coroutine.h"

struct ConnectivityCallback;
struct PressButton;
struct SpriteText;

struct RewardVideoDialog : DialogWindow
{
    static constexpr const char* kSettingsSection = "reward_video";
    static constexpr const char* kAmountKey = "coins";
    static constexpr const char* kAmountFormat = "+%d";
    static constexpr const char* kWatchHandler = "OnWatchPressed";
    static constexpr float kWaitSeconds = 10.0f;

    TorvoEngine::GameObject* m_checkingPanel;
    TorvoEngine::GameObject* m_unavailablePanel;
    TorvoEngine::GameObject* m_readyPanel;
    SpriteText* m_amountText;
    TorvoEngine::GameObject* m_buttonObject;
    int32_t m_rewardAmount;
    PressButton* m_buttonLink;
    int32_t m_state;
    rt::String* m_placementId;
    ConnectivityCallback* m_checkedCallback;
    ConnectivityCallback* m_showCallback;
    DialogNotification* m_openedHandler;
    DialogNotification* m_closedHandler;

    void Ctor()
    {
        DialogWindow::Ctor();
        m_rewardAmount = -1;
    }
    void Start();
    void OnDestroy();
    void SetState(int32_t state, bool force);
    void OnOpened();
    void OnDismissed();
    void OnWatchPressed();
    void OnConnectionChecked(bool connected);
    void OnConnectionForShow(bool connected);
    void OnAdStateChanged(AdStateEvent* event);
    void OnAdFinished(AdStateDetailEvent* event);
    rt::Iterator WaitForVideo();
    void ShowAmount();

    // The amount of the remote settings' section; -1 without the section or the key, or when the entry is
    // not an int's text.
    static int32_t ReadRewardAmount();
    // Waits `seconds` of game time, then invokes the callback (nothing without one).
    static rt::Iterator InvokeAfter(GameAction* callback, float seconds);

    static void RegisterClass(rt::Image* image);
};
