// The HTTP side of the fake flow router: the "flowrouter" 1.0 routes (create a flow, its information,
// a session id) and the "matchmaking" 1.0 routes (attributes, matches by definition, lobbies with their
// long-polled match and its cancel). The caller is the account of its access token.
#include "tools/testserver/FlowRouter.h"
#include "tools/testserver/FlowRouterState.h"
#include "tools/testserver/TestServer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>

namespace testserver
{

using nlohmann::json;

namespace
{

// Both prefixes end in a slash and serve twice, to register a wildcard route and to cut the
// request target, so the text after them starts exactly at the first segment.
constexpr std::string_view kFlowPrefix = "/flowrouter/1.0/flow/";
constexpr std::string_view kLobbyPrefix = "/matchmaking/1.0/lobby/";

// Returns void so that a handler can send an error and leave in one statement, "return
// answer(...)".
void answer(Response& res, int status, const std::string& body)
{
    res.status = status;
    res.contentType = "application/json";
    res.body = body;
}

// Gives -1 for a character that is no hex digit, which percentDecode tests before it uses the
// value.
int hexValue(char c)
{
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : -1;
}

std::string percentDecode(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Both digits must exist and be hex, otherwise the percent sign is copied as it stands:
        // "%2F" becomes 2 * 16 + 15 = 47, a slash, while "%2" and "%G1" stay unchanged.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0)
        {
            out.push_back(char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        }
        else
            out.push_back(text[i]);
    }
    return out;
}

// The segments of the raw target after the prefix, each percent-decoded ("a%2Fb/session" gives
// "a/b", "session").
std::vector<std::string> segmentsAfter(const Request& req, std::string_view prefix)
{
    std::vector<std::string> out;
    // The clamp keeps substr from throwing when the target is shorter than the prefix. The prefix
    // itself is not compared here; the route pattern has done that.
    std::string_view rest = std::string_view(req.target).substr(std::min(prefix.size(), req.target.size()));
    for (;;)
    {
        const size_t slash = rest.find('/');
        // Splitting comes before decoding, so an encoded slash stays inside its segment. The
        // result has at least one element, which lets callers read segments[0] unchecked; a
        // trailing slash adds an empty last segment.
        out.push_back(percentDecode(rest.substr(0, slash)));
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    return out;
}

} // namespace

void FlowRouter::setLobbyPlayers(size_t players)
{
    // Accounts already waiting are not matched by this call; the new number counts when the next
    // match request joins a lobby. With 0 or 1, a request is matched as soon as it joins.
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->lobbyPlayers = players;
}

void FlowRouter::setLobbyStallMs(int ms)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->lobbyStallMs = ms;
}

void FlowRouter::setLobbies(std::vector<std::string> names)
{
    // These names affect only the lobby list. A match request may name any non-empty lobby, listed
    // or not.
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->lobbyNames = std::move(names);
}

size_t FlowRouter::lobbyWaiting(const std::string& lobby) const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    const auto found = m_impl->lobbies.find(lobby);
    return found == m_impl->lobbies.end() ? 0 : found->second.size();
}

std::string FlowRouter::storedAttributes(const std::string& account) const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    const auto found = m_impl->attributes.find(account);
    return found == m_impl->attributes.end() ? "{}" : found->second;
}

void installFlowRoutes(TestServer& server, FlowRouter& router)
{
    // The handlers keep references to the router and its state, so the router must outlive the
    // routes. They resolve the caller before locking d.mutex: the mutex is not recursive, and an
    // accessor that locks it, as storedAttributes does, would deadlock under the lock.
    FlowRouter::Impl& d = router.state();
    auto caller = [&router](const Request& req)
    { return router.accountForToken(req.header(TestServer::kAccessTokenHeader)); };

    server.route("POST", "/flowrouter/1.0/flow",
                 [&router](const Request& req, Response& res)
                 {
                     // With exceptions turned off, malformed JSON yields a discarded value that is
                     // no object, so it ends in the 400 below.
                     const json body = json::parse(req.body, nullptr, false);
                     if (!body.is_object() || !body.contains("ttl") || !body["ttl"].is_number() ||
                         !body.contains("participants") || !body["participants"].is_array())
                         return answer(res, 400, R"({"error":"bad request"})");
                     std::vector<std::string> accounts;
                     // Entries that are not strings are skipped, not refused.
                     for (const json& a : body["participants"])
                         if (a.is_string())
                             accounts.push_back(a.get<std::string>());
                     answer(res, 200,
                            json{{"flowId", router.createFlow(accounts, body["ttl"].get<int64_t>())}}.dump());
                 });
    server.route("GET", std::string(kFlowPrefix) + "*",
                 [&router, caller](const Request& req, Response& res)
                 {
                     const std::vector<std::string> segments = segmentsAfter(req, kFlowPrefix);
                     // The flow is checked first, so an unknown one gives this answer whatever
                     // follows it in the path.
                     if (!router.hasFlow(segments[0]))
                         return answer(res, 404, R"({"error":"unknown flow"})");
                     if (segments.size() == 1)
                         return answer(res, 200, router.flowInfoJson(segments[0]));
                     if (segments.size() == 2 && segments[1] == "session")
                     {
                         const std::string sid = router.sessionFor(segments[0], caller(req));
                         if (sid.empty())
                             return answer(res, 403, R"({"error":"not a participant"})");
                         return answer(res, 200, json{{"sessionId", sid}}.dump());
                     }
                     answer(res, 404, R"({"error":"unknown route"})");
                 });

    server.route("GET", "/matchmaking/1.0/attributes",
                 [&router, caller](const Request& req, Response& res)
                 { answer(res, 200, "{\"attributes\":" + router.storedAttributes(caller(req)) + "}"); });
    server.route("POST", "/matchmaking/1.0/attributes",
                 [&d, caller](const Request& req, Response& res)
                 {
                     const json body = json::parse(req.body, nullptr, false);
                     if (!body.is_object() || !body.contains("attributes") || !body["attributes"].is_object())
                         return answer(res, 400, R"({"error":"bad request"})");
                     const std::string self = caller(req);
                     std::lock_guard<std::mutex> lock(d.mutex);
                     // Replaces the account's whole object; nothing is merged. Storing dumped JSON
                     // lets the GET route paste the text into its answer without parsing it.
                     d.attributes[self] = body["attributes"].dump();
                     answer(res, 200, "{}");
                 });
    // A match by definition: every other account with stored attributes, up to the amount.
    server.route("POST", "/matchmaking/1.0/match/*",
                 [&d, caller](const Request& req, Response& res)
                 {
                     const json body = json::parse(req.body, nullptr, false);
                     if (!body.is_object() || !body.contains("arguments") || !body["arguments"].is_object() ||
                         !body.contains("amount") || !body["amount"].is_number_integer())
                         return answer(res, 400, R"({"error":"bad request"})");
                     const std::string self = caller(req);
                     const int64_t amount = body["amount"].get<int64_t>();
                     json accounts = json::array();
                     std::lock_guard<std::mutex> lock(d.mutex);
                     // An amount of 0 or less means no limit. The map runs in account order: with
                     // a, b and c stored, caller b and amount 1 get only a.
                     for (const auto& [account, stored] : d.attributes)
                         if (account != self && (amount <= 0 || int64_t(accounts.size()) < amount))
                             accounts.push_back({{"id", account}});
                     answer(res, 200, json{{"accounts", accounts}}.dump());
                 });

    server.route("GET", "/matchmaking/1.0/lobby",
                 [&d](const Request&, Response& res)
                 {
                     json rooms = json::array();
                     std::lock_guard<std::mutex> lock(d.mutex);
                     // Indexing creates an empty entry for a lobby nobody has joined, which then
                     // counts 0 players.
                     for (const std::string& name : d.lobbyNames)
                         rooms.push_back({{"name", name}, {"players", d.lobbies[name].size()}});
                     answer(res, 200, json{{"lobbyRooms", rooms}}.dump());
                 });
    server.route(
        "*", std::string(kLobbyPrefix) + "*",
        [&d, caller](const Request& req, Response& res)
        {
            const std::vector<std::string> segments = segmentsAfter(req, kLobbyPrefix);
            if (segments.size() != 2)
                return answer(res, 404, R"({"error":"unknown route"})");
            const std::string& lobby = segments[0];
            const std::string self = caller(req);
            // A unique_lock, because the waits below must release the mutex while they sleep;
            // otherwise no other request could join or cancel.
            std::unique_lock<std::mutex> lock(d.mutex);
            if (segments[1] == "cancel" && req.method == "GET")
            {
                // Every match request of the account in the lobby ends (a client may have sent one again on a
                // fresh connection).
                auto& waiting = d.lobbies[lobby];
                bool found = false;
                for (const auto& w : waiting)
                    if (w->account == self)
                        found = w->cancelled = true;
                if (!found)
                    return answer(res, 404, R"({"error":"not in the lobby"})");
                // Erasing under the same lock keeps a cancelled account out of a later match. The
                // sleeping handler holds its own shared pointer, so it can still read the flag.
                waiting.erase(std::remove_if(waiting.begin(), waiting.end(),
                                             [](const auto& w) { return w->cancelled; }),
                              waiting.end());
                d.lobbyWake.notify_all();
                return answer(res, 200, "{}");
            }
            if (segments[1] != "match" || req.method != "POST")
                return answer(res, 404, R"({"error":"unknown route"})");
            const json body = json::parse(req.body, nullptr, false);
            if (lobby.empty() || !body.is_object() || !body.contains("timeout") ||
                !body["timeout"].is_number_integer())
                return answer(res, 400, R"({"error":"invalid lobby"})");
            // The account is not in the lobby yet during the stall: lobbyWaiting does not count it
            // and a cancel does not find it. Wake-ups meant for other requests do not shorten the
            // stall.
            if (d.lobbyStallMs > 0)
                d.lobbyWake.wait_for(lock, std::chrono::milliseconds(d.lobbyStallMs),
                                     [&] { return !d.running; });
            auto waiter = std::make_shared<FlowRouter::Impl::Waiter>();
            waiter->account = self;
            auto& waiting = d.lobbies[lobby];
            waiting.push_back(waiter);
            // With two players, the first request falls through to the wait; the second brings the
            // size to 2 and makes the flow for both, in order of arrival.
            if (waiting.size() >= d.lobbyPlayers)
            {
                std::vector<std::string> accounts;
                for (const auto& w : waiting)
                    accounts.push_back(w->account);
                // The mutex is already held here, hence the Locked variant.
                const std::string flowId = d.createFlowLocked(accounts, 60000);
                for (const auto& w : waiting)
                {
                    // Each waiter gets its own copy of the result, since the list is cleared
                    // before the sleeping handlers run.
                    w->flowId = flowId;
                    w->accounts = accounts;
                }
                waiting.clear();
                d.lobbyWake.notify_all();
            }
            // The timeout starts after the stall, so a stall of 200 and a timeout of 1000 can hold
            // the request for about 1200 ms.
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(body["timeout"].get<int64_t>());
            // One condition variable serves all lobbies, so each request tests its own waiter. The
            // request that completed a match passes at once, and so does any request while the
            // router is not running.
            d.lobbyWake.wait_until(
                lock, deadline, [&] { return !waiter->flowId.empty() || waiter->cancelled || !d.running; });
            if (waiter->cancelled)
                return answer(res, 204, "");
            if (waiter->flowId.empty())
            {
                auto& still = d.lobbies[lobby];
                // Compares pointers, not accounts, so only this request leaves the lobby. The lock
                // is held since the wake-up, so no match can pick up the waiter in between.
                still.erase(std::remove(still.begin(), still.end(), waiter), still.end());
                return answer(res, 404, R"({"error":"no match"})");
            }
            json accounts = json::array();
            for (const std::string& a : waiter->accounts)
                accounts.push_back({{"id", a}});
            // Gives for example {"accounts":[{"id":"a"},{"id":"b"}],"flow":{"flowId":"flow-1"}}.
            answer(res, 200, json{{"flow", {{"flowId", waiter->flowId}}}, {"accounts", accounts}}.dump());
        });
}

void removeFlowRoutes(TestServer& server)
{
    // Also the answers a test scripted on these services' paths.
    for (const std::string& entry : server.routeList())
    {
        // An entry is the method, a blank and the path: "POST /flowrouter/1.0/flow" splits at 4
        // into "POST" and the path from 5 on.
        const size_t blank = entry.find(' ');
        const std::string path = entry.substr(blank + 1);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (path.rfind("/flowrouter/", 0) == 0 || path.rfind("/matchmaking/", 0) == 0)
            server.removeRoute(entry.substr(0, blank), path);
    }
}

} // namespace testserver
