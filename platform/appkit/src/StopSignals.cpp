#include "platform/appkit/StopSignals.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/appkit/UIKit.h"

namespace ak
{
namespace
{
std::atomic<int> g_PendingSignal{0};

void OnStopSignal(int signal)
{
    // The first one wins: a second Ctrl-C while the stop runs does not change the exit code.
    int none = 0;
    g_PendingSignal.compare_exchange_strong(none, signal);
}
} // namespace

void InstallStopSignalHandlers()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = &OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on: the loop looks at the signal at the end of the refresh.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

int PendingStopSignal()
{
    return g_PendingSignal.load(std::memory_order_relaxed);
}

void NoteStopSignal(int signal)
{
    OnStopSignal(signal);
}

bool EndRunOnStopSignal(Application& app)
{
    const int signal = g_PendingSignal.exchange(0);
    if (signal == 0)
        return false;
    std::fprintf(stderr, "%s received: stopping at the end of the frame\n",
                 signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "stop signal");
    std::fflush(stderr);
    app.RequestStop(128 + signal);
    app.Terminate();
    // Terminate keeps the exit code asked first; a run not launched yet stops the same way.
    app.RequestStop(128 + signal);
    return true;
}
} // namespace ak
