// The flow client's tables: the public state of each internal state, the instance-in-use answers and
// the codes of failed router calls.
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/flow/FlowImpl.h"
#include "Nimbrel/source/flow/FlowRouterAnswers.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using hxn::Flow;
using Impl = hxn::Flow::Impl;

TEST(FlowStateTest, InternalStatesMapToPublicOnes)
{
    // The index is the internal state, 0 to 8. States 5, 6 and 7 all show as Disconnected, while 8
    // goes back to NotConnected.
    const Flow::ConnectionStateType expected[] = {Flow::NotConnected, Flow::NotConnected, Flow::Connecting,
                                                  Flow::Connecting,   Flow::Connected,    Flow::Disconnected,
                                                  Flow::Disconnected, Flow::Disconnected, Flow::NotConnected};
    for (int state = 0; state <= 8; ++state)
        EXPECT_EQ(Impl::publicState(state), expected[state]) << state;
    // A number outside the table has to give a defined answer instead of an element before the
    // array.
    EXPECT_EQ(Impl::publicState(-1), Flow::NotConnected);
}

TEST(FlowStateTest, AFlowNeedsASession)
{
    try
    {
        // The null session must be refused in the constructor itself. The try block, unlike
        // EXPECT_THROW, lets the test check the text and the code as well.
        Flow flow(nullptr);
        ADD_FAILURE() << "no exception";
    }
    catch (const hxn::Exception& e)
    {
        EXPECT_STREQ(e.what(), "Flow: Identity is null.");
        EXPECT_EQ(e.getErrorCode(), -1);
    }
}

TEST(FlowStateTest, UsedInstancesAnswerByTheirState)
{
    const std::string connecting = "This instance is currently connecting or already connected to a flow.";
    const std::string used =
        "This instance has already been used to connect to a flow. A new Flow instance is "
        "needed to continue.";
    const std::string failed =
        "This instance has already been used in a connection attempt and cannot be used "
        "again. Create a new instance to connect to another flow.";
    struct Case
    {
        int state;
        int code;
        // Refers to the strings above, which must therefore outlive the table. State 5 shares code
        // 3 with 6 and 7 but has its own text, so the code alone does not tell a failed attempt
        // from a finished connection.
        const std::string& message;
    } cases[] = {{2, 2, connecting}, {3, 2, connecting}, {4, 2, connecting},
                 {5, 3, failed},     {6, 3, used},       {7, 3, used}};
    for (const Case& c : cases)
    {
        const Flow::Response r = Impl::instanceInUse(c.state);
        EXPECT_EQ(r.code, c.code) << c.state;
        EXPECT_EQ(r.message, c.message) << c.state;
    }
}

TEST(FlowStateTest, RouterFailuresMapTheirCodes)
{
    struct Case
    {
        int status;
        int code;
    } cases[] = {{403, 4}, {404, 1}, {-1, 6}, {500, 7}, {401, 7}, {0, 7}};
    // Only 403, 404 and -1 have codes of their own; any other status in the table, even 401 and 0,
    // falls to 7. The exception's text is passed on as the message.
    for (const Case& c : cases)
    {
        const Flow::Response r = Impl::routerFailure(hxn::Exception("body", c.status));
        EXPECT_EQ(r.code, c.code) << c.status;
        EXPECT_EQ(r.message, "body");
    }
    // An exception that carries no status gets the same general code.
    EXPECT_EQ(Impl::routerFailure(std::runtime_error("x")).code, 7);
    // A long body is cut: of 3000 characters 1024 remain, and three more are added, 1027 in all.
    EXPECT_EQ(Impl::routerFailure(hxn::Exception(std::string(3000, 'b'), 500)).message.size(), 1024u + 3);
}

// The flow-information answer: "hostname" before "address", the participants in the router's order, and
// a refusal of an answer without a router, a lifetime or a participant's account.
TEST(FlowRouterAnswers, FlowInformationTakesTheHostnameFirst)
{
    // A hostname that is not a string, such as 7, is passed over in favour of the address instead
    // of failing the answer.
    struct Case
    {
        const char* body;
        const char* address;
    } cases[] = {
        {R"({"hostname":"h:1","address":"a:2","ttl":5,"participants":[]})", "h:1"},
        {R"({"address":"a:2","ttl":5,"participants":[]})", "a:2"},
        {R"({"hostname":7,"address":"a:2","ttl":5,"participants":[]})", "a:2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hxn::flow::readFlowInfo(c.body).address, c.address) << c.body;
    const hxn::flow::FlowInfo info = hxn::flow::readFlowInfo(
        R"({"address":"a:2","ttl":60000,"participants":[{"accountId":"b"},{"accountId":"a"}]})");
    EXPECT_EQ(info.ttl, 60000);
    EXPECT_EQ(info.accountIds, (std::vector<std::string>{"b", "a"}));
    // A lifetime is treated more strictly than a hostname: the string "5" is refused, not
    // converted. A body whose top level is an array is refused too.
    for (const char* bad : {R"({"ttl":5,"participants":[]})", R"({"address":"a:2","participants":[]})",
                            R"({"address":"a:2","ttl":5})", R"({"address":"a:2","ttl":5,"participants":[{}]})",
                            R"({"address":"a:2","ttl":"5","participants":[]})", "[]"})
        EXPECT_THROW(hxn::flow::readFlowInfo(bad), std::exception) << bad;
}

} // namespace
