#pragma once
// The instance-ID map of the object registry: a dense hash map from instance ID to object with the
// reserved keys -1 (empty) and -2 (deleted), Robert Jenkins' 32-bit integer hash, starting with
// 131072 buckets under the BaseObject label. Include only where the map is walked; lookups go
// through Object::IDToPointer.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

#include <sparsehash/dense_hash_map>

#include "engine/core/memory/MemoryManager.h"

class Object;

// Robert Jenkins' 32-bit integer hash: six add, shift and XOR steps.
inline uint32_t JenkinsIntegerHash(uint32_t a)
{
    a = (a + 0x7ed55d16u) + (a << 12);
    a = (a ^ 0xc761c23cu) ^ (a >> 19);
    a = (a + 0x165667b1u) + (a << 5);
    a = (a + 0xd3a2646cu) ^ (a << 9);
    a = (a + 0xfd7046c5u) + (a << 3);
    a = (a ^ 0xb55a4f09u) ^ (a >> 16);
    return a;
}

struct InstanceIdHash
{
    size_t operator()(int32_t key) const { return JenkinsIntegerHash(static_cast<uint32_t>(key)); }
};

// A standard allocator over labelled memory, usable by the sparsehash tables.
template <typename T, MemoryLabel kLabel> class LabeledStlAllocator
{
public:
    typedef T value_type;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;
    typedef T* pointer;
    typedef const T* const_pointer;
    typedef T& reference;
    typedef const T& const_reference;
    template <typename U> struct rebind
    {
        typedef LabeledStlAllocator<U, kLabel> other;
    };

    LabeledStlAllocator() = default;
    template <typename U> LabeledStlAllocator(const LabeledStlAllocator<U, kLabel>&) {}

    pointer address(reference r) const { return &r; }
    const_pointer address(const_reference r) const { return &r; }
    pointer allocate(size_type n, const void* = nullptr)
    {
        return static_cast<pointer>(LabeledAllocate(n * sizeof(T),
                                                    static_cast<int32_t>(alignof(T) < 16 ? 16 : alignof(T)),
                                                    kLabel, kAllocateOptionNone, "", __LINE__));
    }
    void deallocate(pointer p, size_type) { LabeledFree(p, kLabel); }
    size_type max_size() const { return static_cast<size_type>(-1) / sizeof(T); }
    template <typename U, typename... Args> void construct(U* p, Args&&... args)
    {
        new (p) U(std::forward<Args>(args)...);
    }
    template <typename U> void destroy(U* p) { p->~U(); }

    template <typename U> bool operator==(const LabeledStlAllocator<U, kLabel>&) const { return true; }
    template <typename U> bool operator!=(const LabeledStlAllocator<U, kLabel>&) const { return false; }
};

class InstanceIdToObjectMap
{
public:
    typedef google::dense_hash_map<int32_t, Object*, InstanceIdHash, std::equal_to<int32_t>,
                                   LabeledStlAllocator<std::pair<const int32_t, Object*>, kMemBaseObject>>
        Map;
    typedef Map::iterator iterator;
    typedef Map::const_iterator const_iterator;

    static constexpr int32_t kEmptyKey = -1;
    static constexpr int32_t kDeletedKey = -2;
    static constexpr size_t kInitialBucketCount = 131072;

    InstanceIdToObjectMap();

    iterator Find(int32_t instanceID) { return m_Map.find(instanceID); }
    const_iterator Find(int32_t instanceID) const { return m_Map.find(instanceID); }
    // Inserts (id, object); an entry already present under the ID stays unchanged.
    bool Insert(int32_t instanceID, Object* object)
    {
        return m_Map.insert(std::make_pair(instanceID, object)).second;
    }
    void Erase(int32_t instanceID)
    {
        m_Map.erase(instanceID);
        s_Removals.fetch_add(1, std::memory_order_relaxed);
    }
    // Entries removed from the registry during the run (every map's erases, and each map's end). While
    // it stays the same, an ID found once still names the same object (an insert never replaces an
    // entry), so holders of many looked-up objects can skip checking them again.
    static uint64_t RemovalCount() { return s_Removals.load(std::memory_order_relaxed); }

    iterator begin() { return m_Map.begin(); }
    iterator end() { return m_Map.end(); }
    const_iterator begin() const { return m_Map.begin(); }
    const_iterator end() const { return m_Map.end(); }
    size_t size() const { return m_Map.size(); }
    size_t BucketCount() const { return m_Map.bucket_count(); }

    // The iterator step that passes over empty and deleted buckets (the map's own increment does it).
    static void SkipEmpty(iterator& it) { ++it; }

    ~InstanceIdToObjectMap() { s_Removals.fetch_add(1, std::memory_order_relaxed); }

private:
    Map m_Map;
    static inline std::atomic<uint64_t> s_Removals{0};
};
