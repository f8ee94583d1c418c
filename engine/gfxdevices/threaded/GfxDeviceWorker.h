#pragma once
// GfxDeviceWorker: owns the real device and replays the client's command stream on the render thread
// "TorvoGfxDeviceWorker" (or, without a thread, plays display lists on the calling thread). It answers the
// client's synchronous commands through its reply semaphore, passes CPU fences, signals finished presents,
// keeps a copy of the device statistics, creates GPU programs from a request queue beside the stream and
// plays nested display lists.
#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/threads/LockFreeQueue.h"
#include "engine/core/threads/Mutex.h"
#include "engine/core/threads/Semaphore.h"
#include "engine/core/threads/StreamBuffer.h"
#include "engine/core/threads/Thread.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/shaders/ShaderPropertySheet.h"

class ThreadedDisplayList;

// A GPU program creation the worker performs for another thread.
struct GpuProgramRequest
{
    int32_t kind = 0;
    std::string source;
    GpuProgramParameters* parameters = nullptr;
    GpuProgram** result = nullptr;
    Semaphore done;
};

class GfxDeviceWorker
{
public:
    GfxDeviceWorker(int32_t playbackLevels, StreamBuffer* mainStream);
    virtual ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    virtual void ReportUnhandledCommand(uint32_t lastCommand, uint32_t command, StreamBuffer& stream);
    virtual int32_t GetThreadProcessorMask() const { return -1; }
    virtual ThreadPriority GetThreadPriority() const { return kNormalPriority; }
    virtual void RunLoop();

    // Creates the real device for the renderer (null on failure) and, when asked, hands it to a new
    // render thread.
    GfxDevice* Startup(int32_t renderer, bool startThread);
    // Adopts an existing real device instead (tests and tools that drive a device of their own).
    void AttachDevice(GfxDevice* device, bool startThread);

    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    Thread* GetThread() const { return m_Thread; }
    bool IsThreaded() const { return m_Thread != nullptr; }

    void WaitForReply() { m_ReplySemaphore.WaitForSignal(); }
    void WaitForPresent() { m_PresentSemaphore.WaitForSignal(); }
    // Waits until the fence has passed (signed 32-bit difference).
    void WaitOnFence(uint32_t fence);
    uint32_t GetPassedFence() const { return m_FenceCounter.load(std::memory_order_acquire); }
    // Starts the fence count elsewhere (tests of the wrap).
    void SetPassedFenceForTests(uint32_t value) { m_FenceCounter.store(value, std::memory_order_release); }

    void GetStatistics(GfxDeviceStats& out);

    // Plays the list to its end on the calling thread.
    void PlayDisplayListNow(ThreadedDisplayList* list);
    // Geometry jobs the stream scheduled: the client names them by the 24-bit index of its own handle, the
    // real device by its fence. Ending an index the worker does not know does nothing.
    void EndClientGeometryJob(uint32_t clientIndex);
    void EndAllClientGeometryJobs();
    size_t GetClientGeometryJobCount() const { return m_GeometryJobFences.size(); }

    // Queues a program creation and wakes the render thread; the caller then writes 10168 (main thread)
    // or waits on the request's semaphore (any other thread).
    // The main thread's requests wait for their 10168 (stream order); other threads' are served on every
    // pass of the render thread and while it waits for data.
    GpuProgramRequest* QueueGpuProgramRequest(int32_t kind, const std::string& source,
                                              GpuProgramParameters& parameters, GpuProgram** result,
                                              bool inStreamOrder);
    void ProcessGpuProgramRequests(bool inStreamOrder = false);

    // Executes one command read from `stream`; false when the stream ended (a read-only view that is used
    // up). Reads the current stream when `stream` is null.
    bool ExecuteCommand(StreamBuffer& stream);
    // Plays a read-only stream to its end, or until 10117 returns below the starting depth (the fuzz
    // target and tests of damaged lists).
    void ExecuteReadOnlyStream(StreamBuffer& stream);

    // Whether addresses read from a stream may be followed. A stream from an untrusted source (the fuzz
    // target) turns this off: every command that carries an address other than null is then refused.
    void SetTrustStreamAddresses(bool trust) { m_TrustAddresses = trust; }

    int32_t GetPlaybackDepth() const { return m_PlaybackDepth; }
    int32_t GetMaxNesting() const { return m_MaxNesting; }
    bool OwnsDevice() const { return m_OwnsDevice; }
    StreamBuffer* GetCurrentStream() const { return m_CurrentStream; }
    static uint32_t GetLastCommand();

    // The writer published (or is about to wait for room): wake a render thread that naps.
    void Nudge();
    // The worker whose ring the calling thread writes; its waits for room nudge that worker.
    static void SetCurrentWriter(GfxDeviceWorker* worker);

    // Used by the stream's reader callbacks on the render thread.
    void ReaderSpin();
    void ReaderWouldSleep();

private:
    static void* ThreadEntry(void* self);
    void StartThread();

    // Reading helpers: each marks the stream failed when it has no more data.
    const void* ReadBlock(StreamBuffer& stream, int64_t size, bool align8);
    template <typename T> T Read(StreamBuffer& stream, bool align8 = false);
    template <typename T> T* ReadAddress(StreamBuffer& stream);
    const uint8_t* ReadData(StreamBuffer& stream, uint64_t size, bool addressMode);
    // Reads chunked data into m_TempData; false when the stream cannot hold it.
    bool ReadChunkedData(StreamBuffer& stream, uint64_t size);
    // Texture uploads give the block of large data back after the device call.
    void ReleaseTempData()
    {
        dynamic_array<uint8_t> empty(kMemGfxThread);
        m_TempData.swap(empty);
    }
    bool Ok() const { return !m_Failed && !m_Refused; }
    void Refuse(uint32_t id, StreamBuffer& stream);
    void Reply() { m_ReplySemaphore.Signal(); }

    void DispatchCommand(uint32_t id, StreamBuffer& stream);
    void HandleDisplayListCall(StreamBuffer& stream);
    void HandleDisplayListEnd();
    void OpenPlayback(ThreadedDisplayList* list);

    dynamic_array<uint8_t> m_TempData;
    Semaphore m_PresentSemaphore;
    Semaphore m_FenceSemaphore;
    Semaphore m_ReplySemaphore;
    Mutex m_StatsMutex;
    GfxDeviceStats m_Stats;
    GfxDevice* m_RealDevice = nullptr;
    Thread* m_Thread = nullptr;
    StreamBuffer* m_CurrentStream = nullptr;
    StreamBuffer* m_MainStream = nullptr;
    std::vector<StreamBuffer*> m_PlaybackStreams;
    std::vector<ThreadedDisplayList*> m_PlayingLists;
    int32_t m_PlaybackDepth = 0;
    int32_t m_MaxNesting = 4;
    std::atomic<uint32_t> m_FenceCounter{0};
    bool m_OwnsDevice = true;
    bool m_Quit = false;
    bool m_Failed = false;
    bool m_Refused = false;
    // Client handle index (24 bits) to the real device's fence of each scheduled job still running.
    std::unordered_map<uint32_t, uint32_t> m_GeometryJobFences;
    ShaderPropertySheet m_CopiedSheet; // the last copied sheet read from the stream, reused for its storage
    bool m_TrustAddresses = true;
    LockFreeQueue* m_ProgramRequests = nullptr;
    LockFreeQueue* m_StreamProgramRequests = nullptr;
    // The render thread's nap while it waits for data (see ReaderWouldSleep).
    Semaphore m_WakeSemaphore;
    std::atomic<int32_t> m_Napping{0};
    std::atomic<bool> m_Nudged{false};
};
