// The fake cloud's video channel: group and single-video content read from a sample folder, and the
// playback-event path.
#include "tools/testserver/ServiceState.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>

namespace testserver
{

using nlohmann::json;
using server_detail::answerError;

namespace
{

// A missing file and an empty one both come back as an empty string, which the routes below turn
// into a 404.
std::string readChannelFile(const std::string& folder, const char* name)
{
    std::ifstream in(folder + "/" + name, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The entry of the group document, or of the single-video file, whose "id" is the id; empty without one.
std::string channelVideo(const std::string& folder, const std::string& id)
{
    // Parsing runs with exceptions off, so a missing or malformed content.json gives a discarded
    // value and the search moves on to video.json.
    const json content = json::parse(readChannelFile(folder, "content.json"), nullptr, false);
    if (!content.is_discarded() && content.is_object() && content.contains("content") && content["content"].is_array())
        for (const json& entry : content["content"])
            if (entry.is_object() && entry.value("id", json()).is_string() && entry["id"] == id)
                return entry.dump();
    const json video = json::parse(readChannelFile(folder, "video.json"), nullptr, false);
    // Without an "id" member the default is a JSON null, which equals no string, so such a file
    // does not match.
    if (!video.is_discarded() && video.is_object() && video.value("id", json()) == id)
        return video.dump();
    return {};
}

} // namespace

void TestServer::setChannelFolder(std::string folder)
{
    // The same mutex guards the routes' reads, so the folder can be changed while requests are
    // being served.
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->channelFolder = std::move(folder);
}

std::string TestServer::channelFolder() const
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    return m_services->channelFolder;
}

void TestServer::installChannelRoutes()
{
    ServiceState* state = m_services.get();
    // The channel's front page and its files, from the folder's "front" folder (a web page: no token). Only
    // plain file names are served, so a request never leaves that folder. One folder-like segment
    // "send=NAME,NAME" may come first: the sample page reads the messages it sends from its own address,
    // and the channel adds the device query to the front address after a "?" of its own.
    route("GET", "/channelfront/*",
          [state](const Request& req, Response& res)
          {
              static const char kPlain[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-";
              std::string name = req.path.substr(std::string_view("/channelfront/").size());
              const size_t slash = name.find('/');
              if (slash != std::string::npos)
              {
                  // For "/channelfront/send=a.json,b.json/index.html" the segment is
                  // "send=a.json,b.json" and the name becomes "index.html". Any other leading
                  // segment empties the name, which ends in the 404 below.
                  const std::string send = name.substr(0, slash);
                  name = send.rfind("send=", 0) == 0 &&
                                 send.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,",
                                                        5) == std::string::npos
                             ? name.substr(slash + 1)
                             : std::string();
              }
              // A slash is not among the plain characters, so a second folder level fails here,
              // and the ban on a leading dot rules out "..".
              const bool plain =
                  !name.empty() && name[0] != '.' && name.find_first_not_of(kPlain) == std::string::npos;
              std::string folder;
              {
                  // The lock covers only the copy of the folder name; the file is read after it is
                  // released.
                  std::lock_guard<std::mutex> lock(state->mutex);
                  folder = state->channelFolder;
              }
              // Without the check for an empty folder, the path would become "/front/..." at the
              // root of the file system.
              const std::string body = plain && !folder.empty() ? readChannelFile(folder + "/front", name.c_str())
                                                                : std::string();
              if (body.empty())
              {
                  res.status = 404;
                  res.body = "no such page";
                  return;
              }
              res.body = body;
              res.contentType = name.size() > 5 && name.compare(name.size() - 5, 5, ".html") == 0
                                    ? "text/html; charset=utf-8"
                                    : "application/octet-stream";
          });
    route("GET", "/channel/*",
          requireAccessToken(
              [state](const Request& req, Response& res)
              {
                  static const std::string prefix = "/channel/";
                  // The segment after "/channel/" is skipped whatever it holds:
                  // "/channel/v1/groups/7/videos" leaves "groups/7/videos".
                  const size_t versionEnd = req.path.find('/', prefix.size());
                  if (versionEnd == std::string::npos)
                  {
                      answerError(res, 404, "no_such_route");
                      return;
                  }
                  const std::string path = req.path.substr(versionEnd + 1);
                  const bool playback = path.rfind("playback/", 0) == 0;
                  const CloudRoute route = playback ? CloudRoute::ChannelPlayback : CloudRoute::ChannelContent;
                  // Held until the handler returns, since the request list, the scripted answers
                  // and channelFolder are all shared state.
                  std::lock_guard<std::mutex> lock(state->mutex);
                  // Recorded before an answer is chosen, so a test also sees requests that end in
                  // a scripted answer or a 404.
                  state->cloudRequests[route].push_back(req);
                  if (server_detail::takeScriptedAnswer(*state, route, res))
                      return;
                  res.contentType = "application/json";
                  if (playback)
                  {
                      res.body = "{}";
                      return;
                  }
                  const std::string suffix = "/videos";
                  const size_t videos = path.rfind("/videos");
                  // The list form is tested first. The suffix begins with a slash, so some segment
                  // must stand before "videos": a path of just "videos" falls through to the last
                  // 404.
                  if (path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
                  {
                      res.body = readChannelFile(state->channelFolder, "content.json");
                      if (res.body.empty())
                          answerError(res, 404, "no_content");
                      return;
                  }
                  // "/videos/" is 8 characters long. In "groups/7/videos/42" the match is at 8, so
                  // the id starts at 16 and is "42".
                  if (videos != std::string::npos && path.compare(videos, 8, "/videos/") == 0)
                  {
                      res.body = channelVideo(state->channelFolder, path.substr(videos + 8));
                      if (res.body.empty())
                          answerError(res, 404, "no_such_video");
                      return;
                  }
                  answerError(res, 404, "no_such_route");
              }));
}

} // namespace testserver
