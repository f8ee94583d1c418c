#pragma once
// Method lookup by a name given at run time (SendMessage, animation events): each (class, name) pair
// is searched in the class hierarchy once and remembered, misses included.
#include <cstddef>
#include <cstdint>

#include "engine/scripting/ScriptingTypes.h"

// The instance method of that name in the class or its parents (any parameter count), or none.
ScriptingMethodPair FindMethodByNameCached(ScriptingClassPtr klass, const char* name);

// Puts Initialize and Cleanup on the engine's static callback list.
void RegisterLazyScriptCache();

namespace LazyScriptCache
{
void Initialize(void* userData = nullptr);
void Cleanup(void* userData = nullptr);
// Forgets every entry (managed classes may have changed).
void Clear();
// Entries held now (found and not found).
size_t GetEntryCount();
size_t GetBucketCount();
// How many hierarchy searches ran since the start (misses of the cache).
uint64_t GetSearchCount();

// Replaces the 32-bit name hash (null restores the real one); lets tests force colliding names.
typedef uint32_t (*NameHashFunction)(const char* name, size_t length);
void SetNameHashForTesting(NameHashFunction function);
} // namespace LazyScriptCache
