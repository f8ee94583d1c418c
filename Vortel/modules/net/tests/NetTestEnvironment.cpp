#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/net/NetSettings.h"
#include "Vortel/modules/net/tests/NetTestSupport.h"

#include <gtest/gtest.h>

#include <mutex>

namespace nettest
{

namespace
{

std::mutex g_linesMutex;
std::vector<std::string> g_lines;

class MetricsRecorder : public lang::log::Listener
{
public:
    void onRecord(const lang::log::Record& record) override
    {
        if (record.tag != "HTTP METRICS")
            return;
        std::lock_guard<std::mutex> lock(g_linesMutex);
        g_lines.push_back(record.message);
    }
};

testserver::TestServer* g_server = nullptr;
MetricsRecorder g_recorder;

class NetEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The listener is registered before any HTTP traffic and stays for the whole run.
        lang::log::addListener(&g_recorder);
        g_server = new testserver::TestServer();
        g_server->start();
        net::setCaFile(g_server->caFile());
    }

    void TearDown() override
    {
        // Closing the idle sessions closes their connections, so the server need not wait for them.
        net::postApplicationWillResignActive();
        g_server->stop();
    }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new NetEnvironment);

} // namespace

testserver::TestServer& server()
{
    return *g_server;
}

std::vector<std::string> metricsLines()
{
    std::lock_guard<std::mutex> lock(g_linesMutex);
    return g_lines;
}

void clearMetricsLines()
{
    std::lock_guard<std::mutex> lock(g_linesMutex);
    g_lines.clear();
}

} // namespace nettest
