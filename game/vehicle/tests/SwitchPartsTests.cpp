// The switch, rolling-sound and decoupler parts on the game's test engine: the switch's two visuals and
// its achievement reported once (never when the keyed data says it was); the rolling volume easing
// toward the speed on the ground and toward 0 in the air; the decoupler's visual per rotation, and its
// one release that cuts the joints it holds, skipping one already broken; the rolling wheel's turn and
// sound over still and moving ground and in the air, and its sound by part type.
#include <gtest/gtest.h>

#include <map>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/Singleton.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/KeyedDataTable.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelManager.h"
#include "game/ui/GameData.h"
#include "game/ui/tests/AchievementSetup.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/SwitchPart.h"
#include "game/vehicle/parts/WheelParts.h"
#include "game/vehicle/tests/PartTestBodies.h"

namespace switch_parts_tests
{
using namespace part_test;

std::map<NativeObject*, float> g_volumes;
std::map<NativeObject*, bool> g_rendererOn;

class SmallParts : public PartSuite
{
protected:
    static void SetUpTestSuite()
    {
        PartSuite::SetUpTestSuite();
        ReplaceBody<Id::AudioSource_get_volume>([](AudioSource* s) -> float
                                                { return g_volumes[NativeOf(s)]; });
        ReplaceBody<Id::AudioSource_set_volume>([](AudioSource* s, float v) { g_volumes[NativeOf(s)] = v; });
        ReplaceBody<Id::Renderer_set_enabled>([](Renderer* r, bool on) { g_rendererOn[NativeOf(r)] = on; });
    }
    void SetUp() override
    {
        PartSuite::SetUp();
        g_volumes.clear();
        g_rendererOn.clear();
        achievements = gametest::InstallAchievements();
    }
    void TearDown() override
    {
        gametest::RemoveAchievements();
        PartSuite::TearDown();
    }
    SwitchPart* MakeSwitch()
    {
        auto* s = gametest::Create<SwitchPart>();
        s->m_onVisual = rt::NewObject<GameObject>(RT_STR("On"));
        s->m_offVisual = rt::NewObject<GameObject>(RT_STR("Off"));
        s->InitializeComponent();
        return s;
    }
    int32_t Reported() const { return achievements.Reports(SwitchPart::kAchievementKey); }

    gametest::AchievementSetup achievements;
};

TEST_F(SmallParts, TheSwitchFlipsItsVisualsAndReportsItsAchievementOnce)
{
    SwitchPart* s = MakeSwitch();
    EXPECT_FALSE(s->m_onVisual->get_activeSelf());
    EXPECT_TRUE(s->m_offVisual->get_activeSelf());
    EXPECT_TRUE(s->CanBeActivated());
    EXPECT_EQ(s->IsToggle(), 1);
    s->OnPress();
    EXPECT_TRUE(s->IsActive());
    EXPECT_TRUE(s->m_onVisual->get_activeSelf());
    EXPECT_EQ(Reported(), 1);
    EXPECT_EQ(achievements.Progress(SwitchPart::kAchievementKey), 100.0);
    s->OnPress();
    EXPECT_FALSE(s->IsActive());
    EXPECT_TRUE(s->m_offVisual->get_activeSelf());
    EXPECT_EQ(Reported(), 1) << "reported on the first press only";
}

TEST_F(SmallParts, ASwitchWhoseAchievementIsRecordedNeverReports)
{
    auto* table = gametest::Create<KeyedDataTable>();
    table->SetRecord(rt::StringNew(SwitchPart::kAchievementKey), 100.0, true, false);
    Singleton<KeyedDataTable>::s_instance = table;
    SwitchPart* s = MakeSwitch();
    s->OnPress();
    EXPECT_EQ(Reported(), 0);
}

TEST_F(SmallParts, TheRollingVolumeFollowsTheSpeedOnTheGroundAndFadesInTheAir)
{
    auto* part = gametest::Create<RollingSoundPart>();
    auto* body = static_cast<Rigidbody*>(gametest::AddSibling(part, rt::ClassOf<Rigidbody>()));
    auto* source = gametest::Create<AudioSource>();
    part->m_rollSource = source;
    gametest::Engine().deltaTime = 0.02f;
    NativeOf(body)->velocity = Vector3{0.5f, 0, 0};
    part->m_touchingGround = true;
    part->Update();
    EXPECT_FLOAT_EQ(part->m_targetVolume, 0.5f);
    EXPECT_FLOAT_EQ(g_volumes[NativeOf(source)], 0.5f * 0.1f);
    NativeOf(body)->velocity = Vector3{4, 0, 0};
    part->Update();
    EXPECT_FLOAT_EQ(part->m_targetVolume, 1.0f) << "at most 1";
    g_volumes[NativeOf(source)] = 1.0f;
    part->m_touchingGround = false;
    part->Update();
    EXPECT_FLOAT_EQ(g_volumes[NativeOf(source)], 0.9f) << "a tenth of the gap at 0.02 s";
}

TEST_F(SmallParts, TheDecouplerShowsItsRotationsVisualAndCutsItsJointsOnce)
{
    auto* d = gametest::Create<DecouplerPart>();
    d->m_partType = 44;
    d->m_contraption = vehicle;
    EXPECT_EQ(vehicle->PlacePart(0, 0, d, false), nullptr);
    Renderer* renderers[4];
    for (int32_t i = 0; i < 4; ++i)
    {
        auto* visual = rt::NewObject<GameObject>(rt::StringNew(DecouplerPart::kVisualNames[i]));
        visual->get_transform()->set_parent(d->get_transform());
        renderers[i] =
            rt::As<Renderer>(visual->AddComponent(rt::ClassGetTypeObject(rt::ClassOf<Renderer>())));
    }
    d->InitializeComponent();
    NativeOf(d->get_gameObject())->rotation = Quaternion{0, 0, 0, 1};
    d->SetRotation(2);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(g_rendererOn[NativeOf(renderers[i])], i == 2) << i;
    EXPECT_FLOAT_EQ(NativeOf(d->get_gameObject())->rotation.w, 1.0f) << "the transform is not turned";
    EXPECT_EQ(d->GetFacingDirection(), 2);
    d->m_rotation = 6;
    EXPECT_EQ(d->GetFacingDirection(), 2);

    // On the running vehicle: two joints held, one of them broken before the release.
    auto* level = gametest::Create<LevelManager>();
    auto* mode = rt::NewObject<LevelGameMode>();
    mode->m_contraptionRunning = vehicle;
    level->m_gameMode = mode;
    GameBehaviour::s_levelController = level;
    BasePart* others[2];
    Component* joints[2];
    for (int32_t i = 0; i < 2; ++i)
    {
        others[i] = gametest::Create<BasePart>();
        others[i]->m_contraption = vehicle;
        joints[i] = others[i]->get_gameObject()->AddComponent<FixedJoint>();
        vehicle->m_jointConnections->Add(JointConnectionStruct::Make(d, others[i], joints[i]));
    }
    d->OnVehicleBuilt();
    ASSERT_EQ(d->m_joints->get_Count(), 2);
    rt::Array<int32_t>* counts = nullptr;
    ASSERT_TRUE(vehicle->m_activeCounts->TryGetValue(44, &counts));
    EXPECT_EQ((*counts)[2], 1);
    gametest::Destroy(joints[0]);
    d->OnPress();
    EXPECT_TRUE(d->m_released);
    EXPECT_FALSE(BasePart::IsLive(joints[1]));
    EXPECT_EQ(d->m_joints->get_Count(), 0);
    EXPECT_EQ((*counts)[2], 0);
    EXPECT_TRUE(vehicle->get_PartsDetached()) << "the holder of the cut joint detached";
    d->OnPress();
    EXPECT_EQ((*counts)[2], 0) << "a second press does nothing";
}
// The rolling wheel on ground that the probe ray finds under it (normal up, so the tangent is +x): it rolls
// at the part's speed over the ground's, louder above 1 unit a second; on a platform carrying it at its
// own speed it does not turn; in the air it keeps turning, 2 % slower each physics step, and falls silent
// at once; nothing moves while the vehicle is not running.
Collider* g_groundCollider = nullptr;
Rigidbody* g_groundBody = nullptr;
bool g_groundUnder = true;

TEST_F(SmallParts, TheRollingWheelTurnsWithTheSpeedOverItsGroundAndSlowsInTheAir)
{
    ReplaceBody<Id::Physics_INTERNAL_CALL_Internal_Raycast>(
        [](Vector3*, Vector3*, RaycastHit* hit, float, int32_t, QueryTriggerInteraction) -> int32_t
        {
            if (!g_groundUnder)
                return 0;
            hit->m_Collider = g_groundCollider;
            hit->m_Normal = Vector3{0, 1, 0};
            return 1;
        });
    ReplaceBody<Id::Collider_get_attachedRigidbody>([](Collider*) -> Rigidbody* { return g_groundBody; });
    // The part stands upright.
    ReplaceBody<Id::Quaternion_INTERNAL_CALL_Internal_ToEulerRad>([](Quaternion*, Vector3* out)
                                                                  { *out = Vector3{}; });
    auto* ground = gametest::Create<Rigidbody>();
    g_groundCollider = static_cast<Collider*>(gametest::AddSibling(ground, rt::ClassOf<BoxCollider>()));
    g_groundBody = ground;
    gametest::Engine().deltaTime = 0.02f;
    const struct
    {
        float platformSpeed; // the ground body's velocity along x
        float speed;         // the wheel's ground speed
        float volume;
    } cases[] = {{0.0f, 6.0f, 1.0f},
                 {0.0f, 3.0f, 0.4f},
                 {0.0f, 1.0f, 0.0f},
                 {6.0f, 0.0f, 0.0f},
                 {-2.0f, 8.0f, 1.4f}};
    for (const auto& c : cases)
    {
        auto* wheel = gametest::Create<RollingWheelPart>();
        auto* body = static_cast<Rigidbody*>(gametest::AddSibling(wheel, rt::ClassOf<Rigidbody>()));
        wheel->set_Contraption(vehicle);
        vehicle->m_isRunning = true;
        wheel->m_radius = 0.5f;
        wheel->m_circumference = 0.5f * 6.2831855f;
        wheel->m_probeDirection = Vector3{0, -1, 0};
        wheel->m_rollingLoop = gametest::Create<AudioSource>();
        g_groundUnder = true;
        NativeOf(body)->velocity = Vector3{c.speed + c.platformSpeed, 0, 0};
        NativeOf(ground)->velocity = Vector3{c.platformSpeed, 0, 0};
        wheel->FixedUpdate();
        EXPECT_TRUE(wheel->m_grounded);
        wheel->Update();
        EXPECT_NEAR(wheel->m_speed, c.speed, 1e-5f) << c.platformSpeed;
        EXPECT_NEAR(wheel->m_spinAngle, c.speed * -360.0f / wheel->m_circumference * 0.02f, 1e-3f)
            << c.platformSpeed;
        EXPECT_NEAR(g_volumes[NativeOf(wheel->m_rollingLoop)], c.volume, 1e-5f) << c.platformSpeed;
        if (c.speed < 5.0f)
            continue;
        // Off the ground: the speed decays per physics step, the spin goes on and the sound is silent.
        g_groundUnder = false;
        wheel->FixedUpdate();
        wheel->FixedUpdate();
        EXPECT_FALSE(wheel->m_grounded);
        EXPECT_NEAR(wheel->m_speed, c.speed * 0.98f * 0.98f, 1e-4f);
        const float before = wheel->m_spinAngle;
        wheel->Update();
        EXPECT_LT(wheel->m_spinAngle, before) << "still turning";
        EXPECT_EQ(g_volumes[NativeOf(wheel->m_rollingLoop)], 0.0f) << "silent in the air";
        // A vehicle that is not running leaves the wheel as it is.
        vehicle->m_isRunning = false;
        const float speed = wheel->m_speed, angle = wheel->m_spinAngle;
        wheel->FixedUpdate();
        wheel->Update();
        EXPECT_EQ(wheel->m_speed, speed);
        EXPECT_EQ(wheel->m_spinAngle, angle);
    }
}

// The rolling sound by part type: 7 and 38 share one, 19 and 27 have one each, other types none.
TEST_F(SmallParts, TheRollingWheelsSoundFollowsItsPartType)
{
    auto* data = gametest::Create<GameData>();
    data->m_rollingWheelSoundA = rt::NewObject<GameObject>(RT_STR("RollA"));
    data->m_rollingWheelSoundB = rt::NewObject<GameObject>(RT_STR("RollB"));
    data->m_rollingWheelSoundC = rt::NewObject<GameObject>(RT_STR("RollC"));
    GameBehaviour::s_gameData = data;
    auto* wheel = gametest::Create<RollingWheelPart>();
    const struct
    {
        int32_t type;
        GameObject* sound;
    } cases[] = {{7, data->m_rollingWheelSoundA},  {38, data->m_rollingWheelSoundA},
                 {19, data->m_rollingWheelSoundB}, {27, data->m_rollingWheelSoundC},
                 {8, nullptr},                     {0, nullptr}};
    for (const auto& c : cases)
    {
        wheel->m_partType = c.type;
        EXPECT_EQ(wheel->RollingSoundPrefab(), c.sound) << c.type;
    }
    GameBehaviour::s_gameData = nullptr;
}

} // namespace switch_parts_tests
