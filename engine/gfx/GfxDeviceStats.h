#pragma once
// What a frame drew and how much memory the screen surfaces take. Every device keeps two records: the
// frame record that drawing adds to and a saved copy.
#include <cstdint>

struct GfxDrawCounters
{
    int32_t calls = 0;        // draw calls
    int32_t batches = 0;      // dynamic batches and batched runs
    int32_t batchedCalls = 0; // draw calls merged into batches
    int32_t batchedVertices = 0;
    int64_t vertices = 0;
    int64_t primitives = 0;
    int32_t setPassCalls = 0;
    int32_t shadowCasters = 0;
    int32_t grabCopies = 0; // screen copies made for grab passes
    int32_t renderTargetChanges = 0; // render-target setups handed to the framebuffers
    // Buffer data handed to the device (updates with data and mapped writes), by buffer kind.
    int32_t vertexBufferUploads = 0;
    int64_t vertexBufferUploadBytes = 0;
    int32_t indexBufferUploads = 0;
    int64_t indexBufferUploadBytes = 0;
};

class GfxDeviceStats
{
public:
    static constexpr int32_t kFurtherCounterBytes = 100;

    GfxDeviceStats();
    virtual void SetScreenParams(int32_t width, int32_t height, int32_t colorBytes, int32_t sampleColorBytes,
                                 int32_t sampleDepthBytes, int32_t samples);
    virtual ~GfxDeviceStats();

    // Clears the draw counters, the further counters and the time counters.
    void ResetFrameStats();
    void BeginFrameStats();
    void EndFrameStats();
    // Takes time spent outside the measured work (a writer waiting for room in a full ring) off the frame.
    void SubtractFrameTime(float seconds) { m_FrameTime -= seconds; }
    // Copies the counters, the time counters and the screen bytes from `from`.
    void CopyCountersFrom(const GfxDeviceStats& from);

    // Adds one draw of `vertexCount` vertices and `primitiveCount` primitives.
    void AddDrawCall(int64_t vertexCount, int64_t primitiveCount)
    {
        m_Draw.calls++;
        m_Draw.vertices += vertexCount;
        m_Draw.primitives += primitiveCount;
    }
    void AddBatch() { m_Draw.batches++; }
    // Adds one copy of the current target into a grab texture.
    void AddGrabCopy() { m_Draw.grabCopies++; }
    void AddRenderTargetChange() { m_Draw.renderTargetChanges++; }
    // One upload of `bytes` into an index buffer (`index`) or a vertex buffer.
    void AddBufferUpload(bool index, int64_t bytes)
    {
        if (index)
        {
            m_Draw.indexBufferUploads++;
            m_Draw.indexBufferUploadBytes += bytes;
        }
        else
        {
            m_Draw.vertexBufferUploads++;
            m_Draw.vertexBufferUploadBytes += bytes;
        }
    }
    void AddDynamicBatchTicks(int64_t ticks) { m_DynamicBatchTicks += ticks; }
    // Device time outside draws and batching (the cameras' clears), in monotonic ticks; a part of the
    // frame time like the batching ticks, not added to it.
    void AddOtherTicks(int64_t ticks) { m_OtherTicks += ticks; }

    const GfxDrawCounters& GetDrawCounters() const { return m_Draw; }
    GfxDrawCounters& GetDrawCounters() { return m_Draw; }
    const uint8_t* GetFurtherCounters() const { return m_FurtherCounters; }
    uint8_t* GetFurtherCounters() { return m_FurtherCounters; }
    int64_t GetDynamicBatchTicks() const { return m_DynamicBatchTicks; }
    int64_t GetOtherTicks() const { return m_OtherTicks; }
    float GetFrameTime() const { return m_FrameTime; }
    bool IsTimerRunning() const { return m_TimerRunning; }

    int32_t GetScreenWidth() const { return m_ScreenWidth; }
    int32_t GetScreenHeight() const { return m_ScreenHeight; }
    int32_t GetColorBytes() const { return m_ColorBytes; }
    int32_t GetSampleColorBytes() const { return m_SampleColorBytes; }
    int32_t GetSampleDepthBytes() const { return m_SampleDepthBytes; }
    int32_t GetSamples() const { return m_Samples; }
    int32_t GetScreenBytes() const { return m_ScreenBytes; }

    // The clock the frame timer reads, in seconds (tests replace it; null restores the monotonic clock).
    typedef float (*ClockFunction)();
    static void SetClockForTests(ClockFunction clock);

private:
    GfxDrawCounters m_Draw;
    uint8_t m_FurtherCounters[kFurtherCounterBytes];
    int64_t m_DynamicBatchTicks = 0;
    int64_t m_OtherTicks = 0;
    float m_FrameTime = 0.0f;
    float m_TimerStart = 0.0f;
    bool m_TimerRunning = false;
    int32_t m_ScreenWidth = 64;
    int32_t m_ScreenHeight = 64;
    int32_t m_ColorBytes = 4;
    int32_t m_SampleColorBytes = 4;
    int32_t m_SampleDepthBytes = 4;
    int32_t m_Samples = 0;
    int32_t m_ScreenBytes = 49152;
};
