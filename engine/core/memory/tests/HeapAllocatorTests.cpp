// The heap allocators on their own: default heap with its pointer table, pool heap with its TLSF
// pools, the new/delete allocator and the guard-page debug allocator.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <barrier>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "engine/core/memory/DebugAllocator.h"
#include "engine/core/memory/DynamicHeapAllocator.h"
#include "engine/core/memory/IphoneNewLabelAllocator.h"
#include "engine/core/memory/TorvoDefaultAllocator.h"
#include "engine/core/memory/internal/PointerTable.h"
#include "engine/core/memory/internal/Tlsf.h"
#include "engine/core/memory/tests/MemoryTestSupport.h"

namespace
{
typedef TorvoDefaultAllocator<LowLevelAllocator> DefaultHeap;
typedef DynamicHeapAllocator<LowLevelAllocator> PoolHeap;

// Byte i holds start + i cut to 8 bits, so the pattern repeats every 256 bytes. Any prefix of a
// filled block matches the same start, which the reallocation tests build on.
void Fill(void* p, size_t n, uint8_t start)
{
    for (size_t i = 0; i < n; ++i)
        ((uint8_t*)p)[i] = (uint8_t)(start + i);
}

bool HasPattern(const void* p, size_t n, uint8_t start)
{
    for (size_t i = 0; i < n; ++i)
        if (((const uint8_t*)p)[i] != (uint8_t)(start + i))
            return false;
    return true;
}

// An address inside a C-library block that no allocator made (inside, so that reading the bytes
// before it stays within the block).
struct ForeignBlock
{
    ForeignBlock() : m_Block((char*)std::malloc(256)) {}
    ~ForeignBlock() { std::free(m_Block); }
    // Leaves 64 bytes before the address and 192 from it on, so an ownership test can read a
    // header there and find bytes that no allocator wrote.
    void* Get() const { return m_Block + 64; }
    char* m_Block;
};

// Reads the 8 bytes in front of a default-heap block: the size shifted left by one, with the low
// bit set when padding precedes the word. A block of 100 bytes with padding reads 201.
uint64_t HeaderWord(const void* address)
{
    uint64_t word;
    std::memcpy(&word, (const char*)address - 8, sizeof(word));
    return word;
}

// A C library whose blocks start 8 bytes past a 16-byte boundary, so a 16-aligned request needs no
// padding before the header word.
struct OffsetByEightAllocator
{
    static void* Malloc(uint64_t size)
    {
        // Relies on malloc returning 16-aligned addresses: with 8 added, an 8-byte header ends
        // right on the next 16-byte boundary. The 8 extra bytes keep the full size usable.
        char* p = (char*)std::malloc(size + 8);
        return p ? p + 8 : nullptr;
    }
    static void* Realloc(void* block, uint64_t size)
    {
        // The shift is undone first, because realloc and free accept only an address that malloc
        // returned.
        char* p = (char*)std::realloc((char*)block - 8, size + 8);
        return p ? p + 8 : nullptr;
    }
    static void Free(void* block)
    {
        if (block)
            std::free((char*)block - 8);
    }
};

// A C library that hands out each block in its own 4 GiB region of the address space.
struct RegionAllocator
{
    static constexpr uintptr_t kBase = 0x200000000000ull;
    static constexpr uint64_t kBlockBytes = 65536;
    // The counter and the lists are static and run on for the whole process.
    // SixthRegionBlockStaysOwned indexes the lists from their start, so a second test using this
    // allocator would have to allow for entries already there.
    static int s_Next;
    static std::vector<void*> s_Starts;
    static std::vector<void*> s_Freed;

    static void* Malloc(uint64_t size)
    {
        if (size > kBlockBytes)
            return nullptr;
        // Block n is asked for at kBase + n * 4 GiB, so any two blocks differ in the upper half of
        // their addresses.
        void* hint = (void*)(kBase + (uintptr_t)s_Next * 0x100000000ull);
        void* p = mmap(hint, kBlockBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (p == MAP_FAILED)
            return nullptr;
        // Kernels that don't know MAP_FIXED_NOREPLACE take the address as a mere hint and may map
        // elsewhere. Such a block is given back, since the test depends on the exact region.
        if (p != hint)
        {
            munmap(p, kBlockBytes);
            return nullptr;
        }
        ++s_Next;
        s_Starts.push_back(p);
        return p;
    }
    static void* Realloc(void*, uint64_t) { return nullptr; }
    static void Free(void* block)
    {
        // Notes the address so that the test can compare it with the one in s_Starts.
        s_Freed.push_back(block);
        munmap(block, kBlockBytes);
    }
};
int RegionAllocator::s_Next = 0;
std::vector<void*> RegionAllocator::s_Starts;
std::vector<void*> RegionAllocator::s_Freed;

// A C library that cannot give blocks of 1 MiB or more.
struct SmallBlocksOnlyAllocator
{
    // The limit applies to what the heap asks for, with anything it adds, and not to its caller's
    // size.
    static void* Malloc(uint64_t size) { return size < 0x100000 ? std::malloc(size) : nullptr; }
    static void* Realloc(void* block, uint64_t size)
    {
        return size < 0x100000 ? std::realloc(block, size) : nullptr;
    }
    static void Free(void* block) { std::free(block); }
};
} // namespace

// ---------------------------------------------------------------------------------------------
// Default heap

TEST(TorvoDefaultAllocator, HeaderWithoutPaddingWhenTheStartIsAlreadyAligned)
{
    // The C-library start lies 8 bytes past a 16-byte boundary, so the header word fills the space
    // up to the next boundary and the user address follows directly. The word is 40 << 1 = 80, low
    // bit clear.
    TorvoDefaultAllocator<OffsetByEightAllocator> heap("test");
    void* p = heap.Allocate(40, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ((uintptr_t)p % 16, 0u);
    EXPECT_EQ(HeaderWord(p), 40u << 1) << "no padding bit, size 40";
    EXPECT_EQ(heap.GetAllocationSize(p), 40u);
    heap.Deallocate(p);
}

TEST(TorvoDefaultAllocator, PaddingIsFilledAndItsLengthStored)
{
    for (int32_t align : {32, 64, 256})
    {
        DefaultHeap heap("test");
        char* p = (char*)heap.Allocate(100, align);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ((uintptr_t)p % align, 0u);
        uint64_t word = HeaderWord(p);
        uint32_t padding;
        // The padding length is a 32-bit number in the last four bytes of the padding, just before
        // the header word at p - 8.
        std::memcpy(&padding, p - 12, 4);
        ASSERT_EQ(word & 1, 1u) << "align " << align;
        EXPECT_EQ(word >> 1, 100u);
        ASSERT_GE(padding, 8u);
        EXPECT_LT(padding, (uint32_t)align);
        // With align 32 and a C-library start at a multiple of 32, the user address is start + 32
        // and the padding 24: bytes 0 to 19 hold 0xAA, 20 to 23 the length. A start 16 bytes
        // further on gives a padding of 8, the lower bound.
        const unsigned char* start = (const unsigned char*)p - 8 - padding;
        for (uint32_t i = 0; i + 4 < padding; ++i)
            ASSERT_EQ(start[i], 0xAA) << "padding byte " << i;
        heap.Deallocate(p);
    }
}

TEST(TorvoDefaultAllocator, CountersFollowTheBlocks)
{
    DefaultHeap heap("test");
    void* a = heap.Allocate(1000, 16);
    void* b = heap.Allocate(24, 16);
    EXPECT_EQ(heap.GetAllocationCount(), 2);
    EXPECT_EQ(heap.GetUsedBytes(), 1024u);
    // For these 16-aligned blocks the reserved bytes add a flat 23 to each requested size: 1024 +
    // 46 = 1070.
    EXPECT_EQ(heap.GetReservedBytes(), 1024u + 2 * 23);
    EXPECT_GE(heap.GetOverheadBytes(), 2u * 23) << "block headers plus table nodes";
    heap.Deallocate(a);
    EXPECT_EQ(heap.GetUsedBytes(), 24u);
    EXPECT_EQ(heap.GetPeakUsedBytes(), 1024u);
    heap.Deallocate(b);
    EXPECT_EQ(heap.GetAllocationCount(), 0);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
    EXPECT_EQ(heap.GetOverheadBytes(), 0u) << "empty table nodes are freed";
}

TEST(TorvoDefaultAllocator, ContainsOnlyItsOwnLiveBlocks)
{
    DefaultHeap heap("test");
    DefaultHeap other("other");
    void* mine = heap.Allocate(64, 16);
    void* theirs = other.Allocate(64, 16);
    void* released = heap.Allocate(64, 16);
    heap.Deallocate(released);
    EXPECT_TRUE(heap.Contains(mine));
    EXPECT_FALSE(heap.Contains(theirs));
    EXPECT_FALSE(heap.Contains((char*)mine + 16)) << "interior address";
    EXPECT_FALSE(heap.DeallocateIfOwned(theirs));
    // The refusal must have no effect on the block, which its own heap still has to release below.
    EXPECT_TRUE(other.Contains(theirs)) << "a foreign block is left alone";
    heap.Deallocate(mine);
    other.Deallocate(theirs);
}

TEST(TorvoDefaultAllocator, ReallocateAcrossAlignmentsKeepsTheData)
{
    struct Case
    {
        uint64_t oldSize;
        int32_t oldAlign;
        uint64_t newSize;
        int32_t newAlign;
    };
    const Case cases[] = {
        {100, 16, 200, 256}, // padding grows: data moves
        {300, 256, 300, 16}, // padding shrinks below the old one
        {500, 64, 50, 64},   // shrink keeps the first bytes
        {64, 16, 4096, 16},
    };
    for (const Case& c : cases)
    {
        // A new heap for each case makes the counters exact: one block of newSize. A reallocation
        // that left the old block behind would show as two.
        DefaultHeap heap("test");
        void* p = heap.Allocate(c.oldSize, c.oldAlign);
        Fill(p, c.oldSize, 7);
        void* q = heap.Reallocate(p, c.newSize, c.newAlign);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ((uintptr_t)q % c.newAlign, 0u);
        // Only the part common to both sizes can be compared: 50 bytes when going from 500 to 50,
        // 64 when going from 64 to 4096.
        EXPECT_TRUE(HasPattern(q, std::min(c.oldSize, c.newSize), 7)) << c.oldSize << " -> " << c.newSize;
        EXPECT_EQ(heap.GetAllocationSize(q), c.newSize);
        EXPECT_TRUE(heap.Contains(q));
        EXPECT_EQ(heap.GetAllocationCount(), 1);
        EXPECT_EQ(heap.GetUsedBytes(), c.newSize);
        heap.Deallocate(q);
    }
}

// Blocks in six different 4 GiB regions: the sixth cannot get a region of the pointer table. It is
// reported, kept in the overflow set, still owned, and its release frees the C-library block start.
TEST(TorvoDefaultAllocator, SixthRegionBlockStaysOwned)
{
    ConsoleCapture capture;
    TorvoDefaultAllocator<RegionAllocator> heap("test");
    std::vector<void*> blocks;
    // Each block lies in a region of its own, so the first five use up the table's regions and the
    // sixth goes to the overflow set. The size is small because one mapping holds 64 KiB, heap
    // header included.
    for (int i = 0; i < 6; ++i)
    {
        void* p = heap.Allocate(256, 16);
        if (!p)
        {
            // If an address range is taken, the mapping fails and the heap returns null. That says
            // nothing about the pointer table, so the test is skipped and not failed.
            GTEST_SKIP() << "not on this machine: the fixed test addresses are not available";
        }
        blocks.push_back(p);
    }
    EXPECT_EQ(ConsoleCapture::Count("Using memoryadresses from more that 16GB of memory"), 1);
    EXPECT_NE(ConsoleCapture::All().find("Line: 121"), std::string::npos);
    EXPECT_EQ(heap.GetOverflowSetCount(), 1u);
    for (void* p : blocks)
        EXPECT_TRUE(heap.Contains(p));

    // A seventh region's block joins the set without another report.
    void* seventh = heap.Allocate(256, 16);
    ASSERT_NE(seventh, nullptr);
    EXPECT_EQ(ConsoleCapture::Count("Using memoryadresses from more that 16GB of memory"), 1);
    EXPECT_EQ(heap.GetOverflowSetCount(), 2u);

    EXPECT_TRUE(heap.DeallocateIfOwned(blocks[5]));
    // Nothing was freed earlier in this test, so entry 0 belongs to the release above. blocks[5]
    // lies behind the heap's header, while s_Starts[5] is the mapping itself.
    ASSERT_EQ(RegionAllocator::s_Freed.size(), 1u);
    EXPECT_EQ(RegionAllocator::s_Freed[0], RegionAllocator::s_Starts[5])
        << "the block start, not the address";
    EXPECT_FALSE(heap.Contains(blocks[5]));
    EXPECT_TRUE(heap.Contains(seventh));
    heap.Deallocate(seventh);
    EXPECT_EQ(heap.GetOverflowSetCount(), 0u);
    for (int i = 0; i < 5; ++i)
        heap.Deallocate(blocks[i]);
    EXPECT_EQ(heap.GetAllocationCount(), 0);
}

TEST(AllocationPointerTable, AddressesDifferingOnlyInTheUpperHalfDoNotAlias)
{
    AllocationPointerTable table;
    int64_t delta = 0;
    // Both end in 0x12345670 and differ only above bit 31, 0x7000 against 0. A table that compared
    // just the low 32 bits would find low as soon as high is inserted.
    const void* high = (const void*)0x700012345670ull;
    const void* low = (const void*)0x12345670ull;
    ASSERT_EQ(table.Insert(high, delta), AllocationPointerTable::kInsertedInRegion);
    EXPECT_TRUE(table.Contains(high));
    EXPECT_FALSE(table.Contains(low));
    ASSERT_EQ(table.Insert(low, delta), AllocationPointerTable::kInsertedInRegion);
    // Removing one address must leave the other, and once both are gone no node may stay
    // allocated.
    EXPECT_TRUE(table.Remove(high, delta));
    EXPECT_TRUE(table.Contains(low));
    EXPECT_FALSE(table.Contains(high));
    EXPECT_TRUE(table.Remove(low, delta));
    EXPECT_EQ(table.GetNodeBytes(), 0u);
}

TEST(AllocationPointerTable, OverflowSetGrowsAndShrinks)
{
    AllocationPointerTable table;
    int64_t delta = 0;
    // Five regions taken, then many addresses in further regions.
    for (uint64_t r = 0; r < 5; ++r)
        ASSERT_EQ(table.Insert((const void*)((r + 1) << 32), delta),
                  AllocationPointerTable::kInsertedInRegion);
    std::vector<const void*> extra;
    // The upper halves run through 10 to 16, none of them among the five regions taken. The low
    // part i * 48 differs for each entry, which makes 2000 distinct addresses.
    for (uint64_t i = 0; i < 2000; ++i)
        extra.push_back((const void*)(((10 + i % 7) << 32) | (i * 48)));
    // Only the entry that goes into the empty set gets the first result. In
    // SixthRegionBlockStaysOwned the same split shows as one report for two overflow blocks.
    for (size_t i = 0; i < extra.size(); ++i)
        EXPECT_EQ(table.Insert(extra[i], delta), i == 0
                                                     ? AllocationPointerTable::kInsertedInOverflowSet
                                                     : AllocationPointerTable::kInsertedInOverflowSetAgain);
    EXPECT_EQ(table.GetOverflowCount(), 2000u);
    for (const void* p : extra)
        ASSERT_TRUE(table.Contains(p));
    // Shares its upper half with many entries, but 16 is no multiple of 48, so it was never
    // inserted.
    EXPECT_FALSE(table.Contains((const void*)((11ull << 32) | 16)));
    // Removing every second entry leaves gaps all over the set, and the 1000 that remain must
    // still be found across them.
    for (size_t i = 0; i < extra.size(); i += 2)
        ASSERT_TRUE(table.Remove(extra[i], delta));
    for (size_t i = 0; i < extra.size(); ++i)
        ASSERT_EQ(table.Contains(extra[i]), i % 2 == 1);
    // Removed slots are reused.
    for (size_t i = 0; i < extra.size(); i += 2)
        ASSERT_EQ(table.Insert(extra[i], delta), AllocationPointerTable::kInsertedInOverflowSetAgain);
    EXPECT_EQ(table.GetOverflowCount(), 2000u);
}

// An address kept in the overflow set stays owned after its key gets a region of its own.
TEST(AllocationPointerTable, OverflowEntriesSurviveANewRegionForTheirKey)
{
    AllocationPointerTable table;
    int64_t delta = 0;
    // Upper halves 1 to 5 take the five regions, so an address with upper half 9 can only go to
    // the overflow set until one of them is emptied.
    for (uint64_t r = 0; r < 5; ++r)
        table.Insert((const void*)((r + 1) << 32), delta);
    const void* early = (const void*)((9ull << 32) | 0x1000);
    const void* late = (const void*)((9ull << 32) | 0x2000);
    ASSERT_EQ(table.Insert(early, delta), AllocationPointerTable::kInsertedInOverflowSet);
    ASSERT_TRUE(table.Remove((const void*)(1ull << 32), delta)); // frees a region
    ASSERT_EQ(table.Insert(late, delta), AllocationPointerTable::kInsertedInRegion);
    // Upper half 9 now has one address in the overflow set and one in a region. Lookup and removal
    // therefore can't stop at the region when it lacks the address.
    EXPECT_TRUE(table.Contains(early));
    EXPECT_TRUE(table.Contains(late));
    EXPECT_TRUE(table.Remove(early, delta));
    EXPECT_FALSE(table.Contains(early));
    EXPECT_FALSE(table.Remove(early, delta));
    EXPECT_TRUE(table.Contains(late));
    EXPECT_EQ(table.GetOverflowCount(), 0u);
}

TEST(AllocationPointerTable, DenseAddressesShareNodes)
{
    AllocationPointerTable table;
    int64_t delta = 0;
    // 4096 addresses 16 bytes apart span exactly 64 KiB from 0x5555000000. The absent address
    // tested below, 0x5555010000, is the first one behind them.
    std::vector<uintptr_t> addresses;
    for (uintptr_t i = 0; i < 4096; ++i)
        addresses.push_back(0x5555000000ull + i * 16);
    for (uintptr_t a : addresses)
        table.Insert((const void*)a, delta);
    for (uintptr_t a : addresses)
        ASSERT_TRUE(table.Contains((const void*)a));
    EXPECT_FALSE(table.Contains((const void*)(0x5555000000ull + 4096 * 16)));
    EXPECT_FALSE(table.Remove((const void*)(0x5555000000ull + 4096 * 16), delta));
    for (uintptr_t a : addresses)
        ASSERT_TRUE(table.Remove((const void*)a, delta));
    EXPECT_EQ(table.GetNodeBytes(), 0u);
}

// ---------------------------------------------------------------------------------------------
// TLSF pools and the pool heap

TEST(Tlsf, PoolSizeMinimum)
{
    ConsoleCapture capture;
    // uint64_t elements give the 8-byte alignment that Create demands, and 6576 / 8 + 1 = 823 of
    // them cover the pool.
    std::vector<uint64_t> memory(tlsf::kMinimumPoolBytes / 8 + 1);
    EXPECT_EQ(tlsf::Create(memory.data(), tlsf::kMinimumPoolBytes - 8), nullptr);
    EXPECT_EQ(ConsoleCapture::All(), "tlsf_create: Pool size must be at least 6576 bytes.\n");
    tlsf::Control* control = tlsf::Create(memory.data(), tlsf::kMinimumPoolBytes);
    ASSERT_NE(control, nullptr);
    // 8 bytes are raised to the 24-byte minimum, which is this pool's whole payload. Nothing is
    // left to split off, so the second request finds no free block.
    void* p = tlsf::Malloc(control, 8);
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(tlsf::Malloc(control, 8), nullptr) << "one minimal block only";
    tlsf::Free(control, p);
    EXPECT_EQ(tlsf::Check(control), 0);
}

TEST(Tlsf, WalkerWithoutVisitorPrintsEachBlock)
{
    // 32768 bytes less the 6536-byte control and two size words leave 26216. The request takes 104
    // and a size word, so the walk shows one used block and a free one of 26104 bytes; the closing
    // sentinel isn't visited.
    std::vector<uint64_t> memory(4096);
    tlsf::Control* control = tlsf::Create(memory.data(), memory.size() * 8);
    ASSERT_NE(control, nullptr);
    void* p = tlsf::Malloc(control, 100);
    ConsoleCapture capture;
    tlsf::WalkPool(control, nullptr, nullptr);
    const std::vector<ConsoleCapture::Line>& lines = ConsoleCapture::Lines();
    ASSERT_EQ(lines.size(), 2u);
    char expected[128];
    snprintf(expected, sizeof(expected), "\t%p used size: %x (", p, (unsigned)tlsf::BlockSize(p));
    EXPECT_EQ(lines[0].text.rfind(expected, 0), 0u) << lines[0].text;
    EXPECT_NE(lines[1].text.find(" free size: "), std::string::npos);
    EXPECT_EQ(lines[1].text.back(), '\n');
    tlsf::Free(control, p);
}

TEST(Tlsf, RandomChurnKeepsThePoolConsistent)
{
    std::vector<uint64_t> memory((1 << 20) / 8);
    tlsf::Control* control = tlsf::Create(memory.data(), memory.size() * 8);
    ASSERT_NE(control, nullptr);
    std::mt19937 rng(12345);
    struct Live
    {
        void* p;
        size_t size;
        uint8_t mark;
    };
    std::vector<Live> live;
    for (int step = 0; step < 20000; ++step)
    {
        int action = (int)(rng() % 3);
        if (action < 2 || live.empty())
        {
            size_t size = 1 + rng() % (rng() % 8 == 0 ? 20000 : 300);
            // Alignments from 8 to 128: 8 takes Memalign's plain path, the others the one that may
            // split off a free block in front.
            size_t align = (size_t)8 << (rng() % 5);
            void* p = tlsf::Memalign(control, align, size);
            // Two of three actions allocate, so the pool may fill up; a null result is allowed
            // here and changes nothing in live.
            if (!p)
                continue;
            ASSERT_EQ((uintptr_t)p % align, 0u);
            ASSERT_GE(tlsf::BlockSize(p), size);
            uint8_t mark = (uint8_t)rng();
            Fill(p, size, mark);
            live.push_back({p, size, mark});
        }
        else
        {
            size_t i = rng() % live.size();
            ASSERT_TRUE(HasPattern(live[i].p, live[i].size, live[i].mark));
            if (rng() % 2)
            {
                size_t size = 1 + rng() % 5000;
                void* q = tlsf::Realloc(control, live[i].p, 16, size);
                if (q)
                {
                    ASSERT_TRUE(HasPattern(q, std::min(size, live[i].size), live[i].mark));
                    // Writes the pattern over the whole new length, since bytes gained by growing
                    // hold nothing known. When Realloc returns null the old block is still valid,
                    // and its entry stays as it was.
                    Fill(q, size, live[i].mark);
                    live[i].p = q;
                    live[i].size = size;
                }
                continue;
            }
            tlsf::Free(control, live[i].p);
            live[i] = live.back();
            live.pop_back();
        }
        // Check goes through every free list, so it runs only on each 997th step, 21 times from
        // step 0 to step 19940.
        if (step % 997 == 0)
        {
            ASSERT_EQ(tlsf::Check(control), 0) << "step " << step;
        }
    }
    for (const Live& l : live)
        tlsf::Free(control, l.p);
    EXPECT_EQ(tlsf::Check(control), 0);
    // Everything merged back into one free block.
    int blocks = 0;
    // A used block adds 100 and a free one 1, so a total of 1 means one free block and nothing
    // else. Two free blocks left unmerged would give 2.
    tlsf::WalkPool(
        control, [](void*, size_t, int used, void* user) { *(int*)user += used ? 100 : 1; }, &blocks);
    EXPECT_EQ(blocks, 1);
}

TEST(DynamicHeapAllocator, QuarterPoolRequestTriesOnlyTheFirstPool)
{
    PoolHeap heap(0x100000, 0, true, "pool");
    // Four blocks of 240 KiB take 960 KiB of the 1 MiB pool, and the 64 KiB or less that remain
    // can't hold a fifth.
    const uint64_t k240 = 240 * 1024;
    std::vector<void*> a;
    for (int i = 0; i < 4; ++i)
        a.push_back(heap.Allocate(k240, 16));
    ASSERT_EQ(heap.GetPoolCount(false), 1);
    // A fifth one does not fit: a new pool becomes the first.
    std::vector<void*> b;
    for (int i = 0; i < 4; ++i)
        b.push_back(heap.Allocate(k240, 16));
    ASSERT_EQ(heap.GetPoolCount(false), 2);
    EXPECT_EQ(heap.GetLargeBlockCount(), 0);
    // Make room in the second pool of the list; the first one stays full.
    heap.Deallocate(a[3]);
    const uint64_t reserved = heap.GetReservedBytes();
    // The pool that lost a[3] still holds three blocks of 240 KiB, so about 300 KiB are free
    // there, enough for these 260. Getting a large block instead shows that this pool was not
    // tried.
    void* big = heap.Allocate(260 * 1024, 16);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(heap.GetLargeBlockCount(), 1) << "served as a large block";
    EXPECT_EQ(heap.GetPoolCount(false), 2) << "no pool was created";
    EXPECT_EQ(heap.GetReservedBytes(), reserved + 260 * 1024);
    EXPECT_TRUE(heap.Contains(big));
    EXPECT_EQ(heap.GetAllocationSize(big), 260u * 1024);
    heap.Deallocate(big);
    EXPECT_EQ(heap.GetReservedBytes(), reserved);
    for (void* p : b)
        heap.Deallocate(p);
    for (int i = 0; i < 3; ++i)
        heap.Deallocate(a[i]);
    EXPECT_EQ(heap.GetPoolCount(false), 0);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
}

TEST(DynamicHeapAllocator, LastBlockOfAPoolReturnsThePool)
{
    PoolHeap heap(0x100000, 0, true, "pool");
    void* p = heap.Allocate(100, 16);
    void* q = heap.Allocate(1000, 16);
    EXPECT_EQ(heap.GetReservedBytes(), 0x100000u);
    EXPECT_EQ(heap.GetAllocationCount(), 2);
    heap.Deallocate(p);
    EXPECT_EQ(heap.GetReservedBytes(), 0x100000u);
    heap.Deallocate(q);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
    EXPECT_EQ(heap.GetPoolCount(false), 0);
    EXPECT_EQ(heap.GetUsedBytes(), 0u);
}

TEST(DynamicHeapAllocator, SizeOverflowLeavesTheAllocatorUsable)
{
    PoolHeap heap(0x100000, 0, true, "pool");
    {
        ConsoleCapture capture;
        // So close to the top of the range that added overhead of little more than 100 bytes would
        // wrap to a small number; the request would then pass as a tiny one.
        EXPECT_EQ(heap.Allocate(UINT64_MAX - 100, 16), nullptr);
        EXPECT_EQ(ConsoleCapture::Count("Size overflow in allocator."), 1);
        EXPECT_NE(ConsoleCapture::All().find("Line: 107"), std::string::npos);
    }
    // Another thread can still lock it.
    void* p = nullptr;
    // A failure path that returned with the lock held would leave this thread waiting and the join
    // below with it. The request comes from another thread because the first one could get past a
    // recursive lock.
    std::thread other([&] { p = heap.Allocate(64, 16); });
    other.join();
    ASSERT_NE(p, nullptr);
    heap.Deallocate(p);
}

TEST(DynamicHeapAllocator, OwnershipReallocationAndAlignment)
{
    PoolHeap heap(0x100000, 0, true, "pool");
    void* small = heap.Allocate(48, 64);
    // 2 MiB exceed the 1 MiB pool, so this becomes a large block and the heap holds one block of
    // each kind.
    void* large = heap.Allocate(0x200000, 16);
    ForeignBlock foreignBlock;
    void* foreign = foreignBlock.Get();
    EXPECT_EQ((uintptr_t)small % 64, 0u);
    EXPECT_TRUE(heap.Contains(small));
    EXPECT_TRUE(heap.Contains(large));
    EXPECT_FALSE(heap.Contains(foreign));
    EXPECT_FALSE(heap.DeallocateIfOwned(foreign));

    Fill(small, 48, 3);
    void* grown = heap.Reallocate(small, 5000, 16);
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(HasPattern(grown, 48, 3));
    Fill(large, 1000, 9);
    // 1000 bytes belong in a pool, so the data has to move there and the large block has to go.
    void* shrunk = heap.Reallocate(large, 1000, 16);
    ASSERT_NE(shrunk, nullptr);
    EXPECT_TRUE(HasPattern(shrunk, 1000, 9));
    EXPECT_EQ(heap.GetLargeBlockCount(), 0) << "the large block was released";
    // A new size of 0 is a release and returns null, after which only grown is counted.
    EXPECT_EQ(heap.Reallocate(shrunk, 0, 16), nullptr);
    EXPECT_EQ(heap.GetAllocationCount(), 1);
    EXPECT_TRUE(heap.VerifyIntegrity());
    EXPECT_EQ(heap.CheckPools(), 0);
    heap.Deallocate(grown);
    EXPECT_EQ(heap.GetAllocationCount(), 0);
}

TEST(DynamicHeapAllocator, SplitLimitSeparatesSmallAndLargePools)
{
    // With a split limit of 256, the 100 bytes go to the small pools, which GetPoolCount(true)
    // counts, and the 1000 bytes to the others.
    PoolHeap heap(0x10000, 256, false, "pool");
    void* small = heap.Allocate(100, 16);
    void* big = heap.Allocate(1000, 16);
    EXPECT_EQ(heap.GetPoolCount(true), 1);
    EXPECT_EQ(heap.GetPoolCount(false), 1);
    heap.Deallocate(small);
    heap.Deallocate(big);
    EXPECT_EQ(heap.GetPoolCount(true) + heap.GetPoolCount(false), 0);
}

TEST(DynamicHeapAllocator, LargeBlockProbesAndGivesUp)
{
    ConsoleCapture capture;
    // 2 MiB are more than this C library gives, so every try fails: four numbered probe messages,
    // then the final one. The messages name 2097152, which is 0x200000, the size asked for without
    // anything added.
    DynamicHeapAllocator<SmallBlocksOnlyAllocator> heap(0x10000, 0, true, "pool");
    EXPECT_EQ(heap.Allocate(0x200000, 16), nullptr);
    const std::vector<ConsoleCapture::Line>& lines = ConsoleCapture::Lines();
    ASSERT_EQ(lines.size(), 5u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lines[i].text, "DynamicHeapAllocator allocation probe " + std::to_string(i + 1) +
                                     " failed - Could not get memory for large allocation 2097152.\n");
    EXPECT_EQ(lines[4].text,
              "DynamicHeapAllocator out of memory - Could not get memory for large allocation 2097152!\n");
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
}

TEST(DynamicHeapAllocator, ConcurrentChurn)
{
    PoolHeap heap(0x100000, 0, true, "pool");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [&heap, t]
            {
                // Each thread has its own generator and list and releases only its own blocks, so
                // the heap is all that the threads share.
                std::mt19937 rng(t + 1);
                std::vector<void*> live;
                for (int i = 0; i < 5000; ++i)
                {
                    if (live.size() < 50 && rng() % 3 != 0)
                    {
                        void* p = heap.Allocate(1 + rng() % 2000, 16);
                        ASSERT_NE(p, nullptr);
                        live.push_back(p);
                    }
                    else if (!live.empty())
                    {
                        size_t k = rng() % live.size();
                        ASSERT_TRUE(heap.Contains(live[k]));
                        heap.Deallocate(live[k]);
                        live[k] = live.back();
                        live.pop_back();
                    }
                }
                for (void* p : live)
                    heap.Deallocate(p);
            });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(heap.GetAllocationCount(), 0);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
}

// Released small blocks are kept for reuse: a block handed out again must not overlap a live one,
// keep its alignment and size, and the counters must follow the live blocks only.
TEST(DynamicHeapAllocator, ReusedBlocksKeepDataAlignmentAndCounts)
{
    struct Live
    {
        void* p;
        size_t size;
        uint8_t seed;
    };
    // The third constructor argument switches locking on or off. One thread uses the heap either
    // way, and both passes run the same 20000 steps from seed 7.
    for (bool locking : {true, false})
    {
        PoolHeap heap(0x10000, 0, locking, "pool");
        std::mt19937 rng(7);
        std::vector<Live> live;
        const int32_t aligns[] = {4, 8, 16, 64};
        for (int i = 0; i < 20000; ++i)
        {
            if (live.size() < 40 && rng() % 2 == 0)
            {
                const size_t size = 1 + rng() % 1100;
                const int32_t align = aligns[rng() % 4];
                void* p = heap.Allocate(size, align);
                ASSERT_NE(p, nullptr);
                ASSERT_EQ((uintptr_t)p % (uintptr_t)align, 0u) << "align " << align;
                ASSERT_GE(heap.GetAllocationSize(p), size);
                // The step number cut to 8 bits marks the block, so blocks made less than 256
                // steps apart never have the same pattern start.
                const uint8_t seed = (uint8_t)i;
                Fill(p, size, seed);
                live.push_back({p, size, seed});
            }
            else if (!live.empty())
            {
                const size_t k = rng() % live.size();
                ASSERT_TRUE(HasPattern(live[k].p, live[k].size, live[k].seed)) << "overwritten at step " << i;
                heap.Deallocate(live[k].p);
                live[k] = live.back();
                live.pop_back();
            }
        }
        uint64_t used = 0;
        for (const Live& block : live)
        {
            EXPECT_TRUE(HasPattern(block.p, block.size, block.seed));
            // The used bytes add up block sizes, and a block may be larger than its request. The
            // sum therefore comes from GetAllocationSize and not from the sizes in live.
            used += heap.GetAllocationSize(block.p);
        }
        EXPECT_EQ(heap.GetUsedBytes(), used);
        EXPECT_EQ(heap.GetAllocationCount(), (int32_t)live.size());
        EXPECT_EQ(heap.CheckPools(), 0);
        for (const Live& block : live)
            heap.Deallocate(block.p);
        EXPECT_EQ(heap.GetPoolCount(false), 0);
        EXPECT_EQ(heap.GetReservedBytes(), 0u);
    }
}

// Kept blocks scattered through a pool split its free space; a request that fits only once they
// are returned must be served from the pool instead of a new one.
TEST(DynamicHeapAllocator, KeptBlocksAreReturnedBeforeANewPool)
{
    PoolHeap heap(0x10000, 0, true, "pool");
    std::vector<void*> blocks;
    // 49 blocks take at least 49000 bytes, and with the 6536-byte control structure at most 10000
    // of the pool's 65536 bytes stay free. The request for 15360 bytes below can't be met from
    // those alone.
    for (int i = 0; i < 49; ++i)
        blocks.push_back(heap.Allocate(1000, 16));
    ASSERT_EQ(heap.GetPoolCount(false), 1);
    // These four are kept (a sixteenth of the pool holds four), the others merge around them.
    for (int i : {6, 18, 30, 42})
        heap.Deallocate(blocks[i]);
    // The longest run between two kept blocks is 11 blocks, such as 7 to 17: about 11000 bytes,
    // too few for 15360. Only when the kept ones go back do the runs merge. Block 48 stays live,
    // so the pool itself isn't given back meanwhile.
    for (int i = 0; i < 48; ++i)
        if (i != 6 && i != 18 && i != 30 && i != 42)
            heap.Deallocate(blocks[i]);
    void* big = heap.Allocate(15 * 1024, 16);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(heap.GetPoolCount(false), 1) << "no pool was created";
    EXPECT_EQ(heap.GetLargeBlockCount(), 0);
    EXPECT_EQ(heap.CheckPools(), 0);
    heap.Deallocate(big);
    heap.Deallocate(blocks[48]);
    EXPECT_EQ(heap.GetPoolCount(false), 0);
}

// Blocks a thread keeps for reuse without the lock are released as far as the counters go, come
// back from the thread's cache on its next requests (raising the peak exactly), and the pool still
// goes with its last block.
TEST(DynamicHeapAllocator, ThreadKeptBlocksAreCountedAsReleased)
{
    PoolHeap heap(0x10000, 0, true, "pool");
    void* a = heap.Allocate(200, 16);
    void* b = heap.Allocate(300, 16);
    void* keep = heap.Allocate(64, 16);
    // The sizes are read while the blocks live, because the checks need them after the releases.
    const uint64_t sa = heap.GetAllocationSize(a), sb = heap.GetAllocationSize(b),
                   sk = heap.GetAllocationSize(keep);
    EXPECT_EQ(heap.GetPeakUsedBytes(), sa + sb + sk);
    heap.Deallocate(a);
    heap.Deallocate(b);
    EXPECT_EQ(heap.GetUsedBytes(), sk);
    EXPECT_EQ(heap.GetAllocationCount(), 1);
    EXPECT_EQ(heap.GetReservedBytes(), 0x10000u) << "the pool stays while a block lives";
    // Too big for either kept block, so this comes from the pool and leaves both of them for the
    // two requests that follow.
    void* c = heap.Allocate(900, 16);
    const uint64_t sc = heap.GetAllocationSize(c);
    EXPECT_EQ(heap.Allocate(200, 16), a) << "the kept block is handed out again";
    EXPECT_EQ(heap.Allocate(300, 16), b);
    EXPECT_EQ(heap.GetUsedBytes(), sa + sb + sk + sc);
    EXPECT_EQ(heap.GetAllocationCount(), 4);
    // The used bytes stood at sk + sc before the two reused blocks, so this value is reached only
    // if blocks coming from the cache raise the peak too.
    EXPECT_EQ(heap.GetPeakUsedBytes(), sa + sb + sk + sc);
    for (void* p : {a, b, c})
        heap.Deallocate(p);
    EXPECT_EQ(heap.GetAllocationCount(), 1);
    heap.Deallocate(keep);
    EXPECT_EQ(heap.GetPoolCount(false), 0) << "kept blocks do not hold the pool after its last block";
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
    EXPECT_EQ(heap.GetUsedBytes(), 0u);
    EXPECT_EQ(heap.GetPeakUsedBytes(), sa + sb + sk + sc);
}

// A thread that released blocks made elsewhere keeps them; when it exits they go back, so the pool
// goes with the last block of the thread that made them. The next thread reuses the exited one's
// cache record with nothing in it.
TEST(DynamicHeapAllocator, BlocksKeptByAThreadGoBackWhenItExits)
{
    PoolHeap heap(0x10000, 0, true, "pool");
    for (int round = 0; round < 3; ++round)
    {
        std::vector<void*> blocks;
        for (int i = 0; i < 20; ++i)
            blocks.push_back(heap.Allocate(32 + 16 * i, 16));
        // Releases ten blocks of 32 to 176 bytes made by the main thread. They count as released
        // at once, even while this thread keeps them.
        std::thread other(
            [&]
            {
                for (int i = 0; i < 10; ++i)
                    heap.Deallocate(blocks[i]);
                EXPECT_EQ(heap.GetAllocationCount(), 10);
            });
        // join returns only when the thread has ended, thread-local destructors included, so what
        // it does on exit is done before the main thread releases the other ten blocks.
        other.join();
        EXPECT_EQ(heap.GetAllocationCount(), 10);
        for (int i = 10; i < 20; ++i)
            heap.Deallocate(blocks[i]);
        EXPECT_EQ(heap.GetPoolCount(false), 0) << "round " << round;
        EXPECT_EQ(heap.GetReservedBytes(), 0u);
        EXPECT_EQ(heap.GetAllocationCount(), 0);
        EXPECT_EQ(heap.CheckPools(), 0);
    }
}

// A thread's cache belongs to one heap: a heap made after another one is gone (in the same slot)
// never hands out the blocks the thread kept of the old one.
TEST(DynamicHeapAllocator, ANewHeapDoesNotUseTheCacheOfAnOldOne)
{
    void* old = nullptr;
    {
        PoolHeap first(0x10000, 0, true, "first");
        old = first.Allocate(100, 16);
        // Holds the pool in place. If old were the only block, its release would give back the
        // whole pool, and the next request would say nothing about reuse.
        void* other = first.Allocate(100, 16);
        first.Deallocate(old);
        EXPECT_EQ(first.Allocate(100, 16), old) << "kept and handed out again";
        first.Deallocate(old);
        EXPECT_TRUE(first.Contains(other)) << "the pool goes with the heap, the kept block with it";
    }
    for (int i = 0; i < 3; ++i)
    {
        // Each of these heaps starts empty, so a count of 1 together with Contains shows that p
        // came from a pool of its own.
        PoolHeap second(0x10000, 0, true, "second");
        void* p = second.Allocate(100, 16);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(second.Contains(p));
        EXPECT_EQ(second.GetAllocationCount(), 1);
        second.Deallocate(p);
        EXPECT_EQ(second.GetReservedBytes(), 0u);
    }
}

// ---------------------------------------------------------------------------------------------
// The new/delete allocator

TEST(IphoneNewLabelAllocator, OwnershipIsTrackedByItsOwnHeader)
{
    IphoneNewLabelAllocator heap("IOS new_delete");
    DefaultHeap other("other");
    std::vector<void*> blocks;
    // Contains and GetAllocationSize get nothing but the address, so they have to find the header
    // for alignments from 16 up to 4096 alike.
    for (int32_t align : {16, 32, 64, 4096})
    {
        void* p = heap.Allocate(100, align);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ((uintptr_t)p % align, 0u);
        EXPECT_TRUE(heap.Contains(p));
        EXPECT_EQ(heap.GetAllocationSize(p), 100u);
        blocks.push_back(p);
    }
    ForeignBlock foreignBlock;
    void* foreign = foreignBlock.Get();
    void* otherBlock = other.Allocate(100, 16);
    EXPECT_FALSE(heap.Contains(foreign));
    EXPECT_FALSE(heap.Contains(otherBlock));
    EXPECT_FALSE(heap.Contains((char*)blocks[0] + 16)) << "interior address";
    EXPECT_FALSE(heap.Contains(nullptr));
    EXPECT_FALSE(heap.DeallocateIfOwned(foreign));
    other.Deallocate(otherBlock);
    for (void* p : blocks)
        EXPECT_TRUE(heap.DeallocateIfOwned(p));
}

TEST(IphoneNewLabelAllocator, ReallocateKeepsDataAndAlignment)
{
    IphoneNewLabelAllocator heap("IOS new_delete");
    void* p = heap.Allocate(64, 16);
    Fill(p, 64, 1);
    p = heap.Reallocate(p, 100000, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(HasPattern(p, 64, 1));
    // Shrinks and raises the alignment in one call, so the 32 bytes that remain must follow the
    // block to an address that fits 128.
    void* q = heap.Reallocate(p, 32, 128);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ((uintptr_t)q % 128, 0u);
    EXPECT_TRUE(HasPattern(q, 32, 1));
    EXPECT_EQ(heap.GetAllocationSize(q), 32u);
    heap.Deallocate(q);
}

// ---------------------------------------------------------------------------------------------
// The debug allocator

TEST(DebugAllocator, BlockEndsAtTheGuardPage)
{
    const uint64_t page = (uint64_t)sysconf(_SC_PAGESIZE);
    DebugAllocator heap("ALLOC_DEBUG");
    EXPECT_EQ(heap.GetGuardMode(), DebugAllocator::kGuardInaccessible);
    // 4096 is a multiple of 16, so the block can be aligned and still end exactly on the page
    // boundary. With a size that isn't, the two can't both hold.
    char* p = (char*)heap.Allocate(4096, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(((uintptr_t)p + 4096) % page, 0u) << "the block ends at a page boundary";
    EXPECT_TRUE(heap.Contains(p));
    EXPECT_EQ(heap.GetAllocationSize(p), 4096u);
    uint32_t tag;
    std::memcpy(&tag, p - 4, 4);
    EXPECT_EQ(tag, 0xD09F00Du);
    std::memset(p, 1, 4096);
    // The write runs in a child process, so the fault ends the child and the test goes on to
    // compare its signal. Byte 4096 is the first behind the block, 4095 the last inside.
    EXPECT_EQ(SignalOfChild([p] { ((volatile char*)p)[4096] = 1; }), SIGSEGV);
    EXPECT_EQ(SignalOfChild([p] { ((volatile char*)p)[4095] = 1; }), 0);

    void* q = heap.Reallocate(p, 100, 64);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ((uintptr_t)q % 64, 0u);
    EXPECT_EQ(((unsigned char*)q)[99], 1);
    EXPECT_EQ(heap.GetAllocationCount(), 1);
    EXPECT_EQ(heap.GetUsedBytes(), 100u);
    heap.Deallocate(q);
    EXPECT_EQ(heap.GetAllocationCount(), 0);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);

    ForeignBlock foreign;
    EXPECT_FALSE(heap.Contains(foreign.Get()));
}

TEST(DebugAllocator, ReadOnlyGuardCanBeReadButNotWritten)
{
    DebugAllocator heap("ALLOC_DEBUG");
    // Set before Allocate, so that the block below is made under this mode.
    heap.SetGuardMode(DebugAllocator::kGuardReadOnly);
    char* p = (char*)heap.Allocate(256, 16);
    ASSERT_NE(p, nullptr);
    // volatile keeps the compiler from dropping a read whose result goes unused.
    EXPECT_EQ(SignalOfChild([p] { (void)((volatile char*)p)[256]; }), 0);
    EXPECT_EQ(SignalOfChild([p] { ((volatile char*)p)[256] = 1; }), SIGSEGV);
    heap.Deallocate(p);
}

// ---------------------------------------------------------------------------------------------
// Default heap: size-class pages and per-thread caches

// Sizes around the class edges and the page/table boundary: each block is aligned, carries its
// header word, holds its whole size without touching its neighbours, and is owned until released.
TEST(TorvoDefaultAllocator, BlocksOfEverySizeKeepTheirBytesAndHeaders)
{
    // With the 8-byte header word, several sizes fill a round number exactly: 248 + 8 = 256, 504 +
    // 8 = 512, 4088 + 8 = 4096 and 16376 + 8 = 16384. 249, 505 and 16377 are each one byte past
    // such an edge, and from 16377 on blocks no longer come from pages.
    const uint64_t sizes[] = {1,   8,    9,    16,   24,   40,    248,   249,   250,   312,  504,
                              505, 1000, 4088, 4096, 8184, 12280, 16376, 16377, 20000, 70000};
    DefaultHeap heap("test");
    std::vector<std::pair<char*, uint64_t>> blocks;
    for (int round = 0; round < 3; ++round)
        for (uint64_t size : sizes)
        {
            char* p = (char*)heap.Allocate(size, 16);
            ASSERT_NE(p, nullptr) << size;
            EXPECT_EQ((uintptr_t)p % 16, 0u) << size;
            EXPECT_EQ(HeaderWord(p) >> 1, size);
            if (DefaultHeap::kUsePages && size <= 16376)
            {
                EXPECT_EQ(HeaderWord(p) & 1, 0u) << "a page block needs no padding, size " << size;
            }
            EXPECT_EQ(heap.GetAllocationSize(p), size);
            Fill(p, size, (uint8_t)size);
            blocks.push_back({p, size});
        }
    // The patterns are read only after all 63 blocks have been written, so a block reaching into
    // another one has done its damage by now.
    uint64_t used = 0;
    for (auto& [p, size] : blocks)
    {
        EXPECT_TRUE(HasPattern(p, size, (uint8_t)size)) << size;
        EXPECT_TRUE(heap.Contains(p));
        used += size;
    }
    EXPECT_EQ(heap.GetUsedBytes(), used);
    EXPECT_EQ(heap.GetAllocationCount(), (int32_t)blocks.size());
    // The flat 23 bytes per block hold for page blocks and C-library blocks alike; here 63 blocks
    // add 1449.
    EXPECT_EQ(heap.GetReservedBytes(), used + 23 * blocks.size());
    for (auto& [p, size] : blocks)
    {
        EXPECT_TRUE(heap.DeallocateIfOwned(p));
        EXPECT_FALSE(heap.Contains(p)) << "released block of " << size;
    }
    EXPECT_EQ(heap.GetUsedBytes(), 0u);
    EXPECT_EQ(heap.GetAllocationCount(), 0);
    if (DefaultHeap::kUsePages) // the block table of C-library blocks keeps its nodes
    {
        EXPECT_EQ(heap.GetOverheadBytes(), 0u);
    }
}

// Many whole pages of classes that leave little and much room after their last slot: every block
// keeps every byte written into it while the others are written, released and released again, so
// no slot shares bytes with a neighbour's block or header word, and a second release is refused.
TEST(TorvoDefaultAllocator, WholePagesOfEveryClassKeepBlocksAndHeadersApart)
{
    const uint64_t sizes[] = {8, 200, 1000, 2552, 3000, 4088, 5000, 7000, 10000, 16376};
    for (uint64_t size : sizes)
    {
        DefaultHeap heap("test");
        // About 300 pages of the class, more than it has table offsets.
        const size_t count = (size_t)((20ull << 20) / (size + 8));
        // Each class gets the same 20 MiB: slots of 8 + 8 bytes make 1,310,720 blocks, those of
        // 16376 + 8 make 1280.
        std::vector<char*> blocks(count);
        for (size_t i = 0; i < count; ++i)
        {
            blocks[i] = (char*)heap.Allocate(size, 16);
            ASSERT_NE(blocks[i], nullptr) << size;
            Fill(blocks[i], size, (uint8_t)(i * 7));
        }
        size_t damaged = 0;
        for (size_t i = 0; i < count; ++i)
        {
            damaged += !HasPattern(blocks[i], size, (uint8_t)(i * 7));
            damaged += heap.GetAllocationSize(blocks[i]) != size;
        }
        EXPECT_EQ(damaged, 0u) << size;
        // Releasing every second block leaves the others between released slots, so anything the
        // heap writes past the end of such a slot shows up in the next check.
        for (size_t i = 0; i < count; i += 2)
        {
            EXPECT_TRUE(heap.DeallocateIfOwned(blocks[i])) << size;
            EXPECT_FALSE(heap.DeallocateIfOwned(blocks[i])) << "a second release, size " << size;
        }
        for (size_t i = 1; i < count; i += 2)
        {
            damaged += !HasPattern(blocks[i], size, (uint8_t)(i * 7));
            damaged += !heap.Contains(blocks[i]);
        }
        EXPECT_EQ(damaged, 0u) << size;
        // The odd indexes are still live, and there are count / 2 of them whether count is even or
        // odd: of 5 blocks, 1 and 3.
        EXPECT_EQ(heap.GetUsedBytes(), (count / 2) * size) << size;
        for (size_t i = 1; i < count; i += 2)
        {
            EXPECT_TRUE(heap.DeallocateIfOwned(blocks[i])) << size;
        }
        EXPECT_EQ(heap.GetAllocationCount(), 0) << size;
    }
}

// Random replacement of live blocks, as a long-running program does: releases land in full pages all
// over each class while its current page runs dry. Every live block keeps its bytes, no address is
// handed out twice, the counts stay exact, and released slots are reused rather than new pages made.
TEST(TorvoDefaultAllocator, RandomReplacementKeepsBlocksApartAndReusesSlots)
{
    DefaultHeap heap("test");
    const uint64_t sizes[] = {40, 1000, 2552, 4000};
    const size_t kLive = 2000;
    std::mt19937 random(7);
    std::vector<char*> blocks(kLive);
    std::vector<uint64_t> blockSizes(kLive);
    std::set<char*> live;
    uint64_t used = 0;
    for (size_t i = 0; i < kLive; ++i)
    {
        blockSizes[i] = sizes[random() % 4];
        blocks[i] = (char*)heap.Allocate(blockSizes[i], 16);
        ASSERT_NE(blocks[i], nullptr);
        Fill(blocks[i], blockSizes[i], (uint8_t)i);
        live.insert(blocks[i]);
        used += blockSizes[i];
    }
    std::set<char*> everHandedOut(live);
    size_t damaged = 0;
    size_t twice = 0;
    for (size_t step = 0; step < 40000; ++step)
    {
        const size_t slot = random() % kLive;
        // The pattern start is the slot number, so it stays the same however often the slot gets a
        // new block.
        damaged += !HasPattern(blocks[slot], blockSizes[slot], (uint8_t)slot);
        // The address leaves live before the release, because the heap may hand it out again
        // within this very step.
        live.erase(blocks[slot]);
        used -= blockSizes[slot];
        ASSERT_TRUE(heap.DeallocateIfOwned(blocks[slot]));
        blockSizes[slot] = sizes[random() % 4];
        blocks[slot] = (char*)heap.Allocate(blockSizes[slot], 16);
        ASSERT_NE(blocks[slot], nullptr);
        Fill(blocks[slot], blockSizes[slot], (uint8_t)slot);
        // insert yields false when the address is already live, which means that two slots were
        // given the same block.
        twice += !live.insert(blocks[slot]).second;
        everHandedOut.insert(blocks[slot]);
        used += blockSizes[slot];
    }
    EXPECT_EQ(damaged, 0u);
    EXPECT_EQ(twice, 0u);
    EXPECT_EQ(heap.GetUsedBytes(), used);
    EXPECT_EQ(heap.GetAllocationCount(), (int32_t)kLive);
    // 40,000 new blocks came from a few thousand slots (a heap that did not reuse them would show ~42,000).
    if (DefaultHeap::kUsePages)
    {
        // 2000 blocks are live at any time. The bound of 8000 addresses leaves room for the mix of
        // four sizes to shift, yet lies far below what a heap without reuse would reach.
        EXPECT_LT(everHandedOut.size(), kLive * 4);
    }
    for (size_t i = 0; i < kLive; ++i)
    {
        damaged += !HasPattern(blocks[i], blockSizes[i], (uint8_t)i);
        EXPECT_TRUE(heap.DeallocateIfOwned(blocks[i]));
    }
    EXPECT_EQ(damaged, 0u);
    EXPECT_EQ(heap.GetAllocationCount(), 0);
}

TEST(TorvoDefaultAllocator, ReleasedOrForeignAddressesAreNotTaken)
{
    DefaultHeap heap("test");
    DefaultHeap other("other");
    char* mine = (char*)heap.Allocate(100, 16);
    char* theirs = (char*)other.Allocate(100, 16);
    EXPECT_FALSE(heap.DeallocateIfOwned(theirs)) << "another heap's block";
    if (DefaultHeap::kUsePages) // C-library blocks (sanitizer builds) have no slots
    {
        EXPECT_FALSE(heap.Contains(mine + 8)) << "inside a slot";
        // 100 bytes and the 8-byte header make 108, rounded up to a slot of 112, so this is the
        // address that the next slot's block would have.
        EXPECT_FALSE(heap.Contains(mine + 112)) << "a slot never handed out";
    }
    EXPECT_TRUE(heap.DeallocateIfOwned(mine));
    EXPECT_FALSE(heap.DeallocateIfOwned(mine)) << "a second release";
    EXPECT_EQ(heap.GetAllocationCount(), 0);
    EXPECT_TRUE(other.DeallocateIfOwned(theirs));
}

TEST(TorvoDefaultAllocator, ReallocateBetweenPagesAndTableKeepsTheData)
{
    // Where pages are in use they serve up to 16376 bytes, so the steps stay in pages up to 3000,
    // leave them for 20000 and 100000 and come back at 5000.
    const uint64_t steps[] = {24, 30, 200, 3000, 20000, 100000, 5000, 40, 8};
    DefaultHeap heap("test");
    char* p = (char*)heap.Allocate(16, 16);
    Fill(p, 16, 3);
    uint64_t size = 16;
    for (uint64_t next : steps)
    {
        char* q = (char*)heap.Reallocate(p, next, 16);
        ASSERT_NE(q, nullptr);
        ASSERT_TRUE(HasPattern(q, std::min(size, next), 3)) << size << " -> " << next;
        // The start is 3 every time, so the next step's prefix check holds for whatever length was
        // written last.
        Fill(q, next, 3);
        EXPECT_EQ(heap.GetAllocationSize(q), next);
        EXPECT_EQ(heap.GetUsedBytes(), next);
        EXPECT_EQ(heap.GetAllocationCount(), 1);
        p = q;
        size = next;
    }
    heap.Deallocate(p);
    EXPECT_EQ(heap.GetAllocationCount(), 0);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
}

// Blocks made on one thread and released on others (the remote lists), then reused by the maker;
// caches of exited threads go to the next thread with their counts.
TEST(TorvoDefaultAllocator, BlocksReleasedOnOtherThreadsAreCountedAndReused)
{
    DefaultHeap heap("test");
    constexpr int kBlocks = 4000;
    std::vector<void*> blocks(kBlocks);
    for (int round = 0; round < 3; ++round)
    {
        std::thread maker(
            [&]
            {
                for (int i = 0; i < kBlocks; ++i)
                {
                    // Sizes from 16 to 1192 in steps of 24 spread the blocks over many classes.
                    // Only 16 bytes are filled, since that is all the smallest block has.
                    blocks[i] = heap.Allocate(16 + (i % 50) * 24, 16);
                    Fill(blocks[i], 16, (uint8_t)i);
                }
            });
        maker.join();
        EXPECT_EQ(heap.GetAllocationCount(), kBlocks);
        std::thread releasers[2];
        for (int t = 0; t < 2; ++t)
            releasers[t] = std::thread(
                [&, t]
                {
                    // One thread takes the even indexes and the other the odd ones, so blocks made
                    // one after another are released by different threads at the same time.
                    for (int i = t; i < kBlocks; i += 2)
                    {
                        ASSERT_TRUE(HasPattern(blocks[i], 16, (uint8_t)i));
                        ASSERT_TRUE(heap.DeallocateIfOwned(blocks[i]));
                    }
                });
        for (std::thread& t : releasers)
            t.join();
        // Must be exact as soon as the releasers have ended, before a new maker has had a chance
        // to collect what they released.
        EXPECT_EQ(heap.GetAllocationCount(), 0);
        EXPECT_EQ(heap.GetUsedBytes(), 0u);
    }
    // The main thread releases what a worker made while the worker is still alive.
    std::vector<void*> kept;
    std::thread worker(
        [&]
        {
            for (int i = 0; i < 100; ++i)
                kept.push_back(heap.Allocate(64, 16));
        });
    worker.join();
    for (void* p : kept)
        EXPECT_TRUE(heap.DeallocateIfOwned(p));
    EXPECT_EQ(heap.GetAllocationCount(), 0);
}

// One long-lived thread allocates while two others release its previous round's blocks, so that
// remote releases land in pages the owner is filling, parking or has parked as full. Every block
// keeps its bytes until released, the counts come back to zero, and the owner reuses the pages
// the others emptied instead of taking new ones round after round.
TEST(TorvoDefaultAllocator, RemoteReleasesWhileTheOwnerAllocatesAreReclaimed)
{
    DefaultHeap heap("test");
    constexpr int kRounds = 60;
    constexpr int kBlocks = 3000;
    std::vector<void*> batches[2] = {std::vector<void*>(kBlocks), std::vector<void*>(kBlocks)};
    std::set<uintptr_t> pages;
    // Counts the owner and the two releasers. Between two arrivals the owner writes batches[r % 2]
    // while the releasers read the other vector; no lock guards them, so the barrier alone orders
    // these accesses.
    std::barrier round(3);
    std::thread owner(
        [&]
        {
            for (int r = 0; r < kRounds; ++r)
            {
                std::vector<void*>& batch = batches[r % 2];
                for (int i = 0; i < kBlocks; ++i)
                {
                    batch[i] = heap.Allocate(16 + (i % 6) * 40, 16);
                    Fill(batch[i], 16, (uint8_t)(i + r));
                    // Pages are 64 KiB, so the address shifted right by 16 names the page. Only
                    // the owner fills the set, and the test reads it after the join.
                    pages.insert((uintptr_t)batch[i] >> 16);
                }
                round.arrive_and_wait();
            }
            // The releasers need one more round to free the last batch, so they arrive 61 times.
            // This is the owner's 61st arrival, without which they would wait for ever.
            round.arrive_and_wait();
        });
    std::thread releasers[2];
    for (int t = 0; t < 2; ++t)
        releasers[t] = std::thread(
            [&, t]
            {
                // Round r frees what the owner made in round r - 1 while it makes round r's blocks.
                for (int r = 0; r <= kRounds; ++r)
                {
                    if (r > 0)
                    {
                        std::vector<void*>& batch = batches[(r - 1) % 2];
                        for (int i = t; i < kBlocks; i += 2)
                        {
                            // The owner fills with i + r in round r, and these blocks come from
                            // round r - 1, hence i + r - 1.
                            ASSERT_TRUE(HasPattern(batch[i], 16, (uint8_t)(i + r - 1)));
                            ASSERT_TRUE(heap.DeallocateIfOwned(batch[i]));
                        }
                    }
                    round.arrive_and_wait();
                }
            });
    owner.join();
    for (std::thread& t : releasers)
        t.join();
    EXPECT_EQ(heap.GetAllocationCount(), 0);
    EXPECT_EQ(heap.GetUsedBytes(), 0u);
    // The sizes average 116 bytes, so with 8-byte headers two rounds of 3000 blocks come to about
    // 744,000 bytes, some 12 pages. The bound of 40 leaves room for partly filled ones.
    if (DefaultHeap::kUsePages)
    {
        // Two rounds in flight need a handful of 64 KiB pages; pages lost to uncollected remote
        // releases would add some every round.
        EXPECT_LT(pages.size(), 40u) << "pages touched over " << kRounds << " rounds";
    }
}
