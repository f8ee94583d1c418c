// The level controller: one component in every level scene. It sets the level up (mode object, menu,
// resettable objects, grid, theme sound), owns the game state (only SetGameState changes it; the mode
// object resolves each request and performs the entry actions; every change goes out as
// GameStateChangedEvent), does the per-state work of each frame, turns keys into commands, and holds
// the level's counts, goals and reports.
#pragma once

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/math/Vector3.h"
#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/level/LevelStates.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/lib/Collections.h"

struct GameAudioManager;
struct BasePart;
struct ContraptionDatasetUnit;
struct BuildModeController;
struct Contraption;
struct ContraptionDataset;
struct InGameMenu;
struct LevelGameMode;
struct LevelCameraLimits;
struct LevelChallenge;
struct ResultRecord;
struct PartStockEntry;
struct ScoredObject;
namespace TorvoEngine
{
struct TextMesh;
struct Texture;
}

// A part type and how many of it the level allows.
struct PartCount : rt::Object
{
    int32_t m_partType;
    int32_t m_count;
    void Ctor() {}
    static void RegisterClass(rt::Image* image);
};

// What the level asks of the camera controller, so the level and the camera build apart: the camera
// registers itself here when it wakes and the level calls it only through these operations.
struct LevelCameraLink : rt::Object
{
    // The camera controller behaviour (null while none is registered).
    static inline TorvoEngine::MonoBehaviour* s_controller = nullptr;
    static void RegisterClass(rt::Image* image);
};

// The level data's three one-time milestones, in report order: each holds once the player's stars
// over every level reach its count, and is reported under its name once per device.
struct LevelMilestones : rt::Object
{
    static constexpr int32_t kCount = 3;
    static constexpr int32_t kStars[kCount] = {10, 50, 100};
    static constexpr const char* kNames[kCount] = {"milestone_stars_10", "milestone_stars_50",
                                                   "milestone_stars_100"};

    static bool IsReached(int32_t which);
    static rt::String* GetName(int32_t which);
    static void RegisterClass(rt::Image* image);
};

struct LevelManager : GameBehaviour
{
    // Settings of the level scene.
    int32_t m_settingInt;
    rt::List<int32_t>* m_intListA;
    rt::List<int32_t>* m_intListB;
    rt::List<PartCount*>* m_partCounts;
    TorvoEngine::GameObject* m_menuPrefab;
    TorvoEngine::Vector3 m_viewSetting;
    TorvoEngine::Vector3 m_buildViewSetting;
    TorvoEngine::Vector3 m_previewViewSetting;
    float m_settingFloatA;
    // The rectangle the level camera keeps inside (null: the mode's or none).
    LevelCameraLimits* m_cameraLimits;
    float m_settingFloatB;
    float m_previewDuration;
    float m_previewWaitTime;
    rt::Object* m_cellPrefab;
    bool m_counterSlot1Enabled;
    bool m_counterSlot2Enabled;
    bool m_counterSlot3Enabled;
    // The HUD's fifth counter slot (the core attachment) is unlocked in this level.
    bool m_counterSlot5Enabled;
    float m_settingFloatC;
    float m_settingFloatD;
    rt::List<TorvoEngine::GameObject*>* m_prefabSet;
    float m_previewSpeed;
    float m_previewWaitTimer;
    bool m_overlayFlag;
    // Where the level's overlay goes and the texture it shows (none: the overlay's own).
    TorvoEngine::Vector3 m_overlayPosition;
    TorvoEngine::Texture* m_overlayTexture;
    rt::Object* m_levelObject;
    ContraptionDataset* m_defaultLayout;
    rt::List<ContraptionDataset*>* m_layouts;
    rt::List<rt::Object*>* m_listC;
    rt::List<PartCount*>* m_extraPartCounts;
    bool m_stockIntroLevel;
    bool m_altLevel;
    bool m_skipGlobalPartGrants;
    bool m_themeLevel;
    int32_t m_dessertsCollected;
    int32_t m_levelNumberOverride;
    float m_introTickFast;
    float m_introStepFast;
    bool m_partRuleFlag;
    // The building grid's rows as the level gives them to its mode: one mask of usable columns per row.
    rt::List<int32_t>* m_gridCells;
    // The level's scored objects, as the level scene lists them; the mode scores them at set-up.
    rt::List<ScoredObject*>* m_scoredObjects;
    // Run-time state.
    int32_t m_gameState;
    int32_t m_stateBeforeOverlay;
    rt::HashSet<int32_t>* m_achievedGoals;
    int32_t m_collectedCount;
    float m_completionTime;
    bool m_completed;
    BuildModeController* m_buildModeController;
    bool m_runTimerStarted;
    // The results screen shows the run's time (scene setting).
    bool m_showTime;
    // The run's result records (each a counter key and the amount the completed run adds to it; scene
    // setting), stored by the results screen.
    rt::List<ResultRecord*>* m_resultRecords;
    // The rewarded offers the results screen may still make in this level (scene setting; none by
    // default).
    int32_t m_offerCount;
    // The building screen's open-and-close box has shown its first-opening hint in this level.
    bool m_boxHintShown;
    // The story book: the book-end flag (the book opens on its last spreads), the level's own page
    // (GetModePage) and a page another screen asked the book to open on (taken once).
    bool m_storyBookEnd;
    TorvoEngine::GameObject* m_storyPage;
    TorvoEngine::GameObject* m_pendingStoryPage;
    GameAudioManager* m_audioManager;
    TorvoEngine::Component* m_gridFrame;
    int32_t m_gridRows;
    int32_t m_gridWidth;
    int32_t m_gridMinColumn;
    int32_t m_gridMaxColumn;
    TorvoEngine::Vector3 m_buildViewPoint;
    InGameMenu* m_inGameMenu;
    // The level's challenges, as the level scene lists them (the first two are its challenge stars).
    rt::List<LevelChallenge*>* m_objectives;
    float m_objectiveTime;
    rt::List<float>* m_objectiveTimers;
    bool m_useExtraPartCounts;
    float m_introTimer;
    float m_introTick;
    int32_t m_introIndex;
    int32_t m_introPhase;
    float m_demoTimer;
    int32_t m_demoIndex;
    rt::List<rt::Object*>* m_demoEntries;
    TorvoEngine::GameObject* m_demoRoot;
    ContraptionDataset* m_layoutDataset;
    PartStockEntry* m_layoutEntry;
    TorvoEngine::GameObject* m_movingCopy;
    bool m_flagA;
    bool m_flagB;
    rt::List<TorvoEngine::GameObject*>* m_templates;
    rt::List<TorvoEngine::GameObject*>* m_runtimeObjects;
    rt::List<TorvoEngine::GameObject*>* m_liveCopies;
    rt::Dictionary<rt::String*, rt::String*>* m_savedPositions;
    // The spots of m_savedPositions in the order of the save text.
    rt::List<rt::String*>* m_dessertOrder;
    TorvoEngine::Vector3 m_constructionPosition;
    bool m_flagC;
    TorvoEngine::GameObject* m_themeSound;
    bool m_fastIntro;
    bool m_flagD;
    LevelGameMode* m_gameMode;
    rt::Object* m_shownPanel;
    float m_addedTime;
    float m_floatE;
    int32_t m_layoutIndex;
    TorvoEngine::Vector3 m_runStartPoint;
    int32_t m_replayFlag;
    float m_timerValue;
    // A timed level's limit in seconds (0: no limit), the time the bonus countdown shows when it comes
    // back, whether the bonus countdown may move, and the mode flag that turns the extra-time offer off.
    float m_timeLimit;
    float m_storedTime;
    bool m_countdownActive;
    // The level mode of the in-level option selector (its panel works only while this is set).
    bool m_modeFlag;
    bool m_modeFlag2;
    // The promo offers the level allows, one per power-up (glue, the core component, the boost: the
    // progress counters B, C and D); the promo reward screen gives one of the set ones.
    bool m_glueOfferAllowed;
    bool m_coreComponentOfferAllowed;
    bool m_boostOfferAllowed;
    // Set for a level whose mode content should be remembered as seen: the content loader clears it
    // and stores the seen flag when its screen goes.
    bool m_oneShotFlag;
    // While set, the part buttons of the HUD keep their parts' colliders and renderers off.
    bool m_partButtonsOff;
    // A timed level: the scene's limit, taken at set-up, which every start of the level (state 1) takes
    // again, so a bonus credited to one attempt does not carry into the next.
    float m_levelTimeLimit;
    // A timed level's target times in seconds, best tier first (the level timer shows the next one in
    // reach).
    rt::List<float>* m_targetTimes;
    // The number of the level's tagged collectible its achievement needs; negative: the game's default.
    int32_t m_collectibleTarget;
    // Whether the missing-mode error was logged already (it is logged once, not every frame).
    bool m_missingModeLogged;
    // Every neighbour-supported part of the level needs a supporting neighbour.
    bool m_requiresNeighbourSupport;
    // Parts that work only with power (the wing) ask their grid neighbours for it while this is set.
    bool m_powerCheck;
    // The level's steps that the mode object calls by role, each counted (see the role members).
    int32_t m_viewStepCount;
    int32_t m_resultStepCount;
    int32_t m_restartStepCount;
    int32_t m_stopStepCount;
    int32_t m_retryStepCount;
    int32_t m_closingStepCount;
    int32_t m_noticeCount;
    rt::String* m_lastNotice;
    // The session's mode identifier the last notice went out with.
    rt::String* m_lastNoticeMode;
    int32_t m_gluedNoticeCount;
    int32_t m_powerNoticeCount;
    int32_t m_powerUpTakenCount;
    // The reveal list (objects the player can step through), its index and flag, the object that
    // shows the entry; the start marker and its flag; the last dialog opened by number.
    rt::List<TorvoEngine::GameObject*>* m_revealList;
    int32_t m_revealIndex;
    bool m_revealFlag;
    TorvoEngine::GameObject* m_revealObject;
    // The reveal object's two text meshes, which show the index of the entry on show.
    TorvoEngine::TextMesh* m_revealTextA;
    TorvoEngine::TextMesh* m_revealTextB;
    TorvoEngine::GameObject* m_focusedObject;
    TorvoEngine::GameObject* m_markerObject;
    bool m_markerFlag;
    int32_t m_openedDialog;
    // The scores of the set-up: the points of every object that scored, in list order, the points of the
    // best one and its scaled score (the threshold a later object's scaled score must exceed; 0 before
    // any).
    rt::List<int32_t>* m_scores;
    int32_t m_bestScore;
    float m_scoreThreshold;
    // The level's counter that the mode clears when it sets the level up.
    int32_t m_modeCounter;
    // The level's breakable props make collider copies on their layer when a run starts.
    bool m_propColliderCopies;
    // The level shows no goals panel (its goals panel hides itself at start).
    bool m_goalsPanelOff;
    // The option a level menu chose (its value).
    int32_t m_chosenOption;

    static inline bool s_completionReported = false;
    // 1 when the levels set up next play as a cake race: the hub sets it as it starts a race (the race
    // was started from the hub) and clears it when it is left for the main menu.
    static inline int32_t s_cakeRaceRequested = 0;
    // The game clock's value at which the last delayed sound was asked for; -1 before any.
    static inline float s_delayedSoundTime = -1.0f;
    // The real time from which the next rewarded offer may show (0: at once).
    static inline float s_nextOfferTime = 0.0f;
    static constexpr float kOfferCooldown = 240.0f;
    static constexpr const char* kOfferCooldownSection = "rewarded_offer";
    static constexpr const char* kOfferCooldownKey = "cooldown_seconds";
    // The next offer waits 240 s of real time, or the configured number of seconds when one is set.
    static void StartOfferCooldown();
    // The last offer's cooldown has not run out yet.
    static bool IsOfferCoolingDown();

    static constexpr const char* kLevelTag = game::kLevelRootTag;
    static constexpr const char* kPreviewTag = "PreviewTarget";
    static constexpr const char* kGlobalFlowName = "GameFlow";
    static constexpr const char* kCurrentLevelKey = "CurrentLevel";
    // The build grid's cell mask holds one 32-bit row per int: wider grids cannot be addressed.
    static constexpr int32_t kMaxGridColumns = 32;
    // Cells are kept under the key x + 1000 * y: columns from -500 to 499 keep their keys apart.
    static constexpr int32_t kCellKeyColumnLimit = 500;
    static constexpr float kRunStartDistance = 1.0f;
    static constexpr int32_t kEscapeKey = game::kEscapeKey;
    static constexpr int32_t kReturnKey = 13;
    static constexpr int32_t kDebugRemoveKey = 100;
    // The number keys '1' to '5'.
    static constexpr int32_t kFirstGadgetKey = 49;
    static constexpr int32_t kLastGadgetKey = 53;
    static constexpr int32_t kFirstNumberKey = 49;
    static constexpr int32_t kLastNumberKey = 53;

    void Ctor();

    // Game state.
    int32_t get_GameState() { return m_gameState; }
    bool get_PowerCheck() { return m_powerCheck; }
    void SetGameState(int32_t requested);
    // Writes the field without the mode and without the event.
    void set_GameState(int32_t value) { m_gameState = value; }
    int32_t get_StateBeforeOverlay() { return m_stateBeforeOverlay; }
    void set_StateBeforeOverlay(int32_t value) { m_stateBeforeOverlay = value; }
    float get_TimerValue() { return m_timerValue; }
    void set_TimerValue(float value) { m_timerValue = value; }
    float get_TimeLimit() { return m_timeLimit; }
    float get_StoredTime() { return m_storedTime; }
    bool get_IsCountdownActive() { return m_countdownActive; }
    // A level whose scene sets a time limit: the run's clock starts with the run, the bonus countdown
    // moves only while the vehicle runs, and a run that reaches the limit without the goal ends there
    // (state 8, the level not completed).
    bool get_IsTimedLevel() { return m_levelTimeLimit > 0.0f; }
    rt::List<float>* get_TargetTimes() { return m_targetTimes; }
    // The timed level's part of a state change: the limit back to the level's own at a start, the
    // clock started with a run, the countdown allowed only while running.
    void ApplyTimedState(int32_t state);
    // The timed level's part of a running frame: the time ran out (the level then ends the run).
    bool HasTimeRunOut();
    // The level's own collectible target when it is 0 or more, else the game data's default.
    int32_t get_CollectibleTarget();
    void OnPreviewFinished();
    void ResetToNone();
    void Update();
    void OnKeyPressed(int32_t key);
    // Number key index (0 for '1'): presses every gadget button of the HUD panel after whose count
    // the running sum from -1 reaches the index.
    void ActivateGadgetKey(int32_t index);

    // Set-up.
    void Awake();
    // Stores the level's name (the tagged level root's, or its source object's) as the current level.
    void StoreCurrentLevelName();
    void Start();
    void OnEnable();
    void OnDisable();
    // The level's mode leaves the event bus with the level (a scene loaded anew brings a new one).
    void OnDestroy();
    // Waits, one frame at a time, while the bundle manager is busy and the services and bundles are not
    // both ready, then sets the level up.
    rt::Iterator WaitAndSetUp();
    void SetUpLevel();
    // Theme levels: the grid frame from its prefab in the resources, set up around the level's grid
    // (none when the prefab or its frame component is missing).
    void CreateGridFrame();
    // Hands the level's goal (its focus: the preview target) and its challenges to the scene's goals
    // panel, before the panel starts; nothing without one.
    void HandGoalsToPanel();
    LevelGameMode* CreateGameMode();
    // The race table's tracks of the session's level (kind 1: by episode and level, else by name).
    static int32_t CountRaceTracks(int32_t kind);
    void ResetLevelObjects();
    void RegisterRuntimeObject(TorvoEngine::GameObject* object) { m_runtimeObjects->Add(object); }
    void OnObjectCode(ObjectCodeEvent event);
    void OnApplicationFocus(bool hasFocus);
    // The HUD's pause button, as a lost focus: the pause menu while building or running, unless an ad or
    // an open panel of the screen host holds the screen.
    void PressPause();
    void PlayCompletionSounds();
    void StopThemeSound();
    // The level's theme: the first of the scene's theme objects (kThemeObjects, the third also chosen
    // by m_themeLevel, the last two sharing one theme) picks a reference of the game data's theme
    // sounds; its prefab, when it loads and carries an audio source, becomes the looping theme
    // sound under the level. No theme object and no flag: no theme sound.
    void StartThemeSound();
    static constexpr const char* kThemeObjects[8] = {"Theme1", "Theme2", "Theme3", "Theme4",
                                                     "Theme5", "Theme6", "Theme7", "Theme8"};
    // After `delay` seconds of game time, while a level controller exists: stops the theme sound and
    // makes the prefab's loop object under the level controller the new theme sound.
    void StartDelayedSound(float delay, TorvoEngine::GameObject* prefab);
    rt::Iterator DelayedSoundStart(float delay, TorvoEngine::GameObject* prefab);
    void AddCollected() { ++m_collectedCount; }
    // Reports and collectibles.
    // Analytics reports (LevelReports.cpp): each does nothing while analytics is off and sends its
    // event with a parameter map of its own; "mode" is the session's mode identifier unless given.
    // The level's summary: mode, progress state, edition, total stars.
    void ReportLevelSummary();
    // A run starts: the level's first-play event once per device, then the run event with the part
    // count, the build screen's change count and the vehicle's summary.
    void ReportRunStart();
    void ReportEvent(rt::String* eventName, rt::String* modeText);
    void ReportEventWithTime(rt::String* eventName, rt::String* modeText);
    static void ReportEventWithValue(rt::String* eventName, rt::String* modeText, rt::String* key,
                                     rt::String* value);
    void ReportPartCount();
    void ReportTime();
    // The time with the analytics component's shared values, as three events.
    void ReportTimeA();
    void ReportTimeB();
    void ReportTimeC();
    // The power-ups' use (glue, core component, boost, core attachment: counters B to E), each followed
    // by the offer report of its item code (44 to 47); counter A's use is followed by the special
    // offer's report or item 43's.
    void ReportCounter1Use();
    void ReportCounter2Use();
    void ReportCounter3Use();
    void ReportCounter4Use(bool special);
    void ReportCounter5Use();
    // The offer report of an item code, while the screen host exists.
    static void ReportItemOffer(int32_t itemCode);
    static void ReportSpecialOffer();
    // The vehicle being built's achievements: its part count, and per part-tag category the number of
    // distinct part types carrying the tag (only while the achievement manager exists).
    void ReportVehicleAchievements();
    // Each milestone not seen yet whose condition holds is reported and marked seen, in order.
    void ReportMilestones();
    // A collected dessert: its item event, and the one-time dessert achievement.
    void ReportDessertItem(rt::String* dessertName);
    void ReportDessertAchievement();
    // The number of parts of the vehicle being built (0 without one).
    int32_t GetBuiltPartCount();
    template <class B> static void RegisterReportMethods(B& builder);
    void ShowItemOffer(int32_t itemCode);
    void OnItemOfferClosed();
    // Credits seconds to every objective timer and to the timed objectives.
    void AddTime(float seconds);
    bool HasDoneTimedObjective();
    // The rating text of the level's progress for the reports.
    rt::String* GetProgressStateText();
    // Whether the running vehicle's part of the type is connected to it or near its key part's group.
    bool IsPartNearKeyGroup(int32_t partType);
    // With build option 7: remembers the HUD feature widget's current entry (m_shownPanel), hides the
    // in-game menu and opens the screen host's panel of the argument, OnPanelClosed when it closes.
    void OpenFeaturePanel(rt::String* panel);
    // Building again: the feature widget's entry goes back to the one the panel was opened from.
    void RestoreFeatureEntry();
    void OnOfferClosed();
    void OnPanelClosed();
    void ResumeFromOverlay();
    // Sends command 9 one frame later.
    void SendCommandNextFrame();
    // Sends the command at once: the HUD's buttons name it in their bindings (2 starts the run).
    void SendUICommand(int32_t command);
    // The recording hand-off: the level, the run's time and the level's stored stars go to the
    // recording's metadata (only where recording is supported).
    void SetRecordingMetadata();
    static constexpr const char* kRecordingLevelKey = "level";
    static constexpr const char* kRecordingTimeKey = "time";
    static constexpr const char* kRecordingStarsKey = "stars";
    // Desserts kept between visits: "spot:dessert" pieces joined with ";" under the level's key.
    void OnDessertCollected(DessertCollectedEvent event);
    bool LoadDesserts(TorvoEngine::Transform* spotsParent);
    rt::String* GetDessertKey();
    void WriteDessertSaveText();
    static constexpr const char* kDessertSuffix = "_desserts";

    static constexpr const char* kNoRatingText = "unrated";
    static constexpr const char* kCompletedText = "completed";
    static constexpr const char* kNotCompletedText = "not_completed";
    static constexpr const char* kFirstObjectiveSuffix = "_obj1";
    static constexpr const char* kSecondObjectiveSuffix = "_obj2";
    static constexpr float kKeyGroupDistance = 2.5f;
    static constexpr const char* kResumeAchievement = "achievement_resume";

    // The build grid.
    void SetUpGrid(int32_t width, int32_t rows, int32_t firstColumn, int32_t lastColumn, float x, float y,
                   float z);
    bool IsCellAllowed(int32_t x, int32_t y);
    // Back to building where the running vehicle stands: the build screen and the vehicle being built
    // move under the running vehicle's key part, on the ground below it, shifted to the grid column
    // with the most free cells around (no shift when it ties).
    void MoveBuildAreaToVehicle();
    // The number of grid cells, one column of margin on each side, free of ground colliders when the
    // grid's origin is at (originX, y, z).
    int32_t CountFreeCells(float originX, float y, float z, int32_t groundMask);
    static constexpr float kGroundProbeDistance = 100.0f;
    static constexpr float kGroundClearance = 1.1f;
    static constexpr float kCellProbeRadius = 0.55f;
    // Places the unit's part from the template through the build screen, with the unit's flip or
    // rotation; null when it could not be placed.
    BasePart* PlaceLayoutPart(ContraptionDatasetUnit* unit, BasePart* prefab);
    // Loads a saved layout for the layout intro: input off, the build screen cleared, the key part last.
    void LoadLayout(ContraptionDataset* layout);
    // The layout intro of a layout text asset (an empty layout when the asset cannot be read).
    void LoadLayoutAsset(TorvoEngine::TextAsset* layout);
    // The animation state of the HUD's intro animator that the layout intro starts, and its time.
    static constexpr const char* kIntroAnimationState = "LayoutIntro";
    static constexpr float kIntroAnimationTime = 0.2f;
    static void MoveKeyPartLast(ContraptionDataset* dataset);
    void UpdateLayoutIntro();
    // Quadratic ease in and out: time t of duration d from b by the change c.
    static float EaseInOutQuad(float t, float b, float c, float d);
    // The Catmull-Rom point at u (0 to 1) over the points, ends clamped.
    static TorvoEngine::Vector3 CatmullRom(rt::List<TorvoEngine::Vector3>* points, float u);
    // The intro's pointer figure between the screen's right edge and the grid's top right corner on
    // the HUD.
    void MoveIntroFigure(float t, float flight, bool flyingIn);
    static constexpr const char* kIntroFigureName = "IntroPointer";
    static constexpr float kTrailInterval = 0.125f;
    // The figure's end at the grid's top right corner, as the HUD's camera sees it.
    TorvoEngine::Vector3 IntroFigureEnd();
    // While the figure flies: every kTrailInterval of m_introTick the game data's trail effect goes
    // under the figure.
    void AdvanceIntroTrail(float deltaTime);
    // The prefab's particle effect at the point through the level's effect pools; nothing without
    // the prefab, its particle system or the pools.
    static void SpawnIntroEffect(TorvoEngine::GameObject* prefab, TorvoEngine::Vector3 at);
    // The distance between two neighbouring cells on the HUD (1 without a build screen).
    float HudCellSize();
    // A copy of the part's visual child at kParkedCopyPosition, unrotated, with the scale (null for a
    // part without one).
    static TorvoEngine::GameObject* CopyPartVisual(BasePart* part, float scale);
    // The layout intro's flying copy of the unit's part: from the entry's panel item to the unit's
    // cell on the HUD along a Catmull-Rom path, eased over kPartFlightTime.
    void MoveLayoutCopy(ContraptionDatasetUnit* unit);
    // The placed part's after-placement step (the part class's own when it has one), the parts
    // around its cell refreshed and the game data's placement effect in front of the cell.
    void FinishLayoutPlacement(ContraptionDatasetUnit* unit, BasePart* placed);
    static constexpr float kParkedCopyPosition = 1000.0f;
    static constexpr float kPartFlightTime = 0.2f;
    static constexpr const char* kAfterPlacementMethod = "OnPartSelected";
    void UpdateStockIntro();
    // The stock intro's root in front of the main camera, scaled by its size, holding the game data's
    // presenter (when it has one).
    void ShowStockIntroPresenter();
    // The granted entry's copy in front of the camera; after kDemoFlightStart it flies into the
    // entry type's panel item.
    void MoveStockIntroCopy(PartStockEntry* entry);
    void DestroyMovingCopy();
    static constexpr const char* kStockIntroRootName = "StockIntro";
    static constexpr const char* kMovingCopyName = "IntroPart";
    static constexpr float kDemoWait = 0.6f;
    static constexpr float kDemoEntryTime = 1.25f;
    static constexpr float kDemoFlightStart = 0.75f;
    static constexpr float kDemoFlightTime = 0.5f;
    static constexpr float kDemoRootScale = 0.15f;
    static constexpr float kDemoRootLifetime = 1.0f;
    // The snapshot state: the in-game menu's toggle object goes off while the level camera takes a
    // picture; once it is taken (at once when the camera cannot take one) the toggle object comes
    // back and the level resumes.
    void TakeSnapshot();
    // Editor only: the line from the construction spot to the preview target and the boxes of the
    // build and preview view settings around them.
    void OnDrawGizmos();
    void OnSnapshotTaken();
    rt::Iterator SnapshotSkipped();

    // Counts of part types.
    int32_t GetPartCount(int32_t partType);
    bool get_AllowsPart36() { return !m_stockIntroLevel && GetPartCount(36) > 0; }
    bool get_AllowsPart42() { return !m_stockIntroLevel && GetPartCount(42) > 0; }
    bool HasPartType36() { return get_AllowsPart36(); }
    bool RequiresType36Part() { return get_AllowsPart36(); }
    bool RequiresType42Part() { return get_AllowsPart42(); }
    bool get_RequiresNeighbourSupport() { return m_requiresNeighbourSupport; }
    void set_RequiresNeighbourSupport(bool value) { m_requiresNeighbourSupport = value; }

    // Steps of the level that the mode object calls by role. Each does the least its role says: the
    // view steps and the result, restart, stop, retry and closing steps are counted for the screens
    // that come with the level's result flow; a notice keeps its text; the result step records the
    // completion on the completed flag.
    void RunViewSteps() { ++m_viewStepCount; }
    void RecordResult() { ++m_resultStepCount; }
    void RunRestartStep() { ++m_restartStepCount; }
    void RunStopStep() { ++m_stopStepCount; }
    void RunRetryStep() { ++m_retryStepCount; }
    void RunClosingStep() { ++m_closingStepCount; }
    void SendNotice(rt::String* text, rt::String* modeIdentifier)
    {
        ++m_noticeCount;
        m_lastNotice = text;
        m_lastNoticeMode = modeIdentifier;
    }
    // The vehicle being built had a glued part, or the running copy has power output, as a run starts:
    // counted, and reported as the use of the glue or the boost.
    void NoteGluedPart();
    void NotePowerOutput();
    // A core power-up came off the vehicle being built as a run starts: counted, and reported as the
    // use of the core component or the core attachment (the one still on the vehicle).
    void NotePowerUpTaken();
    // The camera's focus on an object of the level (the least of it: the object is remembered).
    void FocusObject(TorvoEngine::GameObject* object) { m_focusedObject = object; }
    void FocusMarker() { FocusObject(m_markerObject); }
    // The entry of the reveal list at the index; nothing outside the list.
    void FocusRevealEntry(int32_t index)
    {
        if (m_revealList != nullptr && index >= 0 && index < m_revealList->get_Count())
            FocusObject(m_revealList->get_Item(index));
    }
    // The marker's object shows while its flag is set.
    void RefreshMarker()
    {
        if (TorvoEngine::Object::op_Implicit(m_markerObject))
            m_markerObject->SetActive(m_markerFlag);
    }
    void OpenDialog(int32_t id) { m_openedDialog = id; }
    bool HasPartType42() { return get_AllowsPart42(); }

    // Goals: forwarded to the mode object.
    bool OnPartReachedGoal(int32_t partType);
    bool IsGoalComplete();
    void CompleteLevel();

    // Through the mode object.
    Contraption* get_ContraptionProto();
    Contraption* get_ContraptionRunning();
    // The running vehicle has a part of the type (false before a run starts).
    bool HasConnectedPart(int32_t partType);
    TorvoEngine::Vector3 get_ModeOffset();
    TorvoEngine::Vector3 get_PreviewTargetOffset();
    TorvoEngine::Vector3 get_BuildViewOffset();
    rt::Object* get_CameraLimits();
    rt::Object* get_CellPrefab();
    rt::Object* get_LevelObject();
    rt::List<rt::Object*>* get_ModeList();
    rt::List<int32_t>* get_GridMask();
    bool get_CounterSlot1Enabled() { return CounterSlotEnabled(m_counterSlot1Enabled); }
    bool get_CounterSlot2Enabled() { return CounterSlotEnabled(m_counterSlot2Enabled); }
    bool get_CounterSlot3Enabled() { return CounterSlotEnabled(m_counterSlot3Enabled); }
    bool get_CounterSlot4Enabled();
    static TorvoEngine::Transform* FindPreviewTarget();
    int32_t GetLevelNumber();
    TorvoEngine::MonoBehaviour* get_CameraController() { return LevelCameraLink::s_controller; }

    // Plain accessors.
    bool get_PartRuleFlag() { return m_partRuleFlag; }
    BuildModeController* get_BuildModeController() { return m_buildModeController; }
    TorvoEngine::Component* get_GridFrame() { return m_gridFrame; }
    bool get_RunTimerStarted() { return m_runTimerStarted; }
    void set_RunTimerStarted(bool value) { m_runTimerStarted = value; }
    float get_AddedTime() { return m_addedTime; }
    void set_AddedTime(float value) { m_addedTime = value; }
    float get_FloatE() { return m_floatE; }
    void set_FloatE(float value) { m_floatE = value; }
    float get_ObjectiveTime() { return m_objectiveTime; }
    void set_ObjectiveTime(float value) { m_objectiveTime = value; }
    rt::List<float>* get_ObjectiveTimers() { return m_objectiveTimers; }
    void set_ObjectiveTimers(rt::List<float>* value) { m_objectiveTimers = value; }
    float get_CompletionTime() { return m_completionTime; }
    void set_CompletionTime(float value) { m_completionTime = value; }
    bool get_Completed() { return m_completed; }
    void set_Completed(bool value) { m_completed = value; }
    int32_t get_GridRows() { return m_gridRows; }
    int32_t get_GridWidth() { return m_gridWidth; }
    int32_t get_GridMinColumn() { return m_gridMinColumn; }
    int32_t get_GridMaxColumn() { return m_gridMaxColumn; }
    TorvoEngine::Vector3 get_BuildViewPoint() { return m_buildViewPoint; }
    void set_BuildViewPoint(TorvoEngine::Vector3 value) { m_buildViewPoint = value; }
    TorvoEngine::Vector3 get_ConstructionPosition() { return m_constructionPosition; }
    bool get_FlagC() { return m_flagC; }
    rt::List<LevelChallenge*>* get_Objectives() { return m_objectives; }
    void set_Objectives(rt::List<LevelChallenge*>* value) { m_objectives = value; }
    InGameMenu* get_InGameMenu() { return m_inGameMenu; }
    rt::Dictionary<rt::String*, rt::String*>* get_SavedPositions() { return m_savedPositions; }
    rt::HashSet<int32_t>* get_AchievedGoals() { return m_achievedGoals; }
    rt::List<rt::Object*>* get_DemoEntries() { return m_demoEntries; }
    void set_DemoEntries(rt::List<rt::Object*>* value) { m_demoEntries = value; }
    float get_DemoTimer() { return m_demoTimer; }
    void set_DemoTimer(float value) { m_demoTimer = value; }
    int32_t get_DemoIndex() { return m_demoIndex; }
    void set_DemoIndex(int32_t value) { m_demoIndex = value; }
    bool get_FastIntro() { return m_fastIntro; }
    void set_FastIntro(bool value) { m_fastIntro = value; }
    bool get_FlagD() { return m_flagD; }
    void set_FlagD(bool value) { m_flagD = value; }
    bool get_FlagA() { return m_flagA; }
    void set_FlagA(bool value) { m_flagA = value; }
    bool get_FlagB() { return m_flagB; }
    void set_FlagB(bool value) { m_flagB = value; }
    int32_t get_LayoutIndex() { return m_layoutIndex; }
    void set_LayoutIndex(int32_t value) { m_layoutIndex = value; }
    TorvoEngine::Vector3 get_RunStartPoint() { return m_runStartPoint; }
    void set_RunStartPoint(TorvoEngine::Vector3 value) { m_runStartPoint = value; }
    int32_t get_ReplayFlag() { return m_replayFlag; }
    void set_ReplayFlag(int32_t value) { m_replayFlag = value; }
    LevelGameMode* get_GameModeData() { return m_gameMode; }
    static int32_t get_CakeRaceRequested() { return s_cakeRaceRequested; }
    static void set_CakeRaceRequested(int32_t value) { s_cakeRaceRequested = value; }
    // The hub-start value is the cake-race request under the hub's name for it.
    static int32_t get_StartedFromHub() { return s_cakeRaceRequested; }
    static void set_StartedFromHub(int32_t value) { s_cakeRaceRequested = value; }
    rt::List<TorvoEngine::GameObject*>* get_TrackedObjects() { return m_liveCopies; }
    TorvoEngine::GameObject* GetModePage() { return m_storyPage; }
    rt::List<ScoredObject*>* get_ScoredObjects() { return m_scoredObjects; }
    rt::List<int32_t>* get_Scores() { return m_scores; }
    int32_t get_BestScore() { return m_bestScore; }
    void set_BestScore(int32_t value) { m_bestScore = value; }
    float get_ScoreThreshold() { return m_scoreThreshold; }
    void set_ScoreThreshold(float value) { m_scoreThreshold = value; }

    static void RegisterClass(rt::Image* image);

private:
    void ReportSharedTime(const char* eventName);
    void ReportCounterUse(const char* eventName, int32_t counter);
    bool CounterSlotEnabled(bool flag);
    // The mode object, or null after logging the missing mode once.
    LevelGameMode* Mode();
};
