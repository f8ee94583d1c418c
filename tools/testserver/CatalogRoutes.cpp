// The fake cloud's catalog routes: the provider catalog's products and store report, and the shared
// catalog's products.
#include "tools/testserver/ServiceState.h"

#include <nlohmann/json.hpp>

#include <string>

namespace testserver
{

namespace
{

// The provider name of "/apcatalog/1/apps/<app>/providers/<name>/products", or nothing.
bool providerOf(const std::string& path, std::string& provider)
{
    static const std::string prefix = "/apcatalog/1/apps/";
    static const std::string tail = "/products";
    if (path.rfind(prefix, 0) != 0 || path.size() < prefix.size() + tail.size() ||
        path.compare(path.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    const size_t appEnd = path.find('/', prefix.size());
    static const std::string middle = "/providers/";
    if (appEnd == std::string::npos || path.compare(appEnd, middle.size(), middle) != 0)
        return false;
    const size_t nameStart = appEnd + middle.size();
    const size_t nameEnd = path.size() - tail.size();
    if (nameEnd <= nameStart)
        return false;
    provider = path.substr(nameStart, nameEnd - nameStart);
    return provider.find('/') == std::string::npos;
}

// The next scripted answer of the route, or false when there is none.
bool scripted(TestServer::ServiceState& state, TestServer::CloudRoute route, const Request& req,
              Response& res)
{
    state.cloudRequests[route].push_back(req);
    auto& script = state.cloudScripts[route];
    if (script.empty())
        return false;
    const TestServer::CloudAnswer answer = std::move(script.front());
    script.pop_front();
    res.status = answer.status;
    res.body = answer.body.empty() && answer.drop ? std::string(256, ' ') : answer.body;
    res.contentType = answer.body.rfind("<", 0) == 0 ? "text/html" : "application/json";
    res.stallBeforeHeadersMs = answer.stallMs;
    if (answer.drop)
        res.closeAfterBytes = res.body.size() / 2;
    return true;
}

std::string productsOf(const TestServer::ServiceState& state, const std::string& provider, bool withFlag)
{
    const auto found = state.catalogs.find(provider);
    nlohmann::json answer;
    answer["products"] = found == state.catalogs.end()
                             ? nlohmann::json::array()
                             : nlohmann::json::parse(found->second.first, nullptr, false);
    if (withFlag)
        answer["sendUpdate"] = found != state.catalogs.end() && found->second.second;
    return answer.dump();
}

} // namespace

void TestServer::setCatalogProducts(const std::string& provider, std::string productsArrayJson,
                                    bool sendUpdate)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->catalogs[provider] = {std::move(productsArrayJson), sendUpdate};
}

void TestServer::installCatalogRoutes()
{
    route("*", "/apcatalog/1/apps/*",
          requireAccessToken(
              [this](const Request& req, Response& res)
              {
                  std::string provider;
                  if (!providerOf(req.path, provider) || (req.method != "GET" && req.method != "POST"))
                  {
                      res.status = 404;
                      res.body = "no such catalog route";
                      return;
                  }
                  std::lock_guard<std::mutex> lock(m_services->mutex);
                  const bool report = req.method == "POST";
                  if (scripted(*m_services,
                               report ? CloudRoute::ApCatalogReport : CloudRoute::ApCatalogProducts, req,
                               res))
                      return;
                  res.contentType = "application/json";
                  if (report)
                  {
                      const nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
                      const bool shapeOk = body.is_object() && body.contains("products") &&
                                           body["products"].is_array() &&
                                           body.contains("notFoundStoreProductIds");
                      res.status = shapeOk ? 200 : 400;
                      res.body = shapeOk ? "{}" : "{\"error\":\"malformed_body\"}";
                      return;
                  }
                  res.body = productsOf(*m_services, provider, true);
              }));
    route("GET", "/catalog/3.0/products",
          requireAccessToken(
              [this](const Request& req, Response& res)
              {
                  std::lock_guard<std::mutex> lock(m_services->mutex);
                  if (scripted(*m_services, CloudRoute::CatalogProducts, req, res))
                      return;
                  res.contentType = "application/json";
                  res.body = productsOf(*m_services, req.param("provider"), false);
              }));
}

} // namespace testserver
