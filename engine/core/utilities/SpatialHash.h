#pragma once
// SpatialHashMap: open-addressing map keyed by a quantised position and a facing direction, holding a 16-byte
// payload and two 32-bit values per entry (the particle collision code caches planes in it).
//
// Cells are cellSize wide on x and z and four times as tall on y. The key is MurmurHash64A of the three cell
// coordinates xor a facing code 0..5 (dominant axis and sign). Buckets are never removed; the table keeps its
// load at most one half and grows by re-inserting into a larger power-of-two table.
#include "engine/core/math/FloatConversion.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/Hash.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace SpatialHash
{
constexpr uint64_t kKeyHashInitialValue = 0xDEADBEEF186726FEull;
constexpr MemoryLabel kBucketLabel = kMemSTL;
constexpr uint32_t kMinBucketCount = 32;

inline uint64_t HashCell(int32_t x, int32_t y, int32_t z)
{
    const int32_t cell[3] = {x, y, z};
    return MurmurHash64A(cell, sizeof(cell), kKeyHashInitialValue);
}

// 0/1: x dominant, positive/not; 2/3: y; 4/5: z. Ties go to x, then y.
inline uint32_t FacingCode(const Vector3f& n)
{
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax >= ay && ax >= az)
        return n.x > 0.0f ? 0u : 1u;
    if (ay >= az)
        return n.y > 0.0f ? 2u : 3u;
    return n.z > 0.0f ? 4u : 5u;
}

inline uint64_t MakeKey(const Vector3f& position, const Vector3f& facing, float cellSize)
{
    const int32_t x = FloorfToIntSaturated(position.x / cellSize);
    const int32_t y = FloorfToIntSaturated(position.y / (4.0f * cellSize));
    const int32_t z = FloorfToIntSaturated(position.z / cellSize);
    return HashCell(x, y, z) ^ FacingCode(facing);
}

// Marks a free bucket: the key of the cell (INT_MAX, INT_MAX, INT_MAX) without a facing code.
inline uint64_t EmptyKey()
{
    static const uint64_t key = HashCell(INT_MAX, INT_MAX, INT_MAX);
    return key;
}
} // namespace SpatialHash

template <typename TPayload> class SpatialHashMap
{
    static_assert(std::is_trivially_copyable_v<TPayload> && sizeof(TPayload) == 16,
                  "the payload is a 16-byte trivially copyable record");

    struct Bucket
    {
        uint64_t key;
        TPayload payload;
        int32_t value1;
        int32_t value2;
    };
    static_assert(sizeof(Bucket) == 32, "buckets are 32 bytes");

public:
    SpatialHashMap()
        : m_Buckets(nullptr), m_BucketCount(SpatialHash::kMinBucketCount), m_EntryCount(0),
          m_EmptyKey(SpatialHash::EmptyKey()), m_HasEmptyKeyEntry(false)
    {
    }
    ~SpatialHashMap() { FreeBuckets(); }
    SpatialHashMap(const SpatialHashMap&) = delete;
    SpatialHashMap& operator=(const SpatialHashMap&) = delete;

    // Stores or overwrites the entry of (position, facing) at the given cell size. Always succeeds.
    void Insert(const Vector3f& position, const Vector3f& facing, float cellSize, const TPayload& payload,
                int32_t value1, int32_t value2)
    {
        InsertKey(SpatialHash::MakeKey(position, facing, cellSize), payload, value1, value2);
    }

    bool Find(const Vector3f& position, const Vector3f& facing, float cellSize, TPayload& payload,
              int32_t& value1, int32_t& value2) const
    {
        const Bucket* b = FindKey(SpatialHash::MakeKey(position, facing, cellSize));
        if (b == nullptr)
            return false;
        payload = b->payload;
        value1 = b->value1;
        value2 = b->value2;
        return true;
    }

    void InsertKey(uint64_t key, const TPayload& payload, int32_t value1, int32_t value2)
    {
        // The empty key marks free buckets and cannot live in the table (a saturated cell with facing code 0
        // produces it); it gets a bucket of its own.
        if (key == m_EmptyKey)
        {
            if (!m_HasEmptyKeyEntry)
                ++m_EntryCount;
            m_HasEmptyKeyEntry = true;
            Fill(m_EmptyKeyEntry, key, payload, value1, value2);
            return;
        }
        GrowIfNeeded();
        Bucket* b = Probe(m_Buckets, m_BucketCount, key);
        if (b->key != key)
            ++m_EntryCount;
        Fill(*b, key, payload, value1, value2);
    }

    const Bucket* FindKey(uint64_t key) const
    {
        if (key == m_EmptyKey)
            return m_HasEmptyKeyEntry ? &m_EmptyKeyEntry : nullptr;
        if (m_Buckets == nullptr)
            return nullptr;
        const Bucket* b = Probe(m_Buckets, m_BucketCount, key);
        return b->key == key ? b : nullptr;
    }

    uint32_t size() const { return m_EntryCount; }
    uint32_t bucket_count() const { return m_BucketCount; }

private:
    static void Fill(Bucket& b, uint64_t key, const TPayload& payload, int32_t value1, int32_t value2)
    {
        b.key = key;
        b.payload = payload;
        b.value1 = value1;
        b.value2 = value2;
    }

    // The bucket holding key, or the free bucket where its probe sequence ends.
    Bucket* Probe(Bucket* buckets, uint32_t count, uint64_t key) const
    {
        const uint32_t mask = count - 1;
        uint32_t index = (uint32_t)(key >> 32) & mask;
        for (uint32_t step = 1;; ++step)
        {
            Bucket* b = buckets + index;
            if (b->key == key || b->key == m_EmptyKey)
                return b;
            index = (index + step) & mask;
        }
    }

    Bucket* AllocateBuckets(uint32_t count)
    {
        const uint64_t bytes = (uint64_t)count * sizeof(Bucket);
        void* p = LabeledAllocate(bytes, 16, SpatialHash::kBucketLabel, kAllocateOptionNone, "", __LINE__);
        if (p == nullptr)
            DynamicArrayOutOfMemory(bytes, SpatialHash::kBucketLabel);
        Bucket* buckets = static_cast<Bucket*>(p);
        for (uint32_t i = 0; i < count; ++i)
            buckets[i].key = m_EmptyKey;
        return buckets;
    }

    void GrowIfNeeded()
    {
        if (m_Buckets == nullptr)
            m_Buckets = AllocateBuckets(m_BucketCount);
        const uint32_t tableEntries = m_EntryCount - (m_HasEmptyKeyEntry ? 1 : 0);
        if (tableEntries + 1 <= m_BucketCount / 2)
            return;
        uint32_t newCount = SpatialHash::kMinBucketCount;
        while (newCount / 2 <= tableEntries + 1)
            newCount *= 2;
        Bucket* fresh = AllocateBuckets(newCount);
        for (uint32_t i = 0; i < m_BucketCount; ++i)
        {
            const Bucket& old = m_Buckets[i];
            if (old.key != m_EmptyKey)
                *Probe(fresh, newCount, old.key) = old;
        }
        FreeBuckets();
        m_Buckets = fresh;
        m_BucketCount = newCount;
    }

    void FreeBuckets()
    {
        if (m_Buckets != nullptr)
            LabeledFree(m_Buckets, SpatialHash::kBucketLabel);
        m_Buckets = nullptr;
    }

    Bucket* m_Buckets;
    uint32_t m_BucketCount;
    uint32_t m_EntryCount;
    uint64_t m_EmptyKey;
    bool m_HasEmptyKeyEntry;
    Bucket m_EmptyKeyEntry;
};
