// The bomb through the player's physics: the push table (distance 0.5 pushes as 1, distance 4 gets one
// eighth; masses below 0.1 and 0.4 get their shares), one share per collider of a body in the sphere,
// the fuse, one explosion only, the owner told, a bomb without a body removed at start, and a kind-1
// signal removing a bomb at once.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/interfaces/PlayerLoop.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/core/EventManager.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/EffectManager.h"
#include "game/level/parts/BombLauncherPart.h"
#include "game/level/props/Bomb.h"
#include "game/level/props/ExplosiveLevelProp.h"
#include "game/vehicle/parts/ExplosivePart.h"
#include "game/vehicle/tests/PhysicsRunWorld.h"

namespace
{
namespace TE = TorvoEngine;

int g_explosions = 0;
void CountExplosion()
{
    ++g_explosions;
}

class BombRun : public testing::Test
{
protected:
    void SetUp() override
    {
        m_world.emplace();
        // Frames of 0.02 s of game time.
        m_world->time->ResetTime(true);
        g_explosions = 0;
    }
    void TearDown() override
    {
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
            if (TE::Object::op_Implicit(*it))
                TE::Object::DestroyImmediate(*it);
        m_world.reset();
    }
    void Step() { game_test::StepScriptsAndPhysics(m_world->clock); }
    TE::GameObject* Make(const char* name, TE::Vector3 at)
    {
        m_made.push_back(rt::NewObject<TE::GameObject>(rt::StringNew(name)));
        m_made.back()->get_transform()->set_position(at);
        return m_made.back();
    }
    TE::Rigidbody* Ball(TE::Vector3 at, float mass)
    {
        TE::GameObject* go = Make("Ball", at);
        go->AddComponent<TE::SphereCollider>()->set_radius(0.05f);
        auto* body = go->AddComponent<TE::Rigidbody>();
        body->set_mass(mass);
        body->set_useGravity(false);
        return body;
    }
    // A bomb at the origin under a launcher, with a body of its own (no gravity) unless asked.
    Bomb* MakeBomb(bool withBody = true)
    {
        TE::GameObject* launcher = Make("Launcher", TE::Vector3{0, 0, 0});
        TE::GameObject* go = Make("Bomb", TE::Vector3{0, 0, 0});
        go->get_transform()->SetParent(launcher->get_transform());
        if (withBody)
        {
            auto* body = go->AddComponent<TE::Rigidbody>();
            body->set_useGravity(false);
            body->set_isKinematic(true);
        }
        auto* bomb = go->AddComponent<Bomb>();
        bomb->m_explosionForce = 8.0f;
        bomb->m_explosionRadius = 6.0f;
        bomb->m_fuseTime = 0.1f;
        bomb->add_Exploded(rt::NewDelegate<GameAction, &CountExplosion>());
        return bomb;
    }

    std::optional<game_test::PhysicsRunWorld> m_world;
    std::vector<TE::GameObject*> m_made;
};

TEST_F(BombRun, ThePushFallsOffWithDistanceAndIsScaledDownForLightBodies)
{
    struct Case
    {
        TE::Vector3 at;
        float mass;
        float impulse; // expected: velocity x mass
    };
    // Force 8: at distance 1 or less the full 8; at 4, 8 / 4^1.5 = 1; mass 0.05: 8 x 0.05; mass 0.2: half.
    const Case cases[] = {
        {{0.5f, 0, 0}, 1.0f, 8.0f},          {{0, 1, 0}, 1.0f, 8.0f}, {{-4, 0, 0}, 1.0f, 1.0f},
        {{0, -1, 0}, 0.05f, 0.4f},           {{0, 0, 1}, 0.2f, 4.0f}, {{0, 0, -1}, 0.4f, 8.0f},
        {{0.7071f, 0.7071f, 0}, 2.0f, 8.0f},
    };
    Bomb* bomb = MakeBomb();
    std::vector<TE::Rigidbody*> bodies;
    for (const Case& c : cases)
        bodies.push_back(Ball(c.at, c.mass));
    Step(); // the bomb starts and its fuse burns; the balls are in the scene
    for (TE::Rigidbody* b : bodies)
        b->set_velocity(TE::Vector3{0, 0, 0});
    bomb->Explode();
    Step();
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        const Case& c = cases[i];
        const TE::Vector3 v = bodies[i]->get_velocity();
        const TE::Vector3 away = c.at.get_normalized();
        EXPECT_NEAR(v.get_magnitude() * c.mass, c.impulse, 1e-3f * c.impulse) << i;
        EXPECT_NEAR(TE::Vector3::Dot(v.get_normalized(), away), 1.0f, 1e-4f) << i << ": pushed away";
    }
    EXPECT_EQ(g_explosions, 1);
    // The fuse's own explosion later does nothing more.
    for (int i = 0; i < 10; ++i)
        Step();
    EXPECT_EQ(g_explosions, 1);
}

// The fuse burns in frame time, so the bomb goes off in a frame, where a moving bomb is drawn ahead of
// (or behind) the pose of its body: the blast is measured from the body, so it does not depend on how far
// into a fixed step the frame falls.
TEST_F(BombRun, AMovingBombDrawnAheadOfItsBodyPushesFromItsBody)
{
    Bomb* bomb = MakeBomb();
    auto* body = bomb->get_gameObject()->GetComponent<TE::Rigidbody>();
    body->set_isKinematic(false);
    body->set_interpolation(TE::RigidbodyInterpolation::Extrapolate);
    body->set_velocity(TE::Vector3{50, 0, 0});
    Step();
    const TE::Vector3 at = body->get_position();
    // A unit behind the body (full force 8) and four ahead (8 / 4^1.5 = 1).
    TE::Rigidbody* behind = Ball(at - TE::Vector3{1, 0, 0}, 1.0f);
    TE::Rigidbody* ahead = Ball(at + TE::Vector3{4, 0, 0}, 1.0f);
    // A frame a full step past the fixed time draws the bomb a step of its velocity (1 unit) ahead.
    m_world->time->Update();
    m_world->time->Update();
    CallPlayerLoopHook(17);
    ASSERT_GT(bomb->get_transform()->get_position().x - at.x, 0.5f) << "the frame draws the bomb ahead";
    behind->set_velocity(TE::Vector3{0, 0, 0});
    ahead->set_velocity(TE::Vector3{0, 0, 0});
    bomb->Explode();
    Step();
    EXPECT_NEAR(behind->get_velocity().get_magnitude(), 8.0f, 8e-3f);
    EXPECT_NEAR(ahead->get_velocity().get_magnitude(), 1.0f, 1e-3f);
}

TEST_F(BombRun, ABodyWithTwoCollidersOneInsideTheSphereGetsHalfAPush)
{
    Bomb* bomb = MakeBomb();
    bomb->m_explosionRadius = 2.0f;
    TE::Rigidbody* body = Ball(TE::Vector3{1, 0, 0}, 1.0f);
    TE::GameObject* arm = Make("Arm", TE::Vector3{5, 0, 0});
    arm->AddComponent<TE::SphereCollider>()->set_radius(0.05f);
    arm->get_transform()->SetParent(body->get_transform());
    Step();
    body->set_velocity(TE::Vector3{0, 0, 0});
    bomb->Explode();
    Step();
    EXPECT_NEAR(body->get_velocity().x, 4.0f, 4e-3f);
}

TEST_F(BombRun, TheFuseExplodesTheBombOnceAndABombWithoutABodyRemovesItself)
{
    MakeBomb();
    int explodedAt = -1;
    for (int i = 1; i <= 20 && explodedAt < 0; ++i)
    {
        Step();
        if (g_explosions > 0)
            explodedAt = i;
    }
    // 0.1 s of 0.02 s frames after the start.
    EXPECT_GE(explodedAt, 5);
    EXPECT_LE(explodedAt, 8);

    Bomb* bare = MakeBomb(false);
    TE::GameObject* go = bare->get_gameObject();
    for (int i = 0; i < 20; ++i)
        Step();
    EXPECT_FALSE(TE::Object::op_Implicit(go)) << "a bomb without a body goes at start";
    EXPECT_EQ(g_explosions, 1);
}

TEST_F(BombRun, AKindOneSignalRemovesTheBombAtOnce)
{
    Bomb* bomb = MakeBomb();
    Step();
    TE::GameObject* go = bomb->get_gameObject();
    EventManager::Send<GameSignal>(GameSignal{2});
    EXPECT_TRUE(TE::Object::op_Implicit(go));
    EventManager::Send<GameSignal>(GameSignal{1});
    EXPECT_FALSE(TE::Object::op_Implicit(go));
    for (int i = 0; i < 20; ++i)
        Step();
    EXPECT_EQ(g_explosions, 0);
}

// The launcher fires one bomb per explosion: a second press while its bomb lives fires nothing, the
// explosion makes it ready again. Without a connecting neighbour it shows its straight-down piece in all
// eight orientations.
// The launcher's attachment pieces: direction k of the part is grid direction (k + rotation) mod 4;
// straight rotations (0 to 3) show the straight pieces toward their connections, diagonal ones (4 to 7)
// the diagonal pieces, and without any connection the straight-down piece shows in every rotation.
TEST(BombLauncherPieces, EachRotationShowsThePiecesTowardItsConnections)
{
    enum : uint32_t
    {
        kStraightLeft = 1u << 0,
        kStraightRight = 1u << 1,
        kStraightUp = 1u << 2,
        kStraightDown = 1u << 3,
        kDiagonalLeft = 1u << 4,
        kDiagonalDown = 1u << 5,
        kDiagonalUp = 1u << 6,
        kDiagonalRight = 1u << 7,
    };
    const struct
    {
        bool connects[4]; // +x, +y, -x, -y
        int32_t rotation;
        uint32_t shown;
    } cases[] = {
        {{true, false, false, false}, 0, kStraightRight},
        {{false, true, false, false}, 0, kStraightUp},
        {{false, false, true, false}, 0, kStraightLeft},
        {{false, false, false, true}, 0, kStraightDown},
        {{true, false, true, false}, 0, kStraightRight | kStraightLeft},
        {{true, false, false, false}, 1, kStraightDown}, // +x is the part's direction 3 when turned once
        {{false, false, true, false}, 4, kDiagonalLeft},
        {{false, false, true, false}, 5, kDiagonalUp},
        {{true, true, false, false}, 6, kDiagonalLeft | kDiagonalDown},
        {{false, false, false, true}, 7, kDiagonalRight},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BombLauncherPart::PiecesShown(c.connects, c.rotation), c.shown) << "rotation " << c.rotation;
    const bool none[4] = {false, false, false, false};
    for (int32_t rotation = 0; rotation < 8; ++rotation)
        EXPECT_EQ(BombLauncherPart::PiecesShown(none, rotation), uint32_t{kStraightDown}) << rotation;
}

TEST_F(BombRun, TheLauncherFiresOneBombAtATimeAndShowsItsDefaultPieceWithoutNeighbours)
{
    TE::GameObject* holder = Make("Templates", TE::Vector3{0, 100, 0});
    Bomb* prefab = MakeBomb();
    prefab->get_transform()->get_parent()->SetParent(holder->get_transform());
    prefab->m_fuseTime = 1000.0f;
    prefab->m_explosionRadius = 0.5f;
    TE::GameObject* go = Make("Launcher Part", TE::Vector3{0, 0, 0});
    for (const char* name : BombLauncherPart::kPieceNames)
        Make(name, TE::Vector3{0, 0, 0})->get_transform()->SetParent(go->get_transform());
    auto* launcher = go->AddComponent<BombLauncherPart>();
    launcher->m_bombPrefab = prefab->get_gameObject();
    launcher->InitializeComponent();
    for (int32_t rotation = 0; rotation < 8; ++rotation)
    {
        launcher->m_rotation = rotation;
        launcher->OnConnectionChanged();
        for (int32_t i = 0; i < BombLauncherPart::kPieceCount; ++i)
            EXPECT_EQ((*launcher->m_pieces)[i]->get_activeSelf(), i == 3) << rotation << " " << i;
    }
    launcher->m_rotation = 0;
    Step();
    EXPECT_TRUE(launcher->CanBeActivated());
    launcher->OnPress();
    ASSERT_NE(launcher->m_currentBomb, nullptr);
    Bomb* first = launcher->m_currentBomb;
    EXPECT_EQ(first->get_transform()->get_parent(), go->get_transform());
    EXPECT_TRUE(launcher->IsActive());
    EXPECT_FALSE(launcher->CanBeActivated());
    launcher->OnPress();
    EXPECT_EQ(launcher->m_currentBomb, first) << "one bomb at a time";
    Step();
    first->Explode();
    EXPECT_FALSE(launcher->IsActive()) << "the explosion makes the launcher ready again";
    for (int i = 0; i < 5; ++i)
        Step();
    EXPECT_TRUE(launcher->CanBeActivated()) << "its bomb is gone";
    launcher->OnPress();
    EXPECT_NE(launcher->m_currentBomb, first);
}

// The explosive level prop: a body of three colliders inside the blast gets three pushes of a third (one
// full push); a collider without a body up its parents is not pushed but its reactor still reacts;
// without a child area prop the exploded object stays; a second explosion does nothing.
TEST_F(BombRun, TheExplosiveLevelPropPushesByCollidersAndTellsReactorsWithoutABody)
{
    TE::GameObject* go = Make("Barrel", TE::Vector3{0, 0, 0});
    auto* barrel = go->AddComponent<ExplosiveLevelProp>();
    ASSERT_NE(barrel, nullptr);
    barrel->m_explosionForce = 8.0f;
    barrel->m_explosionRadius = 3.0f;
    TE::Rigidbody* weight = Ball(TE::Vector3{1, 0, 0}, 1.0f);
    for (float dy : {0.3f, -0.3f})
    {
        TE::GameObject* arm = Make("Arm", TE::Vector3{1, dy, 0});
        arm->AddComponent<TE::SphereCollider>()->set_radius(0.05f);
        arm->get_transform()->SetParent(weight->get_transform());
    }
    TE::GameObject* post = Make("Post", TE::Vector3{0, 1, 0});
    post->AddComponent<TE::SphereCollider>()->set_radius(0.05f);
    auto* reactor = post->AddComponent<ExplosionReactor>();
    Step();
    weight->set_velocity(TE::Vector3{0, 0, 0});
    barrel->Explode();
    barrel->Explode();
    Step();
    EXPECT_NEAR(weight->get_velocity().x, 8.0f, 8e-3f) << "three thirds of a push";
    EXPECT_EQ(reactor->m_explosions, 1);
    EXPECT_TRUE(TE::Object::op_Implicit(go)) << "without a child prop the object stays";
}
TEST_F(BombRun, AnExplosiveLevelPropWithoutAnEffectExplodesInALevelWithAnEffectPool)
{
    TE::GameObject* pool = Make("Effects", TE::Vector3{0, 0, 0});
    pool->AddComponent<EffectManager>();
    GameBehaviour::s_effectManager = nullptr;
    TE::GameObject* go = Make("Barrel", TE::Vector3{0, 0, 0});
    auto* barrel = go->AddComponent<ExplosiveLevelProp>();
    barrel->m_explosionForce = 8.0f;
    barrel->m_explosionRadius = 3.0f;
    TE::Rigidbody* ball = Ball(TE::Vector3{1, 0, 0}, 1.0f);
    Step();
    ball->set_velocity(TE::Vector3{0, 0, 0});
    barrel->Explode();
    Step();
    EXPECT_TRUE(barrel->m_exploded);
    EXPECT_NEAR(ball->get_velocity().x, 8.0f, 8e-3f) << "the push goes out without an effect to show";
    GameBehaviour::s_effectManager = nullptr;
}
// A level object is never assembled: the prop listens for the level's explosion state from its start.
// Another state leaves it whole; state 23 sets it off once; once gone, it no longer listens.
TEST_F(BombRun, TheLevelsExplosionStateSetsTheExplosiveLevelPropOffOnce)
{
    EventManager::ListenerHolder<GameStateChangedEvent>::m_handler = nullptr;
    TE::GameObject* go = Make("Barrel", TE::Vector3{0, 0, 0});
    auto* barrel = go->AddComponent<ExplosiveLevelProp>();
    barrel->m_explosionForce = 8.0f;
    barrel->m_explosionRadius = 3.0f;
    TE::Rigidbody* ball = Ball(TE::Vector3{1, 0, 0}, 1.0f);
    Step();
    ball->set_velocity(TE::Vector3{0, 0, 0});
    EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{22, 6});
    Step();
    EXPECT_FALSE(barrel->m_exploded) << "state 22 is not the explosion state";
    EXPECT_NEAR(ball->get_velocity().x, 0.0f, 1e-6f);
    EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{ExplosivePart::kExplodeState, 22});
    Step();
    EXPECT_TRUE(barrel->m_exploded);
    EXPECT_NEAR(ball->get_velocity().x, 8.0f, 8e-3f);
    EXPECT_EQ(EventManager::ListenerHolder<GameStateChangedEvent>::m_handler, nullptr)
        << "an exploded prop stops listening";
}
} // namespace
