// The foundation: Bullet's allocations through its allocator, its error report, the kit's counters, and
// the task manager's light tasks.
#include "platform/physics3d/src/KitCore.h"

namespace physx
{
namespace kit
{
bool Called(testhooks::Operation op)
{
    s_CallCounts[op].fetch_add(1, std::memory_order_relaxed);
    PxU32 fails = s_FailCounts[op].load(std::memory_order_relaxed);
    while (fails > 0)
        if (s_FailCounts[op].compare_exchange_weak(fails, fails - 1))
            return false;
    return true;
}

namespace
{
PxAllocatorCallback* s_Allocator = nullptr;

// Every block keeps its allocator block start in front of the aligned pointer, so any alignment
// Bullet asks for is served from the 16-byte blocks of the allocator.
void* BulletAlloc(size_t size, int alignment)
{
    size_t align = alignment < 16 ? 16 : static_cast<size_t>(alignment);
    size_t total = size + align + 16;
    PxAllocatorCallback* allocator = s_Allocator;
    char* raw =
        static_cast<char*>(allocator != nullptr ? allocator->allocate(total, "Bullet", __FILE__, __LINE__)
                                                : ::operator new(total, std::align_val_t(16)));
    if (raw == nullptr)
        return nullptr;
    uintptr_t aligned = (reinterpret_cast<uintptr_t>(raw) + 16 + align - 1) & ~uintptr_t(align - 1);
    reinterpret_cast<void**>(aligned)[-1] = raw;
    return reinterpret_cast<void*>(aligned);
}

void BulletFree(void* ptr)
{
    if (ptr == nullptr)
        return;
    void* raw = static_cast<void**>(ptr)[-1];
    if (s_Allocator == nullptr)
        ::operator delete(raw, std::align_val_t(16));
    else
        s_Allocator->deallocate(raw);
}
} // namespace

void ReportKitError(PxErrorCode::Enum code, const char* file, int line, const char* format, ...)
{
    FoundationImpl* foundation = s_Foundation;
    if (foundation == nullptr || (foundation->m_Mask.load() & static_cast<PxU32>(code)) == 0)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    foundation->m_Errors.reportError(code, text, file, line);
}

namespace
{
// Pose versions are drawn from one count for every actor, so that an actor made where a released one
// was never takes up its version.
std::atomic<uint64_t> s_PoseVersions{0};
} // namespace

uint64_t NextPoseVersion()
{
    return s_PoseVersions.fetch_add(1, std::memory_order_relaxed) + 1;
}
} // namespace kit

bool PxVec3::isFinite() const
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

bool PxQuat::isFinite() const
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w);
}

PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator,
                                 PxErrorCallback& errorCallback)
{
    if (!Called(testhooks::kCreateFoundation))
        return nullptr;
    if (version != PX_PHYSICS_VERSION)
    {
        errorCallback.reportError(PxErrorCode::eINVALID_PARAMETER,
                                  "Wrong version: foundation version is 0x03030100", __FILE__, __LINE__);
        return nullptr;
    }
    if (s_Foundation != nullptr)
    {
        errorCallback.reportError(
            PxErrorCode::eINVALID_OPERATION,
            "Foundation object exists already. Only one instance per process can be created.", __FILE__,
            __LINE__);
        return nullptr;
    }
    // Bullet's allocations go to the first foundation's allocator for the rest of the process,
    // so no block is ever freed by another allocator than the one that made it.
    static std::once_flag once;
    std::call_once(once,
                   [&]
                   {
                       s_Allocator = &allocator;
                       btAlignedAllocSetCustomAligned(&BulletAlloc, &BulletFree);
                   });
    s_Foundation = new FoundationImpl(allocator, errorCallback);
    return s_Foundation;
}

void PxTaskManager::submit(PxBaseTask& task)
{
    if (mDispatcher != nullptr)
        mDispatcher->submitTask(task);
    else
    {
        task.run();
        task.release();
    }
}

void PxLightCpuTask::setContinuation(PxTaskManager& tm, PxBaseTask* continuation)
{
    mTm = &tm;
    mCont = continuation;
    mRefCount = 1;
    if (continuation != nullptr)
        static_cast<PxLightCpuTask*>(continuation)->addReference();
}

void PxLightCpuTask::addReference()
{
    __atomic_add_fetch(&mRefCount, 1, __ATOMIC_ACQ_REL);
}

void PxLightCpuTask::removeReference()
{
    if (__atomic_sub_fetch(&mRefCount, 1, __ATOMIC_ACQ_REL) == 0 && mTm != nullptr)
        mTm->submit(*this);
}

PxI32 PxLightCpuTask::getReference() const
{
    return __atomic_load_n(&mRefCount, __ATOMIC_ACQUIRE);
}

void PxLightCpuTask::release()
{
    if (mCont != nullptr)
        static_cast<PxLightCpuTask*>(mCont)->removeReference();
}
} // namespace physx
