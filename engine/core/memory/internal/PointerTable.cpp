/*
 * Stores each address as one bit in a tree chosen by its upper 32 bits, or in a hash set when all
 * regions are taken by other keys. Insert builds the path down to a leaf, and Remove takes emptied
 * nodes away again, with a small node cache between them and the allocator. The counts in the
 * nodes drive this pruning, so they must match the children and bits exactly. No lock is taken
 * here, so callers must keep a change from overlapping any other call.
 */
#include "engine/core/memory/internal/PointerTable.h"

#include "engine/core/memory/LowLevelAllocator.h"

namespace
{
constexpr uintptr_t kEmptySlot = 0;
constexpr uintptr_t kRemovedSlot = 1;

inline uint32_t HashSlot(uintptr_t address, uint32_t capacity)
{
    // Aligned addresses have zeros in their low 4 bits, so these are dropped. The final mask works
    // as a modulo only while capacity is a power of two.
    return (uint32_t)(((uint64_t)(address >> 4) * 0x9E3779B97F4A7C15ull) >> 32) & (capacity - 1);
}
} // namespace

AllocationPointerTable::AllocationPointerTable()
    : m_NodeBytes(0), m_NodeCaches(), m_OverflowSlots(nullptr), m_OverflowCapacity(0), m_OverflowCount(0),
      m_OverflowUsedSlots(0)
{
    for (Region& region : m_Regions)
    {
        region.key = 0;
        region.top = nullptr;
    }
}

AllocationPointerTable::~AllocationPointerTable()
{
    for (Region& region : m_Regions)
    {
        Top* top = region.top;
        if (!top)
            continue;
        for (Middle* middle : top->children)
        {
            if (!middle)
                continue;
            for (Lower* lower : middle->children)
            {
                if (!lower)
                    continue;
                for (Leaf* leaf : lower->children)
                    LowLevelAllocator::Free(leaf);
                LowLevelAllocator::Free(lower);
            }
            LowLevelAllocator::Free(middle);
        }
        LowLevelAllocator::Free(top);
        region.top = nullptr;
    }
    LowLevelAllocator::Free(m_OverflowSlots);
    for (NodeCache& cache : m_NodeCaches)
        for (int32_t i = 0; i < cache.count; ++i)
            LowLevelAllocator::Free(cache.nodes[i]);
}

AllocationPointerTable::NodeCache* AllocationPointerTable::CacheFor(uint64_t bytes)
{
    // With 8-byte pointers the sizes are 68, 264 and 1032 bytes, so the size alone tells the kinds
    // apart. Two kinds of equal size would be duplicate case labels and not compile.
    switch (bytes)
    {
    case sizeof(Leaf):
        return &m_NodeCaches[0];
    case sizeof(Lower):
        return &m_NodeCaches[1];
    case sizeof(Middle): // top nodes have the same shape
        static_assert(sizeof(Middle) == sizeof(Top), "middle and top nodes share a cache");
        return &m_NodeCaches[2];
    default:
        return nullptr;
    }
}

void* AllocationPointerTable::TakeCachedNode(uint64_t bytes)
{
    NodeCache* cache = CacheFor(bytes);
    if (!cache || cache->count == 0)
        return nullptr;
    return cache->nodes[--cache->count];
}

bool AllocationPointerTable::CacheNode(void* node, uint64_t bytes)
{
    NodeCache* cache = CacheFor(bytes);
    if (!cache || cache->count == kCachedNodesPerKind)
        return false;
    cache->nodes[cache->count++] = node;
    return true;
}

void* AllocationPointerTable::NewNode(uint64_t bytes)
{
    void* node = TakeCachedNode(bytes);
    if (!node)
        node = LowLevelAllocator::CallocChecked(1, bytes);
    // Counts nodes in use, not cached ones: FreeNode subtracts a node even when it goes to the
    // cache, so taking it back adds it again.
    if (node)
        m_NodeBytes += bytes;
    return node;
}

void AllocationPointerTable::FreeNode(void* node, uint64_t bytes)
{
    if (!CacheNode(node, bytes))
        LowLevelAllocator::Free(node);
    m_NodeBytes -= bytes;
}

// A null top marks a free region. Its key may be left from earlier use, so the key alone proves
// nothing.
const AllocationPointerTable::Region* AllocationPointerTable::FindRegion(uint32_t key) const
{
    // Every address, also one below 4 GiB (key 0), is looked up by its key, so two addresses
    // that differ only in their upper half never share a region.
    for (const Region& region : m_Regions)
        if (region.top && region.key == key)
            return &region;
    return nullptr;
}

AllocationPointerTable::InsertResult AllocationPointerTable::Insert(const void* address,
                                                                    int64_t& nodeBytesDelta)
{
    const uint64_t before = m_NodeBytes;
    const uintptr_t a = (uintptr_t)address;
    const uint32_t key = (uint32_t)(a >> 32);
    Region* region = const_cast<Region*>(FindRegion(key));
    if (!region)
    {
        for (Region& candidate : m_Regions)
        {
            if (!candidate.top)
            {
                region = &candidate;
                break;
            }
        }
        if (!region)
        {
            // No sixth region: keep the address in the overflow set so ownership stays true.
            const bool wasEmpty = m_OverflowCount == 0;
            bool ok = OverflowInsert(a);
            // The overflow array counts as node memory too: the first overflow insert makes 16
            // slots, a delta of 128 with 8-byte slots.
            nodeBytesDelta = (int64_t)(m_NodeBytes - before);
            if (!ok)
                return kInsertFailed;
            return wasEmpty ? kInsertedInOverflowSet : kInsertedInOverflowSetAgain;
        }
        region->top = (Top*)NewNode(sizeof(Top));
        if (!region->top)
        {
            nodeBytesDelta = 0;
            return kInsertFailed;
        }
        region->key = key;
    }

    Top* top = region->top;
    // The lower 32 bits split into 7, 7, 5, 4 and 5 bits, and the last 4 are dropped. For
    // 0x12345670 this gives children 9, 13 and 2, then mask word 11 and bit 7. Remove and Contains
    // must split the address the same way.
    const uint32_t i1 = (uint32_t)(a >> 25) & 127;
    const uint32_t i2 = (uint32_t)(a >> 18) & 127;
    const uint32_t i3 = (uint32_t)(a >> 13) & 31;
    const uint32_t i4 = (uint32_t)(a >> 9) & 15;
    const uint32_t bit = (uint32_t)(a >> 4) & 31;

    InsertResult result = kInsertedInRegion;
    Middle* middle = top->children[i1];
    if (!middle)
    {
        middle = (Middle*)NewNode(sizeof(Middle));
        if (middle)
        {
            top->children[i1] = middle;
            top->count++;
        }
    }
    Lower* lower = nullptr;
    if (middle)
    {
        lower = middle->children[i2];
        if (!lower)
        {
            lower = (Lower*)NewNode(sizeof(Lower));
            if (lower)
            {
                middle->children[i2] = lower;
                middle->count++;
            }
        }
    }
    Leaf* leaf = nullptr;
    if (lower)
    {
        leaf = lower->children[i3];
        if (!leaf)
        {
            leaf = (Leaf*)NewNode(sizeof(Leaf));
            if (leaf)
            {
                lower->children[i3] = leaf;
                lower->count++;
            }
        }
    }
    if (leaf)
    {
        uint32_t mask = 1u << bit;
        // An address already present must not raise the count again, or its leaf would never reach
        // 0 and be freed.
        if (!(leaf->masks[i4] & mask))
        {
            leaf->masks[i4] |= mask;
            leaf->count++;
        }
    }
    else
    {
        // A node could not be allocated: undo the empty nodes made on the way down.
        result = kInsertFailed;
        int64_t ignored;
        // The pruning in Remove also runs when no bit was set. If middle was made but lower could
        // not be, middle has count 0 and goes, and so does a top made just for it. The delta of
        // that call is ignored because the one below covers the whole insert.
        Remove(address, ignored);
    }
    nodeBytesDelta = (int64_t)(m_NodeBytes - before);
    return result;
}

bool AllocationPointerTable::Remove(const void* address, int64_t& nodeBytesDelta)
{
    const uint64_t before = m_NodeBytes;
    const uintptr_t a = (uintptr_t)address;
    Region* region = const_cast<Region*>(FindRegion((uint32_t)(a >> 32)));
    // An address may sit in the overflow set even when its key has a region now (the region was
    // taken after the address was entered).
    if (m_OverflowCount != 0 && OverflowRemove(a))
    {
        // Removal marks a slot and keeps the array, so node memory stays the same.
        nodeBytesDelta = 0;
        return true;
    }
    if (!region)
    {
        nodeBytesDelta = 0;
        return false;
    }
    const uint32_t i1 = (uint32_t)(a >> 25) & 127;
    const uint32_t i2 = (uint32_t)(a >> 18) & 127;
    const uint32_t i3 = (uint32_t)(a >> 13) & 31;
    const uint32_t i4 = (uint32_t)(a >> 9) & 15;
    const uint32_t bit = (uint32_t)(a >> 4) & 31;

    Top* top = region->top;
    Middle* middle = top->children[i1];
    Lower* lower = middle ? middle->children[i2] : nullptr;
    Leaf* leaf = lower ? lower->children[i3] : nullptr;
    bool removed = false;
    if (leaf && (leaf->masks[i4] & (1u << bit)))
    {
        leaf->masks[i4] &= ~(1u << bit);
        leaf->count--;
        removed = true;
    }
    // Free the nodes that became empty, bottom-up.
    if (leaf && leaf->count == 0)
    {
        FreeNode(leaf, sizeof(Leaf));
        lower->children[i3] = nullptr;
        // Lowered before the next test, which is how an emptied leaf can take its parent along.
        lower->count--;
    }
    if (lower && lower->count == 0)
    {
        FreeNode(lower, sizeof(Lower));
        middle->children[i2] = nullptr;
        middle->count--;
    }
    if (middle && middle->count == 0)
    {
        FreeNode(middle, sizeof(Middle));
        top->children[i1] = nullptr;
        top->count--;
    }
    if (top->count == 0)
    {
        FreeNode(top, sizeof(Top));
        // Frees the region for another key. Removing a region's only address frees all four nodes
        // on the way, a delta of -2396 with 8-byte pointers.
        region->top = nullptr;
    }
    nodeBytesDelta = (int64_t)(m_NodeBytes - before);
    return removed;
}

bool AllocationPointerTable::Contains(const void* address) const
{
    const uintptr_t a = (uintptr_t)address;
    // The count test also guards the probe, as there is no slot array before the first overflow
    // insert.
    if (m_OverflowCount != 0 && OverflowContains(a))
        return true;
    const Region* region = FindRegion((uint32_t)(a >> 32));
    if (!region)
        return false;
    const Middle* middle = region->top->children[(a >> 25) & 127];
    if (!middle)
        return false;
    const Lower* lower = middle->children[(a >> 18) & 127];
    if (!lower)
        return false;
    const Leaf* leaf = lower->children[(a >> 13) & 31];
    if (!leaf)
        return false;
    return (leaf->masks[(a >> 9) & 15] & (1u << ((a >> 4) & 31))) != 0;
}

// Moves the live addresses to a new array and drops the removed marks, which is useful even at the
// same capacity. If the allocation fails, the old set stays as it was.
bool AllocationPointerTable::OverflowRehash(uint32_t newCapacity)
{
    uint64_t bytes = (uint64_t)newCapacity * sizeof(uintptr_t);
    uintptr_t* slots = (uintptr_t*)LowLevelAllocator::CallocChecked(1, bytes);
    if (!slots)
        return false;
    m_NodeBytes += bytes;
    for (uint32_t i = 0; i < m_OverflowCapacity; ++i)
    {
        uintptr_t value = m_OverflowSlots[i];
        if (value == kEmptySlot || value == kRemovedSlot)
            continue;
        uint32_t s = HashSlot(value, newCapacity);
        // The values are distinct and the new array has no removed marks, so the first empty slot
        // is the right one.
        while (slots[s] != kEmptySlot)
            s = (s + 1) & (newCapacity - 1);
        slots[s] = value;
    }
    if (m_OverflowSlots)
    {
        LowLevelAllocator::Free(m_OverflowSlots);
        m_NodeBytes -= (uint64_t)m_OverflowCapacity * sizeof(uintptr_t);
    }
    m_OverflowSlots = slots;
    m_OverflowCapacity = newCapacity;
    m_OverflowUsedSlots = m_OverflowCount;
    return true;
}

bool AllocationPointerTable::OverflowInsert(uintptr_t address)
{
    // Removed slots count as used because they lengthen probes just as live ones do. With 16
    // slots, the 12th use still fits (48 > 48 is false), and the 13th causes a rehash (52 > 48).
    if ((uint64_t)(m_OverflowUsedSlots + 1) * 4 > (uint64_t)m_OverflowCapacity * 3)
    {
        uint32_t capacity = m_OverflowCapacity ? m_OverflowCapacity : 16;
        // Live addresses alone decide growth. With 12 live in 16 slots, 26 > 16 doubles the
        // capacity to 32; with 5 live, 12 fits and the rehash just clears removed marks.
        while ((uint64_t)(m_OverflowCount + 1) * 2 > capacity)
            capacity *= 2;
        if (!OverflowRehash(capacity))
            return false;
    }
    uint32_t s = HashSlot(address, m_OverflowCapacity);
    int64_t firstRemoved = -1;
    while (m_OverflowSlots[s] != kEmptySlot)
    {
        if (m_OverflowSlots[s] == address)
            return true;
        // Only remembered for now: the address may sit further along the probe, and storing it
        // here at once could enter it twice.
        if (m_OverflowSlots[s] == kRemovedSlot && firstRemoved < 0)
            firstRemoved = s;
        s = (s + 1) & (m_OverflowCapacity - 1);
    }
    if (firstRemoved >= 0)
        s = (uint32_t)firstRemoved;
    else
        m_OverflowUsedSlots++;
    m_OverflowSlots[s] = address;
    m_OverflowCount++;
    return true;
}

bool AllocationPointerTable::OverflowContains(uintptr_t address) const
{
    uint32_t s = HashSlot(address, m_OverflowCapacity);
    // A removed mark does not end the search. An empty slot is sure to come, since OverflowInsert
    // keeps at least a quarter of the slots empty.
    while (m_OverflowSlots[s] != kEmptySlot)
    {
        if (m_OverflowSlots[s] == address)
            return true;
        s = (s + 1) & (m_OverflowCapacity - 1);
    }
    return false;
}

bool AllocationPointerTable::OverflowRemove(uintptr_t address)
{
    uint32_t s = HashSlot(address, m_OverflowCapacity);
    while (m_OverflowSlots[s] != kEmptySlot)
    {
        if (m_OverflowSlots[s] == address)
        {
            // Marking the slot empty would hide addresses that were placed beyond it while it was
            // taken. The used count stays, because the slot still lengthens probes.
            m_OverflowSlots[s] = kRemovedSlot;
            m_OverflowCount--;
            return true;
        }
        s = (s + 1) & (m_OverflowCapacity - 1);
    }
    return false;
}
