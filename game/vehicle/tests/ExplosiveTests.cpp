// The explosive part on the game's test engine: the blast law as a table (distance at least 1, light
// bodies' shares); a state-23 event exploding it once, counted in and out, pushing an owner with three
// colliders (two in the blast) twice with a third each; its own joints torn but a glued partner joint
// kept; the driver knocked off within 1.5 and pushed 1.15 times harder; the mirrored visual;
// the explosion coroutine without an animation.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "game/audio/DriverCharacter.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/core/SecureKeyValueStore.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/GameSession.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelManager.h"
#include "game/level/camera/CameraLevelLink.h"
#include "game/level/props/ExplosiveLevelProp.h"
#include "game/scenery/ExplosiveBox.h"
#include "game/ui/tests/AchievementSetup.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/ExplosivePart.h"
#include "game/vehicle/tests/PartTestBodies.h"
#include "platform/runtime/ClassBuilder.h"

namespace explosive_tests
{
using namespace part_test;

std::vector<Collider*> g_inBlast;

TEST(ExplosiveLaws, TheBlastFallsOffWithDistanceAndSparesLightBodies)
{
    struct Case
    {
        float share, distance, mass, force;
    } cases[] = {
        {1.0f, 0.0f, 1.0f, 100.0f}, {1.0f, 0.5f, 1.0f, 100.0f}, {1.0f, 4.0f, 1.0f, 100.0f / 8.0f},
        {0.5f, 1.0f, 1.0f, 50.0f},  {1.0f, 1.0f, 0.05f, 5.0f},  {1.0f, 1.0f, 0.2f, 50.0f},
        {1.0f, 1.0f, 0.4f, 100.0f}, {1.0f, 1.0f, 0.1f, 25.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ExplosivePart::BlastForce(100.0f, c.share, c.distance, c.mass), c.force, 1e-3f)
            << c.share << " " << c.distance << " " << c.mass;
}

class Explosive : public PartSuite
{
protected:
    static void SetUpTestSuite()
    {
        PartSuite::SetUpTestSuite();
        ReplaceBody<Id::Physics_INTERNAL_CALL_OverlapSphere>(
            [](Vector3*, float, int32_t, QueryTriggerInteraction) -> rt::Array<Collider*>*
            {
                auto* found = rt::NewArray<Collider*>(static_cast<int32_t>(g_inBlast.size()));
                for (size_t i = 0; i < g_inBlast.size(); ++i)
                    (*found)[static_cast<int32_t>(i)] = g_inBlast[i];
                return found;
            });
        ReplaceBody<Id::Rigidbody_get_mass>(
            [](Rigidbody* r) -> float
            {
                auto found = g_partMasses.find(NativeOf(r));
                return found != g_partMasses.end() ? found->second : 1.0f;
            });
    }
    void SetUp() override
    {
        PartSuite::SetUp();
        g_inBlast.clear();
        bomb = gametest::Create<ExplosivePart>();
        bomb->m_partType = 47;
        bomb->m_explosionForce = 100.0f;
        bomb->m_explosionRadius = 3.0f;
        bomb->m_contraption = vehicle;
        EXPECT_EQ(vehicle->PlacePart(0, 0, bomb, false), nullptr);
        NativeOf(bomb->get_gameObject())->position = Vector3{0, 0, 0};
        auto* visual = rt::NewObject<GameObject>(RT_STR("Visual"));
        visual->get_transform()->set_parent(bomb->get_transform());
        bomb->InitializeComponent();
        bomb->OnAssembled();
    }
    void TearDown() override
    {
        if (BasePart::IsLive(bomb))
            bomb->OnDestroy();
        PartSuite::TearDown();
    }
    // A body at the place with colliders on itself and on children.
    Rigidbody* Body(Vector3 at, int32_t childColliders, std::vector<Collider*>* colliders)
    {
        auto* owner = rt::NewObject<GameObject>(RT_STR("Owner"));
        NativeOf(owner)->position = at;
        auto* body = owner->AddComponent<Rigidbody>();
        colliders->push_back(owner->AddComponent<BoxCollider>());
        for (int32_t i = 0; i < childColliders; ++i)
        {
            auto* child = rt::NewObject<GameObject>(RT_STR("Piece"));
            child->get_transform()->set_parent(owner->get_transform());
            colliders->push_back(child->AddComponent<BoxCollider>());
        }
        return body;
    }
    int32_t Count()
    {
        rt::Array<int32_t>* counts = nullptr;
        return vehicle->m_activeCounts->TryGetValue(47, &counts) ? (*counts)[0] : 0;
    }

    ExplosivePart* bomb = nullptr;
};

TEST_F(Explosive, TheStateEventExplodesItOncePushingEachOwnerByItsCollidersInTheBlast)
{
    EXPECT_EQ(Count(), 1);
    std::vector<Collider*> colliders;
    Rigidbody* owner = Body(Vector3{2, 0, 0}, 2, &colliders);
    g_inBlast = {colliders[0], colliders[2]}; // two of its three colliders
    EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{6, 1});
    EXPECT_FALSE(bomb->m_exploded) << "only state 23";
    EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{23, 6});
    ASSERT_TRUE(bomb->m_exploded);
    EXPECT_EQ(Count(), 0);
    const auto& pushes = g_partForces[NativeOf(owner)];
    ASSERT_EQ(pushes.size(), 2u);
    const float third = ExplosivePart::BlastForce(100.0f, 1.0f / 3.0f, 2.0f, 1.0f);
    for (const Vector3& f : pushes)
        EXPECT_NEAR(f.x, third, 1e-4f);
    EXPECT_FALSE(vehicle->get_Parts()->Contains(bomb));
    EXPECT_FALSE(BasePart::IsLive(bomb->get_gameObject())) << "no animation: the part's object goes at once";
    // A second explosion does nothing.
    g_partForces.clear();
    bomb->Explode();
    EXPECT_TRUE(g_partForces.empty());
    EXPECT_EQ(Count(), 0);
}

// The blast starts at the explosive's body pose and reaches each owner's body pose: drawn positions lag
// the physics by up to a step and would give another distance.
TEST_F(Explosive, TheBlastMeasuresFromTheBodiesPosesNotTheirDrawnPositions)
{
    auto* own = bomb->get_gameObject()->GetComponent<Rigidbody>();
    if (!BasePart::IsLive(own))
        own = bomb->get_gameObject()->AddComponent<Rigidbody>();
    NativeOf(bomb->get_gameObject())->position = Vector3{-1, 0, 0};
    NativeOf(own)->posed = true;
    NativeOf(own)->pose = Vector3{0, 0, 0};
    std::vector<Collider*> colliders;
    Rigidbody* owner = Body(Vector3{1, 0, 0}, 0, &colliders);
    NativeOf(owner)->posed = true;
    NativeOf(owner)->pose = Vector3{2.5f, 0, 0};
    g_inBlast = {colliders[0]};
    bomb->Explode();
    const auto& pushes = g_partForces[NativeOf(owner)];
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_NEAR(pushes[0].x, ExplosivePart::BlastForce(100.0f, 1.0f, 2.5f, 1.0f), 1e-4f);
}

TEST_F(Explosive, ItTearsItsOwnJointsButAGluedJointOfItsCellPartnerStays)
{
    BasePart* left = gametest::Create<BasePart>();
    BasePart* partner = gametest::Create<BasePart>();
    bomb->m_linkedBy = partner;
    auto* own = bomb->get_gameObject()->AddComponent<FixedJoint>();
    g_jointRecords[NativeOf(own)].breakForce = std::numeric_limits<float>::infinity();
    auto* glued = partner->get_gameObject()->AddComponent<FixedJoint>();
    g_jointRecords[NativeOf(glued)].breakForce = std::numeric_limits<float>::infinity();
    auto* breakable = partner->get_gameObject()->AddComponent<FixedJoint>();
    g_jointRecords[NativeOf(breakable)].breakForce = 500.0f;
    vehicle->m_jointConnections->Add(JointConnectionStruct::Make(bomb, left, own));
    vehicle->m_jointConnections->Add(JointConnectionStruct::Make(partner, left, glued));
    vehicle->m_jointConnections->Add(JointConnectionStruct::Make(partner, left, breakable));
    bomb->Explode();
    EXPECT_FALSE(BasePart::IsLive(own)) << "its own joint, glued or not";
    EXPECT_TRUE(BasePart::IsLive(glued));
    EXPECT_FALSE(BasePart::IsLive(breakable));
    EXPECT_TRUE(vehicle->get_PartsDetached());
}

TEST_F(Explosive, ADriverNearbyIsKnockedOffAndPushedHarder)
{
    for (float distance : {1.0f, 2.0f})
    {
        SetUp();
        auto* driver = gametest::Create<DriverCharacter>();
        driver->m_contraption = vehicle;
        NativeOf(driver->get_gameObject())->position = Vector3{distance, 0, 0};
        auto* body = driver->get_gameObject()->AddComponent<Rigidbody>();
        auto* collider = driver->get_gameObject()->AddComponent<BoxCollider>();
        auto* marker = driver->get_gameObject()->AddComponent<DriverAttachment>();
        g_inBlast = {collider};
        bomb->Explode();
        const bool near = distance <= 1.5f;
        EXPECT_EQ(BasePart::IsLive(marker), !near) << distance;
        EXPECT_EQ(g_partCollisionModes.count(NativeOf(body)), near ? 1u : 0u) << distance;
        ASSERT_EQ(g_partForces[NativeOf(body)].size(), 1u);
        EXPECT_NEAR(g_partForces[NativeOf(body)][0].x,
                    ExplosivePart::BlastForce(100.0f, 1.0f, distance, 1.0f) * 1.15f, 1e-3f);
        bomb->OnDestroy();
    }
}

TEST_F(Explosive, OnlyRotationOneMirrorsTheVisual)
{
    bomb->m_mirrorVisual = true;
    for (int32_t r : {0, 1, 2, 1, 5})
    {
        bomb->SetRotation(r);
        EXPECT_EQ(bomb->m_visual->get_transform()->get_localScale().x < 0.0f, r == 1) << r;
        EXPECT_EQ(bomb->m_rotation, r);
    }
}
// Explosion counting, one stored count shared with the explosive boxes and their three achievements:
// over a threshold of 10 a box's tenth explosion reports (count reached), a vehicle part's only the
// eleventh (count past); the part counts only while a level is played, and nothing counts without the
// achievement manager.
class ExplosionCount : public Explosive
{
protected:
    void SetUp() override
    {
        m_dir = gametest::FreshProgressFolder(); // resets the test engine: before the part is made
        Explosive::SetUp();
        GameProgress::s_store = rt::NewObject<SecureKeyValueStore>(
            rt::StringNew((m_dir / "p.dat").string().c_str()), false, rt::StringNew("k"));
        achievements = gametest::InstallAchievements();
        achievements.Define(ExplosiveBox::kAchievementKeys[0], 10);
        achievements.Define(ExplosiveBox::kAchievementKeys[1], 12);
        achievements.Define(ExplosiveBox::kAchievementKeys[2], 1000);
    }
    void TearDown() override
    {
        gametest::RemoveAchievements();
        GameSession::s_instance = nullptr;
        GameProgress::s_store = nullptr;
        Explosive::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    static int32_t Stored()
    {
        return GameProgress::GetInt(rt::StringNew(ExplosiveBox::kExplosionCounterKey), 0,
                                    GameProgress::kLocal, nullptr);
    }
    static void Store(int32_t n)
    {
        GameProgress::SetInt(rt::StringNew(ExplosiveBox::kExplosionCounterKey), n, GameProgress::kLocal);
    }
    int32_t Reports(int i) const { return achievements.Reports(ExplosiveBox::kAchievementKeys[i]); }

    std::filesystem::path m_dir;
    gametest::AchievementSetup achievements;
};

TEST_F(ExplosionCount, ABoxReportsAtTheThresholdAPartPastIt)
{
    struct Step
    {
        bool box;
        int32_t storedBefore;
        int32_t reportsOfFirst; // after the step
        int32_t reportsOfSecond;
    };
    const Step steps[] = {
        {true, 8, 0, 0},   // 9th: below 10
        {true, 9, 1, 0},   // a box's 10th reaches 10
        {false, 9, 1, 0},  // a part's 10th is not past 10
        {false, 10, 2, 0}, // its 11th is
        {true, 11, 3, 1},  // a box's 12th: past 10 and at 12
        {false, 11, 4, 1}, // a part's 12th: past 10, not past 12
    };
    for (const Step& step : steps)
    {
        Store(step.storedBefore);
        if (step.box)
            ExplosiveBox::CountExplosion();
        else
            ExplosivePart::CountExplosion();
        const char* who = step.box ? " box" : " part";
        EXPECT_EQ(Stored(), step.storedBefore + 1) << who;
        EXPECT_EQ(Reports(0), step.reportsOfFirst) << "count " << step.storedBefore + 1 << who;
        EXPECT_EQ(Reports(1), step.reportsOfSecond) << "count " << step.storedBefore + 1 << who;
        EXPECT_EQ(Reports(2), 0);
    }
    EXPECT_DOUBLE_EQ(achievements.Progress(ExplosiveBox::kAchievementKeys[0]), 100.0);

    gametest::RemoveAchievements();
    Store(3);
    ExplosivePart::CountExplosion();
    EXPECT_EQ(Stored(), 3) << "without the achievement manager nothing is counted";
}

TEST_F(ExplosionCount, APartsExplosionCountsOnlyWhileALevelIsPlayed)
{
    bomb->Explode();
    EXPECT_EQ(Stored(), 0) << "no session";
}

TEST_F(ExplosionCount, APartsExplosionInAMenuModeIsNotCounted)
{
    auto* session = gametest::Create<GameSession>();
    GameSession::s_instance = session;
    session->m_mode = 2;
    bomb->Explode();
    EXPECT_EQ(Stored(), 0);
}

TEST_F(ExplosionCount, APartsExplosionInALevelIsCounted)
{
    auto* session = gametest::Create<GameSession>();
    GameSession::s_instance = session;
    session->m_mode = 4;
    bomb->Explode();
    EXPECT_EQ(Stored(), 1);
}

// The level's explosive objects count with the vehicle's, while a level is played and once per object.
TEST_F(ExplosionCount, ALevelPropsExplosionCountsWhileALevelIsPlayed)
{
    auto* session = gametest::Create<GameSession>();
    GameSession::s_instance = session;
    g_inBlast.clear();
    const struct
    {
        int32_t mode;
        int32_t stored; // after the explosion
    } cases[] = {{2, 0}, {4, 1}};
    for (const auto& c : cases)
    {
        session->m_mode = c.mode;
        Store(0);
        auto* prop = gametest::Create<ExplosiveLevelProp>();
        prop->Ctor();
        prop->ExplodeBody();
        prop->ExplodeBody();
        EXPECT_EQ(Stored(), c.stored) << "mode " << c.mode;
    }
}

// A body in reach with no collider of its own to share the force over takes no push (no division by
// zero colliders), and a collider without a body pushes nothing.
TEST_F(Explosive, ABodyWithoutCollidersOrAColliderWithoutABodyTakesNoPush)
{
    auto* bare = rt::NewObject<GameObject>(RT_STR("Bare"));
    NativeOf(bare)->position = Vector3{1, 0, 0};
    Rigidbody* body = bare->AddComponent<Rigidbody>();
    bomb->PushOwnerOf(bare);
    EXPECT_TRUE(g_partForces[NativeOf(body)].empty());
    auto* loose = rt::NewObject<GameObject>(RT_STR("Loose"));
    loose->AddComponent<BoxCollider>();
    bomb->PushOwnerOf(loose);
    EXPECT_TRUE(g_partForces.empty() || g_partForces[NativeOf(body)].empty());
    // Nothing in reach: the explosion pushes nothing.
    g_inBlast.clear();
    bomb->Explode();
    for (const auto& entry : g_partForces)
        EXPECT_TRUE(entry.second.empty());
}
// Without its vehicle the explosion stops at the vehicle's count with the null-reference error, already
// marked exploded: a second trigger does nothing, and nothing was pushed.
TEST_F(Explosive, WithoutItsVehicleItStopsWithTheNullReferenceErrorAndStaysExploded)
{
    std::vector<Collider*> colliders;
    Rigidbody* owner = Body(Vector3{2, 0, 0}, 0, &colliders);
    g_inBlast = {colliders[0]};
    bomb->m_contraption = nullptr;
    EXPECT_THROW(bomb->Explode(), rt::ManagedException);
    EXPECT_TRUE(bomb->m_exploded);
    EXPECT_NO_THROW(bomb->Explode());
    EXPECT_TRUE(g_partForces[NativeOf(owner)].empty());
    bomb->m_contraption = vehicle;
}

struct LeftLevelProbe : rt::Object
{
    int32_t m_heard;
    void OnLeft(ExplosiveLeftLevelEvent*) { ++m_heard; }
};

// Past 1.1 widths right of the level's start or 0.1 widths left of it, every frame of the explosive tells
// that it left the level; inside (the edges included) nothing is said.
TEST_F(Explosive, EveryFrameOutsideTheLevelsExtentTellsThatTheExplosiveLeftIt)
{
    auto* level = gametest::Create<LevelManager>();
    level->m_gameMode = rt::NewObject<LevelGameMode>();
    level->m_gameMode->m_cameraLimits = LevelCameraLimits::Make(10.0f, 0.0f, 100.0f, 50.0f);
    GameBehaviour::s_levelController = level;
    static const bool registered = []
    {
        rt::ClassBuilder<LeftLevelProbe>(rt::ImageGetOrCreate("ExplosiveTests.dll"), "ExplosiveTests",
                                         "LeftLevelProbe")
            .TORVO_RT_FIELD(LeftLevelProbe, m_heard, rt::FieldAttr::Public)
            .TORVO_RT_METHOD(LeftLevelProbe, OnLeft);
        return true;
    }();
    (void)registered;
    auto* probe = rt::NewObject<LeftLevelProbe>();
    EventManager::AddListener<ExplosiveLeftLevelEvent>(
        EventManager::Handler<ExplosiveLeftLevelEvent, &LeftLevelProbe::OnLeft>(probe));
    struct Case
    {
        float x;
        int32_t heard;
    } cases[] = {{50.0f, 0}, {120.0f, 0}, {120.5f, 1}, {0.0f, 0}, {-0.5f, 1}, {300.0f, 1}};
    for (const Case& c : cases)
    {
        probe->m_heard = 0;
        NativeOf(bomb->get_gameObject())->position = Vector3{c.x, 0, 0};
        bomb->Update();
        EXPECT_EQ(probe->m_heard, c.heard) << c.x;
    }
    probe->m_heard = 0;
    bomb->Update();
    bomb->Update();
    EXPECT_EQ(probe->m_heard, 2) << "told on every frame it is outside";
    EventManager::RemoveListener<ExplosiveLeftLevelEvent>(
        EventManager::Handler<ExplosiveLeftLevelEvent, &LeftLevelProbe::OnLeft>(probe));
    GameBehaviour::s_levelController = nullptr;
}
} // namespace explosive_tests
