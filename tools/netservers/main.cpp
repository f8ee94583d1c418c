// torvo_netservers: runs the legacy networking's servers on one machine until interrupted.
//   torvo_netservers [--host ADDRESS] [--master [PORT]] [--facilitator [PORT]] [--proxy [PORT]] [--tester [PORT]]
// Without a server option all four run on their default ports (23466, 50005, 10746, 10737).
#include "tools/netservers/NetServers.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// A handler may interrupt the main loop at any instruction, so it does nothing but set this flag,
// whose type the language allows a handler to write; the loop reads it once per pass.
volatile std::sig_atomic_t g_Stop = 0;

void OnSignal(int)
{
    g_Stop = 1;
}

struct Option
{
    const char* flag;
    netservers::ServerBase* server;
    uint16_t port;
    bool wanted = false;
};
} // namespace

int main(int argc, char** argv)
{
    netservers::MasterServer master;
    netservers::Facilitator facilitator;
    netservers::ProxyServer proxy;
    netservers::ConnectionTesterServer tester;
    Option options[] = {
        {"--master", &master, netservers::kDefaultMasterPort},
        {"--facilitator", &facilitator, netservers::kDefaultFacilitatorPort},
        {"--proxy", &proxy, netservers::kDefaultProxyPort},
        {"--tester", &tester, netservers::kDefaultTesterPort},
    };
    std::string host = "127.0.0.1";
    bool any = false;
    for (int i = 1; i < argc; ++i)
    {
        // As the last argument, with no address after it, --host fails this test, matches no
        // server flag either and ends the program with code 2.
        if (std::strcmp(argv[i], "--host") == 0 && i + 1 < argc)
        {
            host = argv[++i];
            continue;
        }
        bool known = false;
        for (Option& option : options)
            if (std::strcmp(argv[i], option.flag) == 0)
            {
                known = option.wanted = any = true;
                // The port is optional: in "--master --proxy 5000" the argument after --master
                // starts with '-', so the master keeps its default and only the proxy gets 5000.
                if (i + 1 < argc && argv[i + 1][0] != '-')
                    option.port = static_cast<uint16_t>(std::strtoul(argv[++i], nullptr, 10));
            }
        if (!known)
        {
            std::fprintf(stderr, "torvo_netservers: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    for (Option& option : options)
    {
        if (any && !option.wanted)
            continue;
        if (!option.server->Start(option.port, host))
        {
            std::fprintf(stderr, "torvo_netservers: cannot start %s on %s port %u\n", option.flag + 2, host.c_str(), option.port);
            return 1;
        }
        std::printf("%s on %s port %u\n", option.flag + 2, host.c_str(), option.server->Port());
    }
    // Output to a pipe or file is buffered, so without the flush the port lines could stay unseen
    // while the loop runs.
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!g_Stop)
    {
        // Update here and Stop below are called for all four servers, including those the options
        // left unstarted.
        for (Option& option : options)
            option.server->Update();
        RakNet::RakSleep(1);
    }
    for (Option& option : options)
        option.server->Stop();
    return 0;
}
