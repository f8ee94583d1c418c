// Coroutines started from the engine side on a test behaviour, stepped by a frame-driven delayed-call
// queue: every wait kind, nested and awaited coroutines, stopping, exceptions, and record lifetime.
#include <algorithm>
#include <functional>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

#include "engine/scripting/Coroutine.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingConversions.h"
#include "engine/scripting/YieldedOperation.h"
#include "engine/scripting/tests/ScriptingTestClasses.h"
#include "engine/scripting/tests/ScriptingTestSupport.h"

using namespace scripting_detail;
using sctest::Calls;

namespace
{
// Each test starts coroutines on one Mover host and steps them by hand through m_Calls. Script
// code and the queue write to the same call log, so the order of entries shows in which pass a
// coroutine resumed. TearDown doubles as a leak check for every test.
class CoroutineTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Calls().clear();
        ResetCoroutineScriptClasses();
        // Taken before the test starts a coroutine, so that TearDown compares against this
        // baseline and not against zero.
        m_LiveAtStart = GetLiveCoroutineCount();
        rt::Class* mover = rt::ClassFromNameInImage(sctest::ScriptingTestImage(), "Tests", "Mover");
        m_Host = sctest::NewHost(O(rt::ObjectNew(mover)));
    }
    void TearDown() override
    {
        // A test that destroys the host itself must set m_Host to null, or it would be destroyed a
        // second time here.
        if (m_Host != nullptr)
        {
            StopAllCoroutines(*m_Host);
            sctest::DestroyHost(m_Host);
        }
        m_Calls.ClearAll();
        sctest::g_sharedCoroutine = nullptr;
        // Holds only when the host, the queue and the script side have all let go of their
        // records. A test that starts a wrapped coroutine therefore has to call ReleaseFromScript,
        // or have the record freed in another way, before it ends.
        EXPECT_EQ(GetLiveCoroutineCount(), m_LiveAtStart);
    }

    static ScriptingObjectPtr Int(int32_t v) { return O(rt::BoxValue(v)); }
    static ScriptingObjectPtr Float(float v) { return O(rt::BoxValue(v)); }

    // Position of an entry of the call log (the end when absent).
    static size_t At(const std::string& entry)
    {
        // Finds the first occurrence. For an entry that is logged several times, use std::count or
        // clear the log beforehand.
        auto& calls = Calls();
        return static_cast<size_t>(std::find(calls.begin(), calls.end(), entry) - calls.begin());
    }
    static bool Has(const std::string& entry) { return At(entry) < Calls().size(); }
    // The entry comes right after `before`.
    static bool Follows(const std::string& before, const std::string& entry)
    {
        return Has(before) && At(entry) == At(before) + 1;
    }

    sctest::TestDelayedCalls m_Calls;
    sctest::TestHost* m_Host = nullptr;
    int32_t m_LiveAtStart = 0;
};
} // namespace

// Int(2) makes the method yield twice, so it needs two frames to end: the steps log 0, then 1,
// then "end".
TEST_F(CoroutineTest, YieldNullResumesAfterTheScriptUpdateOfTheNextFrame)
{
    Coroutine* coroutine = StartCoroutineByName(*m_Host, "YieldNulls", Int(2));
    ASSERT_NE(coroutine, nullptr);
    // The first step runs inside the start call, before any frame has passed.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"YieldNulls 0"}));
    m_Calls.Frame();
    m_Calls.Frame();
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"YieldNulls 0", "frame 1", "YieldNulls 1", "late 1", "render 1",
                                        "frame 2", "YieldNulls end", "late 2", "render 2"}));
    EXPECT_EQ(m_Calls.Pending(), 0u);
    // IsInList() on the host's list head serves as the test for "some coroutine is still active on
    // this host".
    EXPECT_FALSE(m_Host->m_ActiveCoroutines.IsInList());
}

// A null result does not by itself mean failure: it is also what a coroutine gives that ran to its
// end inside the start call. The "Empty" log entry shows that the body did run.
TEST_F(CoroutineTest, AnIteratorThatEndsAtOnceStartsNothing)
{
    EXPECT_EQ(StartCoroutineByName(*m_Host, "Empty", nullptr), nullptr);
    EXPECT_TRUE(Has("Empty"));
    EXPECT_EQ(m_Calls.Pending(), 0u);

    sctest::Mover* mover = reinterpret_cast<sctest::Mover*>(m_Host->GetHostInstance());
    rt::Iterator iterator = mover->Empty();
    EXPECT_EQ(StartCoroutineFromIterator(*m_Host, O(static_cast<rt::Object*>(iterator.Get()))), nullptr);
}

TEST_F(CoroutineTest, WaitKindsResumeInTheirPasses)
{
    // 0.25 falls between the second frame at 0.2 and the third at 0.3, so the wait must survive
    // two frames and end in the third.
    ASSERT_NE(StartCoroutineByName(*m_Host, "WaitSeconds", Float(0.25f)), nullptr);
    ASSERT_NE(StartCoroutineByName(*m_Host, "WaitEnd", nullptr), nullptr);
    ASSERT_NE(StartCoroutineByName(*m_Host, "WaitFixed", nullptr), nullptr);
    m_Calls.Frame(); // time 0.1
    // The end-of-frame wait resumes after rendering in the same frame, while the other two waits
    // are still pending.
    EXPECT_TRUE(Follows("render 1", "WaitEnd end"));
    m_Calls.Frame(); // time 0.2
    EXPECT_FALSE(Has("WaitSeconds end"));
    EXPECT_FALSE(Has("WaitFixed end"));
    // Two frames have gone by without touching this wait. It takes a fixed step to resume it.
    m_Calls.FixedStep();
    EXPECT_EQ(Calls().back(), "WaitFixed end");
    m_Calls.Frame(); // time 0.3
    EXPECT_TRUE(Follows("frame 3", "WaitSeconds end"));
    EXPECT_EQ(m_Calls.Pending(), 0u);
}

// A yielded value that is no known kind of wait is treated like null: the coroutine goes on in the
// next frame.
TEST_F(CoroutineTest, YieldingAnotherValueWaitsOneFrame)
{
    ASSERT_NE(StartCoroutineByName(*m_Host, "YieldNumber", nullptr), nullptr);
    m_Calls.Frame();
    EXPECT_TRUE(Follows("frame 1", "YieldNumber end"));
}

TEST_F(CoroutineTest, NestedIteratorRunsAsItsOwnCoroutineAndResumesTheOuterWhenItEnds)
{
    ASSERT_NE(StartCoroutineByName(*m_Host, "Nested", nullptr), nullptr);
    // The inner iterator takes its first step while the outer one is still in its own, so both
    // entries are there before the first frame.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Nested begin", "Inner 0"}));
    m_Calls.Frame();
    EXPECT_TRUE(Follows("frame 1", "Inner 1"));
    m_Calls.Frame();
    EXPECT_TRUE(Follows("frame 2", "Inner end"));
    // The end of the inner coroutine resumes the outer one directly, in the same pass. No extra
    // frame lies between them.
    EXPECT_TRUE(Follows("Inner end", "Nested end"));
    EXPECT_EQ(m_Calls.Pending(), 0u);
}

// The inner coroutine is over before the outer one can be hooked to it, so the outer one falls
// back to a wait of one frame. Waiting on a finished coroutine object is different: that continues
// at once.
TEST_F(CoroutineTest, NestedIteratorThatEndsAtOnceResumesNextFrame)
{
    ASSERT_NE(StartCoroutineByName(*m_Host, "NestedEmpty", nullptr), nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"NestedEmpty begin", "Empty"}));
    m_Calls.Frame();
    EXPECT_TRUE(Follows("frame 1", "NestedEmpty end"));
}

TEST_F(CoroutineTest, WaitingOnACoroutineObjectAndTheSecondWaiter)
{
    sctest::LogRecorder log;
    ScriptingObjectPtr awaited = StartCoroutineByNameWrapped(*m_Host, "YieldNulls", Int(2));
    ASSERT_NE(awaited, nullptr);
    // Viewing the wrapper as its script class gives access to m_Ptr, which holds the native
    // record.
    sctest::g_sharedCoroutine = reinterpret_cast<sctest::ScriptCoroutine*>(awaited);
    Coroutine* record = static_cast<Coroutine*>(sctest::g_sharedCoroutine->m_Ptr);
    ASSERT_NE(record, nullptr);
    // This flag is the script object's hold on the record. It is separate from m_RefCount and
    // keeps the record alive after the run has ended.
    EXPECT_TRUE(record->m_IsReferencedByMono);

    ASSERT_NE(StartCoroutineByName(*m_Host, "WaitOn", awaited), nullptr);
    // A record has room for a single waiter in m_ContinueWhenFinished. The second start is refused
    // with the logged error and its coroutine ends there, which is why "WaitOn end" is counted
    // once below.
    EXPECT_EQ(StartCoroutineByName(*m_Host, "WaitOn", awaited), nullptr);
    EXPECT_EQ(
        log.Count("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine "
                  "can wait for another coroutine!"),
        1);
    m_Calls.Frame();
    m_Calls.Frame();
    EXPECT_TRUE(Follows("YieldNulls end", "WaitOn end"));
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "WaitOn end"), 1);

    // Ended: the wrapped record stays for the script object, which frees it when finalised.
    EXPECT_TRUE(record->m_DoneRunning);
    // No counted reference is left, yet the record may still be read because the script side holds
    // it. That ends with ReleaseFromScript at the bottom of the test.
    EXPECT_EQ(record->m_RefCount, 0);
    Calls().clear();
    // Waiting on a finished one resumes at once, so the coroutine ends in its first call.
    EXPECT_EQ(StartCoroutineByName(*m_Host, "WaitOn", awaited), nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"WaitOn begin", "WaitOn end"}));
    Coroutine::ReleaseFromScript(record);
}

TEST_F(CoroutineTest, ReleaseFromScriptWhileRunningLeavesTheLastReleaseToFree)
{
    ScriptingObjectPtr wrapper = StartCoroutineByNameWrapped(*m_Host, "YieldNulls", Int(1));
    ASSERT_NE(wrapper, nullptr);
    // The record pointer is read straight from the script object, 16 bytes in, instead of through
    // m_Ptr of the script class.
    Coroutine* record = *reinterpret_cast<Coroutine**>(reinterpret_cast<char*>(wrapper) + 16);
    // The coroutine is still waiting, so this call just drops the script side's hold. The
    // reference of the pending continuation keeps the record valid for the next check.
    Coroutine::ReleaseFromScript(record);
    EXPECT_FALSE(record->m_IsReferencedByMono);
    // The coroutine ends in this frame and its last reference goes with it, so record must not be
    // used from here on.
    m_Calls.Frame();
    EXPECT_TRUE(Has("YieldNulls end"));
    // TearDown checks that the record was freed.
}

TEST_F(CoroutineTest, ExceptionInsideAStepIsLoggedAndEndsOnlyThatCoroutine)
{
    sctest::LogRecorder log;
    ASSERT_NE(StartCoroutineByName(*m_Host, "Throws", nullptr), nullptr);
    // Runs beside the failing coroutine on the same host. It yields three times and so needs all
    // three frames, which shows that the exception did not disturb the host's other coroutines or
    // the queue.
    ASSERT_NE(StartCoroutineByName(*m_Host, "YieldNulls", Int(3)), nullptr);
    m_Calls.Frame();
    m_Calls.Frame();
    m_Calls.Frame();
    EXPECT_TRUE(Has("Throws 1"));
    EXPECT_TRUE(Has("YieldNulls end"));
    ASSERT_EQ(log.Count("coroutine failed after 1"), 1);
    for (const sctest::LogRecord& entry : log.m_Entries)
        if (entry.message.find("coroutine failed after 1") != std::string::npos)
        {
            EXPECT_EQ(entry.type, kLogTypeException);
            // The logged trace must lead into the script: MoveNext is the iterator method that
            // runs a step.
            EXPECT_NE(entry.stackTrace.find("MoveNext"), std::string::npos) << entry.stackTrace;
        }
    EXPECT_EQ(m_Calls.Pending(), 0u);
}

// The caller gets null, just as for an iterator that ends at once. What tells the two apart is the
// log entry.
TEST_F(CoroutineTest, ExceptionInTheFirstStepStartsNothing)
{
    sctest::LogRecorder log;
    EXPECT_EQ(StartCoroutineByName(*m_Host, "ThrowsAtOnce", nullptr), nullptr);
    EXPECT_EQ(log.Count("bad start"), 1);
    EXPECT_FALSE(m_Host->m_ActiveCoroutines.IsInList());
}

// The two pairs wait in different places. The YieldNulls coroutines sit in the delayed-call queue,
// where the stop removes each match. The Nested ones hang on their inner coroutines, outside the
// queue, and there the stop ends at the first match.
TEST_F(CoroutineTest, StopByNameStopsEveryTimeWaiterButOnlyTheFirstOtherWaiter)
{
    ASSERT_NE(StartCoroutineByName(*m_Host, "YieldNulls", Int(5)), nullptr);
    ASSERT_NE(StartCoroutineByName(*m_Host, "YieldNulls", Int(5)), nullptr);
    ASSERT_NE(StartCoroutineByName(*m_Host, "Nested", nullptr), nullptr);
    ASSERT_NE(StartCoroutineByName(*m_Host, "Nested", nullptr), nullptr);
    StopCoroutineByName(*m_Host, "YieldNulls");
    StopCoroutineByName(*m_Host, "Nested");
    Calls().clear();
    // An inner coroutine needs two frames, so four are enough for everything that still runs to
    // finish.
    for (int i = 0; i < 4; ++i)
        m_Calls.Frame();
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "YieldNulls 1"), 0);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "Inner end"), 2); // the inner ones run on
    // Of the two outer coroutines one was stopped and the other is resumed by its inner one.
    // Stopping an outer coroutine does not stop the inner one, hence two "Inner end" entries
    // against one "Nested end".
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "Nested end"), 1);
    EXPECT_EQ(m_Calls.Pending(), 0u);
}

TEST_F(CoroutineTest, StopByIteratorAndByHandle)
{
    Coroutine* byHandle = StartCoroutineByName(*m_Host, "YieldNulls", Int(5));
    Coroutine* byIterator = StartCoroutineByName(*m_Host, "WaitSeconds", Float(1.0f));
    Coroutine* other = StartCoroutineByName(*m_Host, "Forever", nullptr);
    ASSERT_NE(byHandle, nullptr);
    ASSERT_NE(byIterator, nullptr);
    ASSERT_NE(other, nullptr);
    // The enumerator object identifies the coroutine here, so it can be stopped without its name
    // or its record.
    StopCoroutineByIterator(*m_Host, byIterator->m_CoroutineEnumerator);
    StopCoroutineByHandle(*m_Host, byHandle);
    // Null is accepted by both calls and stops nothing: Forever is still pending at the end.
    StopCoroutineByIterator(*m_Host, nullptr);
    StopCoroutineByHandle(*m_Host, nullptr);
    Calls().clear();
    // Twelve frames reach time 1.2, past the one-second wait and past the five yields. If the
    // stopped coroutines were still alive, their entries would have shown up by then.
    for (int i = 0; i < 12; ++i)
        m_Calls.Frame();
    EXPECT_FALSE(Has("YieldNulls 1"));
    EXPECT_FALSE(Has("WaitSeconds end"));
    EXPECT_EQ(m_Calls.Pending(), 1u); // Forever
    // One step per frame at least: the stops around it did not cost Forever a frame.
    EXPECT_GE(reinterpret_cast<sctest::Mover*>(m_Host->GetHostInstance())->steps, 12);
}

// Covers waits held in the delayed-call queue as well as waits hooked to another coroutine, both a
// nested one and an awaited script object.
TEST_F(CoroutineTest, StopAllStopsEveryKindOfWait)
{
    ASSERT_NE(StartCoroutineByName(*m_Host, "YieldNulls", Int(5)), nullptr);
    // Due in the very next frame, at 0.1, so a continuation left behind would show in the log
    // below.
    ASSERT_NE(StartCoroutineByName(*m_Host, "WaitSeconds", Float(0.05f)), nullptr);
    ASSERT_NE(StartCoroutineByName(*m_Host, "WaitEnd", nullptr), nullptr);
    ASSERT_NE(StartCoroutineByName(*m_Host, "Nested", nullptr), nullptr);
    ScriptingObjectPtr awaited = StartCoroutineByNameWrapped(*m_Host, "Forever", nullptr);
    sctest::g_sharedCoroutine = reinterpret_cast<sctest::ScriptCoroutine*>(awaited);
    Coroutine* awaitedRecord = static_cast<Coroutine*>(sctest::g_sharedCoroutine->m_Ptr);
    ASSERT_NE(StartCoroutineByName(*m_Host, "WaitOn", awaited), nullptr);
    StopAllCoroutines(*m_Host);
    EXPECT_FALSE(m_Host->m_ActiveCoroutines.IsInList());
    EXPECT_EQ(m_Calls.Pending(), 0u);
    Calls().clear();
    m_Calls.Frame();
    m_Calls.FixedStep();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"frame 1", "late 1", "render 1"}));
    // StopAllCoroutines ends the run but leaves the script side's hold in place. Without this call
    // the record would still be counted in TearDown.
    Coroutine::ReleaseFromScript(awaitedRecord);
}

TEST_F(CoroutineTest, ADestroyedBehaviourOnlyReleasesItsContinuations)
{
    // Leaves one continuation in the queue that outlives its behaviour.
    ASSERT_NE(StartCoroutineByName(*m_Host, "YieldNulls", Int(5)), nullptr);
    sctest::DestroyHost(m_Host);
    m_Host = nullptr;
    Calls().clear();
    // The pass meets the orphaned continuation, drops it without running the script and thereby
    // gives back its reference to the record.
    m_Calls.Frame();
    EXPECT_FALSE(Has("YieldNulls 1"));
    EXPECT_EQ(m_Calls.Pending(), 0u);
}

TEST_F(CoroutineTest, StartFailuresAreReported)
{
    sctest::LogRecorder log;
    EXPECT_EQ(StartCoroutineByName(*m_Host, "Nope", nullptr), nullptr);
    EXPECT_TRUE(log.Contains("Coroutine 'Nope' couldn't be started!"));

    rt::Class* look = rt::ClassFromNameInImage(sctest::ScriptingTestImage(), "Tests", "LookBase");
    // The object is no iterator and the method pair is empty, so there is no name to report and
    // the message comes without one.
    EXPECT_EQ(CreateCoroutine(*m_Host, O(rt::ObjectNew(look)), ScriptingMethodPair{}), nullptr);
    EXPECT_TRUE(log.Contains("Coroutine couldn't be started!"));

    // Activity is checked at the start, for both ways of starting. The message names the method
    // when it was started by name and leaves it out for a bare iterator.
    m_Host->m_Active = false;
    EXPECT_EQ(StartCoroutineByName(*m_Host, "YieldNulls", Int(1)), nullptr);
    EXPECT_TRUE(
        log.Contains("Coroutine 'YieldNulls' couldn't be started because the the game object 'Host' is "
                     "inactive!"));
    sctest::Mover* mover = reinterpret_cast<sctest::Mover*>(m_Host->GetHostInstance());
    rt::Iterator iterator = mover->YieldNulls(1);
    EXPECT_EQ(StartCoroutineFromIterator(*m_Host, O(static_cast<rt::Object*>(iterator.Get()))), nullptr);
    EXPECT_TRUE(
        log.Contains("Coroutine couldn't be started because the the game object 'Host' is inactive!"));
    EXPECT_FALSE(m_Host->m_ActiveCoroutines.IsInList());
}

TEST_F(CoroutineTest, StartFromIteratorGivesAScriptObject)
{
    sctest::Mover* mover = reinterpret_cast<sctest::Mover*>(m_Host->GetHostInstance());
    rt::Iterator iterator = mover->YieldNulls(1);
    ScriptingObjectPtr wrapper =
        StartCoroutineFromIterator(*m_Host, O(static_cast<rt::Object*>(iterator.Get())));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_STREQ(Scripting::ClassGetName(Scripting::ObjectGetClass(wrapper)), "Coroutine");
    Coroutine* record = *reinterpret_cast<Coroutine**>(reinterpret_cast<char*>(wrapper) + 16);
    // A coroutine started from an iterator has no method name, so code that reads the name must
    // cope with null.
    EXPECT_EQ(record->GetMethodName(), nullptr);
    m_Calls.Frame();
    EXPECT_TRUE(Has("YieldNulls end"));
    Coroutine::ReleaseFromScript(record);
}

// The script-side objects are finalised on the collector's thread while the main thread ends their
// coroutines: every record is freed exactly once whichever side comes last.
TEST_F(CoroutineTest, ScriptObjectsFinalisedOnAnotherThreadWhileTheirCoroutinesEnd)
{
    constexpr int kCount = 400;
    std::vector<Coroutine*> records;
    for (int i = 0; i < kCount; ++i)
    {
        // The counts cycle through 1, 2 and 3, so a third of the coroutines, roughly, ends in each
        // of the first three frames while the other thread is releasing. The fourth frame leaves
        // some margin.
        ScriptingObjectPtr wrapper = StartCoroutineByNameWrapped(*m_Host, "YieldNulls", Int(1 + i % 3));
        ASSERT_NE(wrapper, nullptr);
        Coroutine** slot = reinterpret_cast<Coroutine**>(reinterpret_cast<char*>(wrapper) + 16);
        records.push_back(*slot);
        *slot = nullptr; // as the finaliser takes it, so that the collector does not release it again
    }
    std::thread finaliser(
        [&records]
        {
            // Even positions go first and odd ones after, so the order of release differs from the
            // order in which the coroutines were started.
            for (size_t i = 0; i < records.size(); i += 2)
                Coroutine::ReleaseFromScript(records[i]);
            for (size_t i = 1; i < records.size(); i += 2)
                Coroutine::ReleaseFromScript(records[i]);
        });
    for (int frame = 0; frame < 4; ++frame)
        m_Calls.Frame();
    // The thread uses records by reference and must be done before the vector goes away and before
    // TearDown counts the live records.
    finaliser.join();
    // TearDown checks that every record was freed.
}

// A record whose coroutine is over while its script-side object lives on waits for that object's
// finaliser, which the runtime does not run before the stop: the stop frees it and detaches the object.
TEST_F(CoroutineTest, TheStopFreesRecordsOnlyTheirScriptObjectsKeep)
{
    // The ways a coroutine can be over while its script object still holds the record. Each must
    // leave the record in the same state for the stop to free.
    enum class End
    {
        kRanToItsEnd,
        kStoppedByItsHandle,
        kBehaviourDestroyed
    };
    struct Case
    {
        const char* name;
        End end;
    };
    const Case cases[] = {
        {"ran to its end", End::kRanToItsEnd},
        {"stopped by its handle", End::kStoppedByItsHandle},
        {"its behaviour destroyed", End::kBehaviourDestroyed},
    };
    rt::Class* mover = rt::ClassFromNameInImage(sctest::ScriptingTestImage(), "Tests", "Mover");
    for (const Case& c : cases)
    {
        // The case that destroys the behaviour leaves no host behind. Making a new one here keeps
        // the cases independent of their order in the table.
        if (m_Host == nullptr)
            m_Host = sctest::NewHost(O(rt::ObjectNew(mover)));
        ScriptingObjectPtr wrapper = StartCoroutineByNameWrapped(*m_Host, "YieldNulls", Int(1));
        ASSERT_NE(wrapper, nullptr) << c.name;
        Coroutine** slot = reinterpret_cast<Coroutine**>(reinterpret_cast<char*>(wrapper) + 16);
        switch (c.end)
        {
        case End::kRanToItsEnd:
            m_Calls.Frame();
            break;
        case End::kStoppedByItsHandle:
            StopCoroutineByHandle(*m_Host, *slot);
            break;
        case End::kBehaviourDestroyed:
            // Its pending continuation goes at the next pass.
            sctest::DestroyHost(m_Host);
            m_Host = nullptr;
            m_Calls.Frame();
            break;
        }
        // The coroutine is over but its record still counts as live, kept by the script object
        // alone.
        EXPECT_EQ(GetLiveCoroutineCount(), m_LiveAtStart + 1) << c.name;
        FreeScriptHeldCoroutines();
        EXPECT_EQ(GetLiveCoroutineCount(), m_LiveAtStart) << c.name;
        // The object's finaliser, when it runs after all, finds nothing to release.
        EXPECT_EQ(*slot, nullptr) << c.name;
    }
    // A record that still runs is its behaviour's, not the stop's.
    m_Host = sctest::NewHost(O(rt::ObjectNew(mover)));
    ScriptingObjectPtr running = StartCoroutineByNameWrapped(*m_Host, "Forever", nullptr);
    ASSERT_NE(running, nullptr);
    // The coroutine is still waiting, so the call must pass over it: the count stays one up and
    // the script object keeps its pointer, which is read just below.
    FreeScriptHeldCoroutines();
    EXPECT_EQ(GetLiveCoroutineCount(), m_LiveAtStart + 1);
    Coroutine* record = *reinterpret_cast<Coroutine**>(reinterpret_cast<char*>(running) + 16);
    StopCoroutineByHandle(*m_Host, record);
    // Stopping comes first and ends the run; the record stays valid because of the script side's
    // hold. Releasing that hold then frees it.
    Coroutine::ReleaseFromScript(record);
}

TEST_F(CoroutineTest, StoppingTheAwaitedOneEndsItsWaiterAndStoppingTheWaiterLeavesTheAwaitedRunning)
{
    ScriptingObjectPtr awaited = StartCoroutineByNameWrapped(*m_Host, "YieldNulls", Int(3));
    sctest::g_sharedCoroutine = reinterpret_cast<sctest::ScriptCoroutine*>(awaited);
    Coroutine* record = static_cast<Coroutine*>(sctest::g_sharedCoroutine->m_Ptr);
    ASSERT_NE(StartCoroutineByName(*m_Host, "WaitOn", awaited), nullptr);
    // Stopping the awaited coroutine drops the continuation hooked to it. The waiter is released
    // with it and is not resumed, so "WaitOn end" must not appear.
    StopCoroutineByName(*m_Host, "YieldNulls");
    EXPECT_TRUE(record->m_DoneRunning);
    EXPECT_FALSE(m_Host->m_ActiveCoroutines.IsInList()); // the waiter went with it
    for (int i = 0; i < 4; ++i)
        m_Calls.Frame();
    EXPECT_FALSE(Has("WaitOn end"));
    Coroutine::ReleaseFromScript(record);

    Calls().clear();
    awaited = StartCoroutineByNameWrapped(*m_Host, "YieldNulls", Int(2));
    sctest::g_sharedCoroutine = reinterpret_cast<sctest::ScriptCoroutine*>(awaited);
    record = static_cast<Coroutine*>(sctest::g_sharedCoroutine->m_Ptr);
    ASSERT_NE(StartCoroutineByName(*m_Host, "WaitOn", awaited), nullptr);
    StopCoroutineByName(*m_Host, "WaitOn");
    // Stopping the waiter unhooks it from the awaited record. When that one ends two frames later,
    // it finds nobody to resume.
    EXPECT_EQ(record->m_ContinueWhenFinished, nullptr);
    for (int i = 0; i < 3; ++i)
        m_Calls.Frame();
    EXPECT_TRUE(Has("YieldNulls end"));
    EXPECT_FALSE(Has("WaitOn end"));
    Coroutine::ReleaseFromScript(record);
}

namespace
{
// An asynchronous operation and a download as a yielding coroutine sees them, with reference counts
// and, for the operation, its one completion callback.
struct FakeOperation
{
    bool done = false;
    // The count starts with the test's own reference. A waiting coroutine raises it to 2, and it
    // must be back at 1 once the wait is over or stopped.
    int refs = 1;
    YieldedOperationFunctions::Continuation callback = nullptr;
    // Releases what userData holds for the callback. It has to run once, whether the operation
    // completes or the callback is taken away.
    YieldedOperationFunctions::Cleanup cleanup = nullptr;
    void* userData = nullptr;
};
struct FakeDownload
{
    bool done = false;
    int refs = 1;
};

FakeOperation* Op(void* p)
{
    return static_cast<FakeOperation*>(p);
}

// The entries are matched by position: is it done, is a callback set, set the callback, clear it,
// add a reference, drop one. Clearing also runs the clean-up, which is how a stopped coroutine
// gets its reference back.
const YieldedOperationFunctions kOperationFunctions = {
    [](void* op) { return Op(op)->done; },
    [](void* op) { return Op(op)->callback != nullptr; },
    [](void* op, YieldedOperationFunctions::Continuation function, Object*, void* userData,
       YieldedOperationFunctions::Cleanup cleanup)
    {
        Op(op)->callback = function;
        Op(op)->userData = userData;
        Op(op)->cleanup = cleanup;
    },
    [](void* op)
    {
        // Copied out first, because the fields are emptied before the clean-up runs. The clean-up
        // then already finds an operation without a callback.
        YieldedOperationFunctions::Cleanup cleanup = Op(op)->cleanup;
        Op(op)->callback = nullptr;
        Op(op)->cleanup = nullptr;
        if (cleanup != nullptr)
            cleanup(Op(op)->userData);
    },
    [](void* op) { ++Op(op)->refs; },
    [](void* op) { --Op(op)->refs; },
};

// A download has no callback to hook into, so a coroutine waiting on one has to ask again in each
// pass whether it is done.
const YieldedDownloadFunctions kDownloadFunctions = {
    [](void* d) { return static_cast<FakeDownload*>(d)->done; },
    [](void* d) { ++static_cast<FakeDownload*>(d)->refs; },
    [](void* d) { --static_cast<FakeDownload*>(d)->refs; },
};

// Adds the fake operation and download to the base fixture, along with helpers to tell whether a
// coroutine's frame has become garbage. The script methods used here leave a handle to an object
// of their frame in s_frameObjectHandle.
class CoroutineWaitTest : public CoroutineTest
{
protected:
    void SetUp() override
    {
        CoroutineTest::SetUp();
        SetYieldedOperationFunctions(&kOperationFunctions);
        SetYieldedDownloadFunctions(&kDownloadFunctions);
        sctest::Mover::s_frameObjectHandle = 0;
    }
    void TearDown() override
    {
        // Goes first: stopping the remaining coroutines may still call through the function
        // tables, so these have to stay installed until it is done.
        CoroutineTest::TearDown();
        SetYieldedOperationFunctions(nullptr);
        SetYieldedDownloadFunctions(nullptr);
        rt::GCHandleFree(sctest::Mover::s_frameObjectHandle);
        sctest::Mover::s_frameObjectHandle = 0;
    }

    template <typename Script>
    static ScriptingObjectPtr ScriptHandle(const char* name, void* native)
    {
        // The name must belong to the class whose layout Script describes, since the new object is
        // simply viewed as Script. The native pointer is stored without adding a reference, so the
        // count stays at 1 until a coroutine waits.
        rt::Class* klass = rt::ClassFromNameInImage(sctest::ScriptingTestImage(), "TorvoEngine", name);
        Script* object = reinterpret_cast<Script*>(rt::ObjectNew(klass));
        object->m_Ptr = native;
        return O(object);
    }

    // How often the coroutine of that method reached its end.
    static long Ended(const std::string& method)
    {
        // Compares the beginning of each entry, so further text after "end" does not matter.
        const std::string prefix = method + " end";
        return std::count_if(Calls().begin(), Calls().end(),
                             [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    }

    // Runs a step of the test on a thread of its own, so that no pointer into the coroutine's frame
    // stays behind on this thread's stack, where the collector's conservative scan would see it.
    static void OnAttachedThread(const std::function<void()>& fn)
    {
        std::thread thread(
            [&]
            {
                // The runtime has to know a thread before that thread touches script objects, and
                // it is told again before the thread ends.
                rt::Thread* self = rt::ThreadAttach(rt::DomainGet());
                fn();
                rt::ThreadDetach(self);
            });
        // The join makes it fine for fn to capture the caller's locals by reference.
        thread.join();
    }

    // Whether the object the coroutine's frame kept is still alive after full collections (a few
    // rounds: a conservative scan may hold an odd object for one round).
    static bool FrameObjectSurvivesCollection()
    {
        // Stops at the first round that finds the object gone, and reports it as surviving only
        // after ten rounds. The target is looked up on another thread too, since the lookup itself
        // would leave a pointer on this stack.
        bool alive = true;
        for (int i = 0; i < 10 && alive; ++i)
        {
            rt::CollectGarbage();
            OnAttachedThread([&] { alive = rt::GCHandleGetTarget(sctest::Mover::s_frameObjectHandle) != nullptr; });
        }
        return alive;
    }
};

// The one case table for "a coroutine waits on X, then is stopped by Y": afterwards no record is alive,
// nothing is pending, every reference on the awaited thing is given back, and the frame is garbage.
enum class StopBy
{
    All,
    Name,
    Handle
};

TEST_F(CoroutineWaitTest, StoppingAWaitOnAnOperationThatNeverCompletesFreesTheRecordAndItsFrame)
{
    for (StopBy stop : {StopBy::All, StopBy::Name, StopBy::Handle})
    {
        // A failure shows the way of stopping as a number: 0 for All, 1 for Name, 2 for Handle.
        SCOPED_TRACE(static_cast<int>(stop));
        FakeOperation operation;
        OnAttachedThread(
            [&]
            {
                Coroutine* record = StartCoroutineByName(
                    *m_Host, "WaitOperation",
                    ScriptHandle<sctest::ScriptAsyncOperation>("AsyncOperation", &operation));
                // Inside the lambda a failed ASSERT leaves just the lambda. The checks after
                // OnAttachedThread still run.
                ASSERT_NE(record, nullptr);
                EXPECT_NE(operation.callback, nullptr);
                // One reference is the test's and one belongs to the waiting coroutine.
                EXPECT_EQ(operation.refs, 2);
                EXPECT_EQ(GetLiveCoroutineCount(), m_LiveAtStart + 1);
                // Shows that the frame object is alive during the wait. Without this, the check
                // for garbage below would also pass for a handle that was not set.
                EXPECT_NE(rt::GCHandleGetTarget(sctest::Mover::s_frameObjectHandle), nullptr);
                if (stop == StopBy::All)
                    StopAllCoroutines(*m_Host);
                else if (stop == StopBy::Name)
                    StopCoroutineByName(*m_Host, "WaitOperation");
                else
                    StopCoroutineByHandle(*m_Host, record);
            });
        EXPECT_EQ(GetLiveCoroutineCount(), m_LiveAtStart);
        EXPECT_EQ(operation.callback, nullptr); // completing it later resumes nothing
        EXPECT_EQ(operation.refs, 1);
        EXPECT_FALSE(FrameObjectSurvivesCollection());
        m_Calls.Frame();
        EXPECT_EQ(Ended("WaitOperation"), 0);
        rt::GCHandleFree(sctest::Mover::s_frameObjectHandle);
        // Cleared so that TearDown does not free the same handle a second time.
        sctest::Mover::s_frameObjectHandle = 0;
    }
}

TEST_F(CoroutineWaitTest, AnOperationThatCompletesResumesOnceAndGivesItsReferencesBack)
{
    FakeOperation operation;
    ASSERT_NE(StartCoroutineByName(*m_Host, "WaitOperation",
                                   ScriptHandle<sctest::ScriptAsyncOperation>("AsyncOperation", &operation)),
              nullptr);
    m_Calls.Frame();
    // A frame goes by without a resume: the operation is not done and nothing but its callback
    // continues the coroutine.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"WaitOperation begin", "frame 1", "late 1", "render 1"}));
    // Completion on the main thread: the callback, then its clean-up.
    operation.done = true;
    // Both are taken out of the operation before the call, so that it no longer has a callback
    // while the coroutine runs on to its end.
    YieldedOperationFunctions::Continuation callback = operation.callback;
    YieldedOperationFunctions::Cleanup cleanup = operation.cleanup;
    operation.callback = nullptr;
    operation.cleanup = nullptr;
    callback(static_cast<Object*>(m_Host->GetHostObject()), operation.userData);
    cleanup(operation.userData);
    EXPECT_EQ(Ended("WaitOperation"), 1);
    // Checked after the clean-up, which gives back the callback's hold on the record. The callback
    // alone is not the end of the wait.
    EXPECT_EQ(GetLiveCoroutineCount(), m_LiveAtStart);
    EXPECT_EQ(operation.refs, 1);
}

TEST_F(CoroutineWaitTest, ADownloadResumesTheCoroutineInThePassAfterItIsDone)
{
    FakeDownload download;
    ASSERT_NE(StartCoroutineByName(*m_Host, "WaitDownload", ScriptHandle<sctest::ScriptWWW>("WWW", &download)),
              nullptr);
    EXPECT_EQ(download.refs, 2);
    for (int i = 0; i < 3; ++i)
        m_Calls.Frame();
    EXPECT_EQ(Ended("WaitDownload"), 0);
    EXPECT_EQ(m_Calls.Pending(), 1u); // one check per pass, not one more per frame
    // Set between two frames, so the check that is already queued sees it in the next pass, ahead
    // of the late and render entries.
    download.done = true;
    Calls().clear();
    m_Calls.Frame();
    // Guards the two indexed reads that follow.
    ASSERT_GE(Calls().size(), 2u);
    EXPECT_EQ(Calls()[0], "frame 4");
    EXPECT_EQ(Calls()[1].rfind("WaitDownload end", 0), 0u);
    EXPECT_EQ(m_Calls.Pending(), 0u);
    EXPECT_EQ(GetLiveCoroutineCount(), m_LiveAtStart);
    EXPECT_EQ(download.refs, 1);
}

TEST_F(CoroutineWaitTest, StoppingAWaitOnADownloadFreesTheRecordAndItsFrame)
{
    for (StopBy stop : {StopBy::All, StopBy::Name, StopBy::Handle})
    {
        SCOPED_TRACE(static_cast<int>(stop));
        FakeDownload download;
        OnAttachedThread(
            [&]
            {
                Coroutine* record = StartCoroutineByName(*m_Host, "WaitDownload",
                                                         ScriptHandle<sctest::ScriptWWW>("WWW", &download));
                ASSERT_NE(record, nullptr);
                // Lets the check run once and queue itself again, so the stop has to remove a
                // repeated check and not just the first one.
                m_Calls.Frame();
                EXPECT_EQ(GetLiveCoroutineCount(), m_LiveAtStart + 1);
                EXPECT_NE(rt::GCHandleGetTarget(sctest::Mover::s_frameObjectHandle), nullptr);
                if (stop == StopBy::All)
                    StopAllCoroutines(*m_Host);
                else if (stop == StopBy::Name)
                    StopCoroutineByName(*m_Host, "WaitDownload");
                else
                    StopCoroutineByHandle(*m_Host, record);
            });
        EXPECT_EQ(m_Calls.Pending(), 0u);
        EXPECT_EQ(GetLiveCoroutineCount(), m_LiveAtStart);
        EXPECT_EQ(download.refs, 1);
        EXPECT_FALSE(FrameObjectSurvivesCollection());
        // Completing the download after the stop would resume the coroutine if a check had been
        // left in the queue.
        download.done = true;
        m_Calls.Frame();
        EXPECT_EQ(Ended("WaitDownload"), 0);
        rt::GCHandleFree(sctest::Mover::s_frameObjectHandle);
        sctest::Mover::s_frameObjectHandle = 0;
    }
}

// With no native request there is nothing to ask for completion, so no check is queued. The record
// is freed within the start call, which returns null.
TEST_F(CoroutineWaitTest, AScriptDownloadWithoutANativeRequestNeverResumes)
{
    ASSERT_EQ(StartCoroutineByName(*m_Host, "WaitDownload", ScriptHandle<sctest::ScriptWWW>("WWW", nullptr)),
              nullptr);
    EXPECT_EQ(m_Calls.Pending(), 0u);
    EXPECT_EQ(GetLiveCoroutineCount(), m_LiveAtStart);
}
} // namespace
