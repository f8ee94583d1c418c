/*
 * Gives heaps numbered slots in a table guarded by one spin lock, and matches each thread's
 * records to them by generation. Set changes the calling thread's own state and takes no slot
 * lock. A thread's first Set also stores that state under a pthread key, whose destructor
 * RunExitHooks calls the hook for each record whose generation still matches.
 */
#include "engine/core/memory/internal/HeapThreadSlots.h"

#include <pthread.h>

#include "engine/core/memory/internal/SpinLock.h"

namespace
{
struct HeapSlot
{
    // 0 while the slot is free.
    uint64_t generation;
    void* heap;
    HeapThreadSlots::ExitHook hook;
};

MemorySpinLock g_SlotsLock;
HeapSlot g_HeapSlots[HeapThreadSlots::kMaxHeaps];
// Starts at 1 because 0 marks a free slot. A slot taken again gets a new number, so older records
// stop matching.
uint64_t g_NextSlotGeneration = 1;

pthread_once_t g_ExitKeyOnce = PTHREAD_ONCE_INIT;
pthread_key_t g_ExitKey;
} // namespace

constinit thread_local HeapThreadSlots::ThreadState HeapThreadSlots::t_State{};

int32_t HeapThreadSlots::Acquire(void* heap, ExitHook hook, uint64_t& generation)
{
    MemorySpinLockScope lock(g_SlotsLock);
    for (int32_t slot = 0; slot < kMaxHeaps; ++slot)
    {
        if (g_HeapSlots[slot].generation == 0)
        {
            generation = g_NextSlotGeneration++;
            g_HeapSlots[slot] = HeapSlot{generation, heap, hook};
            return slot;
        }
    }
    generation = 0;
    return -1;
}

void HeapThreadSlots::Release(int32_t slot)
{
    if (slot < 0)
        return;
    MemorySpinLockScope lock(g_SlotsLock);
    g_HeapSlots[slot] = HeapSlot{0, nullptr, nullptr};
}

bool HeapThreadSlots::Set(int32_t slot, uint64_t generation, void* record)
{
    ThreadState& t = t_State;
    if (t.exited)
        return false;
    if (!t.keyed)
    {
        pthread_once(&g_ExitKeyOnce, [] { pthread_key_create(&g_ExitKey, &HeapThreadSlots::RunExitHooks); });
        // The destructor runs only for a non-null value, so this store makes thread exit reach
        // RunExitHooks.
        pthread_setspecific(g_ExitKey, &t);
        t.keyed = true;
    }
    t.record[slot] = record;
    t.generation[slot] = generation;
    return true;
}

void HeapThreadSlots::RunExitHooks(void* state)
{
    ThreadState* t = static_cast<ThreadState*>(state);
    // Comes before the hooks, so a Set from a later key destructor is refused.
    t->exited = true;
    for (int32_t slot = 0; slot < kMaxHeaps; ++slot)
    {
        if (t->generation[slot] == 0)
            continue;
        {
            MemorySpinLockScope lock(g_SlotsLock);
            const HeapSlot& s = g_HeapSlots[slot];
            if (s.generation == t->generation[slot])
                s.hook(s.heap, t->record[slot]);
        }
        t->generation[slot] = 0;
        t->record[slot] = nullptr;
    }
}
