// The analytics dispatcher against the local test server over HTTPS: conversion, storage, trimming and
// the upload outcomes.
#include "Nimbrel/source/analytics/EventDispatcher.h"
#include "Nimbrel/source/analytics/EventLogFormat.h"
#include "Nimbrel/source/analytics/analyticsevents.pb.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/net/tests/NetTestSupport.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <thread>

namespace
{

using namespace hxn::analytics;

class DispatcherE2eTest : public roadtest::ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        server().resetServiceRoutes();
        server().setAccessToken("token-1");
        server().setTimeKey("secret");
        server().clearRequests();
    }
    void TearDown() override
    {
        server().releaseStalls();
        server().resetServiceRoutes();
        ScratchTest::TearDown();
    }
    static testserver::TestServer& server() { return nettest::server(); }
    std::shared_ptr<hxn::Session> session(const std::string& token = "token-1")
    {
        auto p = roadtest::parametersFor(server().httpsUrl(""));
        p.appId = "abc";
        return std::make_shared<hxn::Session>(p, token, "refresh-0", 3600);
    }
    std::string fileBytes() const
    {
        std::ifstream in(m_dir + "/appdata/" + kStoredLogName, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static StoredLogs logsOf(const std::vector<std::string>& senders, int events = 2)
    {
        StoredLogs logs;
        for (const std::string& sender : senders)
        {
            EventLog* log = logs.add_logs();
            log->set_sender(sender);
            for (int e = 0; e < events; ++e)
            {
                Event* ev = log->add_events();
                ev->set_name(sender + "/" + std::to_string(e));
                ev->set_time("t");
            }
        }
        return logs;
    }
    // Runs one pass on a thread of its own while this thread pumps, as the game thread does.
    static void passWithPump(EventDispatcher& dispatcher)
    {
        std::atomic<bool> done{false};
        std::thread pass(
            [&]
            {
                dispatcher.processPendingEvents(0, 0.8f);
                done = true;
            });
        EXPECT_TRUE(roadtest::pumpUntil([&] { return done.load(); }, 60000));
        pass.join();
    }
    static void useCurrentBackend()
    {
        server().setConfigurationBody(R"({"config":{"AnalyticsUseLegacyBackend":false}})");
    }
};

TEST_F(DispatcherE2eTest, LogsAnswered200_503_200LeaveTheSecond)
{
    useCurrentBackend();
    EventQueue queue(30);
    EventDispatcher dispatcher(session(), &queue);
    dispatcher.setRunningForTests(true);
    writeStoredLogFile(logsOf({"a", "b", "c"}));
    server().scriptAnalyticsStatuses({200, 503, 200});
    passWithPump(dispatcher);
    const auto uploads = server().analyticsUploads();
    ASSERT_EQ(uploads.size(), 3u);
    for (const auto& u : uploads)
    {
        EXPECT_TRUE(u.decoded);
        EXPECT_EQ(u.path, "/hoarder/1/events/apps/abc");
    }
    EXPECT_EQ(uploads[1].sender, "b");
    StoredLogs left;
    readStoredLogFile(left);
    ASSERT_EQ(left.logs_size(), 1);
    EXPECT_EQ(left.logs(0).sender(), "b");
    dispatcher.setRunningForTests(false);
}

// While stored logs wait, a pass sends them first and converts the queued events only when the queue is
// filled past 80% of its 1000 places.
TEST_F(DispatcherE2eTest, StoredLogsGoFirstUnlessTheQueueIsFilledPastFourFifths)
{
    useCurrentBackend();
    struct Case
    {
        int queued;
        size_t uploads;
        size_t left;
    };
    for (const Case& c : {Case{500, 1, 500}, Case{800, 1, 800}, Case{801, 2, 0}})
    {
        const size_t before = server().analyticsUploads().size();
        EventQueue queue(2000);
        EventDispatcher dispatcher(session(), &queue);
        dispatcher.setRunningForTests(true);
        writeStoredLogFile(logsOf({"a"}));
        for (int i = 0; i < c.queued; ++i)
        {
            lang::analytics::Record r;
            r.name = "queued " + std::to_string(i);
            r.time = 1462365912345LL;
            queue.push(r);
        }
        passWithPump(dispatcher);
        auto uploads = server().analyticsUploads();
        uploads.erase(uploads.begin(), uploads.begin() + std::ptrdiff_t(before));
        ASSERT_EQ(uploads.size(), c.uploads) << c.queued;
        EXPECT_EQ(uploads[0].sender, "a") << c.queued;
        EXPECT_EQ(queue.size(), c.left) << c.queued;
        if (c.uploads == 2)
        {
            EXPECT_EQ(uploads[1].events.size(), size_t(c.queued));
        }
        dispatcher.setRunningForTests(false);
    }
}

TEST_F(DispatcherE2eTest, TransportFailuresKeepTheLogAnd400DropsIt)
{
    useCurrentBackend();
    EventQueue queue(30);
    EventDispatcher dispatcher(session(), &queue);
    dispatcher.setRunningForTests(true);
    writeStoredLogFile(logsOf({"dropped", "bad", "unavailable"}));
    server().scriptAnalyticsStatuses({testserver::TestServer::kDropConnection, 400, 503});
    passWithPump(dispatcher);
    ASSERT_EQ(server().analyticsUploads().size(), 3u);
    StoredLogs left;
    readStoredLogFile(left);
    ASSERT_EQ(left.logs_size(), 2);
    EXPECT_EQ(left.logs(0).sender(), "dropped");
    EXPECT_EQ(left.logs(1).sender(), "unavailable");

    // The next pass delivers both; the file is left empty.
    passWithPump(dispatcher);
    EXPECT_EQ(server().analyticsUploads().size(), 5u);
    EXPECT_EQ(fileBytes().size(), 0u);
    dispatcher.setRunningForTests(false);
}

TEST_F(DispatcherE2eTest, EmptyLogsAreSkippedAndAFileOfOnlyThemIsCleared)
{
    useCurrentBackend();
    EventQueue queue(30);
    EventDispatcher dispatcher(session(), &queue);
    dispatcher.setRunningForTests(true);
    StoredLogs logs = logsOf({"empty"}, 0);
    *logs.add_logs() = logsOf({"full"}).logs(0);
    writeStoredLogFile(logs);
    passWithPump(dispatcher);
    ASSERT_EQ(server().analyticsUploads().size(), 1u);
    EXPECT_EQ(server().analyticsUploads()[0].sender, "full");
    EXPECT_EQ(fileBytes().size(), 0u);

    writeStoredLogFile(logsOf({"empty"}, 0));
    passWithPump(dispatcher);
    EXPECT_EQ(server().analyticsUploads().size(), 1u);
    EXPECT_EQ(fileBytes().size(), 0u);
    dispatcher.setRunningForTests(false);
}

TEST_F(DispatcherE2eTest, WithoutATokenNothingIsSentAndEventsStillGoToTheFile)
{
    EventQueue queue(30);
    EventDispatcher dispatcher(session(""), &queue);
    dispatcher.setRunningForTests(true);
    lang::analytics::Record r;
    r.name = "offline";
    r.time = 1462365912345LL;
    queue.push(r);
    passWithPump(dispatcher);
    EXPECT_TRUE(server().analyticsUploads().empty());
    StoredLogs left;
    readStoredLogFile(left);
    ASSERT_EQ(left.logs_size(), 1);
    EXPECT_EQ(left.logs(0).sender(), "");
    ASSERT_EQ(left.logs(0).events_size(), 1);
    EXPECT_EQ(left.logs(0).events(0).name(), "offline");
    dispatcher.setRunningForTests(false);
}

TEST_F(DispatcherE2eTest, AnythingButExactlyFalseSelectsTheLegacyCollector)
{
    for (const char* value : {R"("true")", R"("FALSE")", R"(0)", R"("")"})
    {
        server().clearAnalyticsUploads();
        server().setConfigurationBody(std::string(R"({"config":{"AnalyticsUseLegacyBackend":)") + value +
                                      "}}");
        EventQueue queue(30);
        EventDispatcher dispatcher(session(), &queue);
        dispatcher.setRunningForTests(true);
        writeStoredLogFile(logsOf({"x"}));
        passWithPump(dispatcher);
        const auto uploads = server().analyticsUploads();
        ASSERT_EQ(uploads.size(), 1u) << value;
        EXPECT_EQ(uploads[0].path, "/collector/1.0/events") << value;
        EXPECT_TRUE(uploads[0].decoded) << value;
        dispatcher.setRunningForTests(false);
    }
}

TEST_F(DispatcherE2eTest, AFailedBackendLookupKeepsTheLogAndAsksAgainForTheNext)
{
    server().setConfigurationBody("not json", 500);
    EventQueue queue(30);
    EventDispatcher dispatcher(session(), &queue);
    dispatcher.setRunningForTests(true);
    writeStoredLogFile(logsOf({"one", "two"}));
    const size_t before = server().requests("/configuration/1.0/sessions/my").size();
    passWithPump(dispatcher);
    EXPECT_EQ(server().requests("/configuration/1.0/sessions/my").size(), before + 2);
    StoredLogs left;
    readStoredLogFile(left);
    EXPECT_EQ(left.logs_size(), 2);
    dispatcher.setRunningForTests(false);
}

TEST_F(DispatcherE2eTest, ServerClockBeyondAnHourMovesEventTimesAndWithinAnHourDoesNot)
{
    const char* saved = std::getenv("TZ");
    const std::string savedTz = saved ? saved : "";
    setenv("TZ", "Etc/GMT-3", 1);
    tzset();
    for (const int64_t ahead : {int64_t(7200), int64_t(59 * 60)})
    {
        server().setFixedTime(uint64_t(std::time(nullptr) + ahead));
        EventQueue queue(30);
        EventDispatcher dispatcher(session(), &queue);
        dispatcher.setRunningForTests(true);
        lang::analytics::Record r;
        r.name = "e";
        r.time = 1462365912345LL;
        queue.push(r);
        StoredLogs logs;
        std::atomic<bool> done{false};
        std::thread convert(
            [&]
            {
                dispatcher.popAndConvertPendingEvents(logs);
                done = true;
            });
        EXPECT_TRUE(roadtest::pumpUntil([&] { return done.load(); }));
        convert.join();
        EXPECT_TRUE(dispatcher.isSynced());
        ASSERT_EQ(logs.logs_size(), 1);
        EXPECT_EQ(logs.logs(0).sender().rfind("token-1,", 0), 0u);
        if (ahead > 3600)
        {
            EXPECT_NEAR(dispatcher.getClockOffset(), 7200, 5);
            EXPECT_EQ(logs.logs(0).events(0).time().substr(0, 13), "2016-05-04T17");
        }
        else
        {
            EXPECT_EQ(dispatcher.getClockOffset(), 0);
            EXPECT_EQ(logs.logs(0).events(0).time(), "2016-05-04T15:45:12.345+0300");
        }
        dispatcher.setRunningForTests(false);
    }
    if (saved)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(DispatcherTrim, OldestLogsThenEventsGoUntilTheShareIsReached)
{
    StoredLogs logs;
    for (int l = 0; l < 10; ++l)
    {
        EventLog* log = logs.add_logs();
        log->set_sender("s" + std::to_string(l));
        for (int e = 0; e < 10; ++e)
        {
            Event* ev = log->add_events();
            ev->set_name("event-" + std::to_string(l) + "-" + std::to_string(e));
            ev->set_time("2016-05-04T15:45:12.345+0300");
        }
    }
    const int32_t total = int32_t(logs.ByteSizeLong());
    const float ratio = 4000000.0f / 6000000.0f;
    EventDispatcher::trimStoredLogs(logs, ratio);
    // The serialised size of what was removed is counted without the container's tag and length bytes,
    // so the rest keeps a little more than two thirds.
    EXPECT_LT(logs.logs_size(), 10);
    EXPECT_EQ(logs.logs(logs.logs_size() - 1).sender(), "s9");
    const float kept = float(logs.ByteSizeLong());
    EXPECT_GE(kept, float(total) * ratio * 0.95f);
    EXPECT_LE(kept, float(total) * ratio * 1.1f);
    EXPECT_LT(logs.logs(0).events_size() + (10 - logs.logs_size()) * 10, 100);
}

} // namespace

namespace
{

class DispatcherLoopTest : public DispatcherE2eTest
{
};

TEST_F(DispatcherLoopTest, FirstStartShortensTheIntervalAndAStoppedDispatcherOnlySaves)
{
    useCurrentBackend();
    EventQueue queue(30);
    DispatcherTiming timing;
    timing.firstInterval = 1000;
    timing.firstWindow = 60000;
    EventDispatcher dispatcher(session(), &queue, 600000, 5000000, timing);
    EXPECT_EQ(dispatcher.getInterval(), 600000);
    dispatcher.start();
    EXPECT_EQ(dispatcher.getInterval(), 1000);
    // Past the window the regular interval is back at the next turn.
    lang::advanceUptime(61000);
    ASSERT_TRUE(roadtest::pumpUntil([&] { return dispatcher.getInterval() == 600000; }));

    // In the background ten queued events reach the file at the next wake; nothing is sent.
    // The count is read before the stop: the wake of the stop may finish its pass before the next line.
    const uint64_t passes = dispatcher.getPassCount();
    dispatcher.stop();
    ASSERT_TRUE(roadtest::pumpUntil([&] { return dispatcher.getPassCount() > passes; }));
    for (int i = 0; i < 10; ++i)
    {
        lang::analytics::Record r;
        r.name = "background " + std::to_string(i);
        r.time = 1462365912345LL;
        queue.push(r);
    }
    dispatcher.onQueueEvent(EventQueue::Pushed);
    ASSERT_TRUE(roadtest::pumpUntil([&] { return queue.isEmpty(); }));
    ASSERT_TRUE(roadtest::pumpUntil([&] { return !fileBytes().empty(); }));
    StoredLogs stored;
    readStoredLogFile(stored);
    ASSERT_EQ(stored.logs_size(), 1);
    EXPECT_EQ(stored.logs(0).events_size(), 10);
    EXPECT_TRUE(server().analyticsUploads().empty());
    // Started again without a new thread: the stored events go out at the next wake.
    dispatcher.start();
    EXPECT_EQ(dispatcher.getInterval(), 600000) << "only the first start shortens the interval";
    dispatcher.onQueueEvent(EventQueue::Pushed);
    ASSERT_TRUE(roadtest::pumpUntil([&] { return server().analyticsUploads().size() == 1; }, 60000));
    EXPECT_EQ(server().analyticsUploads()[0].events.size(), 10u);
}

} // namespace
