/*
 * Checks the global callback table in two ways: its layout, by comparing argument types at compile
 * time and slot positions at run time, and its delivery, by registering recorders and calling the
 * Notify functions. Each recorder appends a string to one shared list, so a single comparison
 * covers which listeners ran, their order and their arguments. The arrays belong to the whole
 * process, so the fixture clears the ones it lists before and after each test.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/AwakeFromLoadQueue.h"
#include "engine/player/GlobalEvents.h"

namespace
{
std::vector<std::string> g_EventCalls;

// Turns a member's address into its position in the table: the byte offset from the start divided
// by the size of one array, so a member that begins five array sizes in gives 5. The member must
// belong to the object GetGlobalCallbacks returns, and the result is meaningful only because the
// assertions below hold all arrays to one size.
size_t SlotOf(const void* member)
{
    const GlobalCallbacks& callbacks = GetGlobalCallbacks();
    const size_t offset =
        static_cast<size_t>(static_cast<const char*>(member) - reinterpret_cast<const char*>(&callbacks));
    return offset / sizeof(CallbackArray<>);
}

template <class A, class B> constexpr bool kSame = std::is_same_v<A, B>;

// Argument types of every named event point.
static_assert(kSame<decltype(GlobalCallbacks::levelWasLoaded), CallbackArray<>>);
// The comparison is exact, so changing a pointer to a reference or an integer's width in a
// declaration stops the build here.
static_assert(kSame<decltype(GlobalCallbacks::sceneUnloaded), CallbackArray<Scene*>>);
static_assert(kSame<decltype(GlobalCallbacks::afterSceneObjectsUnloaded), CallbackArray<>>);
static_assert(kSame<decltype(GlobalCallbacks::preloadThreadWake), CallbackArray<>>);
static_assert(
    kSame<decltype(GlobalCallbacks::beforeSceneAwake), CallbackArray<Scene*, AwakeFromLoadQueue&, int32_t>>);
static_assert(
    kSame<decltype(GlobalCallbacks::afterSceneAwake), CallbackArray<Scene*, AwakeFromLoadQueue&, int32_t>>);
static_assert(
    kSame<decltype(GlobalCallbacks::assetCollectionRoots), CallbackArray<GenericSlowGarbageCollector&>>);
static_assert(kSame<decltype(GlobalCallbacks::afterLoadCleanup), CallbackArray<>>);
static_assert(kSame<decltype(GlobalCallbacks::pauseStateChanged), CallbackArray<bool>>);
static_assert(kSame<decltype(GlobalCallbacks::logMessage), LogCallbackArray>);
static_assert(kSame<decltype(GlobalCallbacks::activeSceneChanged), CallbackArray<Scene*, Scene*>>);
static_assert(kSame<decltype(GlobalCallbacks::gfxDeviceEvent), CallbackArray<int32_t>>);
// Every array has the same size whatever its arguments, so positions follow from offsets.
static_assert(sizeof(CallbackArray<Scene*, AwakeFromLoadQueue&, int32_t>) == sizeof(CallbackArray<>));
// The log array is a type of its own, so its size needs a separate check; a different one would
// shift the slots after it.
static_assert(sizeof(LogCallbackArray) == sizeof(CallbackArray<>));
// 48 slots, numbered 0 to 47, with no room for other members or padding.
static_assert(sizeof(GlobalCallbacks) == 48 * sizeof(CallbackArray<>));
} // namespace

TEST(GlobalCallbacks, NamedEventPointsSitAtTheirPositions)
{
    GlobalCallbacks& g = GetGlobalCallbacks();
    // Pairs each named member with its expected slot. Inserting, removing or moving an array in
    // the structure shifts the later ones and fails their rows.
    const struct
    {
        const void* member;
        size_t slot;
    } table[] = {
        {&g.levelWasLoaded, 0},
        {&g.sceneUnloaded, 2},
        {&g.afterSceneObjectsUnloaded, 3},
        {&g.preloadThreadWake, 4},
        {&g.beforeSceneAwake, 5},
        {&g.afterSceneAwake, 6},
        {&g.assetCollectionRoots, 7},
        {&g.afterLoadCleanup, 8},
        {&g.afterEngineInitNoGraphics, 10},
        {&g.afterEngineGraphicsCoreInit, 12},
        {&g.afterEngineInitGraphics, 13},
        {&g.beforeObjectsCleanup, 15},
        {&g.afterObjectsCleanup, 16},
        {&g.pauseStateChanged, 23},
        {&g.playerQuitting, 25},
        {&g.endOfFrameRendererScene, 29},
        {&g.beforeFirstSceneLoad, 30},
        {&g.logMessage, 44},
        {&g.activeSceneChanged, 45},
        {&g.gfxDeviceEvent, 47},
    };
    for (const auto& row : table)
        EXPECT_EQ(SlotOf(row.member), row.slot);
}

namespace
{
void RecordA()
{
    g_EventCalls.push_back("a");
}
void RecordB(void* userData)
{
    g_EventCalls.push_back(std::string("b:") + static_cast<const char*>(userData));
}
void RecordPause(bool paused)
{
    g_EventCalls.push_back(paused ? "paused" : "resumed");
}
void RecordGfx(int32_t event)
{
    g_EventCalls.push_back("gfx:" + std::to_string(event));
}
// Made-up addresses that the recorders only compare and never dereference, so no real scene is
// needed.
Scene* const kScene1 = reinterpret_cast<Scene*>(uintptr_t{0x1000});
Scene* const kScene2 = reinterpret_cast<Scene*>(uintptr_t{0x2000});
void RecordSceneChange(Scene* previous, Scene* next)
{
    // An unexpected scene shows as "?", so swapped arguments would give "?->?" instead of "1->2".
    g_EventCalls.push_back(std::string(previous == kScene1 ? "1" : "?") + "->" + (next == kScene2 ? "2" : "?"));
}
AwakeFromLoadQueue* g_ExpectedQueue = nullptr;
// A listener registered with user data receives it ahead of the event's own arguments. The queue
// is compared by address, and a different one adds a suffix that makes the expected string fail.
void RecordAwake(void* userData, Scene* scene, AwakeFromLoadQueue& queue, int32_t mode)
{
    g_EventCalls.push_back(std::string(static_cast<const char*>(userData)) +
                      (scene == kScene1 ? ":scene1" : ":?") + ":mode" + std::to_string(mode) +
                      (&queue == g_ExpectedQueue ? "" : ":wrong queue"));
}
// Registers RecordA behind itself while the array runs.
void RegisterAnotherDuringInvoke()
{
    g_EventCalls.push_back("registering");
    GetGlobalCallbacks().playerQuitting.Register(&RecordA);
}

std::vector<std::string> g_Errors;
// Keeps only messages of the error type, so other log output during the test cannot disturb the
// comparison.
void CollectErrors(const std::string& message, const std::string&, LogType type, bool)
{
    if (type == kLogTypeError)
        g_Errors.push_back(message);
}

struct GlobalEventsTest : testing::Test
{
    // The program's start-up registers listeners of its own (the scene manager hears the active-scene
    // change): each test starts from empty arrays, whichever test ran before it.
    void SetUp() override
    {
        ClearArrays();
        g_EventCalls.clear();
    }
    void TearDown() override { ClearArrays(); }
    // Lists the arrays to empty; logMessage is not among them, so a test listening there has to
    // unregister itself. A test that uses a further array should add it here, or its listener
    // stays for the tests that follow.
    static void ClearArrays()
    {
        GlobalCallbacks& g = GetGlobalCallbacks();
        g.levelWasLoaded.Clear();
        g.pauseStateChanged.Clear();
        g.gfxDeviceEvent.Clear();
        g.activeSceneChanged.Clear();
        g.beforeSceneAwake.Clear();
        g.afterSceneAwake.Clear();
        g.playerQuitting.Clear();
        g.afterObjectsCleanup.Clear();
        g.beforeObjectsCleanup.Clear();
    }
};
} // namespace

TEST_F(GlobalEventsTest, EachNotificationReachesOnlyItsOwnArrayInRegistrationOrder)
{
    static char tag[] = "x";
    GlobalCallbacks& g = GetGlobalCallbacks();
    g.beforeObjectsCleanup.Register(&RecordA);
    g.beforeObjectsCleanup.Register(&RecordB, tag);
    g.beforeObjectsCleanup.Register(&RecordA); // a second registration of the same function runs too
    g.afterObjectsCleanup.Register(&RecordB, tag);

    NotifyBeforeObjectsCleanup();
    EXPECT_EQ(g_EventCalls, (std::vector<std::string>{"a", "b:x", "a"}));
    // Emptied between notifications so that the next comparison sees only what the next call adds.
    g_EventCalls.clear();
    NotifyAfterObjectsCleanup();
    EXPECT_EQ(g_EventCalls, (std::vector<std::string>{"b:x"}));
    g_EventCalls.clear();
    NotifyLevelWasLoaded(); // nobody listens
    NotifyAfterEngineInitGraphics();
    EXPECT_TRUE(g_EventCalls.empty());
}

TEST_F(GlobalEventsTest, ArgumentsArePassedThrough)
{
    static char tag[] = "awake";
    GlobalCallbacks& g = GetGlobalCallbacks();
    g.pauseStateChanged.Register(&RecordPause);
    g.gfxDeviceEvent.Register(&RecordGfx);
    g.activeSceneChanged.Register(&RecordSceneChange);
    g.afterSceneAwake.Register(&RecordAwake, tag);

    NotifyPauseStateChanged(true);
    NotifyPauseStateChanged(false);
    NotifyGfxDeviceEventCallbacks(kGfxDeviceEventShutdown);
    NotifyActiveSceneChanged(kScene1, kScene2);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    // The queue is local to this test, so the stored address is good only until it ends; a later
    // test using RecordAwake must set it again.
    g_ExpectedQueue = &queue;
    NotifyBeforeSceneAwake(kScene1, queue, kSceneLoadAdditive); // other array: not heard
    NotifyAfterSceneAwake(kScene1, queue, kSceneLoadAdditive);
    // The strings also fix two numeric values: the shutdown event arrives as 1 and the additive
    // load mode as 1.
    EXPECT_EQ(g_EventCalls,
              (std::vector<std::string>{"paused", "resumed", "gfx:1", "1->2", "awake:scene1:mode1"}));
}

TEST_F(GlobalEventsTest, CallbackRegisteredDuringInvocationRunsInTheSamePass)
{
    // The array holds one listener when the pass begins and two once that listener has run. An
    // invocation loop that read the count only at its start would record "registering" and miss
    // "a".
    GetGlobalCallbacks().playerQuitting.Register(&RegisterAnotherDuringInvoke);
    NotifyPlayerQuitting();
    EXPECT_EQ(g_EventCalls, (std::vector<std::string>{"registering", "a"}));
}

TEST_F(GlobalEventsTest, SixtyFifthRegistrationIsReportedAndDropped)
{
    g_Errors.clear();
    GlobalCallbacks& g = GetGlobalCallbacks();
    // Must be in place before the arrays fill up, since the failed registration is reported
    // through the log.
    g.logMessage.Register(&CollectErrors);
    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE(g.levelWasLoaded.Register(&RecordA));
    // Filling the array to exactly 64 is not an error; only the next attempt is.
    EXPECT_TRUE(g_Errors.empty());
    EXPECT_FALSE(g.levelWasLoaded.Register(&RecordA));
    // Removed before the checks, because the fixture does not clear this array and the collector
    // would go on hearing later tests.
    g.logMessage.Unregister(&CollectErrors);
    EXPECT_EQ(g_Errors, (std::vector<std::string>{"Callback registration failed. Increase kMaxCallback."}));
    // The refused registration leaves the count at 64, and the notification accordingly makes 64
    // calls, not 65.
    EXPECT_EQ(g.levelWasLoaded.GetNumRegistered(), 64u);
    NotifyLevelWasLoaded();
    EXPECT_EQ(g_EventCalls.size(), 64u);

    // Unregistering a function that is not there changes nothing.
    g.levelWasLoaded.Unregister(&RegisterAnotherDuringInvoke);
    EXPECT_EQ(g.levelWasLoaded.GetNumRegistered(), 64u);
}
