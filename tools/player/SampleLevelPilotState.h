// The sample level pilot's inside, shared by its files: the vehicles it builds, its phases and state,
// the lookups and touches its steps use, and the pilot behaviour, whose steps are defined by concept in
// SampleLevelPilot.cpp (start-up, frames and events), SampleLevelPilotBuilding.cpp,
// SampleLevelPilotWatches.cpp, SampleLevelPilotWorkshop.cpp, SampleLevelPilotGarage.cpp and
// SampleLevelPilotResults.cpp.
#pragma once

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
#include "tools/player/TapCheck.h"

namespace sample_level_pilot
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
    bool levelChecked = false; // the level found checked against the one the pilots pressed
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
// The pilot's state, one for the player's run.
extern PilotState s_State;
// Set by another pilot of the scene while it holds the building touches (HoldSampleLevelTouches).
extern bool s_touchesHeld;

rt::String* S(const char* text);
// The back end the pilot drives: headless, or a window opened for the pilots; null when a person plays.
ak::Backend* Headless();
LevelManager* FindLevel();
BuildModeController* FindBuild(LevelManager* level);
Contraption* Running(LevelManager* level);
JointChain* FindChain();
// The chain's joints still holding: one per link and the end anchor's.
int32_t JoinedLinks(JointChain* chain);
// A breakable prop of the level found by its name (the chain's links are props too).
BreakableProp* FindProp(const char* name);
// The level's crate.
BreakableProp* FindCrate();
// The achievement table's records, in its order: "key percent completed announced, ...".
std::string TableRecords(KeyedDataTable* table);
KeyedDataTable* FindTable();
// The level the scene holds: its level data object's name (a pack's level, in the game, goes by the
// pack's level name, which differs), else the session's current level.
std::string LevelName();
bool IsWorkshop();
bool IsGarage();
Plan PlanOfLevel();
// A hash of the running vehicle's bodies (position, rotation and velocity of each, in hierarchy order)
// and of the step; `bodies` counts them.
uint64_t BodiesHash(LevelManager* level, int32_t step, int32_t* bodies);
// Where the part panel shows a stock entry: over the panel's item of the entry, else over the entry's
// icon when that is an object of the scene.
bool PanelEntryPoint(BuildModeController* build, int32_t index, ak::Point* point);
// Where the building screen's parts bar shows the stock entry's part: over its slot (the bar's entry of
// the same part, else of the same part type), when the scene has a bar and that slot is unlocked.
bool BarSlotPoint(BuildModeController* build, int32_t index, ak::Point* point);
// The pilot plays the game's levels as a player who has bought the parts its vehicles need: when the
// scene's parts bar locks one of them (its threshold above the player's stars and bought progress), the
// missing progress is stored as bought (as an earlier purchase on the bar would have left it) and the bar
// shows the part unlocked. True when it had to.
bool BuyLockedParts(BuildModeController* build);
std::string Step(uint64_t refresh, const std::string& command);
std::string At(const ak::Point& p);
void Script(const std::string& steps);
uint64_t NextRefresh();
// A tap with the pilot's second finger: down, then up two player frames later.
void Tap(const ak::Point& p);
// The step of the level's play a phase belongs to, for the failure line.
const char* StepOf(Phase phase);
// One line naming the level's screen and the step that did not answer; the player ends with exit code 1.
void Fail(const char* reason);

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

    void Ctor();

    void Awake();

    void OnDestroy();

    // The first press and the first release of a switch in a run (each running part that rolls onto the
    // plate presses it again).
    void OnSwitchPressed(SwitchPressedEvent event);
    void OnSwitchReleased(SwitchReleasedEvent event);

    void OnDragStarted(PartDragStartedEvent) { s_State.dragStarted = true; }

    void OnPartPlaced(PartPlacedEvent event);

    void OnStateChanged(GameStateChangedEvent event);

    // On "areaprops", as the run starts: what the prop mesh batcher built for the level's two props (its
    // visuals, the merged mesh's vertices, parts and bones) and what each prop took from it.
    static void ReportPropBatch();

    // On "propdrive", as the run starts: what the goals panel's slots show, and a press on its second
    // slot (the first challenge) turning the level's focus to that challenge.
    static void ReportGoalsPanel();

    // The goal fired in this fixed step: the running vehicle's bodies as the step left them.
    void ReachGoal();

    // The cake race's finish (its last cake) in this fixed step: the step, the running vehicle's bodies as
    // the step left them and the race's two scores; then the result screen's hub button.
    static constexpr int32_t kRaceFinished = 22;
    static constexpr int32_t kRaceResult = 23;
    static inline float s_lastPanelY = 0.0f;
    void FinishRace();

    // Once the race's result screen is up and has been looked at: what it says, then a tap on its next-race
    // button (the run's first m_nextRaces races) or its hub button by a touch.
    void TapRaceResult(LevelManager* level);

    // TORVO_GAME_FLOW_STOP names a moment of the first level played at which the run ends, its frame the
    // last one: "building" (every part placed, before the play button's tap) or "running" (the run's step
    // kRunningFrameStep).
    static constexpr int32_t kRunningFrameStep = 120;
    static bool StopsAt(const char* moment);

    void FixedUpdate();

    void Update();

    // The frames in which the results' stars come on, in order, and the one in which the coin counter
    // shows the run's coins with no coin left in flight.
    static void MarkResults();

    // The level's results screen (the game's: the screen set shows it once the goal is reached).
    static LevelCompleteScreen* ResultsScreen();

    // Once the results' lower panel is in: the results as the screen shows them, then a tap on its
    // next-level button when it shows one (else on its back button) by a touch.
    void TapResultsButton();

    static void Enter(Phase phase);

    void FindTheLevel(LevelManager* level);

    void PressEntry(LevelManager* level);

    // The press on the panel starts the entry's drag; the finger then travels to the cell (the part rides
    // above the finger by the screen's drag offset) in two moves and lifts there. A panel that starts
    // drags only once the finger moves gets one small move towards the grid first.
    void WaitDrag(LevelManager* level);

    void TapPlay();

    void TapPropeller(LevelManager* level);

    // Taps the running part's point; false (and the pilot failed) without one.
    static bool TapAt(TE::Vector3 world);
    static bool CheckOffersButton();
    static bool CheckPromoPanel(TE::Transform* panel);

    // The workshop's run: the rope cut by a touch on its fourth node, the piston fired into its
    // neighbour, the decoupler pressed twice and the explosive set off by the explosion state; each
    // action's result is one line, and a fixed number of steps after the explosion the run's bodies are
    // hashed.
    void Workshop(LevelManager* level);

    // The level's explosion state, which the pilot asks the level for (the workshop's mode has no end
    // sequence that enters it): the explosive blows up, pushing the bodies in its radius (a body's push
    // shared among its colliders in reach), and leaves its cell.
    static void SetOff(LevelManager* level, Contraption* running, ExplosivePart* bomb);

    // A level item's off-screen marker: each time it shows, hides or retires, with its arc's fraction.
    static void WatchItemMarker();

    // The bird's indicator: each time it shows, hides or retires.
    static void WatchBirdIndicator();

    static const char* BirdStateName(int32_t state);

    // A level with a bird: each change of its state, with its wake meter and position (none elsewhere).
    static void WatchBird();

    // The garage's run: the thrust part fired by a touch on it once the copy's parts have their bodies.
    void Garage(LevelManager* level);

    // Each fixed step of a fired thrust part: a line at each phase it enters, by the time since its
    // trigger (the fuse until its fuse time, full push until fuse and burn, the fade, the end).
    static void WatchThrust();

    // On "garage": the time stop slows the game over frames to a pause, then time runs again.
    static void WatchTimeStop();

    // The window lost its focus (or was minimised) during the run: the level pauses on its pause screen,
    // whose Continue button the pilot taps once the window has its focus back; the run's steps stand
    // still meanwhile.
    void OnApplicationPause(bool paused);
    void OnApplicationFocus(bool focused) { s_unfocused = !focused; }

    // True while the level is paused: the pilot's phases wait.
    bool WaitOutThePause(LevelManager* level);

    // Once the tap's pull is over and the cord is back up, the first finger drags it down past its end
    // stop (a unit below its rest) in four frames: the drag fires it again.
    void DragHandle();

    // The pull handle's message: a tap pulled it to its end stop, where it fired.
    void OnHandlePulled();

    // The garage's run ends a fixed number of steps after the push, with its bodies' hash.
    static void EndGarage();

    // The garage's pickups as a later visit of the level meets them (each starts again, as the level's
    // load starts it) and collects them: in the mode they were collected in they start collected and count
    // nothing; in another mode (the level opened from the other set) they show and count again.
    static void RevisitCollectibles();

    // The workshop's run ends a fixed number of steps after the explosion, with its bodies' hash.
    static void EndWorkshop();

    // On "gates": a press of another switch's id early in the run moves nothing; the gate's arrival when
    // open and when shut (within a degree of its goal, snapped) and its freezing one step later; the step
    // at which the vehicle's last part has left the switch's plate (x 13).
    static void WatchGate();

    // The crate's break, in the fixed step that broke it (its impact moves it out of play).
    static void WatchCrate();

    // On "landing", in the fixed step that broke it: the rock broken under the falling driver, with the
    // driver's speed at the step before (the blow), then the speed kept for the next step.
    static void WatchRock();

    // A driver with a face: each change of its expression in a run, with the clip the face plays for it.
    static void WatchFace();

    // The achievements the run reported, into the achievement table as the platform's bridge stores them
    // (the highest percent, completed at 100), so that the table's file holds the run's progress.
    static void StoreAchievements();

    // On "roll", in the fixed step after it happened: the skid wheel's first drive on the skid patch
    // against the force normal ground gives at the same speed, the core part switched off by the disable
    // zone and on again, and each pickup the level counts.
    static void WatchRoll();

    // On "carrier" and "roll", in the fixed step after it happened: the carrier target struck by the
    // running vehicle's blower, with the props the batcher draws then, and the session's mode with the
    // stored strike counter (which counts in mode 4 only).
    static void WatchCarrierTarget();

    // On "propdrive", in the fixed step after it happened: the explosive box going off at the vehicle's
    // impact, with each running body's change of momentum over that step (the blast's push, with the
    // step's own forces and the impact), and each pickup the vehicle took.
    static void WatchPropDrive();

    // The chain losing a link: a joint of it broke in this fixed step.
    static void WatchChain();

    // On "break" the first run goes back to building a little after the crate broke, as a player retries;
    // the second run goes on to the goal.
    static void RetryAfterBreak();

    // Back in state 1 the crate stands where it stood while building, whole and at rest.
    static void CheckRestored(LevelManager* level);

    static void WatchPropeller(LevelManager* level);

    // The stars the completion stored for the level, and the run's time on the level's clock; once they
    // are stored, or at the latest when `last`.
    static void ReportStars(LevelManager* level, bool last);

    // In a window: the level's lines while a person plays, the touches the level gets, R to build again.
    void Watch(LevelManager* level);

    // The player stopping before the pilot was done.
    void OnApplicationQuit();
};

} // namespace sample_level_pilot
