#pragma once
// A count of the changes to the shape of the game-object hierarchy: a transform's parent changed, a
// game object's component list changed (a component added, removed, destroyed or repaired away), a
// script component's class changed or an object's script wrapper was replaced or dropped. Answers
// that walk the hierarchy and read its component lists (an object's chain of ancestors and the components
// along it) may be kept while the count stays the same. Enabled flags, active flags and component
// settings are not counted: whoever keeps such answers reads those live.
#include <atomic>
#include <cstdint>

namespace hierarchy_structure
{
// Relaxed: the count is read on the thread that changes the hierarchy.
inline std::atomic<uint64_t> g_Version{1};

inline uint64_t Version()
{
    return g_Version.load(std::memory_order_relaxed);
}

inline void NoteChanged()
{
    g_Version.fetch_add(1, std::memory_order_relaxed);
}
} // namespace hierarchy_structure
