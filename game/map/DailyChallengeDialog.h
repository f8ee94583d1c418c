// The daily challenges' modal dialog: the day's challenge cards and a countdown to the next set. It is
// open exactly while its object is active (the map carousel reads the flag to ignore drags meanwhile):
// opening takes the input lock, the top of the listener stack and the back key and sends UI code 62,
// closing gives them back and sends 63. One instance lives for the whole run, made from the game data's
// prefab on first use and kept in front of the camera after each scene load. Picking a challenge resumes
// the running one, starts the level when it is unlocked, or loads the episode and turns the level
// selection to the level's page.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/ui/screens/ModalPanel.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/Runtime.h"

namespace TorvoEngine
{
struct TextMesh;
} // namespace TorvoEngine

struct DailyChallengeDialog;
struct FormattedText;
struct TextProvider;

// What a selection does after its scene load: the level's release of the dialog, or the level
// selection turned to a page.
struct SelectionContinuation : rt::Object
{
    DailyChallengeDialog* m_dialog;
    int32_t m_page;

    void Ctor(DailyChallengeDialog* dialog) { m_dialog = dialog; }
    void OnLevelLoaded();
    void OnSceneLoaded();
    // Turns the pager from its current page to the target page, one page a call.
    static void TurnTo(TorvoEngine::MonoBehaviour* pager, int32_t target);

    static void RegisterClass(rt::Image* image);
};

struct DailyChallengeDialog : TorvoEngine::MonoBehaviour
{
    static inline bool s_isOpen = false;
    static inline DailyChallengeDialog* s_instance = nullptr;
    static inline TextProvider* s_resetText = nullptr; // the countdown's provider, made once
    static constexpr int32_t kOpenedCode = 62;
    static constexpr int32_t kClosedCode = 63;
    static constexpr int32_t kResumeState = 7;
    static constexpr const char* kShopSection = "DailyChallenge";
    // The source the notification prompt is counted for when the dialog is shown.
    static constexpr const char* kPromptSource = "daily_challenge";
    static constexpr const char* kCountdownChild = "Countdown";
    static constexpr const char* kCountdownFormat = "{0}:{1:00}";
    // The six episodes' scene names by episode index.
    static constexpr const char* kEpisodeScenes[6] = {"Episode1", "Episode2", "Episode3",
                                                      "Episode4", "Episode5", "Episode6"};

    int32_t m_lastHours;
    int32_t m_lastMinutes;
    TorvoEngine::TextMesh* m_countdownText;
    FormattedText* m_countdown; // the countdown child's text: its first text is the format
    ModalPanel::ClosedHandler* m_closed;
    GameAction* m_afterLoad;
    GameAction* m_challengeRun;

    void Ctor();
    static bool get_IsOpen() { return s_isOpen; }
    static DailyChallengeDialog* get_Instance() { return s_instance; }
    // The instance, made from the game data's prefab in front of the camera when there is none.
    static DailyChallengeDialog* GetOrCreate();
    static TorvoEngine::Vector3 PositionInFrontOfCamera();
    // The level selection's page of a level: 1 below level 15, 3 from level 30 on, else 2.
    static int32_t PageOfLevel(int32_t level) { return level < 15 ? 1 : (level >= 30 ? 3 : 2); }
    // The scene of an episode index from the live events' data; an index outside the table logs one
    // warning and gives null (the selection then does nothing).
    static rt::String* EpisodeSceneName(int32_t episode);
    // The countdown to the next set: hours and minutes.
    static rt::String* GetTimeUntilResetText();

    void Awake();
    void OnEnable();
    void OnDisable();
    void OnDestroy();
    void OnKey(int32_t key);
    void OnSceneLoaded(TorvoEngine::SceneManagement::Scene scene, TorvoEngine::SceneManagement::LoadSceneMode mode);
    void Show();
    void Open(ModalPanel::ClosedHandler* handler);
    void Close();
    void SelectChallenge(int32_t slot);
    // The dialog's shop button (only when the build offers the shop): the dialog (and on the map the
    // carousel) gives way to the shop's screen at the challenge section and comes back when it closes.
    void OpenShop();
    void OnShopClosedOnMap();
    void OnShopClosed();
    // Whether the shown hours or minutes change (and stores the new ones).
    bool HasTimeChanged(int32_t hours, int32_t minutes);
    void RefreshCountdown();
    rt::Iterator Countdown();

    static void RegisterClass(rt::Image* image);
};
