#pragma once
// The draw-depth version: a count of the changes to the canvas renderers' absolute depths. It moves
// whenever a renderer's handle is linked into or unlinked from a canvas's render list and whenever a
// canvas gives a renderer another depth. A reader that sees the same number twice knows that every
// renderer's depth (-1 for one that is not drawn) is still what it read.
#include <cstdint>

#include "engine/objects/ChangeCounter.h"

namespace DrawDepthVersion
{
inline ChangeCounter g_version;
inline uint64_t Get()
{
    return g_version.Get();
}
inline void NoteChanged()
{
    g_version.NoteChanged();
}
} // namespace DrawDepthVersion
