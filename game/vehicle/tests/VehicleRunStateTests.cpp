// The vehicle around a run, on the player's physics and object model: freezing stores every body's
// velocity and unfreezing gives it back, a clone keeps the active flags of its whole hierarchy, the
// hierarchy switch overwrites them, and the level mode's running state clones the vehicle being built,
// hides it, assembles the copy and saves exactly one unit per part, which reads back through the
// hashed layout name. Glue makes every recorded joint unbreakable at assembly.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/utilities/ApplicationFolders.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/PlayerInterface.h"
#include "engine/objects/TagManager.h"
#include "engine/physics/PhysicsClasses.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Joints.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/core/GameProgress.h"
#include "game/core/SecureKeyValueStore.h"
#include "game/flow/GameDataFiles.h"
#include "game/flow/GameSession.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelStates.h"
#include "game/ui/GameData.h"
#include "game/vehicle/PartFactory.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/level/DefaultLevelMode.h"
#include "game/vehicle/parts/BasePart.h"
#include "game/vehicle/parts/PartStubs.h"
#include "game/vehicle/tests/PhysicsRunWorld.h"

namespace vehicle_run_state
{
namespace TE = TorvoEngine;

using game_test::kSimulateSlot;

// A scene with time and physics managers, the vehicle's tag and the tags a level scene defines, the frame
// clock, and the persistent folder in a fresh temporary folder with the progress store forgotten.
struct RunWorld : game_test::PhysicsRunWorld
{
    std::filesystem::path folder;

    RunWorld() : PhysicsRunWorld({"Contraption", "Level", "PreviewTarget", "RunObject"})
    {
        // mkdtemp writes the chosen suffix over the six X characters, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/vehicle-run-XXXXXX";
        folder = mkdtemp(pattern);
        // The variable is set before the folder reset, and the store's path is built from the same
        // folder, so everything a test persists lands in a directory no other test shares.
        setenv("TORVO_APP_ROOT", folder.c_str(), 1);
        ResetApplicationFoldersForTests();
        GameProgress::s_instance = nullptr;
        GameProgress::s_store = rt::NewObject<SecureKeyValueStore>(
            rt::StringNew((folder / "progress.dat").c_str()), true, rt::StringNew("run"));
        // A fixed seed makes the engine's random draws the same each time a test is run.
        TE::Random::InitState(57);
    }
    // This body runs before the base class takes the physics world down. The statics are cleared
    // first, so the next test can't pick up a store whose file has gone with the folder.
    ~RunWorld()
    {
        GameProgress::s_instance = nullptr;
        GameProgress::s_store = nullptr;
        unsetenv("TORVO_APP_ROOT");
        ResetApplicationFoldersForTests();
        std::filesystem::remove_all(folder);
    }

    void Frame()
    {
        // The clock moves first, then the physics slot runs, then the delayed calls. Tests that
        // expect an object to be gone after Object::Destroy or a state change call Frame once
        // before they look, because a destroy is not complete at the moment of the call.
        clock.Advance();
        CallPlayerLoopHook(kSimulateSlot);
        GetDelayedCallManagerPtr()->Update(kRunDynamicFrameRate);
    }
};

// A driver between two frames on row 0, and a frame under the driver; parts active and placed.
Contraption* MakeVehicle(std::vector<BasePart*>* parts)
{
    Contraption* vehicle = PartFactory::CreateVehiclePrefab();
    // Each row is x, y and part type. The tests rely on this order through the returned vector:
    // parts[0] is the driver (type 10) at (0, 0), parts[1] and parts[2] are the frames at (-1, 0)
    // and (1, 0), and parts[3] is the frame below at (0, -1).
    const int32_t cells[][3] = {{0, 0, 10}, {-1, 0, 5}, {1, 0, 5}, {0, -1, 5}};
    for (const auto& c : cells)
    {
        BasePart* part = PartFactory::CreatePartTemplate(c[2]);
        // Every part starts active. The clone test depends on this: it switches two objects off
        // itself and expects to find exactly two inactive ones.
        part->get_gameObject()->SetActive(true);
        vehicle->PlacePart(c[0], c[1], part, false);
        parts->push_back(part);
    }
    return vehicle;
}

std::vector<TE::Rigidbody*> Bodies(Contraption* vehicle)
{
    // The search starts at the vehicle's own object, so its root body comes first and the parts'
    // bodies follow; the freeze test reads index 1 as a part. A null result gives an empty vector.
    std::vector<TE::Rigidbody*> bodies;
    rt::Array<TE::Rigidbody*>* found = vehicle->GetComponentsInChildren<TE::Rigidbody>();
    for (int32_t i = 0; found != nullptr && i < found->Length(); ++i)
        bodies.push_back((*found)[i]);
    return bodies;
}

void Discard(TE::Object* object)
{
    // The implicit conversion is false for null and for an object already destroyed, so either may
    // be passed. DestroyImmediate takes effect at once, with no Frame needed, which keeps objects
    // from reaching the next test.
    if (TE::Object::op_Implicit(object))
        TE::Object::DestroyImmediate(object);
}

TEST(VehicleRunState, FreezeStoresEveryVelocityAndUnfreezeGivesItBack)
{
    RunWorld world;
    std::vector<BasePart*> parts;
    Contraption* vehicle = MakeVehicle(&parts);
    vehicle->AssembleForRun();
    // The bodies need real speed before the freeze. If all were still at rest, an Unfreeze that
    // restored nothing but zeros would pass the comparison below.
    for (int32_t i = 0; i < 10; ++i)
        world.Frame();

    std::vector<TE::Rigidbody*> bodies = Bodies(vehicle);
    // This has to be an ASSERT, because before[1] is read a few lines on and would be out of range
    // with fewer than two bodies.
    ASSERT_EQ(bodies.size(), 5u) << "the root and four parts";
    std::vector<TE::Vector3> before;
    for (TE::Rigidbody* body : bodies)
        before.push_back(body->get_velocity());
    EXPECT_LT(before[1].y, -0.5f) << "the parts fall under gravity";

    // The velocities were copied into the local vector before this call, as a kinematic body no
    // longer gives them. Freeze is expected to store one entry per body, root included, so five.
    vehicle->Freeze();
    EXPECT_FALSE(vehicle->m_isRunning);
    EXPECT_EQ(vehicle->m_savedVelocities->get_Count(), 5);
    for (TE::Rigidbody* body : bodies)
        EXPECT_TRUE(body->get_isKinematic());

    // A body that woke while the vehicle was frozen has nothing stored: it keeps its own velocity.
    auto* late = rt::NewObject<TE::GameObject>(rt::StringNew("Late"));
    // The body joins the hierarchy after Freeze, so Unfreeze meets it among the children without a
    // stored entry. It sits ten units away with gravity off, so nothing but Unfreeze should change
    // its speed.
    late->get_transform()->set_parent(vehicle->get_transform());
    late->get_transform()->set_position(TE::Vector3{10, 0, 0});
    auto* lateBody = late->AddComponent<TE::Rigidbody>();
    lateBody->set_useGravity(false);
    lateBody->set_velocity(TE::Vector3{0, 3, 0});

    // No Frame runs between this call and the checks, so gravity has no step in which to alter the
    // restored velocities.
    vehicle->Unfreeze();
    EXPECT_TRUE(vehicle->m_isRunning);
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        EXPECT_FALSE(bodies[i]->get_isKinematic()) << i;
        const TE::Vector3 v = bodies[i]->get_velocity();
        EXPECT_FLOAT_EQ(v.x, before[i].x) << i;
        EXPECT_FLOAT_EQ(v.y, before[i].y) << i;
        EXPECT_FLOAT_EQ(v.z, before[i].z) << i;
    }
    EXPECT_FALSE(lateBody->get_isKinematic());
    // If a missing entry were treated as a stored zero, this would read 0 and not 3.
    EXPECT_FLOAT_EQ(lateBody->get_velocity().y, 3.0f);
    Discard(vehicle->get_gameObject());
}

TEST(VehicleRunState, ACloneKeepsInactiveChildrenAndTheHierarchySwitchOverwritesThem)
{
    RunWorld world;
    std::vector<BasePart*> parts;
    Contraption* vehicle = MakeVehicle(&parts);
    // Two kinds of inactive object are set up: a child hidden inside an active part, and a whole
    // part switched off. Copying only the parts' flags would miss the first.
    auto* hidden = rt::NewObject<TE::GameObject>(rt::StringNew("Hidden"));
    hidden->get_transform()->set_parent(parts[1]->get_transform());
    hidden->SetActive(false);
    parts[3]->get_gameObject()->SetActive(false);

    Contraption* copy = vehicle->Clone();
    ASSERT_TRUE(TE::Object::op_Implicit(copy));
    ASSERT_NE(copy, vehicle);
    // Walk both hierarchies side by side: every object has its source's own flag.
    std::vector<std::pair<TE::Transform*, TE::Transform*>> pending{
        {vehicle->get_transform(), copy->get_transform()}};
    int32_t inactive = 0, visited = 0;
    while (!pending.empty())
    {
        // The structured binding copies the pair, so a and b remain valid after pop_back removes
        // the element.
        auto [a, b] = pending.back();
        pending.pop_back();
        ++visited;
        // The loop below uses the source's child count to index both sides, so a differing count
        // must stop the test here.
        ASSERT_EQ(a->get_childCount(), b->get_childCount());
        EXPECT_EQ(a->get_gameObject()->get_activeSelf(), b->get_gameObject()->get_activeSelf())
            << rt::StringToUtf8(a->get_gameObject()->get_name());
        inactive += b->get_gameObject()->get_activeSelf() ? 0 : 1;
        for (int32_t i = 0; i < a->get_childCount(); ++i)
            pending.push_back({a->GetChild(i), b->GetChild(i)});
    }
    // The root, four parts and the hidden child make six; the bound is a minimum because part
    // templates may bring children of their own.
    EXPECT_GE(visited, 6);
    // activeSelf is an object's own flag and ignores its parents, so children below the
    // switched-off part don't add to the count. That leaves the hidden child and parts[3].
    EXPECT_EQ(inactive, 2);

    copy->SetHierarchyActive(false);
    EXPECT_FALSE(copy->get_gameObject()->get_activeSelf());
    // Calling SetActive on the root alone would leave the hidden child and the fourth part off.
    // The walk below expects every object's own flag to be on, so the earlier per-object state is
    // lost by design of this call.
    copy->SetHierarchyActive(true);
    std::vector<TE::Transform*> all{copy->get_transform()};
    // The vector grows while it is walked. An index survives the reallocation that push_back can
    // cause; an iterator or a range-based for would not.
    for (size_t i = 0; i < all.size(); ++i)
    {
        EXPECT_TRUE(all[i]->get_gameObject()->get_activeSelf())
            << rt::StringToUtf8(all[i]->get_gameObject()->get_name());
        for (int32_t c = 0; c < all[i]->get_childCount(); ++c)
            all.push_back(all[i]->GetChild(c));
    }
    EXPECT_EQ(all.size(), static_cast<size_t>(visited));
    Discard(copy->get_gameObject());
    Discard(vehicle->get_gameObject());
}

// The level of a run: a level manager and a session on inactive objects (no start-up of their own),
// the default mode holding the vehicle being built.
struct RunLevel
{
    // The holder carries the session and the level manager as components, so destroying it removes
    // both. The mode is a separate object and is not covered by that.
    TE::GameObject* holder = nullptr;
    LevelManager* level = nullptr;
    GameSession* session = nullptr;
    DefaultLevelMode* mode = nullptr;

    explicit RunLevel(Contraption* proto)
    {
        holder = rt::NewObject<TE::GameObject>(rt::StringNew("LevelHolder"));
        // The holder has to be inactive before the first AddComponent, since adding a component to
        // an active object would start it up right away.
        holder->SetActive(false);
        session = holder->AddComponent<GameSession>();
        session->m_mode = 4;
        session->m_currentLevelName = rt::StringNew("drop");
        Singleton<GameSession>::s_instance = session;
        level = holder->AddComponent<LevelManager>();
        mode = rt::NewObject<DefaultLevelMode>();
        // Level and mode are linked in both directions before the mode is given its vehicle, and
        // the Building state is set last, once the mode has both.
        level->m_gameMode = mode;
        mode->Initialize(level);
        mode->set_ContraptionProto(proto);
        level->set_GameState(LevelState::Building);
    }
    ~RunLevel()
    {
        // The mode is shut down while its level still exists. The tests discard the vehicle before
        // this destructor runs, so at this point the vehicle it was given is already destroyed.
        mode->Shutdown();
        Singleton<GameSession>::s_instance = nullptr;
        Discard(holder);
    }
};

// Runs a step and reports a script exception by its class and message.
template <class F> void Checked(F step)
{
    // FAIL returns from Checked only, and an ASSERT inside the step leaves only the step. The test
    // body therefore continues to its own Discard in either case. Other exception types pass
    // through.
    try
    {
        step();
    }
    catch (const rt::ManagedException& e)
    {
        FAIL() << rt::ClassGetFullName(e.GetClass()) << ": " << e.Message();
    }
}

std::set<std::pair<int32_t, int32_t>> CellsOf(ContraptionDataset* dataset, int32_t* units)
{
    // A set merges equal cells, so the number of units is returned separately: two units on one
    // cell give a count of 2 but a single entry. The dataset must not be null.
    std::set<std::pair<int32_t, int32_t>> cells;
    rt::List<ContraptionDatasetUnit*>* list = dataset->get_Units();
    *units = list->get_Count();
    for (int32_t i = 0; i < list->get_Count(); ++i)
        cells.insert({list->get_Item(i)->x, list->get_Item(i)->y});
    return cells;
}

void RunAndRestore(RunWorld& world, Contraption* vehicle, std::vector<BasePart*>& parts, RunLevel& run);

TEST(VehicleRunState, RunningClonesHidesAssemblesAndSavesOneUnitPerPartThenBuildingRestores)
{
    RunWorld world;
    std::vector<BasePart*> parts;
    Contraption* vehicle = MakeVehicle(&parts);
    RunLevel run(vehicle);
    Checked([&] { RunAndRestore(world, vehicle, parts, run); });
    Discard(vehicle->get_gameObject());
}

void RunAndRestore(RunWorld& world, Contraption* vehicle, std::vector<BasePart*>& parts, RunLevel& run)
{
    // The whole transition happens inside this call. The checks below follow without a Frame, so
    // clone, assembly and saving must all be finished when it returns.
    run.level->SetGameState(LevelState::Running);
    ASSERT_EQ(run.level->get_GameState(), LevelState::Running);
    Contraption* running = run.level->get_ContraptionRunning();
    ASSERT_TRUE(TE::Object::op_Implicit(running));
    EXPECT_NE(running, vehicle);
    EXPECT_FALSE(vehicle->get_gameObject()->get_activeSelf()) << "the vehicle being built is hidden";
    EXPECT_TRUE(running->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(running->m_isRunning);
    EXPECT_EQ(running->get_Parts()->get_Count(), 4);

    int32_t units = 0;
    const auto inMemory = CellsOf(running->get_Dataset(), &units);
    EXPECT_EQ(units, 4) << "one unit per part";
    int32_t saved = 0;
    // Reading through the mode's own key checks that the run saved under the same name a later
    // load would ask for.
    const auto readBack = CellsOf(Contraption::LoadLayoutFile(run.mode->GetLayoutKey()), &saved);
    EXPECT_EQ(saved, 4) << "the saved layout has one unit per part";
    EXPECT_EQ(readBack, (std::set<std::pair<int32_t, int32_t>>{{0, 0}, {-1, 0}, {1, 0}, {0, -1}}));
    EXPECT_TRUE(run.mode->HasSavedLayout(run.mode->get_Slot()));

    // The game object is fetched while the copy is alive, because it can't be asked for through
    // the component once that is destroyed.
    TE::GameObject* runningObject = running->get_gameObject();
    run.level->SetGameState(LevelState::Building);
    world.Frame();
    EXPECT_EQ(run.level->get_ContraptionRunning(), nullptr);
    EXPECT_TRUE(TE::Object::RtIsNull(runningObject)) << "the running copy is gone";
    EXPECT_TRUE(vehicle->get_gameObject()->get_activeSelf());
    for (BasePart* part : parts)
        EXPECT_TRUE(part->get_gameObject()->get_activeSelf());

    // A second run assembles a fresh copy: again one unit per part.
    run.level->SetGameState(LevelState::Running);
    running = run.level->get_ContraptionRunning();
    ASSERT_TRUE(TE::Object::op_Implicit(running));
    // The second save must replace the first. If it added to the stored layout, this would count 8
    // units.
    CellsOf(Contraption::LoadLayoutFile(run.mode->GetLayoutKey()), &saved);
    EXPECT_EQ(saved, 4);
    run.level->SetGameState(LevelState::Building);
    world.Frame();
}

// A part taken off the vehicle being built and destroyed in the frame the run starts is not in the
// running copy: the copy holds exactly the parts the vehicle lists.
TEST(VehicleRunState, APartDestroyedInTheFrameTheRunStartsIsNotCopied)
{
    RunWorld world;
    std::vector<BasePart*> parts;
    Contraption* vehicle = MakeVehicle(&parts);
    RunLevel run(vehicle);
    Checked(
        [&]
        {
            vehicle->RemovePartAt(parts[3]->m_coordX, parts[3]->m_coordY);
            // Destroy is deferred, so the object still exists when the run starts two calls later
            // in the same frame. Only its removal from the vehicle's list by RemovePartAt marks it
            // as gone.
            TE::Object::Destroy(parts[3]->get_gameObject());
            run.level->SetGameState(LevelState::Running);
            Contraption* running = run.level->get_ContraptionRunning();
            ASSERT_TRUE(TE::Object::op_Implicit(running));
            EXPECT_EQ(running->get_Parts()->get_Count(), 3);
            // Passing true includes inactive objects, so a fourth part that was copied but
            // switched off would be found as well.
            EXPECT_EQ(running->GetComponentsInChildren<BasePart>(true)->Length(), 3);
            int32_t units = 0;
            const auto cells = CellsOf(running->get_Dataset(), &units);
            EXPECT_EQ(cells, (std::set<std::pair<int32_t, int32_t>>{{0, 0}, {-1, 0}, {1, 0}}));
            run.level->SetGameState(LevelState::Building);
            world.Frame();
        });
    Discard(vehicle->get_gameObject());
}

// The play button starts the run even when the layout cannot be written (a file stands where the
// layout folder goes).
TEST(VehicleRunState, TheRunStartsWhenItsLayoutCannotBeSaved)
{
    RunWorld world;
    std::vector<BasePart*> parts;
    Contraption* vehicle = MakeVehicle(&parts);
    RunLevel run(vehicle);
    const std::filesystem::path blocked = rt::StringToUtf8(GameDataFiles::LayoutFolder());
    // Only the parents are created, which leaves the last path element free for the file that
    // blocks the folder.
    std::filesystem::create_directories(blocked.parent_path());
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before the run starts.
    std::ofstream(blocked) << "not a folder";
    Checked(
        [&]
        {
            run.level->SetGameState(LevelState::Running);
            EXPECT_EQ(run.level->get_GameState(), LevelState::Running);
            Contraption* running = run.level->get_ContraptionRunning();
            ASSERT_TRUE(TE::Object::op_Implicit(running));
            EXPECT_TRUE(running->m_isRunning);
            EXPECT_EQ(running->get_Parts()->get_Count(), 4);
            EXPECT_TRUE(std::filesystem::is_regular_file(blocked)) << "the file is left as it is";
            run.level->SetGameState(LevelState::Building);
            world.Frame();
        });
    Discard(vehicle->get_gameObject());
}

// A level built around a part of type 36 or 42 has its run follow that part instead of the driver.
TEST(VehicleRunState, TheRunFollowsThePartOfTypeThirtySixOrFortyTwoOnLevelsThatRequireIt)
{
    RunWorld world;
    std::vector<BasePart*> parts;
    Contraption* vehicle = MakeVehicle(&parts);
    for (int32_t type : {36, 42})
    {
        BasePart* part = PartFactory::CreatePartTemplate(type);
        part->get_gameObject()->SetActive(true);
        // The two parts go on either side of the frame under the driver, at (-1, -1) and (1, -1).
        // The vehicle carries both in every case, so only the level's offered types can change the
        // focus.
        vehicle->PlacePart(type == 36 ? -1 : 1, -1, part, false);
    }
    RunLevel run(vehicle);
    // With neither type offered the focus falls back to the driver, type 10. The last case lists
    // 42 before 36 and still expects 36, so the choice goes by type and not by list order.
    struct Case
    {
        const char* name;
        std::vector<int32_t> offered; // the part types the level offers
        int32_t focus;
    } cases[] = {
        {"neither", {5}, 10},
        {"type 36", {36}, 36},
        {"type 42", {42}, 42},
        {"both: type 36", {42, 36}, 36},
    };
    for (const Case& c : cases)
        Checked(
            [&]
            {
                SCOPED_TRACE(c.name);
                // The level is shared by all cases. Without the clear, the third case would still
                // hold type 36 from the second and would focus on 36 where 42 is expected.
                run.level->m_partCounts->Clear();
                for (int32_t type : c.offered)
                {
                    auto* count = rt::NewObject<PartCount>();
                    count->m_partType = type;
                    count->m_count = 1;
                    run.level->m_partCounts->Add(count);
                }
                run.level->SetGameState(LevelState::Running);
                Contraption* running = run.level->get_ContraptionRunning();
                ASSERT_TRUE(TE::Object::op_Implicit(running));
                ASSERT_TRUE(TE::Object::op_Implicit(running->m_focusPart));
                EXPECT_EQ(running->m_focusPart->m_partType, c.focus);
                // The focus must point into the copy. The hidden vehicle has a part of the same
                // type, which the type check alone could not tell apart.
                EXPECT_TRUE(running->get_Parts()->Contains(running->m_focusPart))
                    << "a part of the running copy";
                run.level->SetGameState(LevelState::Building);
                world.Frame();
            });
    Discard(vehicle->get_gameObject());
}

void GlueRun(RunWorld& world, Contraption* vehicle, RunLevel& run, bool glue, bool unbreakable);

TEST(VehicleRunState, GlueTakenOffTheVehicleBeingBuiltMakesEveryJointOfTheRunUnbreakable)
{
    RunWorld world;
    std::vector<BasePart*> parts;
    Contraption* vehicle = MakeVehicle(&parts);
    RunLevel run(vehicle);

    struct Case
    {
        bool glue;
        bool unbreakable;
    };
    // Both cases use the same vehicle and level, and the unglued one comes first, so its joints
    // are checked before any glue has been applied.
    for (const Case c : {Case{false, false}, Case{true, true}})
        Checked([&] { GlueRun(world, vehicle, run, c.glue, c.unbreakable); });
    Discard(vehicle->get_gameObject());
}

void GlueRun(RunWorld& world, Contraption* vehicle, RunLevel& run, bool glue, bool unbreakable)
{
    const struct
    {
        bool glue, unbreakable;
    } c{glue, unbreakable};
    {
        if (c.glue)
            vehicle->ApplyGlue(2);
        run.level->SetGameState(LevelState::Running);
        Contraption* running = run.level->get_ContraptionRunning();
        ASSERT_TRUE(TE::Object::op_Implicit(running));
        // With no recorded joints the loop below would check nothing and the case would pass
        // empty.
        ASSERT_GT(running->m_jointConnections->get_Count(), 0);
        for (int32_t i = 0; i < running->m_jointConnections->get_Count(); ++i)
        {
            auto* joint = rt::As<TE::Joint>(running->m_jointConnections->get_Item(i)->joint);
            ASSERT_TRUE(TE::Object::op_Implicit(joint));
            // An infinite break force is how the physics engine expresses a joint that can't
            // break; an unglued joint has to have a finite one.
            EXPECT_EQ(std::isinf(joint->get_breakForce()), c.unbreakable)
                << "glue " << c.glue << " joint " << i;
        }
        EXPECT_EQ(running->get_GlueEnabled(), c.glue) << "the copy keeps the glue for the run";
        EXPECT_FALSE(vehicle->get_GlueEnabled()) << "the vehicle being built gives it up";
        EXPECT_EQ(run.level->m_gluedNoticeCount, c.glue ? 1 : 0) << "the frames carried the glue";
        run.level->SetGameState(LevelState::Building);
        world.Frame();
    }
}
int32_t ChildrenNamed(TE::Transform* t, const char* name)
{
    // Only direct children count and the whole name must match, so an instance with a suffix added
    // to its name, or one nested deeper, is not included.
    int32_t n = 0;
    for (int32_t i = 0; i < t->get_childCount(); ++i)
        n += rt::StringToUtf8(t->GetChild(i)->get_gameObject()->get_name()) == name ? 1 : 0;
    return n;
}

TEST(VehicleRunState, PowerUpsSwitchOnceAndTheirVisualsComeAndGo)
{
    RunWorld world;
    std::vector<BasePart*> parts;
    Contraption* vehicle = MakeVehicle(&parts);
    BasePart* driver = parts[0];
    BasePart* engine = parts[1];
    // A non-zero engine power is what makes this frame count as an engine part. parts[2] has the
    // same type but keeps its template value, and gets no visual.
    engine->m_enginePower = 1.0f;
    auto* effect = rt::NewObject<TE::GameObject>(rt::StringNew("BoostFx"));
    Contraption::s_boostEffectPrefab = effect;

    vehicle->SetBoostEnabled(true);
    EXPECT_FLOAT_EQ(vehicle->m_powerFactor, GameData::kDefaultBoostFactor);
    EXPECT_EQ(ChildrenNamed(engine->get_transform(), "BoostFx"), 1);
    EXPECT_EQ(ChildrenNamed(parts[2]->get_transform(), "BoostFx"), 0) << "only engine parts";
    // Boost is already on, so both the vehicle-wide call and the direct attach have to notice the
    // existing visual; otherwise the count would rise to 2 or 3.
    vehicle->ApplyBoost();
    Contraption::AttachBoostEffect(engine->get_gameObject());
    EXPECT_EQ(ChildrenNamed(engine->get_transform(), "BoostFx"), 1) << "one visual per part";
    BasePart* placed = PartFactory::CreatePartTemplate(5);
    // The power is set before PlacePart, since the visual is expected as soon as the part is
    // placed on a boosted vehicle.
    placed->m_enginePower = 1.0f;
    placed->get_gameObject()->SetActive(true);
    vehicle->PlacePart(2, 0, placed, false);
    EXPECT_EQ(ChildrenNamed(placed->get_transform(), "BoostFx"), 1) << "a part placed while boosted";
    vehicle->SetBoostEnabled(false);
    world.Frame();
    EXPECT_FLOAT_EQ(vehicle->m_powerFactor, 1.0f);
    EXPECT_EQ(ChildrenNamed(engine->get_transform(), "BoostFx"), 0);
    EXPECT_EQ(ChildrenNamed(placed->get_transform(), "BoostFx"), 0);
    // The factor is written by hand while boost is off, so RemoveBoost has to reset it to 1.0
    // whatever value it finds.
    vehicle->m_powerFactor = 1.25f;
    vehicle->RemoveBoost();
    EXPECT_FLOAT_EQ(vehicle->m_powerFactor, 1.0f) << "off always means 1.0";
    // The game data's boost visual comes first.
    auto* data = rt::NewObject<TE::GameObject>(rt::StringNew("Data"))->AddComponent<GameData>();
    data->m_boostFactor = 2.0f;
    data->m_boostEffectPrefab = rt::NewObject<TE::GameObject>(rt::StringNew("GameBoostFx"));
    // The static prefab is still set here, so both sources are available and the checks show which
    // one is used.
    GameBehaviour::s_gameData = data;
    vehicle->SetBoostEnabled(true);
    EXPECT_EQ(ChildrenNamed(engine->get_transform(), "GameBoostFx"), 1);
    EXPECT_EQ(ChildrenNamed(engine->get_transform(), "BoostFx"), 0);
    vehicle->SetBoostEnabled(false);
    world.Frame();
    EXPECT_EQ(ChildrenNamed(engine->get_transform(), "GameBoostFx"), 0);
    // The static pointer is cleared before the object behind it is destroyed, so no later call can
    // reach dead game data.
    GameBehaviour::s_gameData = nullptr;
    Discard(data->m_boostEffectPrefab);
    Discard(data->get_gameObject());

    vehicle->SetCoreComponentEnabled(true);
    EXPECT_TRUE(TE::Object::op_Implicit(driver->GetComponent<CorePowerUp>()));
    EXPECT_FALSE(TE::Object::op_Implicit(engine->GetComponent<CorePowerUp>()));
    vehicle->SetCoreComponentEnabled(false);
    world.Frame();
    EXPECT_FALSE(TE::Object::op_Implicit(driver->GetComponent<CorePowerUp>()));

    auto* face = rt::NewObject<TE::GameObject>(rt::StringNew(Contraption::kCoreAttachmentChild));
    // The attachment is mounted on the driver's child that carries this constant's name, not on
    // the driver itself, so the child has to exist before the attachment is enabled.
    face->get_transform()->set_parent(driver->get_transform());
    vehicle->m_attachmentPrefab = rt::NewObject<TE::GameObject>(rt::StringNew("Attachment"));
    vehicle->SetCoreAttachmentEnabled(true);
    // The pointer is kept to show two things later: that an update reuses this instance, and that
    // switching off destroys it as well as clearing the vehicle's field.
    TE::GameObject* instance = vehicle->m_attachmentInstance;
    ASSERT_TRUE(TE::Object::op_Implicit(instance));
    EXPECT_EQ(instance->get_transform()->get_parent(), face->get_transform());
    vehicle->UpdateCoreAttachment();
    EXPECT_EQ(vehicle->m_attachmentInstance, instance) << "one instance for the vehicle";
    vehicle->SetCoreAttachmentEnabled(false);
    world.Frame();
    EXPECT_TRUE(TE::Object::RtIsNull(instance));
    EXPECT_TRUE(TE::Object::RtIsNull(vehicle->m_attachmentInstance));

    Contraption::s_boostEffectPrefab = nullptr;
    Discard(effect);
    Discard(vehicle->m_attachmentPrefab);
    Discard(vehicle->get_gameObject());
}
} // namespace vehicle_run_state
