// The fake cloud's asset metadata ("apdrive" versions 1 and 2, MD5 by OpenSSL) and the content server
// over the files of a folder, with HEAD, byte ranges and scripted error bodies, cuts and stalls.
#include "tools/testserver/ServiceState.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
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
    // Only the start is used: "bytes=5-9" and "bytes=5-" both give 5.
    const size_t dash = header.find('-', prefix.size());
    // The suffix form "bytes=-500" has no first byte and is refused, so the caller sends the whole
    // content.
    if (dash == std::string::npos || dash == prefix.size())
        return false;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(header.c_str() + prefix.size(), &end, 10);
    // The number must end exactly at the dash; "bytes=1x-" stops at the x and is refused.
    if (end != header.c_str() + dash)
        return false;
    start = size_t(value);
    return true;
}

// A name that stays inside the asset folder: one plain file name.
bool folderName(const std::string& name)
{
    // The length is given because the third character is a NUL, at which a plain literal would
    // end.
    static const std::string leaving("/\\\0", 3);
    return !name.empty() && name != "." && name != ".." && name.find_first_of(leaving) == std::string::npos;
}

// The content of the asset file; nothing for an unsafe name or a missing or unreadable file.
std::optional<std::string> readAsset(const TestServer::ServiceState& state, const std::string& name)
{
    // The folder is empty until the server has one, and then no name can be read.
    if (!folderName(name) || state.assetFolder.empty())
        return std::nullopt;
    const std::filesystem::path path = std::filesystem::path(state.assetFolder) / name;
    // The overload with an error code reports a failed lookup as "not a regular file" instead of
    // throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Describes the whole folder when all is set, then the given names in their order. A given name
// that cannot be read goes to "failedAssets"; a repeated name is described again. The caller holds
// the lock, as the state is read here.
json assetList(const TestServer::ServiceState& state, const std::vector<std::string>& names, bool all,
               const std::string& base)
{
    json assets = json::array();
    json failed = json::array();
    // The hash and the size come from the content just read, so they match the file as it is now
    // and not as it was when added.
    const auto describe = [&](const std::string& name, const std::string& content)
    {
        assets.push_back({{"hash", md5Hex(content)}, {"name", name}, {"size", content.size()}, {"url", base + "/cdn/" + name}});
    };
    if (all && !state.assetFolder.empty())
    {
        std::set<std::string> listed; // in name order
        std::error_code error;
        // A folder that cannot be opened gives an empty list through the error code. Subfolders
        // enter the set too, but readAsset drops them.
        for (const auto& entry : std::filesystem::directory_iterator(state.assetFolder, error))
            listed.insert(entry.path().filename().string());
        for (const std::string& name : listed)
            if (const auto content = readAsset(state, name))
                describe(name, *content);
    }
    for (const std::string& name : names)
    {
        if (const auto content = readAsset(state, name))
            describe(name, *content);
        else
            failed.push_back(name);
    }
    return json{{"assets", assets}, {"failedAssets", failed}};
}

} // namespace

// Sets the given folder only; the routes and assetFolder() read a separate field, which this call
// leaves alone.
void TestServer::setAssetFolder(std::string folder)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->givenAssetFolder = std::move(folder);
}

std::string TestServer::assetFolder() const
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    return m_services->assetFolder;
}

// Writes or overwrites a file in the folder. It throws invalid_argument for a name that is not a
// plain file name, logic_error while there is no folder, and runtime_error when the write fails.
void TestServer::addAsset(const std::string& name, const std::string& content)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    if (!folderName(name))
        throw std::invalid_argument("test server: the asset name leaves its folder: " + name);
    if (m_services->assetFolder.empty())
        throw std::logic_error("test server: assets are added after start");
    const std::filesystem::path path = std::filesystem::path(m_services->assetFolder) / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), std::streamsize(content.size()));
    // Closed before the test, so that an error in flushing the last buffered bytes is noticed as
    // well.
    out.close();
    if (!out)
        throw std::runtime_error("test server: cannot write " + path.string());
    // Noted only after a complete write; removeAsset takes the name out again.
    m_services->writtenAssets.insert(name);
}

// Unlike addAsset it does not throw for a bad name, an unset folder or a missing file; it does
// nothing then.
void TestServer::removeAsset(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    if (!folderName(name) || m_services->assetFolder.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(m_services->assetFolder) / name, ignored);
    m_services->writtenAssets.erase(name);
}

// Adds to the end of the queue, so answers from earlier calls that are still waiting go first.
void TestServer::scriptCdnAnswers(std::vector<CdnAnswer> answers)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    for (CdnAnswer& answer : answers)
        m_services->cdnScript.push_back(std::move(answer));
}

void TestServer::installAssetRoutes()
{
    ServiceState* state = m_services.get();
    // One handler serves both versions: a POST must use the version 2 path and a JSON body, any
    // other method the version 1 path and its query.
    const auto metadata = [this, state](const Request& req, Response& res)
    {
        static const std::string v1 = "/apdrive/1/apps/";
        static const std::string v2 = "/apdrive/2/apps/";
        const bool post = req.method == "POST";
        const std::string& prefix = post ? v2 : v1;
        // 7 is the length of "/assets". The size test comes before the subtraction and keeps the
        // two parts from sharing a slash: "/apdrive/1/apps/assets" has 22 characters, needs 23 and
        // is refused.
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
            // "names" may be left out, but when present it must be a non-empty array, and a second
            // member of another name is refused. An empty array would otherwise read as a request
            // for all assets.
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
            // A member that is not a string is turned into its JSON text, so 5 is looked up as "5"
            // instead of raising an exception.
            if (body.contains("names"))
                for (const json& name : body["names"])
                    names.push_back(name.is_string() ? name.get<std::string>() : name.dump());
        }
        else
        {
            // The query is split by hand because "name" may repeat: "name=a&x=1&name=b" gives a
            // and b. Only the value is decoded, after the split, so an encoded '&' stays inside
            // its name.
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
        // Without names the whole folder is listed. The asset links are built on the scheme the
        // request came in on.
        res.body = assetList(*state, names, names.empty(), url(req.secure, "")).dump();
    };
    route("GET", "/apdrive/1/apps/*", requireAccessToken(metadata));
    route("POST", "/apdrive/2/apps/*", requireAccessToken(metadata));

    route("GET", "/cdn/*",
          [state](const Request& req, Response& res)
          {
              std::lock_guard<std::mutex> lock(state->mutex);
              // Drops "/cdn/"; a further slash in the rest makes readAsset refuse the name.
              const std::optional<std::string> file = readAsset(*state, req.path.substr(5));
              // Returns before the script is looked at, so a request for a missing file leaves the
              // queue as it was. A scripted answer therefore needs an existing file.
              if (!file)
              {
                  answerError(res, 404, "no_such_file");
                  return;
              }
              CdnAnswer answer;
              // A HEAD request gets the plain answer and leaves the script for the GET that may
              // follow.
              if (req.method != "HEAD" && !state->cdnScript.empty())
              {
                  answer = std::move(state->cdnScript.front());
                  state->cdnScript.pop_front();
              }
              res.addHeader("Accept-Ranges", "bytes");
              res.contentType = "application/octet-stream";
              // A scripted status other than 0 replaces the file with the scripted body, and
              // ranges are not considered; 0 means the content is served.
              if (answer.status != 0)
              {
                  res.status = answer.status;
                  res.body = answer.body;
              }
              else
              {
                  // Scripted content stands in for the file, and ranges and lengths are then
                  // counted on it.
                  const std::string& content = answer.content.empty() ? *file : answer.content;
                  size_t start = 0;
                  if (!answer.ignoreRange && req.hasHeader("Range") && rangeStart(req.header("Range"), start))
                  {
                      // For 10 bytes of content a start of 11 is answered with 416. The return
                      // also skips the cut and stall settings below, though a scripted answer has
                      // been used up.
                      if (start > content.size())
                      {
                          res.status = 416;
                          return;
                      }
                      res.status = 206;
                      // The rest is sent up to its end, whatever end was asked for: start 4 of 10
                      // bytes gives "bytes 4-9/10" and 6 bytes of body.
                      res.addHeader("Content-Range", "bytes " + std::to_string(start) + "-" +
                                                         std::to_string(content.size() - 1) + "/" +
                                                         std::to_string(content.size()));
                      res.body = content.substr(start);
                  }
                  else
                      res.body = content;
              }
              // The cut and the stall apply to scripted error bodies as well as to content.
              res.closeAfterBytes = answer.closeAfterBytes;
              // A negative count means no stall, and 0 is a valid one, so the sign is tested
              // before the conversion to size_t.
              if (answer.stallAfterBytes >= 0)
              {
                  res.stallAfterBytes = size_t(answer.stallAfterBytes);
                  res.stallMs = answer.stallMs;
              }
          });
}

} // namespace testserver
