// The activation manager: the code, kind and state tables, the evaluation order, and the edge cases of
// registration and stored states.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/core/EventManager.h"
#include "game/core/tests/GameTestNative.h"
#include "game/ui/screens/ConditionalActivationManager.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
// Points at the running fixture's m_log from SetUp to TearDown and is null otherwise.
// ProbeListener::SetActiveState writes through it without a check, so a probe may only be applied
// while a test is running.
std::vector<std::string>* g_log = nullptr;

struct ProbeListener;
// ProbeListener derives in C++ from rt::Object alone and gets the interface through its class
// registration, so the two types don't convert into each other directly. Both this cast and
// AsProbe go through the common rt::Object base.
IConditionalActivation* AsListener(rt::Object* object)
{
    return static_cast<IConditionalActivation*>(object);
}
ProbeListener* AsProbe(rt::Object* object);

// A listener with fixed condition lists that logs the states applied to it; it can unregister
// another listener from its SetActiveState.
struct ProbeListener : rt::Object
{
    rt::List<ActivationCondition>* m_enabling;
    rt::List<ActivationCondition>* m_disabling;
    rt::String* m_name;
    // When set, this listener is unregistered as soon as a state is applied to this probe. Probe()
    // leaves it null, so a test has to opt in.
    ProbeListener* m_dropOnApply;
    // Counts the calls of GetEnablingConditions. The empty Ctor does not set it; the tests rely on
    // a new probe starting at zero.
    int32_t m_asked;

    void Ctor() {}
    rt::List<ActivationCondition>* GetEnablingConditions()
    {
        // The manager asks for this list once per listener in an evaluation, so the count tells
        // how many evaluations ran. The disabling list is not counted, which keeps one evaluation
        // at one.
        ++m_asked;
        return m_enabling;
    }
    rt::List<ActivationCondition>* GetDisablingConditions() { return m_disabling; }
    void SetActiveState(bool active)
    {
        // Logged before the drop below, so the log holds this application even when it removes
        // another listener.
        g_log->push_back(rt::StringToUtf8(m_name) + (active ? " on" : " off"));
        if (m_dropOnApply != nullptr)
            ConditionalActivationManager::get_Instance()->Unregister(
                AsListener(m_dropOnApply));
    }
};

// Only declared above and defined here, because the downcast from rt::Object needs the complete
// ProbeListener.
ProbeListener* AsProbe(rt::Object* object)
{
    return static_cast<ProbeListener*>(object);
}

void RegisterProbe()
{
    // SetUp runs for every test, but the class is described to the runtime only once per process.
    static bool done = false;
    if (done)
        return;
    done = true;
    rt::Image* image = rt::ImageGetOrCreate("ConditionalActivationTests.dll");
    // The attributes of a method that implements an interface without being open to overriding.
    // The manager knows the probe only as IConditionalActivation and reaches these three methods
    // through it.
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual | rt::MethodAttr::Final;
    rt::ClassBuilder<ProbeListener>(image, "ConditionalActivationTests", "ProbeListener", rt::TypeAttr::Public)
        .implements<IConditionalActivation>()
        .TORVO_RT_FIELD(ProbeListener, m_enabling, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(ProbeListener, m_disabling, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(ProbeListener, m_name, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(ProbeListener, m_dropOnApply, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(ProbeListener, m_asked, rt::FieldAttr::Public)
        .constructor<&ProbeListener::Ctor>()
        .TORVO_RT_METHOD(ProbeListener, GetEnablingConditions, V)
        .TORVO_RT_METHOD(ProbeListener, GetDisablingConditions, V)
        .TORVO_RT_METHOD(ProbeListener, SetActiveState, V);
}

// Does no range check, so a test can build a list with a number outside the manager's table, such
// as 40. An empty initializer gives an empty list, not null; the manager treats the two
// differently.
rt::List<ActivationCondition>* Conditions(std::initializer_list<int32_t> values)
{
    auto* list = rt::NewList<ActivationCondition>();
    for (int32_t v : values)
        list->Add(static_cast<ActivationCondition>(v));
    return list;
}

class ConditionalActivationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        RegisterProbe();
        // The bus chains of other suites' listeners are set aside: only the manager hears these.
        m_codeChain = std::exchange(EventManager::ListenerHolder<ObjectCodeEvent>::m_handler, nullptr);
        m_stateChain = std::exchange(EventManager::ListenerHolder<GameStateChangedEvent>::m_handler, nullptr);
        m_openedChain = std::exchange(EventManager::ListenerHolder<ScreenKindOpenedEvent>::m_handler, nullptr);
        m_closedChain = std::exchange(EventManager::ListenerHolder<ScreenKindClosedEvent>::m_handler, nullptr);
        g_log = &m_log;
        m_manager = gametest::Create<ConditionalActivationManager>();
        // Has to follow the four exchanges: handlers added before them would be moved away with
        // the other suites' chains, and the manager would hear no event.
        m_manager->Awake();
    }
    void TearDown() override
    {
        // Runs while the fixture's own chains are still in place, so the manager takes its
        // handlers off those. Only afterwards are the saved chains assigned back, replacing
        // whatever the holders contain.
        m_manager->OnDestroy();
        g_log = nullptr;
        EventManager::ListenerHolder<ObjectCodeEvent>::m_handler = m_codeChain;
        EventManager::ListenerHolder<GameStateChangedEvent>::m_handler = m_stateChain;
        EventManager::ListenerHolder<ScreenKindOpenedEvent>::m_handler = m_openedChain;
        EventManager::ListenerHolder<ScreenKindClosedEvent>::m_handler = m_closedChain;
        gametest::ResetEngine();
    }
    // Builds a probe without registering it; each test picks the moment and the initial stored
    // state by calling Register itself.
    IConditionalActivation* Probe(const char* name, std::initializer_list<int32_t> enabling,
                                  std::initializer_list<int32_t> disabling)
    {
        auto* probe = rt::NewObject<ProbeListener>();
        probe->m_name = rt::StringNew(name);
        probe->m_enabling = Conditions(enabling);
        probe->m_disabling = Conditions(disabling);
        return AsListener(probe);
    }
    static int32_t Asked(IConditionalActivation* listener)
    {
        return AsProbe(listener)->m_asked;
    }

    std::vector<std::string> m_log;
    ConditionalActivationManager* m_manager = nullptr;
    EventManager::EventHandler<ObjectCodeEvent>* m_codeChain = nullptr;
    EventManager::EventHandler<GameStateChangedEvent>* m_stateChain = nullptr;
    EventManager::EventHandler<ScreenKindOpenedEvent>* m_openedChain = nullptr;
    EventManager::EventHandler<ScreenKindClosedEvent>* m_closedChain = nullptr;
};

// Neighbouring codes form a set and clear pair, but the conditions do not simply follow the code
// order: 45 and 46 belong to condition 3, 47 and 48 to 2. Code 51 interrupts the run without a
// condition, and 60 to 67 continue at 19, leaving out 18.
TEST_F(ConditionalActivationTest, NotificationCodesSetAndClearTheirConditionsInPairs)
{
    struct Case
    {
        int32_t code, condition;
        bool value;
    } cases[] = {{19, 1, true},  {20, 1, false},  {47, 2, true},  {48, 2, false},  {45, 3, true},
                 {46, 3, false}, {49, 4, true},   {50, 4, false},  {52, 14, true}, {53, 14, false},
                 {54, 15, true}, {55, 15, false}, {56, 16, true},  {57, 16, false}, {58, 17, true},
                 {59, 17, false}, {60, 19, true}, {61, 19, false}, {62, 20, true}, {63, 20, false},
                 {64, 21, true}, {65, 21, false}, {66, 22, true},  {67, 22, false}, {51, -1, false},
                 {18, -1, false}, {21, -1, false}, {68, -1, false}, {0, -1, false}, {-19, -1, false}};
    for (const Case& c : cases)
    {
        // Starts as the opposite of the expected result, so a function that returns the right
        // condition but never writes the value fails the check.
        bool value = !c.value;
        EXPECT_EQ(ConditionalActivationManager::ConditionOfCode(c.code, &value), c.condition) << c.code;
        if (c.condition >= 0)
        {
            EXPECT_EQ(value, c.value) << c.code;
        }
    }
    // Sent through the bus: every condition but 0 and 18 starts clear.
    for (const Case& c : cases)
    {
        if (c.condition < 0)
            continue;
        // The order of the rows matters here: each setting code comes just before its clearing
        // code, so 20 is seen clearing a condition 1 that 19 has just set.
        EventManager::Send<ObjectCodeEvent>(ObjectCodeEvent{c.code, 0});
        EXPECT_EQ(m_manager->GetCondition(c.condition), c.value) << c.code;
    }
}

TEST_F(ConditionalActivationTest, ScreenKindsAndGameStatesMapToTheirConditions)
{
    const int32_t kinds[][2] = {{1, 5}, {2, 6}, {3, 7}, {4, 11}, {5, -1}, {9, -1},
                                {10, 10}, {11, 8}, {12, 9}, {0, -1}, {13, -1}, {-1, -1}};
    for (const auto& k : kinds)
        EXPECT_EQ(ConditionalActivationManager::ConditionOfKind(k[0]), k[1]) << "kind " << k[0];
    EventManager::Send<ScreenKindOpenedEvent>(ScreenKindOpenedEvent{11});
    EXPECT_TRUE(m_manager->GetCondition(8));
    EventManager::Send<ScreenKindClosedEvent>(ScreenKindClosedEvent{11});
    EXPECT_FALSE(m_manager->GetCondition(8));
    // The neighbours 7, 9, 22 and 24 are included to show that 8 and 23 match exactly and not as
    // part of a range.
    const int32_t states[][2] = {{8, 12}, {23, 13}, {0, -1}, {7, -1}, {9, -1}, {22, -1}, {24, -1}};
    for (const auto& s : states)
        EXPECT_EQ(ConditionalActivationManager::ConditionOfState(s[0]), s[1]) << "state " << s[0];
}

TEST_F(ConditionalActivationTest, ConditionZeroIsSetAtWakeAndActivatesAListenerAtOnce)
{
    EXPECT_TRUE(m_manager->GetCondition(0));
    EXPECT_FALSE(m_manager->GetCondition(18)) << "no build configuration: the third text does not match";
    IConditionalActivation* always = Probe("always", {0}, {});
    // Without enabling conditions the wanted state is false. That equals the stored false, so
    // nothing is applied, yet the listener still counts as registered.
    IConditionalActivation* never = Probe("never", {}, {});
    m_manager->Register(always, false);
    m_manager->Register(never, false);
    EXPECT_EQ(m_log, (std::vector<std::string>{"always on"}));
    EXPECT_EQ(m_manager->get_ListenerCount(), 2);
}

TEST_F(ConditionalActivationTest, ASecondRegistrationKeepsTheFirstStoredStateAndEvaluatesAgain)
{
    IConditionalActivation* label = Probe("label", {20}, {});
    m_manager->Register(label, false);
    // Had this true replaced the stored false, it would differ from the wanted false, as condition
    // 20 is clear, and "label off" would appear in the log.
    m_manager->Register(label, true);
    EXPECT_EQ(Asked(label), 2);
    EXPECT_TRUE(m_log.empty()) << "the stored state stays false, which is what is wanted";
    EXPECT_EQ(m_manager->get_ListenerCount(), 1);
}

TEST_F(ConditionalActivationTest, ASecondClearingCodeChangesNothingAndDoesNotEvaluate)
{
    IConditionalActivation* label = Probe("label", {20}, {});
    m_manager->Register(label, false);
    EventManager::Send<ObjectCodeEvent>(ObjectCodeEvent{62, 0});
    EventManager::Send<ObjectCodeEvent>(ObjectCodeEvent{63, 0});
    // Taken after one full on and off cycle. The repeated 63 finds condition 20 already clear and
    // 51 has no condition, so neither may raise the count.
    const int32_t asked = Asked(label);
    EventManager::Send<ObjectCodeEvent>(ObjectCodeEvent{63, 0});
    EventManager::Send<ObjectCodeEvent>(ObjectCodeEvent{51, 0});
    EXPECT_EQ(Asked(label), asked);
    EXPECT_EQ(m_log, (std::vector<std::string>{"label on", "label off"}));
}

TEST_F(ConditionalActivationTest, AStateChangeFromEightToTwentyThreeClearsTwelveAndSetsThirteen)
{
    IConditionalActivation* build = Probe("build", {12}, {});
    // With 12 as a disabling condition, this listener can come on only when 13 is set and 12 is
    // clear, so "special on" needs both halves of the change.
    IConditionalActivation* special = Probe("special", {13}, {12});
    m_manager->Register(build, false);
    m_manager->Register(special, false);
    EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{8, 0});
    EXPECT_EQ(m_log, (std::vector<std::string>{"build on"}));
    const int32_t asked = Asked(build);
    // The event carries the new state first and the one being left second: 8 gives up condition 12
    // and 23 brings in 13. Each of the two changes causes its own evaluation, hence the count of
    // two.
    EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{23, 8});
    EXPECT_EQ(Asked(build), asked + 2) << "two evaluations";
    EXPECT_FALSE(m_manager->GetCondition(12));
    EXPECT_TRUE(m_manager->GetCondition(13));
    EXPECT_EQ(m_log, (std::vector<std::string>{"build on", "build off", "special on"}));
}

TEST_F(ConditionalActivationTest, AStoredStateThatDiffersIsAppliedAgainAtTheNextEvaluation)
{
    IConditionalActivation* label = Probe("label", {0}, {21});
    m_manager->Register(label, false);
    // Registration left the stored state true. Overwriting it with false makes it differ from the
    // wanted true, so the next evaluation applies "on" again although no condition has changed.
    // RegistryEntryVisibility depends on this comparison when it records the state its entry
    // really took.
    m_manager->SetStoredState(label, false);
    EXPECT_EQ(m_log, (std::vector<std::string>{"label on"})) << "storing applies nothing";
    m_manager->Evaluate();
    EXPECT_EQ(m_log, (std::vector<std::string>{"label on", "label on"}));
    // Sets 21 while the enabling condition 0 is still set, so the two lists disagree.
    EventManager::Send<ObjectCodeEvent>(ObjectCodeEvent{64, 0});
    EXPECT_EQ(m_log.back(), "label off") << "a disabling condition wins";
}

TEST_F(ConditionalActivationTest, ChangesAreAppliedAfterThePassAndSkipAListenerUnregisteredMeanwhile)
{
    IConditionalActivation* first = Probe("first", {22}, {});
    IConditionalActivation* second = Probe("second", {22}, {});
    AsProbe(first)->m_dropOnApply = AsProbe(second);
    // The order of registration is the order of application; "first" has to come before "second"
    // to drop it while it is still queued.
    m_manager->Register(first, false);
    m_manager->Register(second, false);
    EventManager::Send<ObjectCodeEvent>(ObjectCodeEvent{66, 0});
    EXPECT_EQ(m_log, (std::vector<std::string>{"first on"})) << "queued, but unregistered before its turn";
    EXPECT_EQ(m_manager->get_ListenerCount(), 1) << "not stored again";
    // Unregistering a listener that is already gone is harmless and leaves the count alone.
    m_manager->Unregister(second);
    EXPECT_EQ(m_manager->get_ListenerCount(), 1);
}

TEST_F(ConditionalActivationTest, BadIndexesAndListsRaiseAndADestroyedManagerHearsNothing)
{
    // The highest condition in the tables is 22, so 23 is the first index out of range.
    EXPECT_THROW(m_manager->SetCondition(23, true), rt::ManagedException);
    EXPECT_THROW(m_manager->AnySet(Conditions({40})), rt::ManagedException);
    EXPECT_FALSE(m_manager->AnySet(Conditions({})));
    auto* broken = AsProbe(Probe("broken", {}, {}));
    broken->m_enabling = nullptr;
    EXPECT_THROW(m_manager->Register(AsListener(broken), false),
                 rt::ManagedException);
    // Takes the probe off whether or not the failed Register had already stored it, so no later
    // evaluation meets its null list.
    m_manager->Unregister(AsListener(broken));
    m_manager->OnDestroy();
    EventManager::Send<ObjectCodeEvent>(ObjectCodeEvent{62, 0});
    EXPECT_FALSE(m_manager->GetCondition(20)) << "its handlers left the bus";
    m_manager->Awake(); // TearDown removes the handlers once more
}
} // namespace
