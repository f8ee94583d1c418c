// The messaging service against the fake cloud over HTTPS: 410 redirects followed with the new node (ten
// sends at most), hostile redirects refused, batched tell and ask matched with their ids, fetch answers
// 204 and 205, hostile success answers and encoded path segments.
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/messaging/Messaging.h"
#include "Nimbrel/source/session/LocalStorage.h"
#include "Nimbrel/source/session/Session.h"
#include "Nimbrel/source/tests/CloudSessionTest.h"
#include "Vortel/modules/lang/Uptime.h"
#include "Vortel/modules/util/Json.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

using hxn::Message;
using hxn::Messaging;
using Actor = Messaging::ActorHandle;
using Route = testserver::TestServer::CloudRoute;

// Pumps with the uptime moved on, so that the one-second redirect delays pass at once.
template <class Condition> bool pumpFast(Condition condition, int limitMs = roadtest::kLimitMs)
{
    // The uptime moves on 100 ms with each check of the condition, so a redirect delay of one
    // second is over after about ten checks. The condition must therefore tolerate being evaluated
    // many times.
    return roadtest::pumpUntil(
        [&]
        {
            lang::advanceUptime(100);
            return bool(condition());
        },
        limitMs);
}

// Collects what a request reported. While neither ok nor error is set, the request is pending, and
// a test can also check that it stays so.
struct Outcome
{
    std::optional<int> error;
    bool ok = false;
    std::vector<Message> messages;
    bool done() const { return ok || error; }
    Messaging::ErrorCallback failure()
    {
        // The callback keeps a pointer to this object, so the Outcome must stay in place until the
        // request has reported or the service is gone.
        return [this](Messaging::ErrorCode code) { error = int(code); };
    }
};

// Tests call the service directly and pump until an Outcome is done. The script of the fake cloud
// decides the answers where a test needs a particular one; otherwise the fake cloud answers from
// its own stored messages and actors.
class MessagingE2e : public roadtest::CloudSessionTest
{
protected:
    void SetUp() override
    {
        CloudSessionTest::SetUp();
        if (session)
            messaging = std::make_unique<Messaging>(session, "messaging");
    }
    void TearDown() override
    {
        // The service is destroyed first, so none of its requests is pending while the answers are
        // written out and the base fixture is torn down.
        messaging.reset();
        // The fake cloud's answers seed the reply readers' fuzz corpus (the 100,000-message one is too big).
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The exclusion goes by the name of the test, so renaming
        // AHundredThousandMessagesInOneFetch means changing this text too.
        if (name.find("HundredThousand") == std::string::npos)
            roadtest::writeAnswerCorpus(server().answers("/messaging/"), "messaging_json", name);
        CloudSessionTest::TearDown();
    }
    std::string own() const { return "u-" + session->getAccountId(); }
    std::vector<testserver::Request> sent() const { return server().cloudRequests(Route::Messaging); }
    // Turns the asynchronous fetch into a blocking one. If the limit passes, the expectation fails
    // here and the returned Outcome is not done.
    Outcome fetch(const Actor& actor, const std::string& cursor = "", uint32_t amount = 0,
                  int limitMs = roadtest::kLimitMs)
    {
        Outcome o;
        messaging->fetch(
            actor, cursor, Messaging::Forward, amount,
            [&](const std::vector<Message>& m)
            {
                o.messages = m;
                o.ok = true;
            },
            o.failure());
        EXPECT_TRUE(pumpFast([&] { return o.done(); }, limitMs));
        return o;
    }
    // Opens the storage anew for each call and so reads what is stored at that moment. An empty
    // string means that nothing has been stored.
    static std::string nodeCache() { return hxn::LocalStorage("corvane_messaging_").getData(); }

    std::unique_ptr<Messaging> messaging;
};

TEST_F(MessagingE2e, ARedirectIsFollowedWithTheNewNodeKey)
{
    // The fake cloud places the actor on nodeA while the cache is still empty, so the first
    // request names "_index", is answered 410, and is sent again with the node from that answer.
    server().setMessagingActorNode(own(), "nodeA");
    server().postMessagingMessage(own(), "chat", "hello");
    const Outcome o = fetch(Actor("u"));
    ASSERT_TRUE(o.ok) << o.error.value_or(-1);
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_EQ(o.messages[0].getContent(), "hello");
    const auto requests = sent();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("Node-Key"), "_index");
    EXPECT_EQ(requests[1].header("Node-Key"), "nodeA");
    // The key is the actor as the caller named it, "u", and not the full "u-" form with the
    // account id that the server uses.
    EXPECT_EQ(nodeCache(), R"({"nodes":{"u":"nodeA"}})");
    // A remembered node costs one request, from 2 to 3. Had it been forgotten, the redirect would
    // be repeated and the count would be 4.
    ASSERT_TRUE(fetch(Actor("u")).ok);
    EXPECT_EQ(sent().size(), 3u) << "the node is known now";
}

TEST_F(MessagingE2e, AtMostTenSendsWhenEveryAnswerRedirects)
{
    // Twelve answers are more than the service may use, so it is the limit that ends the sending
    // and not the end of the script. The first send and nine resends make ten.
    server().scriptCloudAnswers(Route::Messaging, std::vector<testserver::TestServer::CloudAnswer>(
                                                      12, {410, R"({"node":"elsewhere"})"}));
    const Outcome o = fetch(Actor("u"));
    EXPECT_EQ(o.error, std::optional<int>(Messaging::RequestFailed));
    EXPECT_EQ(sent().size(), 10u);
}

// Destroyed while a redirect waits for its resend: the service goes at once (letting go of the session),
// the resend is not sent, and nothing is reported, as for every request of a destroyed service.
TEST_F(MessagingE2e, ARedirectPendingWhenTheServiceIsDestroyedIsNotSent)
{
    server().scriptCloudAnswers(Route::Messaging, {{410, R"({"node":"nodeA"})"}});
    Outcome o;
    messaging->fetch(
        Actor("u"), "", Messaging::Forward, 0, [&](const std::vector<Message>&) { o.ok = true; },
        o.failure());
    // Plain pumpUntil is used because pumpFast would move the uptime on and let the resend go
    // before the service is destroyed.
    ASSERT_TRUE(roadtest::pumpUntil([] { return nodeCache() == R"({"nodes":{"u":"nodeA"}})"; }));
    // The redirect is stored just before its resend is queued: let the answer's handling end first.
    roadtest::pumpUntil([] { return false; }, 200);
    ASSERT_EQ(sent().size(), 1u);

    // The count is compared with its earlier value since others hold the session as well. A drop
    // of exactly one means that the waiting resend keeps no share of its own.
    const long holders = session.use_count();
    messaging.reset();
    EXPECT_EQ(session.use_count(), holders - 1) << "the destroyed service still holds the session";

    int pumps = 0;
    pumpFast([&] { return ++pumps == 30; }); // three seconds of uptime
    // The uptime is past the resend delay by now; this further pumping gives a request that did go
    // out the time to reach the server.
    roadtest::pumpUntil([] { return false; }, 300);
    EXPECT_EQ(sent().size(), 1u) << "the resend went out";
    EXPECT_FALSE(o.done());
}

TEST_F(MessagingE2e, TheNodeCacheKeepsWhatItDoesNotOwnAndReadsOnlyStringEntries)
{
    // Each case starts from a given cache text, is redirected once to nodeA, and then compares
    // both Node-Key headers and the cache text left behind.
    struct Case
    {
        const char* name;
        const char* before;
        Actor actor;
        const char* firstNode;  // the header of the first send
        const char* secondNode; // the header of the resend after the redirect to nodeA
        const char* after;      // the cache once the redirect is stored
    };
    // A cache that is not a JSON object is left as it is, so the resend names "_index" again
    // despite the redirect. In an object just the actor's entry is replaced, or the whole of
    // "nodes" where that is no object, and other members such as "keep" stay. Type "u" and id "42"
    // make the key "u42", without the dash used in paths.
    const Case cases[] = {
        {"an entry that is a number", R"({"keep":1,"nodes":{"u":5}})", Actor("u"), "_index", "nodeA",
         R"({"keep":1,"nodes":{"u":"nodeA"}})"},
        {"an array", "[1,2]", Actor("u"), "_index", "_index", "[1,2]"},
        {"not JSON", "{nodes", Actor("u"), "_index", "_index", "{nodes"},
        {"no nodes", R"({"keep":"x"})", Actor("u"), "_index", "nodeA",
         R"({"keep":"x","nodes":{"u":"nodeA"}})"},
        {"nodes of another type", R"({"nodes":[1]})", Actor("u"), "_index", "nodeA",
         R"({"nodes":{"u":"nodeA"}})"},
        {"type and id make the key", R"({"nodes":{"u42":"old","v9":"other"}})", Actor("u", "42"), "old",
         "nodeA", R"({"nodes":{"u42":"nodeA","v9":"other"}})"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            // The inner block ends the life of this storage object before the fetch, so the
            // service works from the saved text.
            hxn::LocalStorage cache("corvane_messaging_");
            cache.setData(c.before);
            cache.save();
        }
        // The server keeps its requests across the cases, so the checks count from here instead of
        // from zero.
        const size_t before = sent().size();
        // The second answer is given whatever node the resend names, which lets the cases without
        // a usable cache succeed too.
        server().scriptCloudAnswers(Route::Messaging,
                                    {{410, R"({"node":"nodeA"})"}, {200, R"({"messages":[]})"}});
        const Outcome o = fetch(c.actor);
        EXPECT_TRUE(o.ok) << o.error.value_or(-1);
        const auto requests = sent();
        ASSERT_EQ(requests.size(), before + 2);
        EXPECT_EQ(requests[before].header("Node-Key"), c.firstNode);
        EXPECT_EQ(requests[before + 1].header("Node-Key"), c.secondNode);
        EXPECT_EQ(nodeCache(), c.after);
    }
}

TEST_F(MessagingE2e, AnInjectedOrUnreadableNodeIsRefused)
{
    // The recorder is in place before the first case, so the checks after the loop see the log of
    // all of them.
    roadtest::LogRecorder log;
    struct Case
    {
        const char* name;
        std::string body;
    };
    // The strings are raw, so the escapes reach the JSON reader untouched and are decoded there:
    // the first node really contains a line break, and the second a control character.
    const Case cases[] = {
        {"header injection", R"({"node":"\r\nX: y"})"},
        {"control byte", R"({"node":"a\u0001b"})"},
        {"64 KiB node", R"({"node":")" + std::string(65536, 'n') + R"("})"},
        {"not JSON", "<html>gone</html>"},
        {"node a number", R"({"node":5})"},
        {"no node", "{}"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const size_t before = sent().size();
        server().scriptCloudAnswers(Route::Messaging, {{410, c.body}});
        const Outcome o = fetch(Actor("u"));
        // A refused redirect is reported as InvalidRequest, whereas running out of resends gives
        // RequestFailed.
        EXPECT_EQ(o.error, std::optional<int>(Messaging::InvalidRequest));
        EXPECT_EQ(sent().size(), before + 1) << "no retry";
        // The cache must stay empty for the next case as well, since a stored node would be sent
        // as its Node-Key.
        EXPECT_EQ(nodeCache(), "") << "nothing stored";
    }
    EXPECT_TRUE(log.has("Messaging", "Error! Failed to save actor url!")) << "the unreadable answers say so";
    // The refused text may not be quoted in the log, where its line break would begin a line of
    // its own.
    for (const auto& entry : log.entries())
        EXPECT_EQ(entry.message.find("X: y"), std::string::npos) << entry.message;
}

TEST_F(MessagingE2e, BatchedTellAndAskMatchTheirIdsInOrder)
{
    // None of these contents has an id. The service writes the ids from the answer into the
    // caller's messages, so the vector has to live until the callback.
    std::vector<Message> told = {Message(R"({"class":"a","n":1})"), Message(R"({"class":"b","n":2})"),
                                 Message(R"({"class":"c","n":3})")};
    Outcome t;
    // Comparing the addresses shows that the callback receives the caller's own vector and not a
    // copy.
    messaging->tell(
        Actor("u"), &told, [&](std::vector<Message>& m) { t.ok = &m == &told; }, t.failure());
    ASSERT_TRUE(pumpFast([&] { return t.done(); }));
    ASSERT_TRUE(t.ok) << t.error.value_or(-1);
    const auto stored = server().messagingMessages(own());
    ASSERT_EQ(stored.size(), 3u);
    // The stored messages are in the order of the batch, so equal ids at equal positions prove
    // that the answer was matched in order.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(util::JSON::parse(stored[i]).at("id").getString(), told[i].getId()) << i;

    std::vector<Message> asked = {Message(R"({"q":"one two"})"), Message(R"({"q":"three"})")};
    std::vector<Message> replies;
    std::vector<std::string> order;
    Outcome a;
    // A batched ask has two success callbacks: the first says that the messages have their ids,
    // the second brings the replies. The Outcome is marked ok in the second, so the pump waits for
    // both.
    messaging->ask(
        Actor("u"), &asked, [&](std::vector<Message>&) { order.push_back("sent"); },
        [&](const std::vector<Message>& r)
        {
            order.push_back("replies");
            replies = r;
            a.ok = true;
        },
        a.failure());
    ASSERT_TRUE(pumpFast([&] { return a.done(); }));
    ASSERT_TRUE(a.ok) << a.error.value_or(-1);
    EXPECT_EQ(order, (std::vector<std::string>{"sent", "replies"}));
    ASSERT_EQ(replies.size(), 2u);
    // The fake cloud forms the id of a reply from the id of its question, so this shows which
    // question a reply belongs to.
    EXPECT_EQ(replies[0].getId(), "r-" + asked[0].getId());
    EXPECT_EQ(replies[0].getContent(), R"({"q":"onetwo"})") << "white space is gone, inside strings too";
    EXPECT_EQ(replies[1].getId(), "r-" + asked[1].getId());
    EXPECT_EQ(sent().back().query, "wait=true");

    Message single("ping");
    std::optional<Message> reply;
    // The record still holds the two entries of the batch, which would spoil the comparison for
    // the single ask.
    order.clear();
    Outcome s;
    messaging->ask(
        Actor("u"), &single, [&](Message&) { order.push_back("sent"); },
        [&](const Message& r)
        {
            order.push_back("reply");
            reply = r;
            s.ok = true;
        },
        s.failure());
    ASSERT_TRUE(pumpFast([&] { return s.done(); }));
    EXPECT_EQ(order, (std::vector<std::string>{"sent", "reply"}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->getContent(), "ping");
    EXPECT_FALSE(single.getId().empty());
}

TEST_F(MessagingE2e, FetchAnswers204And205AndActorsAnswer201And205)
{
    const Outcome none = fetch(Actor("u"));
    EXPECT_TRUE(none.ok);
    EXPECT_TRUE(none.messages.empty()) << "204 gives an empty list";
    // A cursor unknown to the server is answered 205, which is reported as the error ResetContent.
    // It must not look like the empty list that 204 gives.
    const Outcome reset = fetch(Actor("u"), "bogus");
    EXPECT_EQ(reset.error, std::optional<int>(Messaging::ResetContent));

    std::optional<Actor> created;
    Outcome c;
    messaging->createActor(
        "room", {}, "",
        [&](const Actor& a)
        {
            created = a;
            c.ok = true;
        },
        c.failure());
    ASSERT_TRUE(pumpFast([&] { return c.done(); }));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->getType(), "room");
    EXPECT_FALSE(created->getId().empty());
    Outcome d;
    // Deletes the actor just created, with the id that the server chose, so the 201 and the 205
    // both come from the fake cloud itself.
    messaging->deleteActor(
        *created, [&](const Actor&) { d.ok = true; }, d.failure());
    ASSERT_TRUE(pumpFast([&] { return d.done(); }));
    EXPECT_TRUE(d.ok);

    // Both are success statuses in HTTP, and still they have to fail here.
    server().scriptCloudAnswers(Route::Messaging, {{200, "{}"}, {204, ""}});
    for (int i = 0; i < 2; ++i)
    {
        Outcome e;
        messaging->deleteActor(
            Actor("room", "x"), [&](const Actor&) { e.ok = true; }, e.failure());
        ASSERT_TRUE(pumpFast([&] { return e.done(); }));
        EXPECT_EQ(e.error, std::optional<int>(Messaging::RequestFailed)) << "deleteActor takes 205 alone";
    }
}

TEST_F(MessagingE2e, FailedStatusesMapToTheirCodes)
{
    struct Case
    {
        testserver::TestServer::CloudAnswer answer;
        int error;
    };
    // Of these statuses 400 and 403 have codes of their own, while 404 and 500 share
    // RequestFailed. The last case shows that status 200 alone does not make a success.
    for (const Case& c :
         {Case{{400, "{}"}, Messaging::InvalidRequest}, Case{{403, "{}"}, Messaging::PermissionDenied},
          Case{{404, "{}"}, Messaging::RequestFailed}, Case{{500, "{}"}, Messaging::RequestFailed},
          Case{{200, "", 0, true}, Messaging::RequestFailed}})
    {
        server().scriptCloudAnswers(Route::Messaging, {c.answer});
        Outcome o;
        messaging->queryActor(
            Actor("u"), [&](const Messaging::ActorInfo&) { o.ok = true; }, o.failure());
        ASSERT_TRUE(pumpFast([&] { return o.done(); }));
        EXPECT_EQ(o.error, std::optional<int>(c.error)) << c.answer.status;
    }
    // The body is one that names an id, so that the status is the reason for the refusal.
    server().scriptCloudAnswers(Route::Messaging, {{200, R"({"id":"17"})"}});
    Outcome created;
    messaging->createActor(
        "u", {}, "", [&](const Actor&) { created.ok = true; }, created.failure());
    ASSERT_TRUE(pumpFast([&] { return created.done(); }));
    EXPECT_EQ(created.error, std::optional<int>(Messaging::RequestFailed)) << "createActor takes 201 alone";
}

TEST_F(MessagingE2e, HostileSuccessAnswersAreFailedRequests)
{
    // The flag selects the operation, ask or tell, that the scripted answer belongs to.
    struct Case
    {
        const char* name;
        testserver::TestServer::CloudAnswer answer;
        bool ask;
    };
    // Two messages are sent in each case, so one id is one too few and three replies are one too
    // many. The answer to a batch is a run of JSON objects one after another, with no array around
    // them and no commas.
    const Case cases[] = {
        {"fewer ids than messages", {202, R"({"id":"only"})"}, false},
        {"ids not JSON", {202, "{oops}"}, false},
        {"more replies than asks",
         {200, R"({"id":"1","response":{"class":"c","id":"r","from":"f"}})"
               R"({"id":"2","response":{"class":"c","id":"r","from":"f"}})"
               R"({"id":"3","response":{"class":"c","id":"r","from":"f"}})"},
         true},
        {"reply without from", {200, R"({"id":"1","response":{"class":"c","id":"r"}})"}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        server().scriptCloudAnswers(Route::Messaging, {c.answer});
        std::vector<Message> messages = {Message("{}"), Message("{}")};
        Outcome o;
        // Each success callback sets ok, the "sent" one of ask included. As ok must stay false, a
        // bad reply has to be found before the caller is told that the messages were sent.
        if (c.ask)
            messaging->ask(
                Actor("u"), &messages, [&](std::vector<Message>&) { o.ok = true; },
                [&](const std::vector<Message>&) { o.ok = true; }, o.failure());
        else
            messaging->tell(
                Actor("u"), &messages, [&](std::vector<Message>&) { o.ok = true; }, o.failure());
        ASSERT_TRUE(pumpFast([&] { return o.done(); }));
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.error, std::optional<int>(Messaging::RequestFailed));
    }
    // Here "messages" is an object where a list belongs. It must be an error and not pass for an
    // empty list.
    server().scriptCloudAnswers(Route::Messaging, {{200, R"({"messages":{}})"}});
    EXPECT_EQ(fetch(Actor("u")).error, std::optional<int>(Messaging::RequestFailed));

    // A batch answer keyed by an actor of 2 bytes.
    server().scriptCloudAnswers(Route::Messaging, {{200, R"({"batch":{"u-":{"messages":[]}}})"}});
    Outcome many;
    // The key "u-" has a type and a dash but no id after them. One such key fails the complete
    // request, and no partial list is delivered.
    messaging->fetchMany(
        {Messaging::FetchRequest(Actor("u"), "", Messaging::Forward, 0)},
        [&](const std::vector<Messaging::FetchResponse>&) { many.ok = true; }, many.failure());
    ASSERT_TRUE(pumpFast([&] { return many.done(); }));
    EXPECT_FALSE(many.ok);
    EXPECT_EQ(many.error, std::optional<int>(Messaging::RequestFailed));
}

TEST_F(MessagingE2e, AHundredThousandMessagesInOneFetch)
{
    // The messages have the cursors 0 to 99999 and the ids m0 to m99999, and the comma is left out
    // before the first one.
    std::string body = R"({"messages":[)";
    for (int i = 0; i < 100000; ++i)
        body += std::string(i ? "," : "") + R"({"cursor":")" + std::to_string(i) +
                R"(","message":{"class":"c","from":"f","id":"m)" + std::to_string(i) + R"("}})";
    body += "]}";
    server().scriptCloudAnswers(Route::Messaging, {{200, body}});
    // The test server compresses the 8 MB answer before sending it, which takes most of the time (15 s
    // in the sanitized tree on a loaded machine): the wait is longer than the others'.
    const Outcome o = fetch(Actor("u"), "", 0, 90000);
    ASSERT_TRUE(o.ok);
    ASSERT_EQ(o.messages.size(), 100000u);
    // The size and the last id together show that the list was neither cut short nor put in
    // another order at its end.
    EXPECT_EQ(o.messages.back().getId(), "m99999");
}

TEST_F(MessagingE2e, ActorIdsAndCursorsTravelAsEncodedSegments)
{
    server().scriptCloudAnswers(Route::Messaging, {{204, ""}});
    fetch(Actor("room", "a b/c"), "c 1", 20);
    ASSERT_EQ(sent().size(), 1u);
    // The space becomes %20 and the slash %2F. Unencoded, the slash in the id would split it into
    // two path segments and address something else.
    EXPECT_EQ(sent()[0].target, "/messaging/1.0/actor/room-a%20b%2Fc/message/c%201");
    EXPECT_EQ(sent()[0].query, "amount=20");
}

TEST_F(MessagingE2e, EachOperationSendsItsMethodPathQueryHeaderAndBody)
{
    // Runs one operation to its end. The Outcome is handed over by reference and lives here until
    // it is done, because the callbacks write into it.
    const auto outcome = [](std::function<void(Outcome&)> start)
    {
        Outcome o;
        start(o);
        EXPECT_TRUE(pumpFast([&] { return o.done(); }));
        return o;
    };
    // The answer is scripted, so a case depends on nothing the fake cloud has stored. An empty
    // error means that the operation must succeed.
    struct Case
    {
        const char* name;
        testserver::TestServer::CloudAnswer answer;
        std::function<void(Outcome&)> start;
        const char* method;
        const char* target;
        const char* query;
        bool nodeKey;
        const char* body; // nullptr: not compared
        std::optional<int> error;
    };
    // This is declared ahead of the table because the lambdas capture by reference and use it when
    // the loop calls them.
    Messaging::ActorPermissions readers;
    readers.setPermission("b", Messaging::ActorPermissions::Read);
    const Case cases[] = {
        {"fetch without cursor, amount or direction",
         {204, ""},
         [&](Outcome& o)
         {
             // Empty or default arguments leave no trace: no cursor segment in the path, and no
             // amount or direction in the query.
             messaging->fetch(
                 Actor("u"), "", Messaging::Forward, 0, [&](const std::vector<Message>&) { o.ok = true; },
                 o.failure());
         },
         "GET",
         "/messaging/1.0/actor/u/message",
         "",
         true,
         nullptr,
         std::nullopt},
        {"fetch backwards from a cursor",
         {204, ""},
         [&](Outcome& o)
         {
             // The cursor becomes the last path segment, while amount and direction go into the
             // query in that order.
             messaging->fetch(
                 Actor("u"), "c1", Messaging::Backward, 20, [&](const std::vector<Message>&) { o.ok = true; },
                 o.failure());
         },
         "GET",
         "/messaging/1.0/actor/u/message/c1",
         "amount=20&backwards=true",
         true,
         nullptr,
         std::nullopt},
        {"fetchMany names no node",
         {200, R"({"batch":{}})"},
         [&](Outcome& o)
         {
             // In the batch body the direction is written out even when it is forward, unlike in
             // the query of a single fetch. The empty cursor and the amount of zero are left out.
             messaging->fetchMany(
                 {Messaging::FetchRequest(Actor("u"), "", Messaging::Forward, 0)},
                 [&](const std::vector<Messaging::FetchResponse>&) { o.ok = true; }, o.failure());
         },
         "POST",
         "/messaging/1.0/batch/message",
         "",
         false,
         R"({"requests":[{"actor":"u","backwards":false}]})",
         std::nullopt},
        {"deleteMessage",
         {200, ""},
         [&](Outcome& o)
         {
             messaging->deleteMessage(
                 Actor("u"), "m1", [&] { o.ok = true; }, o.failure());
         },
         "DELETE",
         "/messaging/1.0/actor/u/message",
         "id=m1",
         true,
         nullptr,
         std::nullopt},
        {"deleteMessage answered 400",
         {400, "{}"},
         [&](Outcome& o)
         {
             messaging->deleteMessage(
                 Actor("u"), "m1", [&] { o.ok = true; }, o.failure());
         },
         "DELETE",
         "/messaging/1.0/actor/u/message",
         "id=m1",
         true,
         nullptr,
         int(Messaging::InvalidRequest)},
        {"modifyActorPermissions",
         {200, ""},
         [&](Outcome& o)
         {
             // An empty cursor argument is sent as "0", and the Read permission travels as the
             // attribute "r".
             messaging->modifyActorPermissions(
                 Actor("u", "a"), readers, "", [&] { o.ok = true; }, o.failure());
         },
         "POST",
         "/messaging/1.0/actor/u-a/modify",
         "",
         true,
         R"({"cursor":"0","permissions":[{"accountId":"b","attributes":"r"}]})",
         std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        server().scriptCloudAnswers(Route::Messaging, {c.answer});
        const size_t before = sent().size();
        const Outcome o = outcome(c.start);
        EXPECT_EQ(o.error, c.error);
        // Exactly one of the two must have happened: a success where no error is expected, and no
        // success beside an error.
        EXPECT_EQ(o.ok, !c.error.has_value());
        const auto requests = sent();
        ASSERT_EQ(requests.size(), before + 1);
        const testserver::Request& r = requests.back();
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.target, c.target);
        EXPECT_EQ(r.query, c.query);
        EXPECT_EQ(r.hasHeader("Node-Key"), c.nodeKey);
        // Cases without a body of interest hold a null pointer here, which must not reach the
        // comparison.
        if (c.body)
        {
            EXPECT_EQ(r.body, c.body);
        }
    }

    // A tell without onSent is sent all the same; the message keeps its id and nothing is called.
    Message note("note");
    server().scriptCloudAnswers(Route::Messaging, {{202, R"({"id":"given"})"}});
    const size_t before = sent().size();
    Outcome silent;
    messaging->tell(Actor("u"), &note, {}, silent.failure());
    // No callback will come, so the arrival of the request is awaited instead. The pumping after
    // it leaves time for the answer to be handled.
    ASSERT_TRUE(pumpFast([&] { return sent().size() == before + 1; }));
    roadtest::pumpUntil([] { return false; }, 200);
    // Content that is not JSON goes out unchanged, with the content type text/plain.
    EXPECT_EQ(sent().back().body, "note");
    EXPECT_EQ(sent().back().header("Content-type"), "text/plain");
    // The answer offered the id "given", but without onSent it is not written into the message.
    EXPECT_TRUE(note.getId().empty());
    EXPECT_FALSE(silent.done());
}

TEST_F(MessagingE2e, RefusedArgumentsSendNothing)
{
    std::vector<Message> empty;
    // Each call passes an argument that the service refuses, among them an empty type, an actor
    // without an id for deleteActor, a null message, and empty lists. The success callbacks are
    // left empty, as none may be needed.
    const std::vector<std::function<void(Outcome&)>> calls = {
        [&](Outcome& o) { messaging->createActor("", {}, "", {}, o.failure()); },
        [&](Outcome& o) { messaging->deleteActor(Actor("u"), {}, o.failure()); },
        [&](Outcome& o) { messaging->tell(Actor("u"), static_cast<Message*>(nullptr), {}, o.failure()); },
        [&](Outcome& o) { messaging->tell(Actor("u"), &empty, {}, o.failure()); },
        [&](Outcome& o) { messaging->fetchMany({}, {}, o.failure()); },
        [&](Outcome& o) { messaging->deleteMessage(Actor("u"), "", {}, o.failure()); },
    };
    for (const auto& call : calls)
    {
        Outcome o;
        call(o);
        // The error arrives during a later pump, so the caller's code after the call runs before
        // its callback, even for arguments that can be refused at once.
        EXPECT_FALSE(o.done()) << "never inside the call";
        ASSERT_TRUE(pumpFast([&] { return o.done(); }));
        EXPECT_EQ(o.error, std::optional<int>(Messaging::InvalidRequest));
    }
    // Checked after the loop, so that a request sent late by an earlier call would be counted too.
    EXPECT_TRUE(sent().empty());
    // The constructor takes no error callback, so an empty service name is reported by an
    // exception.
    try
    {
        Messaging bad(session, "");
        FAIL() << "constructed";
    }
    catch (const hxn::Exception& e)
    {
        EXPECT_EQ(std::string(e.what()), "Messaging::Messaging: Invalid 'serviceName' argument.");
    }
}

} // namespace
