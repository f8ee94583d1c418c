// The fake cloud's leaderboard: enciphered score submissions deciphered with OpenSSL, the player's own
// score, friends queries, matchmaking and the top scores, ranked by points.
#include "tools/testserver/ServiceState.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace testserver
{

using nlohmann::json;
using server_detail::answerError;

namespace
{

// Its length is also used to cut the prefix off the request target, so the route pattern and the
// cutting stay in step.
constexpr std::string_view kLeaderboardPrefix = "/leaderboard/1.0/";

// AES-128-CBC with the scores vector under the first 16 bytes of SHA-1 of the token; false for a body
// that does not decipher or whose padding does not fit.
bool decipherScores(const std::string& body, const std::string& token, std::string& plain)
{
    std::string bytes;
    // CBC ciphertext consists of whole 16-byte blocks, so an empty body or another length is
    // refused before OpenSSL is called.
    if (!TestServer::decodeBase64Url(body, bytes) || bytes.empty() || bytes.size() % 16 != 0)
        return false;
    // SHA-1 gives 20 bytes, and AES-128 reads only the first 16 from the pointer it is given, so
    // the digest can serve as the key without a copy.
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(token.data()), token.size(), digest);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // The spare block is room OpenSSL may need, as the output buffer for a decrypt update must
    // allow for one block more than the input.
    std::vector<unsigned char> out(bytes.size() + 16);
    int length = 0, last = 0;
    // The && chain stops at the first failing step. The final call checks the padding, and that is
    // where a body enciphered under another token normally fails.
    const bool ok =
        EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, digest,
                           hxn::protocol::kScoresInitialisationVector) == 1 &&
        EVP_DecryptUpdate(ctx, out.data(), &length, reinterpret_cast<const unsigned char*>(bytes.data()),
                          int(bytes.size())) == 1 &&
        EVP_DecryptFinal_ex(ctx, out.data() + length, &last) == 1;
    EVP_CIPHER_CTX_free(ctx);
    // The plain length is the sum of both parts: 32 bytes of ciphertext with 5 bytes of padding
    // give 16 from the update and 11 from the final call, so 27. On failure plain keeps its old
    // value.
    if (ok)
        plain.assign(reinterpret_cast<const char*>(out.data()), size_t(length + last));
    return ok;
}

// Extra members inside score are allowed and kept with it, but the outer object must have exactly
// level and score. Points must be a JSON integer, so 100.0 is refused.
bool isSubmission(const json& object)
{
    return object.is_object() && object.size() == 2 && object.contains("level") &&
           object["level"].is_string() && object.contains("score") && object["score"].is_object() &&
           object["score"].contains("points") && object["score"]["points"].is_number_integer();
}

// One row of a ranked board. score is the submitted score object as JSON text, while points is
// held separately so that sorting needs no parsing.
struct Ranked
{
    std::string player;
    int64_t points;
    std::string score;
};

// Builds a sorted copy, highest points first, in which a row's index is its place on the board. A
// level without scores gives an empty list. Rows with equal points keep the order in which the
// board listed them.
std::vector<Ranked> ranking(const TestServer::ServiceState& state, const std::string& level)
{
    std::vector<Ranked> out;
    auto board = state.leaderboard.find(level);
    if (board == state.leaderboard.end())
        return out;
    for (const auto& [player, kept] : board->second)
        out.push_back({player, kept.first, kept.second});
    std::stable_sort(out.begin(), out.end(),
                     [](const Ranked& a, const Ranked& b) { return a.points > b.points; });
    return out;
}

// The index must come from the full ranking, not from a filtered list, because the rank is
// computed from it: index 0 becomes rank 1. Players with equal points still get different ranks,
// since their indexes differ.
json entry(const Ranked& ranked, size_t index)
{
    json score = json::parse(ranked.score, nullptr, false);
    // Text that does not parse gives a discarded value, which is not an object either, so the
    // entry then starts empty and still receives points and ranking.
    if (!score.is_object())
        score = json::object();
    score["points"] = ranked.points;
    score["ranking"] = {{"rank", index + 1}};
    return {{"accountId", ranked.player}, {"score", score}};
}

void answerScores(Response& res, const json& scores)
{
    res.contentType = "application/json";
    res.body = json{{"scores", scores}}.dump();
}

// A non-negative decimal query value, or fallback.
long long numberParam(const Request& req, const char* name, long long fallback)
{
    if (!req.hasParam(name))
        return fallback;
    try
    {
        // std::stoll stops at the first character that does not fit, so "12abc" gives 12, and it
        // accepts a sign, so "-3" gives -3. Text without a number or out of range throws, and the
        // fallback is used.
        return std::stoll(req.param(name));
    }
    catch (const std::exception&)
    {
        return fallback;
    }
}

} // namespace

namespace server_detail
{

// Cuts a run of JSON objects written one after another into separate texts: {"a":1} {"b":2} gives
// two pieces. Only whitespace may stand between them, so a comma there fails. Objects found before
// a failure stay in the output, which is why the caller clears it. Empty text succeeds with no
// pieces.
bool splitJsonObjects(const std::string& text, std::vector<std::string>& objects)
{
    size_t start = 0;
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (inString)
        {
            // Skips the escaped character, so \" does not end the string. Tracking strings keeps a
            // brace inside a value, as in {"a":"}"}, from changing the depth.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '{')
        {
            // Only the outermost brace marks the start; nested ones just raise the depth.
            if (depth++ == 0)
                start = i;
        }
        else if (c == '}')
        {
            if (--depth < 0)
                return false;
            if (depth == 0)
                objects.push_back(text.substr(start, i + 1 - start));
        }
        else if (depth == 0 && c != ' ' && c != '\n' && c != '\r' && c != '\t')
            return false;
    }
    // Text that ends inside an object or a string is incomplete and fails.
    return depth == 0 && !inString;
}

} // namespace server_detail

// Returns a copy taken under the lock, so the caller can inspect it while requests continue.
std::vector<TestServer::SubmittedScore> TestServer::submittedScores() const
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    return m_services->submittedScores;
}

// Replaces the player's score even if the old one was higher, unlike a submission, and adds
// nothing to submittedScores.
void TestServer::plantLeaderboardScore(const std::string& playerId, const std::string& level, int64_t points)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->leaderboard[level][playerId] = {points, json{{"points", points}}.dump()};
}

void TestServer::installLeaderboardRoutes()
{
    ServiceState* state = m_services.get();
    // One wildcard route covers all methods and paths under the prefix, and the handler chooses by
    // method and remaining path itself.
    route("*", std::string(kLeaderboardPrefix) + "*",
          requireAccessToken(
              [this, state](const Request& req, Response& res)
              {
                  // The token is used twice: to find the player, and as the source of the key that
                  // deciphers a score body.
                  const std::string token = req.header(kAccessTokenHeader);
                  const std::string player = tokenPlayer(token);
                  std::lock_guard<std::mutex> lock(state->mutex);
                  // Turns "/leaderboard/1.0/level-3/match" into "level-3/match". The min guards
                  // substr, which throws when the start lies beyond the end.
                  const std::string rest =
                      req.target.substr(std::min(req.target.size(), kLeaderboardPrefix.size()));
                  if (req.method == "POST" && rest == "score")
                  {
                      state->cloudRequests[CloudRoute::LeaderboardScore].push_back(req);
                      if (req.header("EM") != "1" || req.header("Content-type") != "application/json")
                      {
                          answerError(res, 400, "unsupported_encoding");
                          return;
                      }
                      std::string plain;
                      std::vector<std::string> pieces;
                      std::vector<json> objects;
                      // A failed decipher or split leaves no pieces, so both end in the same
                      // "invalid_scores" answer as an empty body.
                      if (!decipherScores(req.body, token, plain) ||
                          !server_detail::splitJsonObjects(plain, pieces))
                          pieces.clear();
                      for (const std::string& piece : pieces)
                          objects.push_back(json::parse(piece, nullptr, false));
                      // The emptiness test is needed because all_of is true for an empty range.
                      // Every object is checked before the first is stored, so one bad object
                      // rejects the whole submission.
                      if (objects.empty() || !std::all_of(objects.begin(), objects.end(), isSubmission))
                      {
                          state->verifierFaults.push_back("scores body");
                          answerError(res, 400, "invalid_scores");
                          return;
                      }
                      if (server_detail::takeScriptedAnswer(*state, CloudRoute::LeaderboardScore, res))
                          return;
                      for (const json& object : objects)
                      {
                          const std::string level = object["level"];
                          const int64_t points = object["score"]["points"];
                          auto& kept = state->leaderboard[level];
                          auto best = kept.find(player);
                          // Only a strictly higher score replaces the kept one. With 500 on the
                          // board, a submission of 400 or another 500 leaves it as it is, yet
                          // submittedScores below still records it.
                          if (best == kept.end() || points > best->second.first)
                              kept[player] = {points, object["score"].dump()};
                          state->submittedScores.push_back({player, level, points, object["score"].dump()});
                      }
                      res.contentType = "application/json";
                      res.body = "{}";
                      return;
                  }
                  // level-<L>[/query|/match|/query/top], <L> one encoded segment.
                  const size_t slash = rest.find('/');
                  // When there is no slash, substr takes the whole text and the tail is empty.
                  // Decoding happens after this split, so an encoded slash in a level name does
                  // not cut the segment.
                  const std::string segment = rest.substr(0, slash);
                  const std::string tail = slash == std::string::npos ? "" : rest.substr(slash);
                  if (segment.rfind("level-", 0) != 0)
                  {
                      answerError(res, 404, "no_such_route");
                      return;
                  }
                  const std::string level = server_detail::decodeComponent(segment.substr(6));
                  const std::vector<Ranked> ranked = ranking(*state, level);
                  if (req.method == "GET" && tail.empty())
                  {
                      state->cloudRequests[CloudRoute::LeaderboardFetch].push_back(req);
                      if (server_detail::takeScriptedAnswer(*state, CloudRoute::LeaderboardFetch, res))
                          return;
                      // Searches the full ranking so that the index passed to entry gives the
                      // player's true rank.
                      for (size_t i = 0; i < ranked.size(); ++i)
                          if (ranked[i].player == player)
                          {
                              answerScores(res, json::array({entry(ranked[i], i)}));
                              return;
                          }
                      answerError(res, 404, "not_found");
                      return;
                  }
                  if (req.method == "POST" && tail == "/query")
                  {
                      state->cloudRequests[CloudRoute::LeaderboardQuery].push_back(req);
                      const json body = json::parse(req.body, nullptr, false);
                      // The is_object test must precede value(), which throws on other types. A
                      // missing type yields null, which differs from "friends" and is refused.
                      if (body.is_discarded() || !body.is_object() || body.size() != 2 ||
                          body.value("type", json()) != "friends" || !body.contains("query") ||
                          !body["query"].is_object() || !body["query"].contains("ids") ||
                          !body["query"]["ids"].is_array())
                      {
                          answerError(res, 400, "malformed_body");
                          return;
                      }
                      if (server_detail::takeScriptedAnswer(*state, CloudRoute::LeaderboardQuery, res))
                          return;
                      json scores = json::array();
                      // The scores follow the order of the ids sent, not the ranking, and an id
                      // sent twice appears twice. Ids without a score on this level, and ids that
                      // are not strings, are skipped.
                      for (const json& id : body["query"]["ids"])
                          for (size_t i = 0; i < ranked.size(); ++i)
                              if (id.is_string() && ranked[i].player == id.get<std::string>())
                                  scores.push_back(entry(ranked[i], i));
                      answerScores(res, scores);
                      return;
                  }
                  const bool match = tail == "/match", top = tail == "/query/top";
                  if (req.method != "GET" || (!match && !top))
                  {
                      answerError(res, 404, "no_such_route");
                      return;
                  }
                  state->cloudRequests[match ? CloudRoute::LeaderboardMatch : CloudRoute::LeaderboardTop]
                      .push_back(req);
                  // A missing or unreadable amount becomes 0 and is refused just below, so the
                  // parameter is in effect required.
                  const long long amount = numberParam(req, "amount", 0);
                  if (amount <= 0)
                  {
                      answerError(res, 400, "invalid_amount");
                      return;
                  }
                  if (server_detail::takeScriptedAnswer(
                          *state, match ? CloudRoute::LeaderboardMatch : CloudRoute::LeaderboardTop, res))
                      return;
                  long long from = 0;
                  if (match)
                  {
                      // A player without a score is placed just after the last row, so a negative
                      // offset still reaches the bottom of the board.
                      long long place = static_cast<long long>(ranked.size());
                      for (size_t i = 0; i < ranked.size(); ++i)
                          if (ranked[i].player == player)
                              place = static_cast<long long>(i);
                      // With the player at index 4, offset -2 and amount 5, the list starts at
                      // index 2 and covers ranks 3 to 7. An offset that would pass the top is held
                      // at 0.
                      from = std::max(0LL, place + numberParam(req, "offset", 0));
                  }
                  json scores = json::array();
                  // Stops at the end of the board or after amount rows, whichever comes first; a
                  // start beyond the end gives an empty list, not an error.
                  for (long long i = from; i < static_cast<long long>(ranked.size()) && i < from + amount;
                       ++i)
                      scores.push_back(entry(ranked[size_t(i)], size_t(i)));
                  answerScores(res, scores);
              }));
}

} // namespace testserver
