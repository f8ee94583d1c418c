// The process-wide memory manager: routing of labels to allocators, overflow checks, the
// out-of-memory report, thread attachment and teardown.
#include "engine/core/memory/MemoryManager.h"

#include <malloc.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "engine/core/memory/BaseAllocator.h"
#include "engine/core/memory/DebugAllocator.h"
#include "engine/core/memory/DynamicHeapAllocator.h"
#include "engine/core/memory/IphoneNewLabelAllocator.h"
#include "engine/core/memory/LowLevelAllocator.h"
#include "engine/core/memory/StackAllocator.h"
#include "engine/core/memory/TLSAllocator.h"
#include "engine/core/memory/ThreadsafeLinearAllocator.h"
#include "engine/core/memory/TorvoDefaultAllocator.h"
#include "engine/core/memory/internal/MemoryInternal.h"
#include "engine/core/memory/internal/SmallBlockHeapPages.h"
#include "engine/core/memory/internal/ThreadTempStack.h"
#include "engine/core/threads/Mutex.h"
#include "engine/core/utilities/CommandLine.h"
#include "engine/core/utilities/Logging.h"

namespace
{
typedef TorvoDefaultAllocator<LowLevelAllocator> DefaultHeap;
typedef DynamicHeapAllocator<LowLevelAllocator> PoolHeap;
typedef TLSAllocator<StackAllocator> ThreadTempAllocator;

// Everything the manager builds lives here: the manager, the fallback allocator, the custom-label
// mutex and the allocators of either configuration.
constexpr size_t kArenaSize = 32 * 1024;
alignas(64) unsigned char g_Arena[kArenaSize];
size_t g_ArenaUsed = 0;

void* ArenaPlace(size_t size, size_t align)
{
    size_t offset = (g_ArenaUsed + align - 1) & ~(align - 1);
    if (offset + size > kArenaSize)
    {
        static const char kText[] = "Memory manager: static arena exhausted\n";
        (void)!fwrite(kText, 1, sizeof(kText) - 1, stderr);
        abort();
    }
    g_ArenaUsed = offset + size;
    return g_Arena + offset;
}

template <class T, class... Args> T* ArenaNew(Args&&... args)
{
    return new (ArenaPlace(sizeof(T), alignof(T))) T(static_cast<Args&&>(args)...);
}

MemoryManager* g_MemoryManager = nullptr;

constexpr uint64_t kOverflowMargin = 65536;
constexpr int32_t kLineAllocateOverflow = 1071;
constexpr int32_t kLineAllocateOverflowWarning = 1075;
constexpr int32_t kLineReallocateOverflow = 1149;
constexpr int32_t kLineReallocateOverflowWarning = 1153;
constexpr int32_t kLineOutOfMemory = 1029;
constexpr int32_t kLineZeroedOverflow = 840;
constexpr int32_t kLineInvalidRelease = 1203;

inline int32_t RoundAlignment(int32_t align)
{
    if (align <= 16)
        return 16;
    return ((align - 1) | 15) + 1;
}

// Answers true (after the report) when size + align + 65536 passes the top of the 64-bit range.
bool CheckOverflow(uint64_t size, int32_t align, uint32_t options, int32_t errorLine, int32_t warningLine)
{
    if (size <= UINT64_MAX - (uint64_t)align - kOverflowMargin)
        return false;
    if (options & kAllocateOptionReturnNullIfOutOfMemory)
        ReportLogEntry("Overflow in memory allocator.", warningLine, kLogModeWarning);
    else
        ReportLogEntry("Overflow in memory allocator.", errorLine, kLogModeFatalError);
    return true;
}

template <class T> inline T LoadRelaxed(const T& value)
{
    return __atomic_load_n(&value, __ATOMIC_ACQUIRE);
}

template <class T> inline void StoreRelaxed(T& target, T value)
{
    __atomic_store_n(&target, value, __ATOMIC_RELEASE);
}

// The out-of-memory report's text lives here instead of on the failing heap; the lock keeps two
// threads from writing it at once and the per-thread flag stops a report from reporting itself.
constexpr size_t kOutOfMemoryTextSize = 30720;
char g_OutOfMemoryText[kOutOfMemoryTextSize];
pthread_mutex_t g_OutOfMemoryMutex = PTHREAD_MUTEX_INITIALIZER;
thread_local bool t_InOutOfMemoryReport = false;

// The locks of everything the manager built, taken around fork() so that a child never starts
// with a lock held by a thread that does not exist there (as the C library does for malloc).
struct ForkLocks
{
    PoolHeap* fallback;
    DefaultHeap* defaultHeaps[4];
    ThreadsafeLinearAllocator* tempJob;
    ThreadTempAllocator* threadTemp;
    DebugAllocator* debug;
    Mutex* customLabelMutex;
};
ForkLocks g_ForkLocks;

void ForkPrepare()
{
    pthread_mutex_lock(&g_OutOfMemoryMutex);
    ForkLocks& f = g_ForkLocks;
    if (f.customLabelMutex)
        f.customLabelMutex->Lock();
    if (f.debug)
        f.debug->ForkLock();
    for (DefaultHeap* heap : f.defaultHeaps)
        if (heap)
            heap->ForkLock();
    if (f.tempJob)
        f.tempJob->ForkLock();
    if (f.threadTemp)
        f.threadTemp->ForkLock();
    if (f.fallback)
        f.fallback->ForkLock();
}

void ForkReleaseInParent()
{
    ForkLocks& f = g_ForkLocks;
    if (f.fallback)
        f.fallback->ForkUnlock();
    if (f.threadTemp)
        f.threadTemp->ForkUnlock();
    if (f.tempJob)
        f.tempJob->ForkUnlock();
    for (int i = 3; i >= 0; --i)
        if (f.defaultHeaps[i])
            f.defaultHeaps[i]->ForkUnlock();
    if (f.debug)
        f.debug->ForkUnlock();
    if (f.customLabelMutex)
        f.customLabelMutex->Unlock();
    pthread_mutex_unlock(&g_OutOfMemoryMutex);
}

// The child's only thread has another thread ID than the one that took the locks, so the mutexes
// are made anew instead of unlocked.
void ForkReleaseInChild()
{
    ForkLocks& f = g_ForkLocks;
    if (f.fallback)
        f.fallback->ForkReinitialize();
    if (f.threadTemp)
        f.threadTemp->ForkReinitialize();
    if (f.tempJob)
        f.tempJob->ForkReinitialize();
    for (DefaultHeap* heap : f.defaultHeaps)
        if (heap)
            heap->ForkUnlock();
    if (f.debug)
        f.debug->ForkReinitialize();
    if (f.customLabelMutex)
        new (f.customLabelMutex) Mutex();
    pthread_mutex_init(&g_OutOfMemoryMutex, nullptr);
}

size_t AppendText(char* buffer, size_t capacity, size_t length, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

size_t AppendText(char* buffer, size_t capacity, size_t length, const char* format, ...)
{
    if (length + 1 >= capacity)
        return length;
    va_list args;
    va_start(args, format);
    int written = vsnprintf(buffer + length, capacity - length, format, args);
    va_end(args);
    if (written < 0)
        return length;
    length += (size_t)written;
    return length < capacity ? length : capacity - 1;
}
} // namespace

// Private access for the free functions and the operator new/delete replacement.
struct MemoryManagerAccess
{
    static MemoryManager& Get() { return GetMemoryManager(); }
    // The manager if it exists and routes labels (no construction here).
    static bool ExistsAndActive()
    {
        MemoryManager* m = __atomic_load_n(&g_MemoryManager, __ATOMIC_ACQUIRE);
        return m && LoadRelaxed(m->m_Active);
    }
    static bool Active(const MemoryManager& m) { return LoadRelaxed(m.m_Active); }
    static BaseAllocator* Fallback(const MemoryManager& m) { return m.m_FallbackAllocator; }
    static BaseAllocator* ThreadTemp(const MemoryManager& m) { return LoadRelaxed(m.m_ThreadTempAllocator); }
    static BaseAllocator* ForLabel(MemoryManager& m, MemoryLabel label)
    {
        if ((uint32_t)label < (uint32_t)kMemLabelCount)
            return LoadRelaxed(m.m_AllocatorMap[label]);
        BaseAllocator* a = m.LookUpAllocator(label);
        // A custom label without an allocator (or a value outside every table) is served by the
        // default label so that the block can still be released.
        return a ? a : LoadRelaxed(m.m_AllocatorMap[kMemDefault]);
    }
    static BaseAllocator* FindOwner(MemoryManager&, const void* p)
    {
        return MemoryManager::GetAllocatorContainingPtr(p);
    }
};

typedef MemoryManagerAccess Access;

MemoryManager::MemoryManager()
    : m_NumAllocators(0), m_Initialized(false), m_Active(false), m_DebugAllocator(false),
      m_ThreadTempAllocator(nullptr), m_FallbackAllocator(nullptr), m_Allocators(),
      m_CustomLabelMutex(nullptr), m_CustomAllocators(), m_NextFreeCustomLabel(0), m_AllocatorMap()
{
    // Free list of custom slots: slot i points at slot i + 1, the head is slot 0.
    for (int32_t i = 0; i < kMemCustomLabelSlots; ++i)
        m_CustomAllocators[i] = (uintptr_t)(i + 1);
}

MemoryManager& GetMemoryManager()
{
    MemoryManager* manager = __atomic_load_n(&g_MemoryManager, __ATOMIC_ACQUIRE);
    if (__builtin_expect(manager != nullptr, 1))
        return *manager;
    // First use, possibly from a static initialiser: build the manager and its fallback heap in
    // the arena. The guard of the local static makes concurrent first calls safe without a heap.
    static MemoryManager* const s_Manager = []()
    {
        MemoryManager* m = new (ArenaPlace(sizeof(MemoryManager), alignof(MemoryManager))) MemoryManager();
        PoolHeap* fallback = ArenaNew<PoolHeap>(0x100000ull, 0ull, true, "ALLOC_FALLBACK");
        m->m_FallbackAllocator = fallback;
        m->m_CustomLabelMutex = ArenaNew<Mutex>();
        g_ForkLocks.fallback = fallback;
        g_ForkLocks.customLabelMutex = m->m_CustomLabelMutex;
        pthread_atfork(ForkPrepare, ForkReleaseInParent, ForkReleaseInChild);
        for (BaseAllocator*& entry : m->m_AllocatorMap)
            entry = m->m_FallbackAllocator;
        return m;
    }();
    __atomic_store_n(&g_MemoryManager, s_Manager, __ATOMIC_RELEASE);
    return *s_Manager;
}

BaseAllocator* MemoryManager::LookUpAllocator(MemoryLabel label)
{
    if ((uint32_t)label < (uint32_t)kMemLabelCount)
        return LoadRelaxed(m_AllocatorMap[label]);
    int32_t slot = label - kMemFirstCustomLabel;
    if (slot < 0 || slot >= kMemCustomLabelSlots)
        return nullptr;
    ScopedMutexLock lock(*m_CustomLabelMutex);
    uintptr_t value = m_CustomAllocators[slot];
    return value > (uintptr_t)kMemCustomLabelSlots ? (BaseAllocator*)value : nullptr;
}

BaseAllocator* MemoryManager::GetAllocator(MemoryLabel label)
{
    return GetMemoryManager().LookUpAllocator(label);
}

BaseAllocator* MemoryManager::GetAllocatorContainingPtr(const void* ptr)
{
    MemoryManager& m = GetMemoryManager();
    const int32_t count = LoadRelaxed(m.m_NumAllocators);
    for (int32_t i = 0; i < count; ++i)
    {
        BaseAllocator* a = LoadRelaxed(m.m_Allocators[i]);
        if (a && a->IsUsableOnThisThread() && a->Contains(ptr))
            return a;
    }
    if (m.m_FallbackAllocator->Contains(ptr))
        return m.m_FallbackAllocator;
    {
        ScopedMutexLock lock(*m.m_CustomLabelMutex);
        for (uintptr_t value : m.m_CustomAllocators)
        {
            if (value > (uintptr_t)kMemCustomLabelSlots && ((BaseAllocator*)value)->Contains(ptr))
                return (BaseAllocator*)value;
        }
    }
    BaseAllocator* temp = LoadRelaxed(m.m_ThreadTempAllocator);
    if (temp && temp->Contains(ptr))
        return temp;
    return nullptr;
}

void MemoryManager::RegisterAllocator(BaseAllocator* allocator)
{
    if (m_NumAllocators >= kMaxAllocators)
    {
        static const char kText[] = "Memory manager: too many allocators\n";
        (void)!fwrite(kText, 1, sizeof(kText) - 1, stderr);
        abort();
    }
    StoreRelaxed(m_Allocators[m_NumAllocators], allocator);
    StoreRelaxed(m_NumAllocators, m_NumAllocators + 1);
}

void MemoryManager::Activate()
{
    if (HasArgument("debugallocator"))
    {
        DebugAllocator* debug = ArenaNew<DebugAllocator>("ALLOC_DEBUG");
        g_ForkLocks.debug = debug;
        int32_t mode = DebugAllocator::kGuardInaccessible;
        std::string value = GetFirstArgumentValue("debugallocator");
        if (!value.empty() && value[0] >= '0' && value[0] <= '2')
            mode = value[0] - '0';
        debug->SetGuardMode(mode);
        RegisterAllocator(debug);
        for (BaseAllocator*& entry : m_AllocatorMap)
            StoreRelaxed(entry, (BaseAllocator*)debug);
        m_DebugAllocator = true;
    }
    if (!m_DebugAllocator)
    {
        DefaultHeap* defaultHeap = ArenaNew<DefaultHeap>("ALLOC_DEFAULT");
        g_ForkLocks.defaultHeaps[0] = defaultHeap;
        RegisterAllocator(defaultHeap);
        for (BaseAllocator*& entry : m_AllocatorMap)
            StoreRelaxed(entry, (BaseAllocator*)defaultHeap);

        ThreadsafeLinearAllocator* tempJob =
            ArenaNew<ThreadsafeLinearAllocator>(0x40000, 64, "ALLOC_TEMP_JOB");
        g_ForkLocks.tempJob = tempJob;
        RegisterAllocator(tempJob);
        StoreRelaxed(m_AllocatorMap[kMemTempJobAlloc], (BaseAllocator*)tempJob);

        BaseAllocator* newDelete = ArenaNew<IphoneNewLabelAllocator>("IOS new_delete");
        RegisterAllocator(newDelete);
        StoreRelaxed(m_AllocatorMap[kMemNewDelete], newDelete);

        DefaultHeap* gameObject = ArenaNew<DefaultHeap>("ALLOC_GAMEOBJECT");
        g_ForkLocks.defaultHeaps[1] = gameObject;
        RegisterAllocator(gameObject);
        StoreRelaxed(m_AllocatorMap[kMemBaseObject], (BaseAllocator*)gameObject);

        DefaultHeap* gfx = ArenaNew<DefaultHeap>("ALLOC_GFX");
        g_ForkLocks.defaultHeaps[2] = gfx;
        RegisterAllocator(gfx);
        for (MemoryLabel label = kMemDynamicGeometry; label <= kMemBatchedGeometry; ++label)
            StoreRelaxed(m_AllocatorMap[label], (BaseAllocator*)gfx);
        StoreRelaxed(m_AllocatorMap[kMemTexture], (BaseAllocator*)gfx);

        DefaultHeap* profiler = ArenaNew<DefaultHeap>("ALLOC_PROFILER");
        g_ForkLocks.defaultHeaps[3] = profiler;
        RegisterAllocator(profiler);
        for (MemoryLabel label = kMemProfiler; label <= kMemMemoryProfilerString; ++label)
            StoreRelaxed(m_AllocatorMap[label], (BaseAllocator*)profiler);
    }

    ThreadTempAllocator* threadTemp = ArenaNew<ThreadTempAllocator>("ALLOC_TEMP_THREAD");
    g_ForkLocks.threadTemp = threadTemp;
    StoreRelaxed(m_ThreadTempAllocator, (BaseAllocator*)threadTemp);
    StoreRelaxed(m_AllocatorMap[kMemTempAlloc], (BaseAllocator*)threadTemp);
    RegisterAllocator(threadTemp);

    StoreRelaxed(m_Initialized, true);
    StoreRelaxed(m_Active, true);
}

void MemoryManager::AttachThread(uint64_t tempSize)
{
    MemoryManager& m = GetMemoryManager();
    const bool mainThread = MemoryIsMainThread();
    if (mainThread && !m.m_Initialized)
        m.Activate();
    if (m.m_DebugAllocator)
        return;
    BaseAllocator* threadTemp = LoadRelaxed(m.m_ThreadTempAllocator);
    // Nothing to attach to before activation or after teardown; a second attach keeps the stack.
    if (!threadTemp || threadTemp->IsUsableOnThisThread())
        return;
    void* memory = LabeledAllocate(sizeof(StackAllocator), 16, kMemManager, 0, "", __LINE__);
    if (!memory)
        return;
    StackAllocator* stack = new (memory)
        StackAllocator(tempSize, mainThread ? kMemTempJobAlloc : kMemTempOverflow, "ALLOC_TEMP_THREAD");
    threadTemp->AttachThread(stack);
}

void MemoryManager::DetachThread()
{
    MemoryManager& m = GetMemoryManager();
    const int32_t count = LoadRelaxed(m.m_NumAllocators);
    for (int32_t i = 0; i < count; ++i)
        m.m_Allocators[i]->DetachThread();
    if (!MemoryIsMainThread() || !m.m_Initialized || !m.m_Active)
        return;

    // Teardown: later requests go to the fallback allocator, releases of blocks of the destroyed
    // allocators are ignored.
    StoreRelaxed(m.m_ThreadTempAllocator, (BaseAllocator*)nullptr);
    StoreRelaxed(m.m_Active, false);
    for (BaseAllocator*& entry : m.m_AllocatorMap)
        StoreRelaxed(entry, m.m_FallbackAllocator);
    {
        pthread_mutex_lock(&g_OutOfMemoryMutex);
        ForkLocks& f = g_ForkLocks;
        f.debug = nullptr;
        f.tempJob = nullptr;
        f.threadTemp = nullptr;
        for (DefaultHeap*& heap : f.defaultHeaps)
            heap = nullptr;
        pthread_mutex_unlock(&g_OutOfMemoryMutex);
    }
    for (int32_t i = count - 1; i >= 0; --i)
    {
        BaseAllocator* a = m.m_Allocators[i];
        StoreRelaxed(m.m_Allocators[i], (BaseAllocator*)nullptr);
        a->~BaseAllocator();
    }
    StoreRelaxed(m.m_NumAllocators, 0);
}

void MemoryManager::EndFrame(bool shuttingDown)
{
    MemoryManager& m = GetMemoryManager();
    const int32_t count = LoadRelaxed(m.m_NumAllocators);
    for (int32_t i = 0; i < count; ++i)
        m.m_Allocators[i]->EndFrame(shuttingDown);
}

void MemoryManager::EndFrameOfThisThread()
{
    if (BaseAllocator* threadTemp = LoadRelaxed(GetMemoryManager().m_ThreadTempAllocator))
        threadTemp->EndFrame(false);
}

size_t MemoryManager::AppendMemoryOverview(char* buffer, size_t capacity)
{
    if (!buffer || capacity == 0)
        return 0;
    MemoryManager& m = GetMemoryManager();
    size_t length = strnlen(buffer, capacity - 1);
    buffer[length] = '\0';
    length = AppendText(buffer, capacity, length, "Memory overview\n\n");
    const int32_t count = LoadRelaxed(m.m_NumAllocators);
    for (int32_t i = 0; i < count; ++i)
    {
        BaseAllocator* a = m.m_Allocators[i];
        length = AppendText(buffer, capacity, length, "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n",
                            a->GetName(), (size_t)a->GetUsedBytes(), (size_t)a->GetPeakUsedBytes(),
                            (size_t)a->GetReservedBytes());
    }
    return length;
}

void MemoryManager::ReportOutOfMemory(uint64_t size, int32_t align, MemoryLabel label, int32_t line,
                                      const char* file)
{
    if (t_InOutOfMemoryReport)
        return;
    t_InOutOfMemoryReport = true;
    pthread_mutex_lock(&g_OutOfMemoryMutex);
    char* text = g_OutOfMemoryText;
    text[0] = '\0';
    size_t length =
        AppendText(text, kOutOfMemoryTextSize, 0, "Could not allocate memory: System out of memory!\n");
    length = AppendText(text, kOutOfMemoryTextSize, length,
                        "Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n", (size_t)size, align,
                        GetMemoryLabelName(label));
    length = AppendText(text, kOutOfMemoryTextSize, length, "Allocation happend at: Line:%d in %s\n", line,
                        file ? file : "");
    AppendMemoryOverview(text, kOutOfMemoryTextSize);
    MemoryConsolePrintf("%s", text);
    ReportLogEntry(text, kLineOutOfMemory, kLogModeFatalErrorDontExtractStacktrace);
    pthread_mutex_unlock(&g_OutOfMemoryMutex);
    t_InOutOfMemoryReport = false;
}

bool MemoryManager::IsActive()
{
    return LoadRelaxed(GetMemoryManager().m_Active);
}
bool MemoryManager::IsInitialized()
{
    return LoadRelaxed(GetMemoryManager().m_Initialized);
}
bool MemoryManager::IsDebugAllocatorEnabled()
{
    return GetMemoryManager().m_DebugAllocator;
}
int32_t MemoryManager::GetAllocatorCount()
{
    return LoadRelaxed(GetMemoryManager().m_NumAllocators);
}
BaseAllocator* MemoryManager::GetRegisteredAllocator(int32_t index)
{
    MemoryManager& m = GetMemoryManager();
    if (index < 0 || index >= LoadRelaxed(m.m_NumAllocators))
        return nullptr;
    return LoadRelaxed(m.m_Allocators[index]);
}
BaseAllocator* MemoryManager::GetFallbackAllocator()
{
    return GetMemoryManager().m_FallbackAllocator;
}
BaseAllocator* MemoryManager::GetThreadTempAllocator()
{
    return LoadRelaxed(GetMemoryManager().m_ThreadTempAllocator);
}

// ---------------------------------------------------------------------------------------------
// Labelled allocation

namespace
{
void* AllocateWithLabel(MemoryManager& m, uint64_t size, int32_t align, MemoryLabel label, uint32_t options,
                        const char* file, int32_t line)
{
    if (label == kMemTempAlloc)
    {
        if (BaseAllocator* threadTemp = Access::ThreadTemp(m))
        {
            if (void* p = threadTemp->Allocate(size, align))
                return p;
        }
        label = kMemTempOverflow;
    }
    void* p = Access::ForLabel(m, label)->Allocate(size, align);
    if (!p && !(options & kAllocateOptionReturnNullIfOutOfMemory))
        MemoryManager::ReportOutOfMemory(size, align, label, line, file);
    return p;
}

__attribute__((noinline, cold)) void ReportInvalidRelease()
{
    ReportLogEntry("Invalid memory pointer was detected in LabeledFree!", kLineInvalidRelease, kLogModeError);
}

void ReleaseThroughOwner(MemoryManager& m, void* ptr)
{
    if (!Access::Active(m))
    {
        // Only the fallback heap can own blocks now (no allocators are registered and no custom
        // label is): anything else belonged to an allocator that was torn down and is ignored.
        Access::Fallback(m)->DeallocateIfOwned(ptr);
        return;
    }
    if (BaseAllocator* owner = Access::FindOwner(m, ptr))
    {
        owner->Deallocate(ptr);
        return;
    }
    // No allocator owns it, yet it lies in a default heap's pages: a block released already (or an
    // address inside one). The C library never made it, so it is reported instead of handed to free().
    if (SmallBlockHeap::InAnyChunk(ptr))
    {
        ReportInvalidRelease();
        return;
    }
    // A block the C library made outside the manager.
    std::free(ptr);
}
} // namespace

namespace
{
__attribute__((noinline)) void* LabeledAllocateGeneral(uint64_t size, int32_t align, MemoryLabel label,
                                                       uint32_t options, const char* file, int32_t line)
{
    MemoryManager& m = GetMemoryManager();
    if (size == 0)
        size = 1;
    align = RoundAlignment(align);
    if (CheckOverflow(size, align, options, kLineAllocateOverflow, kLineAllocateOverflowWarning))
        return nullptr;
    if (!Access::Active(m))
        return Access::Fallback(m)->Allocate(size, align);
    return AllocateWithLabel(m, size, align, label, options, file, line);
}

// Sizes below this never overflow the size check, whatever the alignment.
constexpr uint64_t kFastPathMaxSize = 1ull << 40;
} // namespace

namespace
{
// Label 1 fast path: the calling thread's stack, without a lock or an atomic read-modify-write. Kept out
// of LabeledAllocate so that the other labels' path needs few saved registers.
__attribute__((noinline)) void* LabeledAllocateTemp(uint64_t size, int32_t align, MemoryLabel label,
                                                    uint32_t options, const char* file, int32_t line)
{
    if (size - 1 < kFastPathMaxSize)
    {
        StackAllocator* stack = static_cast<StackAllocator*>(t_MemoryThreadTempStack);
        if (stack && Access::ExistsAndActive())
        {
            if (void* p = stack->AllocateInBlock(size, RoundAlignment(align)))
                return p;
        }
    }
    return LabeledAllocateGeneral(size, align, label, options, file, line);
}

__attribute__((noinline, cold)) void* ReportFailedAllocation(uint64_t size, int32_t align, MemoryLabel label,
                                                             uint32_t options, const char* file, int32_t line)
{
    if (!(options & kAllocateOptionReturnNullIfOutOfMemory))
        MemoryManager::ReportOutOfMemory(size, RoundAlignment(align), label, line, file);
    return nullptr;
}
} // namespace

namespace
{
// LabeledAllocate on an active manager for a label of the fixed table other than the temporary one,
// when the thread's small-block pages did not hand out the block. It takes LabeledAllocate's own
// arguments, so that LabeledAllocate ends in a jump to it and saves no register on its way.
__attribute__((noinline)) void* LabeledAllocateOfFixedLabel(uint64_t size, int32_t align, MemoryLabel label,
                                                            uint32_t options, const char* file, int32_t line)
{
    BaseAllocator* allocator = Access::ForLabel(*__atomic_load_n(&g_MemoryManager, __ATOMIC_ACQUIRE), label);
    SmallBlockHeap* small = allocator->GetSmallBlockHeap();
    if (small != nullptr && align <= 16 && size <= SmallBlockHeap::kMaxRequestBytes)
    {
        if (void* p = small->Allocate(size))
            return p;
    }
    if (void* p = allocator->Allocate(size, RoundAlignment(align))) [[likely]]
        return p;
    return ReportFailedAllocation(size, align, label, options, file, line);
}
} // namespace

void* LabeledAllocate(uint64_t size, int32_t align, MemoryLabel label, uint32_t options, const char* file,
                      int32_t line)
{
    if (label == kMemTempAlloc)
        return LabeledAllocateTemp(size, align, label, options, file, line);
    // A label of the fixed table other than the frame's temporary one, on an active manager: what
    // LabeledAllocateGeneral and AllocateWithLabel do for it (no size check can fail below the limit),
    // without their calls.
    if ((uint32_t)label < (uint32_t)kMemLabelCount && size - 1 < kFastPathMaxSize)
    {
        MemoryManager* m = __atomic_load_n(&g_MemoryManager, __ATOMIC_ACQUIRE);
        if (m != nullptr && Access::Active(*m)) [[likely]]
        {
            BaseAllocator* allocator = Access::ForLabel(*m, label);
            // A small block of a default heap straight from its pages (what its Allocate does first).
            SmallBlockHeap* small = allocator->GetSmallBlockHeap();
            if (small != nullptr && align <= 16 && size <= SmallBlockHeap::kMaxRequestBytes) [[likely]]
            {
                if (void* p = small->TryAllocateFromFreeList(size)) [[likely]]
                    return p;
            }
            return LabeledAllocateOfFixedLabel(size, align, label, options, file, line);
        }
    }
    return LabeledAllocateGeneral(size, align, label, options, file, line);
}

void* LabeledAllocateNoOptions(uint64_t size, MemoryLabel label, int32_t align, const char* file,
                               int32_t line)
{
    return LabeledAllocate(size, align, label, 0, file, line);
}

void* LabeledAllocateZeroed(uint64_t count, uint64_t size, int32_t align, MemoryLabel label, uint32_t options,
                            const char* file, int32_t line)
{
    uint64_t total;
    if (__builtin_mul_overflow(count, size, &total))
    {
        ReportLogEntry("Overflow in memory allocator.", kLineZeroedOverflow, kLogModeFatalError);
        return nullptr;
    }
    void* p = LabeledAllocate(total, align, label, options, file, line);
    if (p)
        std::memset(p, 0, total);
    return p;
}

namespace
{
__attribute__((noinline)) void LabeledFreeGeneral(void* ptr, MemoryLabel label)
{
    MemoryManager& m = GetMemoryManager();
    if (!Access::Active(m))
    {
        ReleaseThroughOwner(m, ptr);
        return;
    }
    if (label == kMemTempAlloc)
    {
        BaseAllocator* threadTemp = Access::ThreadTemp(m);
        if (threadTemp && threadTemp->DeallocateIfOwned(ptr))
            return;
        label = kMemTempOverflow;
    }
    // Every allocator releases only what it owns; anything else goes to its owner.
    if (Access::ForLabel(m, label)->DeallocateIfOwned(ptr))
        return;
    ReleaseThroughOwner(m, ptr);
}
} // namespace

namespace
{
// LabeledFree's release of a block that is not a live one of the thread's own small-block pages.
__attribute__((noinline)) void LabeledFreeOfFixedLabel(MemoryManager& m, BaseAllocator* allocator, void* ptr)
{
    SmallBlockHeap* small = allocator->GetSmallBlockHeap();
    if (small != nullptr && small->DeallocateIfInChunks(ptr) == SmallBlockHeap::kReleased)
        return;
    if (!allocator->DeallocateIfOwned(ptr))
        ReleaseThroughOwner(m, ptr);
}
} // namespace

void LabeledFree(void* ptr, MemoryLabel label)
{
    if (!ptr)
        return;
    if (label == kMemTempAlloc)
    {
        StackAllocator* stack = static_cast<StackAllocator*>(t_MemoryThreadTempStack);
        if (stack && Access::ExistsAndActive() && stack->ReleaseInBlock(ptr))
            return;
    }
    // As LabeledFreeGeneral does for a label of the fixed table other than the temporary one.
    else if ((uint32_t)label < (uint32_t)kMemLabelCount)
    {
        MemoryManager* m = __atomic_load_n(&g_MemoryManager, __ATOMIC_ACQUIRE);
        if (m != nullptr && Access::Active(*m)) [[likely]]
        {
            BaseAllocator* allocator = Access::ForLabel(*m, label);
            // A small block of the label's default heap goes straight back to its page; anything
            // else (a large block, another allocator's block, a block released already) takes the
            // allocator's own release below, which answers the same for it.
            SmallBlockHeap* small = allocator->GetSmallBlockHeap();
            if (small != nullptr && small->TryReleaseToFreeList(ptr)) [[likely]]
                return;
            LabeledFreeOfFixedLabel(*m, allocator, ptr);
            return;
        }
    }
    LabeledFreeGeneral(ptr, label);
}

void LabeledFreeNoThrow(void* ptr, MemoryLabel label) noexcept
{
    LabeledFree(ptr, label);
}

void* LabeledReallocate(void* ptr, uint64_t size, int32_t align, MemoryLabel label, uint32_t options,
                        const char* file, int32_t line)
{
    if (!ptr)
        return LabeledAllocate(size, align, label, options, file, line);
    if (size == 0)
    {
        LabeledFree(ptr, label);
        return nullptr;
    }
    align = RoundAlignment(align);
    if (CheckOverflow(size, align, options, kLineReallocateOverflow, kLineReallocateOverflowWarning))
        return nullptr;
    MemoryManager& m = GetMemoryManager();
    if (!Access::Active(m))
        return Access::Fallback(m)->Reallocate(ptr, size, align);

    // Each allocator resizes only blocks it owns; any other block is moved below.
    const MemoryLabel requestedLabel = label;
    if (label == kMemTempAlloc)
    {
        BaseAllocator* threadTemp = Access::ThreadTemp(m);
        if (threadTemp && threadTemp->IsUsableOnThisThread() && threadTemp->Contains(ptr))
        {
            void* p = threadTemp->Reallocate(ptr, size, align);
            if (!p && !(options & kAllocateOptionReturnNullIfOutOfMemory))
                MemoryManager::ReportOutOfMemory(size, align, label, line, file);
            return p;
        }
        label = kMemTempOverflow;
    }

    BaseAllocator* allocator = Access::ForLabel(m, label);
    if (allocator->Contains(ptr))
    {
        void* p = allocator->Reallocate(ptr, size, align);
        if (!p && !(options & kAllocateOptionReturnNullIfOutOfMemory))
            MemoryManager::ReportOutOfMemory(size, align, label, line, file);
        return p;
    }

    // The block belongs to another allocator: move it to the requested label's allocator.
    BaseAllocator* owner = Access::FindOwner(m, ptr);
    if (!owner && SmallBlockHeap::InAnyChunk(ptr))
    {
        // Released already: there is nothing to copy from, and the C library cannot size it.
        ReportInvalidRelease();
        return nullptr;
    }
    void* p = AllocateWithLabel(m, size, align, requestedLabel, options, file, line);
    if (!p)
        return nullptr;
    uint64_t oldSize = owner ? owner->GetAllocationSize(ptr) : (uint64_t)malloc_usable_size(ptr);
    std::memcpy(p, ptr, oldSize < size ? oldSize : size);
    if (owner)
        owner->Deallocate(ptr);
    else
        ReleaseThroughOwner(m, ptr);
    return p;
}
