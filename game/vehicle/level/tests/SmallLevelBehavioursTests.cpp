// The small level behaviours on the game's test engine: the balloon's lift up to its ceiling (the start
// height without a preset one: zero one unit above, growing again beyond), a collision exactly at the
// pop speed that does nothing and one above that frees and pops it, the reset that brings it back tied
// with its saved joint (a settings record never filled puts zeros back); the state sound that plays once
// when asked to; the level menu's chosen option and its two input codes.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/level/LevelManager.h"
#include "game/level/pickups/HiddenCoin.h"
#include "game/scenery/PartBox.h"
#include "platform/runtime/Runtime.h"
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
    BuoyantBalloon* Balloon(float y, MonoBehaviour* holder = nullptr)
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
        balloon->m_holder = holder;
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

// The holder's collection releases the balloon (a hidden coin's and a part box's alike); an item
// collected before the balloon starts takes the balloon's parent away; a destroyed balloon stops
// listening.
TEST_F(SmallLevel, CollectingWhatTheBalloonHoldsReleasesItAndACollectedOneTakesItAway)
{
    auto* coin = gametest::Create<HiddenCoinCollectible>();
    BuoyantBalloon* byCoin = Balloon(2.0f, coin);
    EXPECT_EQ(byCoin->m_holderA, coin);
    ASSERT_NE(coin->m_collected, nullptr) << "the balloon listens to its coin";
    coin->m_collected->Invoke();
    EXPECT_TRUE(byCoin->m_released);
    EXPECT_FALSE(Object::op_Implicit(byCoin->m_springJoint)) << "not a popping balloon: it flies off";

    auto* box = gametest::Create<PartBox>();
    BuoyantBalloon* byBox = Balloon(2.0f, box);
    byBox->m_popOnRelease = true;
    EXPECT_EQ(byBox->m_holderB, box);
    ASSERT_NE(box->m_collected, nullptr);
    box->m_collected->Invoke(box);
    EXPECT_TRUE(byBox->m_released);
    EXPECT_FALSE(byBox->get_gameObject()->get_activeSelf()) << "a popping balloon pops";

    byCoin->OnDestroy();
    EXPECT_EQ(coin->m_collected, nullptr) << "a destroyed balloon leaves its coin";

    auto* found = gametest::Create<HiddenCoinCollectible>();
    found->m_collected = nullptr;
    static_cast<CollectibleItem*>(found)->m_collected = true;
    auto* string = gametest::Create<GameBehaviour>();
    auto* tied = gametest::Create<BuoyantBalloon>();
    gametest::Place(tied, "Balloon", string);
    tied->m_holder = found;
    tied->Start();
    EXPECT_FALSE(Object::op_Implicit(string->get_gameObject())) << "the parent object goes";
    EXPECT_EQ(found->m_collected, nullptr) << "nothing to release later";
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
    auto* audio = gametest::Create<GameAudioManager>();
    audio->Ctor();
    GameAudioManager::s_instance = audio;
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
    GameAudioManager::s_instance = nullptr;
}
std::vector<int32_t> g_commands;
void OnCommand(UICommandEvent event)
{
    g_commands.push_back(event.command);
}

// The menu's option: 2 and 3 pick the first and second listed option, any other number the default, each
// followed by the state request 26; a text that is no number is the format error and changes nothing.
// While enabled, Escape from the input hub requests state 3; disabled, the hub reaches it no more.
TEST_F(SmallLevel, TheMenuPassesTheChosenOptionAndRequestsStateThreeOnEscapeWhileEnabled)
{
    g_commands.clear();
    EventManager::ListenerHolder<UICommandEvent>::m_handler = nullptr;
    EventManager::AddListener<UICommandEvent>(EventManager::Handler<UICommandEvent, &OnCommand>(nullptr));
    auto* level = gametest::Create<LevelManager>();
    GameBehaviour::s_levelController = level;
    auto* relay = gametest::Create<OptionSelectRelay>();
    relay->Ctor();
    auto option = [](int32_t value)
    {
        auto* item = rt::NewObject<OptionItem>();
        item->m_value = value;
        return item;
    };
    relay->m_defaultOption = option(7);
    relay->m_options->Add(option(20));
    relay->m_options->Add(option(30));
    struct Case
    {
        const char* text;
        int32_t value;
    };
    for (const Case& c : {Case{"2", 20}, Case{"3", 30}, Case{"1", 7}, Case{"4", 7}, Case{"0", 7}})
    {
        level->m_chosenOption = -1;
        relay->OnOptionChosen(rt::StringNew(c.text));
        EXPECT_EQ(level->m_chosenOption, c.value) << c.text;
    }
    EXPECT_EQ(g_commands, std::vector<int32_t>(5, OptionSelectRelay::kChosenRequest));
    level->m_chosenOption = -1;
    EXPECT_THROW(relay->OnOptionChosen(rt::StringNew("two")), rt::ManagedException);
    EXPECT_EQ(level->m_chosenOption, -1);

    g_commands.clear();
    relay->OnEnable();
    ASSERT_NE(InputListenerHub::s_event1, nullptr);
    for (int32_t code : {1, 27, 28})
        InputListenerHub::s_event1->Invoke(code);
    EXPECT_EQ(g_commands, std::vector<int32_t>{OptionSelectRelay::kBackRequest});
    relay->OnDisable();
    EXPECT_EQ(InputListenerHub::s_event1, nullptr);
    EventManager::ListenerHolder<UICommandEvent>::m_handler = nullptr;
    GameBehaviour::s_levelController = nullptr;
}

// HideTarget moves its object 1000 units up, keeping where it was; without one it does nothing.
TEST_F(SmallLevel, TheMenuMovesItsTargetOutOfSightAndKeepsItsPlace)
{
    auto* relay = gametest::Create<OptionSelectRelay>();
    relay->Ctor();
    relay->HideTarget();
    auto* target = gametest::Create<OptionSelectRelay>();
    relay->m_hiddenTarget = target->get_gameObject();
    target->get_transform()->set_localPosition(Vector3{1, 2, 3});
    relay->HideTarget();
    EXPECT_EQ(relay->m_hiddenTargetPosition.y, 2.0f);
    EXPECT_EQ(target->get_transform()->get_localPosition().y, 1000.0f);
}
} // namespace small_level_tests
