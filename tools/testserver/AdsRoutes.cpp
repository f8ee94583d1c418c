// The fake cloud's ads service "ads" 1.0: form POSTs answered with their scripted answers or the route's
// own, and the sink of other parties' tracking URLs, which answers every GET with 200 and an empty body
// (the request log keeps each with its User-Agent).
#include "tools/testserver/ServiceState.h"

#include <map>
#include <string>

namespace testserver
{

using server_detail::answerError;

namespace
{

// Ties the part of the path after "/ads/1.0/" to the route key under which requests, scripted
// answers and set answers are kept.
struct AdsPath
{
    const char* path;
    TestServer::CloudRoute route;
};

// Paths are matched whole, so a longer or shorter path than an entry here ends in 404.
constexpr AdsPath kAdsPaths[] = {
    {"ad", TestServer::CloudRoute::AdsAd},
    {"track/image", TestServer::CloudRoute::AdsTrackImage},
    {"track/link", TestServer::CloudRoute::AdsTrackLink},
    {"track/video", TestServer::CloudRoute::AdsTrackVideo},
    {"track/download", TestServer::CloudRoute::AdsTrackDownload},
    {"gameList", TestServer::CloudRoute::AdsGameList},
};

} // namespace

// Replaces the route's earlier answer and is reused for every later request; a scripted answer
// still goes first.
void TestServer::setAdsAnswer(CloudRoute route, std::string body)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->adsAnswers[route] = std::move(body);
}

std::vector<std::pair<std::string, std::string>> TestServer::formFields(const Request& request)
{
    return server_detail::formPairs(request.body);
}

void TestServer::installAdsRoutes()
{
    ServiceState* state = m_services.get();
    route("POST", "/ads/1.0/*",
          requireAccessToken(
              [state](const Request& req, Response& res)
              {
                  // "/ads/1.0/track/link" leaves "track/link", the form the table uses.
                  const std::string path = req.path.substr(std::string("/ads/1.0/").size());
                  const AdsPath* known = nullptr;
                  for (const AdsPath& p : kAdsPaths)
                      if (path == p.path)
                          known = &p;
                  if (known == nullptr)
                  {
                      answerError(res, 404, "no_such_route");
                      return;
                  }
                  std::lock_guard<std::mutex> lock(state->mutex);
                  // Recorded before the checks below, so a request refused with 400 can still be
                  // inspected; an unknown path returned earlier and is not recorded.
                  state->cloudRequests[known->route].push_back(req);
                  // The comparison is exact: a value with a charset suffix is refused too. A
                  // refused request does not use up a scripted answer.
                  if (req.header("Content-Type") != "application/x-www-form-urlencoded")
                  {
                      answerError(res, 400, "malformed_body");
                      return;
                  }
                  if (server_detail::takeScriptedAnswer(*state, known->route, res))
                      return;
                  auto answer = state->adsAnswers.find(known->route);
                  res.contentType = "application/json";
                  // The presence of an entry decides, not its text, so a body set to the empty
                  // string is sent as it is.
                  res.body = answer != state->adsAnswers.end() ? answer->second : defaultAdsAnswer(known->route);
              }));
    // Registered without the access token wrapper that the ads route has.
    route("GET", "/thirdparty/*", [](const Request&, Response& res) { res.body.clear(); });
}

std::string TestServer::defaultAdsAnswer(CloudRoute route)
{
    // AdsAd and AdsTrackDownload have no case of their own and get the empty JSON object.
    switch (route)
    {
    case CloudRoute::AdsTrackImage:
    case CloudRoute::AdsTrackLink:
    case CloudRoute::AdsTrackVideo:
        return "OK";
    case CloudRoute::AdsGameList:
        return R"({"gameCount":0,"ttl":86400})";
    default:
        return "{}";
    }
}

} // namespace testserver
