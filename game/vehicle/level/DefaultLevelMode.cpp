/*
 * Runs one level from set-up through building, running and completion. Set-up sizes the build
 * grid, loads the saved layout, places desserts and gathers scores. After that OnCommand may ask
 * the level manager for a new state, while OnStateRequested does the work of entering a state and
 * returns the one that is to hold. Two vehicles are involved: the one being built, and a running
 * copy cloned from it at each start and destroyed on the return to building. Entering building
 * only flags prompts; UpdateOverride acts on the flags later. Layouts, daily stamps and reveal
 * marks are kept under stored keys.
 */
#include "game/vehicle/level/DefaultLevelMode.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/GameSession.h"
#include "game/flow/GameTime.h"
#include "game/level/BuildModeController.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelObjects.h"
#include "game/level/PropController.h"
#include "game/level/camera/TouchCameraInput.h"
#include "game/liveops/Dessert.h"
#include "game/liveops/SessionTimerManager.h"
#include "game/services/InputLockRegistry.h"
#include "game/services/ReplayRecording.h"
#include "game/ui/AchievementManager.h"
#include "game/ui/DialogWindow.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/GameData.h"
#include "game/ui/InGameMenu.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/contraption/ContraptionTypes.h"
#include "game/vehicle/level/DessertPlace.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
// False both for a null pointer and for an engine object that is already gone, which a plain null
// test would let through. The code below asks this before it uses a scene object, as such objects
// can disappear between two calls.
bool ModeLive(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}

rt::String* Text(const char* text)
{
    return rt::StringNew(text);
}

rt::String* ModeIdentifier()
{
    return GameSession::IsInstantiated() ? GameSession::get_Instance()->GetModeIdentifier() : Text("");
}

// Builds one stored key per mode: the word prompt in a mode identified as desert gives
// daily_prompt_desert. With no session or no identifier the key ends at the second underscore, and
// such calls share that key. A change to this pattern would leave stamps and counts already stored
// under the old keys unread.
rt::String* DailyKey(const char* word)
{
    rt::String* mode =
        GameSession::IsInstantiated() ? GameSession::get_Instance()->GetModeIdentifier() : nullptr;
    std::string key = std::string("daily_") + word + "_";
    if (mode != nullptr)
        key += rt::StringToUtf8(mode);
    return rt::StringNew(key.c_str());
}

// Stops at the first live part that provides power; entries whose part is gone are stepped over.
// An empty parts list gives false, which StartRunningCopy treats as a boost with nothing to drive
// it.
bool HasPowerOutput(Contraption* vehicle)
{
    rt::List<BasePart*>* parts = vehicle->get_Parts();
    for (int32_t i = 0; i < parts->get_Count(); ++i)
        if (ModeLive(parts->get_Item(i)) && parts->get_Item(i)->ProvidesPower())
            return true;
    return false;
}

// Reads the stored counter and writes it back one higher. The callers below pair the numbers with
// features: 1 with glue, 2 with the core component, 3 with the boost and 4 with the core
// attachment, so a new caller has to keep to that pairing.
void AddToCounter(int32_t which)
{
    GameProgress::SetCounter(which, GameProgress::GetCounter(which) + 1);
}

// The level manager holds the input lock (touches of the level are ignored) or gives it up.
void SetInputLock(LevelManager* level, bool locked)
{
    if (!InputLockRegistry::IsInstantiated())
        return;
    // One lock per level: asking again while it is held does not stack a second one, which a single
    // release would then leave behind.
    InputLockRegistry* registry = InputLockRegistry::get_Instance();
    // Both directions can be asked for at any time: locking checks the holders first, and
    // unlocking goes straight to Unregister, so callers need not track whether the level holds the
    // lock at that moment.
    if (locked)
    {
        if (!registry->m_lockHolders->Contains(level))
            registry->Register(level);
    }
    else
        registry->Unregister(level);
}

// A recording in progress (running or paused) ends: the level's recording flag is cleared and its
// metadata handed over first.
void StopRecording(LevelManager* level)
{
    if (!ReplayRecording::get_IsSupported() || !ReplayRecording::get_IsBusy())
        return;
    level->set_ReplayFlag(0);
    level->SetRecordingMetadata();
    ReplayRecording::Stop();
}

// A running recording waits while the game pauses; the level's recording flag remembers that one was
// running, so the resume can pick it up again.
void PauseRecording(LevelManager* level)
{
    if (!ReplayRecording::get_IsSupported() || !ReplayRecording::get_IsRecording())
        return;
    // A flag that is already set stays set. A clear flag becomes 1 unless the recording was
    // already paused before this call, so a pause that came from elsewhere is not noted as a
    // running recording.
    level->set_ReplayFlag(level->get_ReplayFlag() != 0 || !ReplayRecording::get_IsPaused() ? 1 : 0);
    level->SetRecordingMetadata();
    ReplayRecording::Pause();
}

// The in-game menu's result panel gets the level's goal icon (by the part type the level offers: 36,
// 42 or neither) and its objectives.
void ShowResultGoal(LevelManager* level)
{
    InGameMenu* menu = level->get_InGameMenu();
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    if (!ModeLive(menu) || data == nullptr)
        return;
    // Type 36 is asked about first, so a level that requires both part types shows the icon for
    // 36. StartRunningCopy tests in the same order when it picks the part to follow, which keeps
    // the icon and the followed part in agreement.
    TE::GameObject* icon = level->RequiresType36Part()   ? data->m_goalIconPart36
                           : level->RequiresType42Part() ? data->m_goalIconPart42
                                                         : data->m_goalIcon;
    menu->SetResultGoal(icon, level->get_Objectives());
}

bool HasRevealEntries(LevelManager* level)
{
    return level->m_revealList != nullptr && level->m_revealList->get_Count() > 0;
}
} // namespace

// --- set-up ---------------------------------------------------------------------------------------------

void DefaultLevelMode::ComputeGridSize(rt::List<int32_t>* cells, int32_t* width, int32_t* height)
{
    // Each entry is a row's mask of allowed columns (bit x - first column, as the level manager reads
    // it), so an entry's width is the mask's bit length, not its value: w is the widest row + 1 and h the
    // last non-empty row + 1.
    int32_t w = 1, h = 1;
    // For the rows 7, 0, 3: the mask 7 is three bits long and gives w = 4 and h = 1; the zero row
    // is skipped; the mask 3 is two bits long, leaves w at 4 and sets h to 3. Empty rows between
    // filled ones therefore count towards the height, and empty rows at the end do not. A null or
    // empty list gives a grid of 1 by 1.
    for (int32_t i = 0; cells != nullptr && i < cells->get_Count(); ++i)
    {
        const int32_t c = cells->get_Item(i);
        if (c == 0)
            continue;
        const int32_t bits = GameBehaviour::HighestSetBit(c) + 1;
        // The comparison includes equality because w already holds one column more than the widest
        // row so far. With w at 3, a row of three bits has to raise it to 4, which a plain
        // greater-than would miss.
        if (bits >= w)
            w = bits + 1;
        h = i + 1;
    }
    *width = w;
    *height = h;
}

// The order of the steps matters: the cell list is filled before its size is computed, the size is
// known before the grid is set up, and the slot is read before the layout of that slot is looked
// for.
void DefaultLevelMode::SetUpFirstOverride()
{
    LevelManager* level = TE::Deref(m_levelManager);
    // After a theme level's restart its flagged objects go back where the restart found them.
    KeepPositionObject::RestorePositions();
    // The mode's cell list is the level's rows unless something set it already.
    if (m_gridMask != nullptr && m_gridMask->get_Count() == 0 && level->m_gridCells != nullptr)
        for (int32_t i = 0; i < level->m_gridCells->get_Count(); ++i)
            m_gridMask->Add(level->m_gridCells->get_Item(i));
    int32_t w = 1, h = 1;
    ComputeGridSize(m_gridMask, &w, &h);
    const TE::Vector3 start = ConstructionPoint();
    level->SetUpGrid(w, h, FirstColumnOf(w), LastColumnOf(w), start.x, start.y, start.z);
    BuildModeController* build = level->get_BuildModeController();
    // The layout of the vehicle being built: the saved variant becomes the slot, and the slot's saved
    // layout (or an empty one) is kept. The keys are the session's level keys.
    if (ModeLive(build) && GameSession::IsInstantiated())
    {
        rt::String* variant = GetSavedVariantKey();
        // Without a stored variant the slot keeps the value it had, and the layout is looked up
        // for that slot. The default of 0 passed to GetInt does not come into play while the key
        // exists.
        if (GameProgress::HasKey(variant, 1, nullptr))
            m_slot = GameProgress::GetInt(variant, 0, 1, nullptr);
        m_savedLayout = HasSavedLayout(m_slot) ? Contraption::LoadLayoutFile(GetLayoutKey())
                                               : rt::NewObject<ContraptionDataset>();
    }
    // Sends the remaining stock of each entry once, so that listeners start from the level's real
    // numbers and need not wait for the first change.
    if (ModeLive(build))
        for (int32_t i = 0; i < build->m_entries->get_Count(); ++i)
        {
            PartStockEntry* entry = build->m_entries->get_Item(i);
            EventManager::Send<PartStockChangedEvent>(
                PartStockChangedEvent{entry->get_PartType(), entry->get_Remaining()});
        }
    auto* holder = rt::NewObject<TE::GameObject>(Text(kLevelObjectsName));
    holder->get_transform()->set_parent(level->get_transform());
    level->m_modeCounter = 0;
    PlaceDecorations(false);
    CollectScores();
    // A new day's window starts the daily prompt's count again; the prompt itself waits hidden.
    ResetDailyCounters();
}

// Appends the value of each scoring object to the level's scores and remembers the object with the
// highest scaled score. The list is not cleared here, so a second call on the same level would add
// the values again.
void DefaultLevelMode::CollectScores()
{
    LevelManager* level = TE::Deref(m_levelManager);
    rt::List<ScoredObject*>* objects = level->m_scoredObjects;
    for (int32_t i = 0; objects != nullptr && i < objects->get_Count(); ++i)
    {
        // An entry whose object is gone (or was never set) has nothing to score.
        ScoredObject* object = objects->get_Item(i);
        if (!ModeLive(object) || object->GetScore() <= 0.0f)
            continue;
        level->m_scores->Add(object->get_ScoreValue());
        const float scaled = object->get_ScaledScore();
        // A threshold of 0 stands for no best object yet, so the first scoring object is taken
        // whatever its scaled score. With scaled scores 2, 5 and 3 the threshold goes to 2, then
        // 5, and stays there; the best score is the unscaled value of the second object.
        if (level->m_scoreThreshold == 0.0f || scaled > level->m_scoreThreshold)
        {
            level->m_bestScore = object->get_ScoreValue();
            level->m_scoreThreshold = scaled;
        }
    }
}

// The key belongs to the current level: its name followed by the suffix. Without a session or a
// level name the suffix alone is the key.
rt::String* DefaultLevelMode::GetSavedVariantKey()
{
    rt::String* level =
        GameSession::IsInstantiated() ? GameSession::get_Instance()->GetCurrentLevelName() : nullptr;
    return rt::StringNew(
        ((level != nullptr ? rt::StringToUtf8(level) : std::string()) + kSavedVariantSuffix).c_str());
}

rt::String* DefaultLevelMode::FormatEntry(rt::String* key, rt::String* value)
{
    return rt::StringNew((rt::StringToUtf8(key) + kEntrySeparator + rt::StringToUtf8(value)).c_str());
}

// Puts randomly chosen desserts on randomly chosen places and stores which dessert went where.
// Unforced, it needs the stored flag, first tries to load an earlier placement and limits the
// number of places. Forced, it skips all three and fills each place found. In both cases nothing
// happens without the anchor object in the scene.
void DefaultLevelMode::PlaceDecorations(bool force)
{
    LevelManager* level = TE::Deref(m_levelManager);
    if (!force && !GameProgress::GetBool(Text(kDessertsFlagKey), false, 1, nullptr))
        return;
    TE::GameObject* anchor = TE::GameObject::Find(Text(kDessertAnchorName));
    if (!ModeLive(anchor))
        return;
    // A successful load ends the call before anything is shuffled or written, so a stored
    // placement survives later visits to the level. Only a failed load, or force, goes on to a new
    // placement.
    if (!force && level->LoadDesserts(anchor->get_transform()))
        return;
    level->m_savedPositions->Clear();
    level->m_dessertOrder->Clear();
    rt::Array<DessertPlace*>* found = TE::Object::FindObjectsOfType<DessertPlace>();
    std::vector<DessertPlace*> places;
    for (int32_t i = 0; found != nullptr && i < found->Length(); ++i)
        places.push_back((*found)[i]);
    // Shuffled from the end: each place trades with a random place at or before it.
    for (int32_t i = static_cast<int32_t>(places.size()) - 1; i >= 0; --i)
        std::swap(places[static_cast<size_t>(i)], places[static_cast<size_t>(TE::Random::Range(0, i + 1))]);
    int32_t n = static_cast<int32_t>(places.size());
    // The limit is applied after the shuffle, so taking the first n places amounts to a random
    // choice of n. With 10 places and a setting of 4, four of the ten are used; with a setting of
    // 12 all ten are.
    if (!force)
        n = std::min(n, level->m_settingInt);
    // One draw decides whether this placement has a special place at all, a second one which place
    // it is. The result is -1 when there is none, which no loop index equals. The test for n > 0
    // keeps the second draw from running over an empty range.
    const int32_t special =
        TE::Random::Range(0, kSpecialDessertRange) == kSpecialDessertDraw && n > 0 ? TE::Random::Range(0, n) : -1;
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    rt::List<TE::GameObject*>* desserts = data != nullptr ? data->m_dessertPrefabs : nullptr;
    const int32_t kinds = desserts != nullptr ? desserts->get_Count() : 0;
    // Without desserts in the game data there is nothing to put on the places.
    for (int32_t i = 0; kinds > 0 && i < n; ++i)
    {
        DessertPlace* place = places[static_cast<size_t>(i)];
        // The special place gets the last prefab of the list for certain, so the order of the
        // prefabs in the game data matters. Other places draw from the whole list and may come up
        // with that last prefab too.
        TE::GameObject* prefab = desserts->get_Item(i == special ? kinds - 1 : TE::Random::Range(0, kinds));
        if (!ModeLive(place) || !ModeLive(prefab))
            continue;
        TE::Transform* spot = place->get_transform();
        auto* copy = rt::Cast<TE::GameObject>(
            TE::Object::Instantiate(static_cast<TE::Object*>(prefab), spot->get_position(), spot->get_rotation()));
        if (!ModeLive(copy))
            continue;
        copy->set_name(prefab->get_name());
        if (Dessert* dessert = copy->GetComponent<Dessert>(); ModeLive(dessert))
            dessert->set_Spot(spot);
        Dessert* kind = prefab->GetComponent<Dessert>();
        rt::String* name = place->get_gameObject()->get_name();
        // The order list takes a name only the first time. Two places with the same object name
        // thus share one entry in the stored text, and the dessert of the later one is the one
        // recorded.
        if (!level->m_savedPositions->ContainsKey(name))
            level->m_dessertOrder->Add(name);
        level->m_savedPositions->set_Item(name, ModeLive(kind) ? kind->get_DessertName() : prefab->get_name());
    }
    // When no dessert was placed the stored text is left as it was; the write at the end happens
    // only with at least one entry.
    if (level->m_savedPositions->get_Count() == 0)
        return;
    std::string text;
    // Walks the separate order list and not the map, so the text follows the order in which the
    // places were filled. The list separator goes between entries only: two entries give one
    // separator, and none trails at the end.
    for (int32_t i = 0; i < level->m_dessertOrder->get_Count(); ++i)
    {
        rt::String* name = level->m_dessertOrder->get_Item(i);
        rt::String* dessert = nullptr;
        if (!level->m_savedPositions->TryGetValue(name, &dessert))
            continue;
        if (!text.empty())
            text += kEntryListSeparator;
        text += rt::StringToUtf8(FormatEntry(name, dessert));
    }
    GameProgress::SetString(level->GetDessertKey(), rt::StringNew(text.c_str()), 1);
}

rt::String* DefaultLevelMode::GetDailyKeyA()
{
    return DailyKey("prompt");
}

rt::String* DefaultLevelMode::GetDailyKeyB()
{
    return DailyKey("count");
}

// One prompt instance is shared through a static member and made on first demand. If that instance
// has since been destroyed, the stale reference is dropped and a new one is made from the prefab.
// The result is null when the game data has no usable prefab, so callers test it.
TE::GameObject* DefaultLevelMode::GetDailyPrompt()
{
    if (ModeLive(s_dailyPrompt))
        return s_dailyPrompt;
    s_dailyPrompt = nullptr;
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    if (data == nullptr || !ModeLive(data->m_dailyPromptPrefab))
        return nullptr;
    s_dailyPrompt = rt::Cast<TE::GameObject>(
        TE::Object::Instantiate(static_cast<TE::Object*>(data->m_dailyPromptPrefab)));
    return s_dailyPrompt;
}

// Hides the prompt and, once the daily window has run out, forgets both its stamp and its count.
// Fetching the prompt here may also create it, which is why it is switched off right away.
void DefaultLevelMode::ResetDailyCounters()
{
    if (TE::GameObject* prompt = GetDailyPrompt(); ModeLive(prompt))
        prompt->SetActive(false);
    const int32_t d = GameProgress::GetInt(GetDailyKeyA(), 0, 1, nullptr);
    // With a stamp of 1000 and a window of 86400 seconds, the keys are deleted from second 87401
    // on; at exactly 87400 they still hold. A stamp of 0 means no window has begun, so there is
    // nothing to clear.
    if (d > 0 && SessionTimerManager::NowSeconds() - d > GameConfiguration::GetDailyWindowSeconds())
    {
        GameProgress::DeleteKey(GetDailyKeyA(), 1);
        GameProgress::DeleteKey(GetDailyKeyB(), 1);
    }
}

// Returns whether there was a prompt to show. OnStateRequested relies on this answer: on false it
// stays in building and does not enter a state that only the closing of a dialog would end.
bool DefaultLevelMode::ShowDailyPrompt()
{
    TE::GameObject* prompt = GetDailyPrompt();
    if (!ModeLive(prompt))
        return false;
    // The prompt opens in front of the camera wherever the build view is: its prefab's position is its
    // place relative to the main camera (a prompt out of view would hold the input with no way out).
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    TE::Camera* camera = GameBehaviour::get_MainCamera();
    // With the camera at (10, 5, -10) and the prefab at (0, 0, 5), the prompt goes to (10, 5, -5).
    // The offset is read from the prefab and not from the instance, whose own position is
    // overwritten at each opening and would otherwise add up. The camera's rotation plays no part.
    if (data != nullptr && ModeLive(data->m_dailyPromptPrefab) && ModeLive(camera))
        prompt->get_transform()->set_position(camera->get_transform()->get_position() +
                                              data->m_dailyPromptPrefab->get_transform()->get_position());
    prompt->SetActive(true);
    if (auto* dialog = prompt->GetComponent<DialogWindow>(); ModeLive(dialog))
    {
        auto* closed = rt::NewDelegate<DialogNotification, &DefaultLevelMode::OnDailyPromptClosed>(this);
        // Removing before adding keeps a handler left over from an earlier opening from being
        // called twice when the shared dialog closes.
        dialog->remove_Closed(closed);
        dialog->add_Closed(closed);
        dialog->OpenModal();
    }
    return true;
}

// Undoes ShowDailyPrompt: unsubscribes, hides the prompt and leads the level back to building. It
// reads the static member directly, since GetDailyPrompt could create a new prompt just to close
// it.
void DefaultLevelMode::OnDailyPromptClosed()
{
    if (TE::GameObject* prompt = s_dailyPrompt; ModeLive(prompt))
    {
        if (auto* dialog = prompt->GetComponent<DialogWindow>(); ModeLive(dialog))
            dialog->remove_Closed(
                rt::NewDelegate<DialogNotification, &DefaultLevelMode::OnDailyPromptClosed>(this));
        prompt->SetActive(false);
    }
    // The level may have moved on (or be gone) while the prompt was open.
    LevelManager* level = m_levelManager;
    if (ModeLive(level) && level->get_GameState() == LevelState::DailyPrompt)
        level->SetGameState(LevelState::Building);
}

// The flag is brought up to date before RefreshMarker is called, so the refresh finds the flag
// matching the marker object's present existence.
void DefaultLevelMode::RefreshStartMarker()
{
    LevelManager* level = TE::Deref(m_levelManager);
    level->m_markerFlag = ModeLive(level->m_markerObject);
    level->RefreshMarker();
}

// --- the run ----------------------------------------------------------------------------------------

void DefaultLevelMode::StartRunningCopy()
{
    DestroyRunningContraption();
    Contraption* proto = m_contraptionProto;
    if (!ModeLive(proto))
        return;
    LevelManager* level = TE::Deref(m_levelManager);
    // The copy is taken before the vehicle being built is hidden and before its glue and power-ups
    // are removed below. Cloning any later would give the run a vehicle without them.
    Contraption* running = proto->Clone();
    proto->SetHierarchyActive(false);
    if (!ModeLive(running))
        return;
    m_contraptionRunning = running;
    // The vehicle being built gives up its glue and core power-ups; the copy keeps them for the run.
    if (proto->HasGlueKind2())
    {
        // Glue that holds at least one part is noted on the level; glue that holds nothing raises
        // counter 1 by one. Either way RemoveGlue follows, so this question has to be asked before
        // it.
        if (proto->HasGluedPart())
            level->NoteGluedPart();
        else
            AddToCounter(1);
    }
    proto->RemoveGlue();
    if (proto->get_CoreComponentEnabled())
        level->NotePowerUpTaken();
    proto->SetCoreComponentEnabled(false);
    if (proto->get_CoreAttachmentEnabled())
        level->NotePowerUpTaken();
    proto->SetCoreAttachmentEnabled(false);
    running->get_gameObject()->SetActive(true);
    running->AssembleForRun();
    // Levels built around a part of type 36 or 42 follow that part instead of the driver.
    const int32_t focusType = level->RequiresType36Part() ? 36 : level->RequiresType42Part() ? 42 : 0;
    if (BasePart* focus = focusType != 0 ? running->FindPartByType(focusType) : nullptr; ModeLive(focus))
        running->set_FocusPart(focus);
    // The boost is judged on the assembled copy. With a part that provides power it is noted on
    // the level; without one it is switched off and counter 3 goes up by one. The vehicle being
    // built loses its boost in both cases, so the next run does not start with it again.
    if (running->get_BoostEnabled())
    {
        if (HasPowerOutput(running))
            level->NotePowerOutput();
        else
        {
            running->SetBoostEnabled(false);
            AddToCounter(3);
        }
        proto->SetBoostEnabled(false);
    }
    // Both keys come from the session, so without one nothing is saved. The save comes after the
    // boost decision, when the copy is in the state it starts the run with.
    if (GameSession::IsInstantiated())
        running->SaveLayout(GetCurrentSlotKey(), GetLayoutKey());
}

// Swaps back from the running copy to the vehicle being built: the copy is destroyed first, so the
// two are not shown together, and the body is made kinematic so that physics does not move the
// vehicle while parts are placed.
void DefaultLevelMode::ShowProto()
{
    DestroyRunningContraption();
    if (!ModeLive(m_contraptionProto))
        return;
    m_contraptionProto->SetHierarchyActive(true);
    if (auto* body = rt::As<TE::Rigidbody>(m_contraptionProto->GetCachedComponent()); ModeLive(body))
        body->set_isKinematic(true);
}

// Leaves the run behind and shows the building screen again. Pause and recording are ended before
// the level's objects are reset. Prompts are only flagged here, because this runs while the change
// to building is still being resolved; UpdateOverride opens them once the state reads as Building.
void DefaultLevelMode::EnterBuilding(int32_t previous)
{
    LevelManager* level = TE::Deref(m_levelManager);
    if (GameTime::get_IsPaused())
        GameTime::SetPaused(false);
    StopRecording(level);
    level->ResetLevelObjects();
    level->RestoreFeatureEntry();
    // Only a return from a run counts as a transition. Entering building from a preview, an intro
    // or a closed prompt does not bring the next prompt any closer.
    if (previous == LevelState::Running || previous == LevelState::RunPaused)
    {
        ++m_transitionCount;
        // The first prompt shows the level's hint: not on a stock-intro level, nor once the hint was shown.
        if (m_transitionCount == kFirstPromptEntry && !level->m_stockIntroLevel && !m_hintShown &&
            GameProgress::GetInt(Text(kFirstPromptCountKey), 0, 1, nullptr) <= kFirstPromptLimit &&
            GameProgress::GetInt(Text(kFirstPromptDoneKey), 0, 1, nullptr) == 0 &&
            GameProgress::GetInt(GetDailyKeyA(), 0, 1, nullptr) == 0)
        {
            // The stored count was compared before it is raised here, so a limit of 2 lets the
            // counts 0, 1 and 2 pass, which makes three showings. The 1 written under the daily
            // key makes the same condition fail until that key is deleted.
            m_promptA = true;
            GameProgress::SetInt(Text(kFirstPromptCountKey),
                                 GameProgress::GetInt(Text(kFirstPromptCountKey), 0, 1, nullptr) + 1, 1);
            GameProgress::SetInt(GetDailyKeyA(), 1, 1);
        }
        const int32_t shown = GameProgress::GetInt(GetDailyKeyB(), 0, 1, nullptr);
        // The prompt comes up on each multiple of kDailyPromptEvery: if that were 3, on the third,
        // sixth and ninth return from a run. The count shown so far must be below the configured
        // limit, so a limit of 2 allows exactly two per window.
        if (m_transitionCount % kDailyPromptEvery == 0 && !level->m_stockIntroLevel &&
            ModeLive(GetDailyPrompt()) && shown < GameConfiguration::GetDailyPromptLimit())
        {
            // The stamp is written only while there is none, so the window runs from its first
            // prompt and later prompts do not prolong it.
            if (GameProgress::GetInt(GetDailyKeyA(), 0, 1, nullptr) == 0)
                GameProgress::SetInt(GetDailyKeyA(), static_cast<int32_t>(SessionTimerManager::NowSeconds()), 1);
            GameProgress::SetInt(GetDailyKeyB(), shown + 1, 1);
            m_promptB = true;
        }
    }
    level->RunViewSteps();
    ShowProto();
    if (BuildModeController* build = level->get_BuildModeController(); ModeLive(build))
        build->SetScreenActive(true, true);
    RestoreSavedArea();
}

// Stores a rectangle by its lower corner and its size, together with the active scene's name.
// RestoreSavedArea compares that name, so the rectangle cannot be applied to the props of another
// scene.
void DefaultLevelMode::SaveArea(float x, float y, float width, float height)
{
    GameProgress::SetString(Text(kSavedSceneKey),
                            TE::SceneManagement::SceneManager::GetActiveScene().get_name(), 1);
    GameProgress::SetFloat(Text(kSavedAreaXKey), x, 1);
    GameProgress::SetFloat(Text(kSavedAreaYKey), y, 1);
    GameProgress::SetFloat(Text(kSavedAreaWidthKey), width, 1);
    GameProgress::SetFloat(Text(kSavedAreaHeightKey), height, 1);
}

// Activates the props inside the stored rectangle once the building state is entered in the scene
// it was saved for. In a different scene it returns early and leaves the stored area for a later
// visit.
void DefaultLevelMode::RestoreSavedArea()
{
    rt::String* saved = GameProgress::GetString(Text(kSavedSceneKey), rt::StringEmpty(), 1, nullptr);
    if (saved == nullptr || rt::StringLength(saved) == 0 ||
        !rt::StringEquals(saved, TE::SceneManagement::SceneManager::GetActiveScene().get_name()))
        return;
    const float x = GameProgress::GetFloat(Text(kSavedAreaXKey), 0.0f, 1, nullptr);
    const float y = GameProgress::GetFloat(Text(kSavedAreaYKey), 0.0f, 1, nullptr);
    const float width = GameProgress::GetFloat(Text(kSavedAreaWidthKey), 0.0f, 1, nullptr);
    const float height = GameProgress::GetFloat(Text(kSavedAreaHeightKey), 0.0f, 1, nullptr);
    rt::Array<PropController*>* props = TE::Object::FindObjectsOfType<PropController>();
    for (int32_t i = 0; props != nullptr && i < props->Length(); ++i)
    {
        PropController* prop = (*props)[i];
        if (!ModeLive(prop))
            continue;
        const TE::Vector3 at = prop->get_transform()->get_position();
        // The edges belong to the area and z is ignored. With x = 2 and a width of 4, props from 2
        // to 6 match. A negative width or height matches no prop.
        if (at.x >= x && at.x <= x + width && at.y >= y && at.y <= y + height)
            prop->SetActiveState(true);
    }
    // Clearing the scene name uses the area up: the next entry into building finds no name and
    // activates nothing. The four numbers may stay, as they are read only after the name has
    // matched.
    GameProgress::SetString(Text(kSavedSceneKey), rt::StringEmpty(), 1);
}

// Does the work of entering a state and returns the state that is to hold, which can differ from
// the one asked for: Resume is turned into a concrete state, and DailyPrompt can fall back to
// Building. In those cases only the number changes; the entry work of the returned state is not
// done in this call.
int32_t DefaultLevelMode::OnStateRequested(int32_t previous, int32_t requested)
{
    if (requested < 1 || requested > 21)
        return requested;
    LevelManager* level = TE::Deref(m_levelManager);
    BuildModeController* build = level->get_BuildModeController();
    auto screen = [&](bool active, bool keepPanel)
    {
        if (ModeLive(build))
            build->SetScreenActive(active, keepPanel);
    };
    auto hideProto = [&]
    {
        if (ModeLive(m_contraptionProto))
            m_contraptionProto->SetHierarchyActive(false);
    };
    switch (requested)
    {
    case LevelState::Building:
        EnterBuilding(previous);
        return requested;
    case LevelState::PreviewStart:
        level->m_previewSpeed = 1.0f;
        level->m_previewWaitTimer = 0.0f;
        hideProto();
        screen(false, true);
        return requested;
    case LevelState::PreviewFlight:
        level->m_previewWaitTimer = 0.0f;
        level->ResetLevelObjects();
        hideProto();
        screen(false, true);
        level->RunViewSteps();
        return requested;
    case LevelState::BuildOverlay:
        level->m_overlayFlag = false;
        ShowResultGoal(level);
        screen(false, true);
        return requested;
    case LevelState::RunOverlay:
        level->m_overlayFlag = false;
        GameTime::SetPaused(true);
        return requested;
    case LevelState::Running:
    {
        // Time is released first because a run may be started from a paused state. The timer, the
        // achieved goals and the overlay flag are then cleared before the copy is made, so nothing
        // of the last attempt is carried into the new one.
        GameTime::SetPaused(false);
        // A new attempt: the goal of an earlier run no longer counts, so a resume of this run comes
        // back to it and not to the earlier result.
        level->set_Completed(false);
        level->set_TimerValue(0.0f);
        level->set_RunTimerStarted(false);
        level->get_AchievedGoals()->Clear();
        level->m_overlayFlag = false;
        screen(false, false);
        StartRunningCopy();
        // The start point is taken from the running copy, so this has to follow StartRunningCopy.
        // Without a copy or without such a part the origin serves as the start point.
        BasePart* key = ModeLive(m_contraptionRunning) ? m_contraptionRunning->FindPartOfType10() : nullptr;
        level->set_RunStartPoint(ModeLive(key) ? key->get_transform()->get_position() : TE::Vector3{0, 0, 0});
        return requested;
    }
    // Works out where to go back to from the state being left. For a snapshot that state is
    // replaced by the one noted when it was taken, and the note is reset to 0 so that it serves
    // one resume only. A snapshot taken in BuildPaused thus resumes to Building, and one taken in
    // Running to Running, unless the level is completed.
    case LevelState::Resume:
        GameTime::SetPaused(false);
        // A snapshot resumes to the state it was taken in: one taken while building goes back to
        // building, with the vehicle being built and no running copy.
        if (previous == LevelState::Snapshot && m_snapshotFrom != 0)
            previous = std::exchange(m_snapshotFrom, 0);
        if (previous == LevelState::Building || previous == LevelState::BuildPaused)
            return LevelState::Building;
        if (previous == LevelState::OtherMode20)
            return LevelState::OtherMode20;
        if (previous == LevelState::OtherMode21 && !level->get_Completed())
            return LevelState::Running;
        // What remains are states around a run. The completed flag decides here, which is why
        // entering Running clears it: a stale flag would send a resumed run to the result.
        return level->get_Completed() ? LevelState::Completed : LevelState::Running;
    case LevelState::Completed:
        if (InGameMenu* menu = level->get_InGameMenu(); ModeLive(menu) && ModeLive(menu->m_toggleObject))
            menu->m_toggleObject->SetActive(false);
        // The running copy is kept and only switched off, so it stays in place behind the result;
        // it is destroyed on the next start or on the return to building.
        if (ModeLive(m_contraptionRunning))
            m_contraptionRunning->SwitchOffAll();
        level->RecordResult();
        level->ReportMilestones();
        level->PlayCompletionSounds();
        ShowResultGoal(level);
        return requested;
    case LevelState::RunPaused:
        GameTime::SetPaused(true);
        PauseRecording(level);
        return requested;
    case LevelState::BuildPaused:
    case LevelState::Snapshot:
        GameTime::SetPaused(true);
        if (requested == LevelState::Snapshot)
        {
            // The state is noted before the snapshot is taken, since Resume is later handed
            // Snapshot as the previous state and could not tell building from running.
            m_snapshotFrom = previous;
            level->TakeSnapshot();
        }
        return requested;
    case LevelState::StockIntro:
    {
        GameTime::SetPaused(false);
        rt::List<rt::Object*>* intro = level->get_DemoEntries();
        // The list is emptied and refilled, so playing the intro again does not double its
        // entries. Without a build controller it stays empty.
        intro->Clear();
        if (ModeLive(build))
            for (int32_t i = 0; i < build->get_ExtraEntries()->get_Count(); ++i)
                intro->Add(build->get_ExtraEntries()->get_Item(i));
        level->set_DemoIndex(-1);
        level->set_DemoTimer(0.0f);
        return requested;
    }
    case LevelState::LayoutIntro:
        level->FocusMarker();
        return requested;
    case LevelState::DailyPrompt:
        // Without a prompt to show the level stays in building.
        return ShowDailyPrompt() ? requested : LevelState::Building;
    case LevelState::LayoutIntroReplay:
        // Shows the entry that m_revealIndex names at this moment, so whoever requests this state
        // has to set the index first, as command 38 does.
        level->FocusRevealEntry(level->m_revealIndex);
        if (GameSession::IsInstantiated() && Singleton<AchievementManager>::IsInstantiated())
            Singleton<AchievementManager>::get_Instance()->ReportProgress(Text(kRevealAchievement), 100.0f);
        return requested;
    default:
        return requested;
    }
}

// Carries out the mode's part of a command and answers false for each one, handled or not, so the
// result cannot be used to learn whether something was done. Numbers outside 1 to 44 are dropped
// before the level is touched.
bool DefaultLevelMode::OnCommand(int32_t command)
{
    if (command < 1 || command > 44)
        return false;
    LevelManager* level = TE::Deref(m_levelManager);
    // The state is read once, before the switch. The cases judge the command by the state it
    // arrived in, even if a step within the case changes the state.
    const int32_t state = level->get_GameState();
    const bool paused = state == LevelState::RunPaused || state == LevelState::BuildPaused;
    switch (command)
    {
    case 1:
    {
        if (paused)
            level->SendNotice(Text(state == LevelState::RunPaused ? kFinishNoticeA : kFinishNoticeB),
                              ModeIdentifier());
        // The building screen and the running copy go back to the level's start position (where the
        // set-up put the grid), whatever the last run left them at. The vehicle being built goes with
        // the screen, as it does when the build area moves to the running vehicle: its parts sit on the
        // screen's grid cells.
        const TE::Vector3 start = level->get_ConstructionPosition();
        if (BuildModeController* build = level->get_BuildModeController(); ModeLive(build))
            build->get_transform()->set_position(start);
        if (ModeLive(m_contraptionProto))
            m_contraptionProto->get_transform()->set_position(start);
        if (ModeLive(m_contraptionRunning))
            m_contraptionRunning->get_transform()->set_position(start);
        break;
    }
    case 3:
        StopRecording(level);
        if (state == LevelState::RunPaused)
            level->SendNotice(Text(kFinishNoticeA), ModeIdentifier());
        else if (state == LevelState::BuildPaused)
        {
            level->SendNotice(Text(kFinishNoticeB), ModeIdentifier());
            if (Contraption* running = m_contraptionRunning; ModeLive(running))
            {
                if (running->get_GlueEnabled())
                    AddToCounter(1);
                if (running->get_CoreComponentEnabled())
                    AddToCounter(2);
                if (running->get_BoostEnabled())
                    AddToCounter(3);
                if (running->get_CoreAttachmentEnabled())
                    AddToCounter(4);
            }
        }
        else if (state == LevelState::Completed)
            level->RecordResult();
        if (state == LevelState::Completed || level->m_stockIntroLevel)
            level->RunClosingStep();
        break;
    case 4:
        level->RunRestartStep();
        break;
    case 8:
        if (state == LevelState::Building)
            level->SendNotice(Text(kBuildingNotice), ModeIdentifier());
        else if (state == LevelState::Running)
            level->RunStopStep();
        break;
    case 9:
        // The key defaults to true, so the reveal is allowed until something stores false under
        // it.
        if (GameProgress::GetBool(Text(kRevealAllowedKey), true, 1, nullptr))
        {
            // With a single entry, opening it once shows all there is, so the level is marked as
            // seen at once. With more entries the mark is left to RequestReveal.
            if (level->m_revealList != nullptr && level->m_revealList->get_Count() == 1)
                GameProgress::SetBool(GetRevealSeenKey(), true, 1);
            level->m_revealFlag = true;
            level->SetGameState(LevelState::LayoutIntro);
        }
        break;
    case 10:
        if (state == LevelState::Completed)
            level->RunRetryStep();
        break;
    case 14:
        if (paused)
            level->SendNotice(Text(state == LevelState::RunPaused ? kLeaveNotice : kBuildNotice),
                              ModeIdentifier());
        break;
    case 29:
        level->SetGameState(LevelState::Building);
        break;
    case 30:
        level->SetGameState(LevelState::Building);
        SetInputLock(level, false);
        level->m_flagA = true;
        break;
    case 37:
        if (HasRevealEntries(level) && state == LevelState::Building)
            RequestReveal();
        break;
    case 38:
    {
        rt::List<TE::GameObject*>* reveal = level->m_revealList;
        const int32_t count = reveal != nullptr ? reveal->get_Count() : 0;
        // The index steps on cyclically; it starts over at 0 past the end, and while the reveal object
        // shows no text yet (its first text mesh is empty) the stepping starts at the first entry.
        TE::TextMesh* textA = level->m_revealTextA;
        rt::String* shown = ModeLive(textA) ? textA->get_text() : nullptr;
        const bool noText = ModeLive(textA) && (shown == nullptr || rt::StringToUtf8(shown).empty());
        // With three entries the index runs 0, 1, 2 and back to 0. An empty first text also leads
        // to 0, so the first showing begins at the first entry; the text written below then lets
        // later calls step on. Without entries the index stays as it is.
        if (count > 0)
            level->m_revealIndex = level->m_revealIndex + 1 >= count || noText ? 0 : level->m_revealIndex + 1;
        rt::String* index = rt::StringNew(std::to_string(level->m_revealIndex).c_str());
        for (TE::TextMesh* mesh : {level->m_revealTextA, level->m_revealTextB})
            if (ModeLive(mesh))
                mesh->set_text(index);
        // Comes after the index has been stepped, because entering this state focuses the entry
        // under that index. The other order would show the previous entry.
        level->SetGameState(LevelState::LayoutIntroReplay);
        if (ModeLive(level->m_revealObject))
            level->m_revealObject->SetActive(level->m_revealFlag);
        break;
    }
    case 39:
        level->SetGameState(LevelState::Building);
        if (HasRevealEntries(level))
        {
            SetInputLock(level, false);
            level->m_revealFlag = true;
        }
        else
            SetInputLock(level, true);
        break;
    default:
        break;
    }
    return false;
}

// Each level has its own seen mark, so a token spent on one level does not open the reveal of
// another.
rt::String* DefaultLevelMode::GetRevealSeenKey()
{
    rt::String* level =
        GameSession::IsInstantiated() ? GameSession::get_Instance()->GetCurrentLevelName() : nullptr;
    return rt::StringNew(
        ((level != nullptr ? rt::StringToUtf8(level) : std::string()) + kRevealSeenSuffix).c_str());
}

// Opens the level's reveal if it was paid for before, else pays with one token, else offers a
// dialog. A request made while the camera is still on its way is dropped and not kept for later,
// so it has to be made again.
void DefaultLevelMode::RequestReveal()
{
    LevelManager* level = TE::Deref(m_levelManager);
    // The camera must have come to the building view first (no camera: nothing to wait for).
    if (auto* camera = rt::As<TouchCameraInput>(GameBehaviour::get_GlobalController());
        ModeLive(camera) && !camera->IsAtBuildView(1.0f))
        return;
    bool open = GameProgress::GetBool(GetRevealSeenKey(), false, 1, nullptr);
    if (!open)
    {
        const int32_t tokens = GameProgress::GetInt(Text(kRevealTokensKey), 0, 1, nullptr);
        if (tokens > 0)
        {
            // With 3 tokens, 2 are stored and the event reports 2. The seen mark is written along
            // with the new count and both are saved at once, so a token cannot be gone without the
            // level being opened. Later requests find the mark and cost nothing.
            GameProgress::SetInt(Text(kRevealTokensKey), tokens - 1, 1);
            GameProgress::SetBool(GetRevealSeenKey(), true, 1);
            GameProgress::Save();
            EventManager::Send<StoredCounterChangedEvent>(StoredCounterChangedEvent{kTokenSpentReason, tokens - 1});
            open = true;
        }
    }
    if (open)
    {
        if (ModeLive(level->m_revealObject))
            level->m_revealObject->SetActive(true);
        EventManager::Send<UICommandEvent>(UICommandEvent{kNextRevealCommand});
        return;
    }
    // The level is locked before the dialog opens, so touches meant for the dialog do not reach
    // it. Command 30 releases this lock again.
    SetInputLock(level, true);
    level->OpenDialog(kRevealOfferDialog);
}

// Acts on what was flagged earlier, but only while the level is in building. Each block reads the
// state anew, since the one before it may have changed it: once the daily prompt has taken over, a
// waiting event stays pending until building is back.
void DefaultLevelMode::UpdateOverride()
{
    LevelManager* level = TE::Deref(m_levelManager);
    if (m_promptA && level->get_GameState() == LevelState::Building)
    {
        // The flag is cleared before the event goes out, so a listener that leads back into this
        // method does not find it set and send the event again. The daily prompt below follows the
        // same order.
        m_promptA = false;
        EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::ShowHint});
    }
    if (m_promptB && level->get_GameState() == LevelState::Building)
    {
        m_promptB = false;
        level->SetGameState(LevelState::DailyPrompt);
    }
    // A waiting event goes out once the camera has come to rest on the build view (no camera:
    // nothing to wait for), the second only after the first.
    if ((m_pendingEventA || m_pendingEventB) && level->get_GameState() == LevelState::Building)
    {
        auto* camera = rt::As<TouchCameraInput>(GameBehaviour::get_GlobalController());
        if (!ModeLive(camera) || camera->IsSettled(kSettleRestSeconds, kSettleTolerance))
        {
            bool& pending = m_pendingEventA ? m_pendingEventA : m_pendingEventB;
            // The command has to be chosen before the flag is cleared. The reference may point at
            // m_pendingEventA itself, and with that already false the choice would fall on the
            // second command. One event goes out per call, so with both flags set the second waits
            // for a later update.
            const int32_t command = m_pendingEventA ? LevelCommand::SceneCommand9 : kRevealCommand;
            pending = false;
            EventManager::Send<UICommandEvent>(UICommandEvent{command});
        }
    }
    UpdateBody();
}

// Gives the number of parts of a type the level offers, which is 0 if the level does not list the
// type. On a stock-intro level the player's stored totals are added: 2 from the level, 3 overall
// and 1 for this level make 6, or 3 when the overall grants are skipped. Other levels give just
// the 2.
int32_t DefaultLevelMode::GetPartCountOverride(int32_t partType)
{
    LevelManager* level = TE::Deref(m_levelManager);
    int32_t count = 0;
    // The search ends at the first entry of the type, so a type listed twice counts with its first
    // entry only.
    for (int32_t i = 0; i < level->m_partCounts->get_Count(); ++i)
        if (level->m_partCounts->get_Item(i)->m_partType == partType)
        {
            count = level->m_partCounts->get_Item(i)->m_count;
            break;
        }
    if (!level->m_stockIntroLevel)
        return count;
    if (!level->m_skipGlobalPartGrants)
        count += GameProgress::GetPartTotal(partType);
    if (GameSession::IsInstantiated())
        count += GameProgress::GetModePartTotal(GameSession::get_Instance()->GetCurrentLevelName(), partType);
    return count;
}

// Makes the class known to the runtime under names that differ from the C++ ones for its five
// overrides: OnStateRequested is registered as ResolveState, for example, and UpdateOverride as
// Update. A lookup by name has to use the registered name. The saved layout is marked as not
// serialized; it is read from storage again at set-up.
void DefaultLevelMode::RegisterClass(rt::Image* image)
{
    using D = DefaultLevelMode;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t P = rt::FieldAttr::Public;
    rt::ClassBuilder<D, LevelGameMode>(image, game::kGameNamespace, "DefaultLevelMode", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(D, m_transitionCount, P)
        .TORVO_RT_FIELD(D, m_promptA, P)
        .TORVO_RT_FIELD(D, m_promptB, P)
        .TORVO_RT_FIELD(D, m_pendingEventA, P)
        .TORVO_RT_FIELD(D, m_pendingEventB, P)
        .TORVO_RT_FIELD(D, m_snapshotFrom, P)
        .TORVO_RT_FIELD(D, m_savedLayout, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_STATIC_FIELD(D, s_dailyPrompt, P)
        .constructor<&D::Ctor>()
        .method<&D::OnStateRequested>("ResolveState", V)
        .method<&D::OnCommand>("PreHandleCommand", V)
        .method<&D::UpdateOverride>("Update", V)
        .method<&D::SetUpFirstOverride>("SetUpFirst", V)
        .method<&D::GetPartCountOverride>("GetPartCount", V)
        .TORVO_RT_METHOD(D, GetDailyKeyA, S)
        .TORVO_RT_METHOD(D, GetDailyKeyB, S)
        .TORVO_RT_METHOD(D, ResetDailyCounters, S)
        .TORVO_RT_METHOD(D, GetDailyPrompt, S)
        .TORVO_RT_METHOD(D, ShowDailyPrompt)
        .TORVO_RT_METHOD(D, OnDailyPromptClosed)
        .TORVO_RT_METHOD(D, RefreshStartMarker)
        .TORVO_RT_METHOD(D, PlaceDecorations)
        .TORVO_RT_METHOD(D, CollectScores)
        .TORVO_RT_METHOD(D, FormatEntry, S)
        .TORVO_RT_METHOD(D, GetSavedVariantKey, S)
        .TORVO_RT_METHOD(D, SaveArea, S)
        .TORVO_RT_METHOD(D, RestoreSavedArea, S)
        .TORVO_RT_METHOD(D, get_SavedLayout)
        .TORVO_RT_METHOD(D, GetRevealSeenKey, S)
        .TORVO_RT_METHOD(D, RequestReveal)
        .TORVO_RT_METHOD(D, StartRunningCopy)
        .TORVO_RT_METHOD(D, ShowProto);
}

// Marks the place with a translucent unit cube whose colour depends on the highlight flag.
void DessertPlace::OnDrawGizmos()
{
    // The matrix is set before drawing, so the cube's numbers are in the place's own space and it
    // moves, turns and scales with the place.
    TE::Gizmos::set_matrix(get_transform()->get_localToWorldMatrix());
    TE::Gizmos::set_color(m_highlight ? TE::Color{1.0f, 1.05f, 0.0f, 0.6f} : TE::Color{1.0f, 0.5f, 0.15f, 0.6f});
    // The centre lies half a unit up, so with a height of 1 the cube reaches from 0 to 1 and
    // stands on the place's origin, the point where PlaceDecorations puts the dessert.
    TE::Gizmos::DrawCube(TE::Vector3{0.0f, 0.5f, 0.0f}, TE::Vector3{1.0f, 1.0f, 1.0f});
}

void DessertPlace::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<DessertPlace, TE::MonoBehaviour>(image, game::kGameNamespace, "DessertPlace",
                                                      rt::TypeAttr::Public)
        .TORVO_RT_FIELD(DessertPlace, m_highlight, rt::FieldAttr::Public)
        .TORVO_RT_METHOD(DessertPlace, OnDrawGizmos);
}
