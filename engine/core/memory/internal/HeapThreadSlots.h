#pragma once
// Per-thread records of heaps that keep a cache for each thread. A heap takes a slot and a unique
// generation while it lives; each thread keeps, per slot, the generation it saw and its record, so a
// record of a heap that is gone (or of an earlier heap in the same slot) is never used. At thread
// exit every record whose heap still lives goes back to its heap through the heap's exit hook.
#include <cstdint>

class HeapThreadSlots
{
public:
    static constexpr int32_t kMaxHeaps = 64;
    // Called at thread exit with the heap and the thread's record; runs under the slot lock, so a heap
    // that releases its slot waits for the hooks running for it.
    using ExitHook = void (*)(void* heap, void* record);

    // A free slot for heap, or -1 when every slot is taken (the heap then keeps no thread caches).
    static int32_t Acquire(void* heap, ExitHook hook, uint64_t& generation);
    // From now on no thread uses its record of the slot and no exit hook runs for it.
    static void Release(int32_t slot);

    struct ThreadState
    {
        uint64_t generation[kMaxHeaps];
        void* record[kMaxHeaps];
        bool keyed;
        bool exited;
    };

    // The calling thread's record for the slot, or null.
    static void* Get(int32_t slot, uint64_t generation)
    {
        ThreadState& t = t_State;
        return t.generation[slot] == generation ? t.record[slot] : nullptr;
    }
    // Makes record the calling thread's record for the slot; false once the thread is exiting (its
    // records have gone back already, and a new one would never be returned).
    static bool Set(int32_t slot, uint64_t generation, void* record);

private:
    static void RunExitHooks(void* state);
    static constinit thread_local ThreadState t_State;
};
