// The goal and completion tests' fixture on the game's test engine: a level manager with a plain mode
// object, a running vehicle placed cell by cell, text meshes that keep their text and sizes, and
// the enabled and kinematic switches recorded.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelManager.h"
#include "game/level/PropController.h"
#include "game/level/goals/GoalTrigger.h"
#include "game/level/goals/LevelHelpers.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/TextMeshHelper.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/contraption/ContraptionTypes.h"
#include "game/vehicle/parts/BasePart.h"
#include "game/vehicle/parts/PartStubs.h"
#include "platform/runtime/ClassBuilder.h"

namespace goal_tests
{
using namespace TorvoEngine;
using TorvoEngine::icall::Id;
using TorvoEngine::icall::Register;

// What the test engine remembers of one text mesh; a mesh not written yet has empty text and both
// factors at 1.
struct MeshState
{
    std::string text;
    float size = 1.0f;
    float spacing = 1.0f;
};
// The records are keyed by native object and global, because the replacement bodies are lambdas
// without captures. Prepare clears them, so no test sees an earlier one's values.
inline std::map<gametest::NativeObject*, MeshState> g_meshes;
// Reading with [] an object whose switch was not recorded gives false and adds an entry. A check
// for true therefore proves that a call was made, while a check for false also holds without one.
inline std::map<gametest::NativeObject*, bool> g_enabled;
inline std::map<gametest::NativeObject*, bool> g_kinematic;
inline std::vector<ObjectTriggeredEvent> g_goals;
inline void OnGoal(ObjectTriggeredEvent e)
{
    g_goals.push_back(e);
}

// Returns a reference into the map, adding a default state on first use. The reference stays valid
// when other meshes are added, until the map is cleared.
inline MeshState& MeshOf(TextMesh* mesh)
{
    return g_meshes[gametest::NativeOf(mesh)];
}

// The order matters: the common bodies are registered first, then the slots are emptied, then the
// replacements go in on top. Registering the common bodies last could put them back over the ones
// below.
inline void RegisterGoalBodies()
{
    // The test engine's own bodies first: suites before this one may have replaced some of them.
    gametest::RegisterTestBodies();
    // Emptying the slots makes sure that no pointer stored in them by an earlier suite outlasts
    // this point.
    for (auto& slot : TorvoEngine::icall::g_slots)
        slot.store(nullptr);
    gametest::ReplaceBody<Id::TextMesh_get_text>([](TextMesh* m) -> rt::String*
                                                 { return rt::StringNew(MeshOf(m).text.c_str()); });
    gametest::ReplaceBody<Id::TextMesh_set_text>([](TextMesh* m, rt::String* t)
                                                 { MeshOf(m).text = rt::StringToUtf8(t); });
    gametest::ReplaceBody<Id::TextMesh_get_characterSize>([](TextMesh* m) -> float
                                                          { return MeshOf(m).size; });
    gametest::ReplaceBody<Id::TextMesh_set_characterSize>([](TextMesh* m, float v) { MeshOf(m).size = v; });
    gametest::ReplaceBody<Id::TextMesh_get_lineSpacing>([](TextMesh* m) -> float
                                                        { return MeshOf(m).spacing; });
    gametest::ReplaceBody<Id::TextMesh_set_lineSpacing>([](TextMesh* m, float v) { MeshOf(m).spacing = v; });
    // Messages sent upwards are swallowed, so a test cannot observe them through this body.
    gametest::ReplaceBody<Id::GameObject_SendMessageUpwards>(
        [](GameObject*, rt::String*, rt::Object*, SendMessageOptions) {});
    gametest::ReplaceBody<Id::Behaviour_set_enabled>([](Behaviour* b, bool on)
                                                     { g_enabled[gametest::NativeOf(b)] = on; });
    // Shares the map with the behaviours' switch; the key is the component itself, so a collider
    // and a helper on one object keep separate entries.
    gametest::ReplaceBody<Id::Collider_set_enabled>([](Collider* c, int32_t on)
                                                    { g_enabled[gametest::NativeOf(c)] = on != 0; });
    // The tag is read from the native object at each call, so a test changes it by writing that
    // field, even between two entries.
    gametest::ReplaceBody<Id::GameObject_get_tag>(
        [](GameObject* g) -> rt::String* { return rt::StringNew(gametest::NativeOf(g)->tag.c_str()); });
    // Writes the given value straight into the object's position, with no parent offset applied.
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
        [](Transform* t, Vector3* v) { gametest::NativeOf(t->get_gameObject())->position = *v; });
    gametest::ReplaceBody<Id::Application_get_isPlaying>([]() -> bool { return true; });
    gametest::ReplaceBody<Id::Debug_get_isDebugBuild>([]() -> bool { return false; });
    // Any layer name gives 8 and setting a layer does nothing, so these tests say nothing about
    // layers.
    gametest::ReplaceBody<Id::LayerMask_NameToLayer>([](rt::String*) -> int32_t { return 8; });
    gametest::ReplaceBody<Id::GameObject_set_layer>([](GameObject*, int32_t) {});
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localRotation>([](Transform*, Quaternion*) {});
    // Any angle and axis give the identity rotation, so results that depend on a turn cannot be
    // checked with this fixture.
    gametest::ReplaceBody<Id::Quaternion_INTERNAL_CALL_AngleAxis>(
        [](float, Vector3*, Quaternion* out) {
            *out = Quaternion{0, 0, 0, 1};
        });
    gametest::ReplaceBody<Id::Rigidbody_set_isKinematic>([](Rigidbody* r, int32_t on)
                                                         { g_kinematic[gametest::NativeOf(r)] = on; });
}

// Builds a small level for each test: progress, level manager, mode, running vehicle and goal,
// linked to each other by hand. Tests add parts with Put and joints with Join, then call
// Components when the groups must be current.
class GoalTest : public testing::Test
{
protected:
    void SetUp() override
    {
        try
        {
            // The work sits in Prepare so that a script exception anywhere in it is reported as a
            // failure here.
            Prepare();
        }
        catch (const rt::ManagedException& e)
        {
            FAIL() << rt::ClassGetFullName(e.GetClass()) << ": " << e.Message();
        }
    }
    void Prepare()
    {
        gametest::FreshProgressFolder();
        // The bodies must be in place before the first object is created, because creation and
        // Awake already run against the test engine.
        RegisterGoalBodies();
        g_meshes.clear();
        g_enabled.clear();
        g_kinematic.clear();
        g_goals.clear();
        gametest::LogLines().clear();
        EventManager::AddListener<ObjectTriggeredEvent>(
            EventManager::Handler<ObjectTriggeredEvent, &OnGoal>(nullptr));
        m_progress = gametest::Create<GameProgress>();
        m_progress->Awake();
        m_level = gametest::Create<LevelManager>();
        m_mode = rt::NewObject<LevelGameMode>();
        // The mode is set on the level before Initialize, and the vehicle is given to the mode
        // only after its own Awake.
        m_level->m_gameMode = m_mode;
        m_mode->Initialize(m_level);
        m_running = gametest::Create<Contraption>();
        m_running->Awake();
        m_mode->m_contraptionRunning = m_running;
        m_goal = gametest::Create<GoalTrigger>();
        // The goal gets its level directly, so no test depends on finding the manager in a scene.
        m_goal->m_levelManager = m_level;
    }
    void TearDown() override
    {
        EventManager::RemoveListener<ObjectTriggeredEvent>(
            EventManager::Handler<ObjectTriggeredEvent, &OnGoal>(nullptr));
        // The mode and the progress are closed while the engine still has their objects; the
        // engine is reset next and the bodies are put back last, ready for the next suite.
        m_mode->Shutdown();
        m_progress->OnDestroy();
        gametest::ResetEngine();
        gametest::PutBackBodies();
    }
    // Places a part of the type in a cell and puts its object at the same coordinates, so Put(3,
    // 0, 5) stands at x = 3, y = 0. Distances between parts thus follow from their cells until At
    // moves one.
    BasePart* Put(int32_t x, int32_t y, int32_t type)
    {
        auto* part = gametest::Create<BasePart>();
        part->m_partType = type;
        part->m_connectionRule = 1;
        // The cell is expected to be free: a result other than null fails the test.
        EXPECT_EQ(m_running->PlacePart(x, y, part, false), nullptr);
        At(part, static_cast<float>(x), static_cast<float>(y));
        return part;
    }
    // Runs a step and reports a script exception by its class and message.
    template <class F> static void Checked(F step)
    {
        // An ASSERT inside the step leaves just the step, and the failure reported below leaves
        // just Checked; statements after Checked in the test body still run.
        try
        {
            step();
        }
        catch (const rt::ManagedException& e)
        {
            FAIL() << rt::ClassGetFullName(e.GetClass()) << ": " << e.Message();
        }
    }
    // Moves the object without touching the vehicle's cells or joints, so a part can be shifted
    // while its group stays the same.
    static void At(Component* c, float x, float y)
    {
        gametest::NativeOf(c->get_gameObject())->position = {x, y, 0};
    }
    // Adds the joint to the vehicle's list and no more; the groups take it into account once a
    // component rebuild has run.
    void Join(BasePart* a, BasePart* b)
    {
        m_running->m_jointConnections->Add(JointConnectionStruct::Make(a, b, gametest::Create<GlueVisual>()));
    }
    // The entering part's own collider: a collider on the part's object.
    static Collider* ColliderOf(BasePart* part)
    {
        return static_cast<Collider*>(gametest::AddSibling(part, rt::ClassOf<BoxCollider>()));
    }
    // Starts and completes the grouping in one go. Call it after the last Put or Join and before
    // reading assigned indices, which come from this computation.
    void Components()
    {
        m_running->StartComponentRebuild();
        m_running->FinishComponentRebuild();
    }

    GameProgress* m_progress = nullptr;
    LevelManager* m_level = nullptr;
    // A test may put another mode here, as long as it shuts the old one down first; TearDown shuts
    // down whichever is set.
    LevelGameMode* m_mode = nullptr;
    Contraption* m_running = nullptr;
    GoalTrigger* m_goal = nullptr;
};

} // namespace goal_tests
