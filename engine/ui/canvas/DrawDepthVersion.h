#pragma once
// The draw-depth version: a count of the changes to the canvas renderers' absolute depths. It moves
// whenever a renderer's handle is linked into or unlinked from a canvas's render list and whenever a
// canvas gives a renderer another depth. A reader that sees the same number twice knows that every
// renderer's depth (-1 for one that is not drawn) is still what it read.
//
// It starts at 1, so 0 is free for "never read". Relaxed: depths are given on the thread that runs the
// canvases' render lists, and read there.
#include <atomic>
#include <cstdint>

namespace DrawDepthVersion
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
} // namespace DrawDepthVersion
