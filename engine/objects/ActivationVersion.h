#pragma once
// The activation version: a count of the changes to which objects and behaviours are live. It moves
// whenever a behaviour joins or leaves its manager (its active-and-enabled answer changes) and whenever
// an activation pass visits a game object (its active-in-hierarchy answer may change), or a game
// object's own active flag is set by a load or a clone. A reader that sees the same number twice, and the
// same structure version, knows that every active-in-hierarchy and active-and-enabled answer it read in
// between still stands.
//
// It starts at 1, so 0 is free for "never read". Relaxed: it is read on the thread that activates.
#include <atomic>
#include <cstdint>

namespace ActivationVersion
{
inline std::atomic<uint64_t> g_version{1};

inline uint64_t Get()
{
    return g_version.load(std::memory_order_relaxed);
}

inline void NoteChanged()
{
    g_version.fetch_add(1, std::memory_order_relaxed);
}
} // namespace ActivationVersion
