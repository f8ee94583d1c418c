/*
 * Runs a cake race on top of the default level mode, from the choice of track to the stored
 * result. SetUpFirstOverride spawns the cakes and prepares grid, camera tour and parts; the change
 * from building to running calls StartRace, and UpdateOverride starts the clock once the vehicle
 * has moved. Cakes arrive in OnCakeCollected, and the last cake or the time-out leads to Finish,
 * which scores, saves and submits the run. The track and both records are static and so outlast
 * one mode object; day records and counters live in GameProgress.
 */
#include "game/level/cakerace/CakeRaceMode.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/audio/AudioManager.h"
#include "game/audio/DriverCharacter.h"
#include "game/audio/ExperienceSystem.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/FlowConstants.h"
#include "game/flow/GameSession.h"
#include "game/flow/GameTime.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelObjects.h"
#include "game/level/LevelStates.h"
#include "game/level/PropController.h"
#include "game/level/cakerace/BonusPartSelector.h"
#include "game/level/cakerace/CakeRaceHub.h"
#include "game/level/cakerace/CakeRaceHud.h"
#include "game/level/cakerace/CakeRaceInfo.h"
#include "game/level/cakerace/CakeRaceRecord.h"
#include "game/level/cakerace/CakeRaceTable.h"
#include "game/level/cakerace/CameraTour.h"
#include "game/level/cakerace/RaceCake.h"
#include "game/level/camera/GoalMarker.h"
#include "game/level/camera/TouchCameraInput.h"
#include "game/level/goals/GoalTrigger.h"
#include "game/level/pickups/Collectibles.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/BackendIntegration.h"
#include "game/services/InputLockRegistry.h"
#include "game/services/ReplayRecording.h"
#include "game/ui/ExperienceDisplay.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/GameData.h"
#include "game/ui/InGameMenu.h"
#include "game/vehicle/common/CoroutineRunner.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace cake_race_mode
{
// The format has to hold a single integer conversion, because nothing checks it against the
// argument. Text beyond 63 characters is cut off by snprintf.
rt::String* ModeFormatted(const char* format, int32_t value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return rt::StringNew(text);
}

// Takes a format with a single string conversion and keeps at most 127 characters. A longer key
// would be cut, and two long keys with the same beginning could then meet in one entry.
rt::String* ModeFormatted(const char* format, const std::string& value)
{
    char text[128];
    std::snprintf(text, sizeof text, format, value.c_str());
    return rt::StringNew(text);
}

void ModeLog(const std::string& line)
{
    TE::Debug::Log(rt::StringNew(("CakeRaceMode: " + line).c_str()));
}

// Tests the engine's own notion of a living object. A plain null test would let through a pointer
// whose object the engine has already destroyed.
bool RaceLive(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}

// The one store for the race's counters, day records and owed flag; reading from another store
// would miss what was written here.
constexpr int32_t kModeStore = GameProgress::kLocal;
} // namespace cake_race_mode

using namespace cake_race_mode;

// --- tracks and set-up ------------------------------------------------------------------------------

void CakeRaceMode::SetTrackInfo(CakeRaceInfo* info)
{
    // Holds a copy, so that later changes to the caller's identity fields do not reach the running
    // race. Passing null clears the choice, and set-up then looks for a track itself.
    s_trackInfo = info == nullptr ? nullptr : info->Copy();
}

CakeRaceInfo* CakeRaceMode::GetTrackInfo()
{
    // Raises when no track is set instead of returning null, so callers ask HasTrackInfo first or
    // know that a track is set, as StartRace does through the check in ResolveTransition.
    if (s_trackInfo == nullptr)
        rt::RaiseInvalidOperationException("Nullable object must have a value.");
    return s_trackInfo;
}

CakeRaceTable* CakeRaceMode::GetRaceTable()
{
    auto* data = rt::As<GameData>(get_GameData());
    if (data == nullptr)
        return nullptr;
    // The JSON is parsed on the first call and the table kept on the game data. If the text asset
    // is absent the table stays null and the next call tries again.
    if (data->m_cakeRaceTable == nullptr)
        if (auto* text = rt::As<TE::TextAsset>(data->m_cakeRaceTableText); RaceLive(text))
            data->m_cakeRaceTable = CakeRaceTable::FromJson(text->get_text(), data->m_raceCakePrefab, nullptr);
    return data->m_cakeRaceTable;
}

int32_t CakeRaceMode::PlayerLevel()
{
    ExperienceSystem* experience = ExperienceSystem::get_Instance();
    // Without a living experience system the player counts as level 1, so records and scores still
    // get a usable level.
    return RaceLive(experience) ? experience->get_Level() : 1;
}

// Looks the track up by episode and level for level kind 1, and by mode identifier for kinds 2 and
// 3. Other kinds return false and leave the current track as it is.
bool CakeRaceMode::SelectTrack(int32_t index)
{
    CakeRaceTable* table = GetRaceTable();
    GameSession* session = get_Session();
    if (table == nullptr || !RaceLive(session))
        return false;
    const int32_t kind = session->get_LevelKind();
    // Steps past either end go round: with 3 tracks, index 3 becomes 0 and -1 becomes 2. It is no
    // modulo, so index 7 also becomes 0.
    auto wrap = [](int32_t i, int32_t count) { return i >= count ? 0 : (i < 0 ? count - 1 : i); };
    CakeRaceInfo* found = nullptr;
    bool ok = false;
    if (kind == 1)
    {
        const int32_t episode = session->get_SubIndex();
        const int32_t level = session->get_LevelIndex();
        index = wrap(index, table->CountEpisodeTracks(episode, level));
        ok = table->FindByEpisode(episode, level, index, &found);
    }
    else if (kind == 2 || kind == 3)
    {
        rt::String* name = session->GetModeIdentifier();
        const int32_t count = table->CountNamedTracks(name);
        TE::Debug::LogWarning(rt::StringNew(("CakeRaceMode: track " + std::to_string(index) + " of " +
                                             std::to_string(count))
                                                .c_str()));
        index = wrap(index, count);
        ok = table->FindByName(name, index, &found);
    }
    else
        return false;
    // Takes over the lookup's result before success is checked, so a failed lookup also replaces
    // the earlier track. The index moves only on success.
    s_trackInfo = found;
    if (!ok)
        return false;
    s_trackIndex = index;
    return true;
}

void CakeRaceMode::SetUpFirstOverride()
{
    // A track chosen beforehand wins and brings its own index. Otherwise the index left in the
    // static field is looked up for the level now open.
    if (s_trackInfo != nullptr)
        s_trackIndex = s_trackInfo->m_trackIndex;
    else
        SelectTrack(s_trackIndex);
    m_finishEffectIndex = 0;
    m_raceActive = false;
    // A negative wait means that no result screen is due. Zero would not do as the idle value,
    // since UpdateOverride treats 0 as a wait that has just run out.
    m_resultWait = -1.0f;
    ResetSlowTime();
    if (s_trackInfo == nullptr)
    {
        // Nothing to race: the level plays as an ordinary level.
        TE::Debug::LogError(rt::StringNew("CakeRaceMode: no cake-race track for this level; it runs without cakes"));
        DefaultLevelMode::SetUpFirstOverride();
        return;
    }
    SpawnCakes();
    SpawnExtraObjects();
    m_cameraTour = BuildCameraTour();
    ConstructionAreaInfo* area = s_trackInfo->m_constructionArea;
    // A track without a construction area gets an empty mask, so m_gridMask is never null after
    // this line.
    m_gridMask = area != nullptr ? area->get_RowList() : rt::NewObject<rt::List<int32_t>>();
    const TE::Vector3 origin = area != nullptr ? area->m_origin : TE::Vector3{0, 0, 0};
    // The grid and the vehicle being built stand at the track's start.
    if (RaceLive(m_constructionSpot))
        m_constructionSpot->get_transform()->set_position(origin);
    if (RaceLive(m_contraptionProto))
        m_contraptionProto->get_transform()->set_position(origin);
    BuildPartAllowances();
    // The start, goal and build views: the build view sits on the track's start and shows as much as the
    // level's own build view (the camera's path reads a zero size so).
    m_cameraViewA = TE::Vector3{0, 15, 0};
    m_previewTargetOffset = TE::Vector3{0, 15, 0};
    m_buildViewOffset = TE::Vector3{0, 0, 0};
    m_timerStarted = false;
    // The base set-up comes after the race's grid, origin, part list and view offsets are in
    // place, so it works with the track's values.
    DefaultLevelMode::SetUpFirstOverride();
    HideRegularLevelObjects();
    // Reached only with a track; the early return above leaves a level without one unsubscribed.
    AddRaceSubscription();
    ModeLog("track " + rt::StringToUtf8(s_trackInfo->get_Identifier()) + ": " +
        std::to_string(m_cakes->get_Count()) + " cakes, " + std::to_string(s_trackInfo->m_timeLimit) + " s");
}

void CakeRaceMode::SpawnCakes()
{
    // The cakes are created once per mode object. A second call would otherwise put another cake
    // on top of each one and replace the list that the finish is counted against.
    if (s_trackInfo == nullptr || m_cakes != nullptr)
        return;
    m_cakes = rt::NewObject<rt::List<RaceCake*>>();
    rt::List<ObjectLocation*>* locations = s_trackInfo->m_cakeLocations;
    for (int32_t i = 0; locations != nullptr && i < locations->get_Count(); ++i)
    {
        ObjectLocation* location = locations->get_Item(i);
        if (location == nullptr || !RaceLive(location->m_prefab))
            continue;
        auto* clone = rt::As<TE::GameObject>(
            TE::Object::Instantiate(location->m_prefab, location->m_position, location->m_rotation));
        if (!RaceLive(clone))
            continue;
        // Only clones that carry a RaceCake enter the list. Its length is the number of cakes
        // needed to finish, so a location without a usable prefab does not keep the race from
        // ending.
        RaceCake* cake = clone->GetComponent<RaceCake>();
        if (!RaceLive(cake))
            continue;
        cake->add_Collected(rt::NewDelegate<RaceCakeCollectedHandler, &CakeRaceMode::OnCakeCollected>(this));
        m_cakes->Add(cake);
    }
}

void CakeRaceMode::SpawnExtraObjects()
{
    if (s_trackInfo == nullptr)
        return;
    // No list keeps these clones: they are neither counted nor put back by ResetCakes.
    rt::List<ObjectLocation*>* extras = s_trackInfo->m_extraObjects;
    for (int32_t i = 0; extras != nullptr && i < extras->get_Count(); ++i)
        if (ObjectLocation* location = extras->get_Item(i); location != nullptr && RaceLive(location->m_prefab))
            TE::Object::Instantiate(location->m_prefab, location->m_position, location->m_rotation);
}

// Builds the preview path in reverse, from the last cake back to the first, and ends at the
// construction grid where the player begins.
rt::List<CameraTourPoint*>* CakeRaceMode::BuildCameraTour()
{
    auto* tour = rt::NewObject<rt::List<CameraTourPoint*>>();
    if (s_trackInfo == nullptr)
        return tour;
    rt::List<float>* zooms = s_trackInfo->m_cameraZooms;
    const int32_t zoomCount = zooms == nullptr ? 0 : zooms->get_Count();
    rt::List<ObjectLocation*>* cakes = s_trackInfo->m_cakeLocations;
    for (int32_t i = (cakes == nullptr ? 0 : cakes->get_Count()) - 1; i >= 0; --i)
    {
        const TE::Vector3 at = cakes->get_Item(i)->m_position;
        // Zooms are matched to cakes by index, and cakes beyond the zoom list take the default.
        // With 3 cakes and 2 zooms, cake 2 uses kDefaultTourZoom while cakes 1 and 0 use their
        // own.
        const float zoom = i + 1 <= zoomCount ? zooms->get_Item(i) : kDefaultTourZoom;
        tour->Add(rt::NewObject<CameraTourPoint>(TE::Vector2{at.x, at.y}, zoom, 3));
    }
    int32_t width = 0;
    int32_t rows = 0;
    ConstructionAreaInfo* area = s_trackInfo->m_constructionArea;
    TE::Vector3 origin{0, 0, 0};
    if (area != nullptr)
    {
        area->GetSize(&width, &rows);
        origin = area->m_origin;
    }
    // The last point sits at the top of the marked rows, and the larger side sets its zoom: a grid
    // 5 wide with 3 rows gives y = origin.y + 3 * kGridRowHeight and zoom 5. Without an area the
    // point is the world origin with zoom 0.
    tour->Add(rt::NewObject<CameraTourPoint>(
        TE::Vector2{origin.x, origin.y + static_cast<float>(rows) * kGridRowHeight},
        static_cast<float>(width > rows ? width : rows), 3));
    return tour;
}

void CakeRaceMode::BuildPartAllowances()
{
    // Built once and then kept, so the bonus part selected at the first call decides the list for
    // as long as it stands.
    if (m_partAllowances != nullptr)
        return;
    m_partAllowances = rt::NewObject<rt::List<PartCount*>>();
    BasePart* bonus = BonusPartSelector::get_SelectedPart();
    const bool hasBonus = RaceLive(bonus);
    bool has48 = false;
    bool hasBonusType = false;
    rt::List<PartCount*>* source = s_trackInfo == nullptr ? nullptr : s_trackInfo->m_partAllowances;
    for (int32_t i = 0; source != nullptr && i < source->get_Count(); ++i)
    {
        PartCount* entry = source->get_Item(i);
        if (entry == nullptr)
            continue;
        // Entries are copied because the track's list is shared with the race table's data;
        // setting a count on the source entry would alter the track itself.
        auto* copy = rt::NewObject<PartCount>();
        copy->m_partType = entry->m_partType;
        // The required part is handed out exactly once, whatever count the track gives it.
        copy->m_count = entry->m_partType == kRequiredPartType ? 1 : entry->m_count;
        has48 = has48 || copy->m_partType == kRequiredPartType;
        hasBonusType = hasBonusType || (hasBonus && copy->m_partType == bonus->m_partType);
        m_partAllowances->Add(copy);
    }
    auto append = [&](int32_t type) {
        auto* entry = rt::NewObject<PartCount>();
        entry->m_partType = type;
        entry->m_count = 1;
        m_partAllowances->Add(entry);
    };
    // The two additions fill gaps only. A track listing neither the required part nor the bonus
    // type gains one of each; a bonus type it already lists keeps the track's count.
    if (!has48)
        append(kRequiredPartType);
    if (hasBonus && !hasBonusType)
        append(bonus->m_partType);
}

int32_t CakeRaceMode::GetPartCountOverride(int32_t partType)
{
    if (s_trackInfo == nullptr)
        return DefaultLevelMode::GetPartCountOverride(partType);
    // Makes the list on demand, so a count may be asked for before set-up has built it.
    BuildPartAllowances();
    for (int32_t i = 0; i < m_partAllowances->get_Count(); ++i)
        if (m_partAllowances->get_Item(i)->m_partType == partType)
            return m_partAllowances->get_Item(i)->m_count;
    // With a track in place, a part type that the list lacks is not available at all; the level's
    // own counts are not consulted.
    return 0;
}

// Objects are switched off and not destroyed, so references that other level code holds to them
// stay valid.
void CakeRaceMode::HideRegularLevelObjects()
{
    // The level's own pickups of both collectible kinds: a race collects its cakes only.
    rt::Array<PrimaryCollectible*>* firsts = TE::Object::FindObjectsOfType<PrimaryCollectible>();
    for (int32_t i = 0; firsts != nullptr && i < firsts->Length(); ++i)
        if (PrimaryCollectible* item = (*firsts)[i]; RaceLive(item))
            item->get_gameObject()->SetActive(false);
    rt::Array<SecondaryCollectible*>* seconds = TE::Object::FindObjectsOfType<SecondaryCollectible>();
    for (int32_t i = 0; seconds != nullptr && i < seconds->Length(); ++i)
        if (SecondaryCollectible* item = (*seconds)[i]; RaceLive(item))
            item->get_gameObject()->SetActive(false);
    rt::List<LevelChallenge*>* challenges = LevelChallenge::GetAll();
    for (int32_t i = 0; challenges != nullptr && i < challenges->get_Count(); ++i)
        if (LevelChallenge* challenge = challenges->get_Item(i); RaceLive(challenge))
            challenge->get_gameObject()->SetActive(false);
    // A race ends at its last cake or its time-out, never at the level's goal.
    rt::Array<GoalTrigger*>* goals = TE::Object::FindObjectsOfType<GoalTrigger>();
    for (int32_t i = 0; goals != nullptr && i < goals->Length(); ++i)
        if (GoalTrigger* goal = (*goals)[i]; RaceLive(goal))
            goal->get_gameObject()->SetActive(false);
    // The race's input goes through the level's input locks.
    if (InputLockRegistry* input = GameBehaviour::FindFirstObjectOfType<InputLockRegistry>(); RaceLive(input))
        input->set_enabled(true);
}

void CakeRaceMode::ResetCakes()
{
    // Puts the same cake objects back for the next attempt. This is what makes a retry possible,
    // since SpawnCakes does nothing once the list exists.
    for (int32_t i = 0; m_cakes != nullptr && i < m_cakes->get_Count(); ++i)
        if (RaceCake* cake = m_cakes->get_Item(i); RaceLive(cake))
            cake->ResetCake();
}

void CakeRaceMode::ShutdownOverride()
{
    ShutdownBody();
    RemoveRaceSubscription();
    RemoveRunSubscription();
    // The static track would outlive this mode object, and the next race's set-up would then take
    // it over instead of looking up its own.
    s_trackInfo = nullptr;
}

void CakeRaceMode::AddRaceSubscription()
{
    // Removing first keeps the handler registered once however often set-up runs; a second
    // registration would deliver each event twice.
    RemoveRaceSubscription();
    EventManager::AddListener<ObjectTriggeredEvent>(
        EventManager::Handler<ObjectTriggeredEvent, &CakeRaceMode::OnRaceEvent>(this));
}

void CakeRaceMode::RemoveRaceSubscription()
{
    EventManager::RemoveListener<ObjectTriggeredEvent>(
        EventManager::Handler<ObjectTriggeredEvent, &CakeRaceMode::OnRaceEvent>(this));
}

void CakeRaceMode::AddRunSubscription()
{
    // A run given up for the building screen leaves this handler registered, because
    // ResolveTransition does not remove it. The removal here keeps the next start from adding a
    // second one.
    RemoveRunSubscription();
    EventManager::AddListener<ObjectTriggeredEvent>(
        EventManager::Handler<ObjectTriggeredEvent, &CakeRaceMode::OnRunGoalReached>(this));
}

void CakeRaceMode::RemoveRunSubscription()
{
    EventManager::RemoveListener<ObjectTriggeredEvent>(
        EventManager::Handler<ObjectTriggeredEvent, &CakeRaceMode::OnRunGoalReached>(this));
}

// --- run, scoring and finish ------------------------------------------------------------------------

void CakeRaceMode::StartRace()
{
    m_raceActive = true;
    CakeRaceInfo* info = GetTrackInfo();
    // The record fixes the player's level at the start, and later entries are scored with that
    // level even if it changes during the run. The bonus part, in contrast, is looked up anew for
    // each entry.
    s_ownRecord = rt::NewObject<CakeRaceRecord>(info->get_Identifier(), rt::StringNew(""), PlayerLevel(),
                                                HasBonusPart(), nullptr);
    m_playerScore = 0;
    // Listeners are told about the zero as well, so a display does not keep the previous attempt's
    // score.
    if (m_scoreChanged != nullptr)
        m_scoreChanged->Invoke(0);
    m_timeLeft = static_cast<float>(info->m_timeLimit);
    m_cakeCount = 0;
    // The clock is set but does not run yet; UpdateOverride starts it once the vehicle has left
    // its start point.
    m_timerStarted = false;
    m_resultWait = -1.0f;
    // Listens for the goal only while a run is on: Finish takes the handler away again.
    AddRunSubscription();
    ModeLog("race started on " + rt::StringToUtf8(info->get_Identifier()) + ", " + std::to_string(info->m_timeLimit) +
        " s");
}

void CakeRaceMode::UpdateOverride()
{
    LevelManager* level = m_levelManager;
    // The clock moves only in the Running state, so a paused run loses no time.
    if (RaceLive(level) && level->get_GameState() == LevelState::Running && m_raceActive)
    {
        if (m_timerStarted)
        {
            // The time left may fall slightly below zero here, and Finish records that value. The
            // key -1 marks a time-out, as opposed to a cake's number.
            m_timeLeft -= TE::Time::get_deltaTime();
            if (m_timeLeft <= 0.0f)
                Finish(-1, true);
        }
        else
        {
            // No core part (type 10) on the running vehicle counts as not moved.
            Contraption* running = m_contraptionRunning;
            BasePart* core = RaceLive(running) ? running->FindPartOfType10() : nullptr;
            if (RaceLive(core))
            {
                const TE::Vector3 at = core->get_transform()->get_position();
                const TE::Vector3 start = level->get_RunStartPoint();
                // Distance is measured in a straight line from the run's start point, so a move in
                // any direction starts the clock. The frame that starts it takes no time off.
                m_timerStarted = TE::Vector3::Distance(at, start) >= kClockStartDistance;
                if (m_timerStarted)
                {
                    ModeLog("the clock started, the vehicle " + std::to_string(TE::Vector3::Distance(at, start)) +
                        " units from its start");
                    // Sent once per run, since this branch is not entered again after
                    // m_timerStarted is set.
                    EventManager::Send<GameplayEvent>(GameplayEvent{kClockStartedEvent});
                }
            }
        }
    }
    // Both conditions matter: the wait says that a result is due, and the state check drops the
    // countdown if the level has meanwhile gone elsewhere, for example back to building.
    if (m_resultWait >= 0.0f && RaceLive(level) && level->get_GameState() == kRaceFinishedState)
    {
        m_resultWait -= TE::Time::get_deltaTime();
        if (m_resultWait <= 0.0f)
        {
            // Back to the idle value before the state changes, so the result screen is requested
            // once.
            m_resultWait = -1.0f;
            if (m_showFinishCamera)
                PlayFinishCamera();
            level->SetGameState(kResultState);
        }
    }
    DefaultLevelMode::UpdateOverride();
}

void CakeRaceMode::PlayFinishCamera()
{
    auto* data = rt::As<GameData>(get_GameData());
    TE::Camera* camera = GameBehaviour::get_MainCamera();
    Contraption* running = m_contraptionRunning;
    BasePart* part = RaceLive(running) ? running->FindPartByType(kFinishShotPartType) : nullptr;
    // The shot is optional: with the prefab, the camera or the required part absent the result
    // screen follows without it.
    if (data == nullptr || !RaceLive(data->m_finishShotPrefab) || !RaceLive(camera) || !RaceLive(part))
        return;
    // From the side the camera stands on: 19 units beside it towards the part, 5 ahead, tilted 45 degrees.
    const TE::Vector3 view = camera->get_transform()->get_position();
    // With the camera at x = 30 and the part at x = 10 the test holds, so the shot is placed at x
    // = 11 and tilted by -45 degrees. Equal x values count as not left.
    const bool notLeft = view.x >= part->get_transform()->get_position().x;
    TE::Object::Instantiate(data->m_finishShotPrefab,
                            view + TE::Vector3{notLeft ? -19.0f : 19.0f, 0.0f, 5.0f},
                            TE::Quaternion::Euler(0.0f, 0.0f, notLeft ? -45.0f : 45.0f));
}

void CakeRaceMode::OnCakeCollected(RaceCake* cake)
{
    // Listeners hear of the cake before the checks below, so they are also called for an ignored
    // cake or after the race has ended. The argument is always 0 and carries no score.
    if (m_cakeCollected != nullptr)
        m_cakeCollected->Invoke(0);
    if (cake == nullptr || cake->m_ignored || !m_raceActive)
        return;
    m_cakeCount += 1;
    // The last cake goes to Finish, which records and scores it. The return keeps it from being
    // scored a second time below: with 5 cakes, four are scored here and the fifth there.
    if (m_cakes != nullptr && m_cakeCount >= m_cakes->get_Count())
    {
        Finish(cake->m_number, true);
        return;
    }
    const int32_t t = TimeLeftHundredths();
    // The cake's number is the key of its time in the record, so the entry does not depend on the
    // order in which cakes are collected.
    s_ownRecord->SetTime(cake->m_number, t);
    const int32_t points = CakeRaceRecord::EntryScore(false, t, s_ownRecord->m_playerLevel, HasBonusPart());
    AddScore(points);
    ModeLog("cake " + std::to_string(cake->m_number) + " at " + std::to_string(t) + " hundredths left: " +
        std::to_string(points) + " points");
}

// Settles the race once: a second call finds m_raceActive false and returns. The order inside
// matters, because the reward needs the win count from before this race, while the weekly total
// and the analytics need the values stored during it.
void CakeRaceMode::Finish(int32_t key, bool playEndSequence)
{
    RemoveRunSubscription();
    LevelManager* level = m_levelManager;
    if (!m_raceActive || (RaceLive(level) && level->get_GameState() == kResultState))
        return;
    const int32_t t = TimeLeftHundredths();
    s_ownRecord->SetTime(key, t);
    // A negative key tells EntryScore that the entry is a time-out and not a cake.
    const int32_t points = CakeRaceRecord::EntryScore(key < 0, t, s_ownRecord->m_playerLevel, HasBonusPart());
    AddScore(points);
    m_raceActive = false;
    // The reference score is the total of its whole record, whatever part of it the HUD has
    // replayed so far.
    m_referenceScore = CakeRaceRecord::TotalScore(s_referenceRecord);
    ModeLog(std::string(key < 0 ? "time out" : "the last cake ") + (key < 0 ? "" : std::to_string(key)) + " at " +
        std::to_string(t) + " hundredths left: " + std::to_string(points) + " points; " +
        std::to_string(m_playerScore) + " against " + std::to_string(m_referenceScore));
    if (ExperienceDisplay* display = ExperienceDisplay::get_Instance(); RaceLive(display))
        display->Arm();
    // A tie goes to the player: 12000 against 12000 is a win.
    const bool won = m_playerScore >= m_referenceScore;
    if (ExperienceSystem* experience = ExperienceSystem::get_Instance(); RaceLive(experience))
        m_finishEffectIndex = experience->Award(won ? kWinExperienceEvent : kLossExperienceEvent);
    // Read before the counter is raised further down, so the first win chooses its reward with 0
    // and gets the first entry of the list.
    const int32_t earlierWins = GameProgress::GetInt(rt::StringNew(CakeRaceHub::kWinsKey), 0, kModeStore, nullptr);
    // The -1 replaces the kind left in the static field by an earlier win, which would otherwise
    // still stand after a loss.
    if (!won)
        s_rewardKind = -1;
    else
    {
        ChooseReward(earlierWins);
        BackendIntegration::SubmitStatistic(rt::StringNew(CakeRaceHub::kStatisticNames[0]), 1);
        // The in-memory count is raised at once, without waiting for the backend to answer; the
        // level selector reads this value.
        CakeRaceHub::s_winCount += 1;
        // The cached copy of the backend's wins moves on with it.
        if (rt::String* cached = CakeRaceHub::CachedWinsKey();
            GameProgress::HasKey(cached, kModeStore, nullptr))
            GameProgress::SetInt(cached, GameProgress::GetInt(cached, 0, kModeStore, nullptr) + 1,
                                 kModeStore);
    }
    const int32_t weekday = CakeRaceHub::IndexOfTrack(s_ownRecord->m_raceIdentifier, false);
    // There are seven day slots, 0 to 6, and the track's place in the season list picks one. A
    // track outside the list, or a score that does not beat the day's stored one, leaves the
    // records as they are.
    if (weekday >= 0 && weekday <= 6 && IsNewDayBest(weekday, m_playerScore))
    {
        rt::String* json = s_ownRecord->ToJson();
        auto* upload = rt::NewDictionary<rt::String*, rt::String*>();
        upload->set_Item(DayUploadKey(weekday), json);
        BackendIntegration::UpdateUserData(upload, kPublicUserData);
        // The day's record has to be saved before the weekly total is submitted, because that sum
        // is read back from the stored records.
        SaveDayRecord(weekday, json);
        SubmitWeeklyTotal(CakeRaceHub::CurrentLeague());
        ModeLog("day " + std::to_string(weekday) + " record: " + rt::StringToUtf8(json));
    }
    // The level camera's goal marker: every entry reached, the marker lowered out of the way.
    if (auto* camera = RaceLive(level) ? rt::As<TouchCameraInput>(level->get_CameraController()) : nullptr;
        RaceLive(camera))
        if (GoalMarker* marker = camera->get_GoalMarker(); RaceLive(marker))
        {
            marker->MarkAllReached();
            TE::Transform* place = marker->get_transform();
            CoroutineRunner::get_Instance()->MoveTo(
                place, place->get_position() - TE::Vector3{0, kGoalMarkerDrop, 0}, kGoalMarkerDropSeconds);
        }
    // The driver of the running vehicle shows its finish face (expression 3), the HUD's character plays
    // its finish.
    if (RaceLive(m_contraptionRunning))
        if (auto* driver = rt::As<DriverCharacter>(m_contraptionRunning->FindPartOfType10());
            RaceLive(driver))
            driver->SetExpression(kFinishExpression);
    // The tracks are cleared and the animation is not looped, so the finish takes over from
    // whatever the character was playing.
    if (auto* hud = TE::Object::FindObjectOfType<CakeRaceHud>(); RaceLive(hud))
        hud->PlayCharacterAnimation(CakeRaceHud::kFinishKey, true, false);
    if (playEndSequence)
        if (auto* data = rt::As<GameData>(get_GameData()); data != nullptr && RaceLive(data->m_raceFinishSound))
            if (GameAudioManager* audio = GameAudioManager::get_Instance(); RaceLive(audio))
                audio->SpawnAudioSourceAt(data->m_raceFinishSound, TE::Vector3{0, 0, 0});
    const std::string season = rt::StringToUtf8(SeasonKey());
    // Adds one to a stored counter; a counter that does not exist yet is read as 0 and becomes 1.
    auto bump = [](rt::String* counterKey) {
        GameProgress::SetInt(counterKey, GameProgress::GetInt(counterKey, 0, kModeStore, nullptr) + 1, kModeStore);
    };
    if (won)
    {
        bump(rt::StringNew(CakeRaceHub::kWinsKey));
        // Wins and losses are each kept twice, once overall and once under the season's key, so a
        // new season starts from zero while the overall count goes on.
        bump(ModeFormatted(kSeasonWinsFormat, season));
    }
    else
    {
        bump(rt::StringNew(CakeRaceHub::kLossesKey));
        bump(ModeFormatted(kSeasonLossesFormat, season));
    }
    ModeLog(std::string(won ? "won" : "lost") + "; season " + season + ": " +
        std::to_string(GameProgress::GetInt(ModeFormatted(kSeasonWinsFormat, season), 0, kModeStore, nullptr)) + " won, " +
        std::to_string(GameProgress::GetInt(ModeFormatted(kSeasonLossesFormat, season), 0, kModeStore, nullptr)) +
        " lost; reward kind " + std::to_string(s_rewardKind));
    if (BuildConfig::IsInstantiated() && BuildConfig::get_Instance()->get_IsAnalyticsEnabled())
        ReportResult(won, season);
    // The end sequence: run finished now, the result screen after the wait.
    if (RaceLive(level))
    {
        // UpdateOverride counts the wait down only in this state. With no end sequence the wait is
        // 0, which sends the level to its result screen at the next count.
        level->SetGameState(kRaceFinishedState);
        m_resultWait = playEndSequence ? kResultDelay : 0.0f;
    }
}

// Reads the totals back from the store instead of taking them as arguments, so it relies on Finish
// having raised them already. Each value is sent as text.
void CakeRaceMode::ReportResult(bool won, const std::string& season)
{
    auto count = [](rt::String* key) { return GameProgress::GetInt(key, 0, kModeStore, nullptr); };
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    auto put = [&](const char* key, const std::string& value)
    { parameters->set_Item(rt::StringNew(key), rt::StringNew(value.c_str())); };
    put("player_level", std::to_string(PlayerLevel()));
    put("result", won ? kResultWon : kResultLost);
    // The track name is sent as empty text when no track is set, so the parameter is present in
    // each report.
    put("track", s_trackInfo != nullptr ? rt::StringToUtf8(s_trackInfo->get_Identifier()) : std::string());
    put("cakes", std::to_string(m_cakeCount));
    put("season", season);
    put("season_wins", std::to_string(count(ModeFormatted(kSeasonWinsFormat, season))));
    put("season_losses", std::to_string(count(ModeFormatted(kSeasonLossesFormat, season))));
    put("wins", std::to_string(count(rt::StringNew(CakeRaceHub::kWinsKey))));
    put("losses", std::to_string(count(rt::StringNew(CakeRaceHub::kLossesKey))));
    AnalyticsEvents::LogEvent(rt::StringNew(kResultEvent), parameters);
}

// Rounds down to whole hundredths: 12.5 s gives 1250, and an overshoot of -0.016 s gives -2, since
// floor goes away from zero for negative values.
int32_t CakeRaceMode::TimeLeftHundredths()
{
    const float product = m_timeLeft * 100.0f;
    const float floored = std::floor(product);
    // Converting a float outside the int32_t range is undefined behaviour, so both ends are
    // clamped before the cast. The limit is written as 2^31 because a float cannot hold 2147483647
    // exactly.
    if (floored >= 2147483648.0f)
        return INT32_MAX;
    if (floored < -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(floored);
}

void CakeRaceMode::AddScore(int32_t points)
{
    m_playerScore += points;
    // Listeners get the new total and not the points just added, so a display can show the value
    // as it is.
    if (m_scoreChanged != nullptr)
        m_scoreChanged->Invoke(m_playerScore);
}

bool CakeRaceMode::HasBonusPart()
{
    BasePart* bonus = BonusPartSelector::get_SelectedPart();
    Contraption* running = m_contraptionRunning;
    // False without a selected part or a running vehicle, so entries scored before the vehicle
    // exists get no bonus.
    if (!RaceLive(bonus) || !RaceLive(running))
        return false;
    rt::List<BasePart*>* parts = running->get_Parts();
    // Type and custom index both have to match: a part of the same type in another custom form
    // does not count.
    for (int32_t i = 0; parts != nullptr && i < parts->get_Count(); ++i)
        if (BasePart* part = parts->get_Item(i); RaceLive(part) && part->m_partType == bonus->m_partType &&
                                                 part->m_customPartIndex == bonus->m_customPartIndex)
            return true;
    return false;
}

// Walks round the configured comma-separated list, one entry per earlier win. With the list
// "3,1,2", 0 wins give 3, 1 win gives 1, and 4 wins give 1 again (4 % 3 = 1).
int32_t CakeRaceMode::ChooseReward(int32_t wins)
{
    rt::String* list = GameConfiguration::GetValue<rt::String*>(rt::StringNew(CakeRaceHub::kRaceSection),
                                                                rt::StringNew(CakeRaceHub::kRewardKindsKey));
    int32_t kind = kDefaultRewardKind;
    if (list != nullptr)
    {
        // Starts with one entry, so a list without commas is a single choice and the division
        // below never has a zero divisor.
        std::vector<std::string> entries(1);
        for (char c : rt::StringToUtf8(list))
        {
            if (c == ',')
                entries.emplace_back();
            else
                entries.back() += c;
        }
        const int32_t n = static_cast<int32_t>(entries.size());
        // The second modulo brings a negative count into range: for -1 and 3 entries, -1 % 3 is
        // -1, and (-1 + 3) % 3 is 2.
        const int32_t index = ((wins % n) + n) % n;
        int32_t parsed = 0;
        // An entry that is not a number leaves the default kind in place, as does a list that is
        // not configured.
        if (rt::Int32TryParse(rt::StringNew(entries[index].c_str()), &parsed, true))
            kind = parsed;
    }
    s_rewardKind = kind;
    return kind;
}

rt::String* CakeRaceMode::SeasonKey()
{
    char text[64];
    // Joins the stored season id with the server clock's year, so the same id in another year gets
    // counters of its own. The device's clock plays no part.
    std::snprintf(text, sizeof text, kSeasonKeyFormat, CakeRaceHub::StoredSeasonId(),
                  ServerClock::Year(ServerClock::GetServerTime()));
    return rt::StringNew(text);
}

rt::String* CakeRaceMode::DayRecordKey(int32_t weekday)
{
    return ModeFormatted(kDayRecordFormat, weekday);
}

// Names the day's entry in the uploaded user data. The local copy uses DayRecordKey, so the two
// formats can differ.
rt::String* CakeRaceMode::DayUploadKey(int32_t weekday)
{
    return ModeFormatted(kDayUploadFormat, weekday);
}

bool CakeRaceMode::IsNewDayBest(int32_t weekday, int32_t score)
{
    rt::String* key = DayRecordKey(weekday);
    // With nothing stored for the day, a run of 0 points is not kept as a best.
    if (!GameProgress::HasKey(key, kModeStore, nullptr))
        return score > 0;
    CakeRaceRecord* stored = CakeRaceRecord::FromJson(GameProgress::GetString(key, nullptr, kModeStore, nullptr));
    // The comparison is strict: an equal score keeps the earlier record and causes no upload.
    return CakeRaceRecord::TotalScore(stored) < score;
}

void CakeRaceMode::SaveDayRecord(int32_t weekday, rt::String* text)
{
    GameProgress::SetString(DayRecordKey(weekday), text, kModeStore);
}

void CakeRaceMode::ClearDayRecords()
{
    // Deletes the local day records only; entries already uploaded are not touched.
    for (int32_t day = 0; day < 7; ++day)
        GameProgress::DeleteKey(DayRecordKey(day), kModeStore);
}

CakeRaceRecord* CakeRaceMode::LoadCurrentTrackRecord()
{
    if (s_trackInfo == nullptr)
        return nullptr;
    const int32_t weekday = CakeRaceHub::IndexOfTrack(s_trackInfo->get_Identifier(), false);
    // The key is checked before reading, so a track not yet raced in its slot gives null and not
    // an empty record.
    if (weekday < 0 || !GameProgress::HasKey(DayRecordKey(weekday), kModeStore, nullptr))
        return nullptr;
    return CakeRaceRecord::FromJson(GameProgress::GetString(DayRecordKey(weekday), nullptr, kModeStore, nullptr));
}

int32_t CakeRaceMode::SubmitWeeklyTotal(int32_t league)
{
    // Summed in 64 bits, as seven large scores can pass the 32-bit limit: seven times 400000000 is
    // 2800000000, which is then cut to 2147483647.
    int64_t total = 0;
    for (int32_t day = 0; day < 7; ++day)
    {
        rt::String* key = DayRecordKey(day);
        if (!GameProgress::HasKey(key, kModeStore, nullptr))
            continue;
        CakeRaceRecord* record = CakeRaceRecord::FromJson(GameProgress::GetString(key, nullptr, kModeStore, nullptr));
        // A stored record that did not load as valid adds nothing, and the other days still count.
        if (record->m_isValid)
            total += CakeRaceRecord::TotalScore(record);
    }
    const int32_t sum = total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
    // The debt is noted before anything is sent. It is cleared only by the success callback, so a
    // missing login, a failed request or a closed game all leave the total marked as owed.
    GameProgress::SetBool(rt::StringNew(kWeeklyTotalOwedKey), true, kModeStore);
    if (!BackendIntegration::get_IsLoggedIn())
    {
        ModeLog("weekly total " + std::to_string(sum) + " for league " + std::to_string(league) +
                " kept until the next login");
        return sum;
    }
    BackendIntegration::SubmitLeagueScore(
        league, sum, rt::NewDelegate<BackendNotificationAnswer, &CakeRaceMode::OnWeeklyTotalSent>(),
        rt::NewDelegate<BackendError, &CakeRaceMode::OnWeeklyTotalFailed>());
    ModeLog("weekly total " + std::to_string(sum) + " for league " + std::to_string(league));
    return sum;
}

// The sum is worked out again from the day records, so a late submission sends the current total
// and not the one from the failed attempt. True means that a submission was started, not that it
// arrived.
bool CakeRaceMode::SubmitOwedWeeklyTotal(int32_t league)
{
    if (!BackendIntegration::get_IsLoggedIn() ||
        !GameProgress::GetBool(rt::StringNew(kWeeklyTotalOwedKey), false, kModeStore, nullptr))
        return false;
    SubmitWeeklyTotal(league);
    return true;
}

void CakeRaceMode::OnWeeklyTotalSent()
{
    GameProgress::DeleteKey(rt::StringNew(kWeeklyTotalOwedKey), kModeStore);
    ModeLog("weekly total sent");
}

// Leaves the owed flag in place, which is what lets SubmitOwedWeeklyTotal try again later.
void CakeRaceMode::OnWeeklyTotalFailed(int32_t code)
{
    ModeLog("weekly total not sent: error " + std::to_string(code));
}

// --- game states and menu actions -------------------------------------------------------------------

namespace
{
// The level's resume flag for the recording (1: resume it after the pause), then its metadata.
void StoreReplayState(LevelManager* level, int32_t flag)
{
    if (RaceLive(level))
    {
        level->set_ReplayFlag(flag);
        level->SetRecordingMetadata();
    }
}

// A recording that runs or waits paused ends with the race's run: its metadata written first, the level's
// resume flag cleared.
void EndRecording(LevelManager* level)
{
    // Does nothing when no recording is under way, so the ways out of a run can call it without
    // checking first.
    if (!((ReplayRecording::get_IsSupported() && ReplayRecording::get_IsPaused()) || ReplayRecording::get_IsRecording()))
        return;
    StoreReplayState(level, 0);
    ReplayRecording::Stop();
}
} // namespace

namespace
{
rt::String* PromptText(const std::string& text)
{
    return rt::StringNew(text.c_str());
}
int32_t LocalInt(const std::string& key, int32_t fallback = 0)
{
    return GameProgress::GetInt(PromptText(key), fallback, 1, nullptr);
}
void SetLocalInt(const std::string& key, int32_t value)
{
    GameProgress::SetInt(PromptText(key), value, 1);
}
bool LocalFlag(const std::string& key)
{
    return LocalInt(key) != 0;
}
// The prompt times are the server clock's seconds, stored as decimal text (-1 when none or unreadable).
int64_t StoredTime(const char* key)
{
    rt::String* text = GameProgress::GetString(PromptText(key), nullptr, 1, nullptr);
    // A text has to be a whole non-negative number: "120" gives 120, while "120s" stops at the s
    // and gives -1, as do absent text and "-5".
    if (rt::StringIsNullOrEmpty(text))
        return -1;
    const std::string digits = rt::StringToUtf8(text);
    char* end = nullptr;
    const long long value = std::strtoll(digits.c_str(), &end, 10);
    return end != nullptr && *end == '\0' && value >= 0 ? static_cast<int64_t>(value) : -1;
}
void StoreTime(const char* key, int64_t seconds)
{
    GameProgress::SetString(PromptText(key), PromptText(std::to_string(seconds)), 1);
}
} // namespace

// Counts the returns from a run to the building screen and queues prompts at fixed counts: the
// first at the third return, the offer at each fifth, the second prompt at the fifth when there is
// no offer. It only sets the queued flags and stores the counters that limit repeats.
void CakeRaceMode::CountReturn()
{
    const int32_t returns = m_retryCount;
    m_retryCount = returns + 1;
    GameSession* session = GameSession::get_Instance();
    rt::String* levelText = session != nullptr ? session->GetMode4TextOrRandom() : PromptText("");
    const std::string level = rt::StringToUtf8(levelText);
    const bool levelDone = GameProgress::IsSuffixedValueOne(levelText);
    // A race clears the level's save-slot use at its set-up, so only the tutorial hint holds the prompt.
    if (returns == 2 && !m_hintShown)
    {
        const int32_t shown = LocalInt(kFirstPromptCounter);
        const std::string levelKey = std::string(kFirstPromptCounter) + "_" + level;
        // The prompt appears at most three times in all (stored counts 0, 1 and 2) and at most
        // once per level, and not for a level already done.
        if (shown <= 2 && !levelDone && LocalInt(levelKey) == 0)
        {
            m_firstPromptQueued = true;
            SetLocalInt(kFirstPromptCounter, shown + 1);
            SetLocalInt(levelKey, 1);
        }
    }
    const bool levelFlag = LocalFlag(level + kLevelFlagSuffix);
    const bool globalFlag = LocalFlag(kGlobalPromptFlag);
    // An engine object counts while it lives.
    TE::Object* offerObject = rt::As<TE::Object>(m_currentOffer);
    const bool hasOffer = m_currentOffer != nullptr && (offerObject == nullptr || TE::Object::op_Implicit(offerObject));
    if (m_retryCount % 5 == 0 && hasOffer)
    {
        const int32_t offers = LocalInt(kOfferCounter);
        int32_t limit = kDefaultOfferLimit;
        if (GameConfiguration::HasValue(PromptText(kOfferSection), PromptText(kOfferLimitKey)))
            limit = GameConfiguration::GetValue<int32_t>(PromptText(kOfferSection), PromptText(kOfferLimitKey));
        if (offers < limit)
        {
            // (The server's Unix time with the timers' correction, as the offer's timers read it.)
            if (StoredTime(kOfferFirstTime) < 0)
                StoreTime(kOfferFirstTime, ServerClock::GetUnixTime());
            SetLocalInt(kOfferCounter, offers + 1);
            m_offerQueued = true;
        }
    }
    if (m_retryCount != 5 || hasOffer)
        return;
    // A race is never a regular level: only the global flag holds the second prompt back.
    const bool regular = InGameMenu::IsRegularLevel(m_levelManager);
    // For a regular level this reduces to the level's own flag, and for any other level to the
    // global flag: with regular false the left side is globalFlag and the right side is true.
    if ((globalFlag || regular) && (levelFlag || !regular))
        return;
    if (!BuildConfig::IsInstantiated() || !BuildConfig::get_Instance()->get_Option07())
        return;
    const int32_t prompts = LocalInt(kSecondPromptCounter);
    const int64_t now = ServerClock::GetServerTime();
    int64_t last = StoredTime(kSecondPromptTime);
    // With no time stored, the wait begins now, even if the prompt is not queued this time.
    if (last < 0)
    {
        last = now;
        StoreTime(kSecondPromptTime, now);
    }
    const std::string levelKey = std::string(kSecondPromptCounter) + "_" + level;
    // Whole minutes are compared: 150 s count as 2 minutes, and the wait is over only when the
    // count is above the limit, not at it.
    const bool waited = (now - last) / 60 > kSecondPromptWaitMinutes;
    // Below the cap no wait is needed; from the cap on, the wait has to be over. In both cases the
    // level must not be done and must not have had this prompt before.
    if ((prompts < kSecondPromptCap || waited) && !levelDone && LocalInt(levelKey) == 0)
    {
        if (prompts < 1)
            GameProgress::AddToCounterA(1);
        m_secondPromptQueued = true;
        SetLocalInt(kSecondPromptCounter, prompts + 1);
        SetLocalInt(levelKey, 1);
        StoreTime(kSecondPromptTime, now);
    }
}

// Adds the race's own steps around the default handling of a state change and returns the state to
// enter. Giving up a run goes through here without Finish, so it counts as neither a win nor a
// loss.
int32_t CakeRaceMode::ResolveTransition(int32_t from, int32_t to)
{
    if (to == LevelState::RunPaused && ReplayRecording::get_IsRecording())
    {
        // The pause holds the recording; the level remembers to resume it.
        StoreReplayState(m_levelManager, 1);
        ReplayRecording::Pause();
    }
    if (to == LevelState::Building)
    {
        EndRecording(m_levelManager);
        // Only a return from a run counts as a retry; entering the building screen from elsewhere
        // does not move the prompt counters.
        if (from == LevelState::Running || from == LevelState::RunPaused)
            CountReturn();
        // The race is switched off before the base handling, so a cake event or a pending result
        // from the abandoned run can no longer score or open the result screen.
        m_raceActive = false;
        m_resultWait = -1.0f;
        const int32_t result = DefaultLevelMode::OnStateRequested(from, to);
        ResetCakes();
        RestoreSceneProps();
        return result;
    }
    if (to == LevelState::Resume)
    {
        if (from == LevelState::Building || from == 10)
            return LevelState::Building;
        return DefaultLevelMode::OnStateRequested(from, to);
    }
    const int32_t result = DefaultLevelMode::OnStateRequested(from, to);
    // Starts a race only when coming from the building screen. Going from a pause back to running
    // must not reach StartRace, which would reset score, clock and record.
    if (to == LevelState::Running && from == LevelState::Building && s_trackInfo != nullptr)
        StartRace();
    return result;
}

namespace
{
// The props of the scene that stand on a registered position (props do not move: a millimetre is the
// same place).
bool Registered(rt::List<TE::Vector3>* registry, TE::Vector3 at)
{
    for (int32_t i = 0; i < registry->get_Count(); ++i)
        if (TE::Vector3::Distance(registry->get_Item(i), at) < 1e-3f)
            return true;
    return false;
}
} // namespace

// Remembers active props by position and not by pointer, since a restart can destroy the objects
// while the static list of positions remains. Each call replaces the earlier list.
void CakeRaceMode::RegisterActiveProps()
{
    s_propRegistry = rt::NewObject<rt::List<TE::Vector3>>();
    if (rt::Array<PropController*>* props = TE::Object::FindObjectsOfType<PropController>())
        for (PropController* prop : *props)
            if (RaceLive(prop) && prop->get_IsActive())
                s_propRegistry->Add(prop->get_transform()->get_position());
}

void CakeRaceMode::RestoreSceneProps()
{
    rt::String* key = rt::StringNew(game::kRetrySceneKey);
    rt::String* stored = GameProgress::GetString(key, rt::StringNew(""), GameProgress::kLocal, nullptr);
    rt::String* scene = TE::SceneManagement::SceneManager::GetActiveScene().get_name();
    // The list is used only in the scene it was taken for; in another scene a prop could stand on
    // the same position by chance. The stored key is kept in that case.
    if (stored == nullptr || scene == nullptr || rt::StringToUtf8(stored) != rt::StringToUtf8(scene) ||
        s_propRegistry == nullptr || s_propRegistry->get_Count() == 0)
        return;
    if (rt::Array<PropController*>* props = TE::Object::FindObjectsOfType<PropController>())
        for (PropController* prop : *props)
            if (RaceLive(prop) && Registered(s_propRegistry, prop->get_transform()->get_position()))
                prop->SetActiveState(true);
    // Deleting the key makes the restore happen once per restart, so later returns to building do
    // not switch the props on again.
    GameProgress::DeleteKey(key, GameProgress::kLocal);
}

bool CakeRaceMode::OnCommandOverride(int32_t command)
{
    // The positions are taken before the command is passed on, while the props of the current
    // attempt are still in their present state.
    if (command == LevelCommand::Restart)
        RegisterActiveProps();
    return DefaultLevelMode::OnCommand(command);
}

// Returns true when the action was dealt with here and false for one that is left to the caller.
// Action 10 goes back to building; 3 and 4 both leave for the hub and differ only in the
// auto-start flag.
bool CakeRaceMode::HandleMenuAction(int32_t action)
{
    LevelManager* level = m_levelManager;
    switch (action)
    {
    case 10:
        if (RaceLive(level))
            level->SetGameState(LevelState::Building);
        return true;
    case 3:
    case 4:
        ModeLog(action == 3 ? "back to the hub" : "on to the next race");
        EndRecording(level);
        // Left from the paused building screen: each power-up the built vehicle has on counts one use
        // (power-up A to D: the progress counters B to E).
        if (RaceLive(level) && level->get_GameState() == LevelState::BuildPaused &&
            RaceLive(m_contraptionProto))
        {
            // The table's order ties power-up index to counter, index 0 to B and index 3 to E, so
            // reordering either side would credit the wrong counter.
            void (*const count[4])(int32_t) = {&GameProgress::AddToCounterB, &GameProgress::AddToCounterC,
                                               &GameProgress::AddToCounterD, &GameProgress::AddToCounterE};
            for (int32_t which = 0; which < 4; ++which)
                if (IsPowerUpActive(which))
                    count[which](1);
        }
        // The race is left running: a pause from the result menu does not follow the player out.
        if (GameTime::get_IsPaused())
            GameTime::SetPaused(false);
        // Set before the hub is loaded, so that the hub finds the flag when it starts.
        if (action == 4)
            CakeRaceHub::s_autoStartRace = true;
        if (RaceLive(level))
            level->SetGameState(LevelState::None);
        // Back to the hub, the loading screen in front (after a next-race action the hub starts the race).
        if (GameSession* session = get_Session(); RaceLive(session))
            session->LoadCakeRaceHub(true);
        return true;
    default:
        return false;
    }
}

void CakeRaceMode::RegisterClass(rt::Image* image)
{
    rt::RegisterDelegate<CakeRaceScoreHandler>(image, game::kGameNamespace, "CakeRaceScoreHandler");
    using C = CakeRaceMode;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t P = rt::FieldAttr::Public;
    // The overrides are registered under names other than their C++ ones, for instance
    // ResolveTransition as ResolveState and OnCommandOverride as PreHandleCommand. A lookup by
    // name depends on these strings, so renaming the C++ method leaves it intact while changing
    // the string does not.
    rt::ClassBuilder<C, DefaultLevelMode>(image, game::kGameNamespace, "CakeRaceMode", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(C, m_cakes, P)
        .TORVO_RT_FIELD(C, m_retryCount, P)
        .TORVO_RT_FIELD(C, m_finishEffectIndex, P)
        .TORVO_RT_FIELD(C, m_firstPromptQueued, P)
        .TORVO_RT_FIELD(C, m_secondPromptQueued, P)
        .TORVO_RT_FIELD(C, m_timerStarted, P)
        .TORVO_RT_FIELD(C, m_showFinishCamera, P)
        .TORVO_RT_FIELD(C, m_partAllowances, P)
        .TORVO_RT_FIELD(C, m_scoreChanged, P)
        .TORVO_RT_FIELD(C, m_cakeCollected, P)
        .TORVO_RT_FIELD(C, m_offerQueued, P)
        .TORVO_RT_FIELD(C, m_raceActive, P)
        .TORVO_RT_FIELD(C, m_cakeCount, P)
        .TORVO_RT_FIELD(C, m_timeLeft, P)
        .TORVO_RT_FIELD(C, m_playerScore, P)
        .TORVO_RT_FIELD(C, m_referenceScore, P)
        .TORVO_RT_FIELD(C, m_slowTimeFactor, P)
        .TORVO_RT_FIELD(C, m_slowTimeStep, P)
        .TORVO_RT_FIELD(C, m_cameraTour, P)
        .TORVO_RT_FIELD(C, m_resultWait, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_currentOffer, P)
        .TORVO_RT_STATIC_FIELD(C, s_trackIndex, P)
        .TORVO_RT_STATIC_FIELD(C, s_trackInfo, P)
        .TORVO_RT_STATIC_FIELD(C, s_referenceRecord, P)
        .TORVO_RT_STATIC_FIELD(C, s_ownRecord, P)
        .TORVO_RT_STATIC_FIELD(C, s_rewardKind, P)
        .constructor<&C::Ctor>()
        .method<&C::ResolveTransition>("ResolveState", V)
        .method<&C::UpdateOverride>("Update", V)
        .method<&C::SetUpFirstOverride>("SetUpFirst", V)
        .method<&C::GetPartCountOverride>("GetPartCount", V)
        .method<&C::ShutdownOverride>("Shutdown", V)
        .TORVO_RT_METHOD(C, OnCakeCollected)
        .TORVO_RT_METHOD(C, StartRace)
        .method<&C::OnCommandOverride>("PreHandleCommand", V)
        .TORVO_RT_METHOD(C, FinishWithSequence)
        .TORVO_RT_METHOD(C, FinishWithoutSequence)
        .TORVO_RT_METHOD(C, RequestFinishCamera)
        .TORVO_RT_METHOD(C, OnRaceEvent)
        .TORVO_RT_METHOD(C, HandleMenuAction)
        .TORVO_RT_METHOD(C, ChooseReward, S)
        .TORVO_RT_METHOD(C, SeasonKey, S);
}
