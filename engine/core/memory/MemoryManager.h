#pragma once
// Labelled memory: every engine allocation names a MemoryLabel.
#include <cstddef>
#include <cstdint>

#include "engine/core/memory/MemoryLabels.h"

class BaseAllocator;
class Mutex;

// Allocation option bit 0: the caller accepts a null result.
enum : uint32_t
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1,
};

void* LabeledAllocate(uint64_t size, int32_t align, MemoryLabel label, uint32_t options, const char* file,
                      int32_t line);
void* LabeledAllocateNoOptions(uint64_t size, MemoryLabel label, int32_t align, const char* file,
                               int32_t line);
void* LabeledAllocateZeroed(uint64_t count, uint64_t size, int32_t align, MemoryLabel label, uint32_t options,
                            const char* file, int32_t line);
void* LabeledReallocate(void* ptr, uint64_t size, int32_t align, MemoryLabel label, uint32_t options,
                        const char* file, int32_t line);
void LabeledFree(void* ptr, MemoryLabel label);
void LabeledFreeNoThrow(void* ptr, MemoryLabel label) noexcept;

// Engine call sites pass an empty file name; the line identifies the site.
#define TORVO_MALLOC(label, size) LabeledAllocateNoOptions((size), (label), 16, "", __LINE__)
#define TORVO_MALLOC_ALIGNED(label, size, align)                                                             \
    LabeledAllocateNoOptions((size), (label), (align), "", __LINE__)
#define TORVO_CALLOC(label, count, size) LabeledAllocateZeroed((count), (size), 16, (label), 0, "", __LINE__)
#define TORVO_REALLOC(label, ptr, size) LabeledReallocate((ptr), (size), 16, (label), 0, "", __LINE__)
#define TORVO_FREE(label, ptr) LabeledFree((ptr), (label))

// The process-wide memory manager. It is built inside a static arena on first use (a static
// initialiser may allocate) and serves every request from its fallback heap until the main thread
// first attaches; from then on labels are routed to their allocators. Its operations are static so
// that both MemoryManager::AttachThread(...) and GetMemoryManager().AttachThread(...) work.
class MemoryManager
{
public:
    // The allocator of a built-in label, or of a registered custom label (null for a free slot).
    static BaseAllocator* GetAllocator(MemoryLabel label);
    // The allocator that owns a block, or null.
    static BaseAllocator* GetAllocatorContainingPtr(const void* ptr);

    // Every engine thread calls AttachThread when it starts; the main thread's first call activates
    // the manager. DetachThread on the main thread tears the manager down.
    static void AttachThread(uint64_t tempSize);
    static void DetachThread();

    static void EndFrame(bool shuttingDown);
    static void EndFrameOfThisThread();

    static void ReportOutOfMemory(uint64_t size, int32_t align, MemoryLabel label, int32_t line,
                                  const char* file);
    // Appends the overview to the zero-terminated text in buffer (capacity bytes in all);
    // answers the new length. The text is truncated to fit.
    static size_t AppendMemoryOverview(char* buffer, size_t capacity);

    static bool IsActive();
    static bool IsInitialized();
    static bool IsDebugAllocatorEnabled();
    static int32_t GetAllocatorCount();
    static BaseAllocator* GetRegisteredAllocator(int32_t index);
    static BaseAllocator* GetFallbackAllocator();
    static BaseAllocator* GetThreadTempAllocator();

    enum
    {
        kMaxAllocators = 16,
    };

private:
    friend MemoryManager& GetMemoryManager();
    friend struct MemoryManagerAccess;
    MemoryManager();
    ~MemoryManager() = delete;

    void Activate();
    void RegisterAllocator(BaseAllocator* allocator);
    BaseAllocator* LookUpAllocator(MemoryLabel label);

    int32_t m_NumAllocators;
    bool m_Initialized;
    bool m_Active;
    bool m_DebugAllocator;
    BaseAllocator* m_ThreadTempAllocator;
    BaseAllocator* m_FallbackAllocator;
    BaseAllocator* m_Allocators[kMaxAllocators];
    Mutex* m_CustomLabelMutex;
    // A slot holds an allocator address, or while free the index of the next free slot (<= 512).
    uintptr_t m_CustomAllocators[kMemCustomLabelSlots];
    int32_t m_NextFreeCustomLabel;
    BaseAllocator* m_AllocatorMap[kMemLabelCount];
};

// The manager, constructed with its fallback allocator on first call.
MemoryManager& GetMemoryManager();
