// The mailbox against the fake cloud: the first synchronisation orders the older messages before the
// unread ones and tells the handler of the unread alone, monitoring re-synchronises every 60 pumped
// seconds, a stalled step is never doubled, a failed phase runs again alone, erase and send.
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/messaging/Mailbox.h"
#include "Nimbrel/source/session/Session.h"
#include "Nimbrel/source/tests/CloudSessionTest.h"
#include "Vortel/modules/lang/Uptime.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

using hxn::Mailbox;
using hxn::Message;
using Route = testserver::TestServer::CloudRoute;

// Pumped seconds pass at most 0.2 per pump: so many pumps, the uptime moved on 0.2 s before each.
void pumpSeconds(double seconds)
{
    // The product is truncated to whole pumps: 59 seconds make 295 pumps and 1.4 seconds make 7,
    // while a remainder under 0.2 s is dropped.
    for (int i = 0; i < int(seconds * 5); ++i)
    {
        lang::advanceUptime(200);
        hxn::Services::update();
    }
}

// Each test drives one Mailbox on the session of the base fixture and records what the mailbox
// reports, so a test can compare the complete history of states and batches instead of just the
// final state.
class MailboxE2e : public roadtest::CloudSessionTest
{
protected:
    void SetUp() override
    {
        CloudSessionTest::SetUp();
        // Without a session no mailbox is built and the pointer stays null, which the reset in
        // TearDown accepts.
        if (!session)
            return;
        mailbox = std::make_unique<Mailbox>(session);
        // Both handlers are set before any synchronisation, so the records start with the first
        // report. The parameter type of the lambda selects the setHandler overload.
        mailbox->setHandler([this](Mailbox::StateType s) { states.push_back(s); });
        mailbox->setHandler(
            [this](const std::vector<Message>& arrived)
            {
                // One notification becomes one entry, its contents joined by commas. U1 and U2
                // told together give "U1,U2"; told apart they would give two entries, so the size
                // of batches counts the calls.
                std::string batch;
                for (const Message& m : arrived)
                    batch += (batch.empty() ? "" : ",") + m.getContent();
                batches.push_back(batch);
            });
    }
    void TearDown() override
    {
        // The mailbox goes before the base fixture is torn down, because it was built on the
        // session that the fixture provides.
        mailbox.reset();
        CloudSessionTest::TearDown();
    }
    std::string own() const { return "u-" + session->getAccountId(); }
    // This counts whatever reaches the messaging route, sends included, so the exact counts in the
    // tests hold as long as no other messaging request is mixed in.
    size_t fetches() const { return server().cloudRequests(Route::Messaging).size(); }
    std::string contents() const
    {
        std::string out;
        for (const Message& m : mailbox->getMessages())
            out += (out.empty() ? "" : ",") + m.getContent();
        return out;
    }
    // A state other than Synchronizing satisfies this, even one left from before, so it tells
    // something only while a synchronisation is under way.
    bool settled()
    {
        return roadtest::pumpUntil([&] { return mailbox->getState() != Mailbox::Synchronizing; });
    }

    std::unique_ptr<Mailbox> mailbox;
    std::vector<Mailbox::StateType> states;
    std::vector<std::string> batches;
};

TEST_F(MailboxE2e, OrdersOlderBeforeUnreadTellsTheUnreadOnceAndResyncsEverySixtySeconds)
{
    EXPECT_EQ(mailbox->getState(), Mailbox::NotSynchronized);
    EXPECT_TRUE(mailbox->getMessages().empty());
    server().postMessagingMessage(own(), "chat", "O1");
    server().postMessagingMessage(own(), "chat", "O2");
    // Marking between the posts is what splits them: O1 and O2 count as read, U1 and U2 as unread.
    server().markMessagingRead(own());
    server().postMessagingMessage(own(), "chat", "U1");
    server().postMessagingMessage(own(), "chat", "U2");

    mailbox->synchronize();
    ASSERT_TRUE(settled());
    EXPECT_EQ(contents(), "O1,O2,U1,U2");
    // Four messages are held but two are told: O1 and O2 came with the backwards fetch of phase 2,
    // which the message handler does not hear of.
    EXPECT_EQ(batches, (std::vector<std::string>{"U1,U2"}));
    EXPECT_EQ(states, (std::vector<Mailbox::StateType>{Mailbox::Synchronizing, Mailbox::Synchronized}));
    const auto requests = server().cloudRequests(Route::Messaging);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/messaging/1.0/actor/u/message/unread");
    EXPECT_EQ(requests[1].target, "/messaging/1.0/actor/u/message/3") << "phase 2 starts from U1's cursor";
    EXPECT_EQ(requests[1].query, "backwards=true");

    // The second start must add nothing. Two requests were made so far, so one immediate step
    // gives 3, and a doubled one would give 4.
    mailbox->startMonitoring();
    mailbox->startMonitoring();
    // The count rises when the request reaches the server, before its answer is handled, so the
    // state is awaited as well.
    ASSERT_TRUE(
        roadtest::pumpUntil([&] { return fetches() == 3 && mailbox->getState() == Mailbox::Synchronized; }));
    // Posted after the immediate step has ended, U3 can be found by the periodic step alone.
    server().postMessagingMessage(own(), "chat", "U3");
    pumpSeconds(59);
    // The condition never holds, so this pumps for its whole limit and gives a request sent too
    // early the time to show up in the count.
    roadtest::pumpUntil([] { return false; }, 50);
    EXPECT_EQ(fetches(), 3u) << "not before 60 pumped seconds";
    // Together with the 59 seconds before, this makes 60.4 and so crosses the period.
    pumpSeconds(1.4);
    ASSERT_TRUE(roadtest::pumpUntil([&] { return batches.size() == 2; }));
    EXPECT_EQ(batches[1], "U3");
    EXPECT_EQ(contents(), "O1,O2,U1,U2,U3");
    mailbox->stopMonitoring();
    // More than a full period passes, so a timer still running would cause a fifth request.
    pumpSeconds(61);
    roadtest::pumpUntil([] { return false; }, 50);
    EXPECT_EQ(fetches(), 4u) << "stopped";
}

TEST_F(MailboxE2e, AStalledStepIsNotDoubledAndAFailedPhaseRunsAgainAlone)
{
    server().postMessagingMessage(own(), "chat", "U1");
    // The scripted answer takes the place of the fake cloud's own, so phase 1 reads an empty list
    // although U1 is posted. It is held back until releaseStalls.
    server().scriptCloudAnswers(Route::Messaging, {{200, R"({"messages":[]})", 60000, false}});
    mailbox->synchronize();
    ASSERT_TRUE(roadtest::pumpUntil([&] { return fetches() == 1; }));
    mailbox->synchronize();
    roadtest::pumpUntil([] { return false; }, 50);
    EXPECT_EQ(fetches(), 1u) << "no second fetch while one is in flight";
    EXPECT_EQ(states, (std::vector<Mailbox::StateType>{Mailbox::Synchronizing}));
    server().releaseStalls();
    // The stalled phase 1 read nothing; phase 2 then fails.
    server().scriptCloudAnswers(Route::Messaging, {{500, "{}"}});
    ASSERT_TRUE(settled());
    EXPECT_EQ(mailbox->getState(), Mailbox::NotSynchronized);
    mailbox->synchronize();
    ASSERT_TRUE(settled());
    const auto requests = server().cloudRequests(Route::Messaging);
    // The three are the stalled unread fetch, the failed phase 2 and its repetition. Had phase 1
    // run again too, there would be four.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].target, "/messaging/1.0/actor/u/message") << "phase 2 again, from the empty cursor";
    EXPECT_EQ(contents(), "U1");
    // Three calls of synchronize leave two pairs of states, as the call made during the stall
    // reports nothing.
    EXPECT_EQ(states, (std::vector<Mailbox::StateType>{Mailbox::Synchronizing, Mailbox::NotSynchronized,
                                                       Mailbox::Synchronizing, Mailbox::Synchronized}));
}

TEST_F(MailboxE2e, EachStepReportsItsOwnStatesAndARestartedMonitoringStepsAtOnce)
{
    // An empty mailbox goes through both phases too, which accounts for two of the four requests
    // counted below.
    mailbox->synchronize();
    ASSERT_TRUE(settled());
    // After Synchronized, a failed unread step and the next good one each report their two states.
    server().scriptCloudAnswers(Route::Messaging, {{500, "{}"}});
    mailbox->synchronize();
    ASSERT_TRUE(settled());
    EXPECT_EQ(mailbox->getState(), Mailbox::NotSynchronized);
    mailbox->synchronize();
    ASSERT_TRUE(settled());
    EXPECT_EQ(states, (std::vector<Mailbox::StateType>{Mailbox::Synchronizing, Mailbox::Synchronized,
                                                       Mailbox::Synchronizing, Mailbox::NotSynchronized,
                                                       Mailbox::Synchronizing, Mailbox::Synchronized}));
    ASSERT_EQ(fetches(), 4u);
    // Index 3 is the last step. Once the older messages have been read, a failure does not bring
    // phase 2 back: the next step asks for the unread again and is complete with that.
    EXPECT_EQ(server().cloudRequests(Route::Messaging)[3].target, "/messaging/1.0/actor/u/message/unread");

    // Stopping twice is stopping once; a restarted monitoring runs its step at once, not after a period.
    mailbox->startMonitoring();
    ASSERT_TRUE(
        roadtest::pumpUntil([&] { return fetches() == 5 && mailbox->getState() == Mailbox::Synchronized; }));
    mailbox->stopMonitoring();
    mailbox->stopMonitoring();
    mailbox->startMonitoring();
    ASSERT_TRUE(
        roadtest::pumpUntil([&] { return fetches() == 6 && mailbox->getState() == Mailbox::Synchronized; }));
    mailbox->stopMonitoring();
    // The stopped timers' firings reach no one; let them pass so no later test finds them queued.
    pumpSeconds(61);
    EXPECT_EQ(fetches(), 6u);

    // An empty handler ends the notifications.
    mailbox->setHandler(Mailbox::StateHandler());
    states.clear();
    mailbox->synchronize();
    // With no handler to record anything, the seventh request is the proof that a step ran;
    // otherwise the empty list of states would show nothing.
    ASSERT_TRUE(roadtest::pumpUntil([&] { return fetches() == 7; }));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(states.empty());

    // An empty account id is the caller's own actor.
    bool done = false;
    // Both callbacks end the wait, because the path of the request is what is checked here and not
    // its result.
    mailbox->send("", "note", [&] { done = true; }, [&](Mailbox::ErrorCode) { done = true; });
    ASSERT_TRUE(roadtest::pumpUntil([&] { return done; }));
    EXPECT_EQ(server().cloudRequests(Route::Messaging).back().target, "/messaging/1.0/actor/u/message");
}

TEST_F(MailboxE2e, EraseRemovesTheCopyNearerTheEndAndSendReportsMappedCodes)
{
    // The messages built here differ in content alone. Cursor and id are the same, so the mailbox
    // comes to hold two copies under the id "dup".
    const auto envelope = [](const std::string& content)
    {
        return R"({"messages":[{"cursor":"1","message":{"class":"c","content":")" + content +
               R"(","from":"f","id":"dup"}}]})";
    };
    // The answers are used up in order: the unread fetch gets "new", the backwards fetch gets
    // "old", and the two erase calls get the empty objects.
    server().scriptCloudAnswers(Route::Messaging,
                                {{200, envelope("new")}, {200, envelope("old")}, {200, "{}"}, {200, "{}"}});
    mailbox->synchronize();
    ASSERT_TRUE(settled());
    ASSERT_EQ(contents(), "old,new");
    bool erased = false;
    mailbox->erase("dup", [&] { erased = true; }, {});
    ASSERT_TRUE(roadtest::pumpUntil([&] { return erased; }));
    EXPECT_EQ(contents(), "old") << "the copy nearer the end goes";
    erased = false;
    mailbox->erase("not-here", [&] { erased = true; }, {});
    ASSERT_TRUE(roadtest::pumpUntil([&] { return erased; })) << "an id not held locally is still deleted";
    EXPECT_EQ(contents(), "old");
    std::optional<int> failure;
    // Nothing is pumped before the check, so the error callback for an empty id must run inside
    // the call itself.
    mailbox->erase("", {}, [&](Mailbox::ErrorCode c) { failure = int(c); });
    EXPECT_EQ(failure, std::optional<int>(Mailbox::InvalidRequest));

    struct Case
    {
        testserver::TestServer::CloudAnswer answer;
        std::optional<int> failure;
    };
    for (const Case& c :
         {Case{{202, R"({"id":"x"})"}, std::nullopt}, Case{{403, "{}"}, int(Mailbox::PermissionDenied)},
          Case{{400, "{}"}, int(Mailbox::InvalidRequest)}, Case{{500, "{}"}, int(Mailbox::RequestFailed)}})
    {
        server().scriptCloudAnswers(Route::Messaging, {c.answer});
        bool done = false;
        // This stays empty when the send succeeds, so one comparison covers both the expected code
        // and the expected absence of one.
        std::optional<int> code;
        mailbox->send(
            "friend", "hello", [&] { done = true; },
            [&](Mailbox::ErrorCode e)
            {
                code = int(e);
                done = true;
            });
        ASSERT_TRUE(roadtest::pumpUntil([&] { return done; }));
        EXPECT_EQ(code, c.failure) << c.answer.status;
    }
    EXPECT_EQ(server().cloudRequests(Route::Messaging).back().target,
              "/messaging/1.0/actor/u-friend/message");
    EXPECT_THROW(mailbox->send("friend", "", {}, {}), hxn::Exception);
    EXPECT_EQ(Mailbox::toErrorCode(0), Mailbox::InvalidRequest);
    EXPECT_EQ(Mailbox::toErrorCode(4), Mailbox::RequestFailed);
    EXPECT_EQ(Mailbox::toErrorCode(7), Mailbox::OtherError);
}

} // namespace
