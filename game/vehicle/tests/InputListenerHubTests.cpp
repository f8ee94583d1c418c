// The input hub's listener stack on the game's test engine: each raised event reaches the top listener's
// handlers only (all of them), every handler while nobody is pushed, nobody for an empty event; the count
// of pushes less removals; the press event with its component. The relay's message and the fling's
// impulse, spin and delayed removal.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/core/tests/GameTestNative.h"
#include "game/vehicle/InputListenerHub.h"
#include "platform/runtime/ClassBuilder.h"

namespace input_hub_tests
{
namespace TE = TorvoEngine;
using Id = TE::icall::Id;

// Shared by the probes' handlers: each call appends one entry made of the probe's letter, the
// handler's letter and the key. Tests clear it just before raising an event and compare the whole
// vector, so the order of the calls counts as well as their number.
std::vector<std::string> g_log;

// A screen or dialog with two key handlers and a press handler.
struct HubProbe : rt::Object
{
    // Index of the probe in the fixture's array, turned into a letter by Name: 0 gives "A" and 2
    // gives "C". SetUp assigns it after creation, before the probe is subscribed.
    int32_t m_name;
    std::string Name() const { return std::string(1, static_cast<char>('A' + m_name)); }
    void OnKeyA(int32_t key) { g_log.push_back(Name() + "a" + std::to_string(key)); }
    void OnKeyB(int32_t key) { g_log.push_back(Name() + "b" + std::to_string(key)); }
    // The component is not looked at, so the tests can raise the press event with null.
    void OnPress(TE::Component*) { g_log.push_back(Name() + "p"); }
};

// Registered by the suite once the game's runtime has started.
void RegisterProbe()
{
    // SetUp runs before each test but the runtime class is to be registered once per process, so
    // later calls return here.
    static bool done = false;
    if (done)
        return;
    done = true;
    rt::Image* image = rt::ImageGetOrCreate("InputHubTests.dll");
    rt::ClassBuilder<HubProbe>(image, "InputHubTests", "HubProbe")
        .TORVO_RT_FIELD(HubProbe, m_name, rt::FieldAttr::Public)
        .TORVO_RT_METHOD(HubProbe, OnKeyA)
        .TORVO_RT_METHOD(HubProbe, OnKeyB)
        .TORVO_RT_METHOD(HubProbe, OnPress);
}

// The hub keeps its events, stack and count in statics, so the fixture resets them on both sides
// of a test. Each test starts with nobody pushed, three probes, and six handlers on event 2 alone.
class InputHub : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterProbe();
        Reset();
        g_log.clear();
        // The order of subscription, both handlers of A, then of B, then of C, is the order the
        // cases with nobody pushed expect in the log.
        for (int i = 0; i < 3; ++i)
        {
            m_probes[i] = rt::NewObject<HubProbe>();
            m_probes[i]->m_name = i;
            InputListenerHub::add_Event2(rt::NewDelegate<KeyCodeHandler, &HubProbe::OnKeyA>(m_probes[i]));
            InputListenerHub::add_Event2(rt::NewDelegate<KeyCodeHandler, &HubProbe::OnKeyB>(m_probes[i]));
        }
    }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        // These events share one handler type and can be chained; the press event takes another
        // delegate type and is cleared on its own.
        InputListenerHub::s_event1 = InputListenerHub::s_event2 = InputListenerHub::s_event3 = nullptr;
        InputListenerHub::s_event4 = nullptr;
        InputListenerHub::s_listeners = nullptr;
        InputListenerHub::s_listenerCount = 0;
    }
    HubProbe* m_probes[3] = {};
};

TEST_F(InputHub, AnEventReachesEveryHandlerOfTheTopListenerOnly)
{
    // Pushes are made first, then removals, both as probe indexes. With {0, 1, 1} pushed and {1}
    // removed the stack is 0, 1: B is still on top and the count is 3 - 1 = 2. The count follows
    // the calls and not the stack's content, so removing C, which was never pushed, gives 1 - 1 =
    // 0 while A still receives.
    const struct
    {
        const char* name;
        std::vector<int> pushed, removed;
        std::vector<std::string> delivered;
        int32_t count;
    } cases[] = {
        {"none pushed: every handler", {}, {}, {"Aa27", "Ab27", "Ba27", "Bb27", "Ca27", "Cb27"}, 0},
        {"a screen: both of its handlers", {0}, {}, {"Aa27", "Ab27"}, 1},
        {"a dialog over the screen", {0, 1}, {}, {"Ba27", "Bb27"}, 2},
        {"the dialog closed: the screen again", {0, 1}, {1}, {"Aa27", "Ab27"}, 1},
        {"pushed twice, removed once: still on top", {0, 1, 1}, {1}, {"Ba27", "Bb27"}, 2},
        {"removing a stranger counts down", {0}, {2}, {"Aa27", "Ab27"}, 0},
        {"everything removed: every handler",
         {0, 1},
         {1, 0},
         {"Aa27", "Ab27", "Ba27", "Bb27", "Ca27", "Cb27"},
         0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Only the stack and its count start afresh for a row. Calling Reset here would also drop
        // the handlers that SetUp subscribed once for the whole table.
        InputListenerHub::s_listeners = nullptr;
        InputListenerHub::s_listenerCount = 0;
        for (int i : c.pushed)
            InputListenerHub::Push(m_probes[i]);
        for (int i : c.removed)
            InputListenerHub::Remove(m_probes[i]);
        g_log.clear();
        InputListenerHub::RaiseEvent2(27);
        EXPECT_EQ(g_log, c.delivered);
        EXPECT_EQ(InputListenerHub::s_listenerCount, c.count);
    }
}

TEST_F(InputHub, TopOfAnEmptyStackIsNobodyAndAnEmptyEventCallsNobody)
{
    // No list exists yet at this point, because Reset left it null; the second check below covers
    // a stack that was used and emptied again.
    EXPECT_FALSE(InputListenerHub::IsTop(m_probes[0]));
    InputListenerHub::Push(m_probes[0]);
    InputListenerHub::Remove(m_probes[0]);
    EXPECT_FALSE(InputListenerHub::IsTop(m_probes[0]));
    // Events 1, 3 and 4 have no subscriber in this fixture. Event 2 is left out because the probes
    // listen to it.
    EXPECT_NO_THROW(InputListenerHub::RaiseEvent1(13));
    EXPECT_NO_THROW(InputListenerHub::RaiseEvent3(13));
    EXPECT_NO_THROW(InputListenerHub::RaiseEvent4(nullptr));
    EXPECT_TRUE(g_log.empty());
}

TEST_F(InputHub, ThePressEventGoesToTheTopListenerWithItsComponent)
{
    auto press = [](HubProbe* p) { return rt::NewDelegate<ComponentPressHandler, &HubProbe::OnPress>(p); };
    // Kept in a variable so that the same delegate can be unsubscribed further down.
    ComponentPressHandler* ofB = press(m_probes[1]);
    InputListenerHub::add_Event4(press(m_probes[0]));
    InputListenerHub::add_Event4(ofB);
    InputListenerHub::Push(m_probes[1]);
    InputListenerHub::RaiseEvent4(nullptr);
    EXPECT_EQ(g_log, std::vector<std::string>{"Bp"});
    // A's press handler stays subscribed, but B is still on top. The event must therefore reach
    // nobody and not fall back to the handlers of the listeners below.
    InputListenerHub::remove_Event4(ofB);
    g_log.clear();
    InputListenerHub::RaiseEvent4(nullptr);
    EXPECT_TRUE(g_log.empty()) << "the top listener has no press handler left";
}

// Relayed is a free function without a target object, so what it receives is gathered in a global
// that the test clears first.
std::vector<EventRelay*> g_relayed;
void Relayed(EventRelay* relay)
{
    g_relayed.push_back(relay);
}

TEST(EventRelayMessage, TheMessageReachesEverySubscriberWithTheRelay)
{
    g_relayed.clear();
    auto* relay = gametest::Create<EventRelay>();
    relay->OnJointBreak(100.0f);
    EXPECT_TRUE(g_relayed.empty()) << "no subscriber: nothing";
    // The same function is subscribed twice on purpose: an event keeps duplicates, so one message
    // must add the relay to the list twice.
    rt::EventAdd(relay->m_callback, rt::NewDelegate<EventRelay::Handler, &Relayed>());
    rt::EventAdd(relay->m_callback, rt::NewDelegate<EventRelay::Handler, &Relayed>());
    relay->OnJointBreak(100.0f);
    EXPECT_EQ(g_relayed, (std::vector<EventRelay*>{relay, relay}));
    gametest::ResetEngine();
}

// Carries data both ways: side and range are what the replaced random calls return, the rest is
// what the physics and destroy calls were given. The -1 defaults differ from the expected 1, 1 and
// 3.0, so a call that never came fails the check.
struct FlingRecord
{
    TE::Vector3 force, torque;
    int forceMode = -1, torqueMode = -1;
    float destroyDelay = -1.0f;
    float side = 0.0f, range = 0.0f;
};
FlingRecord g_fling;

TEST(DebrisFlingStart, ThrowsUpwardTiltedToARandomSideSpinsAndGoesAfterThreeSeconds)
{
    gametest::ReplaceBody<Id::Random_get_value>([] { return g_fling.side; });
    gametest::ReplaceBody<Id::Random_Range>([](float, float) { return g_fling.range; });
    // Builds the rotation from half the angle, in radians: degrees * pi / 360. For 60 degrees the
    // half angle is 30, giving sin 0.5 and cos 0.866. The axis must have unit length.
    gametest::ReplaceBody<Id::Quaternion_INTERNAL_CALL_AngleAxis>(
        [](float angle, TE::Vector3* axis, TE::Quaternion* out)
        {
            const float half = angle * 3.14159265358979f / 360.0f;
            *out = TE::Quaternion{axis->x * std::sin(half), axis->y * std::sin(half),
                                  axis->z * std::sin(half), std::cos(half)};
        });
    gametest::ReplaceBody<Id::Rigidbody_INTERNAL_CALL_AddForce>(
        [](TE::Rigidbody*, TE::Vector3* f, TE::ForceMode m)
        {
            g_fling.force = *f;
            g_fling.forceMode = static_cast<int>(m);
        });
    gametest::ReplaceBody<Id::Rigidbody_INTERNAL_CALL_AddTorque>(
        [](TE::Rigidbody*, TE::Vector3* t, TE::ForceMode m)
        {
            g_fling.torque = *t;
            g_fling.torqueMode = static_cast<int>(m);
        });
    gametest::ReplaceBody<Id::Object_Destroy>([](TE::Object*, float delay) { g_fling.destroyDelay = delay; });

    const struct
    {
        // Signed turn about the depth axis, positive to the left. A side of exactly 0.5 already
        // belongs to the right half, hence -45 in the last row.
        float side, range, degreesFromUp;
    } cases[] = {
        {0.2f, 30.0f, 30.0f},  // below one half: tilted to the left (positive turn about depth)
        {0.7f, 30.0f, -30.0f}, // else to the right
        {0.0f, 59.9f, 59.9f},
        {0.5f, 45.0f, -45.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.side);
        // The whole record is replaced first, since assigning it after side and range would wipe
        // the row's inputs.
        g_fling = FlingRecord{};
        g_fling.side = c.side;
        g_fling.range = c.range;
        auto* fling = gametest::Create<DebrisFling>();
        // The force and the spin go to a body on the same object, so it has to be there before
        // Start runs.
        gametest::AddSibling(fling, rt::ClassOf<TE::Rigidbody>());
        fling->Start();
        const float radians = c.degreesFromUp * 3.14159265358979f / 180.0f;
        // Turning the upward vector (0, 15) by the angle gives (-15 sin, 15 cos). For 30 degrees
        // that is x = -7.5 and y = 12.99; for -30 degrees only the sign of x changes.
        EXPECT_NEAR(g_fling.force.x, -15.0f * std::sin(radians), 1e-3f);
        EXPECT_NEAR(g_fling.force.y, 15.0f * std::cos(radians), 1e-3f);
        EXPECT_NEAR(g_fling.force.z, 0.0f, 1e-4f);
        EXPECT_EQ(g_fling.forceMode, 1);
        EXPECT_EQ(g_fling.torque, (TE::Vector3{0.0f, 0.0f, 5.0f}));
        EXPECT_EQ(g_fling.torqueMode, 1);
        EXPECT_EQ(g_fling.destroyDelay, 3.0f);
    }
    // This test has no fixture, so it puts the replaced engine calls back itself before the next
    // test runs.
    gametest::PutBackBodies();
    gametest::ResetEngine();
}
} // namespace input_hub_tests
