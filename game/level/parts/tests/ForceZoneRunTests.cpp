// Force zones through the player's physics: the engine reports the bodies entering the zone's trigger,
// runs the zone's fixed step and Bullet integrates its push.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/BehaviourManager.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/PlayerInterface.h"
#include "engine/physics/PhysicsClasses.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/level/parts/ForceZone.h"
#include "game/vehicle/tests/PhysicsRunWorld.h"

namespace
{
namespace TE = TorvoEngine;

using game_test::kSimulateSlot;

// A scene with a time and a physics manager in their slots and the physics module as the player's
// start-up makes it.
class ForceZoneRun : public testing::Test
{
protected:
    void SetUp() override
    {
        m_world.emplace();
    }
    void TearDown() override
    {
        for (TE::GameObject* go : m_made)
            if (TE::Object::op_Implicit(go))
                TE::Object::DestroyImmediate(go);
        m_world.reset();
    }
    // One fixed step: the scripts' fixed updates, then the physics step with its trigger reports.
    void Step()
    {
        m_world->clock.Advance();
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

    std::optional<game_test::PhysicsRunWorld> m_world;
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
