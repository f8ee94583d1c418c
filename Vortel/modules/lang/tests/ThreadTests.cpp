// Threads, signals and the uptime clock.
#include "Vortel/modules/lang/Exception.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/lang/Signal.h"
#include "Vortel/modules/lang/Thread.h"
#include "Vortel/modules/lang/Uptime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <stdexcept>

// Waiting does not use the signal up: it stays set through any number of waits until reset is
// called. Setting it twice is the same as setting it once.
TEST(Signal, SetSignalReturnsAtOnceUntilReset)
{
    lang::Signal s(true);
    for (int i = 0; i < 3; ++i)
    {
        s.wait();
        EXPECT_TRUE(s.wait(0u));
        EXPECT_TRUE(s.wait(100000u));
    }
    s.reset();
    EXPECT_FALSE(s.isSet());
    EXPECT_FALSE(s.wait(0u));
    EXPECT_FALSE(s.wait(5u));
    s.set();
    s.set();
    EXPECT_TRUE(s.wait(0u));
}

TEST(Signal, SetFromAnotherThreadEndsTimedAndUntimedWaits)
{
    lang::Signal started(false), go(false);
    std::atomic<bool> timedResult{false};
    lang::Thread waiter(
        [&]
        {
            started.set();
            // Long enough never to time out in a healthy run; the set below ends it.
            timedResult = go.wait(600000u);
        },
        true);
    // Shows that the waiter is running. The set may still come before its wait, which does no harm
    // because the signal stays set.
    started.wait();
    go.set();
    waiter.join();
    EXPECT_TRUE(timedResult.load());

    lang::Signal plain(false);
    std::atomic<int> woken{0};
    {
        // Both threads are joined when the block ends, so the counter is final when it is read.
        lang::Thread a(
            [&]
            {
                plain.wait();
                ++woken;
            },
            true);
        lang::Thread b(
            [&]
            {
                plain.wait();
                ++woken;
            },
            true);
        plain.set(); // broadcast: both waiters wake
    }
    EXPECT_EQ(woken.load(), 2);
}

TEST(Thread, JoinAndDetach)
{
    std::atomic<int> runs{0};
    {
        lang::Ptr<lang::Thread> t(new lang::Thread([&] { ++runs; }, true));
        t->join();
        EXPECT_FALSE(t->isJoinable());
        t->join(); // nothing left to join
    }
    EXPECT_EQ(runs.load(), 1);

    // Detached on destruction while the body still runs: the destructor returns at once.
    lang::Signal release(false), finished(false);
    {
        // The body cannot finish before the release below the block. A destructor that joined
        // would therefore hang here. The flag false selects detaching.
        lang::Thread t(
            [&]
            {
                release.wait();
                finished.set();
            },
            false);
        EXPECT_TRUE(t.isJoinable());
    }
    release.set();
    finished.wait();
}

// Deleting the holder inside the body runs the thread object's destructor on that same thread,
// where a join would wait for itself.
TEST(Thread, LastReferenceDroppedOnTheThreadItselfDoesNotSelfJoin)
{
    lang::Signal done(false);
    auto* holder = new lang::Ptr<lang::Thread>();
    lang::Signal made(false);
    *holder = new lang::Thread(
        [&]
        {
            // Without this wait the body could delete the holder before the assignment to it has
            // finished.
            made.wait();
            delete holder; // last reference: the thread object goes on its own thread
            done.set();
        },
        true);
    made.set();
    done.wait();
}

// Linux limits a thread name to 16 bytes with the closing zero, so 15 characters of the 19 remain
// there, while the module's own getter returns the whole name. The test uses a thread of its own
// so that the runner keeps its name.
TEST(Thread, NamesAreCutForTheSystemAndKeptWhole)
{
    std::string full, os;
    lang::Thread t(
        [&]
        {
            lang::Thread::setCurrentThreadName("AnalyticsDispatcher");
            full = lang::Thread::getCurrentThreadName();
            char name[32] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            os = name;
        },
        true);
    t.join();
    EXPECT_EQ(full, "AnalyticsDispatcher");
    EXPECT_EQ(os, "AnalyticsDispat");
    EXPECT_EQ(os.size(), 15u);
}

TEST(Thread, SleepAndUptime)
{
    const int64_t before = lang::uptimeMillis();
    lang::Thread::sleep(0);
    lang::Thread::sleep(2);
    const int64_t after = lang::uptimeMillis();
    // Only a lower bound is checked, since a sleep may last longer than asked.
    EXPECT_GE(after, before + 2);
    EXPECT_GT(before, 0);
}

TEST(Thread, InterruptedBodyEndsQuietly)
{
    struct Collector : lang::log::Listener
    {
        void onRecord(const lang::log::Record&) override { ++count; }
        std::atomic<int> count{0};
    } collector;
    lang::log::addListener(&collector);
    {
        // The block joins the thread, so a record it caused would be counted before the listener
        // is removed.
        lang::Thread t([] { throw lang::ThreadInterruptedException(); }, true);
    }
    lang::log::removeListener(&collector);
    EXPECT_EQ(collector.count.load(), 0);
}

namespace
{

// Writes log records to stderr, because a death test matches its pattern against that stream.
// Records without a tag also show the function name after a bar, which the patterns below look
// for.
struct StderrLines : lang::log::Listener
{
    void onRecord(const lang::log::Record& r) override
    {
        if (r.tag.empty())
            std::fprintf(stderr, "[%s]: %s|%s\n", lang::log::levelName(r.level), r.message.c_str(),
                         r.function);
        else
            std::fprintf(stderr, "[%s] (%s): %s\n", lang::log::levelName(r.level), r.tag.c_str(),
                         r.message.c_str());
    }
};

// Ends a thread body with a chosen exception: 0 throws one with a message, 1 throws an int, which
// has no message, and other values call an empty std::function, which throws
// std::bad_function_call. The process is expected to end while join is waiting.
void throwInThread(int kind)
{
    StderrLines lines;
    lang::log::addListener(&lines);
    lang::Thread t(
        [kind]
        {
            if (kind == 0)
                throw lang::Exception(lang::Format("broken {0}", 7));
            if (kind == 1)
                throw 5;
            std::function<void()> empty;
            empty();
        },
        true);
    t.join();
}

} // namespace

TEST(ThreadDeathTest, UnhandledExceptionsAreLoggedAndEndTheProcess)
{
    // In this style the child process runs the test binary anew instead of continuing from a fork,
    // which suits code that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        throwInThread(0),
        "\\[ERROR\\]: Unhandled exception, terminating\\. Exception message: broken 7\\|executeThread");
    // An int carries no text, so the bar follows the fixed sentence directly.
    EXPECT_DEATH(throwInThread(1), "\\[ERROR\\]: Unhandled exception, terminating\\|executeThread");
    EXPECT_DEATH(throwInThread(2),
                 "\\[ERROR\\]: Unhandled exception, terminating\\. Exception message: bad_function_call");
}
