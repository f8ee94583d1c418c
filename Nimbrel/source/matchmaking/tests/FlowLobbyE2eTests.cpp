// The road of one match: two sessions meet in lobby "L", the match names a flow, both clients join it
// through the router's HTTP service and TCP port A and exchange data, over virtual time.
#include "Nimbrel/source/flow/tests/FlowSupport.h"
#include "Nimbrel/source/matchmaking/OnlineMatchmaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace
{

using namespace flowtest;
using hxn::OnlineMatchmaker;
using roadtest::pumpUntil;
using Ids = std::vector<std::string>;

using FlowLobbyE2e = FlowTest;

TEST_F(FlowLobbyE2e, TwoPlayersMeetInALobbyAndExchangeDataInTheirFlow)
{
    OnlineMatchmaker first(a.session), second(b.session);
    struct Match
    {
        std::optional<OnlineMatchmaker::Response> response;
        Ids ids;
        std::string flowId;
    } ma, mb;
    auto into = [](Match& m)
    {
        return [&m](const OnlineMatchmaker::Response& r, const Ids& ids, const std::string& f)
        {
            m.response = r;
            m.ids = ids;
            m.flowId = f;
        };
    };
    first.joinLobby("L", 10, into(ma));
    second.joinLobby("L", 10, into(mb));
    ASSERT_TRUE(pumpUntil([&] { return ma.response && mb.response; }));
    ASSERT_EQ(ma.response->code, 0) << ma.response->message;
    ASSERT_EQ(mb.response->code, 0) << mb.response->message;
    ASSERT_FALSE(ma.flowId.empty());
    EXPECT_EQ(ma.flowId, mb.flowId);
    // The two joins are sent at once: the lobby may list either player first.
    Ids members = ma.ids;
    std::sort(members.begin(), members.end());
    Ids expected{a.account(), b.account()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(members, expected);

    joinAndWait(a, ma.flowId);
    ASSERT_EQ(a.joined->code, 0) << a.joined->message;
    ASSERT_TRUE(pumpVirtual([&] { return a.states.size() == 2; }));
    EXPECT_EQ(a.states, (std::vector<int>{Flow::Connecting, Flow::Connected}));
    joinAndWait(b, mb.flowId);
    ASSERT_EQ(b.joined->code, 0) << b.joined->message;

    // b's arrival reaches a's participant handler.
    ASSERT_TRUE(pumpVirtual([&] { return !a.participants.empty(); }));
    EXPECT_EQ(a.participants[0].accountId, b.account());
    EXPECT_EQ(a.participants[0].status, 2);

    a.flow->setRecipients({b.account()});
    b.flow->setRecipients({a.account()});
    for (int i = 0; i < 3; ++i)
    {
        a.flow->send(Bytes{uint8_t('a'), uint8_t(i)});
        b.flow->send(Bytes{uint8_t('b'), uint8_t(i)});
    }
    ASSERT_TRUE(pumpVirtual([&] { return a.data.size() == 3 && b.data.size() == 3; }));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(b.data[size_t(i)], (Bytes{uint8_t('a'), uint8_t(i)}));
        EXPECT_EQ(a.data[size_t(i)], (Bytes{uint8_t('b'), uint8_t(i)}));
    }
    pumpFor(500);
    EXPECT_EQ(a.data.size(), 3u) << "delivered once";
}

TEST_F(FlowLobbyE2e, ACancelledLobbyJoinGivesCanceled)
{
    OnlineMatchmaker matchmaker(a.session);
    std::optional<OnlineMatchmaker::Response> joined, left;
    matchmaker.joinLobby(
        "L", 10, [&](const OnlineMatchmaker::Response& r, const Ids&, const std::string&) { joined = r; });
    ASSERT_TRUE(pumpUntil([&] { return router.lobbyWaiting("L") == 1; }));
    matchmaker.leaveLobby("L", [&](const OnlineMatchmaker::Response& r) { left = r; });
    ASSERT_TRUE(pumpUntil([&] { return joined && left; }));
    EXPECT_EQ(joined->code, OnlineMatchmaker::Canceled)
        << joined->message
        << "; match requests: " << server().requests("/matchmaking/1.0/lobby/L/match").size();
    EXPECT_EQ(left->code, OnlineMatchmaker::Ok);
}

} // namespace
