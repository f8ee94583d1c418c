/*
 * Keeps a frame's drawing counters, a running frame time and the byte size of the screen surfaces.
 * BeginFrameStats and EndFrameStats bracket the measured work and add its seconds to a total that
 * ResetFrameStats leaves standing. CopyCountersFrom takes over the counters and the screen bytes,
 * but neither the timer nor the screen settings.
 */
#include "engine/gfx/GfxDeviceStats.h"

#include <cstring>

#include "engine/core/threads/SystemInfo.h"

namespace
{
// Seconds since the first reading, so that a 32-bit float keeps sub-millisecond steps.
float MonotonicSeconds()
{
    static const uint64_t start = GetMonotonicTicks();
    return static_cast<float>(static_cast<double>(MachTicksToNanoseconds(GetMonotonicTicks() - start)) * 1e-9);
}
GfxDeviceStats::ClockFunction g_Clock = nullptr;
float Now()
{
    return g_Clock != nullptr ? g_Clock() : MonotonicSeconds();
}
} // namespace

GfxDeviceStats::GfxDeviceStats()
{
    std::memset(m_FurtherCounters, 0, sizeof(m_FurtherCounters));
}

GfxDeviceStats::~GfxDeviceStats() = default;

void GfxDeviceStats::SetScreenParams(int32_t width, int32_t height, int32_t colorBytes, int32_t sampleColorBytes,
                                     int32_t sampleDepthBytes, int32_t samples)
{
    m_ScreenWidth = width;
    m_ScreenHeight = height;
    // A negative argument keeps the value set before; width and height are taken as they come.
    if (colorBytes >= 0)
        m_ColorBytes = colorBytes;
    if (sampleColorBytes >= 0)
        m_SampleColorBytes = sampleColorBytes;
    if (sampleDepthBytes >= 0)
        m_SampleDepthBytes = sampleDepthBytes;
    if (samples >= 0)
        m_Samples = samples;
    const int32_t s = m_Samples > 0 ? m_Samples : 1;
    // With 64 x 64 pixels, 4 for each of the three byte sizes and 0 samples counted as 1, this is
    // 4096 * (4 + 1 * (4 + 4)) = 49152, the member's initial value.
    m_ScreenBytes = m_ScreenHeight * m_ScreenWidth * (m_ColorBytes + s * (m_SampleColorBytes + m_SampleDepthBytes));
}

void GfxDeviceStats::ResetFrameStats()
{
    m_Draw = GfxDrawCounters();
    std::memset(m_FurtherCounters, 0, sizeof(m_FurtherCounters));
    m_DynamicBatchTicks = 0;
    m_OtherTicks = 0;
}

void GfxDeviceStats::BeginFrameStats()
{
    m_TimerRunning = true;
    m_TimerStart = Now();
}

void GfxDeviceStats::EndFrameStats()
{
    m_TimerRunning = false;
    m_FrameTime += Now() - m_TimerStart;
}

void GfxDeviceStats::CopyCountersFrom(const GfxDeviceStats& from)
{
    m_Draw = from.m_Draw;
    std::memcpy(m_FurtherCounters, from.m_FurtherCounters, sizeof(m_FurtherCounters));
    m_DynamicBatchTicks = from.m_DynamicBatchTicks;
    m_OtherTicks = from.m_OtherTicks;
    m_ScreenBytes = from.m_ScreenBytes;
}

void GfxDeviceStats::SetClockForTests(ClockFunction clock)
{
    g_Clock = clock;
}
