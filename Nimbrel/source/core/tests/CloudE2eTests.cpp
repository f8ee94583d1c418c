// Test devices and the server log against the fake cloud of the local test server, over HTTPS.
#include "Nimbrel/source/core/Hmac.h"
#include "Nimbrel/source/core/ServerLogger.h"
#include "Nimbrel/source/core/TestDevice.h"
#include "Nimbrel/source/core/Utils.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/net/tests/NetTestSupport.h"
#include "Vortel/modules/pf/Device.h"
#include "Vortel/modules/util/Json.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Route = testserver::TestServer::CloudRoute;
using roadtest::pumpUntil;

// Fixture for the tests that need a session on the fake cloud. The test server and the server
// logger are single objects shared by the whole process, so SetUp clears what an earlier test
// scripted or sent, and TearDown leaves the logger switched off with nothing buffered or in
// flight. The order in TearDown matters: the session ends first, then the uploads, then the
// scripted routes.
class CloudE2eTest : public roadtest::ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        // Must come before the session is used: the tests below compare the recorded requests with
        // exact counts and read them from index 0, so leftovers would break them.
        server().resetServiceRoutes();
        server().setAccessToken("token-1");
        server().clearRequests();
        m_session = roadtest::makeSession(server().httpsUrl(""), "token-1");
    }
    void TearDown() override
    {
        // The end of the session switches the server log off; then no upload of this test is left.
        m_session.reset();
        // The logger outlives the test; a record left in its buffer would be counted by the next
        // test that reads getBufferedCount().
        hxn::ServerLogger::getInstance().flush(false);
        // Uploads go on after flush() returns. A late one would otherwise land among the requests
        // of the next test.
        hxn::ServerLogger::getInstance().waitForUploads();
        server().releaseStalls();
        server().resetServiceRoutes();
        ScratchTest::TearDown();
    }
    static testserver::TestServer& server() { return nettest::server(); }

    // Dropping the last reference ends the session and thereby detaches the logger. Some tests do
    // that in their body; the reset in TearDown then does nothing.
    std::shared_ptr<hxn::Session> m_session;
};

// Catches the answer of one device call. The callback keeps a pointer to this object, so the
// object must stay in place and outlive the call it was handed to.
struct Outcome
{
    // Empty until the callback runs, which tells "no answer yet" from a reported failure (false).
    std::optional<bool> result;
    hxn::TestDevice::Callback callback()
    {
        return [this](bool ok) { result = ok; };
    }
};

TEST_F(CloudE2eTest, RegisterSendsTheDeviceInKeyOrderAndOnly2xxIsTrue)
{
    // The answer is delivered while the test pumps, so each check of a result follows a
    // pumpUntil() on its has_value().
    hxn::TestDevice device(m_session);
    Outcome first;
    device.registerDevice("qa 1", first.callback());
    EXPECT_FALSE(first.result.has_value()) << "never inside the call";
    ASSERT_TRUE(pumpUntil([&] { return first.result.has_value(); }));
    EXPECT_TRUE(*first.result);

    const auto requests = server().cloudRequests(Route::RegisterDevice);
    ASSERT_EQ(requests.size(), 1u);
    const testserver::Request& sent = requests[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/session/1/apps/app1/test_devices");
    EXPECT_EQ(sent.header("Tazel-Access-Token"), "token-1");
    EXPECT_FALSE(sent.header("Tazel-App-Env").empty());
    pf::DeviceInfo info;
    // The body is compared as text, so the order of the keys counts, not just their values. The
    // JSON class quotes and escapes the two device-dependent values.
    const std::string expected =
        "{\"name\":\"qa 1\",\"os\":\"iOS\",\"osVersion\":" + util::JSON(info.getOSVersion()).toString(false) +
        ",\"type\":" + util::JSON(info.getDeviceModel()).toString(false) + "}";
    EXPECT_EQ(sent.body, expected);

    // A refusal is a failure.
    for (int status : {403, 500, 302})
    {
        // The fields of a scripted answer are the status, the body, a stall that releaseStalls()
        // can end early, and whether the connection is dropped instead.
        server().scriptCloudAnswers(Route::RegisterDevice, {{status, "{}", 0, false}});
        // A new Outcome for each round: one that already holds a value would end the wait before
        // the new answer has come.
        Outcome refused;
        device.registerDevice("qa 1", refused.callback());
        ASSERT_TRUE(pumpUntil([&] { return refused.result.has_value(); }));
        EXPECT_FALSE(*refused.result) << status;
    }
}

TEST_F(CloudE2eTest, UnregisterKeepsTheNameOneSegmentAndFailuresAreLogged)
{
    // Has to exist before the calls, since it gathers the warning that is counted further down.
    roadtest::LogRecorder log;
    hxn::TestDevice device(m_session);
    Outcome removed;
    device.unregisterDevice("a/b", removed.callback());
    ASSERT_TRUE(pumpUntil([&] { return removed.result.has_value(); }));
    EXPECT_TRUE(*removed.result);
    const auto requests = server().cloudRequests(Route::UnregisterDevice);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "DELETE");
    // The slash in the name goes out as %2F. Unescaped, "a/b" would read as two path segments and
    // address something else.
    EXPECT_EQ(requests[0].target, "/session/1/apps/app1/test_devices/a%2Fb");

    // An empty access token is refused before sending: false and one warning.
    auto tokenless = roadtest::makeSession(server().httpsUrl(""), "");
    // The refusal still reaches the caller through the callback, so a caller needs no second path
    // for it.
    hxn::TestDevice other(tokenless);
    Outcome refused;
    other.registerDevice("qa 2", refused.callback());
    ASSERT_TRUE(pumpUntil([&] { return refused.result.has_value(); }));
    EXPECT_FALSE(*refused.result);
    int warnings = 0;
    // rfind(prefix, 0) == 0 means "starts with": only position 0 is tried. The reason after the
    // dash is left open.
    for (const auto& e : log.entries())
        if (e.tag == "TestDevice" && e.level == lang::log::WARNING &&
            e.message.rfind("Register qa 2 device failed - ", 0) == 0)
            ++warnings;
    EXPECT_EQ(warnings, 1);

    // Destroyed before the answer: the callback is dropped.
    server().scriptCloudAnswers(Route::RegisterDevice, {{200, "{}", 300, false}});
    // Declared outside the block, so that a callback arriving after the device is gone would still
    // write to a live variable and be noticed.
    bool called = false;
    {
        // The answer is stalled, so the block ends and destroys the device while its request is
        // still waiting.
        hxn::TestDevice doomed(m_session);
        doomed.registerDevice("late", [&](bool) { called = true; });
    }
    server().releaseStalls();
    // The condition is never true, so this pumps for the full time limit and gives a wrongly kept
    // callback the chance to run.
    pumpUntil([] { return false; }, 500);
    EXPECT_FALSE(called);
}

// Both sides must agree on the signature for the same secret, client and salt; changing the secret
// or the client alone has to change it.
TEST(ClientSignatureVerifier, TheServerRecomputesTheSignatureFromItsSalt)
{
    const auto [signature, salt] = hxn::createClientSignature("sample-client-secret", "client-42");
    EXPECT_EQ(testserver::TestServer::expectedClientSignature("sample-client-secret", "client-42", salt),
              signature);
    EXPECT_NE(testserver::TestServer::expectedClientSignature("other-secret", "client-42", salt), signature);
    EXPECT_NE(testserver::TestServer::expectedClientSignature("sample-client-secret", "client-43", salt),
              signature);
    // A salt one character short gives an empty text rather than a signature.
    EXPECT_EQ(testserver::TestServer::expectedClientSignature("s", "c", salt.substr(1)), "");
}

// The code is the CRC's four bytes in base64 without padding: 32 bits make five groups of six and
// a rest of two, hence six characters. A CRC of 0 gives "AAAAAA". For 26 39 F4 CB the groups are
// 9, 35, 39, 52, 50 and, with the last two bits filled up by zeros, 48: "Jjn0yw".
TEST(TestDeviceCode, CrcOfTheDeviceIdInUrlSafeBase64)
{
    EXPECT_EQ(hxn::TestDevice::deviceCodeOf(""), "AAAAAA");
    // crc32("123456789") = 0xCBF43926, little-endian 26 39 F4 CB.
    EXPECT_EQ(hxn::TestDevice::deviceCodeOf("123456789"), "Jjn0yw");
    const std::string code = hxn::TestDevice::getDeviceCode();
    EXPECT_EQ(code.size(), 6u);
    EXPECT_EQ(code, hxn::TestDevice::deviceCodeOf(hxn::Utils::getDeviceId()));
}

TEST(TestDeviceFormat, LongMessagesGrowTheBuffer)
{
    // Only a lower bound is checked, because the buffer belongs to the class and an earlier long
    // message may have grown it.
    const size_t before = hxn::TestDevice::getFormatBufferSize();
    EXPECT_GE(before, 512u);
    const std::string longText(700, 'x');
    hxn::TestDevice::logFormat("T", lang::log::ERROR, "%s", longText.c_str());
    // 700 characters and the terminating NUL need 701 bytes.
    EXPECT_GE(hxn::TestDevice::getFormatBufferSize(), 701u);
}

// The log uploads seen by the server, each a vector of (level, message).
std::vector<std::vector<std::pair<std::string, std::string>>> uploadedBatches(const std::string& prefix)
{
    // Only messages starting with the prefix are kept, and an upload without one gives no batch.
    // Each test can so look for its own records, and an empty result means that none has arrived
    // yet. An upload counts as soon as the server has recorded it, even if its answer is a refusal
    // or a dropped connection.
    std::vector<std::vector<std::pair<std::string, std::string>>> batches;
    for (const auto& req : nettest::server().cloudRequests(Route::DeviceLogs))
    {
        std::vector<std::pair<std::string, std::string>> batch;
        const util::JSON body = util::JSON::parse(req.body);
        for (const util::JSON& entry : body.at("logs").getArray())
        {
            const std::string message = entry.at("message").getString();
            if (message.rfind(prefix, 0) == 0)
                batch.emplace_back(entry.at("level").getString(), message);
        }
        if (!batch.empty())
            batches.push_back(std::move(batch));
    }
    return batches;
}

TEST_F(CloudE2eTest, TenWarningsFromAWorkerLeaveAsOneBatchAndInfoNever)
{
    hxn::ServerLogger& logger = hxn::ServerLogger::getInstance();
    logger.setup(m_session, "WARN");
    ASSERT_TRUE(logger.isEnabled());
    EXPECT_EQ(logger.getPath(), "test_devices/" + hxn::TestDevice::getDeviceCode() + "/logs");
    std::thread worker(
        []
        {
            // Thirty records are logged, but only the ten warnings pass the WARN threshold. Ten is
            // a full batch, so they leave together without waiting for the timer.
            for (int i = 0; i < 10; ++i)
            {
                LANG_LOG("Worker", lang::log::INFO, "ten-info %d", i);
                LANG_LOG("Worker", lang::log::DEBUG, "ten-debug %d", i);
                LANG_LOG("Worker", lang::log::WARNING, "ten-warn %d", i);
            }
        });
    worker.join();
    ASSERT_TRUE(pumpUntil([] { return !uploadedBatches("ten-").empty(); }));
    // The server sees the request before the client has its answer, so the upload itself is waited
    // for separately.
    logger.waitForUploads();
    const auto batches = uploadedBatches("ten-");
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(batches[0][size_t(i)],
                  (std::pair<std::string, std::string>("WARN", "ten-warn " + std::to_string(i))));
    const auto requests = server().cloudRequests(Route::DeviceLogs);
    EXPECT_EQ(requests.back().path,
              "/session/1/apps/app1/test_devices/" + hxn::TestDevice::getDeviceCode() + "/logs");
    // The upload's own records (its metrics line among them) cause no further upload.
    pumpUntil([] { return false; }, 1000);
    logger.flush(false);
    logger.waitForUploads();
    // The count is compared with the list taken before the pause, so even one upload caused by the
    // logger's own traffic would show.
    EXPECT_EQ(server().cloudRequests(Route::DeviceLogs).size(), requests.size());
}

TEST_F(CloudE2eTest, NineRecordsLeaveWithTheTimerAndA401SwitchesUploadsOff)
{
    hxn::ServerLogger& logger = hxn::ServerLogger::getInstance();
    logger.setup(m_session, "ERROR");
    ASSERT_TRUE(logger.isEnabled());
    // One short of a full batch, so the records stay buffered until the timer runs in the pump.
    for (int i = 0; i < 9; ++i)
        LANG_LOG("Game", lang::log::ERROR, "nine %d", i);
    // Checked before any pumping, so the timer has had no chance to send them.
    EXPECT_TRUE(uploadedBatches("nine").empty());
    ASSERT_TRUE(pumpUntil([] { return !uploadedBatches("nine").empty(); }));
    EXPECT_EQ(uploadedBatches("nine")[0].size(), 9u);

    // A dropped connection loses only that batch; uploads stay on.
    server().scriptCloudAnswers(Route::DeviceLogs, {{200, "", 0, true}});
    for (int i = 0; i < 10; ++i)
        LANG_LOG("Game", lang::log::ERROR, "dropped %d", i);
    ASSERT_TRUE(pumpUntil([] { return !uploadedBatches("dropped").empty(); }));
    logger.waitForUploads();
    // Leaves time for the failed upload to be dealt with before checking that it did not switch
    // the logger off.
    pumpUntil([] { return false; }, 300);
    EXPECT_TRUE(logger.isEnabled());

    // A 401 switches uploads off (the client renews the token once and resends; the resend is refused
    // too).
    server().scriptCloudAnswers(Route::DeviceLogs, {{401, "{}", 0, false}, {401, "{}", 0, false}});
    for (int i = 0; i < 10; ++i)
        LANG_LOG("Game", lang::log::ERROR, "refused %d", i);
    ASSERT_TRUE(pumpUntil([&] { return !logger.isEnabled(); }));
    // Taken after the switch-off, so the refused upload and its resend are already counted.
    const size_t before = server().cloudRequests(Route::DeviceLogs).size();
    LANG_LOG("Game", lang::log::ERROR, "after off");
    pumpUntil([] { return false; }, 6000); // the timer fires once more, with nothing to send
    logger.waitForUploads();
    EXPECT_EQ(server().cloudRequests(Route::DeviceLogs).size(), before);
    EXPECT_EQ(logger.getBufferedCount(), 0u);
}

TEST_F(CloudE2eTest, FullBatchesWaitWhileUploadsAreUnderWayAndAFullBufferDrops)
{
    hxn::ServerLogger& logger = hxn::ServerLogger::getInstance();
    constexpr int kSlots = hxn::ServerLogger::kMaxUploadsInFlight;
    // One stalled answer for each upload slot; the stall is long enough to hold them all until
    // releaseStalls().
    server().scriptCloudAnswers(Route::DeviceLogs,
                                std::vector<testserver::TestServer::CloudAnswer>(kSlots, {200, "{}", 20000, false}));
    logger.setup(m_session, "ERROR");
    ASSERT_TRUE(logger.isEnabled());
    // Ten records fill one batch, so this starts exactly as many uploads as there are slots and
    // leaves the buffer empty for the next step.
    for (int i = 0; i < 10 * kSlots; ++i)
        LANG_LOG("Game", lang::log::ERROR, "stalled %d", i);
    EXPECT_EQ(logger.getUploadsInFlight(), kSlots);
    ASSERT_TRUE(pumpUntil([&] { return server().cloudRequests(Route::DeviceLogs).size() == size_t(kSlots); }));

    // Every upload is under way: full batches wait, and a full buffer drops what comes after.
    const uint64_t droppedBefore = logger.getDroppedCount();
    const int buffered = int(hxn::ServerLogger::kMaxBufferedRecords);
    // The buffer fills up first, and the last five records find no room. The newest are lost, not
    // the oldest: the records sent later run from "waiting 0" to the last one that fitted.
    for (int i = 0; i < buffered + 5; ++i)
        LANG_LOG("Game", lang::log::ERROR, "waiting %d", i);
    EXPECT_EQ(logger.getBufferedCount(), hxn::ServerLogger::kMaxBufferedRecords);
    EXPECT_EQ(logger.getDroppedCount() - droppedBefore, 5u);
    EXPECT_EQ(server().cloudRequests(Route::DeviceLogs).size(), size_t(kSlots));

    // An upload ends: the waiting records leave, in order, and nothing is left in flight.
    server().releaseStalls();
    ASSERT_TRUE(pumpUntil([] { return !uploadedBatches("waiting").empty(); }));
    // The first waiting batch may arrive while others are still to go; only with no upload in
    // flight is the list complete.
    ASSERT_TRUE(pumpUntil([&] { return logger.getUploadsInFlight() == 0; }));
    std::vector<std::string> sent;
    for (const auto& batch : uploadedBatches("waiting"))
        for (const auto& entry : batch)
            sent.push_back(entry.second);
    ASSERT_EQ(sent.size(), size_t(buffered));
    EXPECT_EQ(sent.front(), "waiting 0");
    EXPECT_EQ(sent.back(), "waiting " + std::to_string(buffered - 1));
    EXPECT_EQ(logger.getBufferedCount(), 0u);
}

TEST(ServerLoggerLevels, NamesBothWays)
{
    struct Case
    {
        const char* name;
        int level;
    };
    // Higher numbers let more through. Names match by exact case, and an unknown name counts as
    // OFF, so "Warn" gives 0 and not 2.
    for (const Case& c :
         {Case{"DEBUG", 4}, Case{"INFO", 3}, Case{"WARN", 2}, Case{"ERROR", 1}, Case{"OFF", 0},
          Case{"Warn", 0}, Case{"warning", 0}, Case{"", 0}, Case{"VERBOSE", 0}})
        EXPECT_EQ(hxn::ServerLogger::levelFromName(c.name), c.level) << c.name;
    EXPECT_STREQ(hxn::ServerLogger::nameOfLevel(0), "OFF");
    // One past the highest level, so it falls back to "OFF" as well.
    EXPECT_STREQ(hxn::ServerLogger::nameOfLevel(5), "OFF");
    EXPECT_STREQ(hxn::ServerLogger::nameOfLevel(2), "WARN");
    EXPECT_STREQ(hxn::ServerLogger::nameOfLevel(4), "DEBUG");
}

TEST_F(CloudE2eTest, SetupAndDetachRules)
{
    hxn::ServerLogger& logger = hxn::ServerLogger::getInstance();
    // Relies on the previous test having ended its session, as the logger is shared.
    ASSERT_FALSE(logger.isEnabled());
    // OFF never switches on.
    logger.setup(m_session, "OFF");
    EXPECT_FALSE(logger.isEnabled());
    // -1 lies below AUDIT's level 0, so even audit records are turned away.
    EXPECT_EQ(logger.acceptedLevel(), -1) << "switched off, no record is formatted for the logger";
    LANG_LOG("Game", lang::log::AUDIT, "audit while off");
    EXPECT_EQ(logger.getBufferedCount(), 0u);
    logger.setup(m_session, "INFO");
    EXPECT_TRUE(logger.isEnabled());
    EXPECT_EQ(logger.acceptedLevel(), lang::log::INFO);
    // Another session's end changes nothing; the stored one's switches off.
    auto other = roadtest::makeSession(server().httpsUrl(""), "token-1");
    // The pointer only identifies the session: it has to be the stored one for the logger to
    // switch off.
    logger.detach(other.get());
    EXPECT_TRUE(logger.isEnabled());
    // A later OFF keeps it on: only level 0 passes then.
    logger.setup(m_session, "OFF");
    EXPECT_TRUE(logger.isEnabled());
    LANG_LOG("Game", lang::log::ERROR, "error under off");
    LANG_LOG("Game", lang::log::VERBOSE, "verbose under off");
    EXPECT_EQ(logger.getBufferedCount(), 0u);
    LANG_LOG("Game", lang::log::AUDIT, "audit under off");
    // AUDIT passes at threshold 0, while ERROR (1) and VERBOSE above did not.
    EXPECT_EQ(logger.getBufferedCount(), 1u);
    EXPECT_EQ(logger.acceptedLevel(), 0);
    m_session.reset();
    EXPECT_FALSE(logger.isEnabled());
    EXPECT_EQ(logger.acceptedLevel(), -1);
    // With no session stored, a null pointer must not change the state either.
    logger.detach(nullptr);
    EXPECT_FALSE(logger.isEnabled());
}

} // namespace

namespace
{

// The game's own records go to the server logger alone: nothing before it is switched on (not even level
// 0), then past its level threshold only, and never to the other log listeners.
TEST_F(CloudE2eTest, TestDeviceRecordsReachOnlyTheSwitchedOnServerLogger)
{
    hxn::ServerLogger& logger = hxn::ServerLogger::getInstance();
    ASSERT_FALSE(logger.isEnabled());
    // An ordinary log listener beside the server logger; it must see none of the game's records.
    roadtest::LogRecorder others;
    hxn::TestDevice::log("Game", lang::log::AUDIT, "direct before");
    hxn::TestDevice::logFormat("Game", lang::log::AUDIT, "formatted %d before", 1);
    EXPECT_EQ(logger.getBufferedCount(), 0u);

    logger.setup(m_session, "WARN");
    ASSERT_TRUE(logger.isEnabled());
    hxn::TestDevice::log("Game", lang::log::INFO, "direct info");
    EXPECT_EQ(logger.getBufferedCount(), 0u);
    hxn::TestDevice::log("Game", lang::log::ERROR, "direct error");
    hxn::TestDevice::logFormat("Game", lang::log::WARNING, "formatted %s", "warning");
    // The ERROR and the WARNING pass the WARN threshold. Two are fewer than a full batch, so they
    // wait for the flush() below.
    EXPECT_EQ(logger.getBufferedCount(), 2u);
    for (const auto& e : others.entries())
        EXPECT_EQ(e.message.find("direct"), std::string::npos) << e.message;
    for (const auto& e : others.entries())
        EXPECT_EQ(e.message.find("formatted"), std::string::npos) << e.message;
    logger.flush(false);
    logger.waitForUploads();
    ASSERT_TRUE(pumpUntil([] { return !uploadedBatches("direct").empty(); }));
    const auto batches = uploadedBatches("direct");
    ASSERT_EQ(batches.size(), 1u);
    // Both records are sent, but the "direct" prefix filters out the formatted one.
    EXPECT_EQ(batches[0], (std::vector<std::pair<std::string, std::string>>{{"ERROR", "direct error"}}));
    m_session.reset();
}

} // namespace
