// The fake cloud's messaging service: actors placed on nodes (410 redirects), messages told and asked,
// streams read through cursors, batched reads.
#include "tools/testserver/ServiceState.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace testserver
{

using nlohmann::json;
using server_detail::answerError;

namespace
{

// Requests under this prefix work on actors kept in memory in ServiceState. The route checks the
// access token, records the request and lets a scripted answer take over. Otherwise it handles a
// batch read, creates an actor, or finds the named actor, checks its node and runs the operation.
// storeMessage and readStream do the work on one actor's message list and take no lock, so their
// callers must hold the state's mutex. The TestServer methods reach the same actors without HTTP,
// so a test can prepare a mailbox and look into it.
constexpr std::string_view kMessagingPrefix = "/messaging/1.0/";

using Actor = TestServer::ServiceState::MessagingActor;

uint64_t nowMs()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count());
}

void answerMessaging(Response& res, int status, const std::string& body)
{
    res.status = status;
    res.contentType = "application/json";
    res.body = body;
}

// Appends the message as JSON text and returns its new id. The caller must hold the mutex, since
// both the serial and the list are shared between requests.
std::string storeMessage(TestServer::ServiceState& state, Actor& actor, const std::string& messageClass,
                         const std::string& from, const std::string& sender, const std::string& content)
{
    // One serial numbers the messages of all actors and the created actors too, so ids within one
    // actor may have gaps: after message "m-1" a new actor may take 2, and the next message is
    // "m-3".
    const std::string id = "m-" + std::to_string(++state.messagingSerial);
    const json message = {{"class", messageClass}, {"content", content},  {"from", from}, {"id", id},
                          {"sender", sender},      {"timestamp", nowMs()}};
    // Cursors count per actor from 1, which leaves 0 free to mean "before the first message". The
    // next one follows the last message and not the list's size: with 2 deleted from 1, 2, 3 the
    // next cursor is still 4.
    const uint64_t cursor = actor.messages.empty() ? 1 : actor.messages.back().first + 1;
    actor.messages.emplace_back(cursor, message.dump());
    return id;
}

// The messages a read gives, or false for a cursor the actor does not know.
bool readStream(Actor& actor, const std::string& cursor, bool backwards, long long amount, json& out)
{
    // The bound is exclusive in both directions: a forward read takes cursors above it, a backward
    // read those below it. An empty cursor therefore starts before the first message, or past the
    // last one when reading backwards.
    uint64_t from = 0;
    bool unread = cursor == "unread";
    if (unread)
        from = actor.unreadMark;
    else if (!cursor.empty())
    {
        // Eighteen digits fit in 64 bits, so std::stoull cannot throw after this test.
        if (cursor.find_first_not_of("0123456789") != std::string::npos || cursor.size() > 18)
            return false;
        from = std::stoull(cursor);
    }
    else if (backwards)
        from = UINT64_MAX;
    // The pointers refer into actor.messages, so the list must not change until the output is
    // built.
    std::vector<const std::pair<uint64_t, std::string>*> picked;
    if (backwards)
    {
        // The walk goes from newest to oldest so that the cut by amount keeps the messages nearest
        // the cursor.
        for (auto it = actor.messages.rbegin(); it != actor.messages.rend(); ++it)
            if (it->first < from && !(unread && it->first > actor.unreadMark))
                picked.push_back(&*it);
    }
    else
        for (const auto& m : actor.messages)
            if (m.first > from)
                picked.push_back(&m);
    // Zero or a negative amount means no limit. The cut must come before the reversal: reading
    // back from cursor 5 with amount 2 picks 4, 3, 2, 1, keeps 4, 3 and gives 3, 4.
    if (amount > 0 && picked.size() > size_t(amount))
        picked.resize(size_t(amount));
    // A backward read gives the messages before the cursor, oldest first.
    if (backwards)
        std::reverse(picked.begin(), picked.end());
    out = json::array();
    for (const auto* m : picked)
        out.push_back({{"cursor", std::to_string(m->first)}, {"message", json::parse(m->second)}});
    // The mark moves only to the last message handed out, so a limited read leaves the rest
    // unread: with mark 2, messages 3, 4, 5 and amount 2, the read gives 3 and 4 and the mark
    // becomes 4. Reads by number and backward reads leave it alone.
    if (unread && !backwards && !picked.empty())
        actor.unreadMark = picked.back()->first;
    // True even when nothing was picked; the caller tells an empty stream from a refused cursor by
    // looking at the array.
    return true;
}

} // namespace

// Creates the actor if it does not exist yet, so a node can be set before the first request. An
// empty node turns the redirect off again.
void TestServer::setMessagingActorNode(const std::string& actor, const std::string& node)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->messagingActors[actor].node = node;
}

namespace server_detail
{
void welcomePlayer(TestServer::ServiceState& state, const std::string& playerId)
{
    // Without a text the mailbox is not created either.
    if (state.welcomeMessage.empty())
        return;
    Actor& actor = state.messagingActors["u-" + playerId];
    storeMessage(state, actor, "text", "u-system", "system", state.welcomeMessage);
}
} // namespace server_detail

// Affects only players welcomed after this call; messages already stored stay as they are.
// resetServiceRoutes keeps the text.
void TestServer::setWelcomeMessage(std::string text)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->welcomeMessage = std::move(text);
}

// Stores the message directly, so neither a token nor the actor's node matters here. A missing
// actor is created.
void TestServer::postMessagingMessage(const std::string& actor, const std::string& messageClass,
                                      const std::string& content)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    Actor& a = m_services->messagingActors[actor];
    storeMessage(*m_services, a, messageClass, "u-sender", "sender", content);
}

// Puts the mark on the newest cursor, so the next "unread" read gives only messages stored later.
// For an empty actor the mark is 0, below the first cursor.
void TestServer::markMessagingRead(const std::string& actor)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    Actor& a = m_services->messagingActors[actor];
    a.unreadMark = a.messages.empty() ? 0 : a.messages.back().first;
}

// Looks the actor up without creating it; an unknown actor gives an empty list, just like one
// without messages. The texts are copies, oldest first.
std::vector<std::string> TestServer::messagingMessages(const std::string& actor) const
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    std::vector<std::string> out;
    auto it = m_services->messagingActors.find(actor);
    if (it != m_services->messagingActors.end())
        for (const auto& m : it->second.messages)
            out.push_back(m.second);
    return out;
}

void TestServer::installMessagingRoutes()
{
    // The handler keeps this raw pointer, so m_services must exist before this call and must not
    // be replaced afterwards. installServiceRoutes creates it first.
    ServiceState* state = m_services.get();
    route("*", std::string(kMessagingPrefix) + "*",
          requireAccessToken(
              [this, state](const Request& req, Response& res)
              {
                  const std::string player = tokenPlayer(req.header(kAccessTokenHeader));
                  std::lock_guard<std::mutex> lock(state->mutex);
                  // Recorded before any answer is chosen, so refused and scripted requests show up
                  // as well.
                  state->cloudRequests[CloudRoute::Messaging].push_back(req);
                  if (server_detail::takeScriptedAnswer(*state, CloudRoute::Messaging, res))
                      return;
                  // The minimum keeps the start inside the text, as substr throws when it lies
                  // past the end.
                  const std::string rest =
                      req.target.substr(std::min(req.target.size(), kMessagingPrefix.size()));
                  if (rest == "batch/message" && req.method == "POST")
                  {
                      const json body = json::parse(req.body, nullptr, false);
                      if (body.is_discarded() || !body.is_object() || !body.contains("requests") ||
                          !body["requests"].is_array() || body["requests"].empty())
                      {
                          answerError(res, 400, "malformed_body");
                          return;
                      }
                      json batch = json::object();
                      // One entry without a usable actor name turns the whole answer into a 400,
                      // whereas an unknown actor or cursor only marks its own entry and the batch
                      // still answers 200.
                      for (const json& r : body["requests"])
                      {
                          if (!r.is_object() || !r.contains("actor") || !r["actor"].is_string())
                          {
                              answerError(res, 400, "malformed_body");
                              return;
                          }
                          const std::string asked = r["actor"];
                          // "u" stands for the caller's own mailbox: for player "player-0" it
                          // becomes "u-player-0". The answer is keyed by this full name, so a
                          // repeated actor keeps only its last result.
                          const std::string name = asked == "u" ? "u-" + player : asked;
                          // Unlike the single actor routes below, a batch neither creates a
                          // missing mailbox nor looks at the actor's node.
                          auto actor = state->messagingActors.find(name);
                          json messages;
                          if (actor == state->messagingActors.end() ||
                              !readStream(actor->second, r.value("cursor", std::string()),
                                          r.value("backwards", false), r.value("amount", 0LL), messages))
                              batch[name] = {{"errorCode", "not_found"}};
                          else
                              batch[name] = {{"messages", messages}};
                      }
                      answerMessaging(res, 200, json{{"batch", batch}}.dump());
                      return;
                  }
                  if (rest.rfind("actor/", 0) != 0)
                  {
                      answerError(res, 404, "no_such_route");
                      return;
                  }
                  const std::string path = rest.substr(6);
                  const size_t slash = path.find('/');
                  // Decoded only after the split at the slash, so an encoded slash inside an
                  // actor's name does not cut it short. "room-5/message/7" gives the segment
                  // "room-5" and the tail "/message/7".
                  const std::string segment = server_detail::decodeComponent(path.substr(0, slash));
                  const std::string tail = slash == std::string::npos ? "" : path.substr(slash);
                  // Must come before the lookup, because here the segment is a type and not an
                  // actor's name.
                  if (req.method == "POST" && tail.empty())
                  {
                      // The hyphen joins type and number in the actor's name, so a type may not
                      // hold one. Type "room" with serial 7 makes "room-7", while the answer
                      // carries only "7".
                      if (segment.empty() || segment.find('-') != std::string::npos)
                      {
                          answerError(res, 400, "invalid_type");
                          return;
                      }
                      const std::string id = std::to_string(++state->messagingSerial);
                      state->messagingActors[segment + "-" + id].owner = player;
                      answerMessaging(res, 201, json{{"id", id}}.dump());
                      return;
                  }
                  const std::string name = segment == "u" ? "u-" + player : segment;
                  auto found = state->messagingActors.find(name);
                  // Every account has its actor "u-<account>", made at its first use.
                  if (found == state->messagingActors.end() && name.rfind("u-", 0) == 0 && name.size() > 2)
                      found = state->messagingActors.emplace(name, Actor{name.substr(2), "", {}, 0}).first;
                  if (found == state->messagingActors.end())
                  {
                      answerError(res, 404, "no_such_actor");
                      return;
                  }
                  Actor& actor = found->second;
                  // Checked ahead of every operation on an existing actor, deletion included. The
                  // 410 names the node that the client has to send as Node-Key when it tries
                  // again.
                  if (!actor.node.empty() && req.header("Node-Key") != actor.node)
                  {
                      answerMessaging(res, 410, json{{"node", actor.node}}.dump());
                      return;
                  }
                  if (tail.empty() && req.method == "DELETE")
                  {
                      // The reference actor dangles from here on, so the handler must return
                      // without touching it.
                      state->messagingActors.erase(found);
                      res.status = 205;
                      return;
                  }
                  if (tail.empty() && req.method == "GET")
                  {
                      answerMessaging(res, 200,
                                      json{{"entitySize", actor.messages.size()},
                                           {"ownerAccountId", actor.owner.empty() ? "system" : actor.owner},
                                           {"permissions", json::array()},
                                           {"properties", json::object()},
                                           {"relations", json::array()}}
                                          .dump());
                      return;
                  }
                  if (tail == "/modify" && req.method == "POST")
                  {
                      answerMessaging(res, 200, "{}");
                      return;
                  }
                  if (tail == "/message" && req.method == "POST")
                  {
                      std::vector<std::string> contents;
                      // A plain text body is one message, even when it is empty. Any other body
                      // must be JSON objects back to back, such as {"a":1}{"b":2} for two
                      // messages; if the split fails, nothing is stored.
                      if (req.header("Content-type") == "text/plain")
                          contents.push_back(req.body);
                      else if (!server_detail::splitJsonObjects(req.body, contents))
                          contents.clear();
                      if (contents.empty())
                      {
                          answerError(res, 400, "no_messages");
                          return;
                      }
                      const bool wait = req.param("wait") == "true";
                      std::string answer;
                      for (const std::string& content : contents)
                      {
                          // Parsed without exceptions, because plain text need not be JSON. Text
                          // such as "hello" or "42" is no object and gets the class "text".
                          const json parsed = json::parse(content, nullptr, false);
                          const std::string messageClass =
                              parsed.is_object() && parsed.contains("class") && parsed["class"].is_string()
                                  ? parsed["class"].get<std::string>()
                                  : "text";
                          const std::string id =
                              storeMessage(*state, actor, messageClass, "u-" + player, player, content);
                          json reply = {{"id", id}};
                          // The reply echoes the content back to the sender in this answer only;
                          // it is not stored in the actor's stream.
                          if (wait)
                              reply["response"] = {{"class", "reply"},
                                                   {"content", content},
                                                   {"from", name},
                                                   {"id", "r-" + id},
                                                   {"request", {{"id", id}}}};
                          // One JSON object per line and no array around them, in the order in
                          // which the messages were sent.
                          answer += (answer.empty() ? "" : "\n") + reply.dump();
                      }
                      answerMessaging(res, wait ? 200 : 202, answer);
                      return;
                  }
                  if (tail.rfind("/message", 0) == 0 && req.method == "GET")
                  {
                      // The cursor follows the nine characters of "/message/", so "/message/12"
                      // gives "12" and plain "/message" gives an empty cursor.
                      const std::string cursor =
                          tail.size() > 9 ? server_detail::decodeComponent(tail.substr(9)) : std::string();
                      long long amount = 0;
                      // std::atoll gives 0 for text without a number, which readStream takes as no
                      // limit.
                      if (req.hasParam("amount"))
                          amount = std::atoll(req.param("amount").c_str());
                      json messages;
                      // A refused cursor answers 205, a known one with nothing to give 204, so the
                      // client can tell the two apart.
                      if (!readStream(actor, cursor, req.param("backwards") == "true", amount, messages))
                      {
                          res.status = 205;
                          return;
                      }
                      if (messages.empty())
                      {
                          res.status = 204;
                          return;
                      }
                      answerMessaging(res, 200, json{{"messages", messages}}.dump());
                      return;
                  }
                  if (tail == "/message" && req.method == "DELETE")
                  {
                      for (auto it = actor.messages.begin(); it != actor.messages.end(); ++it)
                          if (json::parse(it->second).value("id", std::string()) == req.param("id"))
                          {
                              // Erasing invalidates the iterator, so the loop must end here. The
                              // other messages keep their cursors.
                              actor.messages.erase(it);
                              answerMessaging(res, 200, "{}");
                              return;
                          }
                      answerError(res, 404, "no_such_message");
                      return;
                  }
                  answerError(res, 404, "no_such_route");
              }));
}

} // namespace testserver
