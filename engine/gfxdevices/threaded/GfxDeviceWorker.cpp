#include "engine/gfxdevices/threaded/GfxDeviceWorker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDeviceInternal.h"
#include "engine/gfxdevices/threaded/CommandPayloads.h"
#include "engine/gfxdevices/threaded/CommandStream.h"
#include "engine/gfxdevices/threaded/ThreadedDisplayList.h"
#include "engine/gfxdevices/threaded/ThreadedWrappers.h"

using namespace gfxthreaded;

namespace
{
// The command executed last, by the thread that executes commands; read only for the not-handled report.
std::atomic<uint32_t> s_LastCommand{0};
// The worker whose stream the calling render thread reads, and the one whose ring the calling thread
// writes (the stream's callbacks carry no context).
thread_local GfxDeviceWorker* t_ReaderWorker = nullptr;
thread_local GfxDeviceWorker* t_WriterWorker = nullptr;

// The writer is about to wait for room: the render thread must be reading, not napping.
void WorkerWriterSleep(bool sleeping, double)
{
    if (sleeping && t_WriterWorker != nullptr)
        t_WriterWorker->Nudge();
}

bool WorkerReaderSpin()
{
    if (t_ReaderWorker != nullptr)
        t_ReaderWorker->ReaderSpin();
    return false;
}

void WorkerReaderSleep(bool sleeping, double)
{
    if (sleeping && t_ReaderWorker != nullptr)
        t_ReaderWorker->ReaderWouldSleep();
}

} // namespace

bool gfxthreaded::IsHandledGfxCommand(uint32_t id)
{
    if (id < kGfxCmdFirst || id > kGfxCmdLast)
        return false;
    switch (id)
    {
    case 10002:
    case 10022:
    case 10023:
    case 10024:
    case 10025:
    case 10028:
    case 10029:
    case 10039:
    case 10044:
    case 10081:
    case 10103:
    case 10111:
    case 10161:
    case 10166:
    case 10167:
        return false;
    default:
        break;
    }
    if (id >= 10118 && id <= 10123)
        return false;
    if (id >= 10129 && id <= 10137)
        return false;
    return true;
}

int32_t gfxthreaded::CountHandledGfxCommands()
{
    int32_t count = 0;
    for (uint32_t id = kGfxCmdFirst; id <= kGfxCmdLast; ++id)
        count += IsHandledGfxCommand(id) ? 1 : 0;
    return count;
}

// ---------------------------------------------------------------------------------------------------

GfxDeviceWorker::GfxDeviceWorker(int32_t playbackLevels, StreamBuffer* mainStream)
    : m_TempData(kMemGfxThread), m_CurrentStream(mainStream), m_MainStream(mainStream),
      m_MaxNesting(playbackLevels)
{
    m_PlaybackStreams.resize((size_t)playbackLevels);
    for (StreamBuffer*& stream : m_PlaybackStreams)
        stream = new StreamBuffer();
    m_PlayingLists.assign((size_t)playbackLevels, nullptr);
    m_ProgramRequests = CreateLockFreeQueue();
    m_StreamProgramRequests = CreateLockFreeQueue();
    if (mainStream != nullptr)
        mainStream->SetWriterSleepCallback(&WorkerWriterSleep);
}

void GfxDeviceWorker::SetCurrentWriter(GfxDeviceWorker* worker)
{
    t_WriterWorker = worker;
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    if (t_WriterWorker == this)
        t_WriterWorker = nullptr;
    if (m_Thread != nullptr)
    {
        m_Thread->WaitForExit(true);
        delete m_Thread;
        m_Thread = nullptr;
    }
    if (m_RealDevice != nullptr)
    {
        SetRealGfxDeviceThreadOwnership();
        if (GetRealGfxDevicePtr() == m_RealDevice)
            DestroyRealGfxDevice();
        else
            delete m_RealDevice;
        m_RealDevice = nullptr;
    }
    for (int32_t i = 0; i < m_MaxNesting; ++i)
    {
        if (m_PlayingLists[(size_t)i] != nullptr)
            m_PlayingLists[(size_t)i]->Release();
        delete m_PlaybackStreams[(size_t)i];
    }
    // Requests nobody served (a worker destroyed with requests pending) are only unlinked.
    for (LockFreeQueue* queue : {m_ProgramRequests, m_StreamProgramRequests})
    {
        while (LockFreeQueueNode* node = queue->Dequeue())
            FreeLockFreeQueueNode(node);
        DestroyLockFreeQueue(queue);
    }
}

uint32_t GfxDeviceWorker::GetLastCommand()
{
    return s_LastCommand.load(std::memory_order_relaxed);
}

GfxDevice* GfxDeviceWorker::Startup(int32_t renderer, bool startThread)
{
    GfxDevice* device = CreateRealGfxDevice(renderer);
    if (device == nullptr)
        return nullptr;
    AttachDevice(device, startThread);
    return device;
}

void GfxDeviceWorker::AttachDevice(GfxDevice* device, bool startThread)
{
    m_RealDevice = device;
    SetRealGfxDevice(device);
    if (startThread)
        StartThread();
}

void GfxDeviceWorker::StartThread()
{
    m_Thread = new Thread();
    m_Thread->SetName(kWorkerThreadName);
    m_Thread->SetTempAllocatorSize(kWorkerTempAllocatorSize);
    m_RealDevice->ReleaseThreadOwnership();
    m_Thread->Run(&GfxDeviceWorker::ThreadEntry, this, 0, GetThreadProcessorMask());
    m_Thread->SetPriority(GetThreadPriority());
}

void* GfxDeviceWorker::ThreadEntry(void* self)
{
    GfxDeviceWorker* worker = static_cast<GfxDeviceWorker*>(self);
    t_ReaderWorker = worker;
    worker->m_MainStream->SetReaderSpinCallback(&WorkerReaderSpin);
    worker->m_MainStream->SetReaderSleepCallback(&WorkerReaderSleep);
    worker->m_RealDevice->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwnership();
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(worker->m_RealDevice))
        threadable->OnDeviceCreated();
    worker->RunLoop();
    t_ReaderWorker = nullptr;
    return nullptr;
}

void GfxDeviceWorker::RunLoop()
{
    while (!m_Quit)
    {
        // Program requests from threads other than the main one come without a command; every pass
        // serves them.
        ProcessGpuProgramRequests();
        ExecuteCommand(*m_CurrentStream);
    }
}

// ---- waking a render thread that waits for data ----

void GfxDeviceWorker::Nudge()
{
    m_Nudged.store(true, std::memory_order_seq_cst);
    if (m_Napping.exchange(0, std::memory_order_seq_cst) == 1)
        m_WakeSemaphore.Signal();
}

void GfxDeviceWorker::ReaderSpin()
{
    ProcessGpuProgramRequests();
    // A publish after this point either shows in the stream's next check or wakes the nap below.
    m_Nudged.store(false, std::memory_order_seq_cst);
}

// Called by the stream right before the render thread would sleep on the stream's semaphore, with its
// waiting flag already announced. The thread naps on the worker's own semaphore instead, which both the
// writer (after it publishes, or before it waits for room) and program requesters wake, so requests of
// other threads are served while the ring is idle. When the writer published, the stream's semaphore has
// been signalled too and the stream's wait then returns at once.
void GfxDeviceWorker::ReaderWouldSleep()
{
    for (;;)
    {
        ProcessGpuProgramRequests();
        if (m_Nudged.exchange(false, std::memory_order_seq_cst))
            return;
        m_Napping.store(1, std::memory_order_seq_cst);
        if (!m_ProgramRequests->IsEmpty() || m_Nudged.load(std::memory_order_seq_cst))
        {
            if (m_Napping.exchange(0, std::memory_order_seq_cst) == 0)
                m_WakeSemaphore.WaitForSignal(); // a waker took the flag: take its signal
            continue;
        }
        m_WakeSemaphore.WaitForSignal();
    }
}

// ---- synchronisation ----

void GfxDeviceWorker::WaitOnFence(uint32_t fence)
{
    while (!CPUFencePassed(fence, m_FenceCounter.load(std::memory_order_acquire)))
        m_FenceSemaphore.WaitForSignal();
}

void GfxDeviceWorker::GetStatistics(GfxDeviceStats& out)
{
    m_StatsMutex.Lock();
    out.CopyCountersFrom(m_Stats);
    m_StatsMutex.Unlock();
}

GpuProgramRequest* GfxDeviceWorker::QueueGpuProgramRequest(int32_t kind, const std::string& source,
                                                           GpuProgramParameters& parameters,
                                                           GpuProgram** result, bool inStreamOrder)
{
    GpuProgramRequest* request = new GpuProgramRequest();
    request->kind = kind;
    request->source = source;
    request->parameters = &parameters;
    request->result = result;
    LockFreeQueueNode* node = AllocateLockFreeQueueNode();
    node->SetPayload(0, request);
    (inStreamOrder ? m_StreamProgramRequests : m_ProgramRequests)->Enqueue(node);
    if (!inStreamOrder && m_Napping.exchange(0, std::memory_order_seq_cst) == 1)
        m_WakeSemaphore.Signal();
    return request;
}

void GfxDeviceWorker::ProcessGpuProgramRequests(bool inStreamOrder)
{
    LockFreeQueue* queue = inStreamOrder ? m_StreamProgramRequests : m_ProgramRequests;
    while (!queue->IsEmpty())
    {
        LockFreeQueueNode* node = queue->Dequeue();
        if (node == nullptr)
            break;
        GpuProgramRequest* request = static_cast<GpuProgramRequest*>(node->GetPayload(0));
        FreeLockFreeQueueNode(node);
        GpuProgram* program =
            m_RealDevice != nullptr
                ? m_RealDevice->CreateGpuProgram(request->kind, request->source, *request->parameters)
                : nullptr;
        *request->result = program;
        request->done.Signal();
    }
}

// ---- reading ----

const void* GfxDeviceWorker::ReadBlock(StreamBuffer& stream, int64_t size, bool align8)
{
    if (m_Failed)
        return nullptr;
    if (size < 0 || size > (int64_t)0x3FFFFFF0)
    {
        m_Failed = true;
        return nullptr;
    }
    const void* p = ReserveStreamRead(stream, (int32_t)size, align8);
    if (p == nullptr)
        m_Failed = true;
    return p;
}

template <typename T> T GfxDeviceWorker::Read(StreamBuffer& stream, bool align8)
{
    T value{};
    if (const void* p = ReadBlock(stream, (int64_t)sizeof(T), align8))
        std::memcpy(&value, p, sizeof(T));
    return value;
}

template <typename T> T* GfxDeviceWorker::ReadAddress(StreamBuffer& stream)
{
    T* value = Read<T*>(stream, true);
    if (value != nullptr && !m_TrustAddresses)
        m_Refused = true;
    return m_Refused ? nullptr : value;
}

const uint8_t* GfxDeviceWorker::ReadData(StreamBuffer& stream, uint64_t size, bool addressMode)
{
    if (addressMode)
    {
        const uint8_t* p = ReadAddress<const uint8_t>(stream);
        stream.PublishRead();
        return p;
    }
    if (size > (uint64_t)stream.GetMaxChunkSize() && m_PlaybackDepth == 0 &&
        stream.GetMode() == StreamBuffer::kModeThreaded)
    {
        if (size > 0x7FFFFFFFu)
        {
            m_Failed = true;
            return nullptr;
        }
        return ReadChunkedData(stream, size) ? m_TempData.data() : nullptr;
    }
    stream.PublishRead();
    return static_cast<const uint8_t*>(ReadBlock(stream, (int64_t)size, false));
}

bool GfxDeviceWorker::ReadChunkedData(StreamBuffer& stream, uint64_t size)
{
    if (m_Failed)
        return false;
    // A view of recorded bytes cannot hold more than what is left of it (chunks add a word each).
    const bool ring = stream.GetMode() == StreamBuffer::kModeThreaded;
    if (size > 0x7FFFFFF0u || (!ring && size > (uint64_t)(stream.GetBufferSize() - stream.GetReadPosition())))
    {
        m_Failed = true;
        return false;
    }
    if (m_TempData.size() < size)
        m_TempData.resize_uninitialized((size_t)size);
    stream.ReadChunked(m_TempData.data(), (int32_t)size, 4, kChunkSize);
    return true;
}

void GfxDeviceWorker::ReportUnhandledCommand(uint32_t lastCommand, uint32_t command, StreamBuffer&)
{
    char message[128];
    std::snprintf(message, sizeof(message), "Gfx command not handled: %d (Last command: %d)", (int)command,
                  (int)lastCommand);
    ReportLogEntry(message, __LINE__, kLogModeError);
}

void GfxDeviceWorker::Refuse(uint32_t id, StreamBuffer& stream)
{
    ReportUnhandledCommand(s_LastCommand.load(std::memory_order_relaxed), id, stream);
    m_Refused = true;
}

bool GfxDeviceWorker::ExecuteCommand(StreamBuffer& stream)
{
    m_Failed = false;
    m_Refused = false;
    // A view of recorded bytes that is used up ends here, without a read past its end.
    if (stream.GetMode() != StreamBuffer::kModeThreaded &&
        stream.GetReadPosition() + 4 > stream.GetBufferSize())
        return false;
    const uint32_t id = Read<uint32_t>(stream);
    if (m_Failed)
        return false;
    if (!IsHandledGfxCommand(id))
        ReportUnhandledCommand(s_LastCommand.load(std::memory_order_relaxed), id, stream);
    else
        DispatchCommand(id, stream);
    s_LastCommand.store(id, std::memory_order_relaxed);
    return !m_Failed;
}

void GfxDeviceWorker::ExecuteReadOnlyStream(StreamBuffer& stream)
{
    StreamBuffer* previous = m_CurrentStream;
    const int32_t depth = m_PlaybackDepth;
    m_CurrentStream = &stream;
    m_MainStream = &stream;
    while (!m_Quit)
    {
        StreamBuffer& current = *m_CurrentStream;
        if (!ExecuteCommand(current))
        {
            if (&current == &stream)
                break;
            // A list's bytes ended without 10117: back to the level below.
            HandleDisplayListEnd();
        }
    }
    while (m_PlaybackDepth > depth)
        HandleDisplayListEnd();
    m_MainStream = previous;
    m_CurrentStream = previous;
    m_Quit = false;
}

// ---- display lists ----

void GfxDeviceWorker::OpenPlayback(ThreadedDisplayList* list)
{
    const size_t level = (size_t)m_PlaybackDepth;
    m_PlayingLists[level] = list;
    m_PlaybackStreams[level]->CreateReadOnly(list->GetData(), list->GetSize());
    m_CurrentStream = m_PlaybackStreams[level];
    m_PlaybackDepth++;
}

void GfxDeviceWorker::HandleDisplayListCall(StreamBuffer& stream)
{
    ThreadedDisplayList* list = ReadAddress<ThreadedDisplayList>(stream);
    if (!Ok() || list == nullptr)
        return;
    // A call read from a list being played was recorded once but runs once per replay of the outer list:
    // each replay takes its own reference, which this list's 10117 drops.
    const bool fromPlayback = m_PlaybackDepth > 0;
    if (fromPlayback)
        list->AddRef();
    std::vector<const uint8_t*> blocks(kDisplayListKindCount, nullptr);
    for (int32_t kind = 0; kind < kDisplayListKindCount; ++kind)
    {
        if (list->GetPatches(kind).empty())
            continue;
        blocks[(size_t)kind] =
            static_cast<const uint8_t*>(ReadBlock(stream, (int64_t)list->GetValueBytes(kind), false));
    }
    if (m_Failed || m_PlaybackDepth >= m_MaxNesting)
    {
        if (!m_Failed)
            ReportLogEntry("Display list nesting is too deep; the call is dropped", __LINE__, kLogModeError);
        list->Release();
        return;
    }
    for (int32_t kind = 0; kind < kDisplayListKindCount; ++kind)
        if (blocks[(size_t)kind] != nullptr)
            list->ApplyValues(kind, blocks[(size_t)kind]);
    stream.PublishRead();
    OpenPlayback(list);
}

void GfxDeviceWorker::HandleDisplayListEnd()
{
    if (m_PlaybackDepth <= 0)
        return;
    m_PlaybackDepth--;
    const size_t level = (size_t)m_PlaybackDepth;
    ThreadedDisplayList* list = m_PlayingLists[level];
    m_PlayingLists[level] = nullptr;
    m_PlaybackStreams[level]->Destroy();
    m_CurrentStream = m_PlaybackDepth > 0 ? m_PlaybackStreams[level - 1] : m_MainStream;
    if (list != nullptr)
        list->Release();
}

void GfxDeviceWorker::PlayDisplayListNow(ThreadedDisplayList* list)
{
    if (list == nullptr)
        return;
    if (m_PlaybackDepth >= m_MaxNesting)
    {
        ReportLogEntry("Display list nesting is too deep; the call is dropped", __LINE__, kLogModeError);
        return;
    }
    list->AddRef();
    // A render thread that waits for data sits inside its own command; its reading state is kept.
    const bool failed = m_Failed;
    const bool refused = m_Refused;
    const int32_t depth = m_PlaybackDepth;
    OpenPlayback(list);
    while (m_PlaybackDepth > depth)
    {
        if (!ExecuteCommand(*m_CurrentStream))
            HandleDisplayListEnd();
    }
    m_Failed = failed;
    m_Refused = refused;
}
