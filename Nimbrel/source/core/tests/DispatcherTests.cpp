/*
 * Tests a dispatcher that runs callables on worker threads, and a service base whose deletion
 * waits for such work. Several tests hold a worker inside a gate, check the counts while it cannot
 * move on, then open the gate and wait for the outcome. A log listener collects the dispatcher's
 * own records where the outcome shows only there. Tasks capture the tests' locals by reference, so
 * whatever a task touches has to live until that task is done.
 */
#include "Nimbrel/source/core/ServiceImplBase.h"
#include "Nimbrel/source/core/TaskDispatcher.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/lang/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

// A latch the tests open by hand, with a generous guard against hangs.
struct Gate
{
    std::mutex mutex;
    std::condition_variable cv;
    // Guarded by the mutex; once true it stays true, so a wait after the release returns at once.
    bool open = false;
    void release()
    {
        // Setting the flag under the lock keeps a waiter from missing the notification between its
        // check of the flag and its sleep.
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        cv.notify_all();
    }
    bool wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers both spurious wake-ups and a release that came before the wait. The
        // result is false only when 30 seconds pass with the gate still closed.
        return cv.wait_for(lock, std::chrono::seconds(30), [this] { return open; });
    }
};

// Polls every millisecond for states that send no signal, such as a worker's end. The condition is
// tried before the clock, so one that already holds passes without a sleep.
template <class Pred> bool eventually(Pred pred)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!pred())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Listens from construction to destruction. The tests declare it ahead of their dispatchers, so
// that it is still there for records written while a dispatcher shuts down.
struct DispatcherLog : lang::log::Listener
{
    DispatcherLog() { lang::log::addListener(this); }
    ~DispatcherLog() override { lang::log::removeListener(this); }
    void onRecord(const lang::log::Record& record) override
    {
        // Records of other tags are dropped, so the tests can count lines exactly.
        if (record.tag != "TaskDispatcher")
            return;
        // Records can arrive on worker threads while the test's thread owns the list.
        std::lock_guard<std::mutex> lock(mutex);
        // The file may be null, and a std::string must not be built from a null pointer.
        lines.push_back({record.level, record.message, record.file ? record.file : "", record.function});
    }
    struct Line
    {
        int level;
        std::string message, file, function;
    };
    std::mutex mutex;
    std::vector<Line> lines;
};

TEST(TaskDispatcher, OneWorkerRunsInOrderOnOneThreadAndStays)
{
    {
        // Workers are made on demand: a dispatcher that never got a task has no thread.
        hxn::TaskDispatcher unused(true, false);
        EXPECT_EQ(unused.getThreadCount(), 0u);
    }
    hxn::TaskDispatcher dispatcher(true, false);
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::atomic<int> done{0};
    for (int i = 0; i < 50; ++i)
        dispatcher.dispatch(
            [&, i]
            {
                std::lock_guard<std::mutex> lock(mutex);
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
                // Raised last, so once the test sees 50 all the entries are written and both
                // vectors can be read without the lock.
                ++done;
            });
    ASSERT_TRUE(eventually([&] { return done == 50; }));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
    for (const auto& id : threads)
        EXPECT_EQ(id, threads[0]);
    EXPECT_NE(threads[0], std::this_thread::get_id());
    // The permanent worker waits for more.
    EXPECT_EQ(dispatcher.getThreadCount(), 1u);
    dispatcher.waitForCompletion();
    EXPECT_EQ(dispatcher.getThreadCount(), 0u);
    // After waitForCompletion the dispatcher takes no more work: this task is neither queued nor
    // run, and the count stays at 50.
    dispatcher.dispatch([&] { ++done; });
    EXPECT_EQ(dispatcher.getPendingTaskCount(), 0u);
    dispatcher.waitForCompletion();
    EXPECT_EQ(done, 50);
}

TEST(TaskDispatcher, PoolMakesTemporaryWorkersUpToItsMaximum)
{
    // The gate outlives the dispatcher: a worker woken by the release may still be inside its wait when the
    // test's last check passes, until the dispatcher's end joins it.
    Gate gate;
    std::atomic<int> started{0};
    // At most three workers, one of them permanent, as the counts below show.
    hxn::TaskDispatcher dispatcher(true, false, 3, 1);
    for (int i = 0; i < 3; ++i)
        dispatcher.dispatch(
            [&]
            {
                ++started;
                gate.wait();
            });
    // Checked without polling, so the workers have to be counted by the time dispatch returns.
    EXPECT_EQ(dispatcher.getThreadCount(), 3u);
    // All three tasks must have left the queue before the fourth is added; otherwise the pending
    // count below could be more than 1.
    ASSERT_TRUE(eventually([&] { return started == 3; }));
    dispatcher.dispatch([&] { ++started; });
    EXPECT_EQ(dispatcher.getThreadCount(), 3u);
    EXPECT_EQ(dispatcher.getPendingTaskCount(), 1u);
    gate.release();
    // The two temporary workers end once the queue is empty; the permanent one stays.
    ASSERT_TRUE(eventually([&] { return started == 4 && dispatcher.getThreadCount() == 1; }));
}

TEST(TaskDispatcher, ExceptionsAreLoggedAndTheWorkerGoesOn)
{
    DispatcherLog log;
    std::atomic<bool> after{false};
    {
        // The inner scope ends the dispatcher, which blocks until both tasks have run, so the
        // checks after it need no polling.
        hxn::TaskDispatcher dispatcher(true, false);
        dispatcher.dispatch([] { throw std::runtime_error("boom"); });
        dispatcher.dispatch([&] { after = true; });
    }
    EXPECT_TRUE(after);
    std::lock_guard<std::mutex> lock(log.mutex);
    // Asserted rather than expected, because the lines below read element 0.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].level, lang::log::WARNING);
    EXPECT_EQ(log.lines[0].message, "Got exception: boom");
    EXPECT_EQ(log.lines[0].file, "core/TaskDispatcher");
    EXPECT_EQ(log.lines[0].function, "doJob");
}

TEST(TaskDispatcher, ShutdownRunsOrDiscardsTheQueue)
{
    for (const bool discard : {false, true})
    {
        Gate gate;
        std::atomic<int> ran{0};
        std::atomic<bool> first{false};
        {
            hxn::TaskDispatcher dispatcher(true, discard);
            dispatcher.dispatch(
                [&]
                {
                    first = true;
                    gate.wait();
                    ++ran;
                });
            for (int i = 0; i < 5; ++i)
                dispatcher.dispatch([&] { ++ran; });
            // The first task has to be running before the dispatcher ends. Were it still queued,
            // the discarding round could drop it as well and count 0 instead of 1.
            ASSERT_TRUE(eventually([&] { return first.load(); }));
            // The gate is opened from another thread because this one is about to block in the
            // dispatcher's destructor. The 20 ms let the shutdown begin, and the queue be dropped
            // in the discarding round, while the first task is still held.
            std::thread opener(
                [&]
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    gate.release();
                });
            opener.detach();
        }
        // The running task always finishes: alone when discarding, with the five queued ones
        // otherwise.
        EXPECT_EQ(ran, discard ? 1 : 6) << discard;
    }
}

TEST(TaskDispatcher, ClearPendingTasksKeepsTheRunningOne)
{
    hxn::TaskDispatcher dispatcher(true, false);
    Gate gate;
    std::atomic<int> ran{0};
    std::atomic<bool> first{false};
    dispatcher.dispatch(
        [&]
        {
            first = true;
            gate.wait();
            ++ran;
        });
    dispatcher.dispatch([&] { ++ran; });
    dispatcher.dispatch([&] { ++ran; });
    // Once the first task runs it no longer counts as pending, so exactly the other two are left
    // in the queue.
    ASSERT_TRUE(eventually([&] { return first.load(); }));
    EXPECT_EQ(dispatcher.getPendingTaskCount(), 2u);
    dispatcher.clearPendingTasks();
    EXPECT_EQ(dispatcher.getPendingTaskCount(), 0u);
    gate.release();
    dispatcher.waitForCompletion();
    EXPECT_EQ(ran, 1);
}

TEST(TaskDispatcher, NonBlockingShutdownFinishesDetachedAndIsAwaited)
{
    Gate gate;
    std::atomic<int> ran{0};
    auto* dispatcher = new hxn::TaskDispatcher(false, false);
    dispatcher->dispatch(
        [&]
        {
            gate.wait();
            ++ran;
        });
    dispatcher->dispatch([&] { ++ran; });
    delete dispatcher; // returns at once, the tasks still run
    // The gate is still closed, so a delete that waited for the tasks could not have reached this
    // line.
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(hxn::TaskDispatcher::getDeferredDeletionCount(), 1u);
    gate.release();
    // The count of deferred deletions is static, shared by all dispatchers, so it has to be back
    // at 0 before another test relies on it.
    hxn::TaskDispatcher::waitForDeferredDeletions();
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(hxn::TaskDispatcher::getDeferredDeletionCount(), 0u);
}

TEST(TaskDispatcher, WaitingFromItsOwnTaskIsRefused)
{
    DispatcherLog log;
    std::atomic<bool> returned{false};
    {
        hxn::TaskDispatcher dispatcher(true, false);
        dispatcher.dispatch(
            [&]
            {
                // The task would be waiting for its own end; the call has to return instead.
                dispatcher.waitForCompletion();
                returned = true;
            });
        ASSERT_TRUE(eventually([&] { return returned.load(); }));
        // A task may still dispatch more work to its own dispatcher.
        std::atomic<bool> nested{false};
        dispatcher.dispatch([&] { dispatcher.dispatch([&] { nested = true; }); });
        ASSERT_TRUE(eventually([&] { return nested.load(); }));
    }
    // A blocking shutdown from inside a task finishes detached instead of joining itself.
    std::atomic<bool> deleted{false};
    auto* owned = new hxn::TaskDispatcher(true, false);
    owned->dispatch(
        [&]
        {
            delete owned;
            deleted = true;
        });
    ASSERT_TRUE(eventually([&] { return deleted.load(); }));
    // The detached shutdown may still log, so it is awaited before the lines are counted.
    hxn::TaskDispatcher::waitForDeferredDeletions();
    std::lock_guard<std::mutex> lock(log.mutex);
    int errors = 0;
    for (const auto& line : log.lines)
        errors += line.level == lang::log::ERROR ? 1 : 0;
    // Two errors over the whole test, which holds one refused wait and one deletion from inside a
    // task. Lines of other levels are not counted.
    EXPECT_EQ(errors, 2);
}

// Reports through references to the test's variables, since the object itself is gone by the time
// the checks are made.
class ProbeImpl : public hxn::ServiceImplBase
{
public:
    ProbeImpl(std::atomic<int>& deleteLaterCalls, std::atomic<bool>& destroyed, std::thread::id& destroyedOn)
        : m_calls(deleteLaterCalls), m_destroyed(destroyed), m_destroyedOn(destroyedOn)
    {
    }
    ~ProbeImpl() override
    {
        // The thread id is a plain variable, so it is written before the atomic flag; a reader
        // that sees the flag set can then read the id.
        m_destroyedOn = std::this_thread::get_id();
        m_destroyed = true;
    }
    void onDeleteLater() override { ++m_calls; }
    void work(std::function<void()> task) { getDispatcher().dispatch(std::move(task)); }

private:
    std::atomic<int>& m_calls;
    std::atomic<bool>& m_destroyed;
    std::thread::id& m_destroyedOn;
};

TEST(ServiceImplBase, DeleteLaterDropsDeliveriesAndWaitsForWorkOffThread)
{
    std::atomic<int> calls{0};
    std::atomic<bool> destroyed{false};
    std::thread::id destroyedOn;

    // No work: destroyed inside deleteLater, on this thread; a delivery not yet pumped never runs.
    bool delivered = false;
    auto* idle = new ProbeImpl(calls, destroyed, destroyedOn);
    idle->postEvent([&] { delivered = true; });
    idle->deleteLater();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(destroyedOn, std::this_thread::get_id());
    EXPECT_EQ(calls, 1);
    // Pumps the queue after the deletion, which shows that the delivery went away with its owner
    // and was not just late.
    lang::event::EventProcessor::updateDefault(0.0f);
    EXPECT_FALSE(delivered);

    // Work pending: deleteLater returns at once, the object goes on another thread after the work.
    destroyed = false;
    calls = 0;
    Gate gate;
    std::atomic<bool> workDone{false};
    auto* busy = new ProbeImpl(calls, destroyed, destroyedOn);
    // The work posts a delivery once deletion has begun: it is never registered, so no pump runs it.
    std::atomic<bool> lateDelivered{false};
    busy->work(
        [&]
        {
            gate.wait();
            // The object can still be used here, because its destruction waits for this work to
            // end.
            busy->postEvent([&] { lateDelivered = true; });
            workDone = true;
        });
    busy->deleteLater();
    // The work is held at the gate, so the object must still exist although deleteLater has
    // returned.
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(calls, 1);
    gate.release();
    hxn::TaskDispatcher::waitForDeferredDeletions();
    EXPECT_TRUE(workDone);
    EXPECT_TRUE(destroyed);
    EXPECT_NE(destroyedOn, std::this_thread::get_id());
    EXPECT_EQ(calls, 1);
    lang::event::EventProcessor::updateDefault(0.0f);
    EXPECT_FALSE(lateDelivered);

    // Plain deletion never calls the hook.
    calls = 0;
    delete new ProbeImpl(calls, destroyed, destroyedOn);
    EXPECT_EQ(calls, 0);
}

} // namespace
