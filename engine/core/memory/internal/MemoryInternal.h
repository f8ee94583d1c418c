#pragma once
// Private helpers of the memory folder; other folders must not include this.
#include <cstdint>

// Whether the calling thread is the engine's main thread.
bool MemoryIsMainThread();

// Plain console output of the memory code (LogConsolePrintf over an argument list).
void MemoryConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

inline uint64_t AlignUp(uint64_t value, uint64_t align)
{
    return (value + align - 1) & ~(align - 1);
}
inline uint64_t AlignDown(uint64_t value, uint64_t align)
{
    return value & ~(align - 1);
}
