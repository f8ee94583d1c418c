// Force zones through the player's physics: the engine reports the bodies entering the zone's trigger,
// runs the zone's fixed step and Bullet integrates its push.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/BehaviourManager.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/PlayerInterface.h"
#include "engine/physics/PhysicsClasses.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/player/ModuleInterfaces.h"
#include "engine/player/PlayerLoop.h"
#include "engine/player/TimeManager.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/level/parts/ForceZone.h"

namespace
{
namespace TE = TorvoEngine;

constexpr int32_t kSimulateSlot = 14;

class StepClock : public PlayerServices
{
public:
    double GetCurrentTime() override { return m_Time; }
    double GetFixedStepTime() override { return m_Time; }
    double GetFrameTime() override { return m_Time; }
    int32_t GetFrameCount() override { return m_Frame; }
    double m_Time = 0.0;
    int32_t m_Frame = 0;
};

// A scene with a time and a physics manager in their slots and the physics module as the player's
// start-up makes it.
class ForceZoneRun : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterPhysicsModule();
        if (GetPhysicsModule() == nullptr)
            GetEngineInitCallbacks().initialize.Invoke();
        m_time = CreateObjectOfClass<TimeManager>();
        m_physics = CreateObjectOfClass<PhysicsManager>();
        m_oldTime = GetManagerFromContext(kTimeManager);
        m_oldPhysics = GetManagerFromContext(kPhysicsManager);
        SetManagerPtrInContext(kTimeManager, m_time);
        SetManagerPtrInContext(kPhysicsManager, m_physics);
        GetGlobalCallbacks().sceneUnloaded.Invoke(nullptr);
        GetPxScene()->setSimulationEventCallback(m_physics);
        m_oldServices = &GetPlayerServices();
        SetPlayerServices(&m_clock);
    }
    void TearDown() override
    {
        for (TE::GameObject* go : m_made)
            if (TE::Object::op_Implicit(go))
                TE::Object::DestroyImmediate(go);
        SetPlayerServices(m_oldServices);
        GetPxScene()->setSimulationEventCallback(nullptr);
        SetManagerPtrInContext(kTimeManager, m_oldTime);
        SetManagerPtrInContext(kPhysicsManager, m_oldPhysics);
        Object::DeleteInstance(m_physics);
        Object::DeleteInstance(m_time);
    }
    // One fixed step: the scripts' fixed updates, then the physics step with its trigger reports.
    void Step()
    {
        ++m_clock.m_Frame;
        m_clock.m_Time += 0.02;
        GetFixedBehaviourManager().Run();
        CallPlayerLoopHook(kSimulateSlot);
        GetDelayedCallManagerPtr()->Update(kRunDynamicFrameRate);
    }
    TE::GameObject* Make(const char* name, TE::Vector3 at)
    {
        m_made.push_back(rt::NewObject<TE::GameObject>(rt::StringNew(name)));
        m_made.back()->get_transform()->set_position(at);
        return m_made.back();
    }
    TE::Rigidbody* Crate(const char* name, TE::Vector3 at)
    {
        TE::GameObject* go = Make(name, at);
        go->AddComponent<TE::BoxCollider>();
        return go->AddComponent<TE::Rigidbody>();
    }

    StepClock m_clock;
    TimeManager* m_time = nullptr;
    PhysicsManager* m_physics = nullptr;
    Object* m_oldTime = nullptr;
    Object* m_oldPhysics = nullptr;
    PlayerServices* m_oldServices = nullptr;
    std::vector<TE::GameObject*> m_made;
};

TEST_F(ForceZoneRun, AnUpwardWindLiftsTheBodyInsideWhileTheOneOutsideFalls)
{
    TE::GameObject* wind = Make("Wind", TE::Vector3{0, 0, 0});
    TE::BoxCollider* area = wind->AddComponent<TE::BoxCollider>();
    area->set_size(TE::Vector3{10, 10, 10});
    area->set_isTrigger(true);
    ForceZone* zone = wind->AddComponent<ForceZone>();
    ASSERT_NE(zone, nullptr);
    zone->m_angle = 90.0f;
    zone->m_strength = 30.0f; // three times the weight of a 1 kg body
    TE::Rigidbody* inside = Crate("Inside", TE::Vector3{0, 0, 0});
    TE::Rigidbody* outside = Crate("Outside", TE::Vector3{100, 0, 0});
    for (int step = 0; step < 25; ++step)
        Step();
    EXPECT_EQ(zone->m_inside->get_Count(), 1);
    EXPECT_GT(inside->get_velocity().y, 1.0f);
    EXPECT_LT(outside->get_velocity().y, -1.0f);
}
} // namespace
