// The button of timed levels that offers a few bonus seconds for a rewarded video. It shows while the
// level has a time limit, the rewarded placement has a video and the bonus is unused in this level;
// it shrinks away in the last 0.3 s of the level's time. Pressing it plays the video with the game (and
// a running recording) paused; a granted video adds the bonus seconds and starts the bonus countdown,
// and one watched after the time ran out (state 8) is kept for the restarted level. The static settings
// survive the level's objects (they carry a bonus won in state 8 into the next start) and are read by
// the bonus countdown.
#pragma once

#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"

struct ExtraTimeOffer : GameBehaviour
{
    TorvoEngine::GameObject* m_countdownObject;
    TorvoEngine::GameObject* m_section2Object;
    rt::String* m_textFormat; // "{0}" stands for the bonus seconds
    bool m_timedOut;
    bool m_watchTime;
    // This offer paused the game (and perhaps the recording) for its video: the video's end undoes it
    // whether or not the button is still shown.
    bool m_pausedForVideo;

    static inline bool s_grantOnRestart = false;
    static inline bool s_used = false;
    static inline bool s_showCountdown = false;
    static inline int32_t s_bonusSeconds = 2;
    static inline bool s_recordingPaused = false;

    static constexpr const char* kLabelChild = "Label";
    static constexpr const char* kShadowChild = "Shadow";
    static constexpr const char* kDirectGrantDetail = "granted without a video";
    // The UI command that tells the flow a bonus waits for the restart.
    static constexpr int32_t kBonusKeptCommand = 10;
    static constexpr float kShrinkTime = 0.3f;

    void Ctor();
    void Awake();
    void OnDestroy();
    void OnEnable();
    void Start();
    void Update();
    void WatchVideo();
    static bool CanOffer();
    void Show();
    void SetTexts();
    void ShowCountdown();
    void GrantBonusTime();
    static void KeepForRestart();
    void OnRewardedVideoFinished(RewardedVideoFinishedEvent* event);
    void OnAdPlacementReady(AdPlacementReadyEvent* event);
    void OnGameStateChanged(GameStateChangedEvent event);

    static void RegisterClass(rt::Image* image);
};
