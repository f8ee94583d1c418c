#pragma once
// The structure version: a number that moves whenever a transform's parent or child list changes, a
// component joins or leaves a game object, or a script wrapper loses its native object. A reader that
// sees the same number twice knows that no such change happened in between, so the parts of a
// hierarchy it found are still where and what they were. Every writer of those links (the transform's
// and game object's own operations, cloning, reading, load-time repairs, merges) notes its change here.
#include <atomic>
#include <cstdint>

namespace StructureVersion
{
inline std::atomic<uint64_t> g_version{0};

inline uint64_t Get()
{
    return g_version.load(std::memory_order_relaxed);
}

inline void NoteChanged()
{
    g_version.fetch_add(1, std::memory_order_relaxed);
}
} // namespace StructureVersion
