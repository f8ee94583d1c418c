// torvo_testserver: runs the local service test server until interrupted, for trying the SDK by hand.
//   torvo_testserver [--token TOKEN] [--cloud [FOLDER]] [--web [FOLDER]] [--channel DIR]
//                    [--time SECONDS] [--time-step SECONDS]
//                    [--time-stall MS] [--time-answer signed|forged|unavailable] [--app-config FILE]
//                    [--port PORT] [--data FOLDER] [--log] [--welcome TEXT]
// Prints both base URLs, the CA file to trust and the routes, then serves until SIGINT or SIGTERM. With
// --cloud it also prints the parameters of the sample application the fake cloud answers for (its id and
// the server URL); its client secret is the setting TORVO_TESTSERVER_SECRET and is never printed. The
// fake cloud's content server (/cdn/) serves the files of FOLDER, or of a "cdn" folder in its scratch folder.
// --web adds the web-request routes and the hardware-statistics receiver; /web/bundles/ serves the files of
// FOLDER. --channel serves the video channel's content from DIR (content.json, video.json; samples/channel)
// and answers the session configuration with DIR/configuration.json when there is one. Sessions get their
// tokens from the register, login and refresh routes. --time answers the time route with that fixed
// time, signed under the sample application's secret, moved on by --time-step after each answer;
// --time-stall holds each time answer that long first; --time-answer forges its signature or answers 503.
// --app-config answers the remote application configuration with FILE's bytes as the document (signed as
// ever, whatever they hold: a game's handling of a document that is no JSON object can be tried; without
// it the document is {"feature":true}).
// --port serves HTTP on that port of 127.0.0.1 (a server started again there is found by the clients that
// knew it); --data keeps what the clients give the server in FOLDER/state.json, read again at the next
// start (printed as "state FILE"; a file that cannot be read is kept aside, "state problem ..."); --log
// prints "answer STATUS METHOD PATH" for each request as it is answered; --welcome puts a text message in
// the mailbox of every player the server registers.
#include "tools/testserver/TestServer.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
// A whole decimal number (seconds or milliseconds), nothing else in the word.
bool ParseWhole(const char* text, uint64_t& value)
{
    if (*text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text, &end, 10);
    return errno == 0 && *end == '\0';
}
} // namespace

int main(int argc, char** argv)
{
    testserver::TestServer server;
    bool cloud = false;
    bool web = false;
    bool time = false;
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
        else if (std::strcmp(argv[i], "--time") == 0 && i + 1 < argc)
        {
            uint64_t seconds = 0;
            if (!ParseWhole(argv[++i], seconds) || seconds == 0)
            {
                std::fprintf(stderr, "torvo_testserver: --time expects whole seconds above 0, got '%s'\n",
                             argv[i]);
                return 2;
            }
            time = true;
            server.setFixedTime(seconds);
        }
        else if (std::strcmp(argv[i], "--time-step") == 0 && i + 1 < argc)
        {
            uint64_t seconds = 0;
            if (!ParseWhole(argv[++i], seconds))
            {
                std::fprintf(stderr, "torvo_testserver: --time-step expects whole seconds, got '%s'\n",
                             argv[i]);
                return 2;
            }
            server.setTimeStep(seconds);
        }
        else if (std::strcmp(argv[i], "--time-stall") == 0 && i + 1 < argc)
        {
            uint64_t ms = 0;
            if (!ParseWhole(argv[++i], ms) || ms > 600000)
            {
                std::fprintf(stderr, "torvo_testserver: --time-stall expects milliseconds up to 600000, got '%s'\n",
                             argv[i]);
                return 2;
            }
            server.setTimeStallMs(static_cast<int>(ms));
        }
        else if (std::strcmp(argv[i], "--time-answer") == 0 && i + 1 < argc)
        {
            const std::string answer = argv[++i];
            if (answer == "signed")
                server.setTimeAnswer(testserver::TestServer::TimeAnswer::Signed);
            else if (answer == "forged")
                server.setTimeAnswer(testserver::TestServer::TimeAnswer::Forged);
            else if (answer == "unavailable")
                server.setTimeAnswer(testserver::TestServer::TimeAnswer::Unavailable);
            else
            {
                std::fprintf(
                    stderr,
                    "torvo_testserver: --time-answer expects signed, forged or unavailable, got '%s'\n",
                    answer.c_str());
                return 2;
            }
        }
        // The remote configuration's document, served signed as it stands (any text, also one that is no
        // JSON object).
        else if (std::strcmp(argv[i], "--app-config") == 0 && i + 1 < argc)
        {
            std::ifstream in(argv[++i], std::ios::binary);
            if (!in)
            {
                std::fprintf(stderr, "torvo_testserver: cannot read the configuration document '%s'\n", argv[i]);
                return 2;
            }
            std::ostringstream text;
            text << in.rdbuf();
            server.setAppConfiguration(text.str());
        }
        // A reward code the codes routes accept, and the product it grants.
        else if (std::strcmp(argv[i], "--reward-code") == 0 && i + 2 < argc)
        {
            const std::string code = argv[++i];
            server.setRewardCode(code, argv[++i]);
        }
        else if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc)
        {
            uint64_t port = 0;
            if (!ParseWhole(argv[++i], port) || port == 0 || port > 65535)
            {
                std::fprintf(stderr, "torvo_testserver: --port expects a port from 1 to 65535, got '%s'\n", argv[i]);
                return 2;
            }
            server.setHttpPort(static_cast<int>(port));
        }
        else if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc)
        {
            if (argv[++i][0] == '\0')
            {
                std::fprintf(stderr, "torvo_testserver: --data expects a folder\n");
                return 2;
            }
            server.setDataFolder(argv[i]);
        }
        else if (std::strcmp(argv[i], "--welcome") == 0 && i + 1 < argc)
            server.setWelcomeMessage(argv[++i]);
        else if (std::strcmp(argv[i], "--log") == 0)
            server.setAnswerListener(
                [](const std::string& method, const std::string& path, int status)
                {
                    std::printf("answer %d %s %s\n", status, method.c_str(), path.c_str());
                    std::fflush(stdout);
                });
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
                         "usage: %s [--token TOKEN] [--cloud [FOLDER]] [--web [FOLDER]] [--channel DIR]\n"
                         "          [--time SECONDS] [--time-step SECONDS] [--time-answer "
                         "signed|forged|unavailable] [--reward-code CODE PRODUCT] [--app-config FILE]\n"
                         "          [--port PORT] [--data FOLDER] [--log] [--welcome TEXT]\n",
                         argv[0]);
            return 2;
        }
    }
    if (cloud || time)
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
    if (!server.stateFile().empty())
        std::printf("state %s\n", server.stateFile().c_str());
    if (!server.stateProblem().empty())
        std::printf("state problem %s\n", server.stateProblem().c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    server.stop();
    std::printf("stopped after %zu requests\n", server.requestCount());
    // The analytics events uploaded, for the game services' end-to-end test: each event with its
    // parameters, in the order received.
    if (cloud)
        for (const auto& upload : server.analyticsUploads())
            for (const auto& event : upload.events)
            {
                std::string line = "analytics event " + event.name;
                for (const auto& [key, value] : event.parameters)
                    line += " " + key + "=" + value;
                std::printf("%s\n", line.c_str());
            }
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
