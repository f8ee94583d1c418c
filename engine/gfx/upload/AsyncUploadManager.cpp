/*
 * Streams texture data from disk to the graphics device: queued requests are read into a shared
 * ring buffer, optionally converted on a job, uploaded within a time budget and then signalled
 * through a counter. Step drives the stages from the last to the first, so space freed by uploads
 * can serve new reads in the same call. Only the pending queue and the record list are guarded by
 * the mutex. Slots, ring and ready queue are not, so Step and Wait must not run at the same time,
 * while QueueUpload may be called from other threads.
 */
#include "engine/gfx/upload/AsyncUploadManager.h"

#include <algorithm>
#include <chrono>

#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"

namespace
{
AsyncUploadManager* s_Manager = nullptr;

// A power of two has a single bit set, so clearing its lowest bit leaves zero: 64 & 63 is 0, but
// 96 & 95 is 64. Zero and negative sizes are refused by the first test.
bool IsPowerOfTwo(int32_t value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// Rounds up and keeps exact powers: 5 gives 8, 8 stays 8, and 0 gives 1.
size_t NextPowerOfTwo(size_t value)
{
    size_t size = 1;
    while (size < value)
        size <<= 1;
    return size;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Job entry point. The request must keep its ring block until the conversion's fence is done,
// because the conversion works on that memory.
void RunConversion(void* data)
{
    AsyncUploadRequest& request = *static_cast<AsyncUploadRequest*>(data);
    request.desc.convert(request);
}

void StepHook(GfxDevice& device, int32_t timeSliceMs, int32_t bufferSizeMB)
{
    if (s_Manager != nullptr)
        s_Manager->Step(device, timeSliceMs, bufferSizeMB);
}

// Returns false without a manager, which tells the caller that nothing was waited for. The last
// argument is not used.
bool WaitHook(GfxDevice& device, const std::atomic<int32_t>* counter, int32_t rememberedValue, int32_t)
{
    return s_Manager != nullptr && s_Manager->Wait(device, counter, rememberedValue);
}

} // namespace

AsyncUploadManager::AsyncUploadManager(AsyncReadManager* reads) : m_Reads(reads) {}

AsyncUploadManager::~AsyncUploadManager()
{
    // Reads in flight and conversions write into the ring: let them finish before the ring goes.
    AsyncReadManager* reads = Reads();
    for (ReadSlot& slot : m_Slots)
        if (slot.request != nullptr)
        {
            if (reads != nullptr)
                reads->WaitForCompletion(slot.command);
            // Only requests that still hold a slot need this: one moves on to the ready queue
            // after its conversion's fence is done.
            if (slot.request->conversionStarted)
                JobFence::Sync(slot.request->conversionFence);
        }
}

// Takes a finished record if there is one, else a new one. Records are handed around by address,
// so m_Records must not move its elements when it grows.
AsyncUploadTicket AsyncUploadManager::QueueUpload(const AsyncUploadDesc& desc)
{
    ScopedMutexLock lock(m_QueueMutex);
    AsyncUploadRequest* request;
    if (!m_FreeRecords.empty())
    {
        request = m_FreeRecords.front();
        m_FreeRecords.pop_front();
    }
    else
        request = &m_Records.emplace_back();
    request->desc = desc;
    request->data = nullptr;
    request->byteSize = 0;
    request->readFailed = false;
    request->conversionStarted = false;
    request->conversionFence.Clear();
    // The counter is not reset when a record is reused; the ticket remembers its present value
    // instead. If it is 5 now, the upload is complete once it differs from 5, and older tickets
    // for the same record remain complete.
    AsyncUploadTicket ticket{&request->completion, request->completion.load(std::memory_order_acquire)};
    m_PendingQueue.push_back(request);
    // Both counts change under the lock that covers the push, so MaintainRing, which tests them
    // under the same lock, never sees a queued request that is not counted.
    m_Pending.fetch_add(1, std::memory_order_acq_rel);
    m_Queued.fetch_add(1, std::memory_order_acq_rel);
    return ticket;
}

AsyncUploadRequest* AsyncUploadManager::TakePending()
{
    ScopedMutexLock lock(m_QueueMutex);
    if (m_PendingQueue.empty())
        return nullptr;
    AsyncUploadRequest* request = m_PendingQueue.front();
    m_PendingQueue.pop_front();
    return request;
}

int32_t AsyncUploadManager::SlotStatus(const ReadSlot& slot) const
{
    // An empty slot reports a state that is neither done nor failed, which is what ends the walk
    // in VisitFinishedReads.
    if (slot.request == nullptr)
        return kAsyncReadCreated;
    AsyncReadManager* reads = Reads();
    // Without a read manager the read counts as failed, so the request is finished with an error
    // and its waiters do not hang.
    return reads != nullptr ? reads->GetStatus(slot.command) : kAsyncReadFailed;
}

size_t AsyncUploadManager::GetRingBytesInUse() const
{
    size_t bytes = 0;
    for (const RingBlock& block : m_RingBlocks)
        bytes += block.size;
    return bytes;
}

void AsyncUploadManager::Step(GfxDevice& device, int32_t timeSliceMs, int32_t bufferSizeMB)
{
    // Wait has no buffer size of its own and reuses the one remembered here.
    m_LastBufferSizeMB = bufferSizeMB;
    VisitFinishedReads();
    UploadReady(device, timeSliceMs);
    MaintainRing(bufferSizeMB);
    IssueReads();
}

// Walks the slots in the order in which reads were issued and stops at the first that is not
// finished, even if later ones are. At most one round is made.
void AsyncUploadManager::VisitFinishedReads()
{
    for (int32_t visited = 0; visited < kAsyncUploadReadSlots; ++visited)
    {
        ReadSlot& slot = m_Slots[m_NextFinishedSlot];
        const int32_t status = SlotStatus(slot);
        if (status == kAsyncReadDone)
        {
            // The request is entered on each Step until its conversion is done; conversionStarted
            // keeps it from being started twice.
            AsyncUploadRequest& request = *slot.request;
            if ((request.desc.flags & kAsyncUploadHasConvertedCopy) != 0 && request.desc.convert != nullptr)
            {
                if (!request.conversionStarted)
                {
                    request.conversionStarted = true;
                    // Without workers nobody would ever run a queued job: convert here and now.
                    if (GetJobQueue() != nullptr && GetJobQueueThreadCount() > 0)
                        ScheduleJob(request.conversionFence, &RunConversion, &request);
                    else
                        RunConversion(&request);
                }
                // Later reads wait behind this one, so uploads stay in read order.
                if (!JobQueue::IsFenceDone(request.conversionFence))
                    return;
            }
            m_ReadyQueue.push_back(&request);
        }
        else if (status == kAsyncReadFailed)
        {
            AsyncUploadRequest& request = *slot.request;
            // A failed read gives up its slot and does not block those behind it. It finishes at
            // once, so it can complete before earlier requests that still wait for upload.
            slot.request = nullptr;
            slot.command.status = kAsyncReadCreated;
            FailRead(request);
            m_NextFinishedSlot = (m_NextFinishedSlot + 1) % kAsyncUploadReadSlots;
            continue;
        }
        else
            return;
        slot.request = nullptr;
        slot.command.status = kAsyncReadCreated;
        m_NextFinishedSlot = (m_NextFinishedSlot + 1) % kAsyncUploadReadSlots;
    }
}

// Also used for requests that never got a ring block, for which the release finds nothing to do.
// Completion is signalled as for a success; readFailed tells the two apart.
void AsyncUploadManager::FailRead(AsyncUploadRequest& request)
{
    RingRelease(&request);
    request.readFailed = true;
    LogConsolePrintf("async texture load: failed to load %s from %s\n", request.desc.name.c_str(),
                     request.desc.path.c_str());
    Finish(request);
}

void AsyncUploadManager::Finish(AsyncUploadRequest& request)
{
    ++m_Finished;
    request.data = nullptr;
    {
        // The counter is raised before the record becomes free, both under the lock. A QueueUpload
        // that reuses the record therefore remembers the new value and not one that is about to
        // change.
        ScopedMutexLock lock(m_QueueMutex);
        request.completion.fetch_add(1, std::memory_order_acq_rel);
        m_FreeRecords.push_back(&request);
    }
    // Lowered last, so a pending count of zero means that the counters of the finished requests
    // have already moved.
    m_Pending.fetch_sub(1, std::memory_order_acq_rel);
}

void AsyncUploadManager::UploadReady(GfxDevice& device, int32_t timeSliceMs)
{
    const auto start = std::chrono::steady_clock::now();
    const double budget = timeSliceMs / 1000.0;
    // Time is checked before each upload and not during it, so the last one may overrun the slice.
    // A slice of zero uploads nothing.
    while (SecondsSince(start) < budget && !m_ReadyQueue.empty())
    {
        AsyncUploadRequest& request = *m_ReadyQueue.front();
        m_ReadyQueue.pop_front();
        if (request.conversionStarted)
            JobFence::Sync(request.conversionFence);
        // A refused upload is logged, and the request still gives back its ring space and
        // finishes.
        if (!UploadToDevice(device, request))
            ReportLogEntry("AsyncResourceUpload failed.", 0, __FILE__, __LINE__, kLogModeError, 0, 0);
        if (!request.desc.name.empty())
            device.SetTextureName(request.desc.texture, request.desc.name.c_str());
        RingRelease(&request);
        Finish(request);
    }
}

bool AsyncUploadManager::UploadToDevice(GfxDevice& device, AsyncUploadRequest& request)
{
    const AsyncUploadDesc& d = request.desc;
    // The flags word packs the kind and the dimension into bit fields, which are masked and then
    // shifted down.
    const uint32_t kind = (d.flags & kAsyncUploadKindMask) >> kAsyncUploadKindShift;
    const int32_t dimension =
        static_cast<int32_t>((d.flags & kAsyncUploadDimensionMask) >> kAsyncUploadDimensionShift);
    if (request.data == nullptr || d.width <= 0 || d.height <= 0)
        return false;
    const bool useConverted = (d.flags & kAsyncUploadHasConvertedCopy) != 0;
    // A converted copy needs both a size and a function to fill it; without either the upload is
    // refused.
    if (useConverted && (d.convertedSize == 0 || d.convert == nullptr))
        return false;
    const uint8_t* pixels = useConverted ? request.GetConvertedCopy() : request.data;
    const uint32_t size = useConverted ? d.convertedSize : d.imageSize;
    const int32_t format = useConverted ? d.convertedFormat : d.format;
    const int32_t colorSpace = (d.flags & kAsyncUploadLinear) != 0 ? 0 : 1;
    if (kind == kAsyncUploadKind2D)
    {
        uint32_t flags = d.uploadFlags;
        if (!IsPowerOfTwo(d.width) || !IsPowerOfTwo(d.height))
            flags |= kAsyncUploadTextureFlagNonPowerOfTwo;
        device.UploadTexture2D(d.texture, dimension, pixels, size, d.width, d.height, format, d.mipCount,
                               flags, d.usage, colorSpace);
        // The second image was read directly behind the first, hence the offset of imageSize. It
        // goes out in the original format even when the main image was converted.
        if ((d.flags & kAsyncUploadAlternateImage) != 0 && d.alternateSize != 0)
            device.UploadTexture2D(d.alternateTexture, dimension, request.data + d.imageSize, d.alternateSize,
                                   d.width, d.height, d.format, d.mipCount, flags, d.usage, colorSpace);
        return true;
    }
    if (kind == kAsyncUploadKind3D)
    {
        device.UploadTexture3D(d.texture, pixels, size, d.width, d.height, d.depth, format, d.mipCount,
                               d.uploadFlags);
        return true;
    }
    return false;
}

void AsyncUploadManager::MaintainRing(int32_t bufferSizeMB)
{
    // Frees the ring once nothing is held, allocated, ready or queued, so an idle manager keeps no
    // buffer.
    if (m_Held == nullptr && m_RingBlocks.empty() && m_ReadyQueue.empty())
    {
        // Under the queue lock no request can arrive between the test and the reset.
        ScopedMutexLock lock(m_QueueMutex);
        int32_t none = 0;
        if (m_PendingQueue.empty() && m_Finished == m_Queued.load(std::memory_order_acquire) &&
            m_Pending.compare_exchange_strong(none, 0, std::memory_order_acq_rel))
        {
            m_Ring.reset();
            m_RingSize = m_WantedSize = m_LargestSize = 0;
            m_Finished = 0;
            m_Queued.store(0, std::memory_order_release);
            return;
        }
    }
    const size_t configured = bufferSizeMB > 0 ? static_cast<size_t>(bufferSizeMB) << 20 : 0;
    // With 4 MB configured (4194304 bytes) and a largest request of 5000000 bytes, 5000000 are
    // wanted and the ring becomes 8388608 bytes.
    m_WantedSize = std::max(configured, m_LargestSize);
    // Reads in flight and data waiting for upload live in the ring: it is replaced only when empty.
    if (m_RingSize < m_WantedSize && m_RingBlocks.empty())
    {
        m_RingSize = NextPowerOfTwo(m_WantedSize);
        m_Ring.reset(new uint8_t[m_RingSize]);
    }
}

void AsyncUploadManager::IssueReads()
{
    while (true)
    {
        // A request that found no room earlier goes first, so reads are issued in the order in
        // which they were queued.
        AsyncUploadRequest* request = m_Held != nullptr ? m_Held : TakePending();
        if (request == nullptr)
            return;
        m_Held = nullptr;
        const AsyncUploadDesc& d = request->desc;
        uint64_t bytes = d.imageSize;
        if ((d.flags & kAsyncUploadHasConvertedCopy) != 0)
            bytes += d.convertedSize;
        if ((d.flags & kAsyncUploadAlternateImage) != 0)
            bytes += d.alternateSize;
        // Rounds up to a multiple of 4, which keeps ring offsets aligned: 10 becomes 12 and 12
        // stays 12. The sum is 64-bit, so adding three 32-bit sizes cannot wrap before the limit
        // is tested.
        bytes = (bytes + 3) & ~uint64_t(3);
        AsyncReadManager* reads = Reads();
        if (bytes > kAsyncUploadMaxRequestBytes || reads == nullptr)
        {
            FailRead(*request);
            continue;
        }
        m_LargestSize = std::max(m_LargestSize, static_cast<size_t>(bytes));
        if (bytes > m_RingSize)
        {
            m_WantedSize = std::max(m_WantedSize, static_cast<size_t>(bytes));
            // The ring cannot grow while blocks are in use, so the request waits here.
            // MaintainRing replaces the ring once it has drained, using the m_LargestSize raised
            // above.
            m_Held = request;
            return;
        }
        ReadSlot& slot = m_Slots[m_NextReadSlot];
        // Slots are used in rotation, so if the next one is taken, the rest are taken too and the
        // request has to wait for the oldest read.
        if (slot.request != nullptr)
        {
            m_Held = request;
            return;
        }
        uint8_t* destination = RingAllocate(static_cast<size_t>(bytes), request);
        if (destination == nullptr)
        {
            m_Held = request;
            return;
        }
        request->data = destination;
        request->byteSize = static_cast<uint32_t>(bytes);
        slot.request = request;
        slot.command.path = d.path;
        slot.command.offset = d.offset;
        // Only the image and the alternate image are read from disk. Space for the converted copy
        // is reserved in the block but left for the conversion to fill.
        slot.command.size = d.imageSize + request->AlternateBytes();
        slot.command.buffer = destination;
        reads->Request(slot.command);
        m_NextReadSlot = (m_NextReadSlot + 1) % kAsyncUploadReadSlots;
    }
}

// Hands out contiguous space only. Blocks are listed in allocation order, so the front is the
// oldest and the back the newest; null means that the caller has to wait.
uint8_t* AsyncUploadManager::RingAllocate(size_t size, AsyncUploadRequest* owner)
{
    if (m_Ring == nullptr || size > m_RingSize)
        return nullptr;
    size_t offset;
    if (m_RingBlocks.empty())
        offset = 0;
    else
    {
        // In a ring of 100 with one block at 40 to 90, a request for 20 does not fit in the 10
        // bytes left at the end but fits before the head, so it gets offset 0. The next one may
        // use only 20 to 40.
        const size_t head = m_RingBlocks.front().offset;
        const size_t tail = m_RingBlocks.back().offset + m_RingBlocks.back().size;
        // Wrapping is judged by where the newest block starts. Comparing the end instead would
        // fail when the ring is exactly full and the tail meets the head.
        if (m_RingBlocks.back().offset >= head)
        {
            // Not wrapped: room after the tail, else at the start before the head.
            if (m_RingSize - tail >= size)
                offset = tail;
            else if (head >= size)
                offset = 0;
            else
                return nullptr;
        }
        else if (head - tail >= size)
            offset = tail;
        else
            return nullptr;
    }
    m_RingBlocks.push_back(RingBlock{offset, size, owner, false});
    return m_Ring.get() + offset;
}

void AsyncUploadManager::RingRelease(AsyncUploadRequest* owner)
{
    // Requests can finish out of order, so a block is only marked here and space returns from the
    // front. If B of A, B, C is released first, nothing is freed until A is released; then both
    // go.
    for (RingBlock& block : m_RingBlocks)
        if (block.owner == owner && !block.released)
        {
            block.released = true;
            break;
        }
    while (!m_RingBlocks.empty() && m_RingBlocks.front().released)
        m_RingBlocks.pop_front();
}

bool AsyncUploadManager::Wait(GfxDevice& device, const std::atomic<int32_t>* counter, int32_t rememberedValue)
{
    if (counter == nullptr)
        return true;
    while (counter->load(std::memory_order_acquire) == rememberedValue)
    {
        // Nothing is left that could move the counter, so waiting on would never end. The last
        // load catches a completion that came in after the loop's test.
        if (GetPendingCount() == 0)
            return counter->load(std::memory_order_acquire) != rememberedValue;
        Step(device, 2, m_LastBufferSizeMB);
        ReadSlot& slot = m_Slots[m_NextFinishedSlot];
        AsyncReadManager* reads = Reads();
        // Blocks on the oldest read, the one VisitFinishedReads needs next, instead of spinning on
        // Step.
        if (slot.request != nullptr && reads != nullptr)
            reads->WaitForCompletion(slot.command);
    }
    return true;
}

// Visits the original pixels, not the converted copy, image by image and from the largest level
// down. It does nothing if no data was read or the image count is not positive.
void ForEachAsyncUploadSourceLevel(const AsyncUploadRequest& request, AsyncUploadLevelVisitor visit,
                                   void* userData)
{
    const AsyncUploadDesc& d = request.desc;
    if (request.data == nullptr || d.imageCount <= 0)
        return;
    PlainImageRecord record;
    record.data = request.data;
    // The images are taken to be equal in size: 600 bytes for 6 images put them at 0, 100 and so
    // on up to 500.
    record.imageSize = static_cast<int32_t>(d.imageSize / static_cast<uint32_t>(d.imageCount));
    record.width = d.width;
    record.height = d.height;
    record.format = d.format;
    const bool blocks = IsBlockCompressedTextureFormat(d.format);
    for (int32_t image = 0; image < d.imageCount; ++image)
    {
        size_t offset = static_cast<size_t>(record.imageSize) * static_cast<size_t>(image);
        for (int32_t mip = 0; mip < d.mipCount; ++mip)
        {
            // A side that reaches zero is held at 1, so 8 x 2 goes to 4 x 1, 2 x 1 and 1 x 1.
            const int32_t w = std::max(1, d.width >> mip);
            const int32_t h = std::max(1, d.height >> mip);
            const size_t levelSize = CalculateImageLevelSize(w, h, d.format);
            // Levels that would end past the read data are not handed out.
            if (offset + levelSize > d.imageSize)
                return;
            ImageView level;
            // Block-compressed levels get their view from the running offset; other formats take
            // it from GetPlainImageReference.
            if (blocks)
            {
                level.data = request.data + offset;
                level.width = w;
                level.height = h;
                level.format = d.format;
            }
            else
                level = GetPlainImageReference(record, image, mip);
            visit(level, image, mip, offset, userData);
            offset += levelSize;
        }
    }
}

bool IsAsyncUploadComplete(const AsyncUploadTicket& ticket)
{
    // A ticket without a counter counts as complete, which matches Wait returning true for a null
    // counter.
    return ticket.counter == nullptr ||
           ticket.counter->load(std::memory_order_acquire) != ticket.rememberedValue;
}

AsyncUploadManager* GetAsyncUploadManagerPtr()
{
    return s_Manager;
}

void CreateAsyncUploadManager()
{
    // A second call leaves the existing manager and its queue alone.
    if (s_Manager != nullptr)
        return;
    s_Manager = new AsyncUploadManager();
    AsyncUploadHooks hooks;
    hooks.step = &StepHook;
    hooks.wait = &WaitHook;
    SetAsyncUploadHooks(hooks);
}

void ReleaseAsyncUploadManager()
{
    // The hooks are cleared first, so none of them can reach the manager while its destructor
    // waits for reads.
    SetAsyncUploadHooks(AsyncUploadHooks());
    delete s_Manager;
    s_Manager = nullptr;
}

namespace
{
// The initialiser runs during static initialisation and only registers the two callbacks. The
// manager itself is created when the static callback list is brought up, and released by the
// second callback.
const int s_UploadManagerRegistered = GetStaticCallbackList().Register(
    0, [](void*) { CreateAsyncUploadManager(); }, [](void*) { ReleaseAsyncUploadManager(); }, 0, nullptr);
}
