// A search for the one live object of a type that remembers finding none. Until the engine's structure or
// activation version moves (a component added, removed or destroyed, a scene loaded, a game object or
// behaviour activated or deactivated), a search that found nothing would find nothing again, so the answer
// stays "none" without walking the scene's objects once more. A search that finds an object remembers
// nothing: its caller keeps the object.
#pragma once

#include <cstdint>

#include "engine/scripting/api/core/EngineObject.h"

namespace game
{
struct AbsentMark
{
    int64_t structure = -1;
    int64_t activation = -1;

    // Whether nothing has changed since the search that found none.
    bool Holds() const
    {
        return structure >= 0 && structure == TorvoEngine::Object::GetStructureVersion() &&
               activation == TorvoEngine::Object::GetActivationVersion();
    }
    void Set()
    {
        structure = TorvoEngine::Object::GetStructureVersion();
        activation = TorvoEngine::Object::GetActivationVersion();
    }
    void Clear() { structure = -1; }
};

// The searches FindLiveObject made (not those it answered from the mark), for the tests and the profiler.
inline int64_t g_liveLookupSearches = 0;

// The first live T in the loaded scenes, or null; with `absent` holding, null without a search.
template <class T> T* FindLiveObject(AbsentMark& absent)
{
    if (absent.Holds())
        return nullptr;
    ++g_liveLookupSearches;
    T* found = TorvoEngine::Object::FindObjectOfType<T>();
    if (TorvoEngine::Object::RtIsNull(found))
        absent.Set();
    else
        absent.Clear();
    return found;
}
} // namespace game
