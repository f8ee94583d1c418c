// The fake cloud's key-value storage: versioned writes with 409 refusals, reads and the states query.
// SDKv2 values are checked with liblzma's .lzma decoder and OpenSSL's base64, never with the SDK's code.
#include "tools/testserver/ServiceState.h"

#include <lzma.h>
#include <nlohmann/json.hpp>

#include <string>

namespace testserver
{

using nlohmann::json;
using server_detail::answerError;

namespace
{

// The .lzma container decoded, at most limit bytes; false when it does not decode to its end.
bool decodeLzmaAlone(const std::string& container, std::string& out, uint64_t limit)
{
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&stream, UINT64_MAX) != LZMA_OK)
        return false;
    stream.next_in = reinterpret_cast<const uint8_t*>(container.data());
    stream.avail_in = container.size();
    out.clear();
    uint8_t buffer[65536];
    lzma_ret ret = LZMA_OK;
    while (ret == LZMA_OK)
    {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        ret = lzma_code(&stream, LZMA_FINISH);
        out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - stream.avail_out);
        if (out.size() > limit)
            ret = LZMA_DATA_ERROR;
    }
    lzma_end(&stream);
    return ret == LZMA_STREAM_END;
}

constexpr uint64_t kDecodedLimit = uint64_t(128) << 20;

} // namespace

std::string TestServer::tokenPlayer(const std::string& token) const
{
    if (token.empty())
        return {};
    if (token == accessToken())
        return "player-0";
    std::lock_guard<std::mutex> lock(m_services->mutex);
    auto it = m_services->accessTokens.find(digestHex(token));
    if (it == m_services->accessTokens.end() || it->second.revoked ||
        std::chrono::steady_clock::now() >= it->second.expires)
        return {};
    return it->second.playerId;
}

std::string TestServer::storedValue(const std::string& playerId, const std::string& serviceKey) const
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    auto player = m_services->storage.find(playerId);
    if (player == m_services->storage.end() || !player->second.count(serviceKey))
        return {};
    return player->second.at(serviceKey).decoded;
}

std::string TestServer::storedHash(const std::string& playerId, const std::string& serviceKey) const
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    auto player = m_services->storage.find(playerId);
    if (player == m_services->storage.end() || !player->second.count(serviceKey))
        return {};
    return player->second.at(serviceKey).hash;
}

void TestServer::plantStoredState(const std::string& playerId, const std::string& serviceKey,
                                  const std::string& value, const std::string& encoding)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    ServiceState::StorageEntry& entry = m_services->storage[playerId][serviceKey];
    entry.value = value;
    entry.encoding = encoding;
    entry.hash = "vh-" + std::to_string(++m_services->storageSerial);
    entry.decoded.clear();
}

void TestServer::installStorageRoutes()
{
    ServiceState* state = m_services.get();
    route("POST", "/storage/1.0/state",
          requireAccessToken(
              [this, state](const Request& req, Response& res)
              {
                  const std::string player = tokenPlayer(req.header(kAccessTokenHeader));
                  std::lock_guard<std::mutex> lock(state->mutex);
                  state->cloudRequests[CloudRoute::StorageWrite].push_back(req);
                  const auto pairs = server_detail::formPairs(req.body);
                  static const char* const names[] = {"key", "value", "encoding", "hash", "force"};
                  bool shapeOk = req.header("Content-Type") == "application/x-www-form-urlencoded" &&
                                 pairs.size() == 5;
                  for (size_t i = 0; shapeOk && i < 5; ++i)
                      shapeOk = pairs[i].first == names[i];
                  if (!shapeOk || pairs[0].second.empty() ||
                      (pairs[4].second != "true" && pairs[4].second != "false") ||
                      (pairs[2].second != "SDKv1" && pairs[2].second != "SDKv2"))
                  {
                      answerError(res, 400, "malformed_body");
                      return;
                  }
                  std::string decoded = pairs[1].second;
                  if (pairs[2].second == "SDKv2")
                  {
                      std::string container;
                      if (!decodeBase64Url(pairs[1].second, container) ||
                          !decodeLzmaAlone(container, decoded, kDecodedLimit))
                      {
                          state->verifierFaults.push_back("storage value");
                          answerError(res, 400, "invalid_value");
                          return;
                      }
                  }
                  if (server_detail::takeScriptedAnswer(*state, CloudRoute::StorageWrite, res))
                      return;
                  auto& entries = state->storage[player];
                  auto existing = entries.find(pairs[0].second);
                  const std::string current = existing == entries.end() ? std::string() : existing->second.hash;
                  if (pairs[4].second != "true" && pairs[3].second != current)
                  {
                      answerError(res, 409, "conflict");
                      return;
                  }
                  ServiceState::StorageEntry& entry = entries[pairs[0].second];
                  entry.value = pairs[1].second;
                  entry.encoding = pairs[2].second;
                  entry.hash = "vh-" + std::to_string(++state->storageSerial);
                  entry.decoded = decoded;
                  res.contentType = "application/json";
                  res.body = json::array({{{"hash", entry.hash}}}).dump();
              }));
    route("GET", "/storage/1.0/state",
          requireAccessToken(
              [this, state](const Request& req, Response& res)
              {
                  const std::string player = tokenPlayer(req.header(kAccessTokenHeader));
                  std::lock_guard<std::mutex> lock(state->mutex);
                  state->cloudRequests[CloudRoute::StorageRead].push_back(req);
                  if (!req.hasParam("key") || req.param("key").empty())
                  {
                      answerError(res, 400, "missing_key");
                      return;
                  }
                  if (server_detail::takeScriptedAnswer(*state, CloudRoute::StorageRead, res))
                      return;
                  auto& entries = state->storage[player];
                  auto entry = entries.find(req.param("key"));
                  if (entry == entries.end())
                  {
                      answerError(res, 404, "not_found");
                      return;
                  }
                  res.contentType = "application/json";
                  res.body = json::array({{{"encoding", entry->second.encoding},
                                           {"hash", entry->second.hash},
                                           {"value", entry->second.value}}})
                                 .dump();
              }));
    route("POST", "/storage/1.0/states/query",
          requireAccessToken(
              [state](const Request& req, Response& res)
              {
                  std::lock_guard<std::mutex> lock(state->mutex);
                  state->cloudRequests[CloudRoute::StorageQuery].push_back(req);
                  const json body = json::parse(req.body, nullptr, false);
                  if (body.is_discarded() || !body.is_object() || body.size() != 2 || !body.contains("keys") ||
                      !body.contains("accountIds") || !body["keys"].is_array() || body["keys"].size() != 1 ||
                      !body["keys"][0].is_string() || !body["accountIds"].is_array() || body["accountIds"].empty())
                  {
                      answerError(res, 400, "malformed_body");
                      return;
                  }
                  if (server_detail::takeScriptedAnswer(*state, CloudRoute::StorageQuery, res))
                      return;
                  const std::string key = body["keys"][0];
                  json result = json::array();
                  for (const json& id : body["accountIds"])
                  {
                      if (!id.is_string())
                      {
                          answerError(res, 400, "malformed_body");
                          return;
                      }
                      auto player = state->storage.find(id.get<std::string>());
                      if (player == state->storage.end() || !player->second.count(key))
                          continue;
                      const ServiceState::StorageEntry& entry = player->second.at(key);
                      result.push_back({{"accountId", id},
                                        {"states", json::array({{{"encoding", entry.encoding}, {"value", entry.value}}})}});
                  }
                  res.contentType = "application/json";
                  res.body = json{{"result", result}}.dump();
              }));
}

} // namespace testserver
