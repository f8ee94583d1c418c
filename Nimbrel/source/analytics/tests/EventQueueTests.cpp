// The analytics event queue and the log listener that feeds it.
#include "Nimbrel/source/analytics/EventQueue.h"
#include "Nimbrel/source/core/Exception.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{

using hxn::analytics::AnalyticsLogListener;
using hxn::analytics::EventQueue;
using hxn::analytics::Record;

struct ReasonRecorder : hxn::analytics::EventQueueListener
{
    std::vector<int> reasons;
    void onQueueEvent(int reason) override { reasons.push_back(reason); }
};

Record record(const std::string& name, int64_t time = 1)
{
    Record r;
    r.name = name;
    r.time = time;
    return r;
}

TEST(AnalyticsEventQueue, BoundedDroppingTheOldestAndNotifyingEveryThirtyPushes)
{
    EventQueue queue(30);
    ReasonRecorder recorder;
    queue.addListener(&recorder);
    queue.addListener(&recorder); // kept once
    for (int i = 0; i < 1001; ++i)
        queue.push(record("e" + std::to_string(i)));
    EXPECT_EQ(queue.size(), 1000u);
    EXPECT_EQ(queue.pop().name, "e1") << "the first push was dropped";
    // 1001 pushes, drops included: 33 notifications of reason 0.
    ASSERT_EQ(recorder.reasons.size(), 33u);
    for (int reason : recorder.reasons)
        EXPECT_EQ(reason, 0);
    for (int i = 0; i < 29; ++i)
        queue.pop();
    ASSERT_EQ(recorder.reasons.size(), 34u);
    EXPECT_EQ(recorder.reasons.back(), 1);
    queue.removeListener(&recorder);
    queue.removeListener(&recorder);
}

TEST(AnalyticsEventQueue, PopOfAnEmptyQueueThrowsAndCountsNothing)
{
    EventQueue queue(2);
    ReasonRecorder recorder;
    queue.addListener(&recorder);
    try
    {
        queue.pop();
        ADD_FAILURE() << "no exception";
    }
    catch (const hxn::Exception& e)
    {
        EXPECT_STREQ(e.what(), "Tried to pop empty queue");
    }
    queue.push(record("a"));
    queue.pop();
    EXPECT_TRUE(recorder.reasons.empty()) << "the failed pop did not count";
    queue.push(record("b"));
    queue.pop();
    EXPECT_EQ(recorder.reasons, (std::vector<int>{0, 1}));
    EXPECT_TRUE(queue.isEmpty());
}

TEST(AnalyticsEventQueue, ListenerAddsDefaultsTheEventLacks)
{
    EventQueue queue(30);
    AnalyticsLogListener listener(nullptr, &queue);
    Record defaults;
    defaults.parameters = {{"platform", "linux"}, {"k", "default"}};
    listener.setDefaults(defaults);
    Record event = record("x", 42);
    event.parameters = {{"k", "own"}};
    listener.onEvent(event);
    const Record got = queue.pop();
    EXPECT_EQ(got.name, "x");
    EXPECT_EQ(got.time, 42);
    EXPECT_EQ(got.parameters, (std::map<std::string, std::string>{{"k", "own"}, {"platform", "linux"}}));
}

} // namespace

namespace
{

struct CountingListener : lang::analytics::Listener
{
    std::atomic<int> events{0};
    void onEvent(const lang::analytics::Record&) override { ++events; }
};

// The analytics service adds and removes its listener at every suspend and resume while other threads
// log: a removed listener is never called once removeListener has returned, so it may be destroyed then.
TEST(AnalyticsListenerSet, ListenersComeAndGoWhileOtherThreadsLog)
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> loggers;
    for (int t = 0; t < 3; ++t)
        loggers.emplace_back(
            [&stop]
            {
                while (!stop.load())
                    lang::analytics::logEvent("e", {{"k", "v"}});
            });
    CountingListener steady;
    lang::analytics::addListener(&steady);
    // The loggers may not have run yet on a loaded machine: wait until the steady listener has an event.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (steady.events.load() == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    for (int i = 0; i < 300; ++i)
    {
        auto* passing = new CountingListener;
        lang::analytics::addListener(passing);
        std::this_thread::yield();
        lang::analytics::removeListener(passing);
        delete passing; // a delivery still using it would be a use after free
    }
    stop = true;
    for (std::thread& t : loggers)
        t.join();
    lang::analytics::removeListener(&steady);
    EXPECT_GT(steady.events.load(), 0);
    EXPECT_FALSE(lang::analytics::hasListeners());
}

} // namespace
