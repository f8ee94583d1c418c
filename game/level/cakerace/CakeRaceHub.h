// The weekly seasons of the cake race and the hub screen that starts the day's race. The season side is
// class-wide (it outlives the change from the hub scene to the race level): the season's track
// identifiers from the configuration, the current season index, the won-races count, the leagues and
// their place rewards. The hub component learns the season id from the backend, picks the day's track
// and an opponent's run (or the track's own reference run) and starts the race level.
#pragma once

#include "game/audio/InternetReachability.h"
#include "game/core/GameConstants.h"

#include "engine/scripting/api/math/Color.h"
#include "game/core/GameBehaviour.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Collections.h"

struct BackendEntry;
struct CakeRaceInfo;
namespace TorvoEngine
{
struct Renderer;
struct TextMesh;
}

struct RankedListScreen;
struct SeasonRewardDialog;

struct CakeRaceHub : GameBehaviour
{
    // Configuration sections and keys.
    static constexpr const char* kRaceSection = "cake_race";
    static constexpr const char* kSuspendedKey = "suspended";
    static constexpr const char* kSeasonOffsetKey = "season_offset";
    static constexpr const char* kRewardKindsKey = "reward_kinds";
    static constexpr const char* kSeasonSection = "cake_race_seasons";
    static constexpr const char* kLeagueSection = "cake_race_leagues";
    static constexpr const char* kLeagueBonusSection = "cake_race_league_bonus";
    static constexpr const char* kPlaceRewardSection = "cake_race_place_rewards";
    static constexpr const char* kLeagueItemSection = "cake_race_league_items";
    // Progress keys.
    static constexpr const char* kWinsKey = "cake_race_wins";
    static constexpr const char* kLossesKey = "cake_race_losses";
    static constexpr const char* kLeagueKey = "cake_race_league";
    static constexpr const char* kSeasonIdKey = "cake_race_season_id";
    static constexpr const char* kLeagueChangedKey = "cake_race_league_changed";
    static constexpr const char* kFirstSeenKey = "cake_race_first_seen";
    static constexpr const char* kLastVisitKey = "cake_race_last_visit";
    static constexpr const char* kVisitDaysKey = "cake_race_visit_days";
    // Statistic names: 0 the wins, 1 to 6 the league boards.
    static constexpr const char* kStatisticNames[7] = {"CakeRaceWins", "CakeRaceLeague1", "CakeRaceLeague2",
                                                       "CakeRaceLeague3", "CakeRaceLeague4", "CakeRaceLeague5",
                                                       "CakeRaceLeague6"};
    static constexpr const char* kOpponentName = "Rival";
    // A named track's level: an episode level of the session's list (started by its name) when its name
    // begins with the first prefix, a level of the special set when it begins with the second.
    static constexpr const char* kEpisodeLevelPrefix = "level";
    static constexpr const char* kSpecialLevelPrefix = "cake";
    static constexpr int32_t kIntroWins = 3;
    static constexpr int32_t kLastPayingPosition = 499;
    static constexpr int32_t kWeekNotificationId = 6;
    // The end-of-week notification's localised title and text.
    static constexpr const char* kWeekTitleKey = "cake_race_week_title";
    static constexpr const char* kWeekTextKey = "cake_race_week_text";
    static constexpr int32_t kEscapeKey = game::kEscapeKey;
    // The race section's availability text that closes the race (the play button goes away).
    static constexpr const char* kAvailabilityKey = "availability";
    static constexpr const char* kClosedText = "closed";
    static constexpr const char* kScrollTextureProperty = "_MainTex";
    // Progress flags: the hub was visited; the league news was seen.
    static constexpr const char* kFirstVisitKey = "cake_race_first_visit";
    static constexpr const char* kLeagueNewsSeenKey = "cake_race_league_news_seen";
    // The info panel's two children.
    static constexpr const char* kIntroHintChild = "IntroHint";
    static constexpr const char* kLeagueNewsChild = "LeagueNews";
    static constexpr int64_t kVisitGapSeconds = 12 * 3600;
    // The wins as the backend's statistic last gave them (the statistic's name after the prefix).
    static constexpr const char* kCachedStatisticPrefix = "cached_statistic_";
    static constexpr const char* kUnlockPopupShownKey = "cake_race_unlock_popup_shown";
    static constexpr float kUnlockPopupDistance = 5.0f;
    // Last season's result: the best place, the count of each of the first three places, the coins the
    // seasons paid in all, the item text of the coin gain and the reason format of an item grant ("{0}":
    // the league's statistic name).
    static constexpr const char* kBestPlaceKey = "cake_race_best_place";
    static constexpr const char* kPlaceCountKeys[3] = {"cake_race_first_places", "cake_race_second_places",
                                                       "cake_race_third_places"};
    static constexpr const char* kRewardTotalKey = "cake_race_season_coins";
    static constexpr const char* kCoinGainItem = "CakeRaceSeasonReward";
    static constexpr const char* kGrantReasonFormat = "season reward {0}";
    // Where the league screen opens, and how far behind the origin the reward dialog stands.
    static constexpr float kLeagueScreenY = -1.0f;
    static constexpr float kLeagueScreenZ = -15.0f;
    static constexpr float kRewardDialogDepth = 20.0f;
    // While rewards are being presented the season's own presentations retry this often.
    static constexpr float kBusyRetrySeconds = 0.1f;

    static inline int32_t s_winCount = -1;
    static inline int32_t s_seasonIndex = 0;
    static inline rt::Dictionary<int32_t, rt::List<rt::String*>*>* s_seasonTracks = nullptr;
    static inline bool s_autoStartRace = false;
    static inline bool s_opponentLookupFailed = false;
    static inline bool s_hubActive = false;

    // The main camera's background while the hub is open.
    TorvoEngine::Color m_backgroundColor;
    int32_t m_dailyTrack;
    bool m_seasonRequested;
    // Scene setting: the hub starts the day's race as soon as it opens (as after a next-race action), in
    // the season stored from the backend's last answer (the new answer comes later).
    bool m_startOnEnable;
    // The background whose texture scrolls by the speed each second of real time, and its offset.
    TorvoEngine::Renderer* m_scrollRenderer;
    float m_scrollSpeed;
    float m_scrollOffset;
    // The play button (text meshes below it), the indicator shown while no decision is there, and the
    // button's texts: once the season is known, and while the race is suspended.
    TorvoEngine::GameObject* m_playButton;
    TorvoEngine::GameObject* m_waitIndicator;
    rt::String* m_playText;
    rt::String* m_suspendedText;
    rt::String* m_offlineText;                // the play button's text without a connection
    ConnectivityCallback* m_connectionAnswer; // the connection check's answer while it is awaited
    bool m_showingSeasonResult;
    // Switched off when the hub opens.
    rt::Array<TorvoEngine::GameObject*>* m_hiddenOnEnable;
    // The panel with the intro hint and the league-news mark; one icon per league 1..6.
    TorvoEngine::GameObject* m_infoPanel;
    rt::Array<TorvoEngine::GameObject*>* m_leagueIcons;
    // The league whose last-season result is shown; 1 otherwise.
    int32_t m_resultLeague;
    // The days-left and wins displays and the localisation keys of their formats ("{0}": the number).
    rt::Array<TorvoEngine::TextMesh*>* m_daysLeftTexts;
    rt::String* m_daysLeftKey;
    rt::Array<TorvoEngine::TextMesh*>* m_winsTexts;
    rt::String* m_winsKey;
    // The league screen made on a promotion (once) and the season reward dialog, and their prefabs; the
    // item the open reward dialog grants when it closes.
    TorvoEngine::GameObject* m_leagueScreenPrefab;
    TorvoEngine::GameObject* m_rewardDialogPrefab;
    RankedListScreen* m_leagueScreen;
    SeasonRewardDialog* m_rewardDialog;
    int32_t m_rewardItem;

    // --- the season side ---
    static bool IsRaceSuspended();
    static bool IsIntroPhase();
    static void LoadSeasonTracks();
    static rt::List<rt::String*>* CurrentSeasonTracks();
    static bool HasFullWeek();
    static int32_t IndexOfTrack(rt::String* identifier, bool reread);
    static bool IsTrackAtIndex(int32_t index, rt::String* identifier, bool reread);
    static int32_t CurrentLeague();
    static int32_t StoredSeasonId();
    static int32_t LeagueForPlayerLevel(int32_t playerLevel);
    static int32_t RewardAmount(int32_t league, int32_t place);
    static int32_t RewardItem(int32_t league, int32_t place);
    static int32_t DaysLeftInWeek();
    // The season index of a season id: (offset + id) added in 64 bits and clamped to 0..int max, then
    // taken modulo the current season's track count (0 when no season holds that index).
    static int32_t SeasonIndexFor(int32_t seasonId, int32_t offset);
    // The board's answer: what last season's place pays (position is 0-based; 500 and beyond pay nothing).
    static int32_t SeasonRewardForPosition(int32_t league, int32_t position, int32_t value);

    // --- the hub ---
    void Ctor()
    {
        GameBehaviour::Ctor();
        m_scrollSpeed = 0.1f;
        m_rewardItem = -1;
    }
    // The hub is open; its unlock popup shows once, unless the player is logged in to the social network.
    void Awake();
    static bool get_UnlockPopupShown();
    static void set_UnlockPopupShown(bool shown);
    // The game data's unlock popup, opened 5 units in front of the main camera.
    static void ShowUnlockPopup();
    void OnDestroy();
    void OnDisable();
    // Scrolls the background: an offset above 1 loses 1, one below -1 gains 1.
    void Update();
    // The play button's activity and text (kept when the text is empty), the wait indicator's activity.
    void SetPlayButton(bool active, rt::String* text, bool waitIndicator);
    // Open unless the race section's availability text reads closed: the play text, no waiting.
    void UpdatePlayButton();
    // The opening's panels: the visit flag, the hidden objects off, the info panel's intro hint (in the
    // intro phase only) and league-news mark (until seen, outside the intro phase), the current league's
    // icon alone (none in the intro phase).
    void ShowOpeningPanels();
    // The last season's result has been presented: the play button is back.
    void OnSeasonResultDone();
    // The days left in the week in the localised days-left format, wrapped to 5 characters a line.
    void ShowDaysLeft();
    // The wins become the known count; in the intro phase the wins texts show them in the localised wins
    // format (wrapped to 6 characters a line in the languages written without spaces, else a word a line),
    // afterwards they are empty.
    void ShowWinCount(int32_t wins);
    // The wins texts alone (the known count unchanged): what the hub shows before the backend answers.
    void ShowWinsText(int32_t wins);
    // The localised format of the key with its "{0}" replaced by the number; a format of two forms split
    // by '|' gives the first to the number 1 and the second to every other.
    static rt::String* FormatCount(rt::String* key, int32_t value);
    // Listens for the back key, schedules the end-of-week notification, then asks for the season (and
    // starts the day's race when asked to).
    void OnEnable();
    // The hub's key listener (the key hub's second event): escape while the input lock is on goes back.
    void OnKey(int32_t key);
    // Back to the main menu: the level is no longer one started from the hub.
    void Back();
    // The race button of the game's screens: the hub once the player's level reaches the cake race's
    // unlock level (any level when none is configured), else the main menu.
    void OpenRaceOrMenu();
    static bool IsRaceUnlocked();
    // The end-of-week notification (id 6): the localised title and text, at now + (days left + 0.5) days.
    static void ScheduleWeekNotification();
    // The connection check's answer: offline (or without online services) the play button says so;
    // online the hub refreshes.
    void OnConnectionChecked(bool online);
    // The day's race at once when a next-race action asked for it (unless bundles are loading); else
    // the wins, the days left and the season.
    void Refresh();
    // The wins: the known count; else the cached statistic (never below the races won on this device);
    // else this device's record logged out; else -1: the backend's statistic answers (RequestWinCount
    // shows it and caches it; this device's record when the read fails).
    static int32_t ReadWinCount();
    // The races won on this device (the local progress store's count).
    static int32_t LocalWinCount();
    void RequestWinCount();
    void OnWinStatistic(int32_t wins);
    void OnWinStatisticFailed(int32_t code);
    static rt::String* CachedWinsKey();
    void RequestSeason();
    // The season index of the stored season id (the backend's last answer), when one is stored.
    static void UseStoredSeason();
    void OnSeasonIdReceived(rt::String* text);
    // Last season's board of the league around the player: its answer is OnSeasonBoard, a failed request
    // shows the league instead.
    void ShowSeasonResult(int32_t league);
    void OnSeasonBoardEntries(rt::List<BackendEntry*>* entries);
    void OnSeasonBoardFailed(int32_t code);
    // The board's first entry (0-based position, value): while rewards are being presented it waits; no
    // paying place shows the league; else the reward dialog with the place, the coins (paid at once) and
    // the item (granted when the dialog closes).
    void OnSeasonBoard(int32_t position, int32_t value);
    rt::Iterator RetrySeasonBoard(int32_t position, int32_t value);
    void OnRewardDialogClosed();
    // The league screen (made once) with the current league; unless forced only after a league change.
    void ShowLeague(bool force);
    rt::Iterator ShowLeagueWhenIdle();
    // Rewards are being presented (bundles loading hold them back too).
    static bool RewardSlotsBusy();
    // Visit bookkeeping with the server time: true when a new visit day was counted.
    static bool CountVisit(int64_t now);
    void StartDailyRace();
    void OnOpponentReceived(rt::String* json);
    void StartDefaultRace();
    // Makes the track the race mode's and starts its level: a named race's level by its name (the level
    // is then one started from the hub), an episode race's in the scene that is open.
    static bool StartRace(CakeRaceInfo* info);

    static void RegisterClass(rt::Image* image);
};
