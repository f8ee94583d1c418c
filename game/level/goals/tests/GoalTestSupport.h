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

struct MeshState
{
    std::string text;
    float size = 1.0f;
    float spacing = 1.0f;
};
inline std::map<gametest::NativeObject*, MeshState> g_meshes;
inline std::map<gametest::NativeObject*, bool> g_enabled;
inline std::map<gametest::NativeObject*, bool> g_kinematic;
inline std::vector<ObjectTriggeredEvent> g_goals;
inline void OnGoal(ObjectTriggeredEvent e)
{
    g_goals.push_back(e);
}

inline MeshState& MeshOf(TextMesh* mesh)
{
    return g_meshes[gametest::NativeOf(mesh)];
}

inline std::vector<std::pair<const char*, const void*>> g_overridden;
template <Id I> void Override(TorvoEngine::icall::FnPtr<I> body)
{
    const char* name = TorvoEngine::icall::Traits<I>::kName;
    g_overridden.push_back({name, rt::LookupInternalCall(name)});
    Register<I>(body);
    TorvoEngine::icall::g_slots[static_cast<int>(I)].store(nullptr);
}
inline void RestoreBodies()
{
    for (auto it = g_overridden.rbegin(); it != g_overridden.rend(); ++it)
        if (it->second != nullptr)
            rt::RegisterInternalCall(it->first, it->second);
    g_overridden.clear();
    for (auto& slot : TorvoEngine::icall::g_slots)
        slot.store(nullptr);
}

inline void RegisterGoalBodies()
{
    // The test engine's own bodies first: suites before this one may have replaced some of them.
    gametest::RegisterTestBodies();
    for (auto& slot : TorvoEngine::icall::g_slots)
        slot.store(nullptr);
    Override<Id::TextMesh_get_text>([](TextMesh* m) -> rt::String*
                                    { return rt::StringNew(MeshOf(m).text.c_str()); });
    Override<Id::TextMesh_set_text>([](TextMesh* m, rt::String* t) { MeshOf(m).text = rt::StringToUtf8(t); });
    Override<Id::TextMesh_get_characterSize>([](TextMesh* m) -> float { return MeshOf(m).size; });
    Override<Id::TextMesh_set_characterSize>([](TextMesh* m, float v) { MeshOf(m).size = v; });
    Override<Id::TextMesh_get_lineSpacing>([](TextMesh* m) -> float { return MeshOf(m).spacing; });
    Override<Id::TextMesh_set_lineSpacing>([](TextMesh* m, float v) { MeshOf(m).spacing = v; });
    Override<Id::GameObject_SendMessageUpwards>(
        [](GameObject*, rt::String*, rt::Object*, SendMessageOptions) {});
    Override<Id::Behaviour_set_enabled>([](Behaviour* b, bool on) { g_enabled[gametest::NativeOf(b)] = on; });
    Override<Id::Collider_set_enabled>([](Collider* c, int32_t on)
                                       { g_enabled[gametest::NativeOf(c)] = on != 0; });
    Override<Id::GameObject_get_tag>([](GameObject* g) -> rt::String*
                                     { return rt::StringNew(gametest::NativeOf(g)->tag.c_str()); });
    Override<Id::Transform_INTERNAL_set_localPosition>(
        [](Transform* t, Vector3* v) { gametest::NativeOf(t->get_gameObject())->position = *v; });
    Override<Id::Application_get_isPlaying>([]() -> bool { return true; });
    Override<Id::Debug_get_isDebugBuild>([]() -> bool { return false; });
    Override<Id::LayerMask_NameToLayer>([](rt::String*) -> int32_t { return 8; });
    Override<Id::GameObject_set_layer>([](GameObject*, int32_t) {});
    Override<Id::Transform_INTERNAL_set_localRotation>([](Transform*, Quaternion*) {});
    Override<Id::Quaternion_INTERNAL_CALL_AngleAxis>(
        [](float, Vector3*, Quaternion* out) {
            *out = Quaternion{0, 0, 0, 1};
        });
    Override<Id::Rigidbody_set_isKinematic>([](Rigidbody* r, int32_t on)
                                            { g_kinematic[gametest::NativeOf(r)] = on; });
}

class GoalTest : public testing::Test
{
protected:
    void SetUp() override
    {
        try
        {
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
        m_level->m_gameMode = m_mode;
        m_mode->Initialize(m_level);
        m_running = gametest::Create<Contraption>();
        m_running->Awake();
        m_mode->m_contraptionRunning = m_running;
        m_goal = gametest::Create<GoalTrigger>();
        m_goal->m_levelManager = m_level;
    }
    void TearDown() override
    {
        EventManager::RemoveListener<ObjectTriggeredEvent>(
            EventManager::Handler<ObjectTriggeredEvent, &OnGoal>(nullptr));
        m_mode->Shutdown();
        m_progress->OnDestroy();
        gametest::ResetEngine();
        RestoreBodies();
    }
    BasePart* Put(int32_t x, int32_t y, int32_t type)
    {
        auto* part = gametest::Create<BasePart>();
        part->m_partType = type;
        part->m_connectionRule = 1;
        EXPECT_EQ(m_running->PlacePart(x, y, part, false), nullptr);
        At(part, static_cast<float>(x), static_cast<float>(y));
        return part;
    }
    // Runs a step and reports a script exception by its class and message.
    template <class F> static void Checked(F step)
    {
        try
        {
            step();
        }
        catch (const rt::ManagedException& e)
        {
            FAIL() << rt::ClassGetFullName(e.GetClass()) << ": " << e.Message();
        }
    }
    static void At(Component* c, float x, float y)
    {
        gametest::NativeOf(c->get_gameObject())->position = {x, y, 0};
    }
    void Join(BasePart* a, BasePart* b)
    {
        m_running->m_jointConnections->Add(JointConnectionStruct::Make(a, b, gametest::Create<GlueVisual>()));
    }
    // The entering part's own collider: a collider on the part's object.
    static Collider* ColliderOf(BasePart* part)
    {
        return static_cast<Collider*>(gametest::AddSibling(part, rt::ClassOf<BoxCollider>()));
    }
    void Components()
    {
        m_running->StartComponentRebuild();
        m_running->FinishComponentRebuild();
    }

    GameProgress* m_progress = nullptr;
    LevelManager* m_level = nullptr;
    LevelGameMode* m_mode = nullptr;
    Contraption* m_running = nullptr;
    GoalTrigger* m_goal = nullptr;
};

} // namespace goal_tests
