// The dialog that offers coins for watching a rewarded video: the amount comes from the remote settings;
// it checks the network and the video's readiness (up to ten seconds of game time), offers the watch
// button while a video is ready, and on a completed view adds the amount to the player's coins, lets that
// many coins fly from the dialog into the currency display, and closes.
// States: 0 checking, 1 unavailable, 2 ready, 3 claimed, 4 dismissed (ad events are then ignored), 5 the
// video is playing (its showing is no sign that no video is there: the dialog waits for the view's end).
// With a result panel the dialog stays open after the view and says how it ended: the coins it paid and
// the new balance, or that a skipped or failed view paid nothing; without one it closes as it always did.
#pragma once

#include <cstdint>

#include "game/core/Events.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/ui/DialogWindow.h"
#include "platform/runtime/Coroutine.h"

struct ConnectivityCallback;
struct PressButton;
struct SpriteText;
namespace TorvoEngine
{
struct TextMesh;
}

struct RewardVideoDialog : DialogWindow
{
    static constexpr const char* kSettingsSection = "reward_video";
    static constexpr const char* kAmountKey = "coins";
    static constexpr const char* kAmountFormat = "+%d";
    static constexpr const char* kWatchHandler = "OnWatchPressed";
    static constexpr float kWaitSeconds = 10.0f;
    static constexpr int32_t kWatchingState = 5;
    // The result panel's texts ("%d": the coins paid, then the balance).
    static constexpr const char* kPaidFormat = "+%d coins!";
    static constexpr const char* kBalanceFormat = "You have %d coins";
    static constexpr const char* kSkippedText = "Video not finished: no coins this time";
    static constexpr const char* kFailedText = "The video did not play: no coins this time";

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
    // Scene settings: the panel shown while the video plays, and the result panel with its two lines
    // (what happened, and the balance after it).
    TorvoEngine::GameObject* m_watchingPanel;
    TorvoEngine::GameObject* m_resultPanel;
    TorvoEngine::TextMesh* m_resultText;
    TorvoEngine::TextMesh* m_balanceText;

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
    // The result panel (when the scene has one) with the view's end: its code as the result event's.
    bool ShowResult(int32_t code);

    // The amount of the remote settings' section; -1 without the section or the key, or when the entry is
    // not an int's text.
    static int32_t ReadRewardAmount();
    // Waits `seconds` of game time, then invokes the callback (nothing without one).
    static rt::Iterator InvokeAfter(GameAction* callback, float seconds);

    static void RegisterClass(rt::Image* image);
};
