// The small level behaviours on the game's test engine: the balloon's lift up to its ceiling (the start
// height without a preset one: zero one unit above, growing again beyond), a collision exactly at the
// pop speed that does nothing and one above that frees and pops it, the reset that brings it back tied
// with its saved joint (a settings record never filled puts zeros back); the state sound that plays once
// when asked to.
#include <gtest/gtest.h>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/vehicle/level/SmallLevelBehaviours.h"
#include "game/vehicle/tests/PartTestBodies.h"

namespace small_level_tests
{
using namespace part_test;

class SmallLevel : public PartSuite
{
protected:
    static void SetUpTestSuite()
    {
        PartSuite::SetUpTestSuite();
        ReplaceBody<Id::Joint_get_breakForce>([](Joint* j) -> float { return g_jointRecords[NativeOf(j)].breakForce; });
        ReplaceBody<Id::SpringJoint_get_damper>([](SpringJoint* j) -> float { return g_jointRecords[NativeOf(j)].damper; });
        ReplaceBody<Id::SpringJoint_get_minDistance>([](SpringJoint* j) -> float
                                                     { return g_jointRecords[NativeOf(j)].minDistance; });
        ReplaceBody<Id::SpringJoint_get_maxDistance>([](SpringJoint* j) -> float
                                                     { return g_jointRecords[NativeOf(j)].maxDistance; });
        ReplaceBody<Id::Joint_get_connectedBody>([](Joint* j) -> Rigidbody* { return g_jointRecords[NativeOf(j)].connected; });
        ReplaceBody<Id::Joint_INTERNAL_get_anchor>([](Joint* j, Vector3* v) { *v = g_jointRecords[NativeOf(j)].anchor; });
        ReplaceBody<Id::Joint_INTERNAL_get_connectedAnchor>([](Joint* j, Vector3* v)
                                                            { *v = g_jointRecords[NativeOf(j)].connectedAnchor; });
        ReplaceBody<Id::Joint_get_autoConfigureConnectedAnchor>(
            [](Joint* j) -> int32_t { return g_jointRecords[NativeOf(j)].autoConfigure; });
        ReplaceBody<Id::Joint_get_breakTorque>([](Joint* j) -> float { return g_jointRecords[NativeOf(j)].breakTorque; });
        ReplaceBody<Id::Joint_get_enableCollision>([](Joint*) -> int32_t { return 0; });
        ReplaceBody<Id::Joint_set_enableCollision>([](Joint*, int32_t) {});
        ReplaceBody<Id::AudioSource_set_playOnAwake>([](AudioSource*, bool) {});
        ReplaceBody<Id::AudioSource_get_clip>([](AudioSource*) -> AudioClip* { return s_clip; });
    }
    void TearDown() override
    {
        for (BuoyantBalloon* b : balloons)
            b->OnDestroy();
        PartSuite::TearDown();
    }
    BuoyantBalloon* Balloon(float y)
    {
        auto* balloon = gametest::Create<BuoyantBalloon>();
        gametest::AddSibling(balloon, rt::ClassOf<Rigidbody>());
        auto* joint = static_cast<SpringJoint*>(gametest::AddSibling(balloon, rt::ClassOf<SpringJoint>()));
        JointRecord& r = g_jointRecords[NativeOf(joint)];
        r.maxDistance = 2.5f;
        r.damper = 0.3f;
        r.anchor = Vector3{0, -0.5f, 0};
        balloon->m_lift = 4.0f;
        balloon->m_popSpeed = 3.0f;
        balloon->get_transform()->set_position(Vector3{0, y, 0});
        balloon->Start();
        balloons.push_back(balloon);
        return balloon;
    }
    static Collision* Hit(float speed)
    {
        auto* c = rt::NewObject<Collision>();
        c->m_RelativeVelocity = Vector3{speed, 0, 0};
        return c;
    }
    std::vector<BuoyantBalloon*> balloons;
    static inline AudioClip* s_clip = nullptr;
};

TEST_F(SmallLevel, ABalloonLiftsFullyUpToItsStartHeightAndLessAboveIt)
{
    BuoyantBalloon* balloon = Balloon(2.0f);
    EXPECT_EQ(balloon->m_ceilingY, 2.0f);
    struct Case
    {
        float y, lift;
    } cases[] = {{1.5f, 4.0f}, {2.0f, 4.0f}, {2.5f, 2.0f}, {3.0f, 0.0f}, {4.0f, 4.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(balloon->LiftAt(c.y), c.lift) << c.y;
    balloon->m_released = true;
    EXPECT_FLOAT_EQ(balloon->LiftAt(3.0f), 4.0f) << "a released balloon always lifts fully";
}

TEST_F(SmallLevel, AHardEnoughHitPopsTheBalloonAndAResetTiesItAgain)
{
    BuoyantBalloon* balloon = Balloon(2.0f);
    SpringJoint* tie = balloon->m_springJoint;
    balloon->OnCollisionEnter(Hit(3.0f));
    EXPECT_TRUE(balloon->get_gameObject()->get_activeSelf()) << "exactly the pop speed";
    balloon->OnCollisionEnter(Hit(3.01f));
    EXPECT_FALSE(balloon->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(Object::op_Implicit(tie));
    balloon->get_transform()->set_position(Vector3{5, 9, 0});
    EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{6, 1});
    EXPECT_TRUE(balloon->get_gameObject()->get_activeSelf());
    EXPECT_EQ(balloon->get_transform()->get_position(), (Vector3{0, 2, 0}));
    ASSERT_TRUE(Object::op_Implicit(balloon->m_springJoint));
    const JointRecord& r = g_jointRecords[NativeOf(balloon->m_springJoint)];
    EXPECT_EQ(r.maxDistance, 2.5f);
    EXPECT_EQ(r.damper, 0.3f);
    EXPECT_EQ(r.anchor, (Vector3{0, -0.5f, 0}));
    EXPECT_FALSE(balloon->m_released);
}

// A settings record that was never filled writes zeros onto the balloon's joint: anchors, break force and
// torque, damper and distances 0, no connected body, both flags off (the joint held other values).
TEST_F(SmallLevel, ANeverFilledSpringJointSettingsRecordAppliesZeros)
{
    BuoyantBalloon* balloon = Balloon(2.0f);
    JointRecord& r = g_jointRecords[NativeOf(balloon->m_springJoint)];
    r.connected = static_cast<Rigidbody*>(gametest::AddSibling(balloon, rt::ClassOf<Rigidbody>()));
    r.connectedAnchor = Vector3{1, 2, 3};
    r.breakForce = 50.0f;
    r.breakTorque = 40.0f;
    r.minDistance = 0.5f;
    balloon->m_jointSettings = rt::NewObject<SpringJointSettings>();
    balloon->RestoreJoint();
    EXPECT_EQ(r.anchor, (Vector3{0, 0, 0}));
    EXPECT_EQ(r.connectedAnchor, (Vector3{0, 0, 0}));
    EXPECT_EQ(r.connected, nullptr);
    EXPECT_FALSE(r.autoConfigure);
    EXPECT_EQ(r.breakForce, 0.0f);
    EXPECT_EQ(r.breakTorque, 0.0f);
    EXPECT_EQ(r.damper, 0.0f);
    EXPECT_EQ(r.minDistance, 0.0f);
    EXPECT_EQ(r.maxDistance, 0.0f);
}

TEST_F(SmallLevel, TheStateSoundPlaysOnItsStateAndOnlyOnceWhenAsked)
{
    auto* audio = gametest::Create<AudioManager>();
    audio->Ctor();
    AudioManager::s_instance = audio;
    for (bool once : {true, false})
    {
        auto* sound = gametest::Create<GameStateSound>();
        sound->Ctor();
        gametest::AddSibling(sound, rt::ClassOf<AudioSource>());
        sound->m_playOnce = once;
        sound->Awake();
        sound->Start();
        s_clip = rt::New<AudioClip>();
        const int32_t before = audio->m_played != nullptr ? audio->m_played->get_Count() : 0;
        for (int32_t state : {1, 6, 1, 6})
            sound->OnGameStateChanged(GameStateChangedEvent{state, 0});
        const int32_t played = (audio->m_played != nullptr ? audio->m_played->get_Count() : 0) - before;
        EXPECT_EQ(played, once ? 1 : 2) << once;
        sound->OnDestroy();
        s_clip = nullptr;
    }
    AudioManager::s_instance = nullptr;
}
} // namespace small_level_tests
