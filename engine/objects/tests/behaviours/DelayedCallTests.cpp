/*
 * Checks in which passes delayed calls run, in what order, and when the clean-up of their user
 * data follows. The fixture puts a manager into its context slot and a hand-driven clock behind
 * the player services; tests queue calls, move the clock and run passes selected by a bit mask.
 * The callbacks write to g_Log, which Pass returns and empties. The last test works without the
 * fixture, because it needs the slot to be empty.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "engine/core/utilities/Logging.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/PlayerInterface.h"
#include "engine/objects/tests/behaviours/BehavioursTestSupport.h"

using namespace behaviours_test;

namespace
{
class FakeClock : public PlayerServices
{
public:
    // Time moves only when a test sets these fields. The current time follows the fixed clock
    // while m_InFixedStep is set, so the two clocks can be made to disagree.
    double GetCurrentTime() override { return m_InFixedStep ? m_FixedTime : m_FrameTime; }
    double GetFixedStepTime() override { return m_FixedTime; }
    double GetFrameTime() override { return m_FrameTime; }
    int32_t GetFrameCount() override { return m_Frame; }

    double m_FixedTime = 0.0;
    double m_FrameTime = 0.0;
    int32_t m_Frame = 0;
    bool m_InFixedStep = false;
};

std::vector<std::string> g_Log;

struct Tag
{
    const char* name;
    // What RecordCall returns for this tag; 1 asks the manager to run the clean-up after the call,
    // 0 does not.
    int32_t result = 0;
};

// The manager takes plain function pointers, so the callback learns which call it is from the user
// data, which must point to a live Tag.
int32_t RecordCall(Object*, void* userData)
{
    Tag* tag = static_cast<Tag*>(userData);
    g_Log.push_back(std::string("call ") + tag->name);
    return tag->result;
}

// A second callback address, so that the cancel tests can tell records apart by function alone.
int32_t OtherCall(Object*, void* userData)
{
    g_Log.push_back(std::string("other ") + static_cast<Tag*>(userData)->name);
    return 0;
}

void RecordCleanup(void* userData)
{
    g_Log.push_back(std::string("cleanup ") + static_cast<Tag*>(userData)->name);
}

class DelayedCallTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        SetPlayerServices(&m_Clock);
        m_Manager = CreateObjectOfClass<DelayedCallManager>();
        // CallDelayed is static and reaches the manager through this slot, so it has to be filled
        // before a test queues anything.
        SetManagerPtrInContext(kDelayedCallManager, m_Manager);
        m_Target = MakeGameObject("Target");
        g_Log.clear();
    }
    void TearDown() override
    {
        m_Manager->CleanupBeforeDestroy();
        // The slot is emptied before the manager is deleted, so it does not keep a dangling
        // pointer.
        SetManagerPtrInContext(kDelayedCallManager, nullptr);
        Object::DeleteInstance(m_Manager);
        // May be null when a test has already destroyed the target; DestroyHierarchy then does
        // nothing.
        DestroyHierarchy(m_Target);
        SetPlayerServices(nullptr);
        g_Log.clear();
    }
    void Add(Tag& tag, int32_t mode, float delay, float rate = 0.0f,
             DelayedCallManager::DelayedCall call = &RecordCall)
    {
        // The target is passed by instance ID, which can still be looked up after the object has
        // gone.
        DelayedCallManager::CallDelayed(call, m_Target->GetInstanceID(), &tag, &RecordCleanup, mode, delay,
                                        rate);
    }
    std::vector<std::string> Pass(int32_t mask)
    {
        // Drops entries written outside the pass, such as clean-ups from a cancel, so the result
        // holds this pass alone.
        g_Log.clear();
        m_Manager->Update(mask);
        std::vector<std::string> result = g_Log;
        g_Log.clear();
        return result;
    }

    // The tags live as long as the fixture: calls still pending at TearDown hand theirs to the
    // clean-up callback then.
    Tag& NewTag(const char* name, int32_t result = 0)
    {
        // A deque keeps references to its elements valid when it grows at the end. With a vector,
        // a later NewTag could move the tags that pending calls point to.
        m_Tags.push_back(Tag{name, result});
        return m_Tags.back();
    }

    FakeClock m_Clock;
    std::deque<Tag> m_Tags;
    DelayedCallManager* m_Manager = nullptr;
    GameObject* m_Target = nullptr;
};

typedef std::vector<std::string> Log;

TEST_F(DelayedCallTest, DueCallsRunInDueOrderThenAddOrderOnlyInTheirPasses)
{
    Tag& a = NewTag("a");
    Tag& b = NewTag("b");
    Tag& c = NewTag("c");
    Tag& end = NewTag("end");
    // Mode 3 is bits 1 and 2, so mask 2 selects these records. "b" is added first but due at 1.0,
    // so "a", due at 0.5, runs alone at 0.9.
    Add(b, 3, 1.0f);
    Add(a, 3, 0.5f);
    Add(c, 3, 1.0f);
    Add(end, 32, 0.0f);
    m_Clock.m_FrameTime = 0.9;
    EXPECT_EQ(Pass(2), (Log{"call a"}));
    m_Clock.m_FrameTime = 1.0;
    EXPECT_EQ(Pass(4), Log{}); // no record selects the pass after input
    // A due time equal to the clock counts as due, and "b" and "c", both due at 1.0, keep the
    // order they were added in.
    EXPECT_EQ(Pass(2), (Log{"call b", "call c"}));
    // Due since time 0, but its mode selects only pass 32.
    EXPECT_EQ(Pass(32), (Log{"call end"}));
    EXPECT_EQ(m_Manager->GetCallCount(), 0u);
}

TEST_F(DelayedCallTest, CleanupAfterRunOnlyWhenCallbackAnswersOne)
{
    Tag& keep = NewTag("keep", 0);
    Tag& release = NewTag("release", 1);
    Add(keep, 2, 0.0f);
    Add(release, 2, 0.0f);
    // Both records carry a clean-up; "keep" returns 0, so its own is not run.
    EXPECT_EQ(Pass(2), (Log{"call keep", "call release", "cleanup release"}));
}

TEST_F(DelayedCallTest, CallAddedDuringPassWaitsForNextSelectedPass)
{
    Tag& inner = NewTag("inner");
    struct Ctx
    {
        DelayedCallTest* test;
        Tag* inner;
        const char* name = "outer";
        int32_t result = 0;
    };
    static Ctx ctx;
    ctx.test = this;
    ctx.inner = &inner;
    // Only a lambda without captures converts to a function pointer, so the fixture and the inner
    // tag travel through the user data.
    auto outer = [](Object*, void* userData) -> int32_t
    {
        Ctx* c = static_cast<Ctx*>(userData);
        g_Log.push_back("call outer");
        c->test->Add(*c->inner, 2, 0.0f);
        return 0;
    };
    DelayedCallManager::CallDelayed(outer, m_Target->GetInstanceID(), &ctx, nullptr, 2, 0.0f, 0.0f);
    // "inner" is already due at time 0, yet the running pass leaves it for the next one.
    EXPECT_EQ(Pass(2), (Log{"call outer"}));
    EXPECT_EQ(Pass(2), (Log{"call inner"}));
}

TEST_F(DelayedCallTest, NextFrameModeWaitsForNextFrameEvenWithNegativeDelay)
{
    Tag& next = NewTag("next");
    m_Clock.m_Frame = 5;
    // Mode 10 is 2 plus 8: bit 2 selects the pass, bit 8 holds the call until the frame count
    // changes. The delay makes it due at -1, already past, so only frame 5 keeps it back.
    Add(next, 10, -1.0f);
    EXPECT_EQ(Pass(2), Log{});
    EXPECT_EQ(Pass(2), Log{});
    m_Clock.m_Frame = 6;
    EXPECT_EQ(Pass(2), (Log{"call next"}));
}

TEST_F(DelayedCallTest, RepeatingCallRunsAtItsRateAndDropsWhenObjectIsGone)
{
    Tag& tick = NewTag("tick");
    Add(tick, 2, 1.0f, 0.5f);
    m_Clock.m_FrameTime = 1.0;
    EXPECT_EQ(Pass(2), (Log{"call tick"}));
    EXPECT_EQ(Pass(2), Log{}); // next due at 1.5
    // Far behind: the re-inserted copy lands before the next position (the end), so each pass runs
    // it once, catching up one rate step at a time.
    m_Clock.m_FrameTime = 2.6;
    // These three passes use up the due times 1.5, 2.0 and 2.5; the next, 3.0, lies beyond 2.6.
    EXPECT_EQ(Pass(2), (Log{"call tick"}));
    EXPECT_EQ(Pass(2), (Log{"call tick"}));
    EXPECT_EQ(Pass(2), (Log{"call tick"}));
    EXPECT_EQ(Pass(2), Log{}); // next due at 3.0
    EXPECT_TRUE(m_Manager->HasDelayedCall(m_Target->GetInstanceID(), &RecordCall, nullptr, nullptr));

    // The record stays queued although its target is gone. When it is next due, the pass runs the
    // clean-up in place of the call and does not queue a repeat.
    DestroyHierarchy(m_Target);
    m_Target = nullptr;
    m_Clock.m_FrameTime = 10.0;
    EXPECT_EQ(Pass(2), (Log{"cleanup tick"}));
    EXPECT_EQ(m_Manager->GetCallCount(), 0u);
}

TEST_F(DelayedCallTest, ClockChoiceFollowsMode)
{
    Tag& fixed = NewTag("fixed");
    Tag& frame = NewTag("frame");
    Tag& both = NewTag("both");
    m_Clock.m_FixedTime = 10.0;
    m_Clock.m_FrameTime = 20.0;
    Add(fixed, 1, 0.0f); // due at 10
    Add(frame, 2, 0.0f); // due at 20
    Add(both, 3, 0.0f);  // the smaller clock: due at 10
    // Mask 2 also leaves out "fixed", which is due at 10 but belongs to pass 1.
    m_Clock.m_InFixedStep = true;
    // In the fixed step the current time is 10: "frame" (due 20) is not due yet, "both" (due 10) is.
    EXPECT_EQ(Pass(2), (Log{"call both"}));
    EXPECT_EQ(Pass(1), (Log{"call fixed"}));
    m_Clock.m_InFixedStep = false;
    EXPECT_EQ(Pass(2), (Log{"call frame"}));
}

TEST_F(DelayedCallTest, CancelOfTheNextRecordFromACallbackSkipsNothingElse)
{
    Tag& victim = NewTag("victim");
    Tag& last = NewTag("last");
    struct Ctx
    {
        int32_t target;
    };
    static Ctx ctx;
    ctx.target = m_Target->GetInstanceID();
    auto canceller = [](Object*, void* userData) -> int32_t
    {
        g_Log.push_back("call canceller");
        // All three records are due at 0 and run in add order, so the victim is the next position
        // at this moment. Only it uses OtherCall, and its clean-up runs inside the cancel, before
        // "last" is called.
        GetDelayedCallManagerPtr()->CancelCallDelayed(static_cast<Ctx*>(userData)->target, &OtherCall,
                                                      nullptr, nullptr);
        return 0;
    };
    DelayedCallManager::CallDelayed(canceller, m_Target->GetInstanceID(), &ctx, nullptr, 2, 0.0f, 0.0f);
    Add(victim, 2, 0.0f, 0.0f, &OtherCall);
    Add(last, 2, 0.0f);
    EXPECT_EQ(Pass(2), (Log{"call canceller", "cleanup victim", "call last"}));
}

int32_t MatchName(void* userData, void* predicateData)
{
    // Compares the text, not the pointers. The first argument is the record's user data, the
    // second is what the caller of the search passed in.
    return std::string(static_cast<Tag*>(userData)->name) == static_cast<const char*>(predicateData) ? 1 : 0;
}

TEST_F(DelayedCallTest, RepeatInsertedAtOrAfterNextPositionRunsAgainInSamePass)
{
    Tag& tick = NewTag("tick");
    Tag& later = NewTag("later");
    Add(tick, 2, 1.0f, 0.5f); // due 1.0, then 1.5
    Add(later, 2, 1.2f);      // due 1.2: the next position when tick runs first
    m_Clock.m_FrameTime = 1.6;
    // tick's copy (1.5) lands after "later", so the walk reaches it again.
    EXPECT_EQ(Pass(2), (Log{"call tick", "call later", "call tick"}));
}

TEST_F(DelayedCallTest, CancelWithPredicateAndEither)
{
    Tag& a = NewTag("a");
    Tag& b = NewTag("b");
    Tag& c = NewTag("c");
    Add(a, 2, 5.0f);
    Add(b, 2, 5.0f);
    Add(c, 2, 5.0f, 0.0f, &OtherCall);
    const int32_t id = m_Target->GetInstanceID();
    EXPECT_TRUE(m_Manager->HasDelayedCall(id, &RecordCall, &MatchName, const_cast<char*>("b")));
    // "a" has the same target and callback, so only the predicate keeps it from being cancelled
    // too.
    m_Manager->CancelCallDelayed(id, &RecordCall, &MatchName, const_cast<char*>("b"));
    EXPECT_EQ(g_Log, (Log{"cleanup b"}));
    EXPECT_FALSE(m_Manager->HasDelayedCall(id, &RecordCall, &MatchName, const_cast<char*>("b")));
    g_Log.clear();
    m_Manager->CancelCallDelayedEither(id, &RecordCall, &OtherCall);
    EXPECT_EQ(g_Log, (Log{"cleanup a", "cleanup c"}));
    EXPECT_EQ(m_Manager->GetCallCount(), 0u);
}

TEST_F(DelayedCallTest, ClearAllCallsMode64ForLiveObjectsAndEveryCleanup)
{
    Tag& flagged = NewTag("flagged");
    Tag& plain = NewTag("plain");
    Tag& orphan = NewTag("orphan");
    // Mode 67 is 64 plus 3. None of these calls is due, but bit 64 makes ClearAll run "flagged"
    // first. "plain" lacks the bit, and "orphan" has it but its target ID 0 names no object, so
    // both get just the clean-up.
    Add(flagged, 67, 100.0f);
    Add(plain, 3, 100.0f);
    DelayedCallManager::CallDelayed(&RecordCall, 0, &orphan, &RecordCleanup, 67, 100.0f, 0.0f);
    g_Log.clear();
    m_Manager->ClearAll();
    EXPECT_EQ(g_Log, (Log{"call flagged", "cleanup flagged", "cleanup plain", "cleanup orphan"}));
    EXPECT_EQ(m_Manager->GetCallCount(), 0u);
}

TEST_F(DelayedCallTest, DestroyObjectDelayedDestroysWhenDue)
{
    GameObject* doomed = MakeGameObject("Doomed");
    const int32_t id = doomed->GetInstanceID();
    DestroyObjectDelayed(doomed, 2.0f);
    DestroyObjectDelayed(nullptr, 0.0f); // nothing to destroy: dropped when due
    m_Clock.m_FrameTime = 1.0;
    // At 1.0 the null request, due at 0, is dropped, which leaves one record.
    m_Manager->Update(2);
    EXPECT_EQ(Object::IDToPointer(id), doomed);
    EXPECT_EQ(m_Manager->GetCallCount(), 1u);
    m_Clock.m_FrameTime = 2.0;
    m_Manager->Update(4); // not a pass of mode 67
    EXPECT_EQ(Object::IDToPointer(id), doomed);
    m_Manager->Update(1);
    // Looked up by ID, because the pointer must not be used once the object is destroyed.
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_EQ(m_Manager->GetCallCount(), 0u);
}

TEST_F(DelayedCallTest, RecordWithoutSelectedPassStaysUntilCleared)
{
    Tag& never = NewTag("never");
    Add(never, 8, 0.0f); // selects no pass
    // The frame count has moved on, so waiting for the next frame is not what holds the call back.
    m_Clock.m_Frame = 3;
    EXPECT_EQ(Pass(1 | 2 | 4 | 16 | 32), Log{});
    EXPECT_EQ(m_Manager->GetCallCount(), 1u);
}
} // namespace

namespace
{
// Without a manager in its slot (before load, during tear-down) a call cannot run: its clean-up runs at
// once so that what the user data holds is released, and the drop is reported once.
TEST(DelayedCallWithoutManagerTest, RunsTheCleanupAtOnceAndReportsTheFirstDropOnly)
{
    ASSERT_EQ(GetDelayedCallManagerPtr(), nullptr);
    g_Log.clear();
    // A message reported once stays silent afterwards, so an earlier drop in the same run would
    // otherwise hide this one.
    ClearReportedOnceMessages();
    LogCapture capture;
    // Local tags are enough: nothing is queued, so nothing refers to them after the calls return.
    Tag first{"first"};
    Tag second{"second"};
    DelayedCallManager::CallDelayed(&RecordCall, 0, &first, &RecordCleanup, 10, 0.0f, 0.0f);
    DelayedCallManager::CallDelayed(&RecordCall, 0, &second, &RecordCleanup, 3, 1.0f, 1.0f);
    DelayedCallManager::CallDelayed(&RecordCall, 0, nullptr, nullptr, 2, 0.0f, 0.0f); // no clean-up
    EXPECT_EQ(g_Log, (std::vector<std::string>{"cleanup first", "cleanup second"}));
    EXPECT_EQ(capture.Count("there is no DelayedCallManager"), 1u);
    g_Log.clear();
}
} // namespace
