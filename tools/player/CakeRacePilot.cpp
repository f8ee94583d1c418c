/*
 * Drives a cake race level from building to result and prints what happens as "CakeRacePilot:"
 * lines, or only watches and reports when no headless backend is present. Update waits for the
 * building state, places the parts and sends the play command. FixedUpdate then counts steps,
 * holds the vehicle's speed and prints new record entries, while event listeners catch the race's
 * state changes. The result state leads through Report to Finish, which quits at once or first
 * lets the result screen play out. Counters, phase and exit code sit in one file-level state that
 * Awake resets, so the exit code can be read apart from the pilot object.
 */
#include "tools/player/CakeRacePilot.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/utilities/Hash.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameProgress.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/level/BuildModeController.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelStates.h"
#include "game/level/cakerace/BonusPartSelector.h"
#include "game/level/cakerace/CakeRaceHub.h"
#include "game/level/cakerace/CakeRaceHud.h"
#include "game/level/cakerace/CakeRaceInfo.h"
#include "game/level/cakerace/CakeRaceMode.h"
#include "game/level/cakerace/CakeRaceRecord.h"
#include "game/level/cakerace/CakeRaceResultScreen.h"
#include "game/level/cakerace/RaceCake.h"
#include "game/level/camera/GoalMarker.h"
#include "game/level/camera/TouchCameraInput.h"
#include "game/level/parts/BombLauncherPart.h"
#include "game/level/props/Bomb.h"
#include "game/level/props/ExplosiveLevelProp.h"
#include "game/liveops/SkeletonAnimation.h"
#include "game/services/BackendIntegration.h"
#include "game/ui/level/GameDataRecord.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "tools/player/TapCheck.h"
#include "game/vehicle/parts/ExplosivePart.h"
#include "platform/appkit/Backend.h"
#include "platform/backend/GameBackend.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace cake_race_pilot
{
namespace TE = TorvoEngine;

// The phase moves forward only: WaitBuilding, Running, then ResultScreen if the level has such a
// screen, then Done. A failure jumps straight to Done. Update acts on WaitBuilding and
// ResultScreen, FixedUpdate on Running.
enum class Phase
{
    // Left by Update in the first frame that finds a level in its building state.
    WaitBuilding,
    // Entered before the run itself starts when the pilot only watches, because the player still
    // has to build. FixedUpdate therefore checks the level's state as well.
    Running,
    // The run is reported; the result screen's presentation plays to its end.
    ResultScreen,
    // Must be set before the player quits, since OnApplicationQuit takes any other phase of a
    // driven run as a failure.
    Done
};

// Progress of one pilot run. Awake replaces the whole struct, so a new field needs a default value
// here that fits the start of a run.
struct PilotState
{
    Phase phase = Phase::WaitBuilding;
    // True with a headless backend: the pilot builds, plays and quits by itself. False leaves
    // these to the player, and the pilot just reports.
    bool driving = false;
    // Fixed steps since the level left its building state, including the steps spent waiting for
    // the result state's explosions. Most printed lines and the bodies hash carry it.
    int32_t steps = 0;
    int32_t frames = 0;
    // 0 until something fails, then 1; nothing but a new Awake sets it back.
    int32_t exitCode = 0;
    int32_t lastState = -1;
    // The step at which the race-finished state came; the delay to the result state is measured
    // from it.
    int32_t stateFrom = 0;
    // The game time the result state came at.
    float resultAt = 0.0f;
    // How many of the reference run's entries were credited at the last check, compared with the
    // new count to notice a change.
    int32_t referenceCredited = 0;
    bool clockStarted = false;
    // How many of the own record's entries are already printed; ReportEntries skips that many from
    // the front.
    int32_t entriesSeen = 0;
    // Fixed steps left until the explosions of the result state are reported (0: none pending).
    int32_t blastSteps = 0;
    // Fixed steps left until the bomb's pushes are reported (0: none pending).
    int32_t bombSteps = 0;
};

// The floating balls around the launcher's bomb, by name.
constexpr const char* kBallNames[] = {"Ball Light", "Ball Middle", "Ball Heavy"};
// Both the loop bound and the size of the per-ball arrays, so it has to equal the number of names
// above.
constexpr int32_t kBallCount = 3;

// At file level rather than in the behaviour, so that the free functions here and the exit code
// query can reach it without the object.
PilotState s_state;
// The result screen's object in the level's screen set, while its presentation plays.
TE::GameObject* s_resultScreen = nullptr;
// The animations each of the result screen's characters started, and those of the HUD's racer.
std::string s_castPlayed[3];
// Names joined by ", " in the order they started; empty means that none was heard.
std::string s_hudPlayed;
// Set once the HUD has been found, which ends the search for it in each frame.
bool s_hudHooked = false;

// Flushes after each line, so what is already reported is not lost in the output buffer if the
// process ends abruptly.
void Line(const std::string& text)
{
    std::printf("CakeRacePilot: %s\n", text.c_str());
    std::fflush(stdout);
}

// Formats hundredths as a decimal number: 1234 gives "12.34" and -5 gives "-0.05". The sign is
// written separately because -5 / 100 is 0 and would lose it.
std::string Hundredths(int32_t value)
{
    char text[32];
    // Widened before the negation, as the smallest 32-bit value has no positive counterpart in 32
    // bits.
    const int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
    std::snprintf(text, sizeof text, "%s%lld.%02lld", value < 0 ? "-" : "", static_cast<long long>(magnitude / 100),
                  static_cast<long long>(magnitude % 100));
    return text;
}

// Searches anew on each call and keeps no pointer between frames. An object that fails the
// engine's op_Implicit test comes back as nullptr, so callers can use a plain null check.
LevelManager* FindLevel()
{
    auto* level = TE::Object::FindObjectOfType<LevelManager>();
    return TE::Object::op_Implicit(level) ? level : nullptr;
}

// Gives nullptr both without a level and when the level's mode is of another kind; callers read
// either as "no cake race here".
CakeRaceMode* Mode(LevelManager* level)
{
    return level == nullptr ? nullptr : rt::As<CakeRaceMode>(level->get_GameModeData());
}

// The vehicle of the current run, or nullptr before there is one or once it no longer passes the
// object test.
Contraption* Running(LevelManager* level)
{
    Contraption* running = level == nullptr ? nullptr : level->get_ContraptionRunning();
    return TE::Object::op_Implicit(running) ? running : nullptr;
}

// Fingerprint of the vehicle's physical state for comparing runs. It takes the bodies in the order
// the component search returns them, so a different order gives a different hash even with equal
// poses. Without a vehicle the count is 0 and the hash covers the step alone.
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
            // The raw bytes are hashed, with no rounding: a difference in the last bit of a
            // coordinate, or 0.0 against -0.0, changes the result.
            hash = FNV1a64Update(hash, &p, sizeof p);
            hash = FNV1a64Update(hash, &q, sizeof q);
            ++*bodies;
        }
    }
    // The step goes in last, so equal poses reached at different steps do not hash alike.
    return FNV1a64Update(hash, &step, sizeof step);
}

// Ends the run as failed, whether the pilot drives or watches. Done is set before Quit so that
// OnApplicationQuit does not add a second failure line. It returns normally, so callers must
// return themselves.
void Fail(const std::string& reason)
{
    Line("failed: " + reason);
    s_state.exitCode = 1;
    s_state.phase = Phase::Done;
    TE::Application::Quit();
}

// The behaviour placed in the level. Its settings come from the serialized fields; the other
// fields are filled during the run and valid only after the step that fills them, such as the
// bomb's after PressLauncher and the crate's after FindExplosives.
struct CakeRacePilot : TE::MonoBehaviour
{
    // Text of the bonus part's seed for the backend's title data; null leaves the key unset.
    rt::String* m_bonusSeed;
    // Handed to the server clock once in Awake if positive; zero or less means that no server time
    // arrives.
    int32_t m_serverTime;
    // The velocity along x given to each of the vehicle's bodies at every driven step of the
    // running race.
    float m_speed;
    // The step at which a driven race that still runs is reported and ended; zero or less sets no
    // limit.
    int32_t m_stepLimit;
    // One flag for each entry of the reference run, set by CreditEntries. It stays null until the
    // race is active, when the number of entries is taken from the record.
    rt::List<bool>* m_credited;
    // Indexes of the reference entries already printed, so that each gets one line although its
    // flag stays set.
    rt::List<int32_t>* m_reported;
    // The part type of an explosive the pilot builds as well (0: none). With one, the explosions of the
    // result state are reported two fixed steps after it (their pushes have moved the bodies by then).
    int32_t m_explosiveType;
    // What the result state sets off, as found when it comes: the vehicle's explosive and its cell, the
    // level's explosive crate, the weight beside it and how many of its colliders the crate's blast reaches.
    ExplosivePart* m_blastPart;
    ExplosiveLevelProp* m_blastCrate;
    TE::Rigidbody* m_weight;
    int32_t m_blastCellX;
    int32_t m_blastCellY;
    // Counts colliders, not bodies: a weight with three colliders in the sphere gives 3.
    int32_t m_weightInReach;
    // Set only when a weight was found, and taken before the blast moves it.
    float m_weightDistance;
    // The part type of a bomb launcher the pilot builds and presses at the run's first step (0: none),
    // the launcher, its bomb, and each ball's body and distance from the bomb when it went off.
    int32_t m_launcherType;
    BombLauncherPart* m_launcher;
    Bomb* m_bomb;
    rt::Array<TE::Rigidbody*>* m_balls;
    rt::Array<float>* m_ballDistances;

    void Awake()
    {
        // The reset comes first because the lines below write into the new state; later it would
        // wipe the driving flag.
        s_state = PilotState();
        s_hudHooked = false;
        // Cleared so that CreditReference makes the list anew with the size of this race's
        // reference record.
        m_credited = nullptr;
        m_reported = rt::NewObject<rt::List<int32_t>>();
        s_state.driving = ak::CurrentHeadlessBackend() != nullptr;
        SetUpBackend();
        // The race's server answers its time once, at the start.
        if (m_serverTime > 0)
            ServerClock::Receive(m_serverTime);
        // Both listeners are tied to this object and are taken off again in OnDestroy with the
        // same type, method and target.
        EventManager::AddListener<GameplayEvent>(EventManager::Handler<GameplayEvent, &CakeRacePilot::OnGameplay>(this));
        EventManager::AddListener<GameStateChangedEvent>(
            EventManager::Handler<GameStateChangedEvent, &CakeRacePilot::OnGameState>(this));
    }

    // The race's backend as an earlier session left it: a client whose title data holds the bonus part's
    // seed (with one). The backend session stays logged out, so the hub starts the race at once in the
    // stored season and the track's own run stands in for an opponent.
    void SetUpBackend()
    {
        // Static because the backend keeps being reached through the pointer installed below after
        // this method has returned. A later pilot in the same process gets the same client, with
        // the title data it already holds.
        static backend::GameBackend s_client;
        if (m_bonusSeed != nullptr)
            s_client.SetTitleData(BonusPartSelector::kSeedKey, rt::StringToUtf8(m_bonusSeed));
        backend::InstallBackend(&s_client);
    }

    // Mirrors the registrations in Awake; a listener added there needs its removal here, or events
    // would still be sent to a destroyed pilot.
    void OnDestroy()
    {
        EventManager::RemoveListener<GameplayEvent>(
            EventManager::Handler<GameplayEvent, &CakeRacePilot::OnGameplay>(this));
        EventManager::RemoveListener<GameStateChangedEvent>(
            EventManager::Handler<GameStateChangedEvent, &CakeRacePilot::OnGameState>(this));
    }

    void OnGameplay(GameplayEvent event)
    {
        LevelManager* level = FindLevel();
        Contraption* running = Running(level);
        BasePart* core = running != nullptr ? running->FindPartOfType10() : nullptr;
        // Stays at -1.00 in the printed line when there is no core part or no level, which no real
        // distance can be.
        const float distance = TE::Object::op_Implicit(core) && level != nullptr
                                   ? TE::Vector3::Distance(core->get_transform()->get_position(), level->get_RunStartPoint())
                                   : -1.0f;
        char text[160];
        std::snprintf(text, sizeof text, "gameplay event %d at step %d, the core part %.2f units from its start",
                      event.id, s_state.steps, distance);
        Line(text);
        s_state.clockStarted = true;
    }

    void OnGameState(GameStateChangedEvent event)
    {
        char text[160];
        std::snprintf(text, sizeof text, "state %d -> %d at step %d", event.previousState, event.state, s_state.steps);
        Line(text);
        // Remembered for the delay printed when the result state follows.
        if (event.state == CakeRaceMode::kRaceFinishedState)
            s_state.stateFrom = s_state.steps;
        // The one state that ends the race for the pilot; all others are just printed.
        if (event.state == CakeRaceMode::kResultState)
        {
            s_state.resultAt = TE::Time::get_time();
            // Counted in fixed steps, not frames: 150 steps of 0.02 s print as 3.00 s however fast
            // the frames ran.
            std::snprintf(text, sizeof text, "the result screen %.2f s after the run finished",
                          static_cast<float>(s_state.steps - s_state.stateFrom) * TE::Time::get_fixedDeltaTime());
            Line(text);
            if (m_explosiveType > 0)
            {
                // This listener came before the explosives' own: they have not gone off yet.
                FindExplosives();
                s_state.blastSteps = 2;
                // Report is left to FixedUpdate, which calls it after ReportBlast when the two
                // steps are over. Reporting here too would finish the run before the explosions
                // had shown any effect.
                return;
            }
            Report();
        }
    }

    // The launcher's press through the part's own button path: it fires one bomb, whose explosion the
    // pilot hears of.
    void PressLauncher(LevelManager* level)
    {
        // Cleared first, so that after the search null means that the running vehicle lacks the
        // part. The part is looked up in the running vehicle and not taken from the placed one.
        m_launcher = nullptr;
        if (Contraption* running = Running(level))
            if (auto* part = rt::As<BombLauncherPart>(running->FindPartByType(m_launcherType));
                TE::Object::op_Implicit(part))
                m_launcher = part;
        if (m_launcher == nullptr)
        {
            Fail("the running vehicle has no bomb launcher");
            return;
        }
        m_launcher->PressFromButton();
        m_bomb = TE::Object::op_Implicit(m_launcher->m_currentBomb) ? m_launcher->m_currentBomb : nullptr;
        // The handler is added after the press because the bomb does not exist before it; it hears
        // an explosion that comes later than the press itself.
        if (m_bomb != nullptr)
            m_bomb->add_Exploded(rt::NewDelegate<GameAction, &CakeRacePilot::OnBombExploded>(this));
        char text[200];
        const TE::Vector3 at = m_launcher->get_transform()->get_position();
        std::snprintf(text, sizeof text, "pressed the bomb launcher at cell (%d, %d), x = %.2f, at step %d: %s",
                      m_launcher->m_coordX, m_launcher->m_coordY, at.x, s_state.steps,
                      m_bomb != nullptr ? "a bomb fired" : "no bomb");
        Line(text);
        // A second press while the bomb lives fires nothing.
        m_launcher->PressFromButton();
        // Compares the launcher's current bomb with the one from the first press; a different
        // pointer means that the second press fired.
        Line(std::string("a second press while it lives: ") +
             (m_launcher->m_currentBomb == m_bomb ? "the same bomb, none fired" : "another bomb"));
    }

    // Each ball's distance from the bomb as it goes off (its pushes are on the bodies, the next physics
    // step applies them), both where the physics world has them, as the blast measures: the bomb goes off
    // in a frame, whose drawn poses lie between or past the fixed steps.
    void OnBombExploded()
    {
        m_balls = rt::NewArray<TE::Rigidbody*>(kBallCount);
        m_ballDistances = rt::NewArray<float>(kBallCount);
        // The body's position is preferred and the transform's is used only for a bomb without a
        // body.
        auto* bombBody = m_bomb->get_gameObject()->GetComponent<TE::Rigidbody>();
        const TE::Vector3 at = TE::Object::op_Implicit(bombBody) ? bombBody->get_position()
                                                                 : m_bomb->get_transform()->get_position();
        // A ball that is missing or has no body gets a null entry and the distance -1, which keeps
        // the indexes in line with kBallNames.
        for (int32_t i = 0; i < kBallCount; ++i)
        {
            TE::GameObject* ball = TE::GameObject::Find(rt::StringNew(kBallNames[i]));
            (*m_balls)[i] = TE::Object::op_Implicit(ball) ? ball->GetComponent<TE::Rigidbody>() : nullptr;
            (*m_ballDistances)[i] = TE::Object::op_Implicit((*m_balls)[i])
                                        ? TE::Vector3::Distance((*m_balls)[i]->get_position(), at)
                                        : -1.0f;
        }
        char text[160];
        std::snprintf(text, sizeof text, "the bomb went off at step %d, x = %.2f, y = %.2f in frame %d",
                      s_state.steps, at.x, at.y, s_state.frames);
        Line(text);
        // Two steps, because FixedUpdate runs ahead of its physics step: the first call lowers
        // this to 1, the pushes are then applied, and the second call reads the resulting
        // velocities.
        s_state.bombSteps = 2;
    }

    // Each ball's momentum against the blast law's push for its distance and mass.
    void ReportBombPushes()
    {
        // Uses the distances saved at the explosion, since the balls have moved by now. It needs
        // the arrays of OnBombExploded, which is also what starts its countdown.
        for (int32_t i = 0; i < kBallCount; ++i)
        {
            TE::Rigidbody* ball = (*m_balls)[i];
            if (!TE::Object::op_Implicit(ball))
            {
                Line(std::string("no ball ") + kBallNames[i]);
                continue;
            }
            const float m = ball->get_mass(), d = (*m_ballDistances)[i];
            // One collider's part of the push: a ball with a single collider gets 1, one with two
            // would get 0.5.
            const float share = 1.0f / static_cast<float>(ExplosivePart::CountColliders(ball->get_gameObject(), 0));
            const float law = ExplosivePart::BlastForce(m_bomb->m_explosionForce, share, d, m);
            char text[240];
            // The last number is the law's push divided by the bomb's full force, so 50 out of 200
            // prints as 0.250 and shows the falloff without the scale.
            std::snprintf(text, sizeof text,
                          "the bomb pushed %s (mass %.2f) at distance %.2f: momentum %.3f, the blast law's %.3f "
                          "(%.3f of the force)",
                          kBallNames[i], m, d, m * ball->get_velocity().get_magnitude(), law,
                          law / m_bomb->m_explosionForce);
            Line(text);
        }
    }

    // The running vehicle's explosive and the level's crate and weight, before the result state sets them
    // off.
    void FindExplosives()
    {
        // Old finds are dropped first, so a null afterwards means that nothing was found this
        // time; ReportBlast relies on that.
        m_blastPart = nullptr;
        if (Contraption* running = Running(FindLevel()))
            if (auto* part = rt::As<ExplosivePart>(running->FindPartByType(m_explosiveType));
                TE::Object::op_Implicit(part))
            {
                m_blastPart = part;
                // The cell is copied now because the explosion takes the part out of its vehicle,
                // and the report still names where it stood.
                m_blastCellX = part->m_coordX;
                m_blastCellY = part->m_coordY;
            }
        m_blastCrate = TE::Object::FindObjectOfType<ExplosiveLevelProp>();
        m_weight = nullptr;
        m_weightInReach = 0;
        // Without a crate the weight stays null and its count 0, which ReportBlast turns into its
        // own line.
        if (!TE::Object::op_Implicit(m_blastCrate))
            return;
        // The same centre and radius as the crate's blast, so the colliders found are those it
        // will reach.
        rt::Array<TE::Collider*>* colliders = TE::Physics::OverlapSphere(
            m_blastCrate->get_transform()->get_position(), m_blastCrate->m_explosionRadius);
        // Each collider is traced to the object that owns its body, so several colliders of one
        // weight lead to the same owner and are counted separately. The level is expected to have
        // one body named "Weight".
        for (int32_t i = 0; colliders != nullptr && i < colliders->Length(); ++i)
            if (TE::GameObject* owner = ExplosivePart::FindBodyOwner((*colliders)[i]->get_gameObject());
                owner != nullptr && rt::StringToUtf8(owner->get_name()) == "Weight")
            {
                m_weight = owner->GetComponent<TE::Rigidbody>();
                ++m_weightInReach;
            }
        // Measured to the body's centre and before the crate goes off, because the blast law
        // depends on the distance at that moment.
        if (TE::Object::op_Implicit(m_weight))
            m_weightDistance = TE::Vector3::Distance(m_weight->get_position(), m_blastCrate->get_transform()->get_position());
    }

    // What the result state's explosions did: the vehicle's explosive left its vehicle, the crate pushed
    // the weight through each collider in reach with its share; the weight's momentum against the law's.
    void ReportBlast()
    {
        char text[320];
        // A plain null test: it asks whether FindExplosives found a part, whatever has become of
        // the part since.
        if (m_blastPart == nullptr)
            Line("the running vehicle has no explosive");
        else
        {
            Contraption* running = Running(FindLevel());
            const bool listed = running != nullptr && running->get_Parts()->Contains(m_blastPart);
            std::snprintf(text, sizeof text,
                          "the explosive at cell (%d, %d) went off in the race's result state %d: %s, %s the "
                          "vehicle's parts",
                          m_blastCellX, m_blastCellY, CakeRaceMode::kResultState,
                          m_blastPart->m_exploded ? "exploded" : "not exploded", listed ? "still among" : "gone from");
            Line(text);
        }
        // The weight must still exist here, as its mass and velocity are read below; the crate
        // only has to have been found.
        if (m_blastCrate == nullptr || !TE::Object::op_Implicit(m_weight))
        {
            Line("no explosive crate with a weight in its reach");
            return;
        }
        // The law's push at the weight's distance when the crate went off (three thirds of it).
        const float law =
            ExplosivePart::BlastForce(m_blastCrate->m_explosionForce, 1.0f, m_weightDistance, m_weight->get_mass());
        // The full law compares with the momentum only if all the weight's colliders were in
        // reach. With 3 of 3 the thirds add up to the whole push; with 2 of 3 only two thirds of
        // it are given.
        const int32_t colliders = ExplosivePart::CountColliders(m_weight->get_gameObject(), 0);
        std::snprintf(text, sizeof text,
                      "the explosive crate went off in the same state: %s; %d of the weight's %d colliders in its "
                      "reach, each a push of 1/%d; the weight's momentum %.3f, the blast law's %.3f at distance "
                      "%.2f in frame %d",
                      m_blastCrate->m_exploded ? "exploded" : "not exploded", m_weightInReach, colliders, colliders,
                      m_weight->get_mass() * m_weight->get_velocity().get_magnitude(), law, m_weightDistance,
                      s_state.frames);
        Line(text);
    }

    // Prints the race's totals and hands over to Finish. It runs once the result state has come,
    // directly or after the blast countdown. Without a cake race mode it returns before Finish, so
    // a driven run then still counts as not done.
    void Report()
    {
        LevelManager* level = FindLevel();
        CakeRaceMode* mode = Mode(level);
        if (mode == nullptr)
            return;
        // Entries recorded since the last fixed step, such as the end of the run, are printed
        // before the totals that include them.
        ReportEntries(mode);
        ReportHud();
        ReportGoalMarker(level);
        CakeRaceRecord* own = CakeRaceMode::s_ownRecord;
        Line("own record " + (own != nullptr ? rt::StringToUtf8(own->ToJson()) : std::string("none")));
        Line("score " + std::to_string(mode->m_playerScore) + " against the reference run's " +
             std::to_string(mode->m_referenceScore) + ": " + (mode->get_IsWinning() ? "won" : "lost") +
             ", reward kind " + std::to_string(CakeRaceMode::s_rewardKind));
        CakeRaceInfo* info = CakeRaceMode::HasTrackInfo() ? CakeRaceMode::GetTrackInfo() : nullptr;
        // -1 stands for a race without track information; otherwise it is the track's index in the
        // hub.
        const int32_t weekday = info != nullptr ? CakeRaceHub::IndexOfTrack(info->get_Identifier(), false) : -1;
        CakeRaceRecord* stored = CakeRaceMode::LoadCurrentTrackRecord();
        Line("day record under weekday " + std::to_string(weekday) + ": " +
             (stored != nullptr ? rt::StringToUtf8(stored->ToJson()) : std::string("none")));
        const std::string season = rt::StringToUtf8(CakeRaceMode::SeasonKey());
        char key[128];
        // The season's text is put into the key's format, so wins and losses are counted per
        // season, while the two hub keys below hold totals over all seasons.
        std::snprintf(key, sizeof key, CakeRaceMode::kSeasonWinsFormat, season.c_str());
        const int32_t wins = GameProgress::GetInt(rt::StringNew(key), 0, GameProgress::kLocal, nullptr);
        std::snprintf(key, sizeof key, CakeRaceMode::kSeasonLossesFormat, season.c_str());
        const int32_t losses = GameProgress::GetInt(rt::StringNew(key), 0, GameProgress::kLocal, nullptr);
        Line("season " + season + ": " + std::to_string(wins) + " won, " + std::to_string(losses) +
             " lost; races won " +
             std::to_string(GameProgress::GetInt(rt::StringNew(CakeRaceHub::kWinsKey), 0, GameProgress::kLocal, nullptr)) +
             ", lost " +
             std::to_string(GameProgress::GetInt(rt::StringNew(CakeRaceHub::kLossesKey), 0, GameProgress::kLocal, nullptr)));
        BasePart* bonus = BonusPartSelector::get_SelectedPart();
        BonusPartSelector* selector = BonusPartSelector::get_Instance();
        // Part and seed are checked separately: a selector may exist without a selected part. A
        // seed of -1 means that no selector was found.
        Line("bonus part " + (TE::Object::op_Implicit(bonus) ? "of type " + std::to_string(bonus->m_partType) +
                                                                    ", custom index " + std::to_string(bonus->m_customPartIndex)
                                                              : std::string("none")) +
             " from seed " + std::to_string(TE::Object::op_Implicit(selector) ? selector->m_seed : -1));
        Finish(level);
    }

    // What the race's HUD shows: its clock and the two panels' scores.
    void ReportHud()
    {
        auto* hud = TE::Object::FindObjectOfType<CakeRaceHud>();
        // Two of each are required because both clock texts, the front one and its shadow, and
        // both panels are indexed below.
        if (!TE::Object::op_Implicit(hud) || hud->m_timerTexts == nullptr || hud->m_timerTexts->Length() < 2 ||
            hud->m_panels == nullptr || hud->m_panels->Length() < 2)
        {
            Line("no race HUD");
            return;
        }
        // Reads a panel's first score text, or gives an empty string if the panel has none, so
        // that the line is still printed.
        auto score = [&](int32_t panel) {
            rt::Array<TE::TextMesh*>* texts = (*hud->m_panels)[panel]->m_scoreTexts;
            return texts != nullptr && texts->Length() > 0 ? rt::StringToUtf8((*texts)[0]->get_text()) : std::string();
        };
        Line("the HUD shows the clock " + rt::StringToUtf8((*hud->m_timerTexts)[0]->get_text()) + " (shadow " +
             rt::StringToUtf8((*hud->m_timerTexts)[1]->get_text()) + "), the player's score " + score(0) +
             ", the reference run's " + score(1));
        // Only for a HUD with a character; "nothing" then means that no animation start was heard
        // since the hook.
        if (TE::Object::op_Implicit(hud->m_character))
            Line("the HUD's racer played " + (s_hudPlayed.empty() ? std::string("nothing") : s_hudPlayed));
    }

    // The level camera's goal marker after the finish: its entries reached and where it sank to.
    static void ReportGoalMarker(LevelManager* level)
    {
        // Each link from level to camera to marker may be absent, and the method then prints
        // nothing, because a race level can do without a goal marker.
        auto* camera = TE::Object::op_Implicit(level)
                           ? rt::As<TouchCameraInput>(level->get_CameraController())
                           : nullptr;
        GoalMarker* marker = TE::Object::op_Implicit(camera) ? camera->get_GoalMarker() : nullptr;
        if (!TE::Object::op_Implicit(marker))
            return;
        const int32_t entries = marker->m_entries != nullptr ? marker->m_entries->get_Count() : 0;
        char text[160];
        std::snprintf(text, sizeof text, "the goal marker: %d of %d entries reached, lowered to y = %.2f",
                      marker->CountReached(), entries, marker->get_transform()->get_position().y);
        Line(text);
    }

    // The common end of a race, called by Report and by the step limit. The closing line and its
    // hash are made here, before the result screen plays, so the presentation's length does not
    // affect them.
    void Finish(LevelManager* level)
    {
        int32_t bodies = 0;
        const uint64_t hash = BodiesHash(level, s_state.steps, &bodies);
        char text[200];
        std::snprintf(text, sizeof text, "cakerace done at step %d in frame %d, bodies hash %016llx over %d bodies",
                      s_state.steps, s_state.frames, static_cast<unsigned long long>(hash), bodies);
        Line(text);
        // A level whose screen set holds a result screen for this state: its presentation plays out first
        // (the set shows it after this listener has heard the state).
        auto* screens = level != nullptr && level->get_GameState() == CakeRaceMode::kResultState
                            ? TE::Object::FindObjectOfType<GameDataRecord>()
                            : nullptr;
        if (TE::Object::op_Implicit(screens))
            if (TE::GameObject* screen =
                    screens->Screen(GameDataRecord::SlotOfState(CakeRaceMode::kResultState));
                TE::Object::op_Implicit(screen) &&
                TE::Object::op_Implicit(screen->GetComponent<CakeRaceResultScreen>()))
            {
                // Update polls this object from now on and quits when its presentation is over, so
                // the method leaves without quitting.
                s_resultScreen = screen;
                s_state.phase = Phase::ResultScreen;
                // The listeners have to be on before the screen is shown, or its first animations
                // would be missing from the report.
                ListenToCast(screen->GetComponent<CakeRaceResultScreen>());
                return;
            }
        // Reached without a result screen, and at the step limit, where the level is still
        // running. The exit code stays as it is, so a race cut off by the limit does not count as
        // a failure.
        s_state.phase = Phase::Done;
        if (s_state.driving)
            TE::Application::Quit();
    }

    // The animations each of the result screen's three characters starts, in order.
    void ListenToCast(CakeRaceResultScreen* screen)
    {
        for (std::string& played : s_castPlayed)
            played.clear();
        // The order is the index into s_castPlayed and is repeated in ReportCast; all three places
        // have to agree.
        SkeletonAnimation* cast[] = {screen->m_firstCharacter, screen->m_secondCharacter,
                                     screen->m_thirdCharacter};
        if (TE::Object::op_Implicit(cast[0]))
            cast[0]->add_Start(rt::NewDelegate<SkeletonTrackHandler, &CakeRacePilot::OnFirstStarted>(this));
        if (TE::Object::op_Implicit(cast[1]))
            cast[1]->add_Start(rt::NewDelegate<SkeletonTrackHandler, &CakeRacePilot::OnSecondStarted>(this));
        if (TE::Object::op_Implicit(cast[2]))
            cast[2]->add_Start(rt::NewDelegate<SkeletonTrackHandler, &CakeRacePilot::OnThirdStarted>(this));
    }
    // Appends to one character's list, with ", " only between names: "idle" and then "cheer" give
    // "idle, cheer". A null name is appended as empty text.
    static void CastStarted(int32_t index, rt::String* animation)
    {
        std::string& played = s_castPlayed[index];
        played += (played.empty() ? "" : ", ") +
                  (animation != nullptr ? rt::StringToUtf8(animation) : std::string());
    }
    // One method per character, because the arguments are not used to tell which of them started;
    // the method itself supplies the index.
    void OnFirstStarted(int32_t, rt::String* animation) { CastStarted(0, animation); }
    void OnSecondStarted(int32_t, rt::String* animation) { CastStarted(1, animation); }
    void OnThirdStarted(int32_t, rt::String* animation) { CastStarted(2, animation); }

    // The cast at the end: what each character played and whether it shows, the crown, and where the
    // balance marker stands between the two ends.
    void ReportCast(CakeRaceResultScreen* screen)
    {
        // Counts a missing component, a missing renderer and a disabled renderer all as hidden.
        auto shown = [](TE::Component* c)
        {
            TE::Renderer* r = TE::Object::op_Implicit(c) ? c->GetComponent<TE::Renderer>() : nullptr;
            return TE::Object::op_Implicit(r) && r->get_enabled() ? "shown" : "hidden";
        };
        // Labels for the report, in the order of the cast array below.
        const char* names[] = {"driver", "host", "judge"};
        TE::Component* cast[] = {screen->m_firstCharacter, screen->m_secondCharacter,
                                 screen->m_thirdCharacter};
        std::string text = "the cast:";
        for (int32_t i = 0; i < 3; ++i)
            text += std::string(i == 0 ? " " : "; ") + "the " + names[i] + " played " +
                    (s_castPlayed[i].empty() ? std::string("nothing") : s_castPlayed[i]) + " (" +
                    shown(cast[i]) + ")";
        TE::Renderer* crown = TE::Object::op_Implicit(screen->m_winExtra)
                                  ? screen->m_winExtra->GetComponent<TE::Renderer>()
                                  : nullptr;
        text += std::string(", the crown ") +
                (TE::Object::op_Implicit(crown) && crown->get_enabled() ? "on" : "off");
        if (TE::Object::op_Implicit(screen->m_balanceMarker) &&
            TE::Object::op_Implicit(screen->m_playerEnd) && TE::Object::op_Implicit(screen->m_referenceEnd))
        {
            // Only x is compared, so the two ends are taken to lie apart horizontally.
            const float p = screen->m_playerEnd->get_position().x,
                        q = screen->m_referenceEnd->get_position().x;
            const float x = screen->m_balanceMarker->get_position().x;
            char balance[120];
            // The offset from the middle is divided by half the distance between the ends. With
            // ends at -4 and 4 and the marker at -2 this is 2 / 8 * 2 = 0.50. The side test also
            // works with the player's end on the right: for ends at 4 and -4 the same marker leans
            // to the rival.
            std::snprintf(balance, sizeof balance,
                          "; the balance marker at %.2f of the way from the middle to %s",
                          std::fabs(x - (p + q) / 2.0f) / std::fabs(p - q) * 2.0f,
                          (x <= (p + q) / 2.0f) == (p <= q) ? "the player's end" : "the rival's end");
            text += balance;
        }
        Line(text);
    }

    // The result screen's end: its scores, names and result line, then the player stops.
    void ReportResultScreen(CakeRaceResultScreen* screen)
    {
        // Called from Update when the screen says it is finished, so the texts and marker are read
        // in their final state.
        ReportCast(screen);
        // An absent list, an empty one or a lost first text gives an empty string, which shows in
        // the line as a gap and not as a failure.
        auto first = [](rt::Array<TE::TextMesh*>* texts)
        {
            return texts != nullptr && texts->Length() > 0 && TE::Object::op_Implicit((*texts)[0])
                       ? rt::StringToUtf8((*texts)[0]->get_text())
                       : std::string();
        };
        const bool lost =
            TE::Object::op_Implicit(screen->m_loseObject) && screen->m_loseObject->get_activeSelf();
        char text[300];
        std::snprintf(
            text, sizeof text,
            "the result screen shows %s (%s) against %s (%s): \"%s\", lost mark %s, after %.2f s in frame %d",
            first(screen->m_playerScoreTexts).c_str(), first(screen->m_playerNameTexts).c_str(),
            first(screen->m_referenceScoreTexts).c_str(), first(screen->m_referenceNameTexts).c_str(),
            first(screen->m_resultTexts).c_str(), lost ? "on" : "off",
            TE::Time::get_time() - s_state.resultAt, s_state.frames);
        Line(text);
        // Ends the polling in Update, which would otherwise print this report again in each later
        // frame when nobody quits.
        s_state.phase = Phase::Done;
        if (s_state.driving)
            TE::Application::Quit();
    }

    // The HUD's racer, from the level's first frame on (its start animations come a frame after the HUD's
    // start).
    void HookHudCharacter()
    {
        if (s_hudHooked)
            return;
        auto* hud = TE::Object::FindObjectOfType<CakeRaceHud>();
        if (!TE::Object::op_Implicit(hud))
            return;
        // Set even if the HUD has no character, as searching again would not change that.
        s_hudHooked = true;
        // Names from a HUD of an earlier level are dropped before the new one is listened to.
        s_hudPlayed.clear();
        if (TE::Object::op_Implicit(hud->m_character))
            hud->m_character->add_Start(
                rt::NewDelegate<SkeletonTrackHandler, &CakeRacePilot::OnHudStarted>(this));
    }
    void OnHudStarted(int32_t, rt::String* animation)
    {
        s_hudPlayed += (s_hudPlayed.empty() ? "" : ", ") +
                       (animation != nullptr ? rt::StringToUtf8(animation) : std::string());
    }

    // Counts frames, hooks the HUD, then does the work of the current phase: polling the result
    // screen, or building and starting the race once. While the race runs it does nothing more,
    // since FixedUpdate takes over.
    void Update()
    {
        ++s_state.frames;
        HookHudCharacter();
        if (s_state.phase == Phase::ResultScreen)
        {
            // Looked up again in every frame, because the screen could be removed while it plays;
            // that counts as a failure and not as its end.
            auto* screen = TE::Object::op_Implicit(s_resultScreen)
                               ? s_resultScreen->GetComponent<CakeRaceResultScreen>()
                               : nullptr;
            if (!TE::Object::op_Implicit(screen))
                Fail("the result screen went away");
            else if (screen->get_IsFinished())
                ReportResultScreen(screen);
            return;
        }
        LevelManager* level = FindLevel();
        CakeRaceMode* mode = Mode(level);
        // True for one pass only, as each path below leaves WaitBuilding.
        if (s_state.phase == Phase::WaitBuilding && level != nullptr && level->get_GameState() == LevelState::Building)
        {
            if (mode == nullptr)
            {
                Fail("the level is no cake race");
                return;
            }
            CakeRaceInfo* info = CakeRaceMode::GetTrackInfo();
            std::string cakes;
            for (int32_t i = 0; mode->m_cakes != nullptr && i < mode->m_cakes->get_Count(); ++i)
            {
                RaceCake* cake = mode->m_cakes->get_Item(i);
                char at[48];
                std::snprintf(at, sizeof at, "%s%d at x = %.0f", i > 0 ? ", " : "", cake->m_number,
                              cake->get_transform()->get_position().x);
                cakes += at;
            }
            Line("race level of track " + rt::StringToUtf8(info->get_Identifier()) + ", season index " +
                 std::to_string(CakeRaceHub::s_seasonIndex) + ": cakes " + cakes + ", limit " +
                 std::to_string(info->m_timeLimit) + " s, part 48 allowed " + std::to_string(level->GetPartCount(48)) +
                 ", part 12 allowed " + std::to_string(level->GetPartCount(12)));
            CakeRaceRecord* reference = CakeRaceMode::s_referenceRecord;
            Line("reference run " + (reference != nullptr ? rt::StringToUtf8(reference->ToJson()) : std::string("none")));
            // When only watching, the player builds and presses play; going to Running at once
            // lets FixedUpdate report as soon as the level leaves the building state.
            if (!s_state.driving)
            {
                s_state.phase = Phase::Running;
                return;
            }
            BuildModeController* build = level->get_BuildModeController();
            if (!TE::Object::op_Implicit(build))
            {
                Fail("no building screen");
                return;
            }
            // Parts go side by side in row 0 in the order of the build menu's entries: the first
            // accepted one at cell (0, 0), the next at (1, 0). Skipped entries take no column.
            int32_t column = 0;
            for (int32_t i = 0; i < build->m_entries->get_Count(); ++i)
            {
                // Accepts part type 10, the race's required type, and the explosive and launcher
                // types if these are set. The settings are tested for being positive first, so
                // that 0 matches no part.
                BasePart* prefab = build->m_entries->get_Item(i)->m_part;
                // The race's two required parts only: the pilot drives the vehicle itself.
                if (!TE::Object::op_Implicit(prefab) ||
                    (prefab->m_partType != 10 && prefab->m_partType != CakeRaceMode::kRequiredPartType &&
                     (m_explosiveType <= 0 || prefab->m_partType != m_explosiveType) &&
                     (m_launcherType <= 0 || prefab->m_partType != m_launcherType)))
                    continue;
                BasePart* placed = build->PlacePart(column, 0, prefab);
                Line("placed part type " + std::to_string(prefab->m_partType) + " at cell (" + std::to_string(column) +
                     ", 0): " + (TE::Object::op_Implicit(placed) ? "yes" : "no"));
                // Moves on even if the placing was refused, so the printed cells stay those that
                // were asked for.
                ++column;
            }
            // The play button a player would press must be on the screen and uncovered; the run then starts
            // through the same command the button sends.
            TE::GameObject* play = TE::GameObject::Find(rt::StringNew("HUD/PlayButton"));
            if (!TE::Object::op_Implicit(play))
            {
                Fail("no HUD/PlayButton on the building screen");
                return;
            }
            // A failed check sets the exit code and phase directly instead of going through Fail,
            // so no further line is printed and Quit is not called from here.
            if (!pilot::CheckTap("CakeRacePilot", play))
            {
                s_state.exitCode = 1;
                s_state.phase = Phase::Done;
                return;
            }
            // Set before the command, because listeners may react within it and their phase must
            // not be overwritten afterwards.
            s_state.phase = Phase::Running;
            level->SendUICommand(LevelCommand::Play);
            // Read directly after the command, so the level has to change its state within that
            // call and not a frame later.
            if (level->get_GameState() != LevelState::Running)
                Fail("the run did not start");
        }
    }

    // The order inside a step matters: the blast countdown, then the step count, the launcher, the
    // bomb's report, the record entries, and at last the driving. A finished or waiting pilot
    // leaves early.
    void FixedUpdate()
    {
        // Tested before the phase, because Report is still owed here. The rest of the step is
        // skipped, so no velocity is set that would cover the explosions' pushes.
        if (s_state.blastSteps > 0)
        {
            ++s_state.steps;
            if (--s_state.blastSteps == 0)
            {
                ReportBlast();
                Report();
            }
            return;
        }
        if (s_state.phase != Phase::Running)
            return;
        LevelManager* level = FindLevel();
        CakeRaceMode* mode = Mode(level);
        // Building time is not counted: a watching pilot is already in Running while the player
        // still builds, and step 1 is to be the run's first.
        if (mode == nullptr || level->get_GameState() == LevelState::Building)
            return;
        ++s_state.steps;
        // At step 1, so the bomb is fired at the same point of each run. This happens when
        // watching too, if a launcher type is set.
        if (m_launcherType > 0 && s_state.steps == 1)
            PressLauncher(level);
        // Counts down only while the race phase lasts, so a bomb that goes off just before the
        // finish gets no push report.
        if (s_state.bombSteps > 0 && --s_state.bombSteps == 0)
            ReportBombPushes();
        ReportEntries(mode);
        CreditReference(mode);
        // From here on the pilot interferes with the race: it sets speeds and ends the run at the
        // limit. A watched race gets neither.
        if (!s_state.driving)
            return;
        Contraption* running = Running(level);
        if (running != nullptr && level->get_GameState() == LevelState::Running)
        {
            // Every body moves along +x at the pilot's speed; gravity and the ground keep it on the road.
            rt::Array<TE::Rigidbody*>* found = running->GetComponentsInChildren<TE::Rigidbody>();
            for (int32_t b = 0; found != nullptr && b < found->Length(); ++b)
            {
                TE::Rigidbody* body = (*found)[b];
                // The velocity is read first so that y and z are written back unchanged; a fresh
                // vector would cancel the fall at each step.
                TE::Vector3 v = body->get_velocity();
                v.x = m_speed;
                body->set_velocity(v);
            }
        }
        // Tested after driving and only while the race runs, so a race that finishes in time ends
        // through its result state. Finish sets Done, which keeps this from happening twice.
        if (m_stepLimit > 0 && s_state.steps >= m_stepLimit && level->get_GameState() == LevelState::Running)
        {
            char text[160];
            std::snprintf(text, sizeof text,
                          "after %d steps the race still runs: clock started %s, %s s left, %d cakes", s_state.steps,
                          mode->m_timerStarted ? "yes" : "no", Hundredths(mode->TimeLeftHundredths()).c_str(),
                          mode->m_cakeCount);
            Line(text);
            Finish(level);
        }
    }

    // The own record's new entries: each cake (and the end of the run) with its time and points.
    void ReportEntries(CakeRaceMode* mode)
    {
        // The record is filled by the race, not by the pilot. Without a record or its list there
        // is nothing to print and the counter stays.
        CakeRaceRecord* own = CakeRaceMode::s_ownRecord;
        if (own == nullptr || own->m_cakeTimes == nullptr)
            return;
        int32_t index = 0;
        for (auto entry : *own->m_cakeTimes)
        {
            // Relies on new entries coming last in the iteration. With 2 seen and 3 present, the
            // first two are skipped and the third is printed.
            if (index++ < s_state.entriesSeen)
                continue;
            // A negative key marks the end of the run and is scored as such; any other key is a
            // cake's. The value is the time left in hundredths.
            const int32_t points = CakeRaceRecord::EntryScore(entry.Key < 0, entry.Value, own->m_playerLevel, own->m_bonus);
            char text[160];
            std::snprintf(text, sizeof text, "%s %d at step %d: %s s left, %d points (score %d) in frame %d",
                          entry.Key < 0 ? "end of run" : "cake", entry.Key, s_state.steps,
                          Hundredths(entry.Value).c_str(), points, mode->m_playerScore, s_state.frames);
            Line(text);
        }
        // The index has run over all entries by now, so it is the new number seen.
        s_state.entriesSeen = index;
    }

    // The reference run as the HUD replays it (CakeRaceHud::CreditEntries): a cake counts once the
    // player's clock is down to the time the reference run had left at it.
    void CreditReference(CakeRaceMode* mode)
    {
        // Nothing is credited outside the active race, when the clock reading would not stand for
        // race time.
        CakeRaceRecord* reference = CakeRaceMode::s_referenceRecord;
        if (reference == nullptr || !mode->m_raceActive)
            return;
        if (m_credited == nullptr)
        {
            m_credited = rt::NewObject<rt::List<bool>>();
            for (int32_t i = 0; i < reference->get_EntryCount(); ++i)
                m_credited->Add(false);
        }
        const int32_t t = mode->TimeLeftHundredths();
        // A copy, so that the old count remains for comparison after CreditEntries has raised it.
        int32_t count = s_state.referenceCredited;
        CakeRaceHud::CreditEntries(reference, t, m_credited, &count);
        // The loop runs only if the count grew. Going from 1 to 2, it passes the flagged entry
        // that m_reported already holds and prints the new one.
        for (int32_t i = 0; i < m_credited->get_Count() && count > s_state.referenceCredited; ++i)
            if (m_credited->get_Item(i) && !m_reported->Contains(i))
            {
                m_reported->Add(i);
                Line("the reference run's cake " + std::to_string(i) + " (" + Hundredths(reference->GetTime(i)) +
                     " s left) credited with " + Hundredths(t) + " s on the clock");
            }
        s_state.referenceCredited = count;
    }

    // Catches a driven run that ends from outside, such as by a frame limit, and makes it fail. A
    // watching pilot is exempt, since the player may quit at any time.
    void OnApplicationQuit()
    {
        if (s_state.driving && s_state.phase != Phase::Done)
        {
            Line("the player stopped before the pilot was done");
            s_state.exitCode = 1;
        }
    }
};

// The season id an earlier session stored from the backend's answer, put in the progress store as the
// services wake (after the progress store, before the hub opens).
struct CakeRaceStoredSeason : TE::MonoBehaviour
{
    // Written to the local progress store as given, with no check of its range.
    int32_t m_seasonId;

    void Awake()
    {
        GameProgress::SetInt(rt::StringNew(CakeRaceHub::kSeasonIdKey), m_seasonId, GameProgress::kLocal);
    }
};
} // namespace cake_race_pilot

// Makes both behaviours known to the runtime by name. Fields without NotSerialized are settings
// that the level's data fills; the rest is run state. The engine's messages and the delegates'
// target methods are listed as well, so a new one needs its own row.
void RegisterCakeRacePilot(rt::Image* image)
{
    using S = cake_race_pilot::CakeRaceStoredSeason;
    rt::ClassBuilder<S, TorvoEngine::MonoBehaviour>(image, "Demo", "CakeRaceStoredSeason",
                                                    rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_seasonId)
        .TORVO_RT_METHOD(S, Awake);
    using P = cake_race_pilot::CakeRacePilot;
    rt::ClassBuilder<P, TorvoEngine::MonoBehaviour>(image, "Demo", "CakeRacePilot",
                                                    rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_bonusSeed)
        .TORVO_RT_FIELD(P, m_serverTime)
        .TORVO_RT_FIELD(P, m_speed)
        .TORVO_RT_FIELD(P, m_stepLimit)
        .TORVO_RT_FIELD(P, m_credited, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(P, m_reported, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(P, m_explosiveType)
        .TORVO_RT_FIELD(P, m_blastPart, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(P, m_blastCrate, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(P, m_weight, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(P, m_blastCellX, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(P, m_blastCellY, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(P, m_weightInReach, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(P, m_weightDistance,
               rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(P, m_launcherType)
        .TORVO_RT_FIELD(P, m_launcher, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(P, m_bomb, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(P, m_balls, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(P, m_ballDistances, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_METHOD(P, Awake)
        .TORVO_RT_METHOD(P, OnDestroy)
        .TORVO_RT_METHOD(P, Update)
        .TORVO_RT_METHOD(P, FixedUpdate)
        .TORVO_RT_METHOD(P, OnApplicationQuit)
        .TORVO_RT_METHOD(P, OnBombExploded)
        .TORVO_RT_METHOD(P, OnFirstStarted)
        .TORVO_RT_METHOD(P, OnSecondStarted)
        .TORVO_RT_METHOD(P, OnThirdStarted)
        .TORVO_RT_METHOD(P, OnHudStarted);
}

// To be read after the quit messages have gone out, because OnApplicationQuit can still turn 0
// into 1. It is also 0 if no pilot ever ran.
int32_t CakeRacePilotExitCode()
{
    return cake_race_pilot::s_state.exitCode;
}
