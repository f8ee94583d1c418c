// torvo_testserver: runs the local service test server until interrupted, for trying the SDK by hand.
//   torvo_testserver [--token TOKEN] [--cloud]
// Prints both base URLs, the CA file to trust and the routes, then serves until SIGINT or SIGTERM. With
// --cloud it also prints the sample application the service routes answer for (id, client secret and the
// accepted access token), ready to paste into the SDK's session parameters.
#include "tools/testserver/TestServer.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char** argv)
{
    testserver::TestServer server;
    bool cloud = false;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--token") == 0 && i + 1 < argc)
            server.setAccessToken(argv[++i]);
        else if (std::strcmp(argv[i], "--cloud") == 0)
            cloud = true;
        else
        {
            std::fprintf(stderr, "usage: %s [--token TOKEN] [--cloud]\n", argv[0]);
            return 2;
        }
    }
    const char* const sampleAppId = "sample-app";
    const char* const sampleSecret = "sample-client-secret";
    if (cloud)
    {
        if (server.accessToken().empty())
            server.setAccessToken("sample-access-token");
        server.setTimeKey(sampleSecret);
    }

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
        std::printf("app   id %s\napp   clientSecret %s\napp   accessToken %s\napp   serverUrl %s\n", sampleAppId,
                    sampleSecret, server.accessToken().c_str(), server.httpsUrl("").c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    server.stop();
    std::printf("stopped after %zu requests\n", server.requestCount());
    return 0;
}
