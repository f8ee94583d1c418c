// The web-request routes and the hardware-statistics receiver of the test server.
#include "tools/testserver/ServiceState.h"
#include "tools/testserver/TestServer.h"

#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "engine/player/web/HardwareStatistics.h"

namespace testserver
{
struct TestServer::WebState
{
    mutable std::mutex mutex;
    std::vector<HardwareReport> reports;
    std::string bundleFolder; // served under /web/bundles/; empty: none
};

namespace
{
constexpr size_t kWebBodyBytes = 400;

std::vector<std::pair<std::string, std::string>> FormFields(const std::string& body)
{
    std::vector<std::pair<std::string, std::string>> fields;
    size_t at = 0;
    while (at <= body.size())
    {
        size_t end = body.find('&', at);
        if (end == std::string::npos)
            end = body.size();
        const std::string pair = body.substr(at, end - at);
        const size_t equals = pair.find('=');
        if (!pair.empty())
            fields.emplace_back(pair.substr(0, equals),
                                equals == std::string::npos
                                    ? std::string()
                                    : server_detail::decodeComponent(pair.substr(equals + 1)));
        at = end + 1;
    }
    return fields;
}

// What is wrong with a report; empty when nothing is.
std::string CheckHardwareReport(const Request& req,
                                const std::vector<std::pair<std::string, std::string>>& fields)
{
    if (req.header("Content-Type") != "application/x-www-form-urlencoded")
        return "Content-Type is '" + req.header("Content-Type") + "'";
    // Always present, in this order; the optional fields sit between them where they belong.
    static const char* const kOrder[] = {
        "os",     "cpu",   "gfxname",  "gfxvendor", "gfxversion", "gfxdriver", "gfxshader",
        "gfxtex", "gfxrt", "gfxflags", "cpucount",  "cpufreq",    "ram",       "vram",
        "screen", "dpi",   "platform", "lang",      "sensors",    "flags",     "hash",
        "appId",  "debug", "uuid",     "model",     "torvo",      "build",     "localProjectId"};
    size_t next = 0;
    for (const auto& [name, value] : fields)
        if (next < std::size(kOrder) && name == kOrder[next])
            ++next;
    if (next != std::size(kOrder))
        return std::string("field '") + kOrder[next] + "' is missing or out of order";
    std::string values[7];
    const char* const kDigestFields[] = {"uuid", "os", "cpu", "gfxname", "gfxvendor", "gfxversion", "hash"};
    for (size_t i = 0; i < 7; ++i)
        for (const auto& [name, value] : fields)
            if (name == kDigestFields[i])
                values[i] = value;
    if (values[6].size() != 32)
        return "hash is not 32 hex digits";
    const std::string expected = md5Hex(std::string(HardwareStatistics::kReportDigestText) + values[0] +
                                        values[1] + values[2] + values[3] + values[4] + values[5]);
    if (values[6] != expected)
        return "hash " + values[6] + " does not match " + expected;
    return std::string();
}
} // namespace

void TestServer::addWebRoutes()
{
    if (m_web == nullptr)
        m_web = std::make_shared<WebState>();
    const std::string body = patternBody(kWebBodyBytes);
    route("GET", "/web/length", [body](const Request&, Response& res) { res.body = body; });
    route("GET", "/web/nolength",
          [body](const Request&, Response& res)
          {
              res.body = body;
              res.chunked = true;
              res.chunkSize = 100;
          });
    route("GET", "/web/page",
          [](const Request&, Response& res)
          {
              res.addHeader("Content-Type", "text/html; charset=utf-8");
              res.body = "<html><head><title>Torvo Weekly News</title></head>"
                         "<body><p>Cake race this weekend.</p><a href='https://torvo.example/race'>Race</a></body></html>";
          });
    route("GET", "/web/notfound",
          [](const Request&, Response& res)
          {
              res.status = 404;
              res.body = "no such page";
          });
    route("GET", "/web/found",
          [](const Request&, Response& res)
          {
              res.status = 302;
              res.body = "redirect body";
              res.addHeader("Location", "/web/length");
          });
    route("GET", "/web/slow",
          [body](const Request&, Response& res)
          {
              res.body = body;
              res.stallAfterBytes = 100;
              res.stallMs = 20000;
          });
    route("GET", "/web/headers",
          [](const Request&, Response& res)
          {
              res.addHeader("X-Repeat", "a");
              res.addHeader("x-repeat", "b");
              res.addHeader("X-REPEAT", "c");
              res.body = "ok";
          });
    route("*", "/web/echo",
          [](const Request& req, Response& res)
          {
              res.body = req.body;
              res.addHeader("X-Echo-Method", req.method);
          });
    std::shared_ptr<WebState> web = m_web;
    // The files of the bundle folder, read at each request, in chunks of 4 KiB: a bundle streams.
    route("GET", "/web/bundles/*",
          [web](const Request& req, Response& res)
          {
              const std::string name = req.path.substr(std::strlen("/web/bundles/"));
              std::string folder;
              {
                  std::lock_guard<std::mutex> lock(web->mutex);
                  folder = web->bundleFolder;
              }
              std::ifstream in;
              if (!folder.empty() && !name.empty() && name.find('/') == std::string::npos && name[0] != '.')
                  in.open(folder + "/" + name, std::ios::binary);
              if (!in.is_open() || !in)
              {
                  res.status = 404;
                  res.body = "no such bundle";
                  return;
              }
              std::ostringstream bytes;
              bytes << in.rdbuf();
              res.body = bytes.str();
              res.contentType = "application/octet-stream";
              res.chunked = true;
              res.chunkSize = 4096;
          });
    route("POST", "/HWStats.cgi",
          [web](const Request& req, Response& res)
          {
              HardwareReport report;
              report.fields = FormFields(req.body);
              report.problem = CheckHardwareReport(req, report.fields);
              std::lock_guard<std::mutex> lock(web->mutex);
              web->reports.push_back(std::move(report));
              res.body = "ok";
          });
}

void TestServer::setWebBundleFolder(std::string folder)
{
    if (m_web == nullptr)
        m_web = std::make_shared<WebState>();
    std::lock_guard<std::mutex> lock(m_web->mutex);
    m_web->bundleFolder = std::move(folder);
}

std::vector<TestServer::HardwareReport> TestServer::hardwareReports() const
{
    if (m_web == nullptr)
        return {};
    std::lock_guard<std::mutex> lock(m_web->mutex);
    return m_web->reports;
}
} // namespace testserver
