// The fake cloud's asset metadata ("apdrive" versions 1 and 2, MD5 by OpenSSL) and the content server
// over the asset files, with HEAD, byte ranges and scripted error bodies, cuts and stalls.
#include "tools/testserver/ServiceState.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>

namespace testserver
{

using nlohmann::json;
using server_detail::answerError;

namespace
{

// The first byte of "bytes=a-b"; false for another header.
bool rangeStart(const std::string& header, size_t& start)
{
    static const std::string prefix = "bytes=";
    if (header.rfind(prefix, 0) != 0)
        return false;
    const size_t dash = header.find('-', prefix.size());
    if (dash == std::string::npos || dash == prefix.size())
        return false;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(header.c_str() + prefix.size(), &end, 10);
    if (end != header.c_str() + dash)
        return false;
    start = size_t(value);
    return true;
}

json assetList(const TestServer::ServiceState& state, const std::vector<std::string>& names, bool all,
               const std::string& base)
{
    json assets = json::array();
    json failed = json::array();
    const auto describe = [&](const std::string& name, const std::string& content)
    {
        assets.push_back({{"hash", md5Hex(content)}, {"name", name}, {"size", content.size()}, {"url", base + "/cdn/" + name}});
    };
    if (all)
        for (const auto& [name, content] : state.assetFiles)
            describe(name, content);
    for (const std::string& name : names)
    {
        auto it = state.assetFiles.find(name);
        if (it == state.assetFiles.end())
            failed.push_back(name);
        else
            describe(name, it->second);
    }
    return json{{"assets", assets}, {"failedAssets", failed}};
}

} // namespace

void TestServer::addAsset(const std::string& name, const std::string& content)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->assetFiles[name] = content;
}

void TestServer::removeAsset(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->assetFiles.erase(name);
}

void TestServer::scriptCdnAnswers(std::vector<CdnAnswer> answers)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    for (CdnAnswer& answer : answers)
        m_services->cdnScript.push_back(std::move(answer));
}

void TestServer::installAssetRoutes()
{
    ServiceState* state = m_services.get();
    const auto metadata = [this, state](const Request& req, Response& res)
    {
        static const std::string v1 = "/apdrive/1/apps/";
        static const std::string v2 = "/apdrive/2/apps/";
        const bool post = req.method == "POST";
        const std::string& prefix = post ? v2 : v1;
        if (req.path.rfind(prefix, 0) != 0 || req.path.size() < prefix.size() + 7 ||
            req.path.compare(req.path.size() - 7, 7, "/assets") != 0)
        {
            answerError(res, 404, "no_such_route");
            return;
        }
        std::lock_guard<std::mutex> lock(state->mutex);
        state->cloudRequests[CloudRoute::AssetMetadata].push_back(req);
        std::vector<std::string> names;
        if (post)
        {
            const json body = json::parse(req.body, nullptr, false);
            const bool shapeOk = !body.is_discarded() && body.is_object() && body.contains("request") &&
                                 body["request"].is_object() && body["request"].contains("variables") &&
                                 body["request"]["variables"].contains("app") &&
                                 (body.size() == 1 || (body.size() == 2 && body.contains("names") &&
                                                       body["names"].is_array() && !body["names"].empty()));
            if (!shapeOk)
            {
                answerError(res, 400, "malformed_body");
                return;
            }
            if (body.contains("names"))
                for (const json& name : body["names"])
                    names.push_back(name.is_string() ? name.get<std::string>() : name.dump());
        }
        else
        {
            size_t start = 0;
            while (start < req.query.size())
            {
                size_t end = req.query.find('&', start);
                if (end == std::string::npos)
                    end = req.query.size();
                const std::string pair = req.query.substr(start, end - start);
                if (pair.rfind("name=", 0) == 0)
                    names.push_back(server_detail::decodeComponent(pair.substr(5)));
                start = end + 1;
            }
        }
        if (server_detail::takeScriptedAnswer(*state, CloudRoute::AssetMetadata, res))
            return;
        res.contentType = "application/json";
        res.body = assetList(*state, names, names.empty(), url(req.secure, "")).dump();
    };
    route("GET", "/apdrive/1/apps/*", requireAccessToken(metadata));
    route("POST", "/apdrive/2/apps/*", requireAccessToken(metadata));

    route("GET", "/cdn/*",
          [state](const Request& req, Response& res)
          {
              std::lock_guard<std::mutex> lock(state->mutex);
              const std::string name = req.path.substr(5);
              auto file = state->assetFiles.find(name);
              if (file == state->assetFiles.end())
              {
                  answerError(res, 404, "no_such_file");
                  return;
              }
              CdnAnswer answer;
              if (req.method != "HEAD" && !state->cdnScript.empty())
              {
                  answer = std::move(state->cdnScript.front());
                  state->cdnScript.pop_front();
              }
              res.addHeader("Accept-Ranges", "bytes");
              res.contentType = "application/octet-stream";
              if (answer.status != 0)
              {
                  res.status = answer.status;
                  res.body = answer.body;
              }
              else
              {
                  const std::string& content = answer.content.empty() ? file->second : answer.content;
                  size_t start = 0;
                  if (!answer.ignoreRange && req.hasHeader("Range") && rangeStart(req.header("Range"), start))
                  {
                      if (start > content.size())
                      {
                          res.status = 416;
                          return;
                      }
                      res.status = 206;
                      res.addHeader("Content-Range", "bytes " + std::to_string(start) + "-" +
                                                         std::to_string(content.size() - 1) + "/" +
                                                         std::to_string(content.size()));
                      res.body = content.substr(start);
                  }
                  else
                      res.body = content;
              }
              res.closeAfterBytes = answer.closeAfterBytes;
              if (answer.stallAfterBytes >= 0)
              {
                  res.stallAfterBytes = size_t(answer.stallAfterBytes);
                  res.stallMs = answer.stallMs;
              }
          });
}

} // namespace testserver
