// The game's one persistent flow object: the current game mode, the player's selection (episode,
// level list, level, or a level of the two stand-alone sets) and the scene to return to. It is the
// only place that asks for scene changes, and it answers where in the game the player is: the next
// level, the page bonus rules, the current level's name. A new mode applies when the scene being left
// is unloaded; a level request outside the level list logs a line and changes nothing.
#pragma once

#include "engine/scripting/api/core/SceneManagement.h"
#include "game/core/Events.h"
#include "game/core/Singleton.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/List.h"

struct GameData;
struct EpisodeView;
struct LevelSelectScreen;
struct LevelReference;
struct LevelComponent;
struct EpisodeRecord;
struct LevelSetCollection;
struct LevelPackScreen;

// The game modes (which kind of scene is showing).
enum class GameMode : int32_t
{
    None = 0,
    FixedScene1 = 1,
    Home = 2,
    NamedScene = 3,
    Level = 4,
    SceneLevel = 5,
    FixedScene6 = 6,
    AlternateLevel = 7,
    EditorScene8 = 8,
    LevelSetASelect = 9,
    FixedScene10 = 10,
    FixedScene11 = 11,
    FixedScene12 = 12,
};

// A value the game keeps per mode identifier, and the list of them the session holds.
struct ModeSetting : rt::Object
{
    rt::String* m_identifier;
    rt::Object* m_value;

    void Ctor(rt::String* identifier, rt::Object* value);
};

struct ModeSettingList : rt::Object
{
    rt::List<ModeSetting*>* m_settings;

    void Ctor();
};

struct GameSession : Singleton<GameSession>
{
    GameData* m_gameData;
    ModeSettingList* m_modeSettings;
    int32_t m_previousMode;
    int32_t m_mode;
    int32_t m_pendingMode;
    // The entry the second mode's scene opens on (the argument of LoadSecondModeScene).
    int32_t m_secondModeEntry;
    int32_t m_levelIndex;
    int32_t m_episodeIndex;
    int32_t m_bonusLevelsUnlocked;
    int32_t m_levelKind;
    rt::String* m_setBLevelName;
    rt::String* m_setALevelName;
    rt::String* m_currentLevelName;
    rt::String* m_returnScene;
    rt::List<LevelReference*>* m_levels;
    rt::Object* m_setBProvider;
    rt::List<int32_t>* m_pageStarRequirements;
    rt::String* m_episodeSceneA;
    rt::String* m_episodeSceneB;
    rt::String* m_episodeSceneC;
    bool m_endSceneFlag;
    bool m_levelJumpPending;
    int32_t m_levelJumpIndex;
    bool m_recordingStarted;
    int32_t m_pageCoverCount;
    int32_t m_midScenePage;
    // The pack screen the player picks packs on (its scene is the return scene), and the pack opened last.
    LevelPackScreen* m_packScreen;
    rt::String* m_openPackId;

    void Ctor();
    void Awake();
    void OnDestroy();
    rt::Iterator Start();

    // Accessors.
    GameData* get_GameData() { return m_gameData; }
    static bool HasGameData();
    int32_t get_Mode() { return m_mode; }
    bool get_IsMode4() { return m_mode == 4; }
    int32_t get_PreviousMode() { return m_previousMode; }
    int32_t get_LevelKind() { return m_levelKind; }
    rt::String* get_ReturnScene() { return m_returnScene; }
    int32_t get_SubIndex() { return m_episodeIndex; }
    int32_t get_LevelIndex() { return m_levelIndex; }
    int32_t GetLevelCount();
    rt::String* get_EpisodeSceneA() { return m_episodeSceneA; }
    rt::String* get_EpisodeSceneB() { return m_episodeSceneB; }
    rt::String* get_EpisodeSceneC() { return m_episodeSceneC; }
    bool get_EndSceneFlag() { return m_endSceneFlag; }
    bool get_RecordingStarted() { return m_recordingStarted; }
    void set_RecordingStarted(bool started) { m_recordingStarted = started; }

    // Scene requests.
    void LoadMode1Scene(bool placeInFront);
    void LoadFixedScene(bool placeInFront);
    void LoadNamedScene(rt::String* name, bool placeInFront);
    void ReloadActiveScene(bool placeInFront);
    void StartLevel(int32_t index);
    void LoadMode10Scene(bool placeInFront);
    void LoadMode11Scene(bool placeInFront);
    void StartLevelInScene(LevelReference* entry, rt::String* scene);
    void StartPageBonusInScene(rt::String* scene);
    void StartLevelByName(rt::String* name);
    void StartLevelEntry(LevelReference* entry);
    void StartLevelByNameIndex(rt::String* name);
    void StartSetALevel(rt::String* name);
    void StartSetBLevel(rt::String* name);
    void StartSetALevelFromList(rt::String* name);
    void ReloadLevelScene();
    void ReturnToHome();
    // The level list the current level was picked on (the return scene; the home scene without one):
    // the list's page is stored as `position` and the list's scene loads.
    void OpenLevelList(int32_t position);
    void LoadSetASelect();
    void LoadEpisodeSceneA();
    void LoadEpisodeSceneB();
    void LoadEpisodeSceneC(bool flag);
    void LoadMode12Scene(bool placeInFront);
    // The cake race's hub scene (mode 12); the loading screen stands in front of the camera when asked.
    void LoadCakeRaceHub(bool placeInFront);
    void LoadNamedSceneThenLevel(rt::String* name, int32_t index);
    // The title's continue: the game time runs again, the continue setting is set and the home scene
    // loads with kind 2.
    static constexpr const char* kContinueSetting = "continue_requested";
    void Continue();
    void LoadMode6Scene();
    // The second mode's scene (kind 12), opening on `entry`.
    void LoadSecondModeScene(int32_t entry);
    void StartNextLevel();
    void StartNextLevelDirect();
    void QuitGame();
    // A pack's level leads on into the episodes: the pack opened names a level of an episode (its id is
    // that level's name), and the level after it there (past a fifth level) is the next one to play when
    // it is unlocked, or once the pack's own level is completed. False, with nothing written, outside a
    // pack's level or without such a level.
    bool FindEpisodeLevelAfterPack(int32_t* episodeIndex, int32_t* levelIndex);
    // Plays on in the episode from a pack's level: the session takes the episode's level list (kind 1,
    // its level selection the scene to return to) and starts that level.
    void ContinueInEpisode(int32_t episodeIndex, int32_t levelIndex);

    // Selection.
    void SelectEpisode(EpisodeView* view);
    // The selection of a level-selection screen: its episode, level and row-requirement lists and its
    // three scene names (start, mid, end), and the number of page covers it shows.
    void CacheLevelSelection(LevelSelectScreen* screen);
    int32_t get_PageCoverCount() { return m_pageCoverCount; }
    // The cached scenes of the selection: start (A), mid (B, with the page it follows) and end (C).
    void PlayStartScene() { LoadEpisodeSceneA(); }
    void PlayMidScene(int32_t page);
    void PlayEndScene() { LoadEpisodeSceneC(false); }
    // A level entry of the list after a scene: the level's index and name are stored, the scene loads.
    void PlaySceneThenLevel(LevelReference* entry, rt::String* scene) { StartLevelInScene(entry, scene); }
    // The other scene of the menus (the workshop); a nonzero value places it in front.
    void OpenOtherScene(int32_t value);
    void SelectSetA();
    void SelectSetB(rt::Object* provider);
    // The pack screen's start: its scene becomes the return scene, the screen is remembered, level kind 2.
    void RememberPackScreen(LevelPackScreen* screen);
    // A selection screen's start: the active scene becomes the return scene, level kind 3.
    void RememberActiveScene();
    // Opens a pack: its identifier and its level name (through the remembered pack screen; the default
    // level name without one) are kept and the level scene loads (mode 4).
    void OpenPack(rt::String* packId);
    // Opens a pack of the pack selection: its identifier and level name are kept, level kind 3, and the
    // packs' level selection loads in mode 4.
    void OpenLevelPack(rt::String* packId, rt::String* levelName);
    void ClearEpisode();
    void SelectLevelFromActiveScene();
    // A level scene opened directly, as its level manager sees it (whose two kind flags choose set B,
    // an episode, or set A): the session becomes that level's, found by the current level name.
    void SelectLevelOfOpenedScene(bool setBLevel, bool setALevel);

    // Queries.
    rt::String* GetCurrentLevelName();
    // The leaderboard of the current level's entry in the session's level list; the empty text when
    // the entry has none (or there is no entry at the level index).
    rt::String* GetLeaderboardId();
    // The value of the first mode setting of the current mode identifier; null when none.
    rt::Object* FindModeSetting();
    // The unlock key paired with the current mode identifier: its mode setting when that is a text,
    // else the empty text.
    rt::String* GetUnlockKeyForMode();
    // The screen name analytics reports for the current mode.
    rt::String* GetAnalyticsScreenName();
    // The player's chosen prefab (stored name; the default one without a name or when it is missing),
    // instantiated at (0, 0, 10).
    TorvoEngine::GameObject* InstantiateStoredChoicePrefab();
    rt::String* GetModeIdentifier();
    // A progress-key prefix: the mode identifier in mode 4, else a random number as text.
    rt::String* GetMode4TextOrRandom();
    rt::String* GetEpisodeIdentifier();
    rt::String* GetNextSetALevelName();
    bool IsLevelListFull();
    bool IsEpisodeCompleteThreeStarred();
    bool AreAllBonusLevelsThreeStarred();
    rt::String* GetLevelNumberText();
    int32_t GetNextLevelIndex();
    int32_t GetPageBonusLevelIndex();
    LevelReference* GetPageBonusLevel();
    bool IsPageBonusOpen();
    bool IsSpecialBonusLevel();
    bool IsEpisodeSpecialLevel();
    bool IsLastLevel();
    bool HasNextLevel();
    bool HasEpisodeEndScene();
    bool AreAllLevelsThreeStarred();
    LevelComponent* LoadLevelPrefab();
    bool IsEpisodeMusicOverridden();
    TorvoEngine::GameObject* GetMusicA();
    TorvoEngine::GameObject* GetMusicB();
    bool GetEpisodeValue();
    static int32_t StarsOf(rt::String* levelName);

    // The mode hand-over of the scene road (the scene loader and its marker only).
    void BeginModeChange(int32_t newMode);
    void ApplyPendingMode();
    void ResumePendingLevelJump();
    void ReleaseUnusedAssets(TorvoEngine::SceneManagement::Scene scene,
                             TorvoEngine::SceneManagement::LoadSceneMode mode);
    void OnUICommand(UICommandEvent event);
    void OnAssetBundlesReady();

    static void RegisterClass(rt::Image* image);

private:
    void Request(rt::String* scene, int32_t mode, bool placeInFront, bool restoreInput);
    bool LevelInRange(int32_t index);
    EpisodeRecord* SelectedEpisode();
    EpisodeRecord* EpisodeNamed(rt::String* name);
    LevelSetCollection* SetA();
    LevelSetCollection* SetB();
    bool EntriesThreeStarred(int32_t first, int32_t step);
};
