// The flow client against the fake flow router on 127.0.0.1 over virtual time: joins and their
// failures (instance in use, router answers, handshakes refused or never answered), data and
// recipients, notifications, keep-alive, the router's faults, switchovers and teardown.
#include "Nimbrel/source/flow/FlowProtocol.h"
#include "Nimbrel/source/flow/tests/FlowSupport.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{

using namespace flowtest;
using Fault = testserver::FlowRouter::Fault;
using roadtest::pumpUntil;

Bytes bytesOf(const std::string& text)
{
    // Copies byte for byte without a terminator; an empty text gives an empty buffer.
    return Bytes(text.begin(), text.end());
}

size_t countReceived(const testserver::FlowRouter& router, const std::string& account, uint8_t type)
{
    size_t n = 0;
    // Comparison binds tighter than &&, so each frame adds 1 when both account and type match and
    // 0 otherwise.
    for (const auto& r : router.received())
        n += r.account == account && r.type == type;
    return n;
}

using FlowE2eTest = FlowTest;

// Follows a whole session: the state changes of a join, the participant lists, the arrival of a
// second client, and five data frames limited to one recipient.
TEST_F(FlowE2eTest, AJoinConnectsAndExchangesDataWithTheRecipients)
{
    EXPECT_EQ(a.flow->getConnectionState(), Flow::NotConnected);
    const std::string id = flowOfBoth();
    a.flow->join(id, a.onJoin());
    // Checked without pumping in between: join must set this state before it returns, while its
    // result comes later through the callback.
    EXPECT_EQ(a.flow->getConnectionState(), Flow::Connecting);
    ASSERT_TRUE(pumpVirtual([&] { return a.joined.has_value(); }));
    EXPECT_EQ(a.joined->code, 0) << a.joined->message;
    EXPECT_TRUE(a.joined->message.empty());
    // The state calls get a wait of their own, since the join callback may run before the second
    // of them.
    EXPECT_TRUE(pumpVirtual([&] { return a.states.size() == 2; }));
    EXPECT_EQ(a.states, (std::vector<int>{Flow::Connecting, Flow::Connected}));
    EXPECT_EQ(a.flow->getFlowId(), id);
    // The list holds the other account only; the own one is left out.
    ASSERT_EQ(a.flow->getParticipants().size(), 1u);
    EXPECT_EQ(a.flow->getParticipants()[0].accountId, b.account());

    joinAndWait(b, id);
    ASSERT_EQ(b.joined->code, 0);
    // The router announces b's arrival to a.
    ASSERT_TRUE(pumpVirtual([&] { return !a.participants.empty(); }));
    EXPECT_EQ(a.participants[0].accountId, b.account());
    EXPECT_EQ(a.participants[0].status, 2);

    // "nobody" takes no part in the flow. It must drop out of the frame checked below, which
    // carries only the index 1, the number that stands for b in a's notifications too.
    a.flow->setRecipients({"nobody", b.account()});
    for (int i = 0; i < 5; ++i)
        a.flow->send(bytesOf("m" + std::to_string(i)));
    ASSERT_TRUE(pumpVirtual([&] { return b.data.size() == 5; }));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(b.data[size_t(i)], bytesOf("m" + std::to_string(i)));
    const std::vector<testserver::FlowRouter::Received> got = router.received();
    // Without this flag the loop would also pass if no SetRecipients frame had been sent at all.
    bool sawRecipients = false;
    for (const auto& r : got)
        if (r.type == hxn::flow::SetRecipients)
        {
            sawRecipients = true;
            EXPECT_EQ(testserver::FlowRouter::varintField1(r.payload), std::vector<int32_t>{1});
        }
    EXPECT_TRUE(sawRecipients);
    // The wait above stops at the fifth frame, so only this extra time would let a duplicate show
    // up.
    pumpFor(300);
    EXPECT_EQ(b.data.size(), 5u) << "each frame once";
    EXPECT_TRUE(a.data.empty());
}

// Separates failures that leave an instance usable (an empty id, a bad answer to the flow lookup)
// from those that use it up (a refused session call), and checks the refusals of an instance that
// is already connected.
TEST_F(FlowE2eTest, UsedInstancesEmptyIdsAndRouterAnswersGiveTheirCodesAndTexts)
{
    // An empty id leaves the instance usable.
    std::optional<Flow::Response> empty;
    a.flow->join("", [&](const Flow::Response& r) { empty = r; });
    // The result must come from a later pump, so right after the call the optional is still empty.
    EXPECT_FALSE(empty) << "never inside the call";
    ASSERT_TRUE(pumpUntil([&] { return empty.has_value(); }));
    EXPECT_EQ(empty->code, 1);
    EXPECT_EQ(empty->message, "Attempt to join flow without specifying a flow Id.");

    // Each case scripts one answer to the flow lookup. A status of 404 gives code 1, 403 gives 4
    // and 500 gives 7, each with the body as message. A 200 whose body cannot be used gives 7 with
    // a parse error that quotes the body.
    struct Case
    {
        const char* name;
        int status;
        std::string body;
        int code;
        std::string messageStart;
    } cases[] = {
        {"404", 404, R"({"error":"unknown"})", 1, R"({"error":"unknown"})"},
        {"403", 403, "no", 4, "no"},
        {"500", 500, "down", 7, "down"},
        {"not JSON", 200, "<html>", 7,
         "fetchFlowInfo: An error occurred while parsing the JSON: <html> | Error was: "},
        {"no address", 200, R"({"ttl":1,"participants":[]})", 7, "fetchFlowInfo: An error occurred"},
        {"no ttl", 200, R"({"hostname":"h:1","participants":[]})", 7, "fetchFlowInfo: An error occurred"},
        {"participant without id", 200, R"({"address":"h:1","ttl":1,"participants":[{}]})", 7,
         "fetchFlowInfo: An error occurred"},
        {"long body quoted in part", 200, std::string(5000, 'x'), 7,
         "fetchFlowInfo: An error occurred while parsing the JSON: " + std::string(1024, 'x') +
             "... | Error was: "},
    };
    for (const Case& c : cases)
    {
        testserver::Response scripted;
        scripted.status = c.status;
        scripted.body = c.body;
        server().script("GET", "/flowrouter/1.0/flow/F1", scripted);
        std::optional<Flow::Response> r;
        // Cleared in each round, so the two states awaited below belong to this attempt alone.
        a.states.clear();
        a.flow->join("F1", [&](const Flow::Response& x) { r = x; });
        ASSERT_TRUE(pumpVirtual([&] { return r.has_value(); })) << c.name;
        EXPECT_EQ(r->code, c.code) << c.name;
        // Only the start is compared, because the text after "Error was: " comes from the JSON
        // parser. If the message is shorter than expected, substr returns what there is and the
        // comparison fails.
        EXPECT_EQ(r->message.substr(0, c.messageStart.size()), c.messageStart) << c.name;
        // The 5000 characters of the last case must be cut to 1024, so a run of 1025 means too
        // much was quoted. The bodies of the other cases hold no such run.
        EXPECT_EQ(r->message.find(std::string(1025, 'x')), std::string::npos) << "quoted in part: " << c.name;
        // Back to Ready: the same instance can try again.
        ASSERT_TRUE(pumpVirtual([&] { return a.states.size() == 2; })) << c.name;
        EXPECT_EQ(a.states, (std::vector<int>{Flow::Connecting, Flow::NotConnected})) << c.name;
    }
    server().removeRoute("GET", "/flowrouter/1.0/flow/F1");

    // The session call: b is no participant of a flow of a alone (403 gives 4 and state 5).
    const std::string alone = router.createFlow({a.account()}, 1000);
    joinAndWait(b, alone);
    EXPECT_EQ(b.joined->code, 4);
    // Unlike a failed lookup, which returns to NotConnected, a refused session call ends in
    // Disconnected. The instance is then used up, and the next join gets code 3 even for the same
    // flow.
    EXPECT_EQ(b.flow->getConnectionState(), Flow::Disconnected);
    std::optional<Flow::Response> again;
    b.flow->join(alone, [&](const Flow::Response& r) { again = r; });
    ASSERT_TRUE(pumpUntil([&] { return again.has_value(); }));
    EXPECT_EQ(again->code, 3);
    EXPECT_EQ(again->message,
              "Failed to join flow with ID: " + alone +
                  ". This instance has already been used in a connection attempt and cannot be used "
                  "again. Create a new instance to connect to another flow.");

    // Connected: a second join and a create are refused with code 2.
    const std::string id = flowOfBoth();
    // Works although this instance has failed many times above: all of those attempts ended in
    // NotConnected.
    joinAndWait(a, id);
    ASSERT_EQ(a.joined->code, 0);
    std::optional<Flow::Response> second;
    a.flow->join(id, [&](const Flow::Response& r) { second = r; });
    std::optional<std::pair<Flow::Response, std::string>> created;
    a.flow->create({b.account()}, 60,
                   [&](const Flow::Response& r, const std::string& f) {
                       created = {r, f};
                   });
    // Both callbacks must have run before either result is read, as reading an empty optional is
    // undefined.
    ASSERT_TRUE(pumpUntil([&] { return second && created; }));
    EXPECT_EQ(second->code, 2);
    EXPECT_EQ(second->message, "Failed to join flow with ID: " + id +
                                   ". This instance is currently connecting or already connected to a flow.");
    EXPECT_EQ(created->first.code, 2);
    EXPECT_EQ(created->first.message,
              "Flow creation failed. This instance is currently connecting or already connected to a flow.");
    // A refused create still calls back, with an empty flow id.
    EXPECT_TRUE(created->second.empty());
}

// The fuzz targets' starting inputs: streams written by the fake router's own codec, which the client's
// splitter reads back frame for frame, and the router's HTTP answers of a join (written with
// TORVO_WRITE_CLOUD_CORPUS set to the source root).
TEST_F(FlowE2eTest, RouterWrittenStreamsSplitAsWritten)
{
    using R = testserver::FlowRouter;
    // The last entries matter for the splitter: type 9 is not one the client names here, and the
    // final frame has no payload. Both must still be handed on, as the splitter cuts frames
    // without judging them.
    const std::vector<std::pair<uint8_t, Bytes>> frames = {
        {hxn::flow::Response, R::responsePayload(0, 0, "")},
        {hxn::flow::Response, R::responsePayload(3, 0, "rejected")},
        {hxn::flow::Response, R::responsePayload(0, 5, "")},
        {hxn::flow::JoinFlowNotification, R::notificationPayload(1)},
        {hxn::flow::LeftFlowNotification, R::notificationPayload(-1)},
        {hxn::flow::Switchover, R::switchoverPayload("127.0.0.1:7001")},
        {hxn::flow::Data, bytesOf("hello")},
        {9, Bytes{1, 2, 3}},
        {hxn::flow::Data, Bytes()},
    };
    std::vector<std::pair<std::string, std::string>> files;
    Bytes all{3, 200}; // the fuzz target's two chunk-size bytes
    // Every frame goes into the common stream and also into a file of its own behind two
    // chunk-size bytes. File numbers start at 1, so the nine frames become router_1.bin to
    // router_9.bin.
    for (size_t i = 0; i < frames.size(); ++i)
    {
        const Bytes f = R::frame(frames[i].first, frames[i].second);
        all.insert(all.end(), f.begin(), f.end());
        Bytes one{1, 7};
        one.insert(one.end(), f.begin(), f.end());
        files.emplace_back("flow_frames/router_" + std::to_string(i + 1) + ".bin",
                           std::string(one.begin(), one.end()));
    }
    files.emplace_back("flow_frames/router_stream.bin", std::string(all.begin(), all.end()));
    // Written to the corpus only; this test does not feed it to the splitter.
    const Bytes huge{0, 0, 1, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    files.emplace_back("flow_frames/huge_length.bin", std::string(huge.begin(), huge.end()));

    hxn::flow::FrameSplitter splitter;
    size_t at = 0;
    // EXPECT does not stop the test, so the index is checked again before use. A surplus frame is
    // then reported without reading past the end of the list.
    auto check = [&](uint8_t type, const uint8_t* payload, size_t size)
    {
        EXPECT_LT(at, frames.size());
        if (at < frames.size())
        {
            EXPECT_EQ(type, frames[at].first) << at;
            EXPECT_EQ(Bytes(payload, payload + size), frames[at].second) << at;
        }
        ++at;
        return true;
    };
    // Skips the two leading chunk-size bytes, which belong to the fuzz input and not to the
    // stream.
    EXPECT_EQ(splitter.feed(all.data() + 2, all.size() - 2, check), hxn::flow::FrameSplitter::Outcome::Ok);
    // Catches missing frames, which the comparisons inside the callback cannot notice.
    EXPECT_EQ(at, frames.size());
    // Decodes the second entry, the refusal with code 3, to tie the router's encoder to the
    // client's decoder.
    const hxn::flow::ResponseFields refused =
        hxn::flow::decodeResponse(frames[1].second.data(), frames[1].second.size());
    EXPECT_EQ(refused.code, 3);
    EXPECT_EQ(refused.message, "rejected");
    roadtest::writeCorpusFiles("TORVO_WRITE_CLOUD_CORPUS", files);

    // A real join makes the server produce the HTTP answers that the next line writes out.
    joinAndWait(a, flowOfBoth());
    roadtest::writeAnswerCorpus(server().answers("/flowrouter"), "matchmaking_answers", "flowrouter");
}

TEST_F(FlowE2eTest, FlowIdsArePercentEncodedInThePath)
{
    // The slash has to become %2F, or the id would split into two path segments, and the space
    // becomes %20. The join itself fails, as no such flow exists; what counts is the request
    // target.
    joinAndWait(a, "a/b c");
    EXPECT_EQ(a.joined->code, 1) << "an unknown flow";
    const auto requests = server().requests();
    bool seen = false;
    for (const auto& r : requests)
        seen = seen || r.target == "/flowrouter/1.0/flow/a%2Fb%20c";
    EXPECT_TRUE(seen);
}

// One create call makes the flow at the router and hands its id to the callback. The request body
// is then checked for the unit of the lifetime and for the order of the participants.
TEST_F(FlowE2eTest, CreateSendsTheLifetimeInMillisecondsAndJoinsTheNewFlow)
{
    std::optional<std::pair<Flow::Response, std::string>> created;
    a.flow->create({a.account(), b.account()}, 60,
                   [&](const Flow::Response& r, const std::string& f) {
                       created = {r, f};
                   });
    ASSERT_TRUE(pumpVirtual([&] { return created.has_value(); }));
    EXPECT_EQ(created->first.code, 0) << created->first.message;
    EXPECT_TRUE(router.hasFlow(created->second));
    const auto posts = server().requests("/flowrouter/1.0/flow");
    // Has to be an ASSERT, since back() on an empty list is undefined.
    ASSERT_FALSE(posts.empty());
    // The 60 passed to create are seconds: 60 * 1000 gives the 60000 in the body.
    EXPECT_NE(posts.back().body.find("\"ttl\":60000"), std::string::npos) << posts.back().body;
    EXPECT_NE(posts.back().body.find("\"participants\":[\"" + a.account() + "\",\"" + b.account() + "\"]"),
              std::string::npos)
        << posts.back().body;
}

// Runs the four ways a handshake can fail. A refusal with 3 becomes code 5, a refusal with 1 and
// an empty answer become 7, and silence becomes 6.
TEST_F(FlowE2eTest, HandshakeOutcomesGiveTheirCodesAndEndTheAttempt)
{
    struct Case
    {
        const char* name;
        Fault fault;
        int code;
        std::string message;
    } cases[] = {
        {"refused with 3", Fault::RefuseHandshake3, 5, "The server handshake failed: (3) refused"},
        {"refused with 1", Fault::RefuseHandshake1, 7, "The server handshake failed: (1) refused"},
        {"silent", Fault::SilentHandshake, 6, "Response to handshake was never received."},
        // An empty payload reads as code 0, yet carries no code: no acceptance.
        {"empty answer", Fault::EmptyHandshakeAnswer, 7, "The server handshake failed: (0) "},
    };
    for (const Case& c : cases)
    {
        // A failed handshake leaves the instance Disconnected and used up, so each case starts
        // with a new one.
        a.make();
        router.setFault(c.fault);
        const int64_t start = lang::uptimeMillis();
        joinAndWait(a, flowOfBoth());
        EXPECT_EQ(a.joined->code, c.code) << c.name;
        EXPECT_EQ(a.joined->message, c.message) << c.name;
        // The handshake limit ends the attempt about 5 s after the connect, without a second callback.
        ASSERT_TRUE(pumpVirtual([&] { return a.flow->getConnectionState() == Flow::Disconnected; }))
            << c.name;
        // Refused attempts are held to the same lower bound as the silent one: the callback brings
        // the code, but the state changes only at the limit. The clock starts before the join, so
        // the time spent connecting can only add to the difference.
        EXPECT_GE(lang::uptimeMillis() - start, 5000) << c.name;
        // Another second of pumping would bring out a late second callback before the calls are
        // counted.
        pumpFor(1000);
        EXPECT_EQ(a.joinCalls, 1) << c.name;
        EXPECT_EQ(a.states.back(), Flow::Disconnected) << c.name;
    }
}

TEST_F(FlowE2eTest, WithoutPongsTheConnectionEndsAfterTenVirtualSeconds)
{
    // The first ping leaves with the handshake's acceptance, at the virtual time t0 of the join callback;
    // its answer is the last one.
    int64_t t0 = 0;
    // Joins with its own callback rather than joinAndWait, so that t0 is taken at the very moment
    // of the result.
    a.flow->join(flowOfBoth(),
                 [&](const Flow::Response& r)
                 {
                     a.joined = r;
                     t0 = lang::uptimeMillis();
                 });
    ASSERT_TRUE(pumpUntil([&] { return a.joined.has_value(); }));
    ASSERT_EQ(a.joined->code, 0);
    // Pongs are switched off only after this ping has been counted, so the limit is measured from
    // an exchange at the start of the connection.
    ASSERT_TRUE(pumpUntil([&] { return countReceived(router, a.account(), hxn::flow::Ping) == 1; }));
    router.setFault(Fault::NoPongs);
    ASSERT_TRUE(pumpVirtual([&] { return !a.states.empty() && a.states.back() == Flow::Disconnected; }));
    const int64_t elapsed = lang::uptimeMillis() - t0;
    EXPECT_GE(elapsed, 10000);
    // The 10000 ms limit plus up to 1000 ms until the next check and 100 ms for a pump step makes
    // 11100, which leaves 200 ms of slack.
    EXPECT_LE(elapsed, 11300) << "checked once a second, pumped in steps of 100 ms";
    // Pings went on every 5 s meanwhile (the one due at t0 + 10 s may lose to the check).
    EXPECT_GE(countReceived(router, a.account(), hxn::flow::Ping), 2u);
}

TEST_F(FlowE2eTest, ARouterAddressWithoutAUsablePortFailsTheConnect)
{
    // "1x" reads as port 1, where nothing listens.
    router.setAnnouncedAddress("127.0.0.1:1x");
    joinAndWait(a, flowOfBoth());
    EXPECT_EQ(a.joined->code, 6);
    // The connect failure adds no detail, so the message ends after the colon and the space.
    EXPECT_EQ(a.joined->message, "Connection error: ");
    ASSERT_TRUE(pumpUntil([&] { return a.states.size() == 2; }));
    EXPECT_EQ(a.states, (std::vector<int>{Flow::Connecting, Flow::Disconnected}));
    std::optional<Flow::Response> again;
    // The failed connect has used the instance up, so the id given here does not matter.
    a.flow->join("x", [&](const Flow::Response& r) { again = r; });
    ASSERT_TRUE(pumpUntil([&] { return again.has_value(); }));
    EXPECT_EQ(again->code, 3);
}

TEST_F(FlowE2eTest, NotificationsOutsideTheParticipantsAreIgnored)
{
    connectBoth();
    roadtest::LogRecorder log;
    // Connecting may already have reported participants, so the test counts from here instead of
    // from zero.
    const size_t before = a.participants.size();
    router.sendNotification(hxn::flow::JoinFlowNotification, -1);
    router.sendNotification(hxn::flow::JoinFlowNotification, 1000000);
    // Sent last on purpose: frames arrive in order, so once this one has taken effect the two
    // invalid ones before it have been handled.
    router.sendNotification(hxn::flow::LeftFlowNotification, 1); // b, as a sees it
    // Exactly one more call is expected; an index of -1 or 1000000 must not produce any.
    ASSERT_TRUE(pumpVirtual([&] { return a.participants.size() == before + 1; }));
    EXPECT_EQ(a.participants.back().status, 3);
    EXPECT_EQ(a.flow->getConnectionState(), Flow::Connected);
    size_t warnings = 0;
    for (const auto& e : log.entries())
        warnings += e.tag == "FLOW" && e.level == 2;
    // One warning for each of the two ignored notifications.
    EXPECT_GE(warnings, 2u);
    // A notification about the own account updates it without a call.
    EXPECT_TRUE(b.participants.empty() || b.participants.back().accountId != b.account());
}

TEST_F(FlowE2eTest, FaultyFramingStillDeliversEveryFrame)
{
    for (Fault f : {Fault::SplitFrames, Fault::MergedFrames, Fault::TypesTwoAndNine})
    {
        SCOPED_TRACE(int(f));
        // New connections in each round, so that the four frames awaited below are counted from
        // zero.
        reconnectBoth();
        // Set after both are connected, so the fault touches the data frames and not the joins.
        router.setFault(f);
        for (int i = 0; i < 4; ++i)
            b.flow->send(bytesOf("x" + std::to_string(i)));
        ASSERT_TRUE(pumpVirtual([&] { return a.data.size() == 4; }));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(a.data[size_t(i)], bytesOf("x" + std::to_string(i)));
        EXPECT_EQ(a.flow->getConnectionState(), Flow::Connected);
        // Cleared before the next round, whose handshakes go through the same router.
        router.setFault(Fault::None);
    }
}

// Two ways to break the stream beyond repair: a frame length over the limit, and a connection that
// ends inside a frame. Either must close the receiving flow instead of delivering a partial frame.
TEST_F(FlowE2eTest, AFrameOverItsLimitOrAConnectionCutMidFrameClosesTheFlow)
{
    for (Fault f : {Fault::HugeLength, Fault::CloseMidFrame})
    {
        SCOPED_TRACE(int(f));
        reconnectBoth();
        roadtest::LogRecorder log;
        router.setFault(f);
        b.flow->send(bytesOf("over"));
        // The three states are Connecting, Connected and then Disconnected.
        ASSERT_TRUE(pumpVirtual([&] { return a.states.size() == 3; }));
        EXPECT_EQ(a.states.back(), Flow::Disconnected);
        EXPECT_EQ(a.flow->getConnectionState(), Flow::Disconnected);
        // An excessive length must also leave a level 1 log entry; for the cut connection the test
        // asks for none.
        if (f == Fault::HugeLength)
        {
            bool logged = false;
            for (const auto& e : log.entries())
                logged = logged || (e.tag == "FLOW" && e.level == 1);
            EXPECT_TRUE(logged);
        }
    }
}

// The router tells a connected client to move to its second port. The client has to acknowledge on
// the old connection, hold what is sent meanwhile and deliver it in order on the new one, without
// its state handler noticing.
TEST_F(FlowE2eTest, ASwitchoverMovesTheConnectionAndKeepsTheHeldFramesInOrder)
{
    connectBoth();
    roadtest::LogRecorder log;
    const size_t statesBefore = a.states.size();
    router.switchover("127.0.0.1:" + std::to_string(router.portB()), a.account());
    // The acknowledgement goes out on A; the frames sent meanwhile wait for B.
    ASSERT_TRUE(pumpVirtual([&] { return countReceived(router, a.account(), hxn::flow::Response) == 1; }));
    // Sent after the acknowledgement was seen, so these frames must not go out on the old
    // connection.
    for (int i = 0; i < 3; ++i)
        a.flow->send(bytesOf("held" + std::to_string(i)));
    ASSERT_TRUE(pumpVirtual([&] { return b.data.size() == 3; }));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(b.data[size_t(i)], bytesOf("held" + std::to_string(i)));
    EXPECT_EQ(a.states.size(), statesBefore) << "no state call for a switchover";
    EXPECT_TRUE(log.has("FLOW", "Switching over..."));
    EXPECT_EQ(a.flow->getConnectionState(), Flow::Connected);

    // On B: the handshake with the same session, then a ping, then the held frames.
    const std::string sid = router.sessionFor(a.flow->getFlowId(), a.account());
    std::vector<uint8_t> onB;
    for (const auto& r : router.received())
        if (r.listener == 1 &&
            (r.type == hxn::flow::Handshake ? testserver::FlowRouter::stringField1(r.payload) == sid
                                            : r.account == a.account()))
            onB.push_back(r.type);
    // Guards the five index accesses below. More frames are allowed, as further pings may follow.
    ASSERT_GE(onB.size(), 5u);
    EXPECT_EQ(onB[0], hxn::flow::Handshake);
    EXPECT_EQ(onB[1], hxn::flow::Ping);
    EXPECT_EQ(onB[2], hxn::flow::Data);
    EXPECT_EQ(onB[3], hxn::flow::Data);
    EXPECT_EQ(onB[4], hxn::flow::Data);
}

TEST_F(FlowE2eTest, UnusableOrRefusingSwitchoverTargetsCloseTheFlow)
{
    // "h:1x" reads as port 1, where nothing listens.
    for (const std::string address : {"h", ":1", "", "127.0.0.1:1x"})
    {
        // The targets lack a port, a host or both, or name a port that refuses. None of them may
        // leave the flow connected or waiting.
        SCOPED_TRACE(address);
        // The round before ended with a closed flow, so each target needs a new connection.
        reconnectBoth();
        router.switchover(address, a.account());
        ASSERT_TRUE(pumpVirtual([&] { return a.states.size() == 3; }));
        EXPECT_EQ(a.flow->getConnectionState(), Flow::Disconnected);
        EXPECT_EQ(a.states, (std::vector<int>{Flow::Connecting, Flow::Connected, Flow::Disconnected}));
        // A closed flow drops what it is given.
        for (int i = 0; i < 100; ++i)
            a.flow->send(bytesOf("late"));
        // Gives frames sent by mistake the time to reach the router; without it the count of zero
        // would prove little.
        pumpFor(500);
        EXPECT_EQ(countReceived(router, a.account(), hxn::flow::Data), 0u);
    }
}

// Deletes a flow while data is on its way to it, then closes the connections at the router.
// Neither may reach the handlers any more.
TEST_F(FlowE2eTest, DeletingAConnectedFlowReturnsAtOnceAndStaysSilent)
{
    connectBoth();
    // The handlers are replaced only after connecting, so the states of the join itself are not
    // recorded here.
    std::vector<int> states;
    int dataCalls = 0;
    a.flow->setConnectionStateHandler([&](Flow::ConnectionStateType s) { states.push_back(s); });
    a.flow->setDataHandler([&](const Bytes&) { ++dataCalls; });
    b.flow->send(bytesOf("late"));
    // Measured on the real clock, because virtual time does not show how long a blocked call
    // takes.
    const auto start = std::chrono::steady_clock::now();
    a.flow.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "a hang guard";
    pumpFor(500);
    router.closeAll();
    pumpFor(500);
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(dataCalls, 0);
}

TEST_F(FlowE2eTest, DeletingAFlowDuringARouterCallWaitsForItsWorker)
{
    testserver::Response slow;
    // The stall keeps the worker inside its HTTP call long enough for the flow to be deleted
    // meanwhile. The body is a valid flow description, so it is the deletion, not a bad answer,
    // that is put to the test.
    slow.stallBeforeHeadersMs = 300;
    slow.body = router.flowInfoJson(flowOfBoth());
    server().script("GET", "/flowrouter/1.0/flow/slow", slow);
    bool called = false;
    a.flow->join("slow", [&](const Flow::Response&) { called = true; });
    // Waits until the server has seen the request; deleting earlier could miss the call
    // altogether.
    ASSERT_TRUE(pumpUntil([&] { return !server().requests("/flowrouter/1.0/flow/slow").empty(); }));
    a.flow.reset(); // state 2: the teardown runs detached, after the worker's call has ended
    // Blocks until the detached teardown has finished, so nothing of the flow still runs while the
    // test goes on.
    hxn::TaskDispatcher::waitForDeferredDeletions();
    // Runs whatever the worker may have queued, so a callback that wrongly survived would set the
    // flag.
    pumpFor(300);
    EXPECT_FALSE(called);
}

TEST_F(FlowE2eTest, ACallbackMayDeleteItsFlow)
{
    const std::string id = flowOfBoth();
    joinAndWait(b, id);
    bool deleted = false;
    // The handler destroys the flow that is calling it, so after the handler returns the flow must
    // not touch its own members.
    a.flow->setParticipantHandler(
        [&](const Flow::Participant&)
        {
            a.flow.reset();
            deleted = true;
        });
    a.flow->join(id, [&](const Flow::Response&) {});
    // Both connections must be accepted first, or the notifications would have no one to reach.
    ASSERT_TRUE(pumpVirtual([&] { return router.acceptedCount() == 2; }));
    router.sendNotification(hxn::flow::JoinFlowNotification, 1);
    // The second notification follows directly, so it may already be under way when the first
    // one's handler deletes the flow.
    router.sendNotification(hxn::flow::JoinFlowNotification, 1);
    ASSERT_TRUE(pumpVirtual([&] { return deleted; }));
    // Lets work still queued for the deleted flow run while the test is alive.
    pumpFor(300);
}

} // namespace
