#include "tools/player/SampleLevelPilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/utilities/Hash.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Joints.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameProgress.h"
#include "game/core/ProgressKeys.h"
#include "game/flow/GameSession.h"
#include "game/flow/GameTime.h"
#include "game/level/BuildModeController.h"
#include "game/level/KeyedDataTable.h"
#include "game/level/LevelGoalsPanel.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelStates.h"
#include "game/level/PartSelectorPanel.h"
#include "game/level/PropController.h"
#include "game/level/PropMeshBatcher.h"
#include "game/level/cakerace/CakeRaceMode.h"
#include "game/level/cakerace/CakeRaceResultScreen.h"
#include "game/level/creatures/Bird.h"
#include "game/level/creatures/BirdIndicator.h"
#include "game/level/hud/ConstructionScreen.h"
#include "game/level/hud/PartsBar.h"
#include "game/level/parts/SwitchablePropPart.h"
#include "game/level/pickups/Collectibles.h"
#include "game/level/props/CarrierTarget.h"
#include "game/level/props/HingedGate.h"
#include "game/level/props/PressureSwitch.h"
#include "game/level/results/LevelCompleteScreen.h"
#include "game/level/results/StarSlot.h"
#include "game/render/level/LevelReference.h"
#include "game/scenery/CollectibleItem.h"
#include "game/scenery/ExplosiveBox.h"
#include "game/sprites/SpriteAnimation.h"
#include "game/ui/AnimatedCounter.h"
#include "game/ui/InertAchievementBackend.h"
#include "game/ui/level/PullHandle.h"
#include "game/vehicle/InputListenerHub.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/level/BreakableProp.h"
#include "game/vehicle/level/JointChain.h"
#include "game/vehicle/parts/BasePart.h"
#include "game/vehicle/parts/CharacterPart.h"
#include "game/vehicle/parts/CorePart.h"
#include "game/vehicle/parts/ExplosivePart.h"
#include "game/vehicle/parts/PistonPart.h"
#include "game/vehicle/parts/Rope.h"
#include "game/vehicle/parts/SwitchPart.h"
#include "game/vehicle/parts/ThrustPart.h"
#include "game/vehicle/parts/WheelParts.h"
#include "game/vehicle/screens/OffscreenMarker.h"
#include "platform/appkit/Backend.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"
#include "tools/player/GamePartsBarPilot.h"
#include "tools/player/GaragePickerPilot.h"
#include "tools/player/PilotPoints.h"

namespace
{
namespace TE = TorvoEngine;

// The vehicle the pilot builds: stock entries, each to its cell, in this order. On "dash" the driver,
// the frame to its left and the propeller to its right; on "lift" the lift goes over the driver. On
// "workshop" a frame hangs on a rope at the driver's left (frame, rope, frame, driver), a frame at its
// right carries a piston pointing down at it (as the building screen turns a piston), a decoupler sits
// on the driver and an explosive on the frame at its left.
struct Placement
{
    int32_t entry, x, y;
};
constexpr Placement kPlan[] = {{0, 0, 0}, {1, -1, 0}, {2, 1, 0}};
constexpr Placement kLiftPlan[] = {{0, 0, 0}, {1, -1, 0}, {2, 0, 1}};
constexpr Placement kWorkshopPlan[] = {{0, 0, 0}, {1, -1, 0}, {2, -2, 0}, {1, -3, 0},
                                       {1, 1, 0}, {3, 1, 1},  {4, 0, 1},  {5, -1, 1}};
// On "garage" the thrust part goes over the driver and the wing over the frame at the driver's left.
constexpr Placement kGaragePlan[] = {{0, 0, 0}, {1, -1, 0}, {2, 0, 1}, {3, -1, 1}};
// On "propdrive" the dash vehicle with the hopper over the driver.
constexpr Placement kPropDrivePlan[] = {{0, 0, 0}, {1, -1, 0}, {2, 1, 0}, {3, 0, 1}};
// On a cake race the basket (the level's own stock, listed first) goes left of the driver, the propeller
// right of it.
constexpr Placement kRacePlan[] = {{1, 0, 0}, {0, -1, 0}, {2, 1, 0}};
// The garage's thrust part kind, and the fixed steps its run goes on after the push ended.
constexpr int32_t kThrustType = 39;
constexpr int32_t kGarageEndSteps = 30;
struct Plan
{
    const Placement* steps;
    int32_t length;
};
template <size_t N> constexpr Plan PlanOf(const Placement (&steps)[N])
{
    return Plan{steps, static_cast<int32_t>(N)};
}
constexpr int32_t kPropellerType = 22;
// The workshop's part kinds and cells.
constexpr int32_t kRopeType = 30;
constexpr int32_t kPistonType = 38;
constexpr int32_t kDecouplerType = 44;
constexpr int32_t kExplosiveType = 47;
// Fixed steps the workshop's run goes on after the explosion before its bodies are hashed.
constexpr int32_t kWorkshopEndSteps = 60;
// Player frames the pilot lets each workshop action settle before the next.
constexpr int32_t kSettleFrames = 20;
// The run is watched for this many fixed steps.
constexpr int32_t kStepLimit = 600;
// Player frames a touch may take to be answered (a drag starting, a part landing, the run starting)
// before the pilot gives up.
constexpr int32_t kAnswerFrames = 60;
// Display refreshes between two scripted touch steps: the player's frame runs on every second refresh, so
// each step reaches the game in a frame of its own.
constexpr uint64_t kStepRefreshes = 4;
// How far a finger goes from a parts bar's slot to take its part out, in the slot's take distances.
constexpr double kBarTakeDistances = 1.5;
// Player frames the pilot waits after the goal for the completion to store the run's stars.
constexpr int32_t kStarFrames = 90;
// Player frames the game's results screen may take to make its buttons pressable (its panel comes in
// about 5 s after the goal), and a tapped button to leave the level's scene.
constexpr int32_t kResultsFrames = 600;
// Player frames the pilot looks at the results' panel before it taps a button.
constexpr int32_t kResultsLookFrames = 30;
// The seed of the script generator in a headless run.
constexpr int32_t kRandomSeed = 125;
// Fixed steps the pilot lets a first run of "break" go on after the crate broke before it goes back to
// building, and player frames it then waits for the level's props to be back at rest.
constexpr int32_t kStepsAfterBreak = 20;
constexpr int32_t kRestFrames = 10;
// The engine's key code of R (in a window: back to building from a run, the level anew while building).
constexpr int32_t kRetryKey = 114;

enum class Phase
{
    FindLevel,
    // The garage's custom part picker, before the building.
    Picker,
    PressEntry,
    WaitDrag,
    WaitPlaced,
    TapPlay,
    WaitRun,
    TapPropeller,
    WaitPropeller,
    Watch,
    // The garage's thrust part, fired by a touch and watched through its phases.
    TapThrust,
    WaitThrust,
    // The garage's pull handle, tapped while building (before play).
    WaitHandle,
    WatchThrust,
    // The workshop's actions, in this order.
    TapRope,
    WaitCut,
    TapPiston,
    WaitPiston,
    TapDecoupler,
    WaitDecoupler,
    TapDecouplerAgain,
    WaitDecouplerAgain,
    Explode,
    WaitEnd,
    WaitRestored,
    WaitStars,
    // The results screen after the goal, for the seconds TORVO_RESULTS_SECONDS asks.
    WatchResults,
    // In the game: the results screen's lower panel coming in, its button tapped, the scene leaving.
    WaitResults,
    // The cake race's result screen, whose hub button the pilot taps.
    WaitRaceResult,
    WaitLeave,
    Done,
};

struct PilotState
{
    bool driving = false; // headless: the pilot drives; in a window it only prints
    Phase phase = Phase::FindLevel;
    int32_t entry = 0;        // the stock entry being placed
    int32_t waited = 0;       // player frames waited in this phase
    bool nudged = false;      // the preview tapped once, the finger on the panel moved once
    ak::Point finger{};       // where the pilot's finger is
    bool dragStarted = false; // the building screen started a drag since the press
    int32_t placedSeen = 0;   // parts placed (the building screen's events)
    bool running = false;     // a run is on
    int32_t steps = 0;        // fixed steps since the run started
    bool propellerOn = false;
    bool goal = false;
    int32_t goalStep = -1;
    int32_t exitCode = 0;
    bool reported = false; // the stars line came out
    bool windowPaused = false; // in a window: the level's pause last said
    // On "workshop": the piston's neighbour, the decoupler's joints before its second press, the step of
    // the explosion and whether the run's end was hashed.
    BasePart* pushed = nullptr;
    int32_t decouplerJoints = 0;
    int32_t explodedAt = -1;
    bool ended = false;
    // On "garage": the running thrust part, its last phase seen (0 fuse, 1 burn, 2 fade, 3 ended) and the
    // step at which its push ended.
    ThrustPart* thrust = nullptr;
    int32_t thrustPhase = -1;
    int32_t thrustEndedAt = -1;
    bool handleTapped = false;
    bool handleDragged = false; // the cord dragged down past its end stop once the tap's pull was over
    // On "garage": the time stop's frames from the first slowed frame to the pause, and its end.
    int32_t slowFrames = 0;
    bool timePaused = false;
    bool timeResumed = false;
    int32_t handlePulls = 0; // the pull handle's messages
    // On "break": the crate's pose while building, its break in this run and the run it broke in.
    bool crateSeen = false;
    TE::Vector3 crateAt{};
    TE::Quaternion crateTurn{};
    bool crateBroken = false;
    int32_t crateBrokeAt = -1;
    bool retried = false; // the first run went back to building
    bool chainTorn = false; // the chain lost a link in this run
    int32_t chainTornAt = -1;
    // The chain's links while building: their hinges' break forces and axes (the links themselves hang
    // free while building, so their poses move on).
    static constexpr int32_t kMaxLinks = 8;
    int32_t linksSeen = 0;
    float linkBreakForce[kMaxLinks]{};
    TE::Vector3 linkAxis[kMaxLinks]{};
    // On "gates": the gate (found at the run's first step), the switch events of this run and the steps of
    // the gate's arrivals; the press of another switch's id is sent once.
    HingedGate* gate = nullptr;
    bool gateLooked = false;
    int32_t pressedAt = -1;
    int32_t releasedAt = -1;
    int32_t gateOpenAt = -1;
    int32_t gateShutAt = -1;
    int32_t lastPartLeftAt = -1;
    PressureSwitch* plate = nullptr;
    bool plateWasPressed = false;
    int32_t plateUpAt = -1;
    bool otherIdSent = false;
    bool sendingOtherId = false;
    // On "roll": the skid wheel's first drive on the skid patch, the core part's switching off and on
    // by the disable zone, and the pickups the level counted, each logged once per run.
    bool skidLogged = false;
    int32_t coreOffAt = -1;
    int32_t coreOnAt = -1;
    int32_t pickupsSeen = 0;
    // On "propdrive": the running vehicle's bodies with their velocities at the last fixed step (the
    // blast's step is read against them), whether the box's blast was logged, and the pickups taken.
    struct BodyVelocity
    {
        std::string name;
        TE::Vector3 velocity;
    };
    std::vector<BodyVelocity> lastVelocities;
    bool blastLogged = false;
    int32_t explosionsBefore = 0;
    // The state of the level's bird last printed (-1: none yet).
    int32_t birdState = -1;
    // The bird indicator's last printed showing: 0 hidden, 1 shown, 2 retired (-1: none yet).
    int32_t birdIndicator = -1;
    // The item marker's last printed showing, the same way.
    int32_t itemMarker = -1;
    bool starTaken = false;
    bool targetStruck = false; // "carrier": the carrier target struck
    // On "landing": the rock's pose while building, its break in this run, the driver's speed at the
    // last fixed step (the rock's break is read against it) and the driver's face last printed (-1: none
    // yet in this run).
    bool rockSeen = false;
    TE::Vector3 rockAt{};
    TE::Quaternion rockTurn{};
    bool rockBroken = false;
    float driverSpeed = 0.0f;
    int32_t faceExpression = -1;
    bool gemTaken = false;
    // The pilot's Updates, one per player frame from the scene's first: the frame presented with the
    // n-th Update is the player's n-th.
    int32_t updates = 0;
};
PilotState s_State;

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

// The back end the pilot drives: headless, or a window opened for the pilots; null when a person plays.
ak::Backend* Headless()
{
    return ak::CurrentPilotBackend();
}

LevelManager* FindLevel()
{
    auto* level = TE::Object::FindObjectOfType<LevelManager>();
    return TE::Object::op_Implicit(level) ? level : nullptr;
}

BuildModeController* FindBuild(LevelManager* level)
{
    if (level == nullptr)
        return nullptr;
    BuildModeController* build = level->get_BuildModeController();
    return TE::Object::op_Implicit(build) ? build : nullptr;
}

Contraption* Running(LevelManager* level)
{
    if (level == nullptr || level->get_GameModeData() == nullptr)
        return nullptr;
    Contraption* running = level->get_ContraptionRunning();
    return TE::Object::op_Implicit(running) ? running : nullptr;
}

JointChain* FindChain()
{
    auto* chain = TE::Object::FindObjectOfType<JointChain>();
    return TE::Object::op_Implicit(chain) && chain->m_links != nullptr ? chain : nullptr;
}

// The chain's joints still holding: one per link and the end anchor's.
int32_t JoinedLinks(JointChain* chain)
{
    int32_t joined = 0;
    for (int32_t i = 0; i < chain->m_links->get_Count(); ++i)
        if (TE::Transform* link = chain->m_links->get_Item(i);
            TE::Object::op_Implicit(link) && TE::Object::op_Implicit(link->GetComponent<TE::Joint>()))
            ++joined;
    if (TE::Object::op_Implicit(chain->m_endAnchor) &&
        TE::Object::op_Implicit(chain->m_endAnchor->GetComponent<TE::Joint>()))
        ++joined;
    return joined;
}

// A breakable prop of the level found by its name (the chain's links are props too).
BreakableProp* FindProp(const char* name)
{
    TE::GameObject* object = TE::GameObject::Find(S(name));
    auto* prop = TE::Object::op_Implicit(object) ? object->GetComponent<BreakableProp>() : nullptr;
    return TE::Object::op_Implicit(prop) ? prop : nullptr;
}

// The level's crate.
BreakableProp* FindCrate()
{
    return FindProp("Crate");
}

// The achievement table's records, in its order: "key percent completed announced, ...".
std::string TableRecords(KeyedDataTable* table)
{
    std::string text;
    for (int32_t i = 0; i < table->m_recordOrder->get_Count(); ++i)
    {
        rt::String* key = table->m_recordOrder->get_Item(i);
        AchievementRecord* r = table->GetOrDefault(key);
        char line[160];
        std::snprintf(line, sizeof line, "%s%s %g %s %s", i > 0 ? ", " : "", rt::StringToUtf8(key).c_str(),
                      r->m_percent, r->m_completed ? "True" : "False", r->m_announced ? "True" : "False");
        text += line;
    }
    return text;
}

KeyedDataTable* FindTable()
{
    KeyedDataTable* table = Singleton<KeyedDataTable>::get_Instance();
    return TE::Object::op_Implicit(table) ? table : nullptr;
}

// The level the scene holds: its level data object's name (a pack's level, in the game, goes by the
// pack's level name, which differs), else the session's current level.
std::string LevelName()
{
    if (rt::Array<LevelDataObject*>* data = TE::Object::FindObjectsOfType<LevelDataObject>();
        data != nullptr && data->Length() > 0 && TE::Object::op_Implicit((*data)[0]) &&
        (*data)[0]->get_LevelName() != nullptr)
        return rt::StringToUtf8((*data)[0]->get_LevelName());
    if (!GameSession::IsInstantiated())
        return "?";
    rt::String* name = GameSession::get_Instance()->GetCurrentLevelName();
    return name != nullptr ? rt::StringToUtf8(name) : "?";
}

bool IsWorkshop()
{
    return LevelName() == "workshop";
}

bool IsGarage()
{
    return LevelName() == "garage";
}

Plan PlanOfLevel()
{
    const std::string level = LevelName();
    return level == "lift"                ? PlanOf(kLiftPlan)
           : level == "workshop"          ? PlanOf(kWorkshopPlan)
           : level == "garage"            ? PlanOf(kGaragePlan)
           : level == "propdrive"         ? PlanOf(kPropDrivePlan)
           : level.rfind("cake-", 0) == 0 ? PlanOf(kRacePlan)
                                          : PlanOf(kPlan);
}

// A hash of the running vehicle's bodies (position, rotation and velocity of each, in hierarchy order)
// and of the step; `bodies` counts them.
uint64_t BodiesHash(LevelManager* level, int32_t step, int32_t* bodies)
{
    uint64_t hash = FNV1a64Begin();
    *bodies = 0;
    if (Contraption* running = Running(level))
    {
        rt::Array<TE::Rigidbody*>* found = running->GetComponentsInChildren<TE::Rigidbody>();
        for (int32_t b = 0; found != nullptr && b < found->Length(); ++b)
        {
            TE::Rigidbody* body = (*found)[b];
            const TE::Vector3 p = body->get_position();
            const TE::Quaternion q = body->get_rotation();
            const TE::Vector3 v = body->get_velocity();
            hash = FNV1a64Update(hash, &p, sizeof p);
            hash = FNV1a64Update(hash, &q, sizeof q);
            hash = FNV1a64Update(hash, &v, sizeof v);
            ++*bodies;
        }
    }
    return FNV1a64Update(hash, &step, sizeof step);
}

// A live part of the running vehicle of the given type, else null.
template <class T> T* RunningPart(LevelManager* level, int32_t type)
{
    Contraption* running = Running(level);
    BasePart* part = running != nullptr ? running->FindPartByType(type) : nullptr;
    T* typed = part != nullptr && TE::Object::op_Implicit(part) ? rt::As<T>(part) : nullptr;
    return typed != nullptr && TE::Object::op_Implicit(typed) ? typed : nullptr;
}

using pilot::PointsPerPixel;
using pilot::ViewPointOf;

// Where the part panel shows a stock entry: over the panel's item of the entry, else over the entry's
// icon when that is an object of the scene.
bool PanelEntryPoint(BuildModeController* build, int32_t index, ak::Point* point)
{
    TE::Transform* at = nullptr;
    PartStockEntry* entry = build->m_entries->get_Item(index);
    if (PartSelectorPanel* panel = build->m_panel; panel != nullptr && TE::Object::op_Implicit(panel))
        if (TE::GameObject* item = panel->GetItem(entry);
            TE::Object::op_Implicit(item) && item->get_activeInHierarchy())
            at = item->get_transform();
    if (at == nullptr)
    {
        if (auto* icon = rt::As<TE::GameObject>(entry->m_icon);
            icon != nullptr && TE::Object::op_Implicit(icon))
            at = icon->get_transform();
        else if (auto* component = rt::As<TE::Component>(entry->m_icon);
                 component != nullptr && TE::Object::op_Implicit(component))
            at = component->get_transform();
    }
    return at != nullptr && ViewPointOf(at->get_position(), point);
}

// Where the building screen's parts bar shows the stock entry's part: over its slot (the bar's entry of
// the same part, else of the same part type), when the scene has a bar and that slot is unlocked.
bool BarSlotPoint(BuildModeController* build, int32_t index, ak::Point* point)
{
    PartStockEntry* stock = build->m_entries->get_Item(index);
    auto* bar = TE::Object::FindObjectOfType<PartsBar>();
    if (!TE::Object::op_Implicit(bar) || bar->m_entries == nullptr || !TE::Object::op_Implicit(stock->m_part))
        return false;
    PartEntry* found = nullptr;
    for (PartEntry* entry : *bar->m_entries)
        if (entry != nullptr && TE::Object::op_Implicit(entry->m_part) &&
            TE::Object::op_Implicit(entry->m_icon))
        {
            if (entry->m_part == stock->m_part)
            {
                found = entry;
                break;
            }
            if (found == nullptr && entry->m_part->m_partType == stock->m_part->m_partType)
                found = entry;
        }
    TE::Transform* slot = found != nullptr ? found->m_icon->get_parent() : nullptr;
    if (!TE::Object::op_Implicit(slot) || !TE::Object::op_Implicit(slot->GetComponent<ItemButton>()))
        return false;
    return ViewPointOf(slot->get_position(), point);
}

// The pilot plays the game's levels as a player who has bought the parts its vehicles need: when the
// scene's parts bar locks one of them (its threshold above the player's stars and bought progress), the
// missing progress is stored as bought (as an earlier purchase on the bar would have left it) and the bar
// shows the part unlocked. True when it had to.
bool BuyLockedParts(BuildModeController* build)
{
    auto* bar = TE::Object::FindObjectOfType<PartsBar>();
    if (!TE::Object::op_Implicit(bar) || bar->m_entries == nullptr || !PartsBar::IsPartUnlockLevel())
        return false;
    const int32_t total = GameProgress::GetTotalStars() + PartsBar::GetBoughtCount();
    int32_t missing = 0;
    for (PartStockEntry* stock : *build->m_entries)
        if (stock != nullptr && TE::Object::op_Implicit(stock->m_part))
            missing = std::max(missing, bar->UnlockThreshold(stock->m_part->m_partType) - total);
    if (missing <= 0)
        return false;
    PartsBar::AddBoughtCount(missing);
    bar->Refresh(false);
    return true;
}

std::string Step(uint64_t refresh, const std::string& command)
{
    return std::to_string(refresh) + ":" + command;
}

std::string At(const ak::Point& p)
{
    return pilot::PointText(p);
}

void Script(const std::string& steps)
{
    pilot::AddPilotScript("SampleLevelPilot", steps);
}

uint64_t NextRefresh()
{
    return pilot::NextPilotRefresh();
}

// A tap with the pilot's second finger: down, then up two player frames later.
void Tap(const ak::Point& p)
{
    const uint64_t k = NextRefresh();
    Script(Step(k, "touch 2 " + At(p)) + ";" + Step(k + kStepRefreshes, "lift 2"));
}

// The step of the level's play a phase belongs to, for the failure line.
const char* StepOf(Phase phase)
{
    switch (phase)
    {
    case Phase::FindLevel:
        return "loading";
    case Phase::Picker:
    case Phase::PressEntry:
    case Phase::WaitDrag:
    case Phase::WaitPlaced:
    case Phase::TapPlay:
    case Phase::WaitHandle:
    case Phase::WaitRestored:
        return "building";
    case Phase::WaitStars:
        return "completion";
    case Phase::WatchResults:
    case Phase::WaitResults:
    case Phase::WaitLeave:
        return "results";
    default:
        return "run";
    }
}

bool s_touchesHeld = false;

// One line naming the level's screen and the step that did not answer; the player ends with exit code 1.
void Fail(const char* reason)
{
    std::printf("SampleLevelPilot: failed: level %s, %s: %s\n", LevelName().c_str(), StepOf(s_State.phase), reason);
    std::fflush(stdout);
    s_State.exitCode = 1;
    s_State.phase = Phase::Done;
    TE::Application::Quit();
}

struct SampleLevelPilot : TE::MonoBehaviour
{
    // Seconds of real time the pilot watches the results screen after the stars are stored
    // (TORVO_RESULTS_SECONDS; unset or 0: it quits at once).
    static inline float s_resultSeconds = 0.0f;
    static inline float s_resultsFrom = 0.0f;
    // With TORVO_RESULTS_MARKS=1 the pilot names the frames of the results it watches: each star coming
    // on and the coin counter reaching the run's coins (the frames test compares those frames).
    static inline bool s_markResults = false;
    static inline int32_t s_starsMarked = 0;
    static inline bool s_coinsMarked = false;
    // The level's stars in the progress store when the pilot woke (in the game: stars of an earlier run
    // are not this run's; -1 elsewhere).
    static inline int32_t s_starsBefore = -1;
    // The fixed steps of this frame so far, and of the last three frames as digits (the latest last).
    static inline int32_t s_stepsThisFrame = 0;
    static inline int32_t s_recentSteps = 0;
    static inline bool s_unfocused = false;      // the window lost its focus and has not got it back
    static inline bool s_continueTapped = false; // the pause screen's Continue tapped, the pause not over yet
    // In the game (the level opened from a pack screen): once the stars are stored the pilot leaves the
    // level for its return scene, as the completion screen's menu button does, instead of quitting.
    bool m_backWhenDone;
    // The frame rate the pilot plays the level at (0: the player's as it stands). In the game, whose
    // start-up asks for 60 frames a second, the stand-alone level's 30 make the run the stand-alone one:
    // the touches come at the same fixed steps of the run.
    int32_t m_frameRate;
    // Where in the cycle of frames and fixed steps the play tap comes (0: at once): the fixed steps of
    // the last three frames as digits, the latest last. The stand-alone level's tap comes after frames of
    // 2, 2 and 1 steps (221); the game's level, opened later in the player's run, waits for the same, so
    // that its run goes through the same steps in the same frames.
    int32_t m_playStepPattern;
    // The results screen's button the pilot taps, by name (empty: the next-level button when the screen
    // offers one, else the back button).
    rt::String* m_resultsButton;
    // In a scene another pilot leads (the map's challenge level): once the stars are stored the pilot
    // is done but leaves the player running, and that pilot goes on.
    bool m_stayWhenDone;
    // A cake race's result screen: the first this many races of the run go on to the next race (its Next
    // button), the others back to the hub (its Hub button).
    int32_t m_nextRaces;
    static inline int32_t s_racesFinished = 0;
    // The frame of the results' wait in which the panel was in (-1: not yet).
    static inline int32_t s_pressableAt = -1;
    // The results button the pilot tapped last.
    static inline std::string s_tappedButton;

    void Ctor()
    {
        MonoBehaviour::Ctor();
        m_backWhenDone = false;
        m_frameRate = 0;
        m_playStepPattern = 0;
        m_resultsButton = nullptr;
        m_stayWhenDone = false;
        m_nextRaces = 0;
    }

    void Awake()
    {
        const char* results = std::getenv("TORVO_RESULTS_SECONDS");
        s_resultSeconds = results != nullptr ? std::strtof(results, nullptr) : 0.0f;
        const char* marks = std::getenv("TORVO_RESULTS_MARKS");
        s_markResults = marks != nullptr && std::string(marks) == "1";
        s_starsMarked = 0;
        s_coinsMarked = false;
        s_State = PilotState();
        s_State.driving = Headless() != nullptr;
        s_starsBefore = -1;
        if (m_backWhenDone)
        {
            rt::String* levelKey = LevelCompleteScreen::LevelKey();
            const std::string key =
                (levelKey != nullptr ? rt::StringToUtf8(levelKey) : LevelName()) + game::kStarsSuffix;
            s_starsBefore = GameProgress::GetInt(S(key.c_str()), 0, GameProgress::kLocal, nullptr);
        }
        if (m_frameRate > 0)
            TE::Application::set_targetFrameRate(m_frameRate);
        // A headless run draws from a seeded generator (the engine seeds it from the clock), so the
        // parts' draws (a lift's slack and offsets) are the same in every run.
        if (s_State.driving)
            TE::Random::InitState(kRandomSeed);
        EventManager::AddListener<GameStateChangedEvent>(
            EventManager::Handler<GameStateChangedEvent, &SampleLevelPilot::OnStateChanged>(this));
        EventManager::AddListener<PartPlacedEvent>(
            EventManager::Handler<PartPlacedEvent, &SampleLevelPilot::OnPartPlaced>(this));
        EventManager::AddListener<PartDragStartedEvent>(
            EventManager::Handler<PartDragStartedEvent, &SampleLevelPilot::OnDragStarted>(this));
        EventManager::AddListener<SwitchPressedEvent>(
            EventManager::Handler<SwitchPressedEvent, &SampleLevelPilot::OnSwitchPressed>(this));
        EventManager::AddListener<SwitchReleasedEvent>(
            EventManager::Handler<SwitchReleasedEvent, &SampleLevelPilot::OnSwitchReleased>(this));
    }

    void OnDestroy()
    {
        EventManager::RemoveListener<GameStateChangedEvent>(
            EventManager::Handler<GameStateChangedEvent, &SampleLevelPilot::OnStateChanged>(this));
        EventManager::RemoveListener<PartPlacedEvent>(
            EventManager::Handler<PartPlacedEvent, &SampleLevelPilot::OnPartPlaced>(this));
        EventManager::RemoveListener<PartDragStartedEvent>(
            EventManager::Handler<PartDragStartedEvent, &SampleLevelPilot::OnDragStarted>(this));
        EventManager::RemoveListener<SwitchPressedEvent>(
            EventManager::Handler<SwitchPressedEvent, &SampleLevelPilot::OnSwitchPressed>(this));
        EventManager::RemoveListener<SwitchReleasedEvent>(
            EventManager::Handler<SwitchReleasedEvent, &SampleLevelPilot::OnSwitchReleased>(this));
    }

    // The first press and the first release of a switch in a run (each running part that rolls onto the
    // plate presses it again).
    void OnSwitchPressed(SwitchPressedEvent event)
    {
        if (!s_State.running || s_State.pressedAt >= 0 || s_State.gate == nullptr || s_State.sendingOtherId)
            return;
        s_State.pressedAt = s_State.steps;
        std::printf("SampleLevelPilot: the vehicle pressed switch %d at step %d in frame %d\n",
                    event.switchId, s_State.steps, s_State.updates + 1);
    }
    void OnSwitchReleased(SwitchReleasedEvent event)
    {
        if (!s_State.running || s_State.pressedAt < 0 || s_State.releasedAt >= 0)
            return;
        s_State.releasedAt = s_State.steps;
        // The switch's delay: its own when above 0, else the 0.1 s fallback.
        const float delay = s_State.plate->m_releaseDelay > 0.0f ? s_State.plate->m_releaseDelay
                                                                 : PressureSwitch::kDefaultReleaseDelay;
        std::printf("SampleLevelPilot: switch %d released at step %d, %d steps after it went up (its delay "
                    "%.2f s)\n",
                    event.switchId, s_State.steps, s_State.steps - s_State.plateUpAt, delay);
    }

    void OnDragStarted(PartDragStartedEvent) { s_State.dragStarted = true; }

    void OnPartPlaced(PartPlacedEvent event)
    {
        ++s_State.placedSeen;
        BuildModeController* build = FindBuild(FindLevel());
        if (build == nullptr)
            return;
        const TE::Vector3 origin = build->get_transform()->get_position();
        std::printf("SampleLevelPilot: placed part type %d at cell (%.0f, %.0f)\n", event.partType,
                    event.position.x - origin.x, event.position.y - origin.y);
    }

    void OnStateChanged(GameStateChangedEvent event)
    {
        if (event.state == LevelState::Running && !s_State.running)
        {
            s_State.running = true;
            s_State.steps = 0;
            s_State.propellerOn = false;
            s_State.goal = false;
            s_State.crateBroken = false;
            s_State.chainTorn = false;
            s_State.skidLogged = false;
            s_State.coreOffAt = s_State.coreOnAt = -1;
            s_State.rockBroken = false;
            s_State.faceExpression = -1;
            std::printf("SampleLevelPilot: run started\n");
            ReportGoalsPanel();
            ReportPropBatch();
        }
        else if (event.state == LevelState::Completed && s_State.running && !s_State.goal)
            ReachGoal();
        else if (event.state == kRaceFinished && s_State.running && !s_State.goal)
            FinishRace();
        else if (event.state == LevelState::Building && s_State.running)
        {
            s_State.running = false;
            std::printf("SampleLevelPilot: building again\n");
        }
    }

    // On "areaprops", as the run starts: what the prop mesh batcher built for the level's two props (its
    // visuals, the merged mesh's vertices, parts and bones) and what each prop took from it.
    static void ReportPropBatch()
    {
        if (LevelName() != "areaprops")
            return;
        PropMeshBatcher* batcher = PropMeshBatcher::get_Instance();
        if (batcher == nullptr || batcher->m_visuals == nullptr || !TE::Object::op_Implicit(batcher->get_Mesh()))
        {
            std::printf("SampleLevelPilot: failed: no prop batcher built\n");
            return;
        }
        TE::Mesh* mesh = batcher->get_Mesh();
        std::printf("SampleLevelPilot: the prop batcher drew %d props as %d visuals: one mesh of %d vertices in "
                    "%d parts (%d and %d indices), %d bones\n",
                    batcher->m_props->get_Count(), batcher->m_visuals->get_Count(), mesh->get_vertexCount(),
                    mesh->get_subMeshCount(), mesh->GetTriangles(0)->Length(), mesh->GetTriangles(1)->Length(),
                    2 * batcher->m_visuals->get_Count());
        for (int32_t i = 0; i < batcher->m_props->get_Count(); ++i)
        {
            PropController* prop = batcher->m_props->get_Item(i);
            const TE::Vector3 scale = prop->m_mainBone->get_localScale();
            std::printf("SampleLevelPilot: %s: %s, bone scale %.2f, active radius %.2f, collider centre y %.2f\n",
                        rt::StringToUtf8(prop->get_name()).c_str(),
                        prop->m_shape == PropController::kCone ? "cone" : "disc", scale.x, prop->m_activeRadius,
                        prop->m_colliderCenter.y);
        }
    }

    // On "propdrive", as the run starts: what the goals panel's slots show, and a press on its second
    // slot (the first challenge) turning the level's focus to that challenge.
    static void ReportGoalsPanel()
    {
        if (LevelName() != "propdrive")
            return;
        auto* panel = TE::Object::FindObjectOfType<LevelGoalsPanel>();
        LevelManager* level = FindLevel();
        if (!TE::Object::op_Implicit(panel) || level == nullptr)
            return;
        std::string slots;
        for (StarSlot* slot : {panel->m_goalSlot, panel->m_firstChallengeSlot, panel->m_secondChallengeSlot})
        {
            if (!slots.empty())
                slots += ", ";
            if (slot == nullptr || !TE::Object::op_Implicit(slot))
                slots += "(none)";
            else
                slots += "\"" + (slot->m_text != nullptr ? rt::StringToUtf8(slot->m_text) : std::string()) + "\"" +
                         (slot->IsCompleted() ? " completed" : "");
        }
        std::printf("SampleLevelPilot: the goals panel shows %s\n", slots.c_str());
        // The hopper, pressed on as the run starts: it pulses from then on, and its power group's record
        // on the vehicle follows.
        if (auto* hopper = TE::Object::FindObjectOfType<HopperPart>(); TE::Object::op_Implicit(hopper))
        {
            std::printf("SampleLevelPilot: the hopper: powered %s, switched %s, period %.3f s, force %.2f\n",
                        hopper->m_powered ? "yes" : "no", hopper->m_enabled ? "on" : "off", hopper->m_period,
                        hopper->m_force);
            hopper->OnPress();
            Contraption* vehicle = hopper->get_Contraption();
            std::printf("SampleLevelPilot: the hopper pressed: switched %s, its group's record %s\n",
                        hopper->m_enabled ? "on" : "off",
                        TE::Object::op_Implicit(vehicle) && vehicle->GetGroupFlag(hopper->get_AssignedIndex())
                            ? "on"
                            : "off");
        }
        panel->FocusSlot(S("2"));
        std::printf("SampleLevelPilot: the goals panel's second slot focuses %s\n",
                    TE::Object::op_Implicit(level->m_focusedObject)
                        ? rt::StringToUtf8(level->m_focusedObject->get_name()).c_str()
                        : "nothing");
    }

    // The goal fired in this fixed step: the running vehicle's bodies as the step left them.
    void ReachGoal()
    {
        s_State.goal = true;
        s_State.goalStep = s_State.steps - 1; // counted from 0, the run's first step
        int32_t bodies = 0;
        const uint64_t hash = BodiesHash(FindLevel(), s_State.goalStep, &bodies);
        std::printf(
            "SampleLevelPilot: goal reached at step %d in frame %d, bodies hash %016llx over %d bodies\n",
            s_State.goalStep, s_State.updates + 1, (unsigned long long)hash, bodies);
        if (LevelName() == "roll")
            if (LevelManager* level = FindLevel(); level != nullptr)
                std::printf("SampleLevelPilot: at the goal the level counted %d pickup%s\n", level->m_collectedCount,
                            level->m_collectedCount == 1 ? "" : "s");
        if (auto* bird = TE::Object::FindObjectOfType<Bird>(); TE::Object::op_Implicit(bird))
        {
            const TE::Vector3 at = bird->get_transform()->get_position();
            auto* body = bird->GetComponent<TE::Rigidbody>();
            std::printf("SampleLevelPilot: at the goal the bird is %s at (%.2f, %.2f), moving at %.2f\n",
                        BirdStateName(bird->m_state), at.x, at.y,
                        TE::Object::op_Implicit(body) ? body->get_velocity().get_magnitude() : 0.0f);
        }
        StoreAchievements();
        std::fflush(stdout);
        if (s_State.driving)
        {
            s_State.phase = Phase::WaitStars;
            s_State.waited = 0;
        }
        else
            s_State.reported = false;
    }

    // The cake race's finish (its last cake) in this fixed step: the step, the running vehicle's bodies as
    // the step left them and the race's two scores; then the result screen's hub button.
    static constexpr int32_t kRaceFinished = 22;
    static constexpr int32_t kRaceResult = 23;
    static inline float s_lastPanelY = 0.0f;
    void FinishRace()
    {
        s_State.goal = true;
        s_State.goalStep = s_State.steps - 1;
        int32_t bodies = 0;
        LevelManager* level = FindLevel();
        const uint64_t hash = BodiesHash(level, s_State.goalStep, &bodies);
        auto* race = level != nullptr ? rt::As<CakeRaceMode>(level->get_GameModeData()) : nullptr;
        std::printf(
            "SampleLevelPilot: race finished at step %d in frame %d, bodies hash %016llx over %d bodies, "
            "%d cakes, score %d against %d\n",
            s_State.goalStep, s_State.updates + 1, (unsigned long long)hash, bodies,
            race != nullptr ? race->m_cakeCount : 0, race != nullptr ? race->m_playerScore : 0,
            race != nullptr ? race->m_referenceScore : 0);
        std::fflush(stdout);
        if (s_State.driving)
            Enter(Phase::WaitRaceResult);
    }

    // Once the race's result screen is up and has been looked at: what it says, then a tap on its next-race
    // button (the run's first m_nextRaces races) or its hub button by a touch.
    void TapRaceResult(LevelManager* level)
    {
        auto* screen = TE::Object::FindObjectOfType<CakeRaceResultScreen>();
        // The screen's presentation ends with its result line.
        std::string line;
        if (TE::Object::op_Implicit(screen) && screen->m_resultTexts != nullptr &&
            screen->m_resultTexts->Length() > 0)
            if (TE::TextMesh* text = (*screen->m_resultTexts)[0]; TE::Object::op_Implicit(text))
                line = rt::StringToUtf8(text->get_text());
        // (Its panel slides up into place as the line comes: the button is tapped once it has stopped.)
        const float panelY = TE::Object::op_Implicit(screen) && TE::Object::op_Implicit(screen->m_panel)
                                 ? screen->m_panel->get_localPosition().y
                                 : 0.0f;
        const bool moving = panelY != s_lastPanelY;
        s_lastPanelY = panelY;
        if (level == nullptr || level->get_GameState() != kRaceResult || line.empty() || moving)
        {
            if (s_State.waited > kResultsFrames)
                Fail("the race's result screen did not come");
            s_pressableAt = -1;
            return;
        }
        if (s_pressableAt < 0)
            s_pressableAt = s_State.waited;
        if (s_State.waited - s_pressableAt < kResultsLookFrames)
            return;
        std::printf("SampleLevelPilot: race result: \"%s\"\n", line.c_str());
        // TORVO_GAME_FLOW_STOP=race-result ends the run on the result screen, its panel in place.
        if (StopsAt("race-result"))
            return;
        s_tappedButton = s_racesFinished++ < m_nextRaces ? "Next" : "Hub";
        TE::Transform* panel = screen->m_panel;
        TE::Transform* button =
            TE::Object::op_Implicit(panel) ? panel->Find(S(s_tappedButton.c_str())) : nullptr;
        ak::Point point{};
        if (!TE::Object::op_Implicit(button) || !ViewPointOf(button->get_position(), &point))
        {
            Fail(("no " + s_tappedButton + " button to tap").c_str());
            return;
        }
        std::printf("SampleLevelPilot: race result: %s tapped in frame %d\n", s_tappedButton.c_str(),
                    s_State.updates);
        std::fflush(stdout);
        Tap(point);
        Enter(Phase::WaitLeave);
    }

    // TORVO_GAME_FLOW_STOP names a moment of the first level played at which the run ends, its frame the
    // last one: "building" (every part placed, before the play button's tap) or "running" (the run's step
    // kRunningFrameStep).
    static constexpr int32_t kRunningFrameStep = 120;
    static bool StopsAt(const char* moment)
    {
        static bool s_stopped = false;
        const char* stop = std::getenv("TORVO_GAME_FLOW_STOP");
        if (s_stopped || stop == nullptr || std::string(stop) != moment)
            return false;
        s_stopped = true;
        s_State.phase = Phase::Done;
        std::printf("SampleLevelPilot: stopping at the %s frame\n", moment);
        std::fflush(stdout);
        TE::Application::Quit();
        return true;
    }

    void FixedUpdate()
    {
        ++s_stepsThisFrame;
        if (!s_State.running || s_State.goal || s_State.ended)
            return;
        ++s_State.steps;
        if (s_State.steps == kRunningFrameStep && StopsAt("running"))
            return;
        WatchCrate();
        WatchChain();
        WatchGate();
        WatchRoll();
        WatchPropDrive();
        WatchCarrierTarget();
        WatchRock();
        WatchFace();
        WatchBird();
        WatchItemMarker();
        if (s_State.ended)
            return;
        WatchThrust();
        if (s_State.ended)
            return;
        if (s_State.driving && s_State.thrustEndedAt >= 0 &&
            s_State.steps >= s_State.thrustEndedAt + kGarageEndSteps)
        {
            EndGarage();
            return;
        }
        if (s_State.driving && s_State.explodedAt >= 0 &&
            s_State.steps >= s_State.explodedAt + kWorkshopEndSteps)
        {
            EndWorkshop();
            return;
        }
        if (s_State.driving && s_State.steps > kStepLimit && s_State.phase != Phase::Done)
        {
            std::printf("SampleLevelPilot: no goal within %d fixed steps of the run\n", kStepLimit);
            Fail("the goal did not fire");
        }
    }

    void Update()
    {
        rt::Frame frame;
        ++s_State.updates;
        s_recentSteps = (s_recentSteps * 10 + std::min(s_stepsThisFrame, 9)) % 1000;
        s_stepsThisFrame = 0;
        LevelManager* level = FindLevel();
        WatchTimeStop();
        WatchPropeller(level);
        if (!s_State.driving)
        {
            Watch(level);
            return;
        }
        if (WaitOutThePause(level))
            return;
        ++s_State.waited;
        switch (s_State.phase)
        {
        case Phase::FindLevel:
            FindTheLevel(level);
            break;
        case Phase::Picker:
        {
            const char* failure = "";
            if (!IsGarage())
            {
                const game_parts_bar::Progress step = game_parts_bar::Update(LevelName(), &failure);
                if (step == game_parts_bar::Progress::Done)
                    Enter(Phase::PressEntry);
                else if (step == game_parts_bar::Progress::Failed)
                    Fail(failure);
                else if (step == game_parts_bar::Progress::Stop)
                {
                    s_State.phase = Phase::Done;
                    TE::Application::Quit();
                }
                break;
            }
            const garage_picker::Progress progress = garage_picker::Update(&failure);
            if (progress == garage_picker::Progress::Done)
                Enter(Phase::PressEntry);
            else if (progress == garage_picker::Progress::Failed)
                Fail(failure);
            else if (progress == garage_picker::Progress::Stop)
            {
                s_State.phase = Phase::Done;
                TE::Application::Quit();
            }
            break;
        }
        case Phase::PressEntry:
            PressEntry(level);
            break;
        case Phase::WaitDrag:
            WaitDrag(level);
            break;
        case Phase::WaitPlaced:
            if (s_State.placedSeen > s_State.entry)
            {
                ++s_State.entry;
                Enter(Phase::PressEntry);
            }
            else if (s_State.waited > kAnswerFrames)
                Fail("the dragged part did not land on its cell");
            break;
        case Phase::TapPlay:
            if (StopsAt("building"))
                break;
            TapPlay();
            break;
        case Phase::WaitRun:
            if (s_State.running)
                Enter(Phase::TapPropeller);
            else if (s_State.waited > kAnswerFrames)
                Fail("the play button's tap did not start the run");
            break;
        case Phase::TapPropeller:
            TapPropeller(level);
            break;
        case Phase::WaitPropeller:
            if (s_State.propellerOn)
                Enter(Phase::Watch);
            else if (s_State.waited > kAnswerFrames)
                Fail("the tap on the propeller did not switch it on");
            break;
        case Phase::Watch:
            RetryAfterBreak();
            break;
        case Phase::TapThrust:
        case Phase::WaitThrust:
        case Phase::WatchThrust:
            Garage(level);
            break;
        case Phase::WaitHandle:
            if (s_State.handlePulls > 1)
                Enter(Phase::TapPlay);
            else if (s_State.handlePulls == 1 && !s_State.handleDragged)
                DragHandle();
            else if (s_State.waited > kAnswerFrames)
                Fail(s_State.handleDragged ? "the drag of the pull handle past its end stop did not fire it"
                                           : "the tap on the pull handle did not fire it");
            break;
        case Phase::TapRope:
        case Phase::WaitCut:
        case Phase::TapPiston:
        case Phase::WaitPiston:
        case Phase::TapDecoupler:
        case Phase::WaitDecoupler:
        case Phase::TapDecouplerAgain:
        case Phase::WaitDecouplerAgain:
        case Phase::Explode:
        case Phase::WaitEnd:
            Workshop(level);
            break;
        case Phase::WaitRestored:
            CheckRestored(level);
            break;
        case Phase::WaitStars:
            ReportStars(level, s_State.waited >= kStarFrames);
            if (s_State.reported && s_resultSeconds > 0.0f)
            {
                s_resultsFrom = TE::Time::get_realtimeSinceStartup();
                Enter(Phase::WatchResults);
            }
            else if (s_State.reported && m_backWhenDone && TE::Object::op_Implicit(ResultsScreen()))
                Enter(Phase::WaitResults);
            else if (s_State.reported && m_backWhenDone)
            {
                std::printf("SampleLevelPilot: done in frame %d, back to the return scene\n", s_State.updates);
                std::fflush(stdout);
                s_State.phase = Phase::Done;
                EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::LeaveToReturnScene});
            }
            else if (s_State.reported)
            {
                std::printf("SampleLevelPilot: done in frame %d\n", s_State.updates);
                std::fflush(stdout);
                s_State.phase = Phase::Done;
                if (!m_stayWhenDone)
                    TE::Application::Quit();
            }
            break;
        case Phase::WaitResults:
            TapResultsButton();
            break;
        case Phase::WaitRaceResult:
            TapRaceResult(level);
            break;
        case Phase::WaitLeave:
            if (s_State.waited > kAnswerFrames)
                Fail(("the tap on " + s_tappedButton + " did not leave the level").c_str());
            break;
        case Phase::WatchResults:
            if (s_markResults)
                MarkResults();
            if (TE::Time::get_realtimeSinceStartup() - s_resultsFrom >= s_resultSeconds)
            {
                std::printf("SampleLevelPilot: results watched for %.0f s, done in frame %d\n", s_resultSeconds,
                            s_State.updates);
                std::fflush(stdout);
                s_State.phase = Phase::Done;
                TE::Application::Quit();
            }
            break;
        case Phase::Done:
            break;
        }
    }

    // The frames in which the results' stars come on, in order, and the one in which the coin counter
    // shows the run's coins with no coin left in flight.
    static void MarkResults()
    {
        LevelCompleteScreen* screen = ResultsScreen();
        if (!TE::Object::op_Implicit(screen))
            return;
        TE::GameObject* stars[3] = {screen->m_starOne, screen->m_starTwo, screen->m_starThree};
        while (s_starsMarked < 3 && TE::Object::op_Implicit(stars[s_starsMarked]) &&
               stars[s_starsMarked]->get_activeSelf())
        {
            ++s_starsMarked;
            std::printf("SampleLevelPilot: results: star-%d on in frame %d\n", s_starsMarked, s_State.updates);
        }
        CurrencyCounter* counter = CurrencyCounter::get_Instance();
        if (!s_coinsMarked && screen->m_coinTotal > 0 && counter != nullptr &&
            counter->m_shownValue == counter->m_value && counter->m_value >= screen->m_coinTotal)
        {
            s_coinsMarked = true;
            std::printf("SampleLevelPilot: results: coins-arrived (%d) in frame %d\n", counter->m_value,
                        s_State.updates);
        }
        std::fflush(stdout);
    }

    // The level's results screen (the game's: the screen set shows it once the goal is reached).
    static LevelCompleteScreen* ResultsScreen()
    {
        return TE::Object::FindObjectOfType<LevelCompleteScreen>();
    }

    // Once the results' lower panel is in: the results as the screen shows them, then a tap on its
    // next-level button when it shows one (else on its back button) by a touch.
    void TapResultsButton()
    {
        LevelCompleteScreen* screen = ResultsScreen();
        if (!TE::Object::op_Implicit(screen) || !screen->m_pressable)
        {
            if (s_State.waited > kResultsFrames)
                Fail("its buttons did not come in");
            s_pressableAt = -1;
            return;
        }
        // The panel in: a look at the results first, as a person takes one.
        if (s_pressableAt < 0)
            s_pressableAt = s_State.waited;
        if (s_State.waited - s_pressableAt < kResultsLookFrames)
            return;
        TE::Transform* panel =
            TE::Object::op_Implicit(screen->m_lowerPanel) ? screen->m_lowerPanel->get_transform() : nullptr;
        TE::Transform* next = panel != nullptr ? panel->Find(S("NextStepNextLevel")) : nullptr;
        const bool nextShown = TE::Object::op_Implicit(next) && next->get_gameObject()->get_activeSelf();
        std::printf("SampleLevelPilot: results: %d stars (%d new), coins %d, balance %d, next level %s\n",
                    screen->m_runStars, screen->m_newStars, screen->m_coinTotal, GameProgress::GetBalance(),
                    nextShown ? "offered" : "none");
        s_tappedButton = m_resultsButton != nullptr && rt::StringLength(m_resultsButton) > 0
                             ? rt::StringToUtf8(m_resultsButton)
                             : nextShown ? "NextStepNextLevel" : "Back";
        TE::Transform* button = panel != nullptr ? panel->Find(S(s_tappedButton.c_str())) : nullptr;
        ak::Point point{};
        if (!TE::Object::op_Implicit(button) || !ViewPointOf(button->get_position(), &point))
        {
            Fail(("no " + s_tappedButton + " button to tap").c_str());
            return;
        }
        std::printf("SampleLevelPilot: results: %s tapped in frame %d\n", s_tappedButton.c_str(), s_State.updates);
        std::fflush(stdout);
        Tap(point);
        Enter(Phase::WaitLeave);
    }

    static void Enter(Phase phase)
    {
        s_State.phase = phase;
        s_State.waited = 0;
    }

    void FindTheLevel(LevelManager* level)
    {
        // The level opens with its preview, which a touch cuts short as a person's would.
        if (level != nullptr && level->get_GameState() == LevelState::PreviewStart && !s_State.nudged)
        {
            s_State.nudged = true;
            const double scale = PointsPerPixel();
            Tap(ak::Point{TE::Screen::get_width() * scale / 2, TE::Screen::get_height() * scale / 2});
        }
        BuildModeController* build = FindBuild(level);
        if (build == nullptr || level->get_GameState() != LevelState::Building ||
            !TE::Object::op_Implicit(TE::Camera::get_main()))
        {
            if (s_State.waited > 4 * kAnswerFrames)
            {
                const std::string why = level == nullptr
                                            ? std::string("no level")
                                            : "the level never reached its building state (state " +
                                                  std::to_string(level->get_GameState()) +
                                                  (build == nullptr ? ", no building screen)" : ")");
                Fail(why.c_str());
            }
            return;
        }
        std::printf("SampleLevelPilot: level '%s' loaded, building with %d stock entries on %d grid rows\n",
                    LevelName().c_str(), build->m_entries->get_Count(), level->get_GridRows());
        if (KeyedDataTable* table = FindTable())
            std::printf("SampleLevelPilot: achievement table %s, %d records: %s\n",
                        table->m_readFromFile ? "read from its file" : "started anew", table->get_RecordCount(),
                        TableRecords(table).c_str());
        if (BreakableProp* crate = FindCrate();
            crate != nullptr && (LevelName() == "break" || LevelName() == "landing"))
        {
            if (BreakableProp* rock = FindProp("Rock"); rock != nullptr)
            {
                s_State.rockSeen = true;
                s_State.rockAt = rock->get_transform()->get_localPosition();
                s_State.rockTurn = rock->get_transform()->get_localRotation();
                std::printf("SampleLevelPilot: rock at (%.2f, %.2f), breaking above %.2f\n", s_State.rockAt.x,
                            s_State.rockAt.y, rock->m_breakThreshold);
            }
            TE::Transform* t = crate->get_transform();
            s_State.crateSeen = true;
            s_State.crateAt = t->get_localPosition();
            s_State.crateTurn = t->get_localRotation();
            std::printf("SampleLevelPilot: crate at (%.2f, %.2f), breaking above %.2f\n", s_State.crateAt.x,
                        s_State.crateAt.y, crate->m_breakThreshold);
            if (JointChain* chain = FindChain(); chain != nullptr)
            {
                s_State.linksSeen = std::min(chain->m_links->get_Count(), PilotState::kMaxLinks);
                for (int32_t i = 0; i < s_State.linksSeen; ++i)
                    if (TE::Transform* link = chain->m_links->get_Item(i); TE::Object::op_Implicit(link))
                        if (auto* hinge = link->GetComponent<TE::HingeJoint>(); TE::Object::op_Implicit(hinge))
                        {
                            s_State.linkBreakForce[i] = hinge->get_breakForce();
                            s_State.linkAxis[i] = hinge->get_axis();
                        }
                // A chain the level's data left without its end anchor is no chain this level can be played
                // with: the pilot says so and fails.
                if (!TE::Object::op_Implicit(chain->m_endAnchor))
                    return Fail("chain: the chain has no end anchor");
                const TE::Vector3 end = chain->m_endAnchor->get_position();
                std::printf("SampleLevelPilot: chain of %d links, its end anchor at (%.2f, %.2f)\n",
                            chain->m_links->get_Count(), end.x, end.y);
            }
        }
        Enter(IsGarage() || game_parts_bar::Wanted(LevelName()) ? Phase::Picker : Phase::PressEntry);
    }

    void PressEntry(LevelManager* level)
    {
        // Another pilot of the scene may hold the touches while the building tutorial shows the player
        // what to do.
        if (s_touchesHeld)
            return;
        BuildModeController* build = FindBuild(level);
        const Plan plan = PlanOfLevel();
        if (build == nullptr || s_State.entry >= plan.length ||
            plan.steps[s_State.entry].entry >= build->m_entries->get_Count())
        {
            Enter(Phase::TapPlay);
            return;
        }
        s_State.dragStarted = false;
        s_State.nudged = false;
        // Where the parts bar is the building panel (a scene without a part panel), the parts come out of
        // its slots.
        const bool barBuilds = TE::Object::RtIsNull(build->m_panel);
        if (barBuilds && s_State.entry == 0 && BuyLockedParts(build))
            return;
        if (barBuilds && BarSlotPoint(build, plan.steps[s_State.entry].entry, &s_State.finger))
        {
            // Out of the bar's slot: the finger goes a short way straight down, towards the grid, first.
            s_State.nudged = true;
            const uint64_t k = NextRefresh();
            std::string script = Step(k, "touch 1 " + At(s_State.finger));
            s_State.finger.y += kBarTakeDistances * ItemButton::TakeDistance() * PointsPerPixel();
            script += ";" + Step(k + kStepRefreshes / 2, "move 1 " + At(s_State.finger));
            Script(script);
            Enter(Phase::WaitDrag);
            return;
        }
        if (!PanelEntryPoint(build, plan.steps[s_State.entry].entry, &s_State.finger))
        {
            Fail("neither the parts bar nor the part panel shows the next stock entry");
            return;
        }
        Script(Step(NextRefresh(), "touch 1 " + At(s_State.finger)));
        Enter(Phase::WaitDrag);
    }

    // The press on the panel starts the entry's drag; the finger then travels to the cell (the part rides
    // above the finger by the screen's drag offset) in two moves and lifts there. A panel that starts
    // drags only once the finger moves gets one small move towards the grid first.
    void WaitDrag(LevelManager* level)
    {
        BuildModeController* build = FindBuild(level);
        if (build == nullptr)
            return;
        if (!s_State.dragStarted)
        {
            if (s_State.waited == 4 && !s_State.nudged)
            {
                s_State.nudged = true;
                s_State.finger.y -= 30.0;
                Script(Step(NextRefresh(), "move 1 " + At(s_State.finger)));
            }
            else if (s_State.waited > kAnswerFrames)
            {
                Script(Step(NextRefresh(), "lift 1"));
                Fail("the press on the part panel started no drag");
            }
            return;
        }
        const Placement cell = PlanOfLevel().steps[s_State.entry];
        const TE::Vector3 origin = build->get_transform()->get_position();
        const TE::Vector3 below =
            TE::Vector3{origin.x + (float)cell.x, origin.y + (float)cell.y, 0.0f} - build->m_dragOffset;
        ak::Point target{};
        if (!ViewPointOf(below, &target))
        {
            Fail("no main camera");
            return;
        }
        const ak::Point middle{(s_State.finger.x + target.x) / 2, (s_State.finger.y + target.y) / 2};
        const uint64_t k = NextRefresh();
        Script(Step(k, "move 1 " + At(middle)) + ";" + Step(k + kStepRefreshes, "move 1 " + At(target)) +
               ";" + Step(k + 2 * kStepRefreshes, "lift 1"));
        Enter(Phase::WaitPlaced);
    }

    void TapPlay()
    {
        // On "garage" the pull handle is tapped first: its automatic pull fires its message at the pilot.
        if (IsGarage() && !s_State.handleTapped)
        {
            TE::GameObject* handle = TE::GameObject::Find(S("HUD/PullCord"));
            if (!TE::Object::op_Implicit(handle))
            {
                Fail("no HUD/PullCord to tap");
                return;
            }
            s_State.handleTapped = true;
            if (TapAt(handle->get_transform()->get_position()))
                Enter(Phase::WaitHandle);
            return;
        }
        TE::GameObject* button = TE::GameObject::Find(S("HUD/PlayButton"));
        ak::Point point{};
        if (!TE::Object::op_Implicit(button) || !ViewPointOf(button->get_transform()->get_position(), &point))
        {
            Fail("no HUD/PlayButton to tap");
            return;
        }
        if (m_playStepPattern > 0 && s_recentSteps != m_playStepPattern)
            return;
        Tap(point);
        Enter(Phase::WaitRun);
    }

    void TapPropeller(LevelManager* level)
    {
        Contraption* running = Running(level);
        if (running == nullptr)
            return;
        BasePart* propeller = running->FindPartByType(kPropellerType);
        if (!TE::Object::op_Implicit(propeller))
        {
            // A vehicle without a propeller runs on its own; the workshop's gets its actions.
            Enter(IsWorkshop() ? Phase::TapRope : IsGarage() ? Phase::TapThrust : Phase::Watch);
            return;
        }
        // The copy's parts take their bodies in the run's first frame; the tap comes in the next.
        if (s_State.waited < 2)
            return;
        ak::Point point{};
        if (!ViewPointOf(propeller->get_transform()->get_position(), &point))
            return;
        Tap(point);
        Enter(Phase::WaitPropeller);
    }

    // Taps the running part's point; false (and the pilot failed) without one.
    static bool TapAt(TE::Vector3 world)
    {
        ak::Point point{};
        if (!ViewPointOf(world, &point))
        {
            Fail("no main camera");
            return false;
        }
        Tap(point);
        return true;
    }

    // The workshop's run: the rope cut by a touch on its fourth node, the piston fired into its
    // neighbour, the decoupler pressed twice and the explosive set off by the explosion state; each
    // action's result is one line, and a fixed number of steps after the explosion the run's bodies are
    // hashed.
    void Workshop(LevelManager* level)
    {
        Contraption* running = Running(level);
        if (running == nullptr)
        {
            if (s_State.waited > kAnswerFrames)
                Fail("the workshop's run has no vehicle");
            return;
        }
        switch (s_State.phase)
        {
        case Phase::TapRope:
            // The copy's parts take their bodies in the run's first frames.
            if (s_State.waited < kSettleFrames)
                return;
            if (Rope* rope = RunningPart<Rope>(level, kRopeType);
                rope != nullptr && rope->NodeCount() > Rope::kDefaultCut)
            {
                if (TapAt(rope->NodeBody(Rope::kDefaultCut)->get_position()))
                    Enter(Phase::WaitCut);
            }
            else
                Fail("the running vehicle has no rope");
            return;
        case Phase::WaitCut:
            if (Rope* rope = RunningPart<Rope>(level, kRopeType); rope != nullptr && rope->get_IsCut())
            {
                std::printf("SampleLevelPilot: the rope was cut before node %d by a touch at step %d; the "
                            "vehicle has %d components, %d on the driver\n",
                            rope->get_CutIndex(), s_State.steps, running->m_connectedComponents->get_Count(),
                            running->m_coreComponents->get_Count());
                Enter(Phase::TapPiston);
            }
            else if (s_State.waited > kAnswerFrames)
                Fail("the touch on the rope did not cut it");
            return;
        case Phase::TapPiston:
            if (s_State.waited < kSettleFrames)
                return;
            if (PistonPart* piston = RunningPart<PistonPart>(level, kPistonType))
            {
                s_State.pushed = piston->m_neighbour;
                if (s_State.pushed == nullptr || !TE::Object::op_Implicit(s_State.pushed))
                {
                    Fail("the piston points at no part");
                    return;
                }
                if (TapAt(piston->get_transform()->get_position()))
                    Enter(Phase::WaitPiston);
            }
            else
                Fail("the running vehicle has no piston");
            return;
        case Phase::WaitPiston:
            if (PistonPart* piston = RunningPart<PistonPart>(level, kPistonType);
                piston != nullptr && piston->m_firing)
            {
                if (s_State.waited < kSettleFrames)
                    return;
                BasePart* pushed = s_State.pushed;
                const bool attached = running->IsAttachedToCore(pushed, nullptr);
                std::printf("SampleLevelPilot: the piston fired at the part of type %d at cell (%d, %d): %d "
                            "joints hold it, attached to the driver: %s\n",
                            pushed->m_partType, pushed->m_coordX, pushed->m_coordY,
                            running->GetAttachedJoints(pushed)->get_Count(), attached ? "yes" : "no");
                Enter(Phase::TapDecoupler);
            }
            else if (s_State.waited > kAnswerFrames)
                Fail("the touch on the piston did not fire it");
            return;
        case Phase::TapDecoupler:
        case Phase::TapDecouplerAgain:
            if (s_State.waited < kSettleFrames)
                return;
            if (DecouplerPart* decoupler = RunningPart<DecouplerPart>(level, kDecouplerType))
            {
                s_State.decouplerJoints = running->GetAttachedJoints(decoupler)->get_Count();
                if (TapAt(decoupler->get_transform()->get_position()))
                    Enter(s_State.phase == Phase::TapDecoupler ? Phase::WaitDecoupler
                                                               : Phase::WaitDecouplerAgain);
            }
            else
                Fail("the running vehicle has no decoupler");
            return;
        case Phase::WaitDecoupler:
            if (DecouplerPart* decoupler = RunningPart<DecouplerPart>(level, kDecouplerType);
                decoupler != nullptr && decoupler->m_released)
            {
                std::printf("SampleLevelPilot: the decoupler's first press cut its %d joints (%d left)\n",
                            s_State.decouplerJoints, running->GetAttachedJoints(decoupler)->get_Count());
                Enter(Phase::TapDecouplerAgain);
            }
            else if (s_State.waited > kAnswerFrames)
                Fail("the touch on the decoupler did not release it");
            return;
        case Phase::WaitDecouplerAgain:
            // The second press is answered (or not) within the frames a first one took.
            if (s_State.waited < kSettleFrames)
                return;
            if (DecouplerPart* decoupler = RunningPart<DecouplerPart>(level, kDecouplerType))
                std::printf(
                    "SampleLevelPilot: the decoupler's second press did nothing (%d joints before, %d "
                    "after)\n",
                    s_State.decouplerJoints, running->GetAttachedJoints(decoupler)->get_Count());
            Enter(Phase::Explode);
            return;
        case Phase::Explode:
            if (s_State.waited < kSettleFrames)
                return;
            if (ExplosivePart* bomb = RunningPart<ExplosivePart>(level, kExplosiveType))
                SetOff(level, running, bomb);
            else
                Fail("the running vehicle has no explosive");
            return;
        default:
            return;
        }
    }

    // The level's explosion state, which the pilot asks the level for (the workshop's mode has no end
    // sequence that enters it): the explosive blows up, pushing the bodies in its radius (a body's push
    // shared among its colliders in reach), and leaves its cell.
    static void SetOff(LevelManager* level, Contraption* running, ExplosivePart* bomb)
    {
        const int32_t x = bomb->m_coordX, y = bomb->m_coordY;
        rt::Array<TE::Collider*>* colliders =
            TE::Physics::OverlapSphere(bomb->get_transform()->get_position(), bomb->m_explosionRadius);
        // The colliders in reach that push a body, and those of the level's weight (a body of three).
        int32_t pushed = 0, weight = 0, weightColliders = 0;
        for (int32_t i = 0; colliders != nullptr && i < colliders->Length(); ++i)
        {
            TE::Collider* collider = (*colliders)[i];
            if (!TE::Object::op_Implicit(collider))
                continue;
            if (TE::GameObject* owner = ExplosivePart::FindBodyOwner(collider->get_gameObject()))
            {
                ++pushed;
                if (rt::StringToUtf8(owner->get_name()) == "Weight")
                {
                    ++weight;
                    weightColliders = ExplosivePart::CountColliders(owner, 0);
                }
            }
        }
        level->SetGameState(ExplosivePart::kExplodeState);
        bool listed = false;
        for (int32_t i = 0; i < running->get_Parts()->get_Count(); ++i)
            listed = listed || running->get_Parts()->get_Item(i) == bomb;
        std::printf(
            "SampleLevelPilot: the explosive at cell (%d, %d) went off on the state %d event at step %d: "
            "%s, %s the vehicle's parts; %d colliders pushed, %d of them the weight's, each with 1/%d of "
            "its push in frame %d\n",
            x, y, ExplosivePart::kExplodeState, s_State.steps, bomb->m_exploded ? "exploded" : "not exploded",
            listed ? "still among" : "gone from", pushed, weight, weightColliders, s_State.updates);
        s_State.explodedAt = s_State.steps;
        Enter(Phase::WaitEnd);
    }

    // A level item's off-screen marker: each time it shows, hides or retires, with its arc's fraction.
    static void WatchItemMarker()
    {
        auto* set = TE::Object::FindObjectOfType<OffscreenMarkerSet>();
        if (!TE::Object::op_Implicit(set) || set->m_markers == nullptr || set->m_markers->Length() == 0)
            return;
        OffscreenMarker* marker = (*set->m_markers)[0];
        if (!TE::Object::op_Implicit(marker))
            return;
        const int32_t shown = marker->m_retired ? 2 : marker->get_gameObject()->get_activeSelf() ? 1 : 0;
        if (shown == s_State.itemMarker)
            return;
        static const char* const kShown[] = {"hidden (the item on screen)", "shown at the view's edge", "retired"};
        std::printf("SampleLevelPilot: the star's marker is %s at step %d (arc %.2f of a turn) in frame %d\n",
                    kShown[shown], s_State.steps, marker->m_distanceFraction, s_State.updates);
        s_State.itemMarker = shown;
    }

    // The bird's indicator: each time it shows, hides or retires.
    static void WatchBirdIndicator()
    {
        auto* manager = TE::Object::FindObjectOfType<BirdIndicatorManager>();
        if (!TE::Object::op_Implicit(manager) || manager->m_indicators == nullptr ||
            manager->m_indicators->Length() == 0)
            return;
        BirdIndicator* indicator = (*manager->m_indicators)[0];
        if (!TE::Object::op_Implicit(indicator))
            return;
        const int32_t shown = indicator->get_IsRetired() ? 2 : indicator->get_gameObject()->get_activeSelf() ? 1 : 0;
        if (shown == s_State.birdIndicator)
            return;
        static const char* const kShown[] = {"hidden (the bird on screen)", "shown at the view's edge", "retired"};
        const TE::Vector3 at = indicator->get_transform()->get_position();
        Bird* bird = indicator->m_bird;
        const char* why = shown != 2 ? ""
                          : !TE::Object::op_Implicit(bird) ? " (the bird gone)"
                          : bird->get_HasImpacted()        ? " (the bird struck something)"
                                                           : " (the bird fell below the level)";
        std::printf("SampleLevelPilot: the bird's indicator is %s%s at step %d (at %.2f, %.2f) in frame %d\n",
                    kShown[shown], why, s_State.steps, at.x, at.y, s_State.updates);
        s_State.birdIndicator = shown;
    }

    static const char* BirdStateName(int32_t state)
    {
        static const char* const kStates[] = {"asleep", "awake, waiting for a clear line to the driver",
                                              "hopping onto the slingshot", "aiming", "let go by the band",
                                              "flying", "settled"};
        return state >= 0 && state <= 6 ? kStates[state] : "in an unknown state";
    }

    // A level with a bird: each change of its state, with its wake meter and position (none elsewhere).
    static void WatchBird()
    {
        auto* bird = TE::Object::FindObjectOfType<Bird>();
        if (!TE::Object::op_Implicit(bird))
            return;
        WatchBirdIndicator();
        if (bird->m_state == s_State.birdState)
            return;
        const int32_t state = bird->m_state;
        const TE::Vector3 at = bird->get_transform()->get_position();
        std::printf("SampleLevelPilot: the bird is %s at step %d (wake meter %.2f, at %.2f, %.2f) in frame %d\n",
                    BirdStateName(state), s_State.steps, bird->m_wakeMeter, at.x, at.y, s_State.updates);
        s_State.birdState = state;
    }

    // The garage's run: the thrust part fired by a touch on it once the copy's parts have their bodies.
    void Garage(LevelManager* level)
    {
        Contraption* running = Running(level);
        if (running == nullptr)
        {
            if (s_State.waited > kAnswerFrames)
                Fail("the garage's run has no vehicle");
            return;
        }
        auto* thrust = rt::As<ThrustPart>(running->FindPartByType(kThrustType));
        if (!TE::Object::op_Implicit(thrust))
        {
            Fail("the garage's vehicle has no thrust part");
            return;
        }
        switch (s_State.phase)
        {
        case Phase::TapThrust:
            if (s_State.waited < kSettleFrames)
                return;
            s_State.thrust = thrust;
            if (TapAt(thrust->get_transform()->get_position()))
                Enter(Phase::WaitThrust);
            break;
        case Phase::WaitThrust:
            if (thrust->m_fired)
            {
                std::printf("SampleLevelPilot: the thrust part fired by a touch at step %d\n", s_State.steps);
                std::fflush(stdout);
                Enter(Phase::WatchThrust);
            }
            else if (s_State.waited > kAnswerFrames)
                Fail("the touch on the thrust part did not fire it");
            break;
        default:
            break;
        }
    }

    // Each fixed step of a fired thrust part: a line at each phase it enters, by the time since its
    // trigger (the fuse until its fuse time, full push until fuse and burn, the fade, the end).
    static void WatchThrust()
    {
        ThrustPart* thrust = s_State.thrust;
        if (thrust == nullptr || s_State.thrustEndedAt >= 0 || !TE::Object::op_Implicit(thrust) ||
            !thrust->m_fired)
            return;
        const float t = TE::Time::get_time() - thrust->m_ignitionTime;
        const float burnEnd = thrust->m_fuseTime + thrust->m_burnTime;
        const int32_t phase = t < thrust->m_fuseTime ? 0 : t <= burnEnd ? 1 : thrust->m_ignited ? 2 : 3;
        if (phase == s_State.thrustPhase)
            return;
        s_State.thrustPhase = phase;
        static const char* const kNames[] = {"fuse", "full push", "fade", "ended"};
        std::printf("SampleLevelPilot: thrust %s from step %d (%.2f s after the trigger, strength %.2f)\n",
                    kNames[phase], s_State.steps, t, thrust->StrengthAt(t));
        std::fflush(stdout);
        if (phase == 3)
            s_State.thrustEndedAt = s_State.steps;
    }

    // On "garage": the time stop slows the game over frames to a pause, then time runs again.
    static void WatchTimeStop()
    {
        if (!IsGarage() || !s_State.running || s_State.timeResumed)
            return;
        const float scale = TE::Time::get_timeScale();
        if (!s_State.timePaused)
        {
            if (GameTime::get_IsPaused())
            {
                s_State.timePaused = true;
                std::printf("SampleLevelPilot: the time stop paused the game after %d slowed frames at step %d\n",
                            s_State.slowFrames, s_State.steps);
                std::fflush(stdout);
            }
            else if (scale < 1.0f)
                ++s_State.slowFrames;
            return;
        }
        if (!GameTime::get_IsPaused() && scale >= 1.0f)
        {
            s_State.timeResumed = true;
            std::printf("SampleLevelPilot: time runs again at step %d\n", s_State.steps);
            std::fflush(stdout);
        }
    }

    // The window lost its focus (or was minimised) during the run: the level pauses on its pause screen,
    // whose Continue button the pilot taps once the window has its focus back; the run's steps stand
    // still meanwhile.
    void OnApplicationPause(bool paused)
    {
        if (s_State.running && paused)
            std::printf("SampleLevelPilot: paused at step %d\n", s_State.steps);
    }
    void OnApplicationFocus(bool focused) { s_unfocused = !focused; }

    // True while the level is paused: the pilot's phases wait.
    bool WaitOutThePause(LevelManager* level)
    {
        const int32_t state = level != nullptr ? level->get_GameState() : LevelState::None;
        const bool paused = state == LevelState::RunPaused || state == LevelState::BuildPaused;
        if (!paused)
        {
            if (s_continueTapped)
                std::printf("SampleLevelPilot: resumed at step %d\n", s_State.steps);
            s_continueTapped = false;
            return false;
        }
        if (s_unfocused || s_continueTapped)
            return true;
        TE::GameObject* button = TE::GameObject::Find(S("Continue"));
        ak::Point point;
        if (!TE::Object::op_Implicit(button) || !ViewPointOf(button->get_transform()->get_position(), &point))
            return true;
        std::printf("SampleLevelPilot: paused: the pause screen's Continue tapped at step %d\n",
                    s_State.steps);
        Tap(point);
        s_continueTapped = true;
        return true;
    }

    // Once the tap's pull is over and the cord is back up, the first finger drags it down past its end
    // stop (a unit below its rest) in four frames: the drag fires it again.
    void DragHandle()
    {
        auto* handle = TE::Object::FindObjectOfType<PullHandle>();
        if (!TE::Object::op_Implicit(handle) || handle->IsPulling() || handle->m_locked)
            return;
        TE::Transform* cord = handle->m_handle;
        if (!TE::Object::op_Implicit(cord) ||
            (cord->get_localPosition() - handle->m_restPose).get_magnitude() > 0.01f)
            return;
        TE::Vector3 at = cord->get_position();
        ak::Point from{};
        if (!ViewPointOf(at, &from))
        {
            Fail("no main camera");
            return;
        }
        uint64_t k = NextRefresh();
        std::string script = Step(k, "touch 1 " + At(from));
        for (int32_t i = 0; i < 4; ++i)
        {
            at.y -= 0.4f;
            ak::Point to{};
            ViewPointOf(at, &to);
            k += 2;
            script += ";" + Step(k, "move 1 " + At(to));
        }
        Script(script + ";" + Step(k + 2, "lift 1"));
        s_State.handleDragged = true;
        s_State.waited = 0;
        std::printf("SampleLevelPilot: the pull cord dragged down 1.6 units from its rest\n");
    }

    // The pull handle's message: a tap pulled it to its end stop, where it fired.
    void OnHandlePulled()
    {
        ++s_State.handlePulls;
        std::printf("SampleLevelPilot: the pull handle fired (%d) in frame %d\n", s_State.handlePulls,
                    s_State.updates);
        std::fflush(stdout);
    }

    // The garage's run ends a fixed number of steps after the push, with its bodies' hash.
    static void EndGarage()
    {
        s_State.ended = true;
        int32_t bodies = 0;
        const int32_t step = s_State.steps - 1;
        const uint64_t hash = BodiesHash(FindLevel(), step, &bodies);
        std::printf("SampleLevelPilot: collectibles counted: %d of the first kind, %d of the second\n",
                    GameProgress::GetCollectedCountA(), GameProgress::GetCollectedCountB());
        std::printf(
            "SampleLevelPilot: garage done at step %d in frame %d, bodies hash %016llx over %d bodies\n",
            step, s_State.updates + 1, (unsigned long long)hash, bodies);
        RevisitCollectibles();
        std::fflush(stdout);
        s_State.phase = Phase::Done;
        TE::Application::Quit();
    }

    // The garage's pickups as a later visit of the level meets them (each starts again, as the level's
    // load starts it) and collects them: in the mode they were collected in they start collected and count
    // nothing; in another mode (the level opened from the other set) they show and count again.
    static void RevisitCollectibles()
    {
        GameSession* session = GameSession::IsInstantiated() ? GameSession::get_Instance() : nullptr;
        rt::Array<CollectibleItem*>* items = TE::Object::FindObjectsOfType<CollectibleItem>();
        if (session == nullptr || items == nullptr)
            return;
        auto visit = [&](const char* when)
        {
            int32_t shown = 0;
            for (CollectibleItem* item : *items)
            {
                item->OnDestroy();
                item->SetHidden(false);
                if (auto* first = rt::As<PrimaryCollectible>(item))
                    first->Start();
                else if (auto* second = rt::As<SecondaryCollectible>(item))
                    second->Start();
                else
                    item->Start();
                shown += item->m_collected ? 0 : 1;
                item->Collect();
            }
            std::printf(
                "SampleLevelPilot: %s in mode %s: %d of %d pickups shown at their start; collectibles "
                "counted: %d of the first kind, %d of the second\n",
                when, rt::StringToUtf8(session->GetModeIdentifier()).c_str(), shown, items->Length(),
                GameProgress::GetCollectedCountA(), GameProgress::GetCollectedCountB());
        };
        visit("again");
        session->m_levelKind = 2;
        session->m_setBLevelName = rt::StringNew("garage_b");
        visit("switched");
        visit("again");
    }

    // The workshop's run ends a fixed number of steps after the explosion, with its bodies' hash.
    static void EndWorkshop()
    {
        s_State.ended = true;
        int32_t bodies = 0;
        const int32_t step = s_State.steps - 1;
        const uint64_t hash = BodiesHash(FindLevel(), step, &bodies);
        std::printf(
            "SampleLevelPilot: workshop done at step %d in frame %d, bodies hash %016llx over %d bodies\n",
            step, s_State.updates + 1, (unsigned long long)hash, bodies);
        std::fflush(stdout);
        s_State.phase = Phase::Done;
        TE::Application::Quit();
    }

    // On "gates": a press of another switch's id early in the run moves nothing; the gate's arrival when
    // open and when shut (within a degree of its goal, snapped) and its freezing one step later; the step
    // at which the vehicle's last part has left the switch's plate (x 13).
    static void WatchGate()
    {
        if (!s_State.gateLooked)
        {
            s_State.gateLooked = true;
            TE::GameObject* object = TE::GameObject::Find(S("Gate"));
            auto* gate = TE::Object::op_Implicit(object) ? object->GetComponent<HingedGate>() : nullptr;
            s_State.gate = TE::Object::op_Implicit(gate) ? gate : nullptr;
            TE::GameObject* plateObject = TE::GameObject::Find(S("Switch"));
            auto* plate =
                TE::Object::op_Implicit(plateObject) ? plateObject->GetComponent<PressureSwitch>() : nullptr;
            s_State.plate = TE::Object::op_Implicit(plate) ? plate : nullptr;
        }
        HingedGate* gate = s_State.gate;
        if (gate == nullptr || s_State.plate == nullptr)
            return;
        // The switch goes up (unpressed, its release pending) in the step its last presser leaves it.
        const bool pressed = s_State.plate->get_IsPressed();
        if (s_State.plateWasPressed && !pressed)
            s_State.plateUpAt = s_State.steps;
        s_State.plateWasPressed = pressed;
        const bool kinematic = gate->m_leafBody->get_isKinematic();
        float angle = gate->m_leaf->get_localEulerAngles().z;
        if (angle > 180.0f)
            angle -= 360.0f;
        if (!s_State.otherIdSent && s_State.steps == 5)
        {
            s_State.otherIdSent = true;
            const int32_t before = gate->m_motion;
            s_State.sendingOtherId = true;
            EventManager::Send<SwitchPressedEvent>(SwitchPressedEvent{8});
            s_State.sendingOtherId = false;
            std::printf("SampleLevelPilot: a press of switch 8 left the gate %s (motion %d, then %d)\n",
                        gate->m_motion == before && before == HingedGate::kResting && kinematic
                            ? "shut and frozen"
                            : "moving",
                        before, gate->m_motion);
        }
        if (s_State.pressedAt >= 0 && s_State.gateOpenAt < 0 && gate->m_motion == HingedGate::kResting)
        {
            s_State.gateOpenAt = s_State.steps;
            std::printf("SampleLevelPilot: the gate opened at step %d (hinge within 1 degree of 90: %s, leaf "
                        "snapped to %.1f degrees, kinematic: %s) in frame %d\n",
                        s_State.steps,
                        std::fabs(90.0f - std::fabs(gate->m_hinge->get_angle())) < 1.0f ? "yes" : "no", angle,
                        kinematic ? "yes" : "no", s_State.updates + 1);
        }
        else if (s_State.gateOpenAt >= 0 && s_State.gateOpenAt == s_State.steps - 1)
            std::printf("SampleLevelPilot: the open gate is kinematic a step later: %s\n",
                        kinematic ? "yes" : "no");
        if (s_State.gateOpenAt >= 0 && s_State.lastPartLeftAt < 0)
            if (Contraption* running = Running(FindLevel()))
            {
                float rear = 1e30f;
                rt::Array<BasePart*>* parts = running->GetComponentsInChildren<BasePart>();
                for (int32_t p = 0; parts != nullptr && p < parts->Length(); ++p)
                    rear = std::min(rear, (*parts)[p]->get_transform()->get_position().x - 0.5f);
                if (rear > 13.0f)
                {
                    s_State.lastPartLeftAt = s_State.steps;
                    std::printf("SampleLevelPilot: the vehicle's last part left the switch at step %d\n",
                                s_State.steps);
                }
            }
        if (s_State.releasedAt >= 0 && s_State.gateShutAt < 0 && gate->m_motion == HingedGate::kResting)
        {
            s_State.gateShutAt = s_State.steps;
            std::printf(
                "SampleLevelPilot: the gate shut at step %d (leaf snapped to %.1f degrees) in frame %d\n",
                s_State.steps, angle, s_State.updates + 1);
        }
        else if (s_State.gateShutAt >= 0 && s_State.gateShutAt == s_State.steps - 1)
            std::printf("SampleLevelPilot: the shut gate is kinematic a step later: %s\n",
                        kinematic ? "yes" : "no");
    }

    // The crate's break, in the fixed step that broke it (its impact moves it out of play).
    static void WatchCrate()
    {
        if (!s_State.crateSeen || s_State.crateBroken)
            return;
        BreakableProp* crate = FindCrate();
        if (crate == nullptr || !crate->get_IsBroken())
            return;
        s_State.crateBroken = true;
        s_State.crateBrokeAt = s_State.steps;
        std::printf("SampleLevelPilot: the crate broke at its impact, step %d in frame %d\n", s_State.steps,
                    s_State.updates + 1);
    }

    // On "landing", in the fixed step that broke it: the rock broken under the falling driver, with the
    // driver's speed at the step before (the blow), then the speed kept for the next step.
    static void WatchRock()
    {
        if (!s_State.rockSeen)
            return;
        auto* driver = RunningPart<BasePart>(FindLevel(), vehicle::kTypeDriver);
        auto* body = driver != nullptr ? rt::As<TE::Rigidbody>(driver->GetCachedComponent()) : nullptr;
        if (!s_State.rockBroken)
            if (BreakableProp* rock = FindProp("Rock"); rock != nullptr && rock->get_IsBroken())
            {
                s_State.rockBroken = true;
                std::printf(
                    "SampleLevelPilot: the rock broke at step %d under the driver, which struck it at %.2f, "
                    "in frame %d\n",
                    s_State.steps, s_State.driverSpeed, s_State.updates + 1);
            }
        s_State.driverSpeed =
            body != nullptr && TE::Object::op_Implicit(body) ? body->get_velocity().get_magnitude() : 0.0f;
    }

    // A driver with a face: each change of its expression in a run, with the clip the face plays for it.
    static void WatchFace()
    {
        auto* face = RunningPart<CharacterPart>(FindLevel(), vehicle::kTypeDriver);
        if (face == nullptr || !TE::Object::op_Implicit(face->m_face) ||
            face->m_expression == s_State.faceExpression)
            return;
        s_State.faceExpression = face->m_expression;
        rt::String* clip = CharacterPart::GetExpressionClipName(face->m_expression);
        std::printf("SampleLevelPilot: the driver's face shows expression %d (%s) at step %d in frame %d\n",
                    face->m_expression, clip != nullptr ? rt::StringToUtf8(clip).c_str() : "its clip kept",
                    s_State.steps, s_State.updates + 1);
    }

    // The achievements the run reported, into the achievement table as the platform's bridge stores them
    // (the highest percent, completed at 100), so that the table's file holds the run's progress.
    static void StoreAchievements()
    {
        KeyedDataTable* table = FindTable();
        InertAchievementBackend* backend = Singleton<InertAchievementBackend>::get_Instance();
        if (table == nullptr || !TE::Object::op_Implicit(backend))
            return;
        rt::List<rt::String*>* keys = table->get_DefinitionKeys();
        for (int32_t i = 0; i < keys->get_Count(); ++i)
        {
            rt::String* key = keys->get_Item(i);
            const double reported = backend->GetProgress(key);
            AchievementRecord* r = table->GetOrDefault(key);
            if (reported > r->m_percent)
                table->SetRecord(key, reported, reported >= 100.0, r->m_announced);
        }
        std::printf("SampleLevelPilot: achievement table stored, %d records: %s\n", table->get_RecordCount(),
                    TableRecords(table).c_str());
    }

    // On "roll", in the fixed step after it happened: the skid wheel's first drive on the skid patch
    // against the force normal ground gives at the same speed, the core part switched off by the disable
    // zone and on again, and each pickup the level counts.
    static void WatchRoll()
    {
        LevelManager* level = FindLevel();
        if (level == nullptr || LevelName() != "roll")
            return;
        if (!s_State.skidLogged)
            if (SkidWheel* wheel = RunningPart<SkidWheel>(level, 6);
                wheel != nullptr && wheel->m_onSkidSurface && wheel->m_lastNormalForce > 0.0f)
            {
                s_State.skidLogged = true;
                std::printf("SampleLevelPilot: the skid wheel's drive force on the skid patch at step %d is "
                            "%.2f of normal ground's (%.3f against %.3f)\n",
                            s_State.steps, wheel->m_lastDriveForce / wheel->m_lastNormalForce,
                            wheel->m_lastDriveForce, wheel->m_lastNormalForce);
            }
        if (CorePart* core = RunningPart<CorePart>(level, vehicle::kTypeDriver))
        {
            if (s_State.coreOffAt < 0 && !core->IsEnabled())
            {
                s_State.coreOffAt = s_State.steps;
                std::printf("SampleLevelPilot: the disable zone switched the core part off at step %d, x = %.2f in "
                            "frame %d\n",
                            s_State.steps, core->get_transform()->get_position().x, s_State.updates + 1);
            }
            else if (s_State.coreOffAt >= 0 && s_State.coreOnAt < 0 && core->IsEnabled())
            {
                s_State.coreOnAt = s_State.steps;
                std::printf("SampleLevelPilot: the core part is on again at step %d, %d steps (%.2f s) later\n",
                            s_State.steps, s_State.coreOnAt - s_State.coreOffAt,
                            (s_State.coreOnAt - s_State.coreOffAt) * TE::Time::get_fixedDeltaTime());
            }
        }
        if (level->m_collectedCount != s_State.pickupsSeen)
        {
            s_State.pickupsSeen = level->m_collectedCount;
            std::printf("SampleLevelPilot: the bonus pickup counted at step %d: %d pickup%s in frame %d\n",
                        s_State.steps, s_State.pickupsSeen, s_State.pickupsSeen == 1 ? "" : "s", s_State.updates + 1);
        }
    }

    // On "carrier" and "roll", in the fixed step after it happened: the carrier target struck by the
    // running vehicle's blower, with the props the batcher draws then, and the session's mode with the
    // stored strike counter (which counts in mode 4 only).
    static void WatchCarrierTarget()
    {
        if (s_State.targetStruck || (LevelName() != "carrier" && LevelName() != "roll"))
            return;
        auto* target = TE::Object::FindObjectOfType<CarrierTarget>();
        if (!TE::Object::op_Implicit(target) || !target->get_IsStruck())
            return;
        s_State.targetStruck = true;
        BasePart* core = RunningPart<BasePart>(FindLevel(), vehicle::kTypeDriver);
        PropMeshBatcher* batcher = PropMeshBatcher::get_Instance();
        const TE::Vector3 at = target->get_transform()->get_position();
        std::printf("SampleLevelPilot: the carrier target at (%.2f, %.2f) struck at step %d, the core part at x = "
                    "%.2f, its face %s, %d props drawn, in frame %d\n",
                    at.x, at.y, s_State.steps - 1, core != nullptr ? core->get_transform()->get_position().x : 0.0f,
                    TE::Object::op_Implicit(target->m_visual) && target->m_visual->get_activeSelf() ? "shown" : "gone",
                    batcher != nullptr && batcher->m_props != nullptr ? batcher->m_props->get_Count() : 0,
                    s_State.updates + 1);
        GameSession* session = GameSession::IsInstantiated() ? GameSession::get_Instance() : nullptr;
        std::printf(
            "SampleLevelPilot: the session in mode %d, the strike counter at %d\n",
            session != nullptr ? session->get_Mode() : -1,
            GameProgress::GetInt(S(CarrierTarget::kStrikeCounterKey), 0, GameProgress::kLocal, nullptr));
    }

    // On "propdrive", in the fixed step after it happened: the explosive box going off at the vehicle's
    // impact, with each running body's change of momentum over that step (the blast's push, with the
    // step's own forces and the impact), and each pickup the vehicle took.
    static void WatchPropDrive()
    {
        LevelManager* level = FindLevel();
        if (level == nullptr || LevelName() != "propdrive")
            return;
        Contraption* running = Running(level);
        BasePart* core = RunningPart<BasePart>(level, vehicle::kTypeDriver);
        const float coreX = core != nullptr ? core->get_transform()->get_position().x : 0.0f;
        for (auto [name, taken] : {std::pair<const char*, bool*>{"Star", &s_State.starTaken},
                                   std::pair<const char*, bool*>{"Gem", &s_State.gemTaken}})
        {
            TE::GameObject* object = TE::GameObject::Find(S(name));
            auto* item = TE::Object::op_Implicit(object) ? object->GetComponent<CollectibleItem>() : nullptr;
            if (*taken || !TE::Object::op_Implicit(item) || !item->get_IsCollected())
                continue;
            *taken = true;
            std::printf("SampleLevelPilot: the %s taken at step %d, the core part at x = %.2f, in frame %d\n", name,
                        s_State.steps, coreX, s_State.updates + 1);
        }
        if (s_State.blastLogged)
            return;
        // The box counts its explosion in the progress store as it goes off, and leaves the scene soon after.
        const int32_t exploded =
            GameProgress::GetInt(rt::StringNew(ExplosiveBox::kExplosionCounterKey), 0, GameProgress::kLocal, nullptr);
        if (s_State.steps == 1)
            s_State.explosionsBefore = exploded;
        if (exploded > s_State.explosionsBefore)
        {
            s_State.blastLogged = true;
            std::printf("SampleLevelPilot: the explosive box went off at the vehicle's impact at step %d, the core "
                        "part at x = %.2f, in frame %d\n",
                        s_State.steps - 1, coreX, s_State.updates + 1);
            std::printf("SampleLevelPilot: explosions counted %d\n", exploded);
            rt::Array<TE::Rigidbody*>* now =
                running != nullptr ? running->GetComponentsInChildren<TE::Rigidbody>() : nullptr;
            for (const PilotState::BodyVelocity& b : s_State.lastVelocities)
                for (int32_t i = 0; now != nullptr && i < now->Length(); ++i)
                    if (TE::Rigidbody* body = (*now)[i];
                        TE::Object::op_Implicit(body) && rt::StringToUtf8(body->get_gameObject()->get_name()) == b.name)
                        std::printf("SampleLevelPilot: blast step impulse on %s: %.3f (mass %.3f)\n", b.name.c_str(),
                                    (body->get_velocity() - b.velocity).get_magnitude() * body->get_mass(),
                                    body->get_mass());
            return;
        }
        s_State.lastVelocities.clear();
        rt::Array<TE::Rigidbody*>* found =
            running != nullptr ? running->GetComponentsInChildren<TE::Rigidbody>() : nullptr;
        for (int32_t b = 0; found != nullptr && b < found->Length(); ++b)
            if (TE::Rigidbody* body = (*found)[b]; TE::Object::op_Implicit(body))
                s_State.lastVelocities.push_back(
                    {rt::StringToUtf8(body->get_gameObject()->get_name()), body->get_velocity()});
        std::sort(s_State.lastVelocities.begin(), s_State.lastVelocities.end(),
                  [](const PilotState::BodyVelocity& a, const PilotState::BodyVelocity& b) { return a.name < b.name; });
    }

    // The chain losing a link: a joint of it broke in this fixed step.
    static void WatchChain()
    {
        JointChain* chain = s_State.crateSeen && !s_State.chainTorn ? FindChain() : nullptr;
        if (chain == nullptr)
            return;
        const int32_t joined = JoinedLinks(chain);
        if (joined > chain->m_links->get_Count())
            return;
        s_State.chainTorn = true;
        s_State.chainTornAt = s_State.steps;
        std::printf("SampleLevelPilot: the chain lost a link at step %d (%d of %d joints hold) in frame %d\n",
                    s_State.steps, joined, chain->m_links->get_Count() + 1, s_State.updates + 1);
    }

    // On "break" the first run goes back to building a little after the crate broke, as a player retries;
    // the second run goes on to the goal.
    static void RetryAfterBreak()
    {
        if (!s_State.crateSeen || s_State.retried || !s_State.crateBroken || !s_State.running)
            return;
        // With a chain the retry waits for it to tear as well.
        const int32_t last = s_State.linksSeen > 0 ? s_State.chainTornAt : s_State.crateBrokeAt;
        if ((s_State.linksSeen > 0 && !s_State.chainTorn) || s_State.steps < last + kStepsAfterBreak)
            return;
        s_State.retried = true;
        std::printf("SampleLevelPilot: back to building at step %d\n", s_State.steps);
        EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::BackToBuilding});
        Enter(Phase::WaitRestored);
    }

    // Back in state 1 the crate stands where it stood while building, whole and at rest.
    static void CheckRestored(LevelManager* level)
    {
        if (level == nullptr || level->get_GameState() != LevelState::Building)
        {
            if (s_State.waited > kAnswerFrames)
                Fail("the level did not go back to building");
            return;
        }
        if (s_State.waited < kRestFrames)
            return;
        BreakableProp* crate = FindCrate();
        if (crate == nullptr)
        {
            Fail("the crate is gone");
            return;
        }
        TE::Transform* t = crate->get_transform();
        const TE::Vector3 at = t->get_localPosition();
        const TE::Quaternion turn = t->get_localRotation();
        auto* body = crate->GetComponent<TE::Rigidbody>();
        const bool kinematic = TE::Object::op_Implicit(body) && body->get_isKinematic();
        const bool same = at.x == s_State.crateAt.x && at.y == s_State.crateAt.y &&
                          at.z == s_State.crateAt.z && turn.x == s_State.crateTurn.x &&
                          turn.y == s_State.crateTurn.y && turn.z == s_State.crateTurn.z &&
                          turn.w == s_State.crateTurn.w;
        std::printf("SampleLevelPilot: state 1: crate at (%.2f, %.2f), %s, %s, %s in frame %d\n", at.x, at.y,
                    same ? "its snapshot's pose" : "not its snapshot's pose",
                    crate->get_IsBroken() ? "broken" : "whole", kinematic ? "at rest" : "moving",
                    s_State.updates);
        if (!same || crate->get_IsBroken() || !kinematic)
        {
            Fail("the crate did not return to its snapshot");
            return;
        }
        if (s_State.rockSeen)
        {
            BreakableProp* rock = FindProp("Rock");
            TE::Transform* r = rock != nullptr ? rock->get_transform() : nullptr;
            const TE::Vector3 a = r != nullptr ? r->get_localPosition() : TE::Vector3{};
            const TE::Quaternion q = r != nullptr ? r->get_localRotation() : TE::Quaternion{};
            const TE::Vector3 a0 = s_State.rockAt;
            const TE::Quaternion q0 = s_State.rockTurn;
            const bool back = r != nullptr && !rock->get_IsBroken() && a.x == a0.x && a.y == a0.y &&
                              a.z == a0.z && q.x == q0.x && q.y == q0.y && q.z == q0.z && q.w == q0.w;
            std::printf("SampleLevelPilot: state 1: rock %s\n",
                        back ? "at its snapshot's pose, whole" : "not back");
            if (!back)
            {
                Fail("the rock did not return to its snapshot");
                return;
            }
        }
        if (JointChain* chain = FindChain(); chain != nullptr)
        {
            const int32_t links = chain->m_links->get_Count();
            const int32_t joined = JoinedLinks(chain);
            // A link's hinge as it was while building: the same break force and axis.
            int32_t placed = 0;
            for (int32_t i = 0; i < links && i < s_State.linksSeen; ++i)
                if (auto* hinge = chain->m_links->get_Item(i)->GetComponent<TE::HingeJoint>();
                    TE::Object::op_Implicit(hinge) && hinge->get_breakForce() == s_State.linkBreakForce[i])
                {
                    const TE::Vector3 a = hinge->get_axis(), a0 = s_State.linkAxis[i];
                    placed += a.x == a0.x && a.y == a0.y && a.z == a0.z ? 1 : 0;
                }
            std::printf(
                "SampleLevelPilot: state 1: chain of %d links, %d of %d joints hold, %d hinges as their "
                "snapshot (break force %.2f)\n",
                links, joined, links + 1, placed, s_State.linkBreakForce[0]);
            if (joined != links + 1 || placed != links || links != s_State.linksSeen)
            {
                Fail("the chain did not get its links back");
                return;
            }
        }
        Enter(Phase::TapPlay);
    }

    static void WatchPropeller(LevelManager* level)
    {
        if (!s_State.running || s_State.propellerOn)
            return;
        Contraption* running = Running(level);
        BasePart* propeller = running != nullptr ? running->FindPartByType(kPropellerType) : nullptr;
        if (propeller != nullptr && TE::Object::op_Implicit(propeller) && propeller->IsActive())
        {
            s_State.propellerOn = true;
            std::printf("SampleLevelPilot: propeller on at step %d\n", s_State.steps);
        }
    }

    // The stars the completion stored for the level, and the run's time on the level's clock; once they
    // are stored, or at the latest when `last`.
    static void ReportStars(LevelManager* level, bool last)
    {
        if (s_State.reported || level == nullptr)
            return;
        // The key the results screen stores the level's stars under.
        rt::String* levelKey = LevelCompleteScreen::LevelKey();
        const std::string key = (levelKey != nullptr ? rt::StringToUtf8(levelKey) : LevelName()) + game::kStarsSuffix;
        const int32_t stars = GameProgress::GetInt(S(key.c_str()), 0, GameProgress::kLocal, nullptr);
        // (Stars stored before this run, in the game, are not this run's.)
        if ((stars <= 0 || stars == s_starsBefore) && !last)
            return;
        s_State.reported = true;
        std::printf("SampleLevelPilot: %d stars, time %.2f s\n", stars, level->get_CompletionTime());
        std::fflush(stdout);
    }

    // In a window: the level's lines while a person plays, the touches the level gets, R to build again.
    void Watch(LevelManager* level)
    {
        if (s_State.phase == Phase::FindLevel)
        {
            BuildModeController* build = FindBuild(level);
            if (build != nullptr && level->get_GameState() == LevelState::Building)
            {
                // In the game Escape is its back key (the level pauses); a level alone quits on it.
                std::printf("SampleLevelPilot: level '%s' loaded, building with %d stock entries on %d grid "
                            "rows (play with the mouse; R builds again or loads the level anew, Escape %s)\n",
                            LevelName().c_str(), build->m_entries->get_Count(), level->get_GridRows(),
                            InputListenerHub::IsInstantiated() ? "pauses" : "quits");
                s_State.phase = Phase::Watch;
            }
        }
        for (int32_t i = 0; i < TE::Input::get_touchCount(); ++i)
        {
            const TE::Touch t = TE::Input::GetTouch(i);
            const TE::TouchPhase phase = t.get_phase();
            if (phase == TE::TouchPhase::Began || phase == TE::TouchPhase::Ended)
                std::printf("SampleLevelPilot: touch %d %s at (%.0f, %.0f)\n", t.get_fingerId(),
                            phase == TE::TouchPhase::Began ? "began" : "ended", t.get_position().x,
                            t.get_position().y);
        }
        // The level's pause as the person's back key or the window's focus gives and takes it.
        if (level != nullptr && s_State.phase == Phase::Watch)
        {
            const int32_t state = level->get_GameState();
            const bool paused = state == LevelState::RunPaused || state == LevelState::BuildPaused;
            if (paused != s_State.windowPaused)
            {
                s_State.windowPaused = paused;
                std::printf("SampleLevelPilot: %s\n", paused ? "paused" : "resumed");
            }
        }
        if (s_State.goal && !s_State.reported)
        {
            ++s_State.waited;
            ReportStars(level, s_State.waited >= kStarFrames);
        }
        else if (!s_State.goal)
            s_State.waited = 0;
        // R: a run that is on or over goes back to building with the vehicle as it was built, for the
        // next try (the level's own command, as its HUD's back button sends it); while building, the
        // level's scene loads anew, as the player's start-up first loaded it.
        if (TE::Input::GetKeyDown(kRetryKey) && level != nullptr)
        {
            if (level->get_GameState() != LevelState::Building)
            {
                std::printf("SampleLevelPilot: back to building\n");
                EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::BackToBuilding});
            }
            else
            {
                rt::String* scene = TE::SceneManagement::SceneManager::GetActiveScene().get_name();
                std::printf("SampleLevelPilot: loading the level anew (scene '%s')\n",
                            rt::StringToUtf8(scene).c_str());
                // The progress store is written first, as the game's own scene loads write it.
                GameProgress::Save();
                TE::SceneManagement::SceneManager::LoadScene(scene);
            }
        }
        std::fflush(stdout);
    }

    // The player stopping before the pilot was done.
    void OnApplicationQuit()
    {
        if (s_State.driving && s_State.phase != Phase::Done)
        {
            std::printf("SampleLevelPilot: the player stopped before the pilot was done (%s)\n",
                        s_State.goal ? "waiting for the stars" : "no goal yet");
            s_State.exitCode = 1;
        }
    }
};
} // namespace

void RegisterSampleLevelPilot(rt::Image* image)
{
    rt::ClassBuilder<SampleLevelPilot, TE::MonoBehaviour>(image, "Demo", "SampleLevelPilot",
                                                          rt::TypeAttr::Serializable)
        .field("m_backWhenDone", &SampleLevelPilot::m_backWhenDone, rt::FieldAttr::Public)
        .field("m_frameRate", &SampleLevelPilot::m_frameRate, rt::FieldAttr::Public)
        .field("m_playStepPattern", &SampleLevelPilot::m_playStepPattern, rt::FieldAttr::Public)
        .field("m_resultsButton", &SampleLevelPilot::m_resultsButton, rt::FieldAttr::Public)
        .field("m_stayWhenDone", &SampleLevelPilot::m_stayWhenDone, rt::FieldAttr::Public)
        .field("m_nextRaces", &SampleLevelPilot::m_nextRaces, rt::FieldAttr::Public)
        .constructor<&SampleLevelPilot::Ctor>()
        .method<&SampleLevelPilot::Awake>("Awake")
        .method<&SampleLevelPilot::OnDestroy>("OnDestroy")
        .method<&SampleLevelPilot::Update>("Update")
        .method<&SampleLevelPilot::FixedUpdate>("FixedUpdate")
        .method<&SampleLevelPilot::OnHandlePulled>("OnHandlePulled")
        .method<&SampleLevelPilot::OnApplicationPause>("OnApplicationPause")
        .method<&SampleLevelPilot::OnApplicationFocus>("OnApplicationFocus")
        .method<&SampleLevelPilot::OnApplicationQuit>("OnApplicationQuit");
}

int32_t SampleLevelPilotExitCode()
{
    return s_State.exitCode;
}

void HoldSampleLevelTouches(bool held)
{
    s_touchesHeld = held;
}
