// The player loop on a virtual clock: the order of its steps and hooks, the fixed-step loop, the
// delayed-call passes, batch mode, a lost device and re-entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/textures/screen/ScreenManager.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/interfaces/GUIEventManager.h"
#include "engine/interfaces/InputManager.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/TimeManager.h"

namespace
{
// Markers of the order log: hook slots 0 to 48, display hooks 143/144 (+10 per display index), services
// from 200, delayed-call passes 1000 + mask.
std::vector<int> g_Log;
// Entries without a value count up from the one before, so kScreenApply is 206. The ranges must
// not overlap: the highest display marker, slot 44 on display 2, is 100 + 44 + 20 = 164 and stays
// below kPresent.
enum : int
{
    kDisplayHook = 100,
    kPresent = 200,
    kEndFrame,
    kBatchRender,
    kCursor,
    kDeferred,
    kNativeMessages,
    kScreenApply,
    kDelayed = 1000,
};

// Time moves only when a test adds to m_Now, so the number of fixed steps does not depend on the
// speed of the machine.
class Clock : public RealTimeClock
{
public:
    double GetTimeSinceStartup() override { return m_Now; }
    double m_Now = 50.0;
};

// A hook takes no argument that could tell it its slot, so the number is a template argument and
// each slot gets a function of its own.
template <int N> void LogHook()
{
    g_Log.push_back(N);
}
template <int N> void LogDisplayHook(int32_t display)
{
    g_Log.push_back(kDisplayHook + N + 10 * display);
}
// The fold installs the hooks from left to right and drops the results, because a display slot
// such as 43 refuses a plain hook. SetUp fills those slots separately.
template <int... N> void FillHooks(std::integer_sequence<int, N...>)
{
    (SetPlayerLoopHook(N, &LogHook<N>), ...);
}

// The pointer argument carries the mask as a number and is never dereferenced. A call added with
// mask 4 logs 1004.
int32_t LogDelayed(Object*, void* mask)
{
    g_Log.push_back(kDelayed + static_cast<int>(reinterpret_cast<intptr_t>(mask)));
    return 0;
}

// The service lambdas capture nothing and read these globals when called, so a test can flip them
// after SetUp has installed the services.
bool g_BatchMode = false;
bool g_DeviceValid = true;
int g_ReentryAttempts = 0;

class PlayerLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Log.clear();
        g_BatchMode = false;
        g_DeviceValid = true;
        // The table is global, so hooks left by another test are removed before each plain slot
        // gets its logging hook. Tests then replace single slots.
        ClearPlayerLoopHooksForTests();
        FillHooks(std::make_integer_sequence<int, kPlayerLoopHookCount>());
        SetPlayerLoopDisplayHook(43, &LogDisplayHook<43>);
        SetPlayerLoopDisplayHook(44, &LogDisplayHook<44>);

        PlayerLoopServices services;
        services.isBatchMode = [] { return g_BatchMode; };
        services.isGfxDeviceValid = [] { return g_DeviceValid; };
        services.presentGfxFrame = [] { g_Log.push_back(kPresent); };
        services.endGfxFrame = [] { g_Log.push_back(kEndFrame); };
        services.batchModeRender = [] { g_Log.push_back(kBatchRender); };
        services.setCursorInsideWindow = [](bool) { g_Log.push_back(kCursor); };
        services.getDisplayCount = [] { return int32_t(3); };
        SetPlayerLoopServices(services);

        time = CreateObjectOfClass<TimeManager>();
        // The clock goes in before the reset, so that any time read by the reset is already
        // virtual.
        time->SetClock(&clock);
        time->ResetTime(true);
        SetManagerPtrInContext(kTimeManager, time);
        input = CreateObjectOfClass<InputManager>();
        SetManagerPtrInContext(kInputManager, input);
        delayed = CreateObjectOfClass<DelayedCallManager>();
        SetManagerPtrInContext(kDelayedCallManager, delayed);
    }
    void TearDown() override
    {
        // The context entries are nulled before the managers are deleted, so that none of them
        // points to a freed object in between.
        SetManagerPtrInContext(kDelayedCallManager, nullptr);
        SetManagerPtrInContext(kInputManager, nullptr);
        SetManagerPtrInContext(kTimeManager, nullptr);
        Object::DeleteInstance(delayed);
        Object::DeleteInstance(input);
        Object::DeleteInstance(time);
        ClearPlayerLoopHooksForTests();
        SetPlayerLoopServices(PlayerLoopServices());
    }
    void Frame(double seconds)
    {
        // The clock moves before the loop runs, so the added time belongs to this frame.
        clock.m_Now += seconds;
        PlayerLoop();
    }
    void AddDelayed(int32_t mask)
    {
        // The mask is passed twice: as the pointer that LogDelayed logs and as the mask that picks
        // the pass. The manager's own instance ID serves as the target object.
        delayed->Add(&LogDelayed, delayed->GetInstanceID(), reinterpret_cast<void*>(intptr_t(mask)), nullptr,
                     mask, 0.0f, 0.0f);
    }
    size_t CountOf(int marker) const { return std::count(g_Log.begin(), g_Log.end(), marker); }

    Clock clock;
    TimeManager* time = nullptr;
    InputManager* input = nullptr;
    DelayedCallManager* delayed = nullptr;
};

// Builds the log of one frame, assuming AddDynamicCallFromSlot24 sits in slot 24 and one call each
// of masks 4, 1, 2 and 32 is waiting. For two steps the middle part reads 9, 10, 11 to 16, 1001,
// then 9, 11 to 16. The marker 1001 appears once because a single mask-1 call is waiting and the
// first step uses it up.
std::vector<int> ExpectedFrame(int fixedSteps)
{
    // Slot 1 runs before slot 0. Slot 7 is missing because it belongs to frames in which time
    // stands still.
    std::vector<int> order = {1, 0, 2, 3, 4, 5, kCursor, 48, 6, 31, kDelayed + 4, 8};
    for (int step = 0; step < fixedSteps; ++step)
    {
        order.push_back(9);
        if (step == 0)
            order.push_back(10);
        for (int slot : {11, 12, 13, 14, 15, 16})
            order.push_back(slot);
        if (step == 0)
            order.push_back(kDelayed + 1);
    }
    for (int slot : {17, 18, 19, 20, 21, 22})
        order.push_back(slot);
    order.push_back(kDelayed + 2);
    for (int slot : {23, 24, 25, 26, 27, 28, 45, 32})
        order.push_back(slot);
    order.push_back(kDelayed + 2);
    for (int slot : {30, 39, 40, 33, 34, 35, 36, 37, 38, 41, 42})
        order.push_back(slot);
    order.push_back(kDisplayHook + 43);
    order.push_back(kDisplayHook + 44);
    order.push_back(kDelayed + 32);
    order.push_back(46);
    order.push_back(kEndFrame);
    order.push_back(kPresent);
    order.push_back(47);
    return order;
}

// The second mask-2 pass: a call added after the first one runs in the pass after the late updates.
void AddDynamicCallFromSlot24()
{
    // This hook replaces LogHook<24>, so it has to log the marker itself to keep the order
    // complete.
    g_Log.push_back(24);
    GetDelayedCallManagerPtr()->Add(&LogDelayed, GetDelayedCallManagerPtr()->GetInstanceID(),
                                    reinterpret_cast<void*>(intptr_t(2)), nullptr, 2, 0.0f, 0.0f);
}

TEST_F(PlayerLoopTest, OneFrameRunsEveryStepInOrderWithSlot10InTheFirstFixedStepOnly)
{
    SetPlayerLoopHook(24, &AddDynamicCallFromSlot24);
    // The waiting calls are added after these ten frames; added earlier, they would have run
    // before the measured frame.
    for (int frame = 0; frame < 10; ++frame)
        Frame(1.0 / 60.0);
    // A frame of several fixed steps, with one call of each delayed-call pass waiting.
    for (int32_t mask : {4, 1, 2, 32})
        AddDelayed(mask);
    g_Log.clear();
    // An interval of 0.1 s spans several steps of 0.02 s. The exact number is read from the slot 9
    // markers, since time left over from earlier frames and rounding can shift it.
    Frame(0.1);
    const int steps = static_cast<int>(CountOf(9));
    // With a single step, the rule that slot 10 stays out of later steps would go unproved.
    ASSERT_GE(steps, 2);
    EXPECT_EQ(g_Log, ExpectedFrame(steps));
    EXPECT_EQ(CountOf(10), 1u);
    EXPECT_FALSE(IsInsidePlayerLoop());
    EXPECT_FALSE(IsFramePendingPresent());
}

TEST_F(PlayerLoopTest, HundredTwentyFramesRunTheTimeManagersFixedStepCount)
{
    // The same clock steps on a second time manager give the count its rules answer.
    Clock referenceClock;
    // This manager is not put into the context, so PlayerLoop works on the fixture's manager and
    // leaves this one alone.
    TimeManager* reference = CreateObjectOfClass<TimeManager>();
    reference->SetClock(&referenceClock);
    reference->ResetTime(true);
    int expected = 0, framesWithSteps = 0;
    for (int frame = 0; frame < 120; ++frame)
    {
        // Both clocks start at 50.0 and add the same fraction in the same order, so their rounding
        // errors agree and the counts can be compared for equality.
        referenceClock.m_Now += 1.0 / 60.0;
        reference->Update();
        int steps = 0;
        while (reference->StepFixedTime())
            ++steps;
        expected += steps;
        // A frame of 1/60 s is shorter than a step of 0.02 s, so some frames have no step. Slot 10
        // is therefore compared with the frames that had one, not with all 120.
        framesWithSteps += steps > 0 ? 1 : 0;
    }
    Object::DeleteInstance(reference);

    for (int frame = 0; frame < 120; ++frame)
        Frame(1.0 / 60.0);
    EXPECT_EQ(static_cast<int>(CountOf(9)), expected);
    EXPECT_EQ(static_cast<int>(CountOf(10)), framesWithSteps);
    EXPECT_EQ(CountOf(22), 120u); // script updates once per frame
    // Two seconds of 0.02 s steps.
    EXPECT_GE(expected, 99);
    EXPECT_LE(expected, 101);
    EXPECT_EQ(time->GetFrameCount(), 120);
}

// A screen whose platform logs each resolution change it is asked for.
class LoggingScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 64; }
    int32_t GetHeight() const override { return 48; }
    bool SetResolutionImmediate(int32_t, int32_t, bool, int32_t) override
    {
        g_Log.push_back(kScreenApply);
        return true;
    }
};

TEST_F(PlayerLoopTest, TheFrameAppliesScreenRequestsOnceAmongTheRequests)
{
    LoggingScreen screen;
    // The screen lives on the stack, so the global pointer has to be reset before this test
    // returns.
    SetScreenManager(&screen);
    for (bool batch : {false, true})
    {
        g_BatchMode = batch;
        screen.RequestResolution(100, 50, true, 60);
        screen.RequestResolution(200, 100, false, 30); // the last request of the frame wins
        g_Log.clear();
        Frame(1.0 / 60.0);
        EXPECT_EQ(CountOf(kScreenApply), 1u) << batch;
        const auto apply = std::find(g_Log.begin(), g_Log.end(), kScreenApply);
        const auto slot48 = std::find(g_Log.begin(), g_Log.end(), 48);
        const auto slot5 = std::find(g_Log.begin(), g_Log.end(), 5);
        EXPECT_TRUE(slot5 < apply && apply < slot48) << batch;
        // A width of -1 means that no request is pending, which is why the following frame applies
        // nothing.
        EXPECT_EQ(screen.GetRequestedWidth(), -1);
        g_Log.clear();
        Frame(1.0 / 60.0);
        EXPECT_EQ(CountOf(kScreenApply), 0u) << batch;
    }
    SetScreenManager(nullptr);
}

TEST_F(PlayerLoopTest, FrozenTimeRunsSlot7AndNoFixedStep)
{
    Frame(1.0 / 60.0);
    time->SetTimeScale(0.0f);
    g_Log.clear();
    for (int frame = 0; frame < 5; ++frame)
        Frame(1.0 / 30.0);
    // Frames of 1/30 s are longer than a fixed step, so at normal scale they would have produced
    // steps; the zero scale alone keeps slot 9 silent.
    EXPECT_EQ(CountOf(7), 5u);
    EXPECT_EQ(CountOf(9), 0u);
    time->SetTimeScale(1.0f);
    g_Log.clear();
    Frame(1.0 / 30.0);
    EXPECT_EQ(CountOf(7), 0u);
}

// Slot 22 runs once in an outer frame, so two frames make two attempts. If the inner call were let
// in, it would reach slot 22 again and recurse without end.
void ReenterFromSlot22()
{
    g_Log.push_back(22);
    ++g_ReentryAttempts;
    PlayerLoop();
}

TEST_F(PlayerLoopTest, ReentryLogsTheRecursionErrorAndTheOuterFrameContinues)
{
    objects_test::LogCapture log;
    SetPlayerLoopHook(22, &ReenterFromSlot22);
    g_ReentryAttempts = 0;
    Frame(1.0 / 60.0);
    Frame(1.0 / 60.0);
    EXPECT_EQ(g_ReentryAttempts, 2);
    EXPECT_EQ(log.Count("the PlayerLoop internal function has been called recursively"), 2u);
    EXPECT_EQ(CountOf(47), 2u); // each outer frame ran to its end, no inner frame ran
    EXPECT_EQ(CountOf(1), 2u);
    EXPECT_FALSE(IsInsidePlayerLoop());
}

TEST_F(PlayerLoopTest, BatchModeSkipsCursorTestPresentAndUsesTheBatchRenderPath)
{
    g_BatchMode = true;
    Frame(1.0 / 60.0);
    EXPECT_EQ(CountOf(kCursor), 0u);
    // The batch render service takes the place of the display hooks, so the counts below must be
    // zero while this one is 1.
    EXPECT_EQ(CountOf(kBatchRender), 1u);
    EXPECT_EQ(CountOf(kPresent), 0u);
    EXPECT_EQ(CountOf(kEndFrame), 0u);
    EXPECT_EQ(CountOf(kDisplayHook + 43), 0u);
}

TEST_F(PlayerLoopTest, LostDeviceSkipsRenderingAndPresentButScriptsStillRun)
{
    objects_test::LogCapture log;
    g_DeviceValid = false;
    Frame(1.0 / 60.0);
    EXPECT_EQ(log.CountExact("Skipped rendering frame because GfxDevice is in invalid state (device lost)"),
              1u);
    EXPECT_EQ(CountOf(kPresent), 0u);
    EXPECT_EQ(CountOf(kDisplayHook + 43), 0u);
    // Slots 34 and 37 come before the display hooks in the frame order, yet they are skipped with
    // the rendering, while slot 22 is not.
    EXPECT_EQ(CountOf(34), 0u);
    EXPECT_EQ(CountOf(37), 0u);
    EXPECT_EQ(CountOf(22), 1u);
    EXPECT_FALSE(IsFramePendingPresent());
}

TEST_F(PlayerLoopTest, OnlyTheMainDisplayIsRendered)
{
    Frame(1.0 / 60.0);
    EXPECT_EQ(CountOf(kDisplayHook + 43), 1u);
    EXPECT_EQ(CountOf(kDisplayHook + 44), 1u);
    // The marker is 43 plus 10 for display 1. The display count service reports three displays, so
    // leaving it out is a rule of the loop and not a lack of displays.
    EXPECT_EQ(CountOf(kDisplayHook + 53), 0u); // display 1
}

void ThrowFromSlot22()
{
    throw std::runtime_error("script");
}

TEST_F(PlayerLoopTest, AStepThatThrowsStillClearsTheRecursionGuard)
{
    SetPlayerLoopHook(22, &ThrowFromSlot22);
    // The exception passes out of PlayerLoop, so the guard has to be released while the stack
    // unwinds. If it stayed set, the next frame would be refused as recursion and would never
    // reach slot 47.
    EXPECT_THROW(Frame(1.0 / 60.0), std::runtime_error);
    EXPECT_FALSE(IsInsidePlayerLoop());
    SetPlayerLoopHook(22, &LogHook<22>);
    g_Log.clear();
    Frame(1.0 / 60.0);
    EXPECT_EQ(CountOf(47), 1u);
}

namespace
{
// The start value -1 tells a hook that never ran from one that found an empty queue.
int32_t g_QueuedAtSlot19 = -1;
void CountQueuedEvents()
{
    g_QueuedAtSlot19 = GetGUIEventManager().GetEventCount();
}
NativeEvent QueuedEvent(int64_t type)
{
    NativeEvent event(0);
    event.type = type;
    return event;
}
} // namespace

// Without the end-of-frame clear the queue grew without bound, and the GUI dispatched every event it did
// not use (and every MouseMove it leaves queued) again in each later frame.
TEST_F(PlayerLoopTest, TheInputEventQueueReachesSlot19AndIsEmptiedByTheEndOfTheFrame)
{
    GUIEventManager& queue = GetGUIEventManager();
    // The queue is shared by the process, so events left by earlier code would spoil the counts.
    queue.Clear();
    SetPlayerLoopHook(19, &CountQueuedEvents);
    queue.QueueEvent(QueuedEvent(kNativeEventMouseDown));
    queue.QueueEvent(QueuedEvent(kNativeEventMouseMove));
    Frame(1.0 / 60.0);
    EXPECT_EQ(g_QueuedAtSlot19, 2);
    // The hook in slot 19 only counts and uses nothing up, so the empty queue is the work of the
    // loop itself.
    EXPECT_EQ(queue.GetEventCount(), 0);
    // The next frame sees only what was queued after the last one ended.
    queue.QueueEvent(QueuedEvent(kNativeEventMouseUp));
    Frame(1.0 / 60.0);
    EXPECT_EQ(g_QueuedAtSlot19, 1);
    EXPECT_EQ(queue.GetEventCount(), 0);
}

namespace
{
std::vector<std::string> g_Phases;
template <int N> void LogPhaseHook()
{
    g_Phases.push_back(std::to_string(N) + " " + GetPlayerLoopPhaseName(GetCurrentPlayerLoopPhase()));
}
} // namespace

TEST_F(PlayerLoopTest, HooksRunInTheirNamedPhases)
{
    g_Phases.clear();
    // Removes the logging hooks that SetUp installed, leaving just the sampled slots to report.
    ClearPlayerLoopHooksForTests();
    SetPlayerLoopHook(1, &LogPhaseHook<1>);
    SetPlayerLoopHook(6, &LogPhaseHook<6>);
    SetPlayerLoopHook(8, &LogPhaseHook<8>);
    SetPlayerLoopHook(9, &LogPhaseHook<9>);
    SetPlayerLoopHook(22, &LogPhaseHook<22>);
    SetPlayerLoopHook(32, &LogPhaseHook<32>);
    SetPlayerLoopHook(36, &LogPhaseHook<36>);
    SetPlayerLoopHook(41, &LogPhaseHook<41>);
    SetPlayerLoopHook(46, &LogPhaseHook<46>);
    SetPlayerLoopHook(47, &LogPhaseHook<47>);
    EXPECT_EQ(GetCurrentPlayerLoopPhase(), PlayerLoopPhase::None);
    // Slot 9 needs a fixed step, and one frame of 0.02 s could fall just short of it. Two frames
    // make sure of a step, and the search below accepts a match from either.
    Frame(0.02);
    Frame(0.02);
    for (const char* expected : {"1 FrameStart", "6 RequestsAndLoads", "8 InputAndStartupCalls", "9 FixedSteps",
                                 "22 ScriptUpdates", "32 LateUpdates", "36 EngineUpdates", "41 Rendering",
                                 "46 Rendering", "47 EndOfFrame"})
        EXPECT_NE(std::find(g_Phases.begin(), g_Phases.end(), expected), g_Phases.end()) << expected;
    EXPECT_EQ(GetCurrentPlayerLoopPhase(), PlayerLoopPhase::None);
    EXPECT_STREQ(GetPlayerLoopPhaseName(PlayerLoopPhase::None), "None");
}

// Runs without the fixture, so no managers or services are set up. It calls the hooks directly
// instead of running a frame and clears the global table itself.
TEST(PlayerLoopHookTable, SlotsAreCheckedByKind)
{
    ClearPlayerLoopHooksForTests();
    // 43 is a display slot, 49 lies just past the last slot and -1 just before the first.
    EXPECT_FALSE(SetPlayerLoopHook(43, &LogHook<0>));
    EXPECT_FALSE(SetPlayerLoopHook(49, &LogHook<0>));
    EXPECT_FALSE(SetPlayerLoopHook(-1, &LogHook<0>));
    EXPECT_FALSE(SetPlayerLoopDisplayHook(42, &LogDisplayHook<0>));
    EXPECT_TRUE(SetPlayerLoopHook(48, &LogHook<48>));
    EXPECT_TRUE(SetPlayerLoopDisplayHook(44, &LogDisplayHook<44>));
    g_Log.clear();
    CallPlayerLoopHook(48);
    CallPlayerLoopDisplayHook(44, 2);
    CallPlayerLoopHook(20); // empty
    // Slot 44 on display 2 logs 100 + 44 + 20 = 164, and calling the empty slot 20 adds nothing.
    EXPECT_EQ(g_Log, (std::vector<int>{48, kDisplayHook + 44 + 20}));
    ClearPlayerLoopHooksForTests();
}
} // namespace
