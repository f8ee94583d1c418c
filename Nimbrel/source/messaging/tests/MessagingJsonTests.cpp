// The messaging records and the readers and writers of the messaging service's JSON documents.
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/messaging/MessagingJsonParser.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

using hxn::Message;
using hxn::Messaging;
using hxn::MessagingJsonParser;
using Permissions = Messaging::ActorPermissions;

// The message and code of the hxn::Exception the call raises; code 0 when it raises none.
std::pair<std::string, int> raised(const std::function<void()>& call)
{
    // Only hxn::Exception is turned into a pair; an exception of another type escapes to
    // GoogleTest and fails the test that made the call.
    try
    {
        call();
    }
    catch (const hxn::Exception& e)
    {
        return {e.what(), e.getErrorCode()};
    }
    return {"", 0};
}

// Raised with code -1 by some readers and -2 by others, so the text alone does not tell the cases
// apart and the tests compare the code too.
const char* const kMalformed = "MessagingJsonParser: Malformed JSON response.";

// The members go in as raw text without their outer braces, and the cursor stands beside the
// message, not inside it: "id":"m1" gives {"cursor":"c1","message":{"id":"m1"}}. Nothing is
// escaped, so a quote in either argument has to arrive already escaped.
std::string envelope(const std::string& messageMembers, const std::string& cursor = "c1")
{
    return R"({"cursor":")" + cursor + R"(","message":{)" + messageMembers + "}}";
}

TEST(MessagingRecords, ChecksTheirArgumentsAndKeepTheFirstPermission)
{
    EXPECT_EQ(raised([] { Message(""); }),
              std::make_pair(std::string("Message::Message: Invalid 'content' argument."), -1));
    // A message built from content alone has timestamp 0, and asking for a metadata key it lacks
    // gives an empty text, not an exception.
    const Message m("{}");
    EXPECT_EQ(m.getContent(), "{}");
    EXPECT_EQ(m.getTimestamp(), 0u);
    EXPECT_EQ(m.getMetadata("absent"), "");
    Permissions p;
    p.setPermission("a", Permissions::Read);
    // The second call for "a" neither raises nor replaces Read with Write; changing a permission
    // takes a removePermission first.
    p.setPermission("a", Permissions::Write);
    EXPECT_EQ(p.getPermissions().at("a"), Permissions::Read) << "an entry present keeps its permission";
    // Removing an account that has no entry is a quiet no-op: an exception here would end the
    // test. Only the empty account id is refused, further down.
    p.removePermission("absent");
    p.removePermission("a");
    EXPECT_TRUE(p.getPermissions().empty());
    EXPECT_EQ(raised([&] { p.setPermission("", Permissions::Read); }).first,
              "ActorPermission::setPermission: Invalid 'accountId' parameter.");
    // The account id is valid here, so the permission value itself is what gets refused; -1 and 4
    // are both out of range.
    EXPECT_EQ(raised([&] { p.setPermission("b", Permissions::Permission(-1)); }).first,
              "ActorPermission::setPermission: Invalid 'permissions' parameter.");
    EXPECT_EQ(raised([&] { p.setPermission("b", Permissions::Permission(4)); }).second, -1);
    EXPECT_EQ(raised([&] { p.removePermission(""); }).first,
              "ActorPermission::removePermission: Invalid 'accountId' parameter.");
    // The dash appears only when there is an id. The same text names an actor in the fetch
    // requests and keys the replies of a batch.
    EXPECT_EQ(Messaging::ActorHandle("u").actorText(), "u");
    EXPECT_EQ(Messaging::ActorHandle("u", "acc").actorText(), "u-acc");
}

TEST(MessagingJson, EnvelopesReadTheirFieldsAndMetadata)
{
    const Message m = MessagingJsonParser::parseMessage(
        envelope(R"("class":"chat","id":"m1","from":"u-a","sender":"s","content":"hi","timestamp":1999,)"
                 R"("extra":"text","n":3,"list":[1,"x"])"));
    EXPECT_EQ(m.getClass(), "chat");
    EXPECT_EQ(m.getId(), "m1");
    EXPECT_EQ(m.getCursor(), "c1");
    EXPECT_EQ(m.getSender(), "s");
    EXPECT_EQ(m.getContent(), "hi");
    // The document's 1999 is divided by 1000 and cut, not rounded, so 1 is expected and not 2.
    EXPECT_EQ(m.getTimestamp(), 1u);
    // Members the reader has no field for become metadata, all as text: a string loses its quotes,
    // while other values keep their JSON form, so 3 becomes "3" and the list stays [1,"x"].
    EXPECT_EQ(m.getMetadata(), (Message::Metadata{{"extra", "text"}, {"list", R"([1,"x"])"}, {"n", "3"}}));
    struct Case
    {
        const char* members;
        uint64_t timestamp;
        const char* content;
        const char* sender;
    };
    // A known member of the wrong type is skipped, leaving the field at its default: the number 5
    // does not become the content "5", and a null sender reads as empty without disturbing the
    // content beside it.
    for (const Case& c : {Case{R"("timestamp":2000)", 2, "", ""}, Case{R"("content":5)", 0, "", ""},
                          Case{R"("sender":null,"content":"x")", 0, "x", ""}})
    {
        // The fixed members end in a comma, so each case must supply at least one member and no
        // comma of its own at either end.
        const Message r = MessagingJsonParser::parseMessage(
            envelope(std::string(R"("class":"c","id":"i","from":"f",)") + c.members));
        EXPECT_EQ(r.getTimestamp(), c.timestamp) << c.members;
        EXPECT_EQ(r.getContent(), c.content) << c.members;
        EXPECT_EQ(r.getSender(), c.sender) << c.members;
        EXPECT_TRUE(r.getMetadata().empty()) << "a skipped member is not metadata: " << c.members;
    }
}

TEST(MessagingJson, MalformedRepliesRaiseByPlace)
{
    struct Case
    {
        const char* name;
        std::function<void()> call;
        std::string message; // empty: the JSON error's own text
        int code;
    };
    // The code depends on the reader as well as on the fault. A missing "from" gives -1 through
    // parseMessage and parseMessages but -2 through parseResponse, and the JSON errors give -2.
    // The batch key "u-" has a type and a dash but no id after them. In the last row the first
    // object is good and the second has no "id", and the whole call still fails instead of
    // returning "a".
    const Case cases[] = {
        {"envelope without from",
         [] { MessagingJsonParser::parseMessage(envelope(R"("class":"c","id":"i")")); }, kMalformed, -1},
        {"envelope without cursor",
         [] { MessagingJsonParser::parseMessage(R"({"message":{"class":"c","id":"i","from":"f"}})"); }, "",
         -2},
        {"not JSON", [] { MessagingJsonParser::parseMessages("{"); }, "", -2},
        {"messages not an array", [] { MessagingJsonParser::parseMessages(R"({"messages":{}})"); }, "", -2},
        {"list element without from",
         [] {
             // One bad element fails the whole list; the caller gets no partial result.
             MessagingJsonParser::parseMessages(R"({"messages":[)" + envelope(R"("class":"c","id":"i")") +
                                                "]}");
         },
         kMalformed, -1},
        {"ask without from",
         [] { MessagingJsonParser::parseResponse(R"({"id":"a","response":{"class":"c","id":"i"}})"); },
         kMalformed, -2},
        {"ask without response", [] { MessagingJsonParser::parseResponse(R"({"id":"a"})"); }, "", -2},
        {"id not a string", [] { MessagingJsonParser::parseMessageId(R"({"id":4})"); }, "", -2},
        {"actor entitySize -1",
         [] { MessagingJsonParser::parseActorInfo(R"({"entitySize":-1,"ownerAccountId":"o"})"); }, kMalformed,
         -2},
        {"actor without owner", [] { MessagingJsonParser::parseActorInfo(R"({"entitySize":1})"); },
         kMalformed, -2},
        {"actor owner null", [] { MessagingJsonParser::parseActorInfo(R"({"ownerAccountId":null})"); },
         kMalformed, -2},
        {"actor permission without account",
         []
         {
             // The exception of setPermission comes through unchanged, with its own text and -1,
             // where the other bad actor documents here give the malformed text and -2.
             MessagingJsonParser::parseActorInfo(
                 R"({"ownerAccountId":"o","permissions":[{"accountId":"","attributes":"r"}]})");
         },
         "ActorPermission::setPermission: Invalid 'accountId' parameter.", -1},
        {"batch key of 2 bytes", [] { MessagingJsonParser::parseFetchMany(R"({"batch":{"u-":{}}})"); },
         "Invalid actor ID", -2},
        {"batch not an object", [] { MessagingJsonParser::parseFetchMany(R"({"batch":[]})"); }, "", -2},
        {"id objects broken", [] { MessagingJsonParser::parseMessageIds(R"({"id":"a"} {"x":1})"); }, "", -2},
    };
    for (const Case& c : cases)
    {
        const auto [message, code] = raised(c.call);
        EXPECT_EQ(code, c.code) << c.name;
        // For the JSON errors any non-empty text will do, so the test does not depend on the JSON
        // code's wording.
        if (!c.message.empty())
            EXPECT_EQ(message, c.message) << c.name;
        else
            EXPECT_FALSE(message.empty()) << c.name;
    }
}

TEST(MessagingJson, AsksIdsActorsAndBatches)
{
    // The id comes from the inner response, "r1", not from the outer "a1" that names the ask, and
    // with no envelope around it the cursor stays empty.
    const Message reply = MessagingJsonParser::parseResponse(
        R"({"id":"a1","response":{"class":"c","id":"r1","from":"f","request":{"x":1},"k":"v"}})");
    EXPECT_EQ(reply.getId(), "r1");
    EXPECT_TRUE(reply.getCursor().empty());
    EXPECT_EQ(reply.getMetadata(), (Message::Metadata{{"k", "v"}})) << "the request is skipped";
    // The ids arrive as separate objects one after another, not as an array. Spaces are dropped
    // even within a value, so "b c" reads as "bc".
    EXPECT_EQ(MessagingJsonParser::parseMessageIds("{\"id\":\"a\"}\n{\"id\":\"b c\"}"),
              (std::vector<std::string>{"a", "bc"}));
    // Empty text means no ids and raises nothing, unlike a broken object.
    EXPECT_TRUE(MessagingJsonParser::parseMessageIds("").empty());
    EXPECT_EQ(MessagingJsonParser::parseActorId(R"({"id":"actor-1"})"), "actor-1");

    // Repeated names test which entry wins. The first does in both lists: "team" stays with t1,
    // and account "a" keeps "rw" although "r" follows. The unknown attribute "x" still leaves an
    // entry for "b", with None; a null metadata reads as empty and the unknown member "other" is
    // ignored.
    const Messaging::ActorInfo info = MessagingJsonParser::parseActorInfo(
        R"({"ownerAccountId":"o","entitySize":12,"metadata":null,"other":[1],)"
        R"("relations":[{"name":"team","owner":"t1"},{"name":"team","owner":"t2"}],"properties":{"p":"v"},)"
        R"("permissions":[{"accountId":"a","attributes":"rw"},{"accountId":"a","attributes":"r"},)"
        R"({"accountId":"b","attributes":"x"}]})");
    EXPECT_EQ(info.getOwnerAccountId(), "o");
    EXPECT_EQ(info.getEntitySize(), 12);
    EXPECT_EQ(info.getMetadata(), "");
    EXPECT_EQ(info.getRelations(), (Messaging::ActorInfo::Texts{{"team", "t1"}}));
    EXPECT_EQ(info.getProperties(), (Messaging::ActorInfo::Texts{{"p", "v"}}));
    EXPECT_EQ(info.getPermissions().getPermissions(),
              (Permissions::Map{{"a", Permissions::ReadWrite}, {"b", Permissions::None}}));

    // The keys are written out of order on purpose: the result follows the sorted keys u-acc, u-b,
    // x-y, so callers cannot match replies to requests by position and must look at the actor.
    const auto batch = MessagingJsonParser::parseFetchMany(
        R"({"batch":{"u-b":{"errorCode":"gone","messages":[]},"x-y":{},"u-acc":{"messages":[)" +
        envelope(R"("class":"c","id":"i","from":"f")") + "]}}}");
    // Fatal on a wrong size, because the lines below index the three entries.
    ASSERT_EQ(batch.size(), 3u);
    EXPECT_EQ(batch[0].getActor().getType(), "u");
    EXPECT_EQ(batch[0].getActor().getId(), "acc") << "in key order";
    EXPECT_EQ(batch[0].getMessages().size(), 1u);
    EXPECT_EQ(batch[1].getActor().getId(), "b");
    // An actor's error stays in its own entry; it raises nothing and the other actors are still
    // read.
    EXPECT_EQ(batch[1].getErrorCode(), "gone");
    EXPECT_TRUE(batch[1].getMessages().empty());
    EXPECT_EQ(batch[2].getActor().getId(), "y");
    EXPECT_TRUE(batch[2].getErrorCode().empty() && batch[2].getMessages().empty());
    EXPECT_EQ(MessagingJsonParser::parseMessages(R"({"messages":[]})").size(), 0u);
}

TEST(MessagingJson, WritersLeaveOutWhatIsNotGiven)
{
    Permissions none;
    // An empty metadata text and zero times are left out, but the permissions are written even
    // when there are none, as an empty array.
    EXPECT_EQ(MessagingJsonParser::writeCreateActor(none, "", 0, 0).toString(false), R"({"permissions":[]})");
    Permissions some;
    // Set in the order b, a to show that the output is ordered by account.
    some.setPermission("b", Permissions::Write);
    some.setPermission("a", Permissions::Read);
    // The third argument is the ttl and the fourth timeToWrite, though the sorted output shows
    // them the other way round: 60 ends up in "ttl" and 5 in "timeToWrite".
    EXPECT_EQ(MessagingJsonParser::writeCreateActor(some, "meta", 60, 5).toString(false),
              R"({"metadata":"meta","permissions":[{"accountId":"a","attributes":"r"},)"
              R"({"accountId":"b","attributes":"w"}],"timeToWrite":5,"ttl":60})");
    // Here an empty cursor is not left out as elsewhere: it is sent as "0".
    EXPECT_EQ(MessagingJsonParser::writeModifyPermissions(none, "").toString(false),
              R"({"cursor":"0","permissions":[]})");
    EXPECT_EQ(MessagingJsonParser::writeModifyPermissions(none, "c9").toString(false),
              R"({"cursor":"c9","permissions":[]})");
    // The first request leaves its cursor empty and its amount 0, and both disappear from the
    // output; the direction is written for each request, false for Forward and true for Backward.
    const std::vector<Messaging::FetchRequest> requests = {
        {Messaging::ActorHandle("u"), "", Messaging::Forward, 0},
        {Messaging::ActorHandle("u", "acc"), "unread", Messaging::Backward, 20}};
    EXPECT_EQ(MessagingJsonParser::writeFetchMany(requests).toString(false),
              R"({"requests":[{"actor":"u","backwards":false},)"
              R"({"actor":"u-acc","amount":20,"backwards":true,"cursor":"unread"}]})");
    const hxn::MultiJsonBody empty("");
    EXPECT_EQ(empty.getContent(), "");
    EXPECT_EQ(empty.getHeaders(), (hxn::HeaderLines{"Content-type: application/json"}));
    // One or more samples for each kind of document read above; the ids are a .txt because two
    // objects in a row are not one JSON document.
    roadtest::writeCorpusFiles(
        "TORVO_WRITE_CLOUD_CORPUS",
        {{"messaging_json/envelope.json",
          envelope(R"("class":"c","id":"i","from":"f","timestamp":1999,"k":[1])")},
         {"messaging_json/messages.json",
          R"({"messages":[)" + envelope(R"("class":"c","id":"i","from":"f")") + "]}"},
         {"messaging_json/ask.json",
          R"({"id":"a1","response":{"class":"c","id":"r1","from":"f","request":{}}})"},
         {"messaging_json/ids.txt", "{\"id\":\"a\"}\n{\"id\":\"b\"}"},
         {"messaging_json/actor.json",
          R"({"entitySize":2,"ownerAccountId":"o","permissions":[{"accountId":"a","attributes":"rw"}],)"
          R"("properties":{"p":"v"},"relations":[{"name":"n","owner":"o"}]})"},
         {"messaging_json/batch.json", R"({"batch":{"u-b":{"errorCode":"gone"},"u-a":{"messages":[]}}})"}});
}

} // namespace
