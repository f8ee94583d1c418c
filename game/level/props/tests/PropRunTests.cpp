// Switchable area props on the player's engine: the collider child a prop makes for itself, the radii
// and enabled flags of its trigger colliders on and off, the grow and shrink animation along the
// curves (0.3 s), the bones hidden 100 units along z, the callbacks, and two quick switches; and the
// breakable prop's collider copies, one per solid collider with a fresh collider of its shape each run.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/interfaces/TimeManager.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/rendering/Sprite.h"
#include "game/core/EventManager.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelPropDirector.h"
#include "game/level/PropController.h"
#include "game/level/SlingshotBands.h"
#include "game/level/parts/SwitchablePropPart.h"
#include "game/level/props/CollectibleObject.h"
#include "game/level/props/CollisionEffectTrigger.h"
#include "game/scenery/ExplosiveBox.h"
#include "game/ui/PropTriggerHandler.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/contraption/ContraptionTypes.h"
#include "game/vehicle/level/BreakableProp.h"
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

TEST_F(PropRun, AnExplodedBoxStaysWhileItsChildPropGrowsAndGoesWhenTheGrowthCompletes)
{
    TE::GameObject* boxObject = Make("Box");
    auto* box = boxObject->AddComponent<ExplosiveBox>();
    PropController* prop = Prop(PropController::kCircle, false);
    prop->get_transform()->SetParent(boxObject->get_transform(), false);
    box->StartCoroutine(box->ExplodeRoutine());
    EXPECT_TRUE(prop->get_IsActive()) << "the box hands over to its prop at once";
    int frames = 0;
    while (TE::Object::op_Implicit(boxObject) && frames < 100)
    {
        Step();
        ++frames;
        if (frames == 10)
        {
            EXPECT_TRUE(TE::Object::op_Implicit(boxObject)) << "0.2 s in, the prop still grows";
        }
    }
    EXPECT_FALSE(TE::Object::op_Implicit(boxObject));
    EXPECT_GE(frames, 14) << "0.3 s of 0.02 s frames";
    EXPECT_LE(frames, 17);
    EXPECT_EQ(g_activated, 1) << "the prop's own completion handler ran too";
}

// The explosive box on the player's physics with the game's trigger speed (1.5): a body that meets it at
// 3 units a second sets it off in the very step they meet (the step the body's speed first changes), one
// that meets it at 1 unit a second does not.
TEST_F(PropRun, AnExplosiveBoxGoesOffInTheStepOfAnImpactFasterThanItsTriggerSpeed)
{
    const struct
    {
        float speed;
        bool explodes;
    } cases[] = {{3.0f, true}, {1.0f, false}};
    float y = 0.0f;
    for (const auto& c : cases)
    {
        TE::GameObject* crate = Make("Crate");
        crate->get_transform()->set_position(TE::Vector3{0, y, 0});
        crate->AddComponent<TE::BoxCollider>();
        crate->AddComponent<TE::Rigidbody>()->set_isKinematic(true);
        auto* box = crate->AddComponent<ExplosiveBox>();
        box->m_power = 3.0f;
        box->m_radius = 3.5f;
        box->m_triggerSpeed = 1.5f;
        TE::GameObject* ballObject = Make("Ball");
        ballObject->get_transform()->set_position(TE::Vector3{-1.5f, y, 0});
        ballObject->AddComponent<TE::SphereCollider>()->set_radius(0.25f);
        auto* ball = ballObject->AddComponent<TE::Rigidbody>();
        ball->set_useGravity(false);
        Step();
        ball->set_velocity(TE::Vector3{c.speed, 0, 0});
        int contactStep = -1;
        int explodedStep = -1;
        for (int step = 1; step <= 300 && contactStep < 0; ++step)
        {
            Step();
            if (explodedStep < 0 && box->m_exploded)
                explodedStep = step;
            if (ball->get_velocity().x < c.speed - 0.01f)
                contactStep = step;
        }
        ASSERT_GT(contactStep, 1) << "the ball meets the box at " << c.speed;
        EXPECT_EQ(explodedStep, c.explodes ? contactStep : -1) << "at " << c.speed;
        y += 10.0f;
    }
}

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

// Hiding reaches the direct children's renderers and colliders; a child lacking one (a bare effect
// child) is passed over and the rest still hide and come back. While the level is completed (state 8)
// a collect does nothing at all, not even the flag.
TEST_F(PropRun, ACollectibleHidesItsChildrenAndIgnoresCollectsOnceTheLevelIsCompleted)
{
    g_collectedEvents = 0;
    EventManager::AddListener<ObjectCollectedEvent>(
        EventManager::Handler<ObjectCollectedEvent, &CountCollected>(nullptr));
    TE::GameObject* go = Make("Gem");
    TE::GameObject* full = Make("Shell", go->get_transform());
    TE::Renderer* shellRenderer = full->AddComponent<TE::SpriteRenderer>();
    auto* shellCollider = full->AddComponent<TE::BoxCollider>();
    Make("Sparkle", go->get_transform()); // neither a renderer nor a collider
    TE::GameObject* halfChild = Make("Rim", go->get_transform());
    TE::Renderer* rimRenderer = halfChild->AddComponent<TE::SpriteRenderer>(); // no collider
    auto* coin = go->AddComponent<CollectibleObject>();
    coin->CacheParts();

    TE::GameObject* levelObject = Make("Level");
    levelObject->SetActive(false);
    auto* level = levelObject->AddComponent<LevelManager>();
    GameBehaviour::s_levelController = level;
    level->set_GameState(CollectibleObject::kCompletedState);
    coin->Collect();
    EXPECT_FALSE(coin->get_IsCollected()) << "a completed level takes nothing";
    EXPECT_FALSE(coin->get_IsHidden());
    EXPECT_EQ(g_collectedEvents, 0);

    level->set_GameState(0);
    coin->Collect();
    EXPECT_TRUE(coin->get_IsCollected());
    EXPECT_TRUE(coin->get_IsHidden());
    EXPECT_EQ(g_collectedEvents, 1);
    EXPECT_FALSE(shellRenderer->get_enabled());
    EXPECT_FALSE(shellCollider->get_enabled());
    EXPECT_FALSE(rimRenderer->get_enabled()) << "a child after one without parts still hides";

    coin->ResetObject();
    EXPECT_TRUE(shellRenderer->get_enabled());
    EXPECT_TRUE(shellCollider->get_enabled());
    EXPECT_TRUE(rimRenderer->get_enabled());
    GameBehaviour::s_levelController = nullptr;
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
        {
            EXPECT_TRUE(prop->get_IsActive()) << "the prop follows the part";
        }
        part->Toggle();
        EXPECT_FALSE(on->get_activeSelf());
        EXPECT_TRUE(off->get_activeSelf());
        if (prop != nullptr)
        {
            EXPECT_FALSE(prop->get_IsActive());
        }
    }
}

// The pulsing light: from its prop's switch-on it swings the light's visual and the first sphere collider
// around the prop's radius (exactly the radius with no amplitude, never further than the amplitude); a
// switch-off stops it where it is; the next switch-on takes the prop's radius anew.
TEST_F(PropRun, APulsingLightSwingsAroundItsPropsRadiusFromEachSwitchOnToTheNextSwitchOff)
{
    PropController* prop = Prop(PropController::kCircle, false);
    auto* part = prop->get_gameObject()->AddComponent<PulsingLightPart>();
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(part->m_prop, prop) << "its wake-up found the prop";
    part->m_frequencyA = 7.0f;
    part->m_frequencyB = 3.0f;
    auto switchTo = [&](bool on)
    {
        prop->SetActiveState(on);
        for (int i = 0; i < 300 && part->m_pulsing != on; ++i)
            Step();
        ASSERT_EQ(part->m_pulsing, on);
    };
    auto scale = [&] { return prop->m_mainBone->get_localScale(); };
    // The run world steps physics and coroutines; each frame's update is the part's own message.
    auto frame = [&]
    {
        Step();
        part->Update();
    };
    switchTo(true);
    EXPECT_EQ(part->m_target, prop->m_mainBone) << "the prop's light by default";
    ASSERT_NE(part->m_sphereCollider, nullptr);
    frame();
    EXPECT_FLOAT_EQ(scale().x, prop->m_activeRadius) << "no amplitude: the prop's radius";
    EXPECT_FLOAT_EQ(scale().y, prop->m_activeRadius);
    EXPECT_FLOAT_EQ(part->m_sphereCollider->get_radius(), prop->m_activeRadius);
    part->m_amplitude = 0.3f;
    for (int i = 0; i < 20; ++i)
    {
        frame();
        EXPECT_LE(std::fabs(scale().x - prop->m_activeRadius), 0.3f + 1e-5f);
        EXPECT_FLOAT_EQ(part->m_sphereCollider->get_radius(), scale().x);
    }
    switchTo(false);
    const TE::Vector3 stopped = scale();
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_FLOAT_EQ(scale().x, stopped.x) << "stopped where it was";
    part->m_amplitude = 0.0f;
    prop->m_activeRadius = 2.0f;
    switchTo(true);
    frame();
    EXPECT_FLOAT_EQ(scale().x, 2.0f) << "the radius is read again at each switch-on";
    part->OnDestroy();
}

// A latching prop part starts in its configured state (visuals and prop) and switches on for good when the
// level starts the run; it is never pressed, listed in the run or stacked.
TEST_F(PropRun, ALatchingPropPartStartsAsConfiguredAndLatchesOnWhenTheLevelStarts)
{
    for (bool configuredOn : {false, true})
    {
        SCOPED_TRACE(configuredOn ? "configured on" : "configured off");
        TE::GameObject* go = Make("Latch");
        TE::GameObject* on = Make("On", go->get_transform());
        TE::GameObject* off = Make("Off", go->get_transform());
        auto* prop = go->AddComponent<PropController>();
        auto* part = go->AddComponent<LatchingPropPart>();
        ASSERT_NE(part, nullptr);
        part->m_onVisual = on;
        part->m_offVisual = off;
        part->m_on = configuredOn;
        part->InitializeComponent();
        EXPECT_EQ(on->get_activeSelf(), configuredOn);
        EXPECT_EQ(off->get_activeSelf(), !configuredOn);
        EXPECT_EQ(prop->get_IsActive(), configuredOn);
        EXPECT_FALSE(part->CanBeActivated());
        EXPECT_FALSE(part->IsListedInRun());
        EXPECT_FALSE(part->CanBeStacked());
        part->OnPress();
        EXPECT_EQ(part->get_IsOn(), configuredOn) << "a press does nothing";

        part->OnLevelStarted();
        EXPECT_TRUE(part->get_IsOn());
        EXPECT_TRUE(on->get_activeSelf());
        EXPECT_FALSE(off->get_activeSelf());
        EXPECT_TRUE(prop->get_IsActive());
        part->OnLevelStarted();
        EXPECT_TRUE(part->get_IsOn()) << "it stays on";
    }
}

// The slingshot's bands: the pouch follows the pull from its rest position and turns along it; near rest
// (while ready) the turn goes back toward none; fired, the turn is kept and nothing springs back; re-armed,
// the pull decays by 0.95 a frame and stops below the rest threshold.
TEST_F(PropRun, TheSlingshotPouchFollowsThePullTurnsBackNearRestAndSpringsBackWhileReady)
{
    TE::GameObject* prop = Make("Slingshot");
    TE::GameObject* pouch = Make(SlingshotBands::kPouchName, prop->get_transform());
    pouch->get_transform()->set_localPosition(TE::Vector3{0.1f, 1.8f, -0.2f});
    auto* bands = prop->AddComponent<SlingshotBands>();
    ASSERT_NE(bands, nullptr);
    bands->Start();
    ASSERT_NE(bands->m_bandFront, nullptr);
    ASSERT_NE(bands->m_bandBack, nullptr);
    auto turn = [&] { return pouch->get_transform()->get_rotation(); };
    EXPECT_TRUE(bands->IsReady());
    EXPECT_NEAR(turn().z, 0.0f, 1e-6f) << "no pull: no turn";

    struct Case
    {
        float pullY;
        float degrees; // the pouch's turn about z
    };
    // Pulled straight down the pouch points up (90 degrees); below a squared pull of 0.5 the turn is
    // taken back by (1 - 2 s) x 180 degrees.
    const Case cases[] = {{-1.0f, 90.0f}, {-0.75f, 90.0f}, {-0.6f, 39.6f}, {-0.5f, 0.0f}, {-0.2f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pullY);
        bands->SetPull(TE::Vector3{0.0f, c.pullY, 0.0f});
        const TE::Vector3 at = pouch->get_transform()->get_localPosition();
        EXPECT_NEAR(at.x, 0.1f, 1e-5f);
        EXPECT_NEAR(at.y, 1.8f + c.pullY, 1e-5f);
        EXPECT_NEAR(at.z, -0.2f, 1e-6f);
        EXPECT_NEAR(turn().z, std::sin(c.degrees * 0.5f * 3.14159265f / 180.0f), 1e-4f);
    }

    bands->SetPull(TE::Vector3{0.0f, -0.6f, 0.0f});
    bands->Fire();
    EXPECT_FALSE(bands->IsReady());
    bands->SetPull(TE::Vector3{0.0f, -0.6f, 0.0f});
    EXPECT_NEAR(turn().z, std::sin(45.0f * 3.14159265f / 180.0f), 1e-4f) << "fired: the pull's turn stays";
    bands->Update();
    EXPECT_EQ(bands->m_pull.y, -0.6f) << "fired: no spring-back";

    bands->Rearm();
    int frames = 0;
    float last = bands->m_pull.y;
    for (; frames < 200; ++frames)
    {
        bands->Update();
        if (bands->m_pull.y == last)
            break;
        last = bands->m_pull.y;
    }
    EXPECT_EQ(frames, 80) << "0.6 x 0.95^80 is below 0.01";
    EXPECT_LE(bands->m_pull.get_sqrMagnitude(), SlingshotBands::kRestSquared);
}

// The reinforcing part: when the level starts the run it gives the vehicle its controller in mode 3 (once)
// unless the controller already reports state 2; the director-mode part keeps the prop director's mode
// with its own state unless the vehicle's second flag is set, and switches it off when it goes.
TEST_F(PropRun, TheReinforcingPartSetsTheControllerModeAndTheDirectorPartFollowsItsState)
{
    auto* vehicle = Make("Vehicle")->AddComponent<Contraption>();
    ASSERT_NE(vehicle, nullptr);
    auto* reinforcing = Make("Brace")->AddComponent<ReinforcingPart>();
    reinforcing->set_Contraption(vehicle);
    reinforcing->OnLevelStarted();
    ASSERT_NE(vehicle->m_controller, nullptr);
    EXPECT_EQ(vehicle->m_controller->m_mode, ReinforcingPart::kReinforcedMode);
    vehicle->m_controller->m_mode = 1;
    vehicle->m_controller->m_state = 2;
    vehicle->set_SecondFlag(true);
    EXPECT_TRUE(vehicle->IsControllerInState2());
    reinforcing->OnLevelStarted();
    EXPECT_EQ(vehicle->m_controller->m_mode, 1) << "state 2: the vehicle is left alone";
    vehicle->set_SecondFlag(false);
    EXPECT_FALSE(vehicle->IsControllerInState2()) << "the flag is part of the test";

    auto* director = Make("Director")->AddComponent<LevelPropDirector>();
    director->Awake();
    ASSERT_EQ(LevelPropDirector::get_Instance(), director);
    TE::GameObject* go = Make("Switch");
    auto* part = go->AddComponent<DirectorModePart>();
    part->m_onVisual = Make("On", go->get_transform());
    part->m_offVisual = Make("Off", go->get_transform());
    part->set_Contraption(vehicle);
    part->InitializeComponent();
    part->OnPress(); // on: the director's mode goes on
    EXPECT_TRUE(director->get_Mode());
    part->Toggle(); // off
    EXPECT_FALSE(director->get_Mode());
    part->Toggle();
    part->Toggle();
    EXPECT_FALSE(director->get_Mode()) << "two toggles give the mode back";
    vehicle->set_SecondFlag(true);
    part->Toggle();
    EXPECT_TRUE(part->get_IsOn());
    EXPECT_FALSE(director->get_Mode()) << "the second flag keeps the director as it is";
    vehicle->set_SecondFlag(false);
    director->ToggleMode();
    part->OnDestroy();
    EXPECT_FALSE(director->get_Mode()) << "the part's end switches the mode off";
    director->OnDestroy();
    EXPECT_EQ(LevelPropDirector::get_Instance(), nullptr);
}

// A hopper's power: the vehicle's power factor p gives the period 1 / (7 p) and the force (p, or p / 2
// while its power group has no part switched on) times the setting, a factor above 1 first to the 0.75th;
// without power the period is infinite and the force 0. Switching the part recounts its group's record.
TEST_F(PropRun, AHoppersPowerGivesItsPeriodAndForceAndItsSwitchRecountsItsGroup)
{
    auto* vehicle = Make("Vehicle")->AddComponent<Contraption>();
    ASSERT_NE(vehicle, nullptr);
    auto* component = rt::NewObject<ConnectedComponent>();
    vehicle->m_connectedComponents = rt::NewList<ConnectedComponent*>();
    vehicle->m_connectedComponents->Add(component);
    TE::GameObject* go = Make("Hopper");
    TE::GameObject* spring = Make(HopperPart::kSpringChild, go->get_transform());
    spring->get_transform()->set_localPosition(TE::Vector3{0.0f, 0.0f, 0.3f});
    auto* part = go->AddComponent<HopperPart>();
    ASSERT_NE(part, nullptr);
    EXPECT_TRUE(part->m_rising);
    EXPECT_EQ(part->m_period, 0.25f);
    part->set_Contraption(vehicle);
    part->set_AssignedIndex(0);
    vehicle->m_parts->Add(part);
    part->m_forceSetting = 10.0f;
    part->InitializeComponent();
    EXPECT_EQ(part->m_spring, spring);
    EXPECT_EQ(part->m_highPosition.y, 0.25f);
    EXPECT_EQ(part->m_lowPosition.y, -0.05f);
    EXPECT_EQ(part->m_lowPosition.z, 0.3f);
    EXPECT_EQ(part->GetRotation(), 1);

    struct Case
    {
        float enginePower, demand;
        bool groupOn;
        float factor; // the vehicle's power factor
    };
    const Case cases[] = {
        {0.0f, 0.0f, false, 0.0f},
        {1.0f, 0.0f, false, 1.0f},
        {1.0f, 0.0f, true, 1.0f},
        // 4 over a demand of 2: 2^0.585 = 1.50, above 1 it becomes 1.50^0.75.
        {4.0f, 2.0f, true, std::pow(2.0f, 0.585f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.factor);
        component->enginePower = c.enginePower;
        component->powerDemand = c.demand;
        component->groupEnabled = c.groupOn;
        ASSERT_FLOAT_EQ(vehicle->GetPowerFactor(part), c.factor);
        part->UpdatePower();
        const float p = c.factor > 1.0f ? std::pow(c.factor, 0.75f) : c.factor;
        EXPECT_EQ(part->m_powered, c.factor > 0.0f);
        EXPECT_FLOAT_EQ(part->m_force, (c.groupOn ? p : p * 0.5f) * 10.0f);
        EXPECT_EQ(part->m_restWidth, 1.1f);
        if (c.factor == 0.0f)
        {
            EXPECT_TRUE(std::isinf(part->m_period));
        }
        else
        {
            EXPECT_FLOAT_EQ(part->m_period, 1.0f / (p * 7.0f));
        }
    }

    // The switch: a press switches a powered or enabled part, and its group's record follows.
    component->enginePower = 1.0f;
    component->powerDemand = 0.0f;
    component->groupEnabled = false;
    part->UpdatePower();
    part->OnPress();
    EXPECT_TRUE(part->IsActive());
    EXPECT_TRUE(vehicle->GetGroupFlag(0));
    part->OnPress();
    EXPECT_FALSE(part->IsActive());
    EXPECT_FALSE(vehicle->GetGroupFlag(0));
    EXPECT_FALSE(vehicle->GetGroupFlag(1)) << "no component of that index";
    component->enginePower = 0.0f;
    part->UpdatePower();
    part->OnPress();
    EXPECT_FALSE(part->IsActive()) << "unpowered and off: the press does nothing";
}

// A running hopper: without power its period is infinite, so it never leaves its rising phase and pushes
// with a force of 0; the rising phase's drag brakes a fast body by at most 60 along up and along right.
TEST_F(PropRun, AnUnpoweredHopperKeepsItsPhaseAndItsDragIsCappedAtSixty)
{
    auto* vehicle = Make("Vehicle")->AddComponent<Contraption>();
    ASSERT_NE(vehicle, nullptr);
    vehicle->m_connectedComponents = rt::NewList<ConnectedComponent*>();
    vehicle->m_connectedComponents->Add(rt::NewObject<ConnectedComponent>());
    vehicle->m_isRunning = true;
    TE::GameObject* go = Make("Hopper");
    Make(HopperPart::kSpringChild, go->get_transform());
    auto* body = go->AddComponent<TE::Rigidbody>();
    body->set_useGravity(false);
    body->set_mass(1.0f);
    auto* part = go->AddComponent<HopperPart>();
    ASSERT_NE(part, nullptr);
    part->set_Contraption(vehicle);
    part->set_AssignedIndex(0);
    part->m_forceSetting = 10.0f;
    part->InitializeComponent();
    part->UpdatePower();
    ASSERT_TRUE(std::isinf(part->m_period));
    part->m_enabled = true;
    for (const TE::Vector3 velocity : {TE::Vector3{0.0f, 100.0f, 0.0f}, TE::Vector3{-100.0f, 0.0f, 0.0f}})
    {
        body->set_velocity(velocity);
        Step();
        EXPECT_TRUE(part->m_rising) << "an infinite period never ends";
        const TE::Vector3 change = body->get_velocity() - velocity;
        // The drag of 60 over one step of 0.02 s on a mass of 1, against the motion.
        EXPECT_NEAR(change.get_magnitude(), 60.0f * 0.02f, 1e-3f);
        EXPECT_LT(TE::Vector3::Dot(change, velocity), 0.0f);
    }
    EXPECT_GT(part->m_phaseTime, 0.0f);
    EXPECT_EQ(part->m_force, 0.0f);
}

class SteppedClock : public RealTimeClock
{
public:
    double GetTimeSinceStartup() override { return m_seconds; }
    double m_seconds = 0.0;
};

// The collision effect trigger over a hand-made collision: contacts outside the layer mask never stop the
// walk; the first qualifying contact reacts (here by spawning a copy of the effect object) and starts the
// cooldown, in which the next contacts fall; a collision not faster than the minimum does nothing; the
// enabled setter clears the cooldown; another phase and unknown actions do nothing.
TEST_F(PropRun, ACollisionEffectReactsToItsLayersAboveItsSpeedOutsideItsCooldown)
{
    static SteppedClock clock;
    clock.m_seconds = 0.0;
    m_world->time->SetClock(&clock);
    m_world->time->ResetTime(true);
    m_world->time->Update(); // the first frame after a reset keeps the time
    // Game time moves on in frames of 0.02 s.
    auto advance = [this](double seconds)
    {
        for (int i = 0; i < static_cast<int>(seconds / 0.02 + 0.5); ++i)
        {
            clock.m_seconds += 0.02;
            m_world->time->Update();
        }
    };
    TE::GameObject* inside = Make("Hitter");
    inside->set_layer(9);
    auto* hitter = inside->AddComponent<TE::SphereCollider>();
    TE::GameObject* outside = Make("Passer");
    outside->set_layer(3);
    auto* passer = outside->AddComponent<TE::SphereCollider>();
    TE::GameObject* effect = Make("Spark");
    effect->get_transform()->set_position(TE::Vector3{0, -50, 0});
    TE::GameObject* go = Make("Crate");
    auto* trigger = go->AddComponent<CollisionEffectTrigger>();
    trigger->m_layerMask = 1 << 9;
    trigger->m_cooldown = 1.0f;
    trigger->m_minimumSpeed = 2.0f;
    trigger->m_depthOffset = -0.5f;
    trigger->m_effectObject = effect;
    trigger->m_actions->Add(CollisionEffectTrigger::kSpawnObject);
    trigger->m_actions->Add(7);

    auto contact = [](TE::Collider* other, float x)
    {
        TE::ContactPoint c{};
        c.m_Point = TE::Vector3{x, 1, 0};
        c.m_OtherColliderInstanceID = other->GetInstanceID();
        return c;
    };
    auto collision = [&](std::initializer_list<TE::ContactPoint> contacts, float speed)
    {
        auto* made = rt::New<TE::Collision>();
        made->m_RelativeVelocity = TE::Vector3{speed, 0, 0};
        made->m_Contacts = rt::NewArray<TE::ContactPoint>(static_cast<int32_t>(contacts.size()));
        int32_t i = 0;
        for (const TE::ContactPoint& c : contacts)
            (*made->m_Contacts)[i++] = c;
        return made;
    };
    // The copies spawned since the last look, each removed; the last one's position in `at`.
    TE::Vector3 at{};
    auto spawned = [&at]()
    {
        int count = 0;
        for (TE::GameObject* found = TE::GameObject::Find(rt::StringNew("Spark(Clone)"));
             TE::Object::op_Implicit(found); found = TE::GameObject::Find(rt::StringNew("Spark(Clone)")))
        {
            ++count;
            at = found->get_transform()->get_position();
            TE::Object::DestroyImmediate(found);
        }
        return count;
    };

    advance(2.0);
    ASSERT_NEAR(TE::Time::get_time(), 2.0f, 1e-3f);
    // Another phase: nothing.
    trigger->OnCollisionExit(collision({contact(hitter, 1)}, 5));
    EXPECT_EQ(spawned(), 0);
    // The passer's contact does not stop the walk; the hitter's reacts once (not all contacts).
    trigger->OnCollisionEnter(collision({contact(passer, 0), contact(hitter, 1), contact(hitter, 2)}, 5));
    EXPECT_EQ(spawned(), 1);
    EXPECT_EQ(at.x, 1.0f) << "at the first qualifying contact";
    EXPECT_EQ(at.z, -0.5f) << "the depth offset";
    // Within the cooldown, with all contacts walked: none reacts.
    trigger->m_allContacts = true;
    advance(0.5);
    trigger->OnCollisionEnter(collision({contact(hitter, 1), contact(hitter, 2)}, 5));
    EXPECT_EQ(spawned(), 0);
    // Past it: the first contact reacts and its cooldown covers the second.
    advance(1.0);
    trigger->OnCollisionEnter(collision({contact(hitter, 1), contact(hitter, 2)}, 5));
    EXPECT_EQ(spawned(), 1);
    // Not faster than the minimum: nothing.
    advance(2.0);
    trigger->OnCollisionEnter(collision({contact(hitter, 1)}, 2));
    EXPECT_EQ(spawned(), 0);
    // Enabled anew, it may react at once.
    trigger->OnCollisionEnter(collision({contact(hitter, 1)}, 3));
    EXPECT_EQ(spawned(), 1);
    trigger->OnCollisionEnter(collision({contact(hitter, 1)}, 3));
    EXPECT_EQ(spawned(), 0) << "in its cooldown";
    trigger->set_Enabled(true);
    trigger->OnCollisionEnter(collision({contact(hitter, 1)}, 3));
    EXPECT_EQ(spawned(), 1);
    trigger->set_Enabled(false);
    advance(5.0);
    trigger->OnCollisionEnter(collision({contact(hitter, 1)}, 3));
    EXPECT_EQ(spawned(), 0) << "disabled";
}
// A breakable prop with a box on itself, a sphere and a capsule on children and a trigger child: each
// solid collider gets one child copy named by its index with a collider of its own class and shape; the
// trigger gets none. Every run fits a fresh collider to the source's shape at that time, and once the
// frame ends each copy holds exactly one.
TEST_F(PropRun, ABreakablePropsColliderCopiesFollowTheShapesOfItsSolidColliders)
{
    TE::GameObject* root = Make("Crate");
    root->AddComponent<TE::Rigidbody>();
    auto* box = root->AddComponent<TE::BoxCollider>();
    box->set_size(TE::Vector3{2, 1, 1});
    box->set_center(TE::Vector3{0, 0.5f, 0});
    auto* sphere = Make("Ball", root->get_transform())->AddComponent<TE::SphereCollider>();
    sphere->set_radius(0.7f);
    auto* capsule = Make("Post", root->get_transform())->AddComponent<TE::CapsuleCollider>();
    capsule->set_radius(0.2f);
    capsule->set_height(3.0f);
    capsule->set_direction(2);
    Make("Sensor", root->get_transform())->AddComponent<TE::BoxCollider>()->set_isTrigger(true);
    auto* prop = root->AddComponent<BreakableProp>();
    prop->m_makeColliderCopies = true;
    Step();
    prop->RebuildColliderCopies();
    Step();
    ASSERT_NE(prop->m_colliderCopies, nullptr);
    ASSERT_EQ(prop->m_colliderCopies->get_Count(), 3) << "the trigger is not copied";
    auto copyOf = [&](int32_t i) { return prop->m_colliderCopies->get_Item(i)->get_gameObject(); };
    auto one = [&](int32_t i) -> TE::Collider*
    {
        rt::Array<TE::Collider*>* found = copyOf(i)->GetComponents<TE::Collider>();
        EXPECT_EQ(found->Length(), 1) << "copy " << i;
        return found->Length() > 0 ? (*found)[0] : nullptr;
    };
    const TE::Collider* sources[3] = {box, sphere, capsule};
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(prop->m_sourceColliders->get_Item(i), sources[i]);
        EXPECT_EQ(rt::StringToUtf8(copyOf(i)->get_name()), std::string(BreakableProp::kCopyPrefix) + std::to_string(i));
        EXPECT_EQ(copyOf(i)->get_transform()->get_parent(), prop->m_sourceColliders->get_Item(i)->get_transform());
    }
    auto* boxCopy = rt::As<TE::BoxCollider>(one(0));
    ASSERT_NE(boxCopy, nullptr);
    EXPECT_EQ(boxCopy->get_size(), (TE::Vector3{2, 1, 1}));
    EXPECT_EQ(boxCopy->get_center(), (TE::Vector3{0, 0.5f, 0}));
    auto* sphereCopy = rt::As<TE::SphereCollider>(one(1));
    ASSERT_NE(sphereCopy, nullptr);
    EXPECT_FLOAT_EQ(sphereCopy->get_radius(), 0.7f);
    auto* capsuleCopy = rt::As<TE::CapsuleCollider>(one(2));
    ASSERT_NE(capsuleCopy, nullptr);
    EXPECT_FLOAT_EQ(capsuleCopy->get_height(), 3.0f);
    EXPECT_EQ(capsuleCopy->get_direction(), 2);
    // The next run refits them to the shapes as they are then.
    sphere->set_radius(1.5f);
    prop->RebuildColliderCopies();
    Step();
    ASSERT_EQ(prop->m_colliderCopies->get_Count(), 3) << "made once";
    sphereCopy = rt::As<TE::SphereCollider>(one(1));
    ASSERT_NE(sphereCopy, nullptr);
    EXPECT_FLOAT_EQ(sphereCopy->get_radius(), 1.5f);
    EXPECT_NE(rt::As<TE::BoxCollider>(one(0)), nullptr);
}
} // namespace
