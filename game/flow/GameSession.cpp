/*
 * Holds the player's place in the game across scene loads: the mode, the kind of level, the level
 * list and the scene to go back to. A selection method fills these fields first; a start method
 * then picks a level and hands a scene and a mode to SceneLoader through Request. The new mode
 * reaches m_mode later, by way of BeginModeChange and ApplyPendingMode. The queries and
 * LoadLevelPrefab read the same fields and mostly branch on m_levelKind: 1 is an episode level, 2
 * a set B level and 3 a set A level.
 */
#include "game/flow/GameSession.h"
#include "game/vehicle/screens/LevelSelectScreen.h"

#include <climits>
#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/events/EngineEvents.h"
#include "engine/scripting/api/math/Random.h"
#include "game/audio/GameAudioSettings.h"
#include "game/audio/PlayCounter.h"
#include "game/core/EventManager.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/AssetBundleManager.h"
#include "game/flow/EpisodeRecord.h"
#include "game/flow/FlowConstants.h"
#include "game/flow/GameTime.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelNeighbours.h"
#include "game/render/level/LevelDataHelper.h"
#include "game/render/level/LevelReference.h"
#include "game/render/level/LevelUnlocks.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/GameData.h"
#include "game/ui/SceneLoader.h"
#include "game/ui/SetBProvider.h"
#include "game/ui/menus/LevelPackScreen.h"
#include "game/ui/UserSettings.h"
#include "game/vehicle/screens/EpisodeView.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace
{
namespace TE = TorvoEngine;
namespace SM = TorvoEngine::SceneManagement;
constexpr int32_t kLocalFlag = 1;
using SessionSceneLoadedAction = TE::EngineActionOf<SM::Scene, SM::LoadSceneMode>;

rt::String* Str(const char* text)
{
    return rt::StringNew(text);
}
rt::String* SessionSceneName()
{
    return SM::SceneManager::GetActiveScene().get_name();
}
// A null scene name matches nothing, so it can be tested without a check by the caller.
bool SceneIs(rt::String* text, const char* expected)
{
    return text != nullptr && rt::StringToUtf8(text) == expected;
}
} // namespace

// Names start empty and the lists exist from the start, so before any selection GetLevelCount
// gives 0, LevelInRange refuses every index and OpenLevelList goes home.
void GameSession::Ctor()
{
    Singleton::Ctor();
    m_setBLevelName = m_setALevelName = Str("");
    m_currentLevelName = Str("");
    m_returnScene = Str("");
    m_levels = rt::NewObject<rt::List<LevelReference*>>();
    m_pageStarRequirements = rt::NewObject<rt::List<int32_t>>();
    m_episodeSceneA = m_episodeSceneB = m_episodeSceneC = Str("");
}

// Copes with a missing session as well as missing game data, so it can be asked before the session
// exists.
bool GameSession::HasGameData()
{
    GameSession* session = get_Instance();
    return session != nullptr && !TE::Object::RtIsNull(session->m_gameData);
}

void GameSession::Awake()
{
    rt::Frame frame;
    SetAsPersistentInstance();
    // The bundles may be ready before this object wakes. The handler is then called directly, as
    // waiting for the event could mean waiting for one that has already been sent.
    if (GameAssetBundleManager::s_isReady)
        OnAssetBundlesReady();
    else
        rt::EventAdd(GameAssetBundleManager::OnBundlesReady,
                     rt::NewDelegate<GameAction, &GameSession::OnAssetBundlesReady>(this));
    // In the editor, play can begin in any scene without a request having set the mode, so the
    // mode is derived from the active scene's name.
    if (TE::Application::get_isEditor())
    {
        rt::String* scene = SessionSceneName();
        const std::pair<const char*, int32_t> modes[] = {
            {game::kSceneMode1, 1},      {game::kSceneHome, 2},    {game::kSceneEditor8, 8},
            {game::kSceneSetASelect, 9}, {game::kSceneMode10, 10}, {game::kSceneMode11, 11},
            {game::kSceneMode12, 12}};
        bool matched = false;
        for (auto [name, mode] : modes)
            if (!matched && SceneIs(scene, name))
            {
                m_mode = mode;
                matched = true;
            }
        // A scene outside the table may be a level opened on its own; its contents decide the
        // level fields.
        if (!matched)
            SelectLevelFromActiveScene();
    }
    // Each handler added from here on has its removal in OnDestroy; a new one needs the same, or
    // it would be called on a destroyed session.
    EventManager::AddListener<UICommandEvent>(
        rt::NewDelegate<EventManager::EventHandler<UICommandEvent>, &GameSession::OnUICommand>(this));
    SM::SceneManager::add_sceneLoaded(
        rt::NewDelegate<SessionSceneLoadedAction, &GameSession::ReleaseUnusedAssets>(this));
}

// The delegates are built anew, so removal relies on two delegates being equal when they have the
// same target and method.
void GameSession::OnDestroy()
{
    rt::Frame frame;
    EventManager::RemoveListener<UICommandEvent>(
        rt::NewDelegate<EventManager::EventHandler<UICommandEvent>, &GameSession::OnUICommand>(this));
    SM::SceneManager::remove_sceneLoaded(
        rt::NewDelegate<SessionSceneLoadedAction, &GameSession::ReleaseUnusedAssets>(this));
    // Awake subscribes to this event only when the bundles were not ready, so there may be nothing
    // to remove here.
    rt::EventRemove(GameAssetBundleManager::OnBundlesReady,
                    rt::NewDelegate<GameAction, &GameSession::OnAssetBundlesReady>(this));
}

// Runs as a coroutine that yields once per frame until the asset bundles are ready, so the event
// below cannot reach listeners before that.
rt::Iterator GameSession::Start()
{
    while (!GameAssetBundleManager::s_isReady)
        co_yield nullptr;
    // In the editor the mode came from the scene name in Awake and not through a mode change, so
    // listeners are told of it here.
    if (TE::Application::get_isEditor())
        EventManager::Send<ModeChangedEvent>(ModeChangedEvent{0, m_mode, Str("")});
}

// Runs either directly from Awake or later from the event. Without game data or audio settings
// there is nothing to resolve and it returns quietly.
void GameSession::OnAssetBundlesReady()
{
    rt::Frame frame;
    if (!TE::Object::RtIsNull(m_gameData))
        if (GameAudioSettings* audio = m_gameData->get_AudioSettings())
            audio->ResolveReferences();
}

// Reads the episode at m_episodeIndex whatever the level kind is, so the index must point at an
// existing episode: SelectedEpisode gives null for any other.
bool GameSession::IsEpisodeMusicOverridden()
{
    return TE::Deref(SelectedEpisode())->get_MusicOverride();
}

bool GameSession::GetEpisodeValue()
{
    return TE::Deref(SelectedEpisode())->get_Flag();
}

// Only an episode level has music of its own; set levels take the default of the audio settings.
// The override flag is not looked at here. GetMusicB chooses in the same way.
TE::GameObject* GameSession::GetMusicA()
{
    if (m_levelKind == 1)
        return TE::Deref(TE::Deref(SelectedEpisode())->get_MusicA())->Load<TE::GameObject>();
    return TE::Deref(TE::Deref(TE::Deref(m_gameData)->get_AudioSettings())->get_DefaultMusicA())
        ->Load<TE::GameObject>();
}

TE::GameObject* GameSession::GetMusicB()
{
    if (m_levelKind == 1)
        return TE::Deref(TE::Deref(SelectedEpisode())->get_MusicB())->Load<TE::GameObject>();
    return TE::Deref(TE::Deref(TE::Deref(m_gameData)->get_AudioSettings())->get_DefaultMusicB())
        ->Load<TE::GameObject>();
}

int32_t GameSession::GetLevelCount()
{
    return TE::Deref(m_levels)->get_Count();
}

// --- Scene requests ---------------------------------------------------------------------------------------

void GameSession::Request(rt::String* scene, int32_t mode, bool placeInFront, bool restoreInput)
{
    // The mode is only passed on. m_mode keeps its old value until ApplyPendingMode runs, so a
    // query made straight after a request still answers for the old mode.
    TE::Deref(SceneLoader::get_Instance())->LoadScene(scene, mode, placeInFront, restoreInput);
}

// Used as a guard before state is changed. A refusal also writes a log line, even where the caller
// merely skips a step, as StartNextLevel does.
bool GameSession::LevelInRange(int32_t index)
{
    if (index >= 0 && index < GetLevelCount())
        return true;
    TE::Debug::Log(rt::StringConcat(Str(game::kLogLevelOutOfRange), Str(std::to_string(index).c_str())));
    return false;
}

void GameSession::LoadMode1Scene(bool placeInFront)
{
    Request(Str(game::kSceneMode1), 1, placeInFront, true);
}
void GameSession::LoadFixedScene(bool placeInFront)
{
    Request(Str(game::kSceneHome), 2, placeInFront, true);
}
void GameSession::LoadNamedScene(rt::String* name, bool placeInFront)
{
    Request(name, 3, placeInFront, true);
}
// Stores the scene's name in the progress data before asking for the same scene again, and keeps
// the current mode.
void GameSession::ReloadActiveScene(bool placeInFront)
{
    rt::String* scene = SessionSceneName();
    GameProgress::SetString(Str(game::kRetrySceneKey), scene, kLocalFlag);
    Request(scene, m_mode, placeInFront, true);
}
void GameSession::StartLevel(int32_t index)
{
    // The index is checked before anything is written: a request past the list changes nothing.
    if (!LevelInRange(index))
        return;
    // The level scene is shared by all levels: LoadLevelPrefab later finds the level by this index
    // and by m_levelKind, which stays as the selection left it.
    m_levelIndex = index;
    m_currentLevelName = TE::Deref(m_levels->get_Item(index))->get_LevelName();
    Request(Str(game::kSceneLevel), 4, true, true);
}
void GameSession::LoadMode10Scene(bool placeInFront)
{
    Request(Str(game::kSceneMode10), 10, placeInFront, true);
}
void GameSession::LoadMode11Scene(bool placeInFront)
{
    Request(Str(game::kSceneMode11), 11, placeInFront, true);
}
// An entry that is not in the current list gets index -1 from IndexOf, which the range check
// refuses, so it changes nothing.
void GameSession::StartLevelInScene(LevelReference* entry, rt::String* scene)
{
    const int32_t index = TE::Deref(m_levels)->IndexOf(entry);
    if (!LevelInRange(index))
        return;
    m_levelIndex = index;
    m_currentLevelName = TE::Deref(entry)->get_LevelName();
    Request(scene, 5, true, true);
}
// Moves the index to the last slot of the current page of five, from 7 to 9 for instance, and uses
// the scene's name as the level name.
void GameSession::StartPageBonusInScene(rt::String* scene)
{
    m_levelIndex = GetPageBonusLevelIndex();
    m_currentLevelName = scene;
    Request(scene, 4, true, true);
}
// The first entry with the name wins and null entries are passed over. The search covers only the
// current list, so an episode must have been selected before.
void GameSession::StartLevelByName(rt::String* name)
{
    for (int32_t i = 0; i < GetLevelCount(); ++i)
        if (LevelReference* entry = m_levels->get_Item(i);
            entry != nullptr && rt::StringEquals(entry->get_LevelName(), name))
        {
            StartLevel(i);
            return;
        }
    TE::Debug::Log(rt::StringConcat(Str(game::kLogLevelOutOfRange), name));
}
// An episode with the alternate-scene flag opens its levels in a scene and mode of their own; the
// levels of other episodes go through the search by name.
void GameSession::StartLevelEntry(LevelReference* entry)
{
    rt::Frame frame;
    // A null entry is dealt with here, before it is used to change any field.
    TE::Deref(entry);
    EpisodeRecord* episode = SelectedEpisode();
    // This needs a valid m_episodeIndex, since SelectedEpisode gives null outside the episode
    // list.
    if (TE::Deref(episode)->get_AlternateScene())
    {
        const int32_t index = TE::Deref(m_levels)->IndexOf(entry);
        if (!LevelInRange(index))
            return;
        m_levelIndex = index;
        m_currentLevelName = entry->get_LevelName();
        Request(Str(game::kSceneAlternateLevel), 7, true, true);
        return;
    }
    StartLevelByNameIndex(entry->get_LevelName());
}

void GameSession::StartLevelByNameIndex(rt::String* name)
{
    StartLevelByName(name);
}

// Two names are kept: m_setALevelName is the record's key, by which later lookups find the record
// again, and m_currentLevelName is the level name inside it.
void GameSession::StartSetALevel(rt::String* name)
{
    // The record is looked up before anything is written: an unknown name changes nothing.
    LevelSetRecord* record = TE::Deref(SetA())->FindRecord(name);
    if (record == nullptr)
    {
        TE::Debug::Log(rt::StringConcat(Str(game::kLogNoSetLevel), name));
        return;
    }
    m_setALevelName = name;
    m_currentLevelName = record->get_LevelName();
    // The kind is set here, so this start works without SelectSetA before it. LoadLevelPrefab
    // needs it to search set A and not the episode list.
    m_levelKind = 3;
    Request(Str(game::kSceneLevel), 4, true, true);
}

void GameSession::StartSetBLevel(rt::String* name)
{
    // A provider given to SelectSetB takes precedence over the game data's set. The cast gives
    // null for no provider or one of another type, and the lookup in the game data follows.
    if (auto* provider = rt::As<SetBProvider>(m_setBProvider))
    {
        // The kind is not set on this path: SelectSetB, which stored the provider, has set it to 2
        // already.
        m_setBLevelName = name;
        m_currentLevelName = provider->GetLevelName(name);
        Request(Str(game::kSceneLevel), 4, true, true);
        return;
    }
    LevelSetRecord* record = TE::Deref(SetB())->FindRecord(name);
    if (record == nullptr)
    {
        TE::Debug::Log(rt::StringConcat(Str(game::kLogNoSetLevel), name));
        return;
    }
    // As with set A, the key and the level name are written only after the record is found.
    m_setBLevelName = name;
    m_currentLevelName = record->get_LevelName();
    m_levelKind = 2;
    Request(Str(game::kSceneLevel), 4, true, true);
}

void GameSession::StartSetALevelFromList(rt::String* name)
{
    m_setALevelName = name;
    if (LevelSetRecord* record = TE::Deref(SetA())->FindRecord(name))
    {
        m_currentLevelName = record->get_LevelName();
        // The return scene becomes the set A selection scene, so that OpenLevelList leads back
        // there after the level.
        m_returnScene = Str(game::kSceneSetASelect);
        m_levelKind = 3;
    }
    Request(Str(game::kSceneLevel), 4, true, true);
}

// No field is changed, so the scene comes back with the level that the index, kind and names
// already describe.
void GameSession::ReloadLevelScene()
{
    Request(Str(game::kSceneLevel), 4, true, true);
}
void GameSession::ReturnToHome()
{
    // The pause is lifted before leaving, so the next scene does not begin with the game paused.
    GameTime::SetPaused(false);
    UserSettings::SetBool(Str(game::kReturnedHomeKey), true);
    Request(Str(game::kSceneHome), 2, true, true);
}
void GameSession::OpenLevelList(int32_t position)
{
    GameTime::SetPaused(false);
    // The return scene is empty before the first selection and null after ClearEpisode; in both
    // cases the home scene takes the place of a level list.
    if (rt::StringIsNullOrEmpty(m_returnScene))
    {
        LoadFixedScene(true);
        return;
    }
    // The key is made of the return scene's name and a suffix, which gives each selection scene
    // its own remembered page. StartNextLevel writes the same key.
    UserSettings::SetInt(rt::StringConcat(m_returnScene, Str(game::kPageKeySuffix)), position);
    LoadNamedScene(m_returnScene, true);
}
void GameSession::LoadSetASelect()
{
    GameTime::SetPaused(false);
    Request(Str(game::kSceneSetASelect), 9, true, true);
}
void GameSession::LoadEpisodeSceneA()
{
    Request(m_episodeSceneA, 5, true, true);
}
void GameSession::LoadEpisodeSceneC(bool flag)
{
    // Stored before the request, so the value is in place by the time the scene loads.
    m_endSceneFlag = flag;
    Request(m_episodeSceneC, 5, true, true);
}
void GameSession::LoadEpisodeSceneB()
{
    // On the special level scene C plays in place of scene B; see IsEpisodeSpecialLevel for which
    // levels count.
    if (IsEpisodeSpecialLevel())
    {
        LoadEpisodeSceneC(false);
        return;
    }
    Request(m_episodeSceneB, 5, true, true);
}
void GameSession::LoadMode12Scene(bool placeInFront)
{
    LoadCakeRaceHub(placeInFront);
}
void GameSession::LoadCakeRaceHub(bool placeInFront)
{
    Request(Str(game::kSceneMode12), 12, placeInFront, true);
}
void GameSession::LoadNamedSceneThenLevel(rt::String* name, int32_t index)
{
    // The level cannot start until the named scene is done, so its index is parked here and
    // ResumePendingLevelJump starts it later. The index is not checked until then.
    m_levelJumpPending = true;
    m_levelJumpIndex = index;
    Request(name, 3, true, false);
}
// Takes the same way home as ReturnToHome but leaves a different setting behind, by which the two
// can be told apart afterwards.
void GameSession::Continue()
{
    GameTime::SetPaused(false);
    UserSettings::SetBool(Str(kContinueSetting), true);
    Request(Str(game::kSceneHome), 2, true, true);
}
void GameSession::LoadMode6Scene()
{
    Request(Str(game::kSceneMode6), 6, true, true);
}
void GameSession::LoadSecondModeScene(int32_t entry)
{
    // Stored before the request, so the entry is known when the scene loads.
    m_secondModeEntry = entry;
    LoadMode12Scene(true);
}
// Makes none of the page, star or unlock checks of StartNextLevel. On the last entry of the list
// the next index is the current one, so the same level starts again.
void GameSession::StartNextLevelDirect()
{
    StartLevel(GetNextLevelIndex());
}
void GameSession::QuitGame()
{
    TE::Application::Quit();
}

// Finds where an episode goes on after a level opened from a pack. The two outputs are written
// only when it returns true, and ContinueInEpisode takes them as they are.
bool GameSession::FindEpisodeLevelAfterPack(int32_t* episodeIndex, int32_t* levelIndex)
{
    rt::Frame frame;
    // OpenPack leaves the kind at 2 and stores the pack id, so these tests pass only after a pack
    // was opened that way.
    if (m_levelKind != 2 || rt::StringIsNullOrEmpty(m_openPackId) || TE::Object::RtIsNull(m_gameData))
        return false;
    for (int32_t e = 0; LevelUnlocks::IsEpisodeIndexValid(e); ++e)
    {
        rt::List<rt::String*>* names = LevelUnlocks::GetLevelNames(e);
        // The pack id is looked for among the episode's level names. The first episode that holds
        // it decides the result, even if that result is false.
        const int32_t at = names->IndexOf(m_openPackId);
        if (at < 0)
            continue;
        int32_t next = at + 1;
        // A fifth level is the bonus level of its page and is stepped over, as in
        // GetNextLevelIndex.
        if (LevelUnlocks::IsFifthLevel(next))
            ++next;
        // The pack keeps its level's progress under its own name: the level played to its end there opens
        // the episode's next level as the episode's own completion would.
        const bool packLevelDone = !rt::StringIsNullOrEmpty(m_currentLevelName) &&
                                   GameProgress::IsSuffixedValueOne(m_currentLevelName);
        // There is nothing to continue with when the pack level closes the episode, or when it was
        // not finished and the next level is still locked.
        if (next >= names->get_Count() || !(packLevelDone || LevelUnlocks::IsLevelUnlocked(e, next)))
            return false;
        *episodeIndex = e;
        *levelIndex = next;
        return true;
    }
    return false;
}

// Sets up an episode without a selection screen and starts a level in it. Only the kind, the
// episode index, the return scene and the levels are filled; the episode's scene names and star
// requirements keep their earlier values.
void GameSession::ContinueInEpisode(int32_t episodeIndex, int32_t levelIndex)
{
    rt::Frame frame;
    EpisodeRecord* episode = LevelUnlocks::GetEpisode(episodeIndex);
    m_levelKind = 1;
    m_episodeIndex = episodeIndex;
    m_returnScene = Str(game::kSceneHome);
    // The levels are copied into a new list because ClearEpisode empties m_levels; with a shared
    // list it would empty the episode's own.
    m_levels = rt::NewObject<rt::List<LevelReference*>>();
    for (int32_t i = 0; i < TE::Deref(TE::Deref(episode)->get_Levels())->get_Count(); ++i)
        m_levels->Add(episode->get_Levels()->get_Item(i));
    StartLevel(levelIndex);
}

// Decides whether the player may go on. There are two gates, one at the start of a page and one
// for the progressive unlock, and either can set blocked. The level starts only if both let it
// through.
void GameSession::StartNextLevel()
{
    rt::Frame frame;
    // Set A has no pages or unlock gates here: the next record's key is enough.
    if (m_levelKind == 3)
    {
        StartSetALevel(GetNextSetALevelName());
        return;
    }
    // Bonus levels are skipped, so index 3 leads to 5. That is the start of a page, since 5 % 5 is
    // 0; from 5 the next is 6 and the page gate below does not apply.
    const int32_t next = GetNextLevelIndex();
    const int32_t pageStart = next - next % 5;
    bool blocked = false;
    if (next % 5 == 0 && LevelInRange(next))
    {
        rt::String* first = TE::Deref(m_levels->get_Item(pageStart))->get_LevelName();
        // A page opens either by its own mark, stored under its first level's name, or by the
        // general unlock rule. The stored mark is read first and can open the page alone.
        const bool markedOpen = GameProgress::GetInt(rt::StringConcat(first, Str(game::kLevelOpenKeySuffix)),
                                                     0, kLocalFlag, nullptr) == 1;
        if (!markedOpen && !LevelUnlocks::IsLevelUnlocked(m_episodeIndex, next))
        {
            EventManager::Send<UICommandEvent>(UICommandEvent{3});
            blocked = true;
        }
    }
    const bool progressive = LevelUnlocks::IsProgressiveUnlockOn();
    // These are the stars of the level just played, since m_levelIndex has not moved yet. An index
    // outside the list counts as no stars.
    const int32_t stars = LevelInRange(m_levelIndex)
                              ? StarsOf(TE::Deref(m_levels->get_Item(m_levelIndex))->get_LevelName())
                              : 0;
    // A level locked by the progressive unlock stays closed after a level with one or two stars:
    // the player is told once; with none or three stars the next level opens.
    if (!blocked && progressive && LevelUnlocks::IsLevelLocked(m_episodeIndex, next) &&
        (stars == 1 || stars == 2))
    {
        // The notice, the stored mark and the event belong to this refusal alone; a page already
        // blocked above skips them, so the event is not sent twice.
        LevelDataHelper::ShowPendingNotice();
        GameProgress::SetBool(Str(game::kLockedLevelTriedKey), true, kLocalFlag);
        EventManager::Send<UICommandEvent>(UICommandEvent{3});
        blocked = true;
    }
    if (!blocked)
    {
        // Three stars open one more level of the episode.
        if (progressive && stars == 3)
        {
            // The count rises only when the level just played is at its edge. At index 6 a count
            // of 7 becomes 8; replaying the level then finds 8 above 7 and adds nothing.
            const int32_t count = GameProgress::GetIndexedSetting(m_episodeIndex);
            if (count <= m_levelIndex + 1)
                GameProgress::SetIndexedSetting(m_episodeIndex, count + 1);
        }
        // StartLevel moves m_levelIndex, so the page stored below belongs to the new level: index
        // 15 gives 15 / 15 = page 1. After a refusal it is the page of the level just played.
        StartLevel(next);
    }
    // The page is a user setting: the paged selection view of the return scene reads it from there.
    if (!rt::StringIsNullOrEmpty(m_returnScene))
        UserSettings::SetInt(rt::StringConcat(m_returnScene, Str(game::kPageKeySuffix)), m_levelIndex / 15);
}

// --- Selection
// -----------------------------------------------------------------------------------------------

void GameSession::SelectEpisode(EpisodeView* view)
{
    rt::Frame frame;
    TE::Deref(view);
    // Called while the selection screen is showing, so the active scene is the one to come back to
    // after a level.
    m_returnScene = SessionSceneName();
    m_levelKind = 1;
    m_episodeIndex = view->get_EpisodeIndex();
    m_episodeSceneA = view->get_SceneA();
    m_episodeSceneC = view->get_SceneC();
    m_episodeSceneB = view->get_SceneB();
    // A copy, because ClearEpisode empties this list and must not empty the one of the view.
    m_levels = rt::NewObject<rt::List<LevelReference*>>();
    for (int32_t i = 0; i < TE::Deref(view->get_Levels())->get_Count(); ++i)
        m_levels->Add(view->get_Levels()->get_Item(i));
    m_pageStarRequirements = rt::NewObject<rt::List<int32_t>>();
    for (int32_t i = 0; i < TE::Deref(view->get_StarRequirements())->get_Count(); ++i)
        m_pageStarRequirements->Add(view->get_StarRequirements()->get_Item(i));
    // Counts the view's two flags, giving 0, 1 or 2; IsSpecialBonusLevel compares against this
    // number.
    m_bonusLevelsUnlocked = (view->get_BonusFlagA() ? 1 : 0) + (view->get_BonusFlagB() ? 1 : 0);
}

// Does for the level select screen what SelectEpisode does for an episode view. It also takes over
// the mid-scene page and the page covers, but leaves m_bonusLevelsUnlocked at its earlier value.
void GameSession::CacheLevelSelection(LevelSelectScreen* screen)
{
    rt::Frame frame;
    TE::Deref(screen);
    m_returnScene = SessionSceneName();
    m_levelKind = 1;
    m_episodeIndex = screen->get_EpisodeIndex();
    m_episodeSceneA = screen->GetStartSceneName();
    m_episodeSceneB = screen->GetMidSceneName();
    m_episodeSceneC = screen->GetEndSceneName();
    m_midScenePage = screen->m_midScenePage;
    m_levels = rt::NewObject<rt::List<LevelReference*>>();
    for (int32_t i = 0; i < TE::Deref(screen->get_Levels())->get_Count(); ++i)
        m_levels->Add(screen->get_Levels()->get_Item(i));
    // There is one requirement per page of five levels, in page order; IsPageBonusOpen uses the
    // page number as the index.
    m_pageStarRequirements = rt::NewObject<rt::List<int32_t>>();
    for (int32_t i = 0; i < TE::Deref(screen->get_RowRequirements())->get_Count(); ++i)
        m_pageStarRequirements->Add(screen->get_RowRequirements()->get_Item(i));
    // One for each covered page, so the value is 0, 1 or 2.
    m_pageCoverCount = (screen->m_coverSecondPage ? 1 : 0) + (screen->m_coverThirdPage ? 1 : 0);
}

void GameSession::PlayMidScene(int32_t page)
{
    // The page is remembered even when the episode has no scene to play.
    m_midScenePage = page;
    if (m_episodeSceneB == nullptr || rt::StringLength(m_episodeSceneB) == 0)
    {
        TE::Debug::Log(Str(game::kLogNoMidScene));
        return;
    }
    Request(m_episodeSceneB, 5, true, true);
}

// Any value but zero asks for the loader to be placed in front.
void GameSession::OpenOtherScene(int32_t value)
{
    LoadMode10Scene(value != 0);
}

// Only the way back and the kind are set; StartSetALevel or StartSetALevelFromList chooses the
// level afterwards.
void GameSession::SelectSetA()
{
    m_returnScene = SessionSceneName();
    m_levelKind = 3;
}

void GameSession::SelectSetB(rt::Object* provider)
{
    m_returnScene = SessionSceneName();
    // A null provider is allowed and also clears an earlier one; set B levels then come from the
    // game data.
    m_setBProvider = provider;
    m_levelKind = 2;
}

// To be called before OpenPack, which asks this screen for the level name and relies on the kind
// set here.
void GameSession::RememberPackScreen(LevelPackScreen* screen)
{
    m_returnScene = SessionSceneName();
    m_packScreen = screen;
    m_levelKind = 2;
}

void GameSession::RememberActiveScene()
{
    m_returnScene = SessionSceneName();
    m_levelKind = 3;
}

void GameSession::OpenPack(rt::String* packId)
{
    // The id is stored twice: FindEpisodeLevelAfterPack reads m_openPackId, while LoadLevelPrefab
    // looks the level up in set B by m_setBLevelName.
    m_openPackId = packId;
    m_setBLevelName = packId;
    // The remembered screen may be gone or may not have been set; the engine's own object test
    // covers both, and the default level name is used then.
    m_currentLevelName = TE::Object::op_Implicit(m_packScreen) ? m_packScreen->GetLevelNameById(packId)
                                                               : Str(LevelPackScreen::kDefaultLevelName);
    Request(Str(game::kSceneLevel), 4, true, true);
}

// The caller supplies the level name, so no pack screen has to be remembered first. The pack scene
// is opened in the level mode.
void GameSession::OpenLevelPack(rt::String* packId, rt::String* levelName)
{
    m_openPackId = packId;
    m_currentLevelName = levelName;
    m_levelKind = 3;
    Request(Str(game::kScenePack), 4, true, true);
}

// With no return scene OpenLevelList goes home, and with an empty list StartLevel refuses each
// index until the next selection.
void GameSession::ClearEpisode()
{
    m_returnScene = nullptr;
    TE::Deref(m_levels)->Clear();
}

// Used from Awake in the editor. The level's name is taken from the first level data object in the
// scene, or from the scene itself if there is none.
void GameSession::SelectLevelFromActiveScene()
{
    rt::Frame frame;
    m_currentLevelName = SessionSceneName();
    rt::Array<LevelDataObject*>* data = TE::Object::FindObjectsOfType<LevelDataObject>();
    if (data != nullptr && data->Length() > 0 && (*data)[0] != nullptr)
        m_currentLevelName = (*data)[0]->get_LevelName();
    // A scene with a level manager is a level opened on its own: the session enters the level mode, with
    // the kind of level the first manager's flags give.
    rt::Array<LevelManager*>* managers = TE::Object::FindObjectsOfType<LevelManager>();
    // Without a level manager the scene is not a level, so the mode and kind stay as they are;
    // just the name has been set.
    if (managers == nullptr || managers->Length() == 0 || (*managers)[0] == nullptr)
        return;
    LevelManager* first = (*managers)[0];
    if (TE::Object::RtIsNull(m_gameData))
    {
        // Without the game data there are no episodes or level sets to find the level in.
        m_mode = 4;
        // The set B flag is tested before the set A flag, the same precedence as in
        // SelectLevelOfOpenedScene.
        m_levelKind = first->m_stockIntroLevel ? 2 : first->m_altLevel ? 3 : 1;
        return;
    }
    SelectLevelOfOpenedScene(first->m_stockIntroLevel, first->m_altLevel);
}

// Works back from m_currentLevelName, which must be set already, to the key or indexes that a
// normal selection would have stored. If nothing matches, those keep their earlier values and only
// the mode and kind change.
void GameSession::SelectLevelOfOpenedScene(bool setBLevel, bool setALevel)
{
    rt::Frame frame;
    m_mode = 4;
    m_levelKind = 1;
    if (setBLevel)
    {
        m_levelKind = 2;
        rt::List<LevelSetRecord*>* records = TE::Deref(SetB())->get_Records();
        for (int32_t i = 0; i < records->get_Count(); ++i)
        {
            LevelSetRecord* record = records->get_Item(i);
            if (rt::StringEquals(record->get_LevelName(), m_currentLevelName))
            {
                // The record's key is what set lookups go by, so it is recovered from the matching
                // level name.
                m_setBLevelName = record->get_Key();
                return;
            }
        }
        return;
    }
    if (!setALevel)
    {
        // Every episode is walked: a later episode with the same level name wins.
        rt::List<EpisodeRecord*>* episodes = TE::Deref(TE::Deref(m_gameData)->get_Episodes());
        for (int32_t e = 0; e < episodes->get_Count(); ++e)
        {
            EpisodeRecord* episode = episodes->get_Item(e);
            rt::List<LevelReference*>* levels = TE::Deref(episode)->m_levels;
            // An episode without a level list is passed over.
            for (int32_t l = 0; levels != nullptr && l < levels->get_Count(); ++l)
            {
                if (rt::StringEquals(levels->get_Item(l)->get_LevelName(), m_currentLevelName))
                {
                    m_episodeIndex = e;
                    // The return scene takes the episode's name because GetEpisodeIdentifier finds
                    // the episode by comparing the two.
                    m_returnScene = episode->get_Name();
                    m_levelIndex = l;
                    // Leaves the level loop only; the search goes on with the next episode.
                    break;
                }
            }
        }
        return;
    }
    m_levelKind = 3;
    rt::List<LevelSetRecord*>* records = TE::Deref(SetA())->get_Records();
    for (int32_t i = 0; i < records->get_Count(); ++i)
    {
        LevelSetRecord* record = records->get_Item(i);
        if (rt::StringEquals(record->get_LevelName(), m_currentLevelName))
        {
            m_setALevelName = record->get_Key();
            return;
        }
    }
}

// --- Queries
// --------------------------------------------------------------------------------------------------

rt::String* GameSession::GetCurrentLevelName()
{
    // Outside the level mode m_currentLevelName may still hold the last level played, so the
    // active scene's name is given.
    return m_mode == 4 ? m_currentLevelName : SessionSceneName();
}

// Gives an empty string, not null, when there is no list, the index is outside it, the entry is
// null or it has no id.
rt::String* GameSession::GetLeaderboardId()
{
    if (m_levels != nullptr && m_levelIndex >= 0 && m_levelIndex < m_levels->get_Count())
        if (LevelReference* entry = m_levels->get_Item(m_levelIndex);
            entry != nullptr && rt::StringLength(entry->m_leaderboardId) > 0)
            return entry->m_leaderboardId;
    return rt::StringEmpty();
}

// Returns null for an index outside the episode list, which each caller has to allow for. The game
// data itself must be present; callers that may run without it check that first.
EpisodeRecord* GameSession::SelectedEpisode()
{
    GameData* data = TE::Deref(m_gameData);
    rt::List<EpisodeRecord*>* episodes = TE::Deref(data->get_Episodes());
    if (m_episodeIndex < 0 || m_episodeIndex >= episodes->get_Count())
        return nullptr;
    return episodes->get_Item(m_episodeIndex);
}

// Unlike SelectedEpisode this accepts missing game data, a null name and null entries, and answers
// null.
EpisodeRecord* GameSession::EpisodeNamed(rt::String* name)
{
    if (TE::Object::RtIsNull(m_gameData) || name == nullptr)
        return nullptr;
    rt::List<EpisodeRecord*>* episodes = m_gameData->get_Episodes();
    for (int32_t i = 0; episodes != nullptr && i < episodes->get_Count(); ++i)
        if (EpisodeRecord* e = episodes->get_Item(i); e != nullptr && rt::StringEquals(e->get_Name(), name))
            return e;
    return nullptr;
}

LevelSetCollection* GameSession::SetA()
{
    return TE::Deref(m_gameData)->get_SetA();
}

LevelSetCollection* GameSession::SetB()
{
    return TE::Deref(m_gameData)->get_SetB();
}

// For an episode level the episode is found by the return scene's name and not by m_episodeIndex.
// If none has that name, the default identifier is used.
rt::String* GameSession::GetEpisodeIdentifier()
{
    if (m_levelKind == 3)
        return Str(game::kSetAIdentifier);
    if (m_levelKind == 2)
        return Str(game::kSetBIdentifier);
    if (m_levelKind == 1)
        if (EpisodeRecord* episode = EpisodeNamed(m_returnScene))
            return episode->get_Identifier();
    return Str(game::kDefaultEpisodeIdentifier);
}

// Gives one text for where the player is. Modes 10, 11 and 12 are tested before the level kind
// because the kind keeps its last value after a level is left and would otherwise name that old
// level.
rt::String* GameSession::GetModeIdentifier()
{
    rt::Frame frame;
    rt::String* id = nullptr;
    if (m_mode == 10)
        id = Str(game::kIdentifierMode10);
    else if (m_mode == 11)
        id = Str(game::kIdentifierMode11);
    else if (m_mode == 12)
        id = Str(game::kSceneMode12);
    else if (m_levelKind == 3)
        id = m_setALevelName;
    else if (m_levelKind == 2)
        id = m_mode == 4 ? m_setBLevelName : m_returnScene;
    else if (m_levelKind == 1)
    {
        // Building the episode and level text can raise a managed exception; the scene's name then
        // serves as the identifier instead of the error reaching the caller.
        try
        {
            id = rt::StringConcat(rt::StringConcat(GetEpisodeIdentifier(), Str(game::kIdentifierSeparator)),
                                  GetLevelNumberText());
        }
        catch (const rt::ManagedException&)
        {
            id = SessionSceneName();
        }
    }
    else
        id = SessionSceneName();
    // Callers get a non-empty text in every case where the fallback itself has one, so they can
    // use it as a key or a name.
    return rt::StringIsNullOrEmpty(id) ? Str(game::kFallbackIdentifier) : id;
}

rt::String* GameSession::GetNextSetALevelName()
{
    LevelSetCollection* set = TE::Deref(SetA());
    const int32_t index = set->IndexOf(m_setALevelName);
    // An unknown key has index -1 and is treated like the last record: both give the end name.
    // With 10 records, index 9 fails because 9 + 1 is not below 10.
    if (index < 0 || index + 1 >= set->get_Records()->get_Count())
        return Str(game::kSetAEndName);
    return set->get_Records()->get_Item(index + 1)->get_Key();
}

// Compares the session's list with the number of levels the episode declares. The star checks need
// this, as a shorter list could pass them with levels left out.
bool GameSession::IsLevelListFull()
{
    return GetLevelCount() == TE::Deref(SelectedEpisode())->get_LevelCount();
}

// Start and step choose the levels: 0 and 1 test each one, 4 and 5 test 4, 9, 14 and so on. It is
// true when there is no level to test.
bool GameSession::EntriesThreeStarred(int32_t first, int32_t step)
{
    for (int32_t i = first; i < GetLevelCount(); i += step)
        if (StarsOf(TE::Deref(m_levels->get_Item(i))->get_LevelName()) != 3)
            return false;
    return true;
}

bool GameSession::IsEpisodeCompleteThreeStarred()
{
    // The kind is tested first, so the selected episode is not looked at for a set level.
    return m_levelKind == 1 && IsLevelListFull() && EntriesThreeStarred(0, 1);
}

bool GameSession::AreAllBonusLevelsThreeStarred()
{
    // Starting at 4 with a step of 5 visits the last level of each page, which is its bonus level.
    return m_levelKind == 1 && IsLevelListFull() && EntriesThreeStarred(4, 5);
}

rt::String* GameSession::GetLevelNumberText()
{
    if (m_levelKind == 3 || m_levelKind == 2)
    {
        rt::String* name = m_levelKind == 3 ? m_setALevelName : m_setBLevelName;
        // The first two characters of a set key are a prefix and the rest is the number: "A-12"
        // would give "12". A key of two characters or fewer gives an empty text.
        return rt::StringLength(name) > 2 ? rt::StringSubstring(name, 2) : Str("");
    }
    if (m_levelKind == 1)
        return EpisodeView::GetLevelNumberText(m_levelIndex);
    return Str(game::kFallbackIdentifier);
}

// At index 3 the next would be 4, the page's bonus level, so the result is 5. The result can also
// lie one past the list: with 15 levels, index 13 skips 14 and gives 15. Callers therefore need a
// range check, which StartLevel makes.
int32_t GameSession::GetNextLevelIndex()
{
    const int32_t n = GetLevelCount();
    const int32_t level = m_levelIndex;
    // On the last entry the index stays where it is; an empty list also ends here for an index of
    // zero or more.
    if (level >= n - 1)
        return level;
    int32_t next = level + 1;
    if (next == GetPageBonusLevelIndex())
        ++next; // the page's bonus level is skipped
    return next;
}

int32_t GameSession::GetPageBonusLevelIndex()
{
    // Pages have five levels and the fifth is the bonus: 7 - 2 + 4 = 9. A bonus level gives
    // itself: 9 - 4 + 4 = 9.
    return m_levelIndex - m_levelIndex % 5 + 4;
}

// Null when the list has less than one full page or ends before the current page's bonus slot.
LevelReference* GameSession::GetPageBonusLevel()
{
    if (GetLevelCount() < 5)
        return nullptr;
    const int32_t index = GetPageBonusLevelIndex();
    return index >= 0 && index < GetLevelCount() ? m_levels->get_Item(index) : nullptr;
}

// Stars are stored under the level's name and a suffix; a level without a stored value has 0.
int32_t GameSession::StarsOf(rt::String* levelName)
{
    return GameProgress::GetInt(rt::StringConcat(levelName, Str(game::kStarsKeySuffix)), 0, kLocalFlag,
                                nullptr);
}

// Adds up the stars of the page's four normal levels and compares them with the page's
// requirement. For level 7 the page starts at 5, levels 5 to 8 are counted and requirement 1
// applies.
bool GameSession::IsPageBonusOpen()
{
    const int32_t n = GetLevelCount();
    if (n < 5)
        return false;
    const int32_t level = m_levelIndex;
    // Integer division rounds towards zero, so negative indexes are rounded down by hand: -1 gives
    // a page start of -5, not 0.
    const int32_t pageStart = (level >= 0 ? level / 5 : -((-level + 4) / 5)) * 5;
    int32_t stars = 0;
    for (int32_t i = pageStart; i <= pageStart + 3; ++i)
        if (i >= 0 && i < n)
            stars += StarsOf(TE::Deref(m_levels->get_Item(i))->get_LevelName());
    const int32_t page = pageStart / 5;
    return stars >= TE::Deref(m_pageStarRequirements)->get_Item(page);
}

// Level index 13 needs at least one of the two bonus flags and index 28 needs both. HasNextLevel
// treats such a level as the end of a run.
bool GameSession::IsSpecialBonusLevel()
{
    if (m_levelIndex == 28)
        return m_bonusLevelsUnlocked >= 2;
    if (m_levelIndex == 13)
        return m_bonusLevelsUnlocked > 0;
    return false;
}

// True at level index 13 of the episodes with index 4 and 5. LoadEpisodeSceneB uses it to choose
// the other scene.
bool GameSession::IsEpisodeSpecialLevel()
{
    return (m_episodeIndex == 4 || m_episodeIndex == 5) && m_levelIndex == 13;
}

bool GameSession::IsLastLevel()
{
    if (m_levelKind == 3)
    {
        rt::List<LevelSetRecord*>* records = TE::Deref(SetA())->get_Records();
        const int32_t n = records->get_Count();
        // Compared by key; the test for an empty set keeps the index n - 1 from becoming -1.
        return n > 0 && rt::StringEquals(m_setALevelName, records->get_Item(n - 1)->get_Key());
    }
    if (m_levelKind == 1)
        return m_levelIndex == GetLevelCount() - 2;
    return false;
}

// Set B has no order to follow here, so it gives false.
bool GameSession::HasNextLevel()
{
    if (m_levelKind == 3)
        return !IsLastLevel();
    if (m_levelKind != 1)
        return false;
    // Index 4, 9 or 14 is a bonus level, which ends its page without a next level: (4 + 1) % 5 is
    // 0.
    if ((m_levelIndex + 1) % 5 == 0 || IsSpecialBonusLevel())
        return false;
    return !IsLastLevel();
}

// Two cases count: the last normal level when scene B is named, and the special level of episodes
// 4 and 5 when scene C is. LoadEpisodeSceneB makes the same choice between the scenes.
bool GameSession::HasEpisodeEndScene()
{
    if (m_levelKind != 1)
        return false;
    if (IsLastLevel() && !rt::StringIsNullOrEmpty(m_episodeSceneB))
        return true;
    return (m_episodeIndex == 4 || m_episodeIndex == 5) && m_levelIndex == 13 &&
           !rt::StringIsNullOrEmpty(m_episodeSceneC);
}

// For set A each record must have three stars, and an empty set passes. For an episode just the
// current list is tested, without the full-list condition of IsEpisodeCompleteThreeStarred.
bool GameSession::AreAllLevelsThreeStarred()
{
    if (m_levelKind == 3)
    {
        rt::List<LevelSetRecord*>* records = TE::Deref(SetA())->get_Records();
        for (int32_t i = 0; i < records->get_Count(); ++i)
            if (StarsOf(TE::Deref(records->get_Item(i))->get_LevelName()) != 3)
                return false;
        return true;
    }
    return m_levelKind == 1 && EntriesThreeStarred(0, 1);
}

LevelComponent* GameSession::LoadLevelPrefab()
{
    rt::Frame frame;
    TE::Object* loaded = nullptr;
    if (m_levelKind == 3 || m_levelKind == 2)
    {
        // A stand-alone level: its set's record (set B through the provider when one serves it).
        LevelSetRecord* record = nullptr;
        // The set is searched by the stored key, so StartSetALevel, StartSetBLevel or a similar
        // call must have set it. The provider comes before the game data, as in StartSetBLevel.
        if (m_levelKind == 3)
            record = TE::Deref(SetA())->FindRecord(m_setALevelName);
        else if (auto* provider = rt::As<SetBProvider>(m_setBProvider))
            record = provider->FindRecord(m_setBLevelName);
        else
            record = TE::Deref(SetB())->FindRecord(m_setBLevelName);
        // An unknown key or a record without an asset path gives null, which the caller has to
        // expect.
        if (record == nullptr || rt::StringIsNullOrEmpty(record->get_AssetPath()))
            return nullptr;
        loaded = LevelReference::LoadAsset(record->get_AssetPath());
    }
    else
    {
        // Tested directly and not with LevelInRange, so a level outside the list gives null
        // without a log line.
        if (m_levelIndex < 0 || m_levelIndex >= GetLevelCount())
            return nullptr;
        // The episode's level record: its data object is the level prefab.
        loaded = TE::Deref(m_levels->get_Item(m_levelIndex))->get_Data();
    }
    if (loaded == nullptr)
        return nullptr;
    auto* prefab = rt::Cast<TE::GameObject>(loaded);
    // The component is looked up on the prefab itself; no instance is created here.
    return prefab->GetComponent<LevelComponent>();
}

// --- The mode hand-over
// ---------------------------------------------------------------------------------------

void GameSession::BeginModeChange(int32_t newMode)
{
    rt::Frame frame;
    // The old mode stays in force while the new one waits, so code that still runs in the old
    // scene sees the right mode.
    m_pendingMode = newMode;
    auto* marker = rt::NewObject<TE::GameObject>(Str(game::kModeChangeMarkerName));
    marker->AddComponent<ModeChangeMarker>();
}

void GameSession::ApplyPendingMode()
{
    // 0 means that nothing is pending. A second call therefore does nothing and does not overwrite
    // m_previousMode with the current mode.
    if (m_pendingMode == 0)
        return;
    m_previousMode = m_mode;
    m_mode = m_pendingMode;
    m_pendingMode = 0;
}

void GameSession::ResumePendingLevelJump()
{
    if (!m_levelJumpPending)
        return;
    // Cleared before the level starts, so a later call cannot start the same jump again.
    m_levelJumpPending = false;
    StartLevel(m_levelJumpIndex);
}

// Runs after each scene load while the session is subscribed; the scene and the load mode are not
// needed.
void GameSession::ReleaseUnusedAssets(SM::Scene, SM::LoadSceneMode)
{
    // The engine's unloading of unused assets is asked for once its body exists.
    static const bool s_canUnload =
        rt::LookupInternalCall(TE::icall::Name(TE::icall::Id::Resources_UnloadUnusedAssets)) != nullptr;
    if (s_canUnload)
        TE::Resources::UnloadUnusedAssets();
}

// Shows the prompt at most once per stored progress. The tests run from the passing conditions to
// the lasting one, and nothing is stored until all have passed, so a refusal leaves the prompt for
// a later command.
void GameSession::OnUICommand(UICommandEvent event)
{
    rt::Frame frame;
    if (event.command != game::kPromptCommand)
        return;
    if (DialogManager* dialogs = DialogManager::get_Instance();
        dialogs != nullptr && dialogs->IsDialogActive())
        return;
    if (LevelObjectBusyFlag::s_busy)
        return;
    const int32_t threshold = GameConfiguration::GetThreshold(Str(game::kPromptThresholdName));
    // A threshold of -1 switches the prompt off. Any other value is the play count that has to be
    // reached: with 5, a count of 4 is refused and 5 passes.
    if (threshold == -1)
        return;
    PlayCounter* counter = PlayCounter::get_Instance();
    if (counter == nullptr || counter->get_Count() < threshold)
        return;
    rt::String* key = Str(game::kPromptShownKey);
    if (GameProgress::HasKey(key, kLocalFlag, nullptr))
        return;
    // The mark is stored before the prefab is looked for, so the prompt counts as shown even when
    // there is no prefab.
    GameProgress::SetBool(key, true, kLocalFlag);
    if (TE::Object::RtIsNull(m_gameData) || TE::Object::RtIsNull(m_gameData->m_promptPrefab))
        return;
    // The position used when there is no main camera; otherwise the prompt is put two units
    // further along z than the camera, at -8 for a camera at -10.
    TE::Vector3 position{0.0f, 0.0f, 2.0f};
    if (TE::Component* camera = GameBehaviour::get_MainCamera())
    {
        const TE::Vector3 at = camera->get_transform()->get_position();
        position = TE::Vector3{at.x, at.y, at.z + 2.0f};
    }
    TE::Object::Instantiate(m_gameData->m_promptPrefab, position, TE::Quaternion::get_identity());
}

// Outside the level mode each call gives a new random number as text, so the result must be kept
// by the caller if it is needed twice.
rt::String* GameSession::GetMode4TextOrRandom()
{
    if (m_mode == 4)
        return GetModeIdentifier();
    return rt::StringNew(std::to_string(TE::Random::RandomRangeInt(0, INT32_MAX)).c_str());
}

rt::String* GameSession::GetAnalyticsScreenName()
{
    rt::Frame frame;
    // The position in the table is the mode number, so names must stay in order: mode 7 gives
    // "AlternateLevel". Modes 3 and 4 return before the lookup, but their entries keep the later
    // ones in place.
    static const char* const kModeNames[] = {
        "None",         "FixedScene1",  "Home",           "NamedScene",   "Level",
        "SceneLevel",   "FixedScene6",  "AlternateLevel", "EditorScene8", "LevelSetASelect",
        "FixedScene10", "FixedScene11", "FixedScene12"};
    if (m_mode == 4)
        return GetModeIdentifier();
    if (m_mode == 3)
    {
        rt::String* kind = Str("");
        if (m_levelKind == 2)
            kind = Str(game::kAnalyticsSetB);
        else if (m_levelKind == 1)
        {
            // The game data is tested first because SelectedEpisode needs it. Without an episode
            // or its number text the kind stays empty and the rest of the name is still built.
            EpisodeRecord* episode = TE::Object::RtIsNull(m_gameData) ? nullptr : SelectedEpisode();
            if (episode != nullptr && episode->get_NumberText() != nullptr)
                kind = episode->get_NumberText();
        }
        else if (m_levelKind == 3)
            kind = Str(game::kAnalyticsSetA);
        // The parts are joined as kind, separator, screen number and suffix.
        const std::string number = std::to_string(SelectionScreen::GetScreenNumber());
        return rt::StringConcat(rt::StringConcat(rt::StringConcat(kind, Str(game::kAnalyticsScreenSeparator)),
                                                 Str(number.c_str())),
                                Str(game::kAnalyticsScreenSuffix));
    }
    if (m_mode >= 0 && m_mode < static_cast<int32_t>(std::size(kModeNames)))
        return Str(kModeNames[m_mode]);
    // A mode beyond the table is reported as its number, so a new mode still gets a distinct name.
    return Str(std::to_string(m_mode).c_str());
}

// Looks up the value stored for the current mode identifier. The first match wins, null entries
// are skipped, and null means there are no settings or none that fit.
rt::Object* GameSession::FindModeSetting()
{
    rt::Frame frame;
    if (m_modeSettings == nullptr || m_modeSettings->m_settings == nullptr)
        return nullptr;
    rt::String* identifier = GetModeIdentifier();
    rt::List<ModeSetting*>* settings = m_modeSettings->m_settings;
    for (int32_t i = 0; i < settings->get_Count(); ++i)
    {
        ModeSetting* setting = settings->get_Item(i);
        if (setting != nullptr && rt::StringEquals(setting->m_identifier, identifier))
            return setting->m_value;
    }
    return nullptr;
}

rt::String* GameSession::GetUnlockKeyForMode()
{
    // The value may be an object of any type; the cast gives null for one that is not a string,
    // and that counts as no key.
    rt::String* key = rt::As<rt::String>(FindModeSetting());
    return key != nullptr ? key : Str("");
}

TE::GameObject* GameSession::InstantiateStoredChoicePrefab()
{
    rt::Frame frame;
    rt::String* name = GameProgress::GetString(Str(game::kChoiceKey), Str(""), kLocalFlag, nullptr);
    TE::Object* prefab = nullptr;
    // An empty stored choice skips this load and goes on to the default.
    if (name != nullptr && rt::StringLength(name) > 0)
        prefab = TE::Resources::Load(rt::StringConcat(Str(game::kChoiceResourceFolder), name));
    // Covers both no choice and a stored name whose resource no longer loads, so an outdated
    // choice still shows something.
    if (TE::Object::RtIsNull(prefab))
        prefab = TE::Resources::Load(Str(game::kDefaultChoiceResource));
    // If even the default resource is missing there is nothing to create and the caller gets null.
    if (TE::Object::RtIsNull(prefab))
        return nullptr;
    TE::Object* instance =
        TE::Object::Instantiate(prefab, TE::Vector3{0.0f, 0.0f, 10.0f}, TE::Quaternion::get_identity());
    return rt::Cast<TE::GameObject>(instance);
}

void ModeSetting::Ctor(rt::String* identifier, rt::Object* value)
{
    m_identifier = identifier;
    m_value = value;
}

// The list exists from the start, so FindModeSetting can walk a new, empty list of settings.
void ModeSettingList::Ctor()
{
    m_settings = rt::NewObject<rt::List<ModeSetting*>>();
}

// Describes the fields and methods to the runtime, which finds them by these entries. The two
// settings classes come first, as the session has a field of the list's type; a new field or
// method needs its own entry here to be found.
void GameSession::RegisterClass(rt::Image* image)
{
    using G = GameSession;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<ModeSetting>(image, game::kGameNamespace, "ModeSetting",
                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(ModeSetting, m_identifier, Pub)
        .TORVO_RT_FIELD(ModeSetting, m_value, Pub)
        .constructor<&ModeSetting::Ctor>();
    rt::ClassBuilder<ModeSettingList>(image, game::kGameNamespace, "ModeSettingList",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(ModeSettingList, m_settings, Pub)
        .constructor<&ModeSettingList::Ctor>();
    // The result is not used: the call has the runtime set up the base class before the builder
    // below names it as the parent.
    rt::ClassOf<Singleton<G>>();
    rt::ClassBuilder<G, Singleton<G>>(image, game::kGameNamespace, "GameSession", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(G, m_gameData, Pub)
        .TORVO_RT_FIELD(G, m_modeSettings, Pub)
        .TORVO_RT_FIELD(G, m_previousMode, P)
        .TORVO_RT_FIELD(G, m_mode, P)
        .TORVO_RT_FIELD(G, m_pendingMode, P)
        .TORVO_RT_FIELD(G, m_secondModeEntry, P)
        .TORVO_RT_FIELD(G, m_levelIndex, P)
        .TORVO_RT_FIELD(G, m_episodeIndex, P)
        .TORVO_RT_FIELD(G, m_bonusLevelsUnlocked, P)
        .TORVO_RT_FIELD(G, m_levelKind, P)
        .TORVO_RT_FIELD(G, m_setBLevelName, P)
        .TORVO_RT_FIELD(G, m_setALevelName, P)
        .TORVO_RT_FIELD(G, m_currentLevelName, P)
        .TORVO_RT_FIELD(G, m_returnScene, P)
        .TORVO_RT_FIELD(G, m_levels, P)
        .TORVO_RT_FIELD(G, m_setBProvider, P)
        .TORVO_RT_FIELD(G, m_pageStarRequirements, P)
        .TORVO_RT_FIELD(G, m_episodeSceneA, P)
        .TORVO_RT_FIELD(G, m_episodeSceneB, P)
        .TORVO_RT_FIELD(G, m_episodeSceneC, P)
        .TORVO_RT_FIELD(G, m_endSceneFlag, P)
        .TORVO_RT_FIELD(G, m_levelJumpPending, P)
        .TORVO_RT_FIELD(G, m_levelJumpIndex, P)
        .TORVO_RT_FIELD(G, m_recordingStarted, P)
        .TORVO_RT_FIELD(G, m_pageCoverCount, P)
        .TORVO_RT_FIELD(G, m_midScenePage, P)
        .TORVO_RT_FIELD(G, m_packScreen, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(G, m_openPackId, P | rt::FieldAttr::NotSerialized)
        .constructor<&G::Ctor>()
        .TORVO_RT_METHOD(G, Awake)
        .TORVO_RT_METHOD(G, OnDestroy)
        .TORVO_RT_METHOD(G, Start)
        .TORVO_RT_METHOD(G, get_GameData)
        .TORVO_RT_METHOD(G, HasGameData, S)
        .TORVO_RT_METHOD(G, get_Mode)
        .TORVO_RT_METHOD(G, get_IsMode4)
        .TORVO_RT_METHOD(G, get_PreviousMode)
        .TORVO_RT_METHOD(G, get_LevelKind)
        .TORVO_RT_METHOD(G, get_ReturnScene)
        .TORVO_RT_METHOD(G, get_SubIndex)
        .TORVO_RT_METHOD(G, get_LevelIndex)
        .TORVO_RT_METHOD(G, GetLevelCount)
        .TORVO_RT_METHOD(G, get_RecordingStarted)
        .TORVO_RT_METHOD(G, set_RecordingStarted)
        .TORVO_RT_METHOD(G, LoadMode1Scene)
        .TORVO_RT_METHOD(G, LoadFixedScene)
        .TORVO_RT_METHOD(G, LoadNamedScene)
        .TORVO_RT_METHOD(G, ReloadActiveScene)
        .TORVO_RT_METHOD(G, StartLevel)
        .TORVO_RT_METHOD(G, LoadMode10Scene)
        .TORVO_RT_METHOD(G, LoadMode11Scene)
        .TORVO_RT_METHOD(G, StartPageBonusInScene)
        .TORVO_RT_METHOD(G, StartLevelByName)
        .TORVO_RT_METHOD(G, StartLevelEntry)
        .TORVO_RT_METHOD(G, StartLevelByNameIndex)
        .TORVO_RT_METHOD(G, StartSetALevel)
        .TORVO_RT_METHOD(G, StartSetBLevel)
        .TORVO_RT_METHOD(G, StartSetALevelFromList)
        .TORVO_RT_METHOD(G, ReloadLevelScene)
        .TORVO_RT_METHOD(G, ReturnToHome)
        .TORVO_RT_METHOD(G, OpenLevelList)
        .TORVO_RT_METHOD(G, RememberPackScreen)
        .TORVO_RT_METHOD(G, RememberActiveScene)
        .TORVO_RT_METHOD(G, OpenPack)
        .TORVO_RT_METHOD(G, OpenLevelPack)
        .TORVO_RT_METHOD(G, LoadSetASelect)
        .TORVO_RT_METHOD(G, LoadEpisodeSceneA)
        .TORVO_RT_METHOD(G, LoadEpisodeSceneB)
        .TORVO_RT_METHOD(G, LoadEpisodeSceneC)
        .TORVO_RT_METHOD(G, LoadMode12Scene)
        .TORVO_RT_METHOD(G, LoadCakeRaceHub)
        .TORVO_RT_METHOD(G, LoadNamedSceneThenLevel)
        .TORVO_RT_METHOD(G, LoadMode6Scene)
        .TORVO_RT_METHOD(G, LoadSecondModeScene)
        .TORVO_RT_METHOD(G, Continue)
        .TORVO_RT_METHOD(G, StartNextLevel)
        .TORVO_RT_METHOD(G, StartNextLevelDirect)
        .TORVO_RT_METHOD(G, QuitGame)
        .TORVO_RT_METHOD(G, SelectEpisode)
        .TORVO_RT_METHOD(G, CacheLevelSelection)
        .TORVO_RT_METHOD(G, PlayStartScene)
        .TORVO_RT_METHOD(G, PlayMidScene)
        .TORVO_RT_METHOD(G, PlayEndScene)
        .TORVO_RT_METHOD(G, PlaySceneThenLevel)
        .TORVO_RT_METHOD(G, OpenOtherScene)
        .TORVO_RT_METHOD(G, SelectSetA)
        .TORVO_RT_METHOD(G, SelectSetB)
        .TORVO_RT_METHOD(G, ClearEpisode)
        .TORVO_RT_METHOD(G, GetCurrentLevelName)
        .TORVO_RT_METHOD(G, GetLeaderboardId)
        .TORVO_RT_METHOD(G, FindModeSetting)
        .TORVO_RT_METHOD(G, GetUnlockKeyForMode)
        .TORVO_RT_METHOD(G, GetAnalyticsScreenName)
        .TORVO_RT_METHOD(G, InstantiateStoredChoicePrefab)
        .TORVO_RT_METHOD(G, GetModeIdentifier)
        .TORVO_RT_METHOD(G, GetMode4TextOrRandom)
        .TORVO_RT_METHOD(G, GetEpisodeIdentifier)
        .TORVO_RT_METHOD(G, GetNextSetALevelName)
        .TORVO_RT_METHOD(G, IsLevelListFull)
        .TORVO_RT_METHOD(G, IsEpisodeCompleteThreeStarred)
        .TORVO_RT_METHOD(G, AreAllBonusLevelsThreeStarred)
        .TORVO_RT_METHOD(G, GetNextLevelIndex)
        .TORVO_RT_METHOD(G, GetPageBonusLevelIndex)
        .TORVO_RT_METHOD(G, IsPageBonusOpen)
        .TORVO_RT_METHOD(G, IsSpecialBonusLevel)
        .TORVO_RT_METHOD(G, IsEpisodeSpecialLevel)
        .TORVO_RT_METHOD(G, IsLastLevel)
        .TORVO_RT_METHOD(G, HasNextLevel)
        .TORVO_RT_METHOD(G, HasEpisodeEndScene)
        .TORVO_RT_METHOD(G, AreAllLevelsThreeStarred)
        .TORVO_RT_METHOD(G, BeginModeChange)
        .TORVO_RT_METHOD(G, ApplyPendingMode)
        .TORVO_RT_METHOD(G, ResumePendingLevelJump)
        .TORVO_RT_METHOD(G, ReleaseUnusedAssets)
        .TORVO_RT_METHOD(G, OnUICommand)
        .TORVO_RT_METHOD(G, OnAssetBundlesReady)
        .TORVO_RT_METHOD(G, IsEpisodeMusicOverridden)
        .TORVO_RT_METHOD(G, GetMusicA)
        .TORVO_RT_METHOD(G, GetMusicB)
        .TORVO_RT_METHOD(G, GetEpisodeValue);
}
