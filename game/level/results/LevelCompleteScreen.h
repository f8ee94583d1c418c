// The level-complete screen: the sequence that turns a reached goal into the results (time and time
// record, leaderboard score, the three stars, coins of newly earned stars, challenge states, star
// count, experience, follow-ups and reports; LevelCompleteSequence.cpp), the star reveals, panel
// slides, rating stamp and episode trophy it schedules (LevelCompleteReveals.cpp), the buttons'
// actions and reports, and the evaluation of a finished run: the achievements of the run and the
// vehicle, the stored counters and result records, the milestone reward crossed by the run's new
// stars, the level labels and the collected count.
#pragma once

#include <string>

#include "engine/scripting/api/math/Vector3.h"
#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/lib/Collections.h"

namespace TorvoEngine
{
struct AudioClip;
struct TextMesh;
} // namespace TorvoEngine
struct AchievementManager;
struct Contraption;
struct LevelChallenge;
struct LevelManager;
struct GoalDescription;
struct StarSlot;

// One milestone tier: reaching the threshold gives the reward.
struct MilestoneTier : rt::Object
{
    int32_t m_threshold;
    int32_t m_reward;
    void Ctor() {}
    static MilestoneTier* Make(int32_t threshold, int32_t reward);
    static void RegisterClass(rt::Image* image);
};

// A milestone entry of the game data: its key (also its level flag) and its tiers.
struct MilestoneEntry : rt::Object
{
    rt::String* m_key;
    rt::List<MilestoneTier*>* m_tiers;
    // What the level map's milestone button shows and passes to its action once the milestone opens
    // (both optional: the button keeps its own without them).
    rt::String* m_label;
    rt::String* m_buttonArgument;
    void Ctor();
    static void RegisterClass(rt::Image* image);
};

// A result of the run: a counter key number and the amount to add to it.
struct ResultRecord : rt::Object
{
    int32_t m_key;
    int32_t m_amount;
    void Ctor() {}
    static ResultRecord* Make(int32_t key, int32_t amount);
    static void RegisterClass(rt::Image* image);
};

// A star item of the screen: the objective index it stands for and its visual.
struct StarItem : rt::Object
{
    int32_t m_index;
    TorvoEngine::GameObject* m_visual;
    void Ctor() {}
    static void RegisterClass(rt::Image* image);
};

// An animation step the screen scheduled: which one, its start on the screen's time line and its
// value (the stars of the star step, the reward of the milestone step).
struct ScheduledScreenStep : rt::Object
{
    int32_t m_kind;
    float m_delay;
    int32_t m_value;
    void Ctor() {}
    static void RegisterClass(rt::Image* image);
};

struct LevelCompleteScreen : GameBehaviour
{
    // The animation steps.
    static constexpr int32_t kStarStep = 0;
    static constexpr int32_t kBonusStep = 1;
    static constexpr int32_t kMilestoneStep = 2;
    static constexpr int32_t kRecordStep = 3;
    static constexpr int32_t kUnlockStep = 4;

    TorvoEngine::GameObject* m_resultPanelRoot;
    rt::List<StarItem*>* m_starItems;
    TorvoEngine::GameObject* m_starVisualA;
    TorvoEngine::GameObject* m_starVisualB;
    int32_t m_lastRecordKey;
    int32_t m_milestoneReward;
    MilestoneEntry* m_rewardEntry;
    bool m_unlockKeyWritten;
    bool m_bonusUnlocked;
    // The game data's milestone entries and the two text meshes of the collected count.
    rt::List<MilestoneEntry*>* m_milestones;
    TorvoEngine::TextMesh* m_collectedTextA;
    TorvoEngine::TextMesh* m_collectedTextB;
    LevelManager* m_levelManager;
    // The game data's marker prefab, placed behind the raised item.
    TorvoEngine::GameObject* m_markerPrefab;
    // The stars of this run and how many of them are new; set by the presentation.
    int32_t m_runStars;
    int32_t m_newStars;
    bool m_presented;
    // The animation steps started, in order; the label of the bonus level announced.
    rt::List<ScheduledScreenStep*>* m_scheduledSteps;
    rt::String* m_bonusLabel;

    static inline const char* s_bonusLabels[] = {"B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8", "B9", "B10"};
    static constexpr const char* kNoBonusLabel = "?";
    // A part of the core's group closer than this to a part counts as carrying it.
    static constexpr float kCarryDistance = 2.5f;
    // Seconds between the counter's ticks.
    static constexpr float kCounterStep = 0.4f;

    // Progress keys of the counters (read and written in the local store).
    static constexpr const char* kCarried32Counter = "completed_with_part32";
    static constexpr const char* kCarried42Counter = "completed_with_part42";
    static constexpr const char* kIntactCounter = "completed_intact";
    static constexpr const char* kCoreStatAKey = "last_core_stat_a";
    static constexpr const char* kCoreStatBKey = "last_core_stat_b";
    static constexpr const char* kStoredTotalKey = "milestone_extra_total";
    // Analytics: the three events and their parameter keys (the first and the mode key are shared).
    static constexpr const char* kCompletedEvent = "level_completed";
    static constexpr const char* kBonusShownEvent = "bonus_level_shown";
    static constexpr const char* kMilestoneEvent = "milestone_reward";
    static constexpr const char* kFirstParameter = "level";
    static constexpr const char* kModeParameter = "mode";
    static constexpr const char* kRewardParameter = "reward";
    // The key marked once a level's unlock key has been written.
    static constexpr const char* kUnlockMarkKey = "unlock_key_written";
    // The bonus announcement's panel, a child of the screen, by the session's sub index (4, 5, other).
    static constexpr const char* kBonusPanelNames[3] = {"BonusPanel4", "BonusPanel5", "BonusPanel"};
    // The next-step panels, children of the result panel root named by the prefix and the panel's
    // name: the next level, the episode scene offered after the set's last level (or level 13 of
    // episodes 4 and 5), and the end of a set without a next level.
    enum NextStepPanel : int32_t
    {
        kNextLevelPanel = 0,
        kSceneOfferPanel = 1,
        kReplayPanel = 2,
        kSetEndPanel = 3,
    };
    static constexpr const char* kNextStepPanelPrefix = "NextStep";
    static constexpr const char* kNextStepPanelNames[4] = {"NextLevel", "SceneOffer", "Replay", "SetEnd"};
    // The scene offer shows only in sets of this many levels or more.
    static constexpr int32_t kSceneOfferMinLevels = 16;
    // The scene offer's panel moves this far toward the viewer.
    static constexpr float kSceneOfferLift = 8.0f;
    // Progress of an offered scene: its name and this suffix, set to 1 once offered.
    static constexpr const char* kSceneOfferedSuffix = "_offered";
    // The screen members the panels' buttons are bound to.
    static constexpr const char* kEndSceneMember = "OnEndScenePressed";
    static constexpr const char* kSecondSceneMember = "OnSecondScenePressed";
    static constexpr const char* kBonusLevelMember = "OnBonusLevelPressed";
    // The unlock announcement's panel: its button opens the level list.
    static constexpr const char* kUnlockPanelName = "UnlockPanel";
    static constexpr const char* kUnlockPanelMember = "OpenLevelList";
    // Achievement keys.
    static constexpr const char* kCarried32First = "ach_carry32_1";
    static constexpr const char* kCarried32Second = "ach_carry32_2";
    static constexpr const char* kCarried42 = "ach_carry42";
    static constexpr const char* kIntact = "ach_intact";
    static constexpr const char* kFramesOnly = "ach_frames_only";
    static constexpr const char* kLoneDriver = "ach_lone_driver";
    static constexpr const char* kCoreStatA[3] = {"ach_stat_a_1", "ach_stat_a_2", "ach_stat_a_3"};
    static constexpr const char* kCoreStatB[3] = {"ach_stat_b_1", "ach_stat_b_2", "ach_stat_b_3"};

    // --- the level-complete sequence's scene references and results ---
    // The three star visuals and their slots, in star order: level completed, first challenge, second
    // challenge; the goal text the first slot shows; the level's challenges (taken from the level when
    // the scene gives none; entries 0 and 1 give the challenge stars).
    TorvoEngine::GameObject* m_starOne;
    TorvoEngine::GameObject* m_starTwo;
    TorvoEngine::GameObject* m_starThree;
    StarSlot* m_slotOne;
    StarSlot* m_slotTwo;
    StarSlot* m_slotThree;
    GoalDescription* m_goal;
    rt::List<LevelChallenge*>* m_challenges;
    // The three panels with their home (scene) and start positions.
    TorvoEngine::GameObject* m_lowerPanel;
    TorvoEngine::GameObject* m_upperPanel;
    TorvoEngine::GameObject* m_titlePanel;
    TorvoEngine::Vector3 m_lowerHome, m_lowerStart, m_upperHome, m_upperStart, m_titleHome, m_titleStart;
    bool m_boostActive;
    // Bit 0: the level reward paid; bit 1: a second-star amount; bit 2: a third-star amount.
    int32_t m_rewardFlags;
    int32_t m_milestoneValue;
    bool m_shaking;
    TorvoEngine::GameObject* m_offerButton;
    bool m_offerShown;
    TorvoEngine::GameObject* m_altButton;
    // Shown by the lower panel when no coin boost runs; the trophy holder and its prefabs.
    TorvoEngine::GameObject* m_boostOffer;
    TorvoEngine::GameObject* m_trophyHolder;
    rt::List<TorvoEngine::GameObject*>* m_trophyPrefabs;
    TorvoEngine::GameObject* m_specialTrophyPrefab;
    // A widget kept out of view while the results build up: parked kParkRise up when the screen wakes,
    // back at its saved local position once the lower panel is in.
    TorvoEngine::GameObject* m_parkedWidget;
    TorvoEngine::Vector3 m_parkedHome;
    // What the sequence decided, kept for the reports and the tests: the time shown, whether it is a
    // new record, the score, the stars and those new in this run, the coins paid, the held and new
    // texts, the game time at which the wait ended (the origin of every scheduled delay), delay3 after
    // the follow-up chooser, and whether the lower panel made the screen pressable.
    float m_time;
    bool m_newRecord;
    int32_t m_score;
    int32_t m_coinTotal;
    rt::String* m_heldText;
    rt::String* m_newText;
    float m_sequenceStart;
    float m_lastDelay;
    bool m_pressable;
    bool m_actionsShown;
    int32_t m_revealed; // stars switched on so far
    bool m_waiting;     // the sequence set up and waits: nothing is stored yet
    // The two challenges met by the run, read at the goal (after the swap): the run's vehicle may be
    // gone by the time the results are stored.
    bool m_metFirst;
    bool m_metSecond;
    // --- the level map's unlock animations ---
    // The level number the first completion opened (0: none), whether it opened the next level set.
    int32_t m_unlockedLevelNumber;
    bool m_nextSetUnlocked;

    // Star texts A to D (held and new texts are made of them), clip names of the three stars.
    static constexpr const char* kTextNone = "none";
    static constexpr const char* kTextLevel = "level";
    static constexpr const char* kTextFirst = "+first";
    static constexpr const char* kTextSecond = "+second";
    static constexpr const char* kStarClips[3] = {"StarOne", "StarTwo", "StarThree"};
    // Fixed child names of the screen.
    static constexpr const char* kRecordBadgeName = "RecordBadge";
    static constexpr const char* kTimeLabelName = "TimeLabel";
    static constexpr const char* kShadowName = "Shadow";
    static constexpr const char* kTimeRowName = "TimeRow";
    static constexpr const char* kShakeObjectName = "ResultsShakeRoot";
    static constexpr const char* kAnimatedRootName = "ResultsRoot";
    static constexpr const char* kStampBaseName = "StampBase";
    static constexpr const char* kStampMarkNames[3] = {"StampOne", "StampTwo", "StampThree"};
    static constexpr const char* kStampParticlesName = "StampParticles";
    static constexpr const char* kStampClip = "StampIn";
    static constexpr const char* kMarkClip = "MarkIn";
    static constexpr const char* kIdleClip = "Idle";
    // The level map behind the screen: its root is found by the animated root's name. Its buttons
    // (children of the root): the current-level marker, the milestone button, the next set's button and
    // the bonus level's button of the session's level set (sub index 4, 5, other). A button's lock
    // opens on the lock part's shackle; the set's lock is an object of its own; the opened button
    // fires its particle child. The label and action children of the milestone button take the
    // milestone's label and argument.
    static constexpr const char* kMarkerButtonName = "CurrentLevelButton";
    static constexpr const char* kMilestoneButtonName = "MilestoneButton";
    static constexpr const char* kSetButtonName = "NextSetButton";
    static constexpr const char* kBonusButtonNames[3] = {"BonusButton4", "BonusButton5", "BonusButton"};
    static constexpr const char* kUnlockRootClip = "MapUnlock";
    static constexpr const char* kLockPartName = "Lock";
    static constexpr const char* kShackleName = "Shackle";
    static constexpr const char* kLockOpenClip = "LockOpen";
    static constexpr const char* kSetLockName = "NextSetLock";
    static constexpr const char* kUnlockParticlesName = "UnlockParticles";
    static constexpr const char* kButtonLabelName = "Label";
    static constexpr const char* kButtonActionName = "Action";
    static constexpr const char* kLoopClip = "Loop";
    // The idle pairs (first loops the idle clip, second the loop clip) after each unlock.
    static constexpr const char* kBonusIdlePair[2] = {"BonusIdle", "BonusIdleLoop"};
    static constexpr const char* kLevelIdlePair[2] = {"LevelIdle", "LevelIdleLoop"};
    static constexpr const char* kSetIdlePair[2] = {"SetIdle", "SetIdleLoop"};
    static constexpr const char* kSpecialEpisode = "Special";
    // The episode's trophy flag: the episode's name and this suffix.
    static constexpr const char* kTrophyFlagSuffix = "_trophy";
    // The configuration section and keys of the three reward amounts.
    static constexpr const char* kRewardSection = "level_rewards";
    static constexpr const char* kLevelRewardKey = "level_reward";
    static constexpr const char* kSecondStarRewardKey = "second_star_reward";
    static constexpr const char* kThirdStarRewardKey = "third_star_reward";
    static constexpr const char* kCoinGainEvent = "level_coins";
    static constexpr const char* kCollectAllAchievement = "ach_collect_all";
    static constexpr const char* kCollectAllTogglesAchievement = "ach_collect_all_toggled";
    // The star report (21.155): event and parameter names.
    static constexpr const char* kStarEvent = "level_stars";
    static constexpr const char* kActionEvent = "results_action";
    static constexpr const char* kHeldStarsKey = "held_stars";
    static constexpr const char* kNewStarsKey = "new_stars";
    static constexpr const char* kTimeKey = "time";
    static constexpr const char* kContraptionKey = "contraption";
    static constexpr const char* kActionKey = "action";
    static constexpr const char* kTotalStarsKey = "total_stars";
    // The asset bundle the levels' scenes come from.
    static constexpr const char* kLevelBundle = "levels";
    // The coins fly 0.875 s after their star plus 0.2 s per coin.
    static constexpr float kCoinDelayBase = 0.875f;
    // The experience items of one award fly out over this long.
    static constexpr float kExperienceBurstSeconds = 0.6f;
    static constexpr float kCoinInterval = 0.2f;

    static constexpr float kParkRise = 1000.0f;

    void Ctor();
    void Awake();
    void OnEnable();
    void OnDisable();
    // Starts the level-complete sequence when the level enters the completed state (once until it
    // builds again). Going back to building stops the results' coroutines; a sequence still in its wait
    // first runs its storing step, so that leaving early loses no star or reward.
    void OnStateEvent(GameStateChangedEvent event);
    // The sequence, started once per completion, only in level play: elsewhere it logs one line and
    // shows nothing (the level key would be no level's).
    void StartSequence();
    rt::IEnumerator* LevelCompleteSequence();
    // The level's progress key in level play (the key its stars are stored under); null elsewhere.
    static rt::String* LevelKey();
    // The star sound k of the game data (null, with one log line, when the list is shorter).
    static TorvoEngine::AudioClip* StarSound(int32_t index);

    // Star reveals.
    rt::IEnumerator* ShowStar(StarSlot* slot, TorvoEngine::GameObject* star, bool animate,
                              TorvoEngine::AudioClip* sound, rt::String* clip, float delay);
    rt::IEnumerator* RevealNewStar(StarSlot* slot, TorvoEngine::GameObject* star, TorvoEngine::AudioClip* sound,
                                   rt::String* clip, float delay);
    rt::IEnumerator* RevealStar(StarSlot* slot, TorvoEngine::GameObject* star, TorvoEngine::AudioClip* sound,
                                rt::String* clip, float delay);
    rt::IEnumerator* ShakeObject(float magnitude);
    rt::IEnumerator* PlayResultJingle(TorvoEngine::AudioClip* jingle, float delay);
    // Panels, stamp and trophy.
    rt::IEnumerator* SlideInUpperPanel(float delay);
    rt::IEnumerator* SlideTitlePanel(float delay1, float delay2);
    rt::IEnumerator* SlideInLowerPanel(float delay);
    rt::IEnumerator* ShowRatingStamp(int32_t stars, bool animate, float delay);
    rt::IEnumerator* ShowEpisodeTrophy(float delay);
    // The level map's unlock animations the follow-up chooser plays.
    rt::IEnumerator* ShowBonusUnlock(rt::String* buttonName, float delay);
    rt::IEnumerator* ShowNextLevelUnlock(float delay);
    rt::IEnumerator* ShowMilestoneUnlock(float delay);
    rt::IEnumerator* ShowSetUnlock(float delay);
    // The screen action the sequence calls at delay3 + 1.5: the next actions are offered.
    void ShowActions() { m_actionsShown = true; }
    // The time shown is the level's (no level controller, or its time-shown flag set).
    bool IsTimeShown();
    // One log line of the results with its time from the end of the sequence's wait.
    void LogAt(const std::string& text);
    // The sequence's two halves: the set-up before the wait, and the step after it.
    void SequenceSetUp();
    void SequenceAfterWait();
    // Announces `amount` experience items flying from the object into the experience display, arriving
    // after `delay`.
    void FlyRewardItems(TorvoEngine::GameObject* from, int32_t amount, float delay);

    // Button actions and reports.
    void OpenLevel(rt::String* levelName);
    // Opens the level once the levels' bundle is loaded: at once when it is, else from a coroutine that
    // asks for the bundle and checks it every frame.
    void OpenLevelWhenReady(rt::String* levelName);
    rt::Iterator LoadLevelWhenReady(rt::String* levelName);
    // The promotion panel of the persistent panel host, in a build that sells (option 7).
    void OpenPromoPanel();
    // The gameplay recorder plays back its last recording (nothing when it has none or is not ready).
    void PlayLastRecording();
    void OpenMainMenu();
    void OpenNextLevel();
    // Back to the level list the level was picked on, at its first position.
    void OpenLevelList();
    static void ReportAction(rt::String* modeIdentifier, rt::String* action);
    static void ReportStars(rt::String* heldText, rt::String* newText);

    // Whether the running vehicle still carries a part of the type: attached to the driver, or near a
    // live part of the driver's group.
    static bool IsPartTypeWithCore(Contraption* running, int32_t partType);
    void ReportCompletionAchievements();
    // The level set's achievements: the entry of the game data's sets named by the session's set
    // reports its last-level, all-stars and bonus-stars achievements when they are set and hold.
    static void ReportLevelSetAchievements(AchievementManager* achievements);
    // The run's result records go to their counters, the mode's unlock key is written, the next level
    // of a keyed list is opened, and the level-completed event goes out (only that event without a
    // level).
    void SaveLevelProgress();
    int32_t EvaluateMilestoneReward(int32_t increment);
    // First set-up of the opened screen: the next-step panel, the star items not earned yet hidden,
    // and the star count-up when nothing else is announced.
    void Show();
    // Shows the panel of the next step (scene offer, next level or set end) and wires the scene
    // offer's button.
    void SetupNextStepPanel();
    // The next-step panel's child by index (null when the root or the child is missing).
    TorvoEngine::Transform* FindNextStepPanel(int32_t index);
    // The buttons' members: play the episode's end scene or its second scene, or the named level.
    void OnEndScenePressed();
    void OnSecondScenePressed();
    void OnBonusLevelPressed(rt::String* levelName);
    // Schedules the bonus-level, milestone, result-record, next-level, next-set or unlock announcement
    // (the first that applies) on the time line at `cursor`; answers whether one was scheduled. The
    // bonus level (at the cursor), the milestone and the next level (1.5 s on, advancing the cursor by
    // 1) and the next set (1 s on) are also played on the level map by their unlock animations.
    bool SetupUnlockOffer(float* cursor);
    void ScheduleStep(int32_t kind, float delay, int32_t value);
    // The bonus panel of the session's level set (null when the screen has none).
    TorvoEngine::Transform* FindBonusPanel();
    // The bonus level of the current row of five is open to play (false for a session without one or
    // without the row's star requirement); the presentation compares it before and after storing the
    // run's stars.
    bool IsBonusLevelOpen();
    static rt::String* FormatLevelLabel(int32_t levelIndex);
    void ShowCollectedCount();
    // The counter's tick through the sound-effect player; nothing without that player.
    static void PlayCounterSound(TorvoEngine::GameObject* object, int32_t count, float delay);
    // Raises the third transform by 4 along its own up axis and puts the marker prefab under it, 2
    // units behind it; fewer than three transforms raise the index error.
    void RaiseThirdItem(rt::Array<TorvoEngine::Transform*>* items);
    // Every particle system under the object is deactivated and activated again, in child order, so
    // that each plays from its start.
    static void RestartChildObjects(TorvoEngine::GameObject* root);

    static void RegisterClass(rt::Image* image);

private:
    LevelManager* Level();
};

// The script classes of the sequence's and the reveals' coroutines.
void RegisterLevelCompleteSequence(rt::Image* image);
void RegisterLevelCompleteRoutines(rt::Image* image);
void RegisterLevelCompleteUnlocks(rt::Image* image);

// The core part kind's two statistics of the run, carried by the driver's game object and recorded
// in each fixed step while the object has a rigidbody (the running copy; the vehicle being built
// keeps its zeros, so each run's copy starts from them): the first is the distance the driver
// travelled, the second its top speed (units per second).
struct CoreRunStatistics : GameBehaviour
{
    float m_first;
    float m_second;
    TorvoEngine::Vector3 m_lastPosition;
    bool m_tracking;
    void Ctor() { GameBehaviour::Ctor(); }
    void FixedUpdate();
    static void RegisterClass(rt::Image* image);
};
