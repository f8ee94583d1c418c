#pragma once
// Which blocks of a default allocator are live, at 16-byte granularity: up to five regions (one per
// value of an address's upper 32 bits), each a four-level tree of nodes, plus an overflow set for
// addresses whose region would be a sixth one.
#include <cstdint>

class AllocationPointerTable
{
public:
    enum
    {
        kRegionCount = 5,
    };
    enum InsertResult
    {
        kInsertedInRegion,
        kInsertedInOverflowSet,      // the first address of an empty overflow set
        kInsertedInOverflowSetAgain, // the set already held addresses
        kInsertFailed,
    };

    AllocationPointerTable();
    ~AllocationPointerTable();
    AllocationPointerTable(const AllocationPointerTable&) = delete;
    AllocationPointerTable& operator=(const AllocationPointerTable&) = delete;

    // nodeBytesDelta receives the change of node memory (bookkeeping overhead).
    InsertResult Insert(const void* address, int64_t& nodeBytesDelta);
    // Answers whether the address was present.
    bool Remove(const void* address, int64_t& nodeBytesDelta);
    bool Contains(const void* address) const;

    uint64_t GetNodeBytes() const { return m_NodeBytes; }
    uint32_t GetOverflowCount() const { return m_OverflowCount; }

private:
    struct Leaf
    {
        uint32_t masks[16];
        int32_t count;
    };
    struct Lower
    {
        Leaf* children[32];
        int32_t count;
    };
    struct Middle
    {
        Lower* children[128];
        int32_t count;
    };
    struct Top
    {
        Middle* children[128];
        int32_t count;
    };
    struct Region
    {
        uint32_t key;
        Top* top;
    };

    const Region* FindRegion(uint32_t key) const;
    void* NewNode(uint64_t bytes);
    void FreeNode(void* node, uint64_t bytes);
    // Emptied nodes are all zero (count 0 means no child and no bit), so a few of each kind are
    // kept for reuse instead of going back to the C library at once.
    void* TakeCachedNode(uint64_t bytes);
    bool CacheNode(void* node, uint64_t bytes);

    enum
    {
        kCachedNodesPerKind = 8,
    };
    struct NodeCache
    {
        void* nodes[kCachedNodesPerKind];
        int32_t count;
    };
    NodeCache* CacheFor(uint64_t bytes);

    bool OverflowInsert(uintptr_t address);
    bool OverflowRemove(uintptr_t address);
    bool OverflowContains(uintptr_t address) const;
    bool OverflowRehash(uint32_t newCapacity);

    Region m_Regions[kRegionCount];
    uint64_t m_NodeBytes;
    NodeCache m_NodeCaches[3]; // leaf, lower, middle and top
    // Open-addressing set: 0 marks an empty slot, 1 a removed one (addresses are 16-byte aligned).
    uintptr_t* m_OverflowSlots;
    uint32_t m_OverflowCapacity;
    uint32_t m_OverflowCount;
    uint32_t m_OverflowUsedSlots;
};
