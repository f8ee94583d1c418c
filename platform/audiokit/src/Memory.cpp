/*
 * Sends each allocation and free to the installed callbacks, or to malloc and free when there are
 * none. Blocks carry no record of their allocator, so Memory_Initialize must run while no block is
 * live.
 */
#include "platform/audiokit/src/Memory.h"

#include <atomic>
#include <cstdlib>

namespace
{

std::atomic<FMOD_MEMORY_ALLOCCALLBACK> g_alloc{nullptr};
std::atomic<FMOD_MEMORY_FREECALLBACK> g_free{nullptr};

} // namespace

namespace audiokit
{

void* kitAlloc(std::size_t size, FMOD_MEMORY_TYPE type, const char* source)
{
    // The callback's size is an unsigned int: 0x100000001 would narrow to 1 and yield a far too
    // small block.
    if (size > 0xffffffffu)
        return nullptr;
    if (FMOD_MEMORY_ALLOCCALLBACK a = g_alloc.load(std::memory_order_acquire))
        return a(static_cast<unsigned int>(size), type, source);
    // malloc(0) may return null, which callers would take for failure.
    return std::malloc(size ? size : 1);
}

void kitFree(void* ptr, FMOD_MEMORY_TYPE type, const char* source)
{
    if (!ptr)
        return;
    if (FMOD_MEMORY_FREECALLBACK f = g_free.load(std::memory_order_acquire))
        f(ptr, type, source);
    else
        std::free(ptr);
}

} // namespace audiokit

FMOD_RESULT FMOD::Memory_Initialize(void* poolmem, int poollen, FMOD_MEMORY_ALLOCCALLBACK useralloc,
                                    FMOD_MEMORY_REALLOCCALLBACK userrealloc,
                                    FMOD_MEMORY_FREECALLBACK userfree, FMOD_MEMORY_TYPE)
{
    (void)userrealloc; // the kit never grows a block in place
    if (poolmem || poollen)
        return FMOD_ERR_UNSUPPORTED;
    // Both or neither: with useralloc alone, kitFree would hand its blocks to std::free. Two nulls
    // select malloc and free.
    if ((useralloc == nullptr) != (userfree == nullptr))
        return FMOD_ERR_INVALID_PARAM;
    g_alloc.store(useralloc, std::memory_order_release);
    g_free.store(userfree, std::memory_order_release);
    return FMOD_OK;
}
