// Switchable area props on the player's engine: the collider child a prop makes for itself, the radii
// and enabled flags of its trigger colliders on and off, the grow and shrink animation along the
// curves (0.3 s), the bones hidden 100 units along z, the callbacks, and two quick switches.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "game/core/EventManager.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/level/PropController.h"
#include "game/level/parts/SwitchablePropPart.h"
#include "game/level/props/CollectibleObject.h"
#include "game/ui/PropTriggerHandler.h"
#include "game/vehicle/tests/PhysicsRunWorld.h"

namespace
{
namespace TE = TorvoEngine;

int g_activated = 0;
int g_deactivated = 0;
void Activated()
{
    ++g_activated;
}
void Deactivated()
{
    ++g_deactivated;
}

class PropRun : public testing::Test
{
protected:
    void SetUp() override
    {
        m_world.emplace();
        // Frames of 0.02 s of game time.
        m_world->time->ResetTime(true);
        g_activated = g_deactivated = 0;
    }
    void TearDown() override
    {
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
            if (TE::Object::op_Implicit(*it))
                TE::Object::DestroyImmediate(*it);
        m_world.reset();
    }
    void Step() { game_test::StepScriptsAndPhysics(m_world->clock); }
    TE::GameObject* Make(const char* name, TE::Transform* parent = nullptr)
    {
        m_made.push_back(rt::NewObject<TE::GameObject>(rt::StringNew(name)));
        if (parent != nullptr)
            m_made.back()->get_transform()->SetParent(parent, false);
        return m_made.back();
    }
    // A prop with its bones made as the batcher makes them, then initialised.
    PropController* Prop(int32_t shape, bool startsOn, bool colliders = true)
    {
        TE::GameObject* root = Make("Prop");
        auto* prop = root->AddComponent<PropController>();
        prop->m_shape = shape;
        prop->m_active = startsOn;
        prop->m_useColliders = colliders;
        prop->m_activeRadius = shape == PropController::kCone ? 0.8f : prop->m_size + prop->m_margin;
        prop->m_colliderCenter = TE::Vector3{0, 0.6f, 0};
        prop->m_mainBone = Make("Bone 0", root->get_transform())->get_transform();
        if (shape == PropController::kCone)
            prop->m_secondBone = Make("Bone 1", root->get_transform())->get_transform();
        auto* on = rt::NewDelegate<GameAction, &Activated>();
        auto* off = rt::NewDelegate<GameAction, &Deactivated>();
        prop->m_onActivated = on;
        prop->m_onDeactivated = off;
        prop->Initialise();
        return prop;
    }
    static float Z(TE::Transform* t) { return t->get_localPosition().z; }

    std::optional<game_test::PhysicsRunWorld> m_world;
    std::vector<TE::GameObject*> m_made;
};

TEST_F(PropRun, ACircularPropMakesItsColliderChildAndShrinksItsColliderWithoutDisablingIt)
{
    PropController* prop = Prop(PropController::kCircle, true);
    ASSERT_NE(prop->m_triggerHandler, nullptr);
    EXPECT_EQ(prop->m_triggerHandler->get_Owner(), prop);
    TE::GameObject* child = prop->m_triggerHandler->get_gameObject();
    EXPECT_EQ(rt::StringToUtf8(child->get_name()), "Prop" + std::string(PropController::kColliderSuffix));
    EXPECT_EQ(child->get_transform()->get_parent(), prop->get_transform());
    TE::SphereCollider* a = prop->m_colliderA;
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->get_isTrigger());
    EXPECT_FLOAT_EQ(a->get_radius(), 1.3f);
    EXPECT_EQ(prop->m_colliderB, nullptr);

    prop->SetActiveState(false);
    // During the shrink the collider starts from its on size and follows the curve down.
    EXPECT_FLOAT_EQ(a->get_radius(), 1.3f);
    int frames = 0;
    while (g_deactivated == 0 && frames < 100)
    {
        Step();
        ++frames;
    }
    ASSERT_EQ(g_deactivated, 1);
    EXPECT_GE(frames, 14) << "0.3 s of 0.02 s frames";
    EXPECT_LE(frames, 17);
    EXPECT_FLOAT_EQ(a->get_radius(), 0.2f);
    EXPECT_TRUE(a->get_enabled()) << "a circular prop's collider stays on";
    EXPECT_EQ(Z(prop->m_mainBone), -100.0f);
    EXPECT_EQ(prop->m_mainBone->get_localScale().x, 1.0f);

    prop->SetActiveState(true);
    EXPECT_EQ(Z(prop->m_mainBone), 0.0f) << "switching on shows the bone at once";
    for (int i = 0; i < 16 && g_activated == 0; ++i)
        Step();
    EXPECT_EQ(g_activated, 1);
    EXPECT_FLOAT_EQ(a->get_radius(), 1.3f);
}

TEST_F(PropRun, AConeOffHidesItsBonesAtMinusAndPlusOneHundredAndDisablesItsColliders)
{
    // Starting off, both bones wait at -100 and the three colliders are off at 0.2.
    PropController* off = Prop(PropController::kCone, false);
    EXPECT_EQ(Z(off->m_mainBone), -100.0f);
    EXPECT_EQ(Z(off->m_secondBone), -100.0f);
    for (TE::SphereCollider* c : {off->m_colliderA, off->m_colliderB, off->m_colliderC})
    {
        ASSERT_NE(c, nullptr);
        EXPECT_FALSE(c->get_enabled());
        EXPECT_FLOAT_EQ(c->get_radius(), 0.2f);
    }

    PropController* cone = Prop(PropController::kCone, true);
    EXPECT_FLOAT_EQ(cone->m_colliderA->get_radius(), 0.8f);
    EXPECT_FLOAT_EQ(cone->m_colliderB->get_radius(), 0.5f);
    EXPECT_FLOAT_EQ(cone->m_colliderC->get_radius(), 1.0f);
    EXPECT_FLOAT_EQ(cone->m_colliderB->get_center().y, 0.5f);
    EXPECT_FLOAT_EQ(cone->m_colliderA->get_center().y, 0.6f);
    cone->m_animate = false;
    cone->SetActiveState(false);
    // Without the animation the final state comes at once.
    EXPECT_EQ(g_deactivated, 1);
    EXPECT_EQ(Z(cone->m_mainBone), -100.0f);
    EXPECT_EQ(Z(cone->m_secondBone), 100.0f);
    EXPECT_EQ(cone->m_secondBone->get_localScale().x, 0.5f);
    for (TE::SphereCollider* c : {cone->m_colliderA, cone->m_colliderB, cone->m_colliderC})
        EXPECT_FALSE(c->get_enabled());

    PropController* kept = Prop(PropController::kCone, true);
    kept->m_keepCollidersEnabled = true;
    kept->m_animate = false;
    kept->SetActiveState(false);
    for (TE::SphereCollider* c : {kept->m_colliderA, kept->m_colliderB, kept->m_colliderC})
    {
        EXPECT_TRUE(c->get_enabled()) << "kept enabled while off";
        EXPECT_FLOAT_EQ(c->get_radius(), 0.2f);
    }
}

TEST_F(PropRun, TwoQuickSwitchesRunTwoAnimationsAndTheLaterFinishingOneDecides)
{
    PropController* prop = Prop(PropController::kCircle, true);
    prop->SetActiveState(false);
    Step();
    Step();
    prop->SetActiveState(true);
    for (int i = 0; i < 30; ++i)
        Step();
    EXPECT_EQ(g_deactivated, 0) << "the shrink finished while the prop was on again";
    EXPECT_EQ(g_activated, 2) << "both animations ended in the on state's callback";
    EXPECT_FLOAT_EQ(prop->m_colliderA->get_radius(), 1.3f);
    EXPECT_EQ(Z(prop->m_mainBone), 0.0f);
}

TEST_F(PropRun, APropWithoutCollidersTouchesNone)
{
    PropController* prop = Prop(PropController::kCircle, false, false);
    EXPECT_EQ(prop->m_triggerHandler, nullptr);
    EXPECT_EQ(prop->get_transform()->get_childCount(), 1);
    prop->SetActiveState(true);
    EXPECT_TRUE(prop->get_IsActive());
    EXPECT_EQ(prop->m_activations, 1);
}

int g_collectedEvents = 0;
void CountCollected(ObjectCollectedEvent)
{
    ++g_collectedEvents;
}

// A collectible taken once: hidden (collider off, body kinematic) with its event, a second collect
// ignored; the reset brings it back where it started, not turned back, and clears the flag even when it
// was never collected.
TEST_F(PropRun, ACollectibleHidesOnceAndComesBackWhereItStartedOnReset)
{
    g_collectedEvents = 0;
    EventManager::AddListener<ObjectCollectedEvent>(
        EventManager::Handler<ObjectCollectedEvent, &CountCollected>(nullptr));
    TE::GameObject* go = Make("Coin");
    go->get_transform()->set_position(TE::Vector3{2, 3, 0});
    auto* collider = go->AddComponent<TE::SphereCollider>();
    auto* body = go->AddComponent<TE::Rigidbody>();
    body->set_useGravity(false);
    auto* coin = go->AddComponent<CollectibleObject>();
    coin->CacheParts();
    coin->Collect();
    EXPECT_TRUE(coin->get_IsCollected());
    EXPECT_TRUE(coin->get_IsHidden());
    EXPECT_FALSE(collider->get_enabled());
    EXPECT_TRUE(body->get_isKinematic());
    coin->Collect();
    EXPECT_EQ(g_collectedEvents, 1) << "a second collect without a reset is ignored";

    const TE::Quaternion turned = TE::Quaternion::AngleAxis(30.0f, TE::Vector3{0, 0, 1});
    go->get_transform()->set_position(TE::Vector3{7, 1, 0});
    go->get_transform()->set_rotation(turned);
    coin->ResetObject();
    EXPECT_FALSE(coin->get_IsCollected());
    EXPECT_FALSE(coin->get_IsHidden());
    EXPECT_TRUE(collider->get_enabled());
    EXPECT_FALSE(body->get_isKinematic());
    const TE::Vector3 at = go->get_transform()->get_position();
    EXPECT_EQ(at.x, 2.0f);
    EXPECT_EQ(at.y, 3.0f);
    const TE::Quaternion q = go->get_transform()->get_rotation();
    EXPECT_NEAR(q.z, turned.z, 1e-6f) << "the reset keeps the rotation";
    coin->Collect();
    EXPECT_EQ(g_collectedEvents, 2);
    EventManager::RemoveListener<ObjectCollectedEvent>(
        EventManager::Handler<ObjectCollectedEvent, &CountCollected>(nullptr));
}

// A part that switches a prop: the press toggles its state, its two visuals and the prop on the same
// object; without a prop only the visuals change.
TEST_F(PropRun, ASwitchablePropPartTogglesItsVisualsAndItsProp)
{
    for (bool withProp : {true, false})
    {
        TE::GameObject* go = Make("Blower");
        TE::GameObject* on = Make("On", go->get_transform());
        TE::GameObject* off = Make("Off", go->get_transform());
        PropController* prop = nullptr;
        if (withProp)
        {
            prop = go->AddComponent<PropController>();
            prop->m_active = false;
        }
        auto* part = go->AddComponent<SwitchablePropPart>();
        ASSERT_NE(part, nullptr);
        part->m_onVisual = on;
        part->m_offVisual = off;
        part->InitializeComponent();
        EXPECT_FALSE(on->get_activeSelf());
        EXPECT_TRUE(off->get_activeSelf());
        EXPECT_EQ(part->m_prop, prop);
        part->OnPress();
        EXPECT_TRUE(part->get_IsOn());
        EXPECT_TRUE(part->IsActive());
        EXPECT_TRUE(on->get_activeSelf());
        EXPECT_FALSE(off->get_activeSelf());
        if (prop != nullptr)
            EXPECT_TRUE(prop->get_IsActive()) << "the prop follows the part";
        part->Toggle();
        EXPECT_FALSE(on->get_activeSelf());
        EXPECT_TRUE(off->get_activeSelf());
        if (prop != nullptr)
            EXPECT_FALSE(prop->get_IsActive());
    }
}
} // namespace
