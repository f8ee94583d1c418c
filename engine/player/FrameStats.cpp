#include "engine/player/FrameStats.h"

#include <atomic>

namespace
{
// Written by script code on the main thread, read by the shell when it creates its display link.
std::atomic<int32_t> g_TargetFrameRate{kTargetFrameRateUnset};
constinit PlayerFrameStats g_PlayerFrameStats = {};
std::atomic<TargetFrameRateListener> g_Listener{nullptr};
} // namespace

int32_t GetTargetFrameRate()
{
    return g_TargetFrameRate.load(std::memory_order_relaxed);
}

void SetTargetFrameRate(int32_t frameRate)
{
    g_TargetFrameRate.store(frameRate, std::memory_order_relaxed);
    if (TargetFrameRateListener listener = g_Listener.load(std::memory_order_acquire))
        listener(frameRate);
}

void SetTargetFrameRateListener(TargetFrameRateListener listener)
{
    g_Listener.store(listener, std::memory_order_release);
}

int32_t GetDisplayLinkFrameRate(int32_t targetFrameRate)
{
    if (targetFrameRate <= 0)
        return 30;
    return targetFrameRate > 60 ? 60 : targetFrameRate;
}

const PlayerFrameStats& GetPlayerFrameStats()
{
    return g_PlayerFrameStats;
}
