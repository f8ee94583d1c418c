/*
 * Connects the physics kit to the engine's memory, log and job queue, and supplies the byte stream
 * used in cooking. Kit tasks arrive at submitTask, run as jobs through RunKitTask and finish with
 * release, which is how the kit learns that dependent tasks may go on. MemoryStream keeps separate
 * read and write ends, so cooked data can be written and then read back from the start.
 */
#include "engine/physics/PhysXAdapters.h"

#include <atomic>

#include "engine/core/memory/MemoryLabels.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/Logging.h"

#include <cstring>

namespace
{
// Counts allocate calls only and is never lowered on free, so it is not a number of live blocks.
// Relaxed order suffices because no other data is published through it.
std::atomic<uint64_t> s_KitAllocations{0};
}

void* NovodexAllocator::allocate(size_t size, const char*, const char*, int)
{
    s_KitAllocations.fetch_add(1, std::memory_order_relaxed);
    return LabeledAllocate(size, 16, kMemPhysics, 0, "", __LINE__);
}

uint64_t NovodexAllocator::GetAllocationCalls()
{
    return s_KitAllocations.load(std::memory_order_relaxed);
}

void NovodexAllocator::deallocate(void* ptr)
{
    LabeledFree(ptr, kMemPhysics);
}

void ErrorStream::reportError(physx::PxErrorCode::Enum code, const char* message, const char* file, int line)
{
    switch (code)
    {
    case physx::PxErrorCode::eDEBUG_WARNING:
    case physx::PxErrorCode::ePERF_WARNING:
        return;
    case physx::PxErrorCode::eDEBUG_INFO:
        ReportLogEntry(message, 0, "", 325, kLogModeLog, 0, 0);
        ReportLogEntry(message, 0, file != nullptr ? file : "", line, kLogModeError, 0, 0);
        return;
    default:
        ReportLogEntry(message, 0, file != nullptr ? file : "", line, kLogModeError, 0, 0);
        return;
    }
}

namespace
{
void RunKitTask(void* data)
{
    physx::PxBaseTask* task = static_cast<physx::PxBaseTask*>(data);
    task->run();
    // Must come after run, and be the last use of the task: releasing it can let its continuation
    // start.
    task->release();
}
} // namespace

void PhysxJobDispatcher::submitTask(physx::PxBaseTask& task)
{
    // The fence is dropped at once: the step is awaited through its completion task.
    JobFence fence;
    ScheduleJob(fence, &RunKitTask, &task, kJobScheduleImmediate);
}

physx::PxU32 PhysxJobDispatcher::getWorkerCount() const
{
    return GetJobQueueThreadCount();
}

void CompletionTask::Reset(physx::PxTaskManager& taskManager, physx::PxScene* forScene)
{
    // Cleared before the task gets its new reference, so a completion of the coming step cannot be
    // overwritten.
    done.store(false, std::memory_order_relaxed);
    scene = forScene;
    setContinuation(taskManager, nullptr);
}

MemoryStream::MemoryStream(uint8_t* buffer, uint32_t capacity)
    : m_OwnsBuffer(buffer == nullptr), m_ReadPosition(0), m_Length(0), m_Capacity(capacity), m_Buffer(buffer)
{
    if (m_OwnsBuffer)
        m_Buffer = static_cast<uint8_t*>(LabeledAllocate(capacity, 16, kMemFile, 0, "", __LINE__));
    else
        m_Length = capacity; // the given bytes are the stream's content
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer)
        LabeledFree(m_Buffer, kMemFile);
}

uint32_t MemoryStream::write(const void* source, uint32_t count)
{
    if (!m_OwnsBuffer)
        return 0; // a given buffer is never written
    // Grows also when the data would fit exactly. Small writes add 4096 bytes, larger ones twice
    // their size: a first write of 10 bytes into capacity 0 gives 4096, one of 5000 gives 10000.
    if (m_Length + count >= m_Capacity)
    {
        uint32_t grow = count < 4097 ? 4096 : 2 * count;
        uint8_t* bigger = static_cast<uint8_t*>(
            LabeledAllocate(uint64_t(m_Capacity) + grow, 16, kMemFile, 0, "", __LINE__));
        if (m_Length > 0)
            std::memcpy(bigger, m_Buffer, m_Length);
        LabeledFree(m_Buffer, kMemFile);
        m_Buffer = bigger;
        m_Capacity += grow;
    }
    if (count > 0)
        std::memcpy(m_Buffer + m_Length, source, count);
    m_Length += count;
    return count;
}

uint32_t MemoryStream::read(void* destination, uint32_t count)
{
    // At the end of the data this is 0, so read returns 0 and leaves the destination untouched.
    uint32_t available = m_Length > m_ReadPosition ? m_Length - m_ReadPosition : 0;
    uint32_t n = count < available ? count : available;
    if (n > 0)
        std::memcpy(destination, m_Buffer + m_ReadPosition, n);
    m_ReadPosition += n;
    return n;
}
