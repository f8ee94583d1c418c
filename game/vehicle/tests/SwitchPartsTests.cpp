// The switch, rolling-sound and decoupler parts on the game's test engine: the switch's two visuals and
// its achievement reported once (never when the keyed data says it was); the rolling volume easing
// toward the speed on the ground and toward 0 in the air; the decoupler's visual per rotation, and its
// one release that cuts the joints it holds, skipping one already broken.
#include <gtest/gtest.h>

#include <map>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/Singleton.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/KeyedDataTable.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelManager.h"
#include "game/ui/tests/AchievementSetup.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/SwitchPart.h"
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
} // namespace switch_parts_tests
