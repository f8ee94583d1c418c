/*
 * Keeps the result of each by-name method search in a dense hash map keyed by class and name hash.
 * FindMethodByNameCached probes the map, walks the chain found there comparing whole names, and on
 * a miss runs the hierarchy search and puts its answer, found or not, at the head of the chain.
 * The map is built by Initialize or by the first lookup, emptied by Clear and destroyed by
 * Cleanup. The map and the values it points to are freed separately, values first. No lock is
 * taken here.
 */
#include "engine/scripting/LazyScriptCache.h"

#include <cstring>
#include <new>
#include <sparsehash/dense_hash_map>
#include <string>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/Hash.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/scripting/Scripting.h"

namespace
{
constexpr uint32_t kNameHashInitialValue = 0xD00DD00D;
constexpr uint32_t kKeyHashInitialValue = 0x1A21CAC4;

struct CacheKey
{
    ScriptingClassPtr klass;
    uint64_t nameHash;
    bool operator==(const CacheKey& other) const
    {
        return klass == other.klass && nameHash == other.nameHash;
    }
};

struct CacheKeyHash
{
    size_t operator()(const CacheKey& key) const
    {
        // The fields are packed into a byte array because the hash reads raw memory. With a 4-byte
        // pointer the struct could hold 4 bytes of padding with undefined content, and equal keys
        // would then hash differently.
        unsigned char bytes[sizeof(key.klass) + sizeof(key.nameHash)];
        std::memcpy(bytes, &key.klass, sizeof(key.klass));
        std::memcpy(bytes + sizeof(key.klass), &key.nameHash, sizeof(key.nameHash));
        return MurmurHash2A(bytes, sizeof(bytes), kKeyHashInitialValue);
    }
};

// One cached answer. Names of one class whose hashes collide chain through `next`, so a lookup always
// compares the stored name and never answers another method's entry.
struct CacheValue
{
    std::string name;
    ScriptingMethodPair method;
    CacheValue* next = nullptr;
};

// Places the map's table under the cache's own memory label. It holds no state, so any two
// instances compare equal and one can free what another allocated.
template <class T> struct LazyScriptCacheAllocator
{
    typedef T value_type;
    typedef T* pointer;
    typedef const T* const_pointer;
    typedef T& reference;
    typedef const T& const_reference;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;
    template <class U> struct rebind
    {
        typedef LazyScriptCacheAllocator<U> other;
    };

    LazyScriptCacheAllocator() = default;
    template <class U> LazyScriptCacheAllocator(const LazyScriptCacheAllocator<U>&) {}

    T* allocate(size_t n) { return static_cast<T*>(TORVO_MALLOC(kMemLazyScriptCache, n * sizeof(T))); }
    void deallocate(T* p, size_t) { TORVO_FREE(kMemLazyScriptCache, p); }
    size_type max_size() const { return static_cast<size_type>(-1) / sizeof(T); }
    template <class U, class... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U> void destroy(U* p) { p->~U(); }
    pointer address(reference r) const { return &r; }
    const_pointer address(const_reference r) const { return &r; }
    template <class U> bool operator==(const LazyScriptCacheAllocator<U>&) const { return true; }
    template <class U> bool operator!=(const LazyScriptCacheAllocator<U>&) const { return false; }
};

typedef google::dense_hash_map<CacheKey, CacheValue*, CacheKeyHash, std::equal_to<CacheKey>,
                               LazyScriptCacheAllocator<std::pair<const CacheKey, CacheValue*>>>
    CacheMap;

CacheMap* s_Map = nullptr;
uint64_t s_SearchCount = 0;
LazyScriptCache::NameHashFunction s_NameHash = nullptr;

uint32_t HashName(const char* name, size_t length)
{
    if (s_NameHash != nullptr)
        return s_NameHash(name, length);
    return MurmurHash2A(name, length, kNameHashInitialValue);
}

void FreeChain(CacheValue* value)
{
    while (value != nullptr)
    {
        // The link is read before the destructor ends the node's life.
        CacheValue* next = value->next;
        value->~CacheValue();
        TORVO_FREE(kMemLazyScriptCache, value);
        value = next;
    }
}

// Leaves the map full of dangling pointers, so the caller must destroy or replace the table
// straight after.
void FreeAllValues()
{
    if (s_Map == nullptr)
        return;
    for (auto& entry : *s_Map)
        FreeChain(entry.second);
}

CacheValue* NewValue(const char* name, size_t length, ScriptingMethodPair method)
{
    void* memory = TORVO_MALLOC(kMemLazyScriptCache, sizeof(CacheValue));
    CacheValue* value = new (memory) CacheValue();
    value->name.assign(name, length);
    value->method = method;
    return value;
}

// A fresh table: 32 buckets, growing when more than half would be used, shrinking below a fifth.
void PrepareMap(CacheMap& map)
{
    // The table marks unused and erased buckets with these two keys, so neither may ever be
    // inserted. Both have a null class, which FindMethodByNameCached turns away before it builds a
    // key.
    map.set_empty_key(CacheKey{nullptr, 0});
    map.set_deleted_key(CacheKey{nullptr, 1});
    map.set_resizing_parameters(0.2f, 0.5f);
}

// Swapping in a fresh table also returns a grown bucket array to its starting size; the old one is
// freed when the local goes out of scope.
void ResetMap()
{
    CacheMap fresh;
    PrepareMap(fresh);
    s_Map->swap(fresh);
}
} // namespace

namespace LazyScriptCache
{
void Initialize(void*)
{
    if (s_Map != nullptr)
        return;
    void* memory = TORVO_MALLOC(kMemLazyScriptCache, sizeof(CacheMap));
    s_Map = new (memory) CacheMap();
    PrepareMap(*s_Map);
}

void Cleanup(void*)
{
    if (s_Map == nullptr)
        return;
    FreeAllValues();
    s_Map->~CacheMap();
    TORVO_FREE(kMemLazyScriptCache, s_Map);
    s_Map = nullptr;
}

void Clear()
{
    if (s_Map == nullptr)
        return;
    FreeAllValues();
    ResetMap();
}

size_t GetBucketCount()
{
    return s_Map != nullptr ? s_Map->bucket_count() : 0;
}

size_t GetEntryCount()
{
    // Chains are walked because colliding names share one map key: two such names count as two
    // entries here.
    size_t count = 0;
    if (s_Map != nullptr)
        for (auto& entry : *s_Map)
            for (CacheValue* value = entry.second; value != nullptr; value = value->next)
                ++count;
    return count;
}

uint64_t GetSearchCount()
{
    return s_SearchCount;
}

// Existing keys are not rehashed, so names cached under the former function are searched again
// when the new hash differs.
void SetNameHashForTesting(NameHashFunction function)
{
    s_NameHash = function;
}
} // namespace LazyScriptCache

ScriptingMethodPair FindMethodByNameCached(ScriptingClassPtr klass, const char* name)
{
    if (klass == nullptr || name == nullptr)
        return ScriptingMethodPair{};
    if (s_Map == nullptr)
        LazyScriptCache::Initialize();

    const size_t length = std::strlen(name);
    const CacheKey key{klass, HashName(name, length)};
    auto it = s_Map->find(key);
    CacheValue* head = it != s_Map->end() ? it->second : nullptr;
    for (CacheValue* value = head; value != nullptr; value = value->next)
        if (value->name.size() == length && std::memcmp(value->name.data(), name, length) == 0)
            return value->method;

    ++s_SearchCount;
    const ScriptingMethodPair found =
        Scripting::FindMethodByName(klass, name, Scripting::kMethodLookupInstance);
    CacheValue* value = NewValue(name, length, found);
    // With A cached and B colliding, the chain becomes B, then A, and the assignment below
    // replaces the head under the same key.
    value->next = head;
    (*s_Map)[key] = value;
    return found;
}

void RegisterLazyScriptCache()
{
    GetStaticCallbackList().Add(&LazyScriptCache::Initialize, &LazyScriptCache::Cleanup, 0, nullptr);
}
