#pragma once
// The activation version: a count of the changes to which objects and behaviours are live. It moves
// whenever a behaviour joins or leaves its manager (its active-and-enabled answer changes) and whenever
// an activation pass visits a game object (its active-in-hierarchy answer may change), or a game
// object's own active flag is set by a load or a clone. A reader that sees the same number twice, and the
// same structure version, knows that every active-in-hierarchy and active-and-enabled answer it read in
// between still stands.
#include <cstdint>

#include "engine/objects/ChangeCounter.h"

namespace ActivationVersion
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
} // namespace ActivationVersion
