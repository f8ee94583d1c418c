#pragma once
// Two-Level Segregated Fit pools: 25 first-level classes, 32 second-level subdivisions, 8-byte
// granularity, sizes below 256 mapped linearly, blocks up to 2^32 bytes. The control structure
// lives at the start of the pool memory.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tlsf
{
struct Control;

// Smallest memory that holds the control structure and one minimal block.
constexpr size_t kMinimumPoolBytes = 6576;

using Walker = void (*)(void* ptr, size_t size, int used, void* user);

// Builds a control structure and one pool in memory (8-byte aligned); null when bytes is too small.
Control* Create(void* memory, size_t bytes);
void* Malloc(Control* control, size_t size);
void* Memalign(Control* control, size_t align, size_t size);
// Resizes in place when possible, else moves within the pool; null on failure leaves ptr valid.
void* Realloc(Control* control, void* ptr, size_t align, size_t size);
void Free(Control* control, void* ptr);
// The block's size field without its flag bits (the word before the block, whose two low bits are
// the flags). Inline: the pool heap reads it on every allocation and release.
inline size_t BlockSize(const void* ptr)
{
    if (!ptr)
        return 0;
    // Relaxed atomic: a neighbour's release may change the flag bits meanwhile (see Tlsf.cpp).
    const size_t size = __atomic_load_n((const size_t*)((const char*)ptr - sizeof(size_t)), __ATOMIC_RELAXED);
    return size & ~size_t(3);
}
// Number of inconsistencies found (0 when the pool is sound).
int Check(Control* control);
// Calls walker for every block of the pool; with no walker prints each block.
void WalkPool(Control* control, Walker walker, void* user);
} // namespace tlsf
