#pragma once
// The flow tests' fixture: the shared fake cloud with the fake flow router's routes, two registered
// sessions known to the router, and a recording client per session.
#include "Nimbrel/source/core/TaskDispatcher.h"
#include "Nimbrel/source/flow/Flow.h"
#include "Nimbrel/source/tests/CloudSessionTest.h"
#include "tools/testserver/FlowRouter.h"

#include "Vortel/modules/lang/Uptime.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace flowtest
{

using Bytes = std::vector<uint8_t>;
using hxn::Flow;

// Pumps with the uptime moved on by 100 ms a step: the flow's timers run on virtual time. Each step first
// pumps up to 25 ms of real time, so an answer already on its way over the loopback arrives before the clock
// moves on: on a loaded machine a slow reply must not become a virtual handshake or pong timeout.
template <class Condition> bool pumpVirtual(Condition condition, int limitMs = roadtest::kLimitMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;)
    {
        if (roadtest::pumpUntil([&] { return bool(condition()); }, 25))
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        lang::advanceUptime(100);
    }
}

// Pumps for the virtual milliseconds (and a little real time), whatever happens.
inline void pumpFor(int64_t virtualMs)
{
    for (int64_t t = 0; t < virtualMs; t += 100)
    {
        lang::advanceUptime(100);
        hxn::Services::pumpUntil([] { return false; }, 1);
    }
}

struct Client
{
    std::shared_ptr<hxn::Session> session;
    std::unique_ptr<Flow> flow;
    std::vector<int> states;
    std::vector<Bytes> data;
    std::vector<Flow::Participant> participants;
    std::optional<Flow::Response> joined;
    int joinCalls = 0;

    // A fresh instance with its records emptied.
    void make()
    {
        states.clear();
        data.clear();
        participants.clear();
        joined.reset();
        joinCalls = 0;
        flow = std::make_unique<Flow>(session);
        flow->setConnectionStateHandler([this](Flow::ConnectionStateType s) { states.push_back(s); });
        flow->setDataHandler([this](const Bytes& b) { data.push_back(b); });
        flow->setParticipantHandler([this](const Flow::Participant& p) { participants.push_back(p); });
    }
    Flow::ResponseCallback onJoin()
    {
        return [this](const Flow::Response& r)
        {
            joined = r;
            ++joinCalls;
        };
    }
    std::string account() const { return session->getAccountId(); }
};

class FlowTest : public roadtest::CloudSessionTest
{
protected:
    void SetUp() override
    {
        roadtest::CloudSessionTest::SetUp();
        router.start();
        testserver::installFlowRoutes(server(), router);
        a.session = session;
        b.session = roadtest::registeredSession(server().httpsUrl(""));
        ASSERT_TRUE(b.session);
        for (Client* c : {&a, &b})
        {
            router.addAccount(c->session->getAccessTokenString(), c->account());
            c->make();
        }
    }
    void TearDown() override
    {
        a.flow.reset();
        b.flow.reset();
        hxn::TaskDispatcher::waitForDeferredDeletions();
        testserver::removeFlowRoutes(server());
        router.stop();
        b.session.reset();
        a.session.reset();
        roadtest::CloudSessionTest::TearDown();
    }
    std::string flowOfBoth() { return router.createFlow({a.account(), b.account()}, 60000); }
    // Joins the client and pumps until its callback ran.
    void joinAndWait(Client& c, const std::string& flowId)
    {
        c.flow->join(flowId, c.onJoin());
        ASSERT_TRUE(pumpVirtual([&] { return c.joined.has_value(); }));
    }
    // Fresh instances of both clients, connected to a new flow of both with no fault scripted.
    void reconnectBoth()
    {
        a.make();
        b.make();
        router.setFault(testserver::FlowRouter::Fault::None);
        connectBoth();
    }
    void connectBoth()
    {
        const std::string id = flowOfBoth();
        joinAndWait(a, id);
        joinAndWait(b, id);
        ASSERT_EQ(a.joined->code, 0) << a.joined->message;
        ASSERT_EQ(b.joined->code, 0) << b.joined->message;
        ASSERT_TRUE(pumpVirtual([&] { return router.acceptedCount() == 2 && !a.participants.empty(); }));
    }

    testserver::FlowRouter router;
    Client a, b;
};

} // namespace flowtest
