// The bus's deliveries: a table of listener set-ups, each sent twice (so that changes made during the
// first send show in the second), against the delivery logs of both sends.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "game/core/tests/GameTestClasses.h"
#include "game/core/tests/GameTestNative.h"
#include "game/vehicle/InputListenerHub.h"

namespace
{
using gametest::BusProbe;
using gametest::ProbeAction;

// The place of a spec in its case's list is also the probe's id, which is the number before the
// colon in the log.
struct ProbeSpec
{
    ProbeAction action;
    // Read for each probe whatever its action, so it must be a valid index even where nothing is
    // removed; 0 serves as the filler.
    int other; // index of the probe that RemoveOther removes
};

struct DeliveryCase
{
    const char* name;
    bool classEvent;               // RankUpEvent (shared object) instead of ObjectCodeEvent (copied value)
    std::vector<ProbeSpec> probes; // probe i has id i
    // An index may appear twice, which registers the same handler twice.
    std::vector<int> added;        // registration order, by probe index
    std::vector<int> removed;      // removed before the sends
    // Each entry is the probe's id, a colon and the value it received, so "1:107" is probe 1
    // seeing 107 where 7 was sent.
    std::vector<std::string> first, second;
    // Compared after the first send; the second send is checked through its log alone.
    bool firstThrows;
};

// A removal made by a handler shows only in the second log: in RemovalOfALaterListener probe 0
// removes probe 2, yet "2:7" is still in the first, because a running send keeps the chain it
// started with. HandlerAddedTwice registers 0, 1, 0 and removes 0 once; the order 0, 1 that
// remains shows that the last match is taken, since dropping the first would leave 1, 0. In the
// throwing case probe 2 is reached in neither send, and the thrower stays registered.
const DeliveryCase kCases[] = {
    {"NoListener", false, {}, {}, {}, {}, {}, false},
    {"OldestFirst",
     false,
     {{ProbeAction::Record, 0}, {ProbeAction::Record, 0}},
     {1, 0},
     {},
     {"1:7", "0:7"},
     {"1:7", "0:7"},
     false},
    {"SelfRemovalDuringSend",
     false,
     {{ProbeAction::Record, 0}, {ProbeAction::RemoveSelf, 0}, {ProbeAction::Record, 0}},
     {0, 1, 2},
     {},
     {"0:7", "1:7", "2:7"},
     {"0:7", "2:7"},
     false},
    {"RemovalOfALaterListener",
     false,
     {{ProbeAction::RemoveOther, 2}, {ProbeAction::Record, 0}, {ProbeAction::Record, 0}},
     {0, 1, 2},
     {},
     {"0:7", "1:7", "2:7"},
     {"0:7", "1:7"},
     false},
    {"HandlerAddedTwice",
     false,
     {{ProbeAction::Record, 0}, {ProbeAction::Record, 0}},
     {0, 1, 0},
     {0},
     {"0:7", "1:7"},
     {"0:7", "1:7"},
     false},
    {"HandlerAddedTwiceRunsTwice",
     false,
     {{ProbeAction::Record, 0}},
     {0, 0},
     {},
     {"0:7", "0:7"},
     {"0:7", "0:7"},
     false},
    {"RemovingAnUnknownHandler",
     false,
     {{ProbeAction::Record, 0}, {ProbeAction::Record, 0}},
     {0},
     {1},
     {"0:7"},
     {"0:7"},
     false},
    {"ThrowingListenerEndsThatSendOnly",
     false,
     {{ProbeAction::Record, 0}, {ProbeAction::Throw, 0}, {ProbeAction::Record, 0}},
     {0, 1, 2},
     {},
     {"0:7", "1:7"},
     {"0:7", "1:7"},
     true},
    {"ChangedValueEventArrivesUnchanged",
     false,
     {{ProbeAction::Change, 0}, {ProbeAction::Record, 0}},
     {0, 1},
     {},
     {"0:7", "1:7"},
     {"0:7", "1:7"},
     false},
    {"ChangedClassEventArrivesChanged",
     true,
     {{ProbeAction::Change, 0}, {ProbeAction::Record, 0}},
     {0, 1},
     {},
     {"0:7", "1:107"},
     {"0:7", "1:107"},
     false},
};

class EventBusDelivery : public testing::TestWithParam<DeliveryCase>
{
protected:
    // Probes write through a static pointer, so it has to point at this fixture's log before a
    // send and be cleared before the fixture goes away.
    void SetUp() override { BusProbe::s_log = &m_log; }
    void TearDown() override
    {
        // The chains are static, one per event type, and would carry this case's probes into the
        // next test. Both are cleared because a case may use either.
        EventManager::ListenerHolder<ObjectCodeEvent>::m_handler = nullptr;
        EventManager::ListenerHolder<RankUpEvent>::m_handler = nullptr;
        BusProbe::s_log = nullptr;
    }

    // One send of the case's event; the log of its deliveries and whether it raised.
    std::vector<std::string> SendOnce(bool classEvent, bool* raised)
    {
        // Each send is compared on its own, so the entries of the one before must go.
        m_log.clear();
        *raised = false;
        // The exception ends here so that the entries logged before it can still be returned and
        // the test can go on to its second send.
        try
        {
            if (classEvent)
            {
                // A new object for each send: a listener can change a shared event, and one reused
                // after the Change case would start the second send at 107 instead of 7.
                RankUpEvent* event = rt::New<RankUpEvent>();
                event->rank = 7;
                EventManager::Send<RankUpEvent>(event);
            }
            else
                EventManager::Send<ObjectCodeEvent>(ObjectCodeEvent{3, 7});
        }
        catch (const rt::ManagedException&)
        {
            *raised = true;
        }
        // Returned as a copy, since the next call clears the member.
        return m_log;
    }

    std::vector<std::string> m_log;
};

void Add(BusProbe* probe, bool classEvent)
{
    if (classEvent)
        EventManager::AddListener<RankUpEvent>(EventManager::Handler<RankUpEvent, &BusProbe::OnRank>(probe));
    else
        EventManager::AddListener<ObjectCodeEvent>(
            EventManager::Handler<ObjectCodeEvent, &BusProbe::OnCode>(probe));
}

// Asks for the handler again instead of keeping the one passed to Add, so removal depends on two
// handlers with the same probe and method comparing equal.
void Remove(BusProbe* probe, bool classEvent)
{
    if (classEvent)
        EventManager::RemoveListener<RankUpEvent>(
            EventManager::Handler<RankUpEvent, &BusProbe::OnRank>(probe));
    else
        EventManager::RemoveListener<ObjectCodeEvent>(
            EventManager::Handler<ObjectCodeEvent, &BusProbe::OnCode>(probe));
}

TEST_P(EventBusDelivery, DeliversInOrderFromTheChainReadAtTheSend)
{
    const DeliveryCase& c = GetParam();
    std::vector<BusProbe*> probes;
    for (size_t i = 0; i < c.probes.size(); ++i)
        probes.push_back(BusProbe::Make(static_cast<int32_t>(i), c.probes[i].action));
    // A second loop, because a probe may refer to a later one (probe 0 to probe 2 in
    // RemovalOfALaterListener), so all of them must exist before they are linked.
    for (size_t i = 0; i < c.probes.size(); ++i)
        probes[i]->m_other = probes[static_cast<size_t>(c.probes[i].other)];
    for (int i : c.added)
        Add(probes[static_cast<size_t>(i)], c.classEvent);
    for (int i : c.removed)
        Remove(probes[static_cast<size_t>(i)], c.classEvent);

    bool raised = false;
    // The flag is read in a separate statement afterwards, once the send has surely set it.
    EXPECT_EQ(SendOnce(c.classEvent, &raised), c.first);
    EXPECT_EQ(raised, c.firstThrows);
    EXPECT_EQ(SendOnce(c.classEvent, &raised), c.second);
}

// The case name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, EventBusDelivery, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DeliveryCase>& info) { return info.param.name; });

TEST(EventBus, RemovingTheLastListenerLeavesNoChain)
{
    BusProbe* probe = BusProbe::Make(0, ProbeAction::Record);
    Add(probe, false);
    Remove(probe, false);
    EXPECT_EQ(EventManager::ListenerHolder<ObjectCodeEvent>::m_handler, nullptr);
    // Adding a null handler to an empty chain must leave it empty, not create an entry that a send
    // would try to call.
    EventManager::AddListener<ObjectCodeEvent>(nullptr);
    EXPECT_EQ(EventManager::ListenerHolder<ObjectCodeEvent>::m_handler, nullptr);
}

// The delayed send: nothing in the frame of the call, once on the next frame, never for a dead host.
class EventBusNextFrame : public testing::Test
{
protected:
    // Probe 0 is the one listener in these tests, so each log entry stands for one delivery of a
    // delayed event.
    void SetUp() override
    {
        gametest::ResetEngine();
        BusProbe::s_log = &m_log;
        Add(BusProbe::Make(0, ProbeAction::Record), false);
    }
    void TearDown() override
    {
        EventManager::ListenerHolder<ObjectCodeEvent>::m_handler = nullptr;
        BusProbe::s_log = nullptr;
        gametest::ResetEngine();
    }
    std::vector<std::string> m_log;
};

TEST_F(EventBusNextFrame, ArrivesOnceOnTheNextFrame)
{
    auto* host = gametest::Create<gametest::LocalManager>();
    EventManager::SendNextFrame<ObjectCodeEvent>(host, ObjectCodeEvent{1, 7});
    // A second send in the same frame neither replaces the first nor merges with it: both arrive
    // on the next step, in the order of the calls.
    EventManager::SendNextFrame<ObjectCodeEvent>(host, ObjectCodeEvent{1, 8});
    EXPECT_TRUE(m_log.empty());
    gametest::StepCoroutines();
    EXPECT_EQ(m_log, (std::vector<std::string>{"0:7", "0:8"}));
    // Another step adds nothing, so each routine sends once and then ends.
    gametest::StepCoroutines();
    EXPECT_EQ(m_log.size(), 2u);
}

TEST_F(EventBusNextFrame, ADestroyedHostSendsNothing)
{
    auto* host = gametest::Create<gametest::LocalManager>();
    EventManager::SendNextFrame<ObjectCodeEvent>(host, ObjectCodeEvent{1, 7});
    // Destroyed between the call and the step, while the event is still waiting; the routine ends
    // with its host.
    gametest::Destroy(host);
    gametest::StepCoroutines();
    EXPECT_TRUE(m_log.empty());
}

TEST_F(EventBusNextFrame, ANullHostRaisesAtTheCall)
{
    EXPECT_THROW(EventManager::SendNextFrame<ObjectCodeEvent>(nullptr, ObjectCodeEvent{}),
                 rt::ManagedException);
}

TEST_F(EventBusNextFrame, TheRoutineYieldsABoxedZeroAndCannotReset)
{
    // Driven by hand, without a host or a frame step. The state goes from 0 before the start to 1
    // at the yield and to -1 after Dispose. The empty log at the end shows that the send comes
    // after the yield, so a routine disposed there delivers nothing.
    auto* routine = EventManager::SendNextFrameRoutine<ObjectCodeEvent>(ObjectCodeEvent{1, 7});
    EXPECT_EQ(routine->m_state, 0);
    EXPECT_TRUE(routine->MoveNext());
    EXPECT_EQ(routine->m_state, 1);
    // An assertion that stops the test, because the next line unboxes this object.
    ASSERT_NE(routine->get_Current(), nullptr);
    EXPECT_EQ(rt::UnboxValue<int32_t>(routine->get_Current()), 0);
    EXPECT_THROW(routine->Reset(), rt::ManagedException);
    routine->Dispose();
    EXPECT_EQ(routine->m_state, -1);
    EXPECT_FALSE(routine->MoveNext());
    EXPECT_TRUE(m_log.empty());
}
} // namespace

namespace
{
struct EventKind
{
    const char* name;
    bool isValue;
};
// Built by including the event list with a macro that keeps the name and kind and drops the
// fields. The kind is compared as text: Value gives true, any other word false.
const EventKind kEventKinds[] = {
#define GAME_EVENT(name, kind, fields) {#name, std::string_view(#kind) == "Value"},
#include "game/core/Events.def"
#undef GAME_EVENT
};

// Every event type is a class of the game image of its kind, and its handler and delayed-send
// classes instantiate.
TEST(EventBus, TheSixtyFourEventTypesRegisterInTheGameImage)
{
    rt::Image* image = rt::ImageGetOrCreate("Assembly-CSharp.dll");
    rt::ImageSetupAll(image);
    // Pins the length of the event list, so adding or removing an event means changing this number
    // too.
    ASSERT_EQ(std::size(kEventKinds), 64u);
    for (const EventKind& kind : kEventKinds)
    {
        rt::Class* klass = rt::ClassFromNameInImage(image, "", kind.name);
        ASSERT_NE(klass, nullptr) << kind.name;
        EXPECT_EQ(rt::ClassIsValueType(klass), kind.isValue) << kind.name;
    }
    // Naming these two templates makes the compiler instantiate them, here for one event type
    // each.
    EXPECT_TRUE(rt::ClassIsDelegate(rt::ClassOf<EventManager::EventHandler<ModeChangedEvent>>()));
    EXPECT_TRUE(rt::ClassIsSubclassOf(rt::ClassOf<EventManager::SendNextFrameCoroutine<AdStateEvent>>(),
                                      rt::ClassOf<rt::IEnumerator>()));
}
} // namespace

namespace
{
// The listener hub's dispatch over a chain of bus handlers: while listeners are pushed, only the
// first handler of the top listener is called; with none pushed, every handler in order.
TEST(ListenerHubDispatch, OnlyTheTopListenersHandlerIsCalledWhileListenersArePushed)
{
    using Chain = EventManager::EventHandler<ObjectCodeEvent>;
    std::vector<std::string> log;
    BusProbe::s_log = &log;
    BusProbe* probes[] = {BusProbe::Make(0, ProbeAction::Record), BusProbe::Make(1, ProbeAction::Record),
                          BusProbe::Make(2, ProbeAction::Record)};
    auto handler = [&](int i)
    { return EventManager::Handler<ObjectCodeEvent, &BusProbe::OnCode>(probes[i]); };
    // Probe 1 is in the chain twice, so calling only its first handler (one "1:7") can be told
    // from calling all of its handlers (two).
    Chain* chain = nullptr;
    for (int i : {0, 1, 2, 1})
        rt::EventAdd(chain, handler(i));
    // Pushed as a listener but given no handler in the chain. On top of probe 0 it leaves the log
    // empty: the hub does not fall back to the listener below.
    rt::Object* stranger = BusProbe::Make(9, ProbeAction::Record);
    const struct
    {
        const char* name;
        std::vector<rt::Object*> pushed;
        std::vector<std::string> delivered;
    } cases[] = {
        {"none pushed", {}, {"0:7", "1:7", "2:7", "1:7"}},
        {"the top has two handlers: the first only", {probes[1]}, {"1:7"}},
        {"the last pushed counts", {probes[1], probes[2]}, {"2:7"}},
        {"a top without a handler", {probes[0], stranger}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The pushed listeners are static, so each case has to start from an empty list or it
        // would build on the one before.
        InputListenerHub::s_listeners = nullptr;
        InputListenerHub::s_listenerCount = 0;
        for (rt::Object* listener : c.pushed)
            InputListenerHub::Push(listener);
        log.clear();
        InputListenerHub::Dispatch(chain, ObjectCodeEvent{3, 7});
        EXPECT_EQ(log, c.delivered);
    }
    // Emptied again for later tests, and so that the dispatch below goes through the whole chain:
    // the missing "0:7" is then due to the exception and not to a pushed listener.
    InputListenerHub::s_listeners = nullptr;
    InputListenerHub::s_listenerCount = 0;

    // A handler's exception stops the dispatch; a null chain is refused.
    Chain* throwing = nullptr;
    rt::EventAdd(throwing, EventManager::Handler<ObjectCodeEvent, &BusProbe::OnCode>(
                               BusProbe::Make(5, ProbeAction::Throw)));
    rt::EventAdd(throwing, handler(0));
    log.clear();
    EXPECT_THROW(InputListenerHub::Dispatch(throwing, ObjectCodeEvent{3, 7}), rt::ManagedException);
    // The throwing probe logs before it raises, so its own entry is there.
    EXPECT_EQ(log, std::vector<std::string>{"5:7"});
    EXPECT_THROW(InputListenerHub::Dispatch(static_cast<Chain*>(nullptr), ObjectCodeEvent{3, 7}),
                 rt::ManagedException);
    BusProbe::s_log = nullptr;
}
} // namespace

#include "game/audio/SoundEffectPlayer.h"

namespace
{
// Global because the listener is a free function with no object of its own to hold the counts.
std::vector<int32_t> g_counterCounts;
void OnCounter(CounterEvent* event)
{
    // Copies the number at delivery, so the check does not depend on what later happens to the
    // event object.
    g_counterCounts.push_back(event->m_count);
}

// Each counter tick of the sound-effect player tells the counter's listeners the running count.
TEST(EventBus, TheSoundEffectPlayersCounterTicksSendTheRunningCount)
{
    gametest::ResetEngine();
    // Starts from an empty chain, so that the listener added below is the only one and each tick
    // adds one count.
    EventManager::ListenerHolder<CounterEvent>::m_handler = nullptr;
    g_counterCounts.clear();
    EventManager::AddListener<CounterEvent>(rt::NewDelegate<EventManager::EventHandler<CounterEvent>, &OnCounter>());
    auto* player = gametest::Create<SoundEffectPlayer>();
    for (int32_t count : {1, 2, 3})
        player->PlayCounterSound(player->get_gameObject(), count, 0.1f * static_cast<float>(count));
    EXPECT_EQ(g_counterCounts, (std::vector<int32_t>{1, 2, 3}));
    EventManager::ListenerHolder<CounterEvent>::m_handler = nullptr;
    gametest::ResetEngine();
}
} // namespace
