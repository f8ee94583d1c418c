#pragma once
// The structure version: a count of the changes to the shape of the game-object hierarchy. It moves
// whenever a transform's parent or child list changes, a game object's component list changes (a
// component added, removed, destroyed or repaired away), a script component's class changes, or an
// object's script wrapper is replaced or loses its native object. A reader that sees the same number twice
// knows that no such change happened in between, so answers that walk the hierarchy and its component
// lists (the parts of a hierarchy found, an object's chain of ancestors and the components along it) still
// stand. Enabled and active flags, names, poses and component settings are not counted: whoever keeps
// answers that depend on them reads those live. Every writer of those links (the transform's and game
// object's own operations, cloning, reading, load-time repairs, merges) notes its change here.
#include <cstdint>

#include "engine/objects/ChangeCounter.h"

namespace StructureVersion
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
} // namespace StructureVersion
