// Global operator new and delete go through the memory manager with label 8. No form throws:
// after the out-of-memory report a failed request answers null. Sanitizer builds keep the C++
// library's own operators so the sanitizer sees every block.
#if !defined(TORVO_SANITIZER_BUILD)

#include <cstddef>
#include <new>

#include "engine/core/memory/MemoryManager.h"

namespace
{
inline void* NewBlock(std::size_t size, std::size_t align, const char* file)
{
    return LabeledAllocate(size == 0 ? 4 : size, (int32_t)align, kMemNewDelete, 0, file, 0);
}

inline void* NewBlockNoThrow(std::size_t size, std::size_t align, const char* file) noexcept
{
    return LabeledAllocate(size, (int32_t)align, kMemNewDelete, 0, file, 0);
}

inline void DeleteBlock(void* p) noexcept
{
    LabeledFreeNoThrow(p, kMemNewDelete);
}
} // namespace

void* operator new(std::size_t size)
{
    return NewBlock(size, 16, "Overloaded New");
}
void* operator new[](std::size_t size)
{
    return NewBlock(size, 16, "Overloaded New[]");
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return NewBlockNoThrow(size, 16, "Overloaded New");
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return NewBlockNoThrow(size, 16, "Overloaded New[]");
}
void* operator new(std::size_t size, std::align_val_t align)
{
    return NewBlock(size, (std::size_t)align, "Overloaded New");
}
void* operator new[](std::size_t size, std::align_val_t align)
{
    return NewBlock(size, (std::size_t)align, "Overloaded New[]");
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return NewBlockNoThrow(size, (std::size_t)align, "Overloaded New");
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return NewBlockNoThrow(size, (std::size_t)align, "Overloaded New[]");
}

void operator delete(void* p) noexcept
{
    DeleteBlock(p);
}
void operator delete[](void* p) noexcept
{
    DeleteBlock(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    DeleteBlock(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    DeleteBlock(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    DeleteBlock(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    DeleteBlock(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    DeleteBlock(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    DeleteBlock(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    DeleteBlock(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    DeleteBlock(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    DeleteBlock(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    DeleteBlock(p);
}

#endif
