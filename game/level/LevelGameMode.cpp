/*
 * Runs a level's flow between building and running: it turns interface commands into state
 * requests, tracks which parts have reached the goal, and saves and rebuilds vehicles. The game
 * state itself belongs to the level manager, which Initialize must receive before anything else is
 * used. Two vehicles are kept apart, the one being built and the running copy; power-ups and slots
 * act on the first, part presses and goal targets on the second. Slot and layout keys built from
 * the level name tie a vehicle to its saved data. Concrete modes change the behaviour through the
 * virtual methods registered at the end.
 */
#include "game/level/LevelGameMode.h"

#include <cmath>

#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "game/audio/AudioManager.h"
#include "game/audio/GameAudioSettings.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/core/GameTags.h"
#include "game/flow/GameSession.h"
#include "game/level/BuildModeController.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelObjects.h"
#include "game/level/LevelReportTexts.h"
#include "game/level/cakerace/CakeRaceMode.h"
#include "game/level/camera/TouchCameraInput.h"
#include "game/services/ReplayRecording.h"
#include "game/ui/GameData.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "game/vehicle/parts/GrapplePart.h"
#include "game/vehicle/parts/TetheredPart.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
// Slot keys name the saved mark that a layout exists, and layout keys name the layout itself. For
// a level "L5" and slot 2 of a stock intro level they are "L5_slot2" and "L5_layout2".
constexpr const char* kSlotSuffix = "_slot";
constexpr const char* kStockIntroSlotFormat = "{0}_slot{1}";
constexpr const char* kStockIntroLayoutFormat = "{0}_layout{1}";
// A cake race keeps its vehicle per level and track, apart from the level's own.
constexpr const char* kRaceSlotFormat = "{0}_race{1}_slot";
// For a level "L5" on track 1 this gives "L5_race1", and the slot key is "L5_race1_slot".
constexpr const char* kRaceLayoutFormat = "{0}_race{1}";

// Initialize and ShutdownBody both get their handler here, so the listener removed names the same
// mode and method as the one added.
EventManager::EventHandler<TrackedObjectOutOfBoundsEvent>* OutOfBoundsHandler(LevelGameMode* mode)
{
    using E = TrackedObjectOutOfBoundsEvent;
    return EventManager::Handler<E, &LevelGameMode::OnTrackedObjectOutOfBounds>(mode);
}

rt::String* ModeText(const std::string& text)
{
    return rt::StringNew(text.c_str());
}
// Asks for the session only if it already exists, and turns a missing identifier into an empty
// string so the hint event has text to send.
rt::String* SessionModeIdentifier()
{
    rt::String* mode =
        GameSession::IsInstantiated() ? GameSession::get_Instance()->GetModeIdentifier() : nullptr;
    return mode != nullptr ? mode : rt::StringEmpty();
}
std::string ModeUtf8(rt::String* text)
{
    return text != nullptr ? rt::StringToUtf8(text) : std::string();
}
// Fills in the level first and the number second: "{0}_slot{1}" with "L5" and 2 becomes
// "L5_slot2". Both marks must be in the format, since replacing at a position that was not found
// throws, and a level name must not contain "{1}" itself.
std::string ModeFormat(const char* format, const std::string& level, int32_t k)
{
    std::string out = format;
    out.replace(out.find("{0}"), 3, level);
    out.replace(out.find("{1}"), 3, std::to_string(k));
    return out;
}
} // namespace

// The mode holds no copy of the state; reading and changing it both go through the level manager,
// which must be set.
int32_t LevelGameMode::State()
{
    return TE::Deref(m_levelManager)->get_GameState();
}

void LevelGameMode::Request(int32_t state)
{
    TE::Deref(m_levelManager)->SetGameState(state);
}

GameSession* LevelGameMode::get_Session()
{
    return Singleton<GameSession>::get_Instance();
}

TE::Object* LevelGameMode::get_GameData()
{
    return GameBehaviour::get_GameData();
}

// Sets the mode up for one level and registers its two listeners, which ShutdownBody has to remove
// again.
void LevelGameMode::Initialize(LevelManager* levelManager)
{
    EventManager::AddListener<UICommandEvent>(
        EventManager::Handler<UICommandEvent, &LevelGameMode::OnUICommand>(this));
    EventManager::AddListener<TrackedObjectOutOfBoundsEvent>(OutOfBoundsHandler(this));
    m_levelManager = levelManager;
    // The level's stored build view is the mode's until a concrete mode's set-up sets its own: the
    // camera's build point sits at its x, y offset from the construction spot and shows as much of the
    // level as its camera distance, taken as the orthographic size.
    const TE::Vector3 build = TE::Deref(levelManager)->m_buildViewSetting;
    // The stored z may have either sign, but a view size has to be positive: (1, 2, -12) becomes
    // (1, 2, 12).
    m_buildViewOffset = TE::Vector3{build.x, build.y, std::fabs(build.z)};
    m_gridMask = rt::NewObject<rt::List<int32_t>>();
    m_extraList = rt::NewObject<rt::List<rt::Object*>>();
    // Must come before the vehicle and the level prefab are created, as both are placed at the
    // construction point read from this spot.
    m_constructionSpot = GameBehaviour::FindFirstObjectOfType<ConstructionSpot>();
    m_contraptionProto = InstantiateContraptionPrefab();
    auto* data = rt::As<GameData>(get_GameData());
    if (data != nullptr && !TE::Object::RtIsNull(data->m_levelPrefabB))
    {
        auto* level = rt::Cast<TE::GameObject>(
            TE::Object::Instantiate(static_cast<TE::Object*>(data->m_levelPrefabB), ConstructionPoint(),
                                    TE::Quaternion::get_identity()));
        // The level prefab is created at the construction point first and attached to the level
        // manager afterwards.
        if (!TE::Object::RtIsNull(level))
            level->get_transform()->set_parent(levelManager->get_transform());
    }
    // Without a vehicle prefab in the game data, a vehicle already in the scene serves as the one
    // being built.
    if (TE::Object::RtIsNull(m_contraptionProto))
        m_contraptionProto = TE::Object::FindObjectOfType<Contraption>();
    // The level is open: its summary (the player's standing on it) goes to analytics.
    levelManager->ReportLevelSummary();
}

// A level without a construction spot builds at the origin.
TE::Vector3 LevelGameMode::ConstructionPoint()
{
    return TE::Object::RtIsNull(m_constructionSpot) ? TE::Vector3{0, 0, 0}
                                                    : m_constructionSpot->get_transform()->get_position();
}

// Gives null when the game data, the prefab or the vehicle component on it is missing. Initialize
// then looks in the scene, and LoadSlot keeps the vehicle it has.
Contraption* LevelGameMode::InstantiateContraptionPrefab()
{
    auto* data = rt::As<GameData>(get_GameData());
    if (data == nullptr || TE::Object::RtIsNull(data->m_contraptionPrefab))
        return nullptr;
    auto* vehicle = rt::Cast<TE::GameObject>(
        TE::Object::Instantiate(static_cast<TE::Object*>(data->m_contraptionPrefab), ConstructionPoint(),
                                TE::Quaternion::get_identity()));
    return TE::Object::RtIsNull(vehicle) ? nullptr : vehicle->GetComponent<Contraption>();
}

// Undoes the two registrations of Initialize; a listener left behind would still refer to this
// mode after its level has ended.
void LevelGameMode::ShutdownBody()
{
    EventManager::RemoveListener<UICommandEvent>(
        EventManager::Handler<UICommandEvent, &LevelGameMode::OnUICommand>(this));
    EventManager::RemoveListener<TrackedObjectOutOfBoundsEvent>(OutOfBoundsHandler(this));
}

void LevelGameMode::UpdateBody()
{
    // Adds up frame time until the return-to-building command finds it large enough to unload
    // assets and sets it back to 0.
    m_elapsed += TE::Time::get_deltaTime();
}

// Records a part's arrival. A part already recorded gives true at once, and a new part other than
// the key part (type 10) also gives true. For the key part's first arrival the result depends on
// part 42: false where the level does not allow it, true where it does.
bool LevelGameMode::OnPartReachedGoalBody(int32_t partType)
{
    rt::HashSet<int32_t>* goals = TE::Deref(m_levelManager)->get_AchievedGoals();
    if (goals->Contains(partType))
        return true;
    const bool added = goals->Add(partType);
    if (partType != 10)
        return added;
    // The key part is home: point the running copy at the next part still to bring.
    if (m_levelManager->get_AllowsPart36() && !goals->Contains(36) &&
        !TE::Object::RtIsNull(m_contraptionRunning))
        m_contraptionRunning->m_goalTarget = m_contraptionRunning->FindPartByType(36);
    if (!m_levelManager->get_AllowsPart42())
        return false;
    if (goals->Contains(42))
        return true;
    if (!TE::Object::RtIsNull(m_contraptionRunning))
        m_contraptionRunning->m_goalTarget = m_contraptionRunning->FindPartByType(42);
    return true;
}

// The key part is needed in each case, with one more part where the level allows it. Part 36 is
// tested first, so a level that allows both 36 and 42 is complete with 10 and 36.
bool LevelGameMode::IsGoalCompleteBody()
{
    rt::HashSet<int32_t>* goals = TE::Deref(m_levelManager)->get_AchievedGoals();
    if (m_levelManager->get_AllowsPart36())
        return goals->Contains(10) && goals->Contains(36);
    if (m_levelManager->get_AllowsPart42())
        return goals->Contains(10) && goals->Contains(42);
    return goals->Contains(10);
}

void LevelGameMode::CompleteLevelBody()
{
    LevelManager* level = TE::Deref(m_levelManager);
    // The time and the completed flag are set before the report and the state request, so both run
    // with the final values in place. CloseHint later relies on the flag.
    level->set_CompletionTime(level->get_TimerValue());
    level->set_Completed(true);
    level->ReportTime();
    Request(LevelState::Completed);
}

void LevelGameMode::OnBuildEventBody(rt::Object*)
{
    Request(LevelState::Building);
}

// Each command mostly ends in a state request, chosen from the state the level was in when the
// command arrived.
void LevelGameMode::OnUICommand(UICommandEvent event)
{
    const int32_t command = event.command;
    // The concrete mode sees the command first, even one outside the range handled here, and can
    // use it up by returning true.
    if (PreHandleCommand(command) || command < LevelCommand::kFirst || command > LevelCommand::kLast)
        return;
    const int32_t s = State();
    LevelManager* level = m_levelManager;
    switch (command)
    {
    case LevelCommand::BackToBuilding:
        // Unloading assets is slow, so it is done on the way back to building and not again until
        // enough play time has built up.
        if (m_elapsed > kAssetUnloadAge)
        {
            m_elapsed = 0.0f;
            TE::Resources::UnloadUnusedAssets();
        }
        // A stock intro level returns to its intro state, but only when the build controller has
        // extra entries to show; otherwise it goes to building like other levels.
        if (!level->m_stockIntroLevel)
            Request(LevelState::Building);
        else if (TE::Object::RtIsNull(level->get_BuildModeController()) ||
                 level->get_BuildModeController()->get_ExtraEntries()->get_Count() == 0)
            Request(LevelState::Building);
        else
        {
            // The run's vehicle and objects are cleared away here because this path does not go
            // straight to building.
            DestroyRunningContraption();
            Request(LevelState::StockIntro);
        }
        break;
    case LevelCommand::Play:
        // A run cannot start while a part is still being dragged; the command is dropped with
        // nothing reported.
        if (!TE::Object::RtIsNull(level->get_BuildModeController()) &&
            level->get_BuildModeController()->IsDragging())
            return;
        // Play also continues a level that is not in the building state. The start report,
        // recording and start sound belong to a new run, while the achievements report is made in
        // both cases.
        if (s == LevelState::Building)
            level->ReportRunStart();
        level->ReportVehicleAchievements();
        // A run started from building records itself when the player allows it: whatever the recorder
        // held before ends, and a new recording starts with the run.
        if (s == LevelState::Building && GameProgress::GetFlagN() && ReplayRecording::get_IsSupported())
        {
            ReplayRecording::Stop();
            TE::Deref(get_Session())->set_RecordingStarted(true);
            ReplayRecording::Start();
        }
        if (s == LevelState::Building)
            PlayLibrarySound(&GameAudioSettings::get_StartSound);
        Request(s == LevelState::Building ? LevelState::Running : LevelState::Resume);
        break;
    case LevelCommand::LeaveToReturnScene:
    {
        // The state is cleared before the scene change, so the level is no longer building or
        // running while the next scene loads.
        Request(LevelState::None);
        GameSession* session = TE::Deref(get_Session());
        rt::String* scene = session->get_ReturnScene();
        // An empty or missing return scene falls back to the fixed one.
        if (scene != nullptr && rt::StringLength(scene) > 0)
            session->LoadNamedScene(scene, true);
        else
            session->LoadFixedScene(true);
        break;
    }
    case LevelCommand::NextLevel:
        Request(LevelState::None);
        TE::Deref(get_Session())->StartNextLevel();
        break;
    case LevelCommand::OpenOverlay:
        // Two overlay states remember where the overlay was opened from: closing RunOverlay
        // resumes the run, and closing BuildOverlay goes back to building. The two pause states
        // work the same way.
        Request(s == LevelState::Running ? LevelState::RunOverlay : LevelState::BuildOverlay);
        break;
    case LevelCommand::ClearVehicle:
        // The report comes first, while the parts it counts are still on the vehicle.
        level->ReportPartCount();
        TE::Deref(level->get_BuildModeController())->ClearContraption();
        break;
    case LevelCommand::Pause:
        // A running recording waits through the pause; the level remembers to resume it.
        if (ReplayRecording::get_IsRecording() && !ReplayRecording::get_IsPaused())
        {
            // The flag marks a pause made by this command. ClosePause checks it, so a recording
            // that was already paused for another reason is not resumed by closing the menu.
            level->set_ReplayFlag(1);
            level->SetRecordingMetadata();
            ReplayRecording::Pause();
        }
        Request(s == LevelState::Running ? LevelState::RunPaused : LevelState::BuildPaused);
        break;
    case LevelCommand::Restart:
        Request(LevelState::None);
        if (ReplayRecording::get_IsSupported() && ReplayRecording::get_IsBusy())
        {
            level->SetRecordingMetadata();
            ReplayRecording::Stop();
        }
        // A theme level comes back with its flagged objects where the player left them.
        if (level->m_themeLevel)
            KeepPositionObject::KeepPositions();
        TE::Deref(get_Session())->ReloadActiveScene(true);
        break;
    case LevelCommand::PressTethered:
        PressTetheredParts();
        break;
    case LevelCommand::PressGrapple:
        PressGrappleOrKeyPart();
        break;
    case LevelCommand::CloseOverlay:
        Request(s == LevelState::RunOverlay ? LevelState::Resume : LevelState::Building);
        break;
    case LevelCommand::ClosePause:
        // The recording the pause held goes on.
        if (ReplayRecording::get_IsPaused() && level->get_ReplayFlag() != 0)
        {
            level->set_ReplayFlag(0);
            ReplayRecording::Resume();
        }
        Request(s == LevelState::RunPaused ? LevelState::Resume : LevelState::Building);
        break;
    case LevelCommand::RestartRun:
        // The old run is removed before the new one is requested, so its vehicle and leftover run
        // objects do not mix with the next.
        DestroyRunningContraption();
        Request(LevelState::Running);
        break;
    case LevelCommand::MoveBuildAreaToVehicle:
        // Has to come before the building state is requested, because it reads where the running
        // vehicle stopped.
        level->MoveBuildAreaToVehicle();
        Request(LevelState::Building);
        break;
    case LevelCommand::ShowHint:
        // Remembers the state under the hint so that CloseHint can return to it.
        level->set_StateBeforeOverlay(s);
        Request(LevelState::Hint);
        PlayLibrarySound(&GameAudioSettings::get_HintSound);
        GameProgress::IncrementHintCount();
        m_hintShown = true;
        level->ReportEvent(ModeText(game::kLevelHintEvent), SessionModeIdentifier());
        break;
    case LevelCommand::CloseHint:
        PlayLibrarySound(&GameAudioSettings::get_CloseSound);
        // The completed flag outranks the remembered state: a hint closed after the level was
        // finished goes back to the completed state and lets the camera's completion target take
        // its step.
        if (level->get_Completed())
        {
            Request(LevelState::Completed);
            auto* camera = rt::As<TouchCameraInput>(level->get_CameraController());
            if (TE::Object::op_Implicit(camera) && TE::Object::op_Implicit(camera->m_completionTarget))
                camera->m_completionTarget->RunCompletionStep();
        }
        else
            Request(level->get_StateBeforeOverlay());
        break;
    case LevelCommand::Snapshot:
        Request(LevelState::Snapshot);
        break;
    case LevelCommand::LeaveToFixedScene:
        TE::Deref(get_Session())->LoadFixedScene(true);
        break;
    case LevelCommand::PowerUpA:
    case LevelCommand::PowerUpB:
    case LevelCommand::PowerUpC:
        // The codes for A to C must stay consecutive, as the difference is the power-up's index: A
        // gives 0, C gives 2. D has a code of its own and passes 3 directly.
        UsePowerUp(command - LevelCommand::PowerUpA);
        break;
    case LevelCommand::PowerUpD:
        UsePowerUp(3);
        break;
    case LevelCommand::LoadSlot0:
    case LevelCommand::LoadSlot1:
    case LevelCommand::LoadSlot2:
        // The three slot codes must be consecutive too, giving slots 0 to 2.
        LoadSlot(command - LevelCommand::LoadSlot0);
        break;
    default:
        break;
    }
}

// Presses each tethered part found under the running vehicle, so one button works them together.
// Without a run it does nothing.
void LevelGameMode::PressTetheredParts()
{
    if (TE::Object::RtIsNull(m_contraptionRunning))
        return;
    rt::Array<TetheredPart*>* parts =
        m_contraptionRunning->get_gameObject()->GetComponentsInChildren<TetheredPart>();
    for (int32_t i = 0; parts != nullptr && i < parts->Length(); ++i)
        (*parts)[i]->OnPress();
}

// One press goes to one part: the first grapple found, or the key part when the vehicle has no
// grapple.
void LevelGameMode::PressGrappleOrKeyPart()
{
    if (TE::Object::RtIsNull(m_contraptionRunning))
        return;
    rt::Array<GrapplePart*>* grapples =
        m_contraptionRunning->get_gameObject()->GetComponentsInChildren<GrapplePart>();
    BasePart* part = grapples != nullptr && grapples->Length() > 0 ? (*grapples)[0] : nullptr;
    if (TE::Object::RtIsNull(part))
        part = m_contraptionRunning->FindPartOfType10();
    if (!TE::Object::RtIsNull(part))
        part->OnPress();
}

// The caller names the sound by its getter, which is called only once the settings are known to
// exist. A missing setting, prefab or audio manager means silence, not an error.
void LevelGameMode::PlayLibrarySound(TE::GameObject* (GameAudioSettings::*sound)())
{
    auto* data = rt::As<GameData>(get_GameData());
    GameAudioSettings* sounds = data != nullptr ? data->get_AudioSettings() : nullptr;
    TE::GameObject* prefab = sounds != nullptr ? (sounds->*sound)() : nullptr;
    if (TE::Object::op_Implicit(prefab) && GameAudioManager::IsInstantiated())
        GameAudioManager::get_Instance()->SpawnOneShot(prefab);
}

namespace
{
// The stored counters of the four power-ups and the item codes of their offers.
constexpr int32_t kPowerUpCounter[4] = {1, 2, 3, 4};
// Both tables are indexed by the power-up number 0 to 3, so number 2 uses counter 3 and offer 46.
// Their order must match the switches below.
constexpr int32_t kPowerUpOffer[4] = {44, 45, 46, 47};

// Each power-up has its own event type, with the count left and a state of 1 for on or 0 for off.
// Number 3 is handled by the default branch.
void SendPowerUpEvent(int32_t which, int32_t count, int32_t state)
{
    switch (which)
    {
    case 0:
        EventManager::Send<FeatureStateEventA>(FeatureStateEventA{count, state});
        break;
    case 1:
        EventManager::Send<FeatureStateEventB>(FeatureStateEventB{count, state});
        break;
    case 2:
        EventManager::Send<FeatureStateEventC>(FeatureStateEventC{count, state});
        break;
    default:
        EventManager::Send<FeatureStateEventD>(FeatureStateEventD{count, state});
        break;
    }
}
} // namespace

// The first three depend on a level switch each; the last needs a theme level that also has a grid
// frame.
bool LevelGameMode::IsPowerUpPermitted(int32_t which)
{
    LevelManager* level = TE::Deref(m_levelManager);
    switch (which)
    {
    case 0:
        return level->m_counterSlot1Enabled;
    case 1:
        return level->m_counterSlot2Enabled;
    case 2:
        return level->m_counterSlot3Enabled;
    default:
        return level->m_themeLevel && !TE::Object::RtIsNull(level->get_GridFrame());
    }
}

// Whether a power-up is on is read from the vehicle being built, not remembered by the mode. For
// number 0 it is glue of kind 2 that counts, the kind UsePowerUp applies.
bool LevelGameMode::IsPowerUpActive(int32_t which)
{
    Contraption* vehicle = TE::Deref(m_contraptionProto);
    switch (which)
    {
    case 0:
        return vehicle->HasGlueKind2();
    case 1:
        return vehicle->get_CoreComponentEnabled();
    case 2:
        return vehicle->get_BoostEnabled();
    default:
        return vehicle->get_CoreAttachmentEnabled();
    }
}

// Works as a switch: turning a power-up on takes one from the stored count, and turning it off
// gives it back. A count of 5 goes to 4 and then to 5 again.
void LevelGameMode::UsePowerUp(int32_t which)
{
    if (!IsPowerUpPermitted(which))
        return;
    const int32_t count = GameProgress::GetCounter(kPowerUpCounter[which]);
    const bool active = IsPowerUpActive(which);
    // An empty count leads to the offer only when the power-up is off. One that is on with a count
    // of 0 can still be switched off, which brings the count back to 1.
    if (count <= 0 && !active)
    {
        m_levelManager->ShowItemOffer(kPowerUpOffer[which]);
        return;
    }
    const int32_t left = active ? count + 1 : count - 1;
    // The new count is stored and saved before the vehicle is changed.
    GameProgress::SetCounter(kPowerUpCounter[which], left);
    GameProgress::Save();
    Contraption* vehicle = m_contraptionProto;
    switch (which)
    {
    case 0:
        if (active)
        {
            vehicle->RemoveGlue();
            // Removing the glue takes off all of it, so a vehicle with this particular part gets
            // glue of kind 3 put back.
            if (vehicle->HasPartOfTypeWithKey(36, 4))
                vehicle->ApplyGlue(3);
        }
        else
            vehicle->ApplyGlue(2);
        break;
    case 1:
        vehicle->SetCoreComponentEnabled(!active);
        break;
    case 2:
        vehicle->SetBoostEnabled(!active);
        break;
    default:
        vehicle->SetCoreAttachmentEnabled(!active);
        break;
    }
    // The state is read again from the vehicle, so the event tells what really took effect.
    SendPowerUpEvent(which, left, IsPowerUpActive(which) ? 1 : 0);
}

// Changes the vehicle and nothing else; LoadSlot gives the count back and sends the event itself.
void LevelGameMode::SwitchPowerUpOff(int32_t which)
{
    Contraption* vehicle = TE::Deref(m_contraptionProto);
    switch (which)
    {
    case 0:
        vehicle->RemoveGlue();
        break;
    case 1:
        vehicle->SetCoreComponentEnabled(false);
        break;
    case 2:
        vehicle->SetBoostEnabled(false);
        break;
    default:
        vehicle->SetCoreAttachmentEnabled(false);
        break;
    }
}

// Saves the vehicle of the current slot, then switches to the given slot and rebuilds what was
// stored there. The order matters throughout, because the keys depend on the current slot and the
// stock on what is placed.
void LevelGameMode::LoadSlot(int32_t slot)
{
    LevelManager* level = TE::Deref(m_levelManager);
    BuildModeController* build = level->get_BuildModeController();
    if (!TE::Object::RtIsNull(m_contraptionProto))
    {
        // Give back every power-up that is on, in the order C, D, A, B, and switch it off: a vehicle
        // kept for the next slot (no prefab to build a fresh one) must not give it back a second time.
        for (int32_t which : {2, 3, 0, 1})
            if (IsPowerUpActive(which))
            {
                // The count goes up by one for a power-up that is on, the same refund UsePowerUp
                // makes.
                const int32_t count = GameProgress::GetCounter(kPowerUpCounter[which]) + 1;
                GameProgress::SetCounter(kPowerUpCounter[which], count);
                SwitchPowerUpOff(which);
                SendPowerUpEvent(which, count, 0);
            }
        // The vehicle being built was never assembled: its layout is recorded from its parts first, or
        // the slot left would be saved empty.
        m_contraptionProto->RecordLayout();
        // Must run before the slot number changes, since the layout key is built from it; later,
        // the old vehicle would be saved over the new slot. Clearing the parts comes after the
        // save for the same reason.
        m_contraptionProto->SaveLayout(GetSlotKey(m_slot), GetLayoutKey());
        TE::Deref(build)->ClearContraption();
    }
    m_slot = slot;
    // A fresh vehicle from the game data's prefab; without one the cleared vehicle is built again.
    if (Contraption* fresh = InstantiateContraptionPrefab())
    {
        if (!TE::Object::RtIsNull(m_contraptionProto))
            TE::Object::Destroy(m_contraptionProto->get_gameObject());
        m_contraptionProto = fresh;
        // The build controller holds its own pointer to the vehicle, which would otherwise still
        // refer to the destroyed one.
        TE::Deref(build)->m_contraption = fresh;
    }
    // The stock goes back to full before the layout is built, as BuildFromDataset adds to the used
    // counts.
    TE::Deref(build)->ResetStock();
    // A slot that was never saved gets an empty dataset, which BuildFromDataset turns away at
    // once, leaving an empty vehicle.
    ContraptionDataset* dataset = HasSavedLayout(slot) ? Contraption::LoadLayoutFile(GetLayoutKey())
                                                       : rt::NewObject<ContraptionDataset>();
    BuildFromDataset(dataset);
    // The stock events go out after the layout is built, so listeners get the amounts left once
    // its parts are placed.
    for (int32_t i = 0; i < build->m_entries->get_Count(); ++i)
    {
        PartStockEntry* entry = build->m_entries->get_Item(i);
        EventManager::Send<PartStockChangedEvent>(
            PartStockChangedEvent{entry->get_PartType(), entry->get_Remaining()});
    }
    build->UpdateAllMoveArrows();
    Request(LevelState::Building);
}

// Ends a run: the joints go before the object that holds them, and the pointer is cleared so that
// later presses and goal updates find no running vehicle.
void LevelGameMode::DestroyRunningContraption()
{
    if (!TE::Object::RtIsNull(m_contraptionRunning))
    {
        m_contraptionRunning->DestroyAllJoints();
        TE::Object::Destroy(m_contraptionRunning->get_gameObject());
        m_contraptionRunning = nullptr;
    }
    // Objects tagged as belonging to the run are removed even when there is no running vehicle.
    rt::Array<TE::GameObject*>* tagged = game::FindAllTagged(kRunObjectTag);
    for (int32_t i = 0; tagged != nullptr && i < tagged->Length(); ++i)
        TE::Object::Destroy((*tagged)[i]);
}

// Rebuilds a saved vehicle from the player's stock. Units whose type has no stock entry, or whose
// part prefab is missing, are skipped and the rest are still built.
void LevelGameMode::BuildFromDataset(ContraptionDataset* dataset)
{
    if (dataset == nullptr || dataset->get_Units() == nullptr || dataset->get_Units()->get_Count() == 0)
        return;
    BuildModeController* build = TE::Deref(m_levelManager)->get_BuildModeController();
    rt::List<ContraptionDatasetUnit*>* units = dataset->get_Units();
    for (int32_t i = 0; i < units->get_Count(); ++i)
    {
        ContraptionDatasetUnit* unit = units->get_Item(i);
        PartStockEntry* entry = TE::Deref(build)->FindEntry(unit->partType);
        if (entry == nullptr)
            continue;
        // A unit saved with a custom look is built with that look: the game data's custom part of the
        // entry's type at the unit's index; the default look is the entry's own part.
        BasePart* prefab = entry->m_part;
        // An index of 0 is the default look; with an index of 2 the part comes from the game
        // data's custom parts.
        if (unit->customPartIndex > 0)
        {
            auto* data = rt::Cast<GameData>(get_GameData());
            prefab = TE::Deref(data)->GetCustomPart(entry->get_PartType(), unit->customPartIndex);
        }
        if (TE::Object::RtIsNull(prefab))
            continue;
        // A part counts as used only when it was really placed, so a failed placement does not
        // cost the player stock.
        if (m_levelManager->PlaceLayoutPart(unit, prefab) != nullptr)
            ++entry->m_usedCount;
    }
}

// Builds a vehicle that comes with the level: prefabs are taken straight from the game data, stock
// is neither needed nor counted, and each placed part is marked as preset. Saved custom looks are
// not used here.
void LevelGameMode::BuildPrototypeFromDataset(ContraptionDataset* dataset)
{
    if (dataset == nullptr || dataset->get_Units() == nullptr)
        return;
    auto* data = rt::Cast<GameData>(get_GameData());
    rt::List<ContraptionDatasetUnit*>* units = dataset->get_Units();
    for (int32_t i = 0; i < units->get_Count(); ++i)
    {
        ContraptionDatasetUnit* unit = units->get_Item(i);
        BasePart* prefab = TE::Deref(data)->GetPartPrefab(unit->partType);
        if (TE::Object::RtIsNull(prefab))
            continue;
        if (BasePart* placed = TE::Deref(m_levelManager)->PlaceLayoutPart(unit, prefab))
            placed->m_preset = true;
    }
    // Done once after the loop, because a part's neighbours may come later in the list.
    TE::Deref(m_contraptionProto)->RecheckAllConnections();
}

// The stock intro case comes first, then the cake race, then the plain level. For a level "L5",
// slot 2 of a stock intro level gives "L5_slot2" and slot 0 gives "L5_slot". Outside stock intro
// levels the slot number has no effect on the key.
rt::String* LevelGameMode::GetSlotKey(int32_t slot)
{
    const std::string level = ModeUtf8(TE::Deref(get_Session())->GetCurrentLevelName());
    if (slot > 0 && TE::Deref(m_levelManager)->m_stockIntroLevel)
        return ModeText(ModeFormat(kStockIntroSlotFormat, level, slot));
    if (rt::As<CakeRaceMode>(this) != nullptr)
        return ModeText(ModeFormat(kRaceSlotFormat, level, CakeRaceMode::s_trackIndex));
    return ModeText(level + kSlotSuffix);
}

// Unlike GetSlotKey this takes the current slot, so the slot must be set before the key is asked
// for. Slot 0 of a level outside a cake race uses the level name itself, with nothing added.
rt::String* LevelGameMode::GetLayoutKey()
{
    rt::String* level = TE::Deref(get_Session())->GetCurrentLevelName();
    if (TE::Deref(m_levelManager)->m_stockIntroLevel && m_slot > 0)
        return ModeText(ModeFormat(kStockIntroLayoutFormat, ModeUtf8(level), m_slot));
    if (rt::As<CakeRaceMode>(this) != nullptr)
        return ModeText(ModeFormat(kRaceLayoutFormat, ModeUtf8(level), CakeRaceMode::s_trackIndex));
    return level;
}

// The slot key holds a number, and a value other than 0 means a layout was saved.
bool LevelGameMode::HasSavedLayout(int32_t slot)
{
    return GameProgress::GetInt(GetSlotKey(slot), 0, 1, nullptr) != 0;
}

// A result of 0 stands for a limit of 0 as well as for a missing manager, list or entry. If a type
// is listed twice, the first entry counts.
int32_t LevelGameMode::GetPartLimit(int32_t partType)
{
    if (!TE::Object::op_Implicit(m_levelManager) || m_levelManager->m_partCounts == nullptr)
        return 0;
    rt::List<PartCount*>* counts = m_levelManager->m_partCounts;
    for (int32_t i = 0; i < counts->get_Count(); ++i)
        if (PartCount* entry = counts->get_Item(i); entry != nullptr && entry->m_partType == partType)
            return entry->m_count;
    return 0;
}

void LevelGameMode::RegisterClass(rt::Image* image)
{
    using M = LevelGameMode;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t P = rt::FieldAttr::Private;
    // Methods ending in Body are registered as virtual under the plain name, as with "Shutdown",
    // which is how concrete modes replace them. The class is abstract, so the runtime creates only
    // modes derived from it.
    rt::ClassBuilder<M>(image, game::kGameNamespace, "LevelGameMode",
                        rt::TypeAttr::Public | rt::TypeAttr::Abstract)
        .TORVO_RT_FIELD(M, m_levelManager, P)
        .TORVO_RT_FIELD(M, m_elapsed, P)
        .TORVO_RT_FIELD(M, m_hintShown, P)
        .TORVO_RT_FIELD(M, m_constructionSpot, P)
        .TORVO_RT_FIELD(M, m_contraptionProto, P)
        .TORVO_RT_FIELD(M, m_contraptionRunning, P)
        .TORVO_RT_FIELD(M, m_slot, P)
        .TORVO_RT_FIELD(M, m_gridMask, P)
        .TORVO_RT_FIELD(M, m_extraList, P)
        .TORVO_RT_FIELD(M, m_cameraViewA, P)
        .TORVO_RT_FIELD(M, m_previewTargetOffset, P)
        .TORVO_RT_FIELD(M, m_buildViewOffset, P)
        .TORVO_RT_FIELD(M, m_cameraLimits, P)
        .TORVO_RT_FIELD(M, m_cameraObjectB, P)
        .TORVO_RT_FIELD(M, m_cameraObjectC, P)
        .constructor<&M::Ctor>()
        .method<&M::ShutdownBody>("Shutdown", V)
        .method<&M::UpdateBody>("Update", V)
        .method<&M::OnPartReachedGoalBody>("OnPartReachedGoal", V)
        .method<&M::IsGoalCompleteBody>("IsGoalComplete", V)
        .method<&M::CompleteLevelBody>("CompleteLevel", V)
        .method<&M::OnBuildEventBody>("OnBuildEvent", V)
        .method<&M::SetUpFirstBody>("SetUpFirst", V)
        .method<&M::SetUpSecondBody>("SetUpSecond", V)
        .method<&M::SetUpThirdBody>("SetUpThird", V)
        .method<&M::ResolveStateBody>("ResolveState", V)
        .method<&M::PreHandleCommandBody>("PreHandleCommand", V)
        .method<&M::GetPartCountBody>("GetPartCount", V)
        .TORVO_RT_METHOD(M, GetPartLimit)
        .TORVO_RT_METHOD(M, Initialize)
        .TORVO_RT_METHOD(M, OnUICommand)
        .TORVO_RT_METHOD(M, OnTrackedObjectOutOfBounds)
        .TORVO_RT_METHOD(M, DestroyRunningContraption)
        .TORVO_RT_METHOD(M, BuildFromDataset)
        .TORVO_RT_METHOD(M, BuildPrototypeFromDataset)
        .TORVO_RT_METHOD(M, GetSlotKey)
        .TORVO_RT_METHOD(M, GetCurrentSlotKey)
        .TORVO_RT_METHOD(M, GetLayoutKey)
        .TORVO_RT_METHOD(M, GetCurrentLayoutKey)
        .TORVO_RT_METHOD(M, HasSavedLayout)
        .TORVO_RT_METHOD(M, get_Session, S)
        .TORVO_RT_METHOD(M, get_GameData, S)
        .TORVO_RT_METHOD(M, get_ContraptionProto)
        .TORVO_RT_METHOD(M, set_ContraptionProto)
        .TORVO_RT_METHOD(M, get_ContraptionRunning)
        .TORVO_RT_METHOD(M, set_ContraptionRunning)
        .TORVO_RT_METHOD(M, get_Slot)
        .TORVO_RT_METHOD(M, set_Slot)
        .TORVO_RT_METHOD(M, get_GridMask)
        .TORVO_RT_METHOD(M, set_GridMask)
        .TORVO_RT_METHOD(M, get_PreviewTargetOffset)
        .TORVO_RT_METHOD(M, get_BuildViewOffset)
        .TORVO_RT_METHOD(M, get_CameraLimits);
}
