// Push registration against the fake cloud of the local test server, over HTTPS, with a session that
// registered there: only 200 is success, a revoked token is renewed once, and notification payloads.
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/push/PushNotifications.h"
#include "Nimbrel/source/session/Session.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/net/tests/NetTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{

using Route = testserver::TestServer::CloudRoute;
using roadtest::pumpUntil;

// Collects the outcome of one request. The callbacks it hands out point back at this object, so it
// has to stay in place until one of them has run.
struct Result
{
    bool succeeded = false;
    std::optional<std::pair<int, std::string>> error;
    bool done() const { return succeeded || error.has_value(); }
    hxn::PushNotifications::SuccessCallback success()
    {
        return [this] { succeeded = true; };
    }
    hxn::PushNotifications::ErrorCallback failure()
    {
        return [this](int code, const std::string& text) { error = std::make_pair(code, text); };
    }
};

class PushE2eTest : public roadtest::ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        server().resetServiceRoutes();
        // The server is shared between tests, so requests recorded earlier would spoil the counts.
        // The player registration below is recorded after this, which is why the tests count by
        // route or path, or compare with an earlier total.
        server().clearRequests();
        m_session = std::make_shared<hxn::Session>(roadtest::parametersFor(server().httpsUrl("")));
        bool opened = false;
        m_session->registerPlayer([&] { opened = true; }, [](hxn::Session::ErrorCode c) { ADD_FAILURE() << c; });
        ASSERT_TRUE(pumpUntil([&] { return opened; }));
    }
    void TearDown() override
    {
        m_session.reset();
        server().releaseStalls();
        server().resetServiceRoutes();
        ScratchTest::TearDown();
    }
    static testserver::TestServer& server() { return nettest::server(); }
    template <class Start> static Result run(Start start)
    {
        Result r;
        start(r);
        // Nothing may be delivered inside the call itself; the result has to come through the
        // pumping on the next line.
        EXPECT_FALSE(r.done());
        EXPECT_TRUE(pumpUntil([&] { return r.done(); }));
        return r;
    }
    std::shared_ptr<hxn::Session> m_session;
};

// The revoked token makes the first POST fail, the session refreshes once and the same request is
// sent again.
TEST_F(PushE2eTest, RegisterAfterRevocationIsRenewedOnceAndResent)
{
    hxn::PushNotifications push(m_session, "device-token-1");
    server().revokeAccessTokens();
    const Result r = run([&](Result& out) { push.registerDevice(out.success(), out.failure()); });
    EXPECT_TRUE(r.succeeded);
    // Counting by path sees both attempts, while the PushRegister route below lists only the one
    // that was accepted.
    EXPECT_EQ(server().requests("/push2/1/apps/app1/devices/register").size(), 2u);
    EXPECT_EQ(server().cloudRequests(Route::SessionRefresh).size(), 1u);
    const auto sent = server().cloudRequests(Route::PushRegister);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, R"({"messageToken":"device-token-1","type":"APNS"})");
    // The resent request has to carry the renewed token, which is the one the session holds now.
    EXPECT_EQ(sent[0].header("Tazel-Access-Token"), m_session->getAccessTokenString());

    EXPECT_THROW(hxn::PushNotifications(nullptr, "t"), hxn::Exception);
}

TEST_F(PushE2eTest, UnregisterFeedbackAndOnly200Succeeds)
{
    hxn::PushNotifications push(m_session, "device-token-2");
    EXPECT_TRUE(run([&](Result& out) { push.unregisterDevice(out.success(), out.failure()); }).succeeded);
    EXPECT_EQ(server().cloudRequests(Route::PushUnregister).size(), 1u);

    EXPECT_TRUE(
        run([&](Result& out) { push.notificationClicked("a b", out.success(), out.failure()); }).succeeded);
    const auto feedback = server().cloudRequests(Route::PushFeedback);
    ASSERT_EQ(feedback.size(), 1u);
    EXPECT_EQ(feedback[0].target, "/push2/1/apps/app1/campaigns/a%20b/feedback");
    EXPECT_EQ(feedback[0].body, R"({"providerType":"APNS"})");

    // 201 and 204 are errors here just like 409, and the body is passed on unchanged, even when it
    // is empty.
    for (const auto& [status, body] : {std::pair<int, std::string>{201, "{\"x\":1}"}, {204, ""}, {409, "{}"}})
    {
        server().scriptCloudAnswers(Route::PushRegister, {{status, body, 0, false}});
        const Result r = run([&](Result& out) { push.registerDevice(out.success(), out.failure()); });
        ASSERT_TRUE(r.error.has_value()) << status;
        EXPECT_EQ(r.error->first, status);
        EXPECT_EQ(r.error->second, body);
    }
    // The script names status 200, but with the last flag set the client gets no usable answer and
    // reports the transport code 500 instead.
    server().scriptCloudAnswers(Route::PushRegister, {{200, "", 0, true}});
    const Result dropped = run([&](Result& out) { push.registerDevice(out.success(), out.failure()); });
    ASSERT_TRUE(dropped.error.has_value());
    EXPECT_EQ(dropped.error->first, 500);

    // Empty callbacks or an empty campaign id send nothing.
    const size_t before = server().requestCount();
    push.registerDevice(nullptr, [](int, const std::string&) { ADD_FAILURE(); });
    push.notificationClicked("", [] { ADD_FAILURE(); }, [](int, const std::string&) { ADD_FAILURE(); });
    // The condition is never true, so this pumps until its limit runs out and gives a stray
    // request or callback time to show up.
    pumpUntil([] { return false; }, 200);
    EXPECT_EQ(server().requestCount(), before);
}

TEST(PushPayload, ServiceRoutingDataAndItsErrors)
{
    roadtest::LogRecorder log;
    // The count is cumulative over the test, so each expected number below is the previous one
    // plus the errors of the latest call.
    const auto errors = [&]
    {
        int n = 0;
        for (const auto& e : log.entries())
            if (e.message == "Can't parse the JSON layload of a remote notification" && e.level == lang::log::ERROR)
                ++n;
        return n;
    };
    using P = hxn::PushNotifications;
    EXPECT_EQ(P::serviceIdFromRemoteNotification(R"({"service":{"id":"inbox","content":"{}"}})"), "inbox");
    EXPECT_EQ(P::serviceInfoFromRemoteNotification(R"({"service":{"id":"inbox","content":"{}"}})"),
              std::make_pair(std::string("inbox"), std::string("{}")));
    // A payload without service, or with one that is not an object, is an ordinary notification
    // and not an error: the count stays 0.
    EXPECT_EQ(P::serviceIdFromRemoteNotification(R"({"other":1})"), "");
    EXPECT_EQ(P::serviceIdFromRemoteNotification(R"({"service":"x"})"), "");
    EXPECT_EQ(errors(), 0);
    // An id of the wrong type is different: it raises the parser's exception, which is logged and
    // gives an empty id.
    EXPECT_EQ(P::serviceIdFromRemoteNotification(R"({"service":{"id":5}})"), "");
    EXPECT_EQ(errors(), 1);
    // The id was read before content failed, so it is kept.
    EXPECT_EQ(P::serviceInfoFromRemoteNotification(R"({"service":{"id":"i","content":3}})"),
              std::make_pair(std::string("i"), std::string()));
    EXPECT_EQ(errors(), 2);
    // The two readers differ on an empty payload: this one returns before parsing and logs
    // nothing, while serviceIdFromRemoteNotification below parses it and adds the third error.
    EXPECT_EQ(P::serviceInfoFromRemoteNotification(""), std::make_pair(std::string(), std::string()));
    EXPECT_EQ(errors(), 2);
    EXPECT_EQ(P::serviceIdFromRemoteNotification(""), "");
    EXPECT_EQ(errors(), 3);
}

} // namespace
