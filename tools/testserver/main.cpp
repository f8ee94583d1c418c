// torvo_testserver: runs the local service test server until interrupted, for trying the SDK by hand.
//   torvo_testserver [--token TOKEN] [--cloud [FOLDER]] [--web [FOLDER]] [--channel DIR]
// Prints both base URLs, the CA file to trust and the routes, then serves until SIGINT or SIGTERM. With
// --cloud it also prints the parameters of the sample application the fake cloud answers for (its id and
// the server URL); its client secret is the setting TORVO_TESTSERVER_SECRET and is never printed. The
// fake cloud's content server (/cdn/) serves the files of FOLDER, or of a "cdn" folder in its scratch folder.
// --web adds the web-request routes and the hardware-statistics receiver; /web/bundles/ serves the files of
// FOLDER. --channel serves the video channel's content from DIR (content.json, video.json; samples/channel)
// and answers the session configuration with DIR/configuration.json when there is one. Sessions get their
// tokens from the register, login and refresh routes.
#include "tools/testserver/TestServer.h"

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    testserver::TestServer server;
    bool cloud = false;
    bool web = false;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--token") == 0 && i + 1 < argc)
            server.setAccessToken(argv[++i]);
        else if (std::strcmp(argv[i], "--cloud") == 0)
        {
            cloud = true;
            if (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0)
                server.setAssetFolder(argv[++i]);
        }
        else if (std::strcmp(argv[i], "--channel") == 0 && i + 1 < argc)
        {
            const std::string folder = argv[++i];
            server.setChannelFolder(folder);
            std::ifstream in(folder + "/configuration.json", std::ios::binary);
            if (in)
            {
                std::ostringstream text;
                text << in.rdbuf();
                server.setConfigurationBody(text.str());
            }
        }
        else if (std::strcmp(argv[i], "--web") == 0)
        {
            web = true;
            server.addWebRoutes();
            if (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0)
                server.setWebBundleFolder(argv[++i]);
        }
        else
        {
            std::fprintf(stderr,
                         "usage: %s [--token TOKEN] [--cloud [FOLDER]] [--web [FOLDER]] [--channel DIR]\n",
                         argv[0]);
            return 2;
        }
    }
    if (cloud)
        server.setTimeKey(testserver::TestServer::sampleAppSecret());

    // Block the stop signals before any thread starts, so only sigwait below receives them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try
    {
        server.start();
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "torvo_testserver: %s\n", e.what());
        return 1;
    }
    std::printf("http  %s\nhttps %s\nca    %s\n", server.httpUrl("").c_str(), server.httpsUrl("").c_str(),
                server.caFile().c_str());
    for (const std::string& route : server.routeList())
        std::printf("route %s\n", route.c_str());
    if (cloud)
        std::printf("app   id %s\napp   serverUrl %s\napp   clientSecret from TORVO_TESTSERVER_SECRET%s\n",
                    testserver::TestServer::sampleAppId().c_str(), server.httpsUrl("").c_str(),
                    std::getenv("TORVO_TESTSERVER_SECRET") ? "" : " (unset: the default sample secret)");
    if (cloud)
        std::printf("cdn   %s\n", server.assetFolder().c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    server.stop();
    std::printf("stopped after %zu requests\n", server.requestCount());
    // What the hardware-statistics receiver made of each report, for the report's end-to-end test.
    if (web)
    {
        const auto reports = server.hardwareReports();
        std::printf("hardware reports %zu\n", reports.size());
        for (const auto& report : reports)
            std::printf("report %s\n", report.problem.empty() ? "ok" : ("problem: " + report.problem).c_str());
    }
    return 0;
}
