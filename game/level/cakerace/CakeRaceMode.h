// The level mode of a cake race: the player builds a vehicle on the track's construction grid with the
// track's part allowances, drives it, and collects the track's cakes before the race time runs out,
// while the score of a reference run is replayed beside it. It lays the level out from the track
// (cakes, extra objects, the opening camera tour over the cakes to the grid), runs the race clock from
// the moment the vehicle has moved one unit, scores each cake by the time left, finishes at the last
// cake or at the time-out, records the run (the weekday's best of the season, the season counters, the
// wins statistic, the reward), and ends in states 22 (run finished) and 23 (result screen) 3 s later.
// The standard steps of building and running are the ordinary level mode's.
#pragma once

#include <string>

#include "game/core/Events.h"
#include "game/vehicle/level/DefaultLevelMode.h"
#include "platform/runtime/Delegate.h"

struct CakeRaceInfo;
struct CakeRaceRecord;
struct CakeRaceTable;
struct CameraTourPoint;
struct PartCount;
struct RaceCake;

struct CakeRaceScoreHandler : rt::TypedDelegate<void(int32_t)>
{
};

struct CakeRaceMode : DefaultLevelMode
{
    static constexpr int32_t kClockStartedEvent = 51;
    static constexpr float kClockStartDistance = 1.0f;
    static constexpr int32_t kRaceFinishedState = 22;
    static constexpr int32_t kResultState = 23;
    static constexpr float kResultDelay = 3.0f;
    static constexpr int32_t kRequiredPartType = 48;
    static constexpr float kDefaultTourZoom = 6.0f;
    static constexpr float kGridRowHeight = 0.45f;
    static constexpr int32_t kDefaultRewardKind = 3;
    static constexpr int32_t kWinExperienceEvent = 20;
    static constexpr int32_t kLossExperienceEvent = 21;
    static constexpr int32_t kFinishExpression = 3;
    // The finish lowers the level's goal marker this far (units) over this time (seconds).
    static constexpr float kGoalMarkerDrop = 4.0f;
    static constexpr float kGoalMarkerDropSeconds = 1.5f;
    // Progress keys and formats; the day-record format is shared with the hub.
    static constexpr const char* kDayRecordFormat = "cake_race_day_%d";
    static constexpr const char* kDayUploadFormat = "CakeRaceDay%d";
    static constexpr const char* kSeasonKeyFormat = "season_%d_%d";
    static constexpr const char* kSeasonWinsFormat = "cake_race_wins_%s";
    static constexpr const char* kSeasonLossesFormat = "cake_race_losses_%s";

    rt::List<RaceCake*>* m_cakes;
    int32_t m_retryCount;
    int32_t m_finishEffectIndex;
    bool m_firstPromptQueued;
    bool m_secondPromptQueued;
    bool m_timerStarted;
    bool m_showFinishCamera;
    rt::List<PartCount*>* m_partAllowances;
    CakeRaceScoreHandler* m_scoreChanged;
    CakeRaceScoreHandler* m_cakeCollected;
    bool m_offerQueued;
    bool m_raceActive;
    int32_t m_cakeCount;
    float m_timeLeft;
    int32_t m_playerScore;
    int32_t m_referenceScore;
    float m_slowTimeFactor;
    float m_slowTimeStep;
    rt::List<CameraTourPoint*>* m_cameraTour;
    // The end sequence: the scaled time still to wait before the result screen, -1 while none runs.
    float m_resultWait;
    // The offer the level shows on returns to building (another level object sets it; only whether it
    // is there counts here).
    rt::Object* m_currentOffer;

    static inline int32_t s_trackIndex = 0;
    static inline CakeRaceInfo* s_trackInfo = nullptr;
    static inline CakeRaceRecord* s_referenceRecord = nullptr;
    static inline CakeRaceRecord* s_ownRecord = nullptr;
    static inline int32_t s_rewardKind = -1;

    void Ctor() { DefaultLevelMode::Ctor(); }

    // --- tracks and set-up ---
    static void SetTrackInfo(CakeRaceInfo* info);
    // The stored track; an invalid-operation error when none is stored.
    static CakeRaceInfo* GetTrackInfo();
    static bool HasTrackInfo() { return s_trackInfo != nullptr; }
    static CakeRaceTable* GetRaceTable();
    int32_t get_TrackIndex() { return s_trackIndex; }
    bool SelectTrack(int32_t index);
    bool NextTrack() { return SelectTrack(s_trackIndex + 1); }
    bool PreviousTrack() { return SelectTrack(s_trackIndex - 1); }
    // The level set-up: the track's cakes, objects, tour, grid and allowances, then the ordinary set-up.
    void SetUpFirstOverride();
    void SpawnCakes();
    void SpawnExtraObjects();
    rt::List<CameraTourPoint*>* BuildCameraTour();
    void BuildPartAllowances();
    int32_t GetPartCountOverride(int32_t partType);
    void HideRegularLevelObjects();
    void ResetCakes();
    void ResetSlowTime()
    {
        m_slowTimeFactor = 1.0f;
        m_slowTimeStep = 0.1f;
    }
    void ShutdownOverride();

    // --- run, scoring and finish ---
    void StartRace();
    void UpdateOverride();
    void OnCakeCollected(RaceCake* cake);
    void Finish(int32_t key, bool playEndSequence);
    // The race's result for analytics (nine values: the player's level, won or lost, the track, the cakes,
    // the season and its wins and losses, all wins and losses), the counters as the finish left them.
    static constexpr const char* kResultEvent = "cake_race_result";
    static constexpr const char* kResultWon = "won";
    static constexpr const char* kResultLost = "lost";
    void ReportResult(bool won, const std::string& season);
    void FinishWithSequence() { Finish(-1, true); }
    void FinishWithoutSequence() { Finish(-1, false); }
    void RequestFinishCamera() { m_showFinishCamera = true; }
    // The event bus: from the set-up until the shutdown a goal of the level reached (a finish line among
    // the track's objects) asks for the finish shot; while a run lasts it also ends the run, with its end
    // sequence (which then plays the shot).
    void OnRaceEvent(ObjectTriggeredEvent) { RequestFinishCamera(); }
    void OnRunGoalReached(ObjectTriggeredEvent) { FinishWithSequence(); }
    void AddRaceSubscription();
    void RemoveRaceSubscription();
    void AddRunSubscription();
    void RemoveRunSubscription();
    // The game data's finish shot beside the camera, on the side of the running vehicle's part of
    // type 48.
    void PlayFinishCamera();
    static constexpr int32_t kFinishShotPartType = 48;
    int32_t TimeLeftHundredths();
    void AddScore(int32_t points);
    bool HasBonusPart();
    bool get_IsWinning() { return m_playerScore >= m_referenceScore; }
    // The configured reward kind for the run after `wins` earlier wins (3 when unreadable).
    static int32_t ChooseReward(int32_t wins);
    static rt::String* SeasonKey();
    static rt::String* DayRecordKey(int32_t weekday);
    static rt::String* DayUploadKey(int32_t weekday);
    static bool IsNewDayBest(int32_t weekday, int32_t score);
    static void SaveDayRecord(int32_t weekday, rt::String* text);
    static void ClearDayRecords();
    static CakeRaceRecord* LoadCurrentTrackRecord();
    // Sends the week's total (the sum of the valid day records) to the league's board. Logged out it is
    // not sent: the day records stay in the local store and the total is marked as owed (the progress
    // flag below), sent once the hub hears the season from the backend again.
    static int32_t SubmitWeeklyTotal(int32_t league);
    static constexpr const char* kWeeklyTotalOwedKey = "cake_race_weekly_total_owed";
    // The owed total when one is owed (and the player is logged in); false otherwise.
    static bool SubmitOwedWeeklyTotal(int32_t league);
    // The backend's answers to the weekly total (logged; a failure leaves the total owed).
    static void OnWeeklyTotalSent();
    static void OnWeeklyTotalFailed(int32_t code);
    // The day records' uploads are public user data.
    static constexpr int32_t kPublicUserData = 1;

    // --- game states and menu actions ---
    // Progress keys of the prompts and the offer queued on returns to building (a level's keys add its
    // text), the offer limit's configuration and its default, the second prompt's cap and wait.
    static constexpr const char* kFirstPromptCounter = "cake_race_prompt_a";
    static constexpr const char* kSecondPromptCounter = "cake_race_prompt_b";
    static constexpr const char* kSecondPromptTime = "cake_race_prompt_b_time";
    static constexpr const char* kLevelFlagSuffix = "_cake_race_seen";
    static constexpr const char* kGlobalPromptFlag = "cake_race_prompts_off";
    static constexpr const char* kOfferCounter = "cake_race_offer_count";
    static constexpr const char* kOfferFirstTime = "cake_race_offer_first_time";
    static constexpr const char* kOfferSection = "cake_race";
    static constexpr const char* kOfferLimitKey = "offer_limit";
    static constexpr int32_t kDefaultOfferLimit = 2;
    static constexpr int32_t kSecondPromptCap = 3;
    static constexpr int64_t kSecondPromptWaitMinutes = 1440;
    // A return to building from the run or its pause: counted, and the prompts and the offer queued on it.
    void CountReturn();
    // The level's prop registry: where the props that were on stood when the race was last restarted. A
    // restart reloads the scene under the stored retry scene name; the first return to building in that
    // scene switches the props standing there on again and clears the name.
    static inline rt::List<TorvoEngine::Vector3>* s_propRegistry = nullptr;
    static void RegisterActiveProps();
    static void RestoreSceneProps();
    // The commands before the ordinary mode's: a restart first registers the props that are on.
    bool OnCommandOverride(int32_t command);
    int32_t ResolveTransition(int32_t from, int32_t to);
    bool HandleMenuAction(int32_t action);

    // The player's level (the experience system's, 1 without one).
    static int32_t PlayerLevel();

    static void RegisterClass(rt::Image* image);
};
