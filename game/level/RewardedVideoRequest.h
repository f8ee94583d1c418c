// A rewarded video asked for one placement: the ad events reach every live request of the placement
// and each state runs its callback list (0 no video, 3 a video ready, 2 and 5 showing, 4 closed early,
// 6 rewarded, 8 failed). Which placements have a video is the ads service's answer through the ad
// placements, which also raise the states from the service's reports. While the connection check runs
// the input-lock component is off; a video that starts pauses the game, and its end (closed, rewarded or
// failed) gives the game back the pause it had before.
#pragma once

#include "game/flow/AssetBundleRecords.h"
#include "platform/runtime/List.h"

struct RewardedVideoRequest : rt::Object
{
    rt::String* m_placement;
    int32_t m_state;
    bool m_disposed;
    bool m_pausedForVideo; // the game was paused when this request's video started
    bool m_wasPaused;      // the game's pause before that
    GameAction* m_onNoVideo;
    GameAction* m_onReady;
    GameAction* m_onShowing;
    GameAction* m_onClosed;
    GameAction* m_onRewarded;
    GameAction* m_onFailed;

    static constexpr const char* kRewardPlacement = "rewardVideo";
    // The live requests the ad events reach.
    static inline rt::List<RewardedVideoRequest*>* s_live = nullptr;

    void Ctor(rt::String* placement);
    // State 3 when the service has a video for the placement, else 0.
    void RefreshState();
    // Checks the connection (the input-lock component off meanwhile), then shows the video through the ad
    // placements (state 2, the game paused), or fails (state 8) without a connection or when the service
    // shows none.
    void Show();
    void OnConnection(bool connected);
    void SetState(int32_t state);
    // Puts back the pause the game had before this request's video paused it (nothing when it did not).
    void GiveBackPause();
    void Dispose();
    bool get_IsDisposed() { return m_disposed; }
    static bool HasVideo(rt::String* placement);
    // An ad event: every live request of the placement moves to the state.
    static void RaiseState(rt::String* placement, int32_t state);

    static void RegisterClass(rt::Image* image);
};
