// The analytics upload routes of the test server: gzip protobuf event logs, decoded with the code
// generated from the SDK's own schema, recorded for the tests, answered with scripted statuses.
#include "Nimbrel/source/analytics/analyticsevents.pb.h"
#include "tools/testserver/ServiceState.h"

#include <zlib.h>

#include <cstring>
#include <strings.h>

namespace testserver
{

namespace
{

bool headerIs(const Request& req, const char* name, const char* value)
{
    return req.hasHeader(name) && strcasecmp(req.header(name).c_str(), value) == 0;
}

// Inflates one gzip member; false for anything else or more than 64 MiB.
bool gunzip(const std::string& in, std::string& out)
{
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit2(&zs, 15 + 16) != Z_OK)
        return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = uInt(in.size());
    char buffer[65536];
    int status = Z_OK;
    while (status == Z_OK)
    {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        status = inflate(&zs, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - zs.avail_out);
        if (out.size() > (size_t(64) << 20))
            status = Z_DATA_ERROR;
    }
    inflateEnd(&zs);
    return status == Z_STREAM_END;
}

} // namespace

void TestServer::installAnalyticsRoutes()
{
    ServiceState* state = m_services.get();
    const Handler upload = [state](const Request& req, Response& res)
    {
        AnalyticsUpload record;
        record.path = req.path;
        // The server library inflates a gzip request body itself (and refuses one that is not gzip);
        // a body that still is a gzip member is inflated here.
        std::string plain;
        const bool stillGzip =
            req.body.size() >= 2 && uint8_t(req.body[0]) == 0x1F && uint8_t(req.body[1]) == 0x8B;
        const bool inflated = stillGzip ? gunzip(req.body, plain) : (plain = req.body, true);
        hxn::analytics::EventLog log;
        if (headerIs(req, "Content-Type", "application/protobuf") &&
            headerIs(req, "Content-Encoding", "gzip") && inflated && log.ParseFromString(plain))
        {
            record.decoded = true;
            record.sender = log.sender();
            for (const hxn::analytics::Event& e : log.events())
            {
                UploadedEvent event{e.name(), e.time(), {}};
                for (const hxn::analytics::Parameter& p : e.params())
                    event.parameters.emplace_back(p.key(), p.value());
                record.events.push_back(std::move(event));
            }
        }
        std::lock_guard<std::mutex> lock(state->mutex);
        int status = 200;
        if (!record.decoded)
            status = 400;
        else if (!state->analyticsStatuses.empty())
        {
            status = state->analyticsStatuses.front();
            state->analyticsStatuses.pop_front();
        }
        record.status = status;
        state->analyticsUploads.push_back(std::move(record));
        if (status == kDropConnection)
        {
            res.status = 200;
            res.body = std::string(4096, 'x');
            res.closeAfterBytes = 16;
            return;
        }
        res.status = status;
        res.contentType = "application/json";
        res.body = "{}";
    };
    route("POST", "/hoarder/1/events/apps/*", requireAccessToken(upload));
    route("POST", "/collector/1.0/events", requireAccessToken(upload));
}

void TestServer::scriptAnalyticsStatuses(std::vector<int> statuses)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->analyticsStatuses.assign(statuses.begin(), statuses.end());
}

std::vector<TestServer::AnalyticsUpload> TestServer::analyticsUploads() const
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    return m_services->analyticsUploads;
}

void TestServer::clearAnalyticsUploads()
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->analyticsUploads.clear();
}

} // namespace testserver
