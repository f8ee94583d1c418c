// The temporary allocators on their own (the manager stays inactive in this process, so overflow
// labels are served by its fallback heap), and the page and multi-array utilities.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "engine/core/memory/BaseAllocator.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/memory/MultiArrayAllocation.h"
#include "engine/core/memory/PageAllocator.h"
#include "engine/core/memory/StackAllocator.h"
#include "engine/core/memory/TLSAllocator.h"
#include "engine/core/memory/ThreadsafeLinearAllocator.h"
#include "engine/core/memory/tests/MemoryTestSupport.h"

namespace
{
// Stands for the allocator behind the overflow label in these tests. They ask it whether it holds
// a block, or compare its allocation count before and after a release.
BaseAllocator* Fallback()
{
    return MemoryManager::GetFallbackAllocator();
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Stack allocator

TEST(StackAllocator, OutOfOrderReleaseIsReclaimedWhenTheTopGoes)
{
    // The sizes make the accounting easy to follow: 100 + 200 + 50 = 350 bytes in use, and 150
    // once b is released. The counter drops at once, but b's space can't be reused while c lies
    // above it.
    StackAllocator stack(4096, kMemTempOverflow, "stack");
    char* a = (char*)stack.Allocate(100, 16);
    char* b = (char*)stack.Allocate(200, 16);
    char* c = (char*)stack.Allocate(50, 16);
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(stack.IsInBlock(a) && stack.IsInBlock(b) && stack.IsInBlock(c));
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_EQ(stack.GetUsedBytes(), 350u);
    EXPECT_EQ(stack.GetAllocationCount(), 3);

    stack.Deallocate(b);
    EXPECT_EQ(stack.GetUsedBytes(), 150u);
    // d has to land above c although 200 released bytes lie lower down, because the stack hands
    // out space at its top only and does not search for gaps.
    char* d = (char*)stack.Allocate(10, 16);
    EXPECT_GT(d, c) << "b's space is still under c";
    stack.Deallocate(d);
    stack.Deallocate(c);
    // c and the released b below it are popped; the next block follows a.
    char* e = (char*)stack.Allocate(10, 16);
    EXPECT_EQ(e, b);
    stack.Deallocate(e);
    stack.Deallocate(a);
    // An empty stack has to report zero overhead as well as zero use. The peak stays at 350, since
    // a, c and d together came to only 160.
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.GetUsedBytes(), 0u);
    EXPECT_EQ(stack.GetOverheadBytes(), 0u);
    EXPECT_EQ(stack.GetPeakUsedBytes(), 350u);
}

TEST(StackAllocator, AlignedBlocksAndHeader)
{
    // Pins the layout of the 16 bytes in front of a block: the address of the previous block at
    // -16 and a 32-bit size word at -8. Code that changes the header has to change this test too.
    StackAllocator stack(8192, kMemTempOverflow, "stack");
    char* a = (char*)stack.Allocate(3, 16);
    char* b = (char*)stack.Allocate(5, 64);
    ASSERT_TRUE(a && b);
    EXPECT_EQ((uintptr_t)b % 64, 0u);
    char* previous;
    std::memcpy(&previous, b - 16, sizeof(previous));
    EXPECT_EQ(previous, a);
    // The size is stored shifted left by one, so the 5-byte block reads as 10 and the lowest bit
    // of the word is clear while the block is live.
    uint32_t word;
    std::memcpy(&word, b - 8, sizeof(word));
    EXPECT_EQ(word, 5u << 1);
    EXPECT_EQ(stack.GetAllocationSize(b), 5u);
    stack.Deallocate(b);
    stack.Deallocate(a);
}

TEST(StackAllocator, OverflowAndGrowthAtEndOfFrame)
{
    // The stack is 1 MiB and the first block takes half of it. The second asks for 612 KiB, more
    // than the 512 KiB left at best, so it goes to the overflow label.
    StackAllocator stack(0x100000, kMemTempOverflow, "stack");
    void* inside = stack.Allocate(0x80000, 16);
    void* over = stack.Allocate(0x80000 + 100 * 1024, 16); // does not fit in what is left
    ASSERT_TRUE(inside && over);
    EXPECT_TRUE(stack.IsInBlock(inside));
    EXPECT_FALSE(stack.IsInBlock(over));
    EXPECT_TRUE(Fallback()->Contains(over)) << "served by label 3's allocator";
    EXPECT_TRUE(stack.Contains(over));
    EXPECT_GE(stack.GetOverflowBytes(), 0x80000 + 100 * 1024);

    // Growth needs two things at the end of a frame: no live overflow and an empty stack. Each is
    // missing once below before the third call grows the block. The recorded peak has to survive
    // the calls that don't grow, because by then the live overflow is already 0.
    stack.EndFrame(false);
    EXPECT_EQ(stack.GetBlockSize(), 0x100000u) << "no growth while blocks are live";
    stack.Deallocate(over);
    EXPECT_EQ(stack.GetOverflowBytes(), 0);
    stack.EndFrame(false);
    EXPECT_EQ(stack.GetBlockSize(), 0x100000u) << "the stack is not empty";
    stack.Deallocate(inside);
    stack.EndFrame(false);
    // 1 MiB plus the 612 KiB peak is 1636 KiB, which rounds up to 2 MiB. Growing also clears the
    // peak, so the next EndFrame leaves the size alone.
    EXPECT_EQ(stack.GetBlockSize(), 0x200000u);
    EXPECT_EQ(stack.GetReservedBytes(), 0x200000u);
    EXPECT_EQ(stack.GetPeakOverflowBytes(), 0);
    stack.EndFrame(false);
    EXPECT_EQ(stack.GetBlockSize(), 0x200000u) << "grows only after an overflow";
}

TEST(StackAllocator, GrowthSizes)
{
    struct Case
    {
        uint64_t blockSize;
        uint64_t overflow;
        uint64_t expected;
    };
    // The new size is the old size plus the peak overflow, rounded up to a power of two. In the
    // last row 0x8000 + 0x7C00 = 0xFC00, which becomes 0x10000.
    const Case cases[] = {
        {0x10000, 100 * 1024, 0x40000},    // 64 KiB + 100 KiB -> 256 KiB
        {0x100000, 100 * 1024, 0x200000},  // 1 MiB + 100 KiB -> 2 MiB
        {0x200000, 0x180000, 0x400000},    // 2 MiB + 1.5 MiB -> 4 MiB
        {0x8000, 0x8000 - 0x400, 0x10000}, // just below the next power of two
    };
    for (const Case& c : cases)
    {
        StackAllocator stack(c.blockSize, kMemTempOverflow, "stack");
        // Fills the stack: with its 16-byte header the filler leaves no more than 16 bytes.
        // Without it the overflow request of the last three cases would fit in the empty block and
        // nothing would be counted.
        void* filler = stack.Allocate(c.blockSize - 32, 16);
        ASSERT_TRUE(stack.IsInBlock(filler));
        // The overflow counted is label 3's recorded size of the block (exact for these sizes).
        void* over = stack.Allocate(c.overflow, 16);
        ASSERT_FALSE(stack.IsInBlock(over));
        EXPECT_EQ(stack.GetPeakOverflowBytes(), (int64_t)c.overflow);
        // Both blocks must go before EndFrame, which does not grow a stack that still has live
        // blocks or live overflow.
        stack.Deallocate(over);
        stack.Deallocate(filler);
        stack.EndFrame(false);
        EXPECT_EQ(stack.GetBlockSize(), c.expected) << c.blockSize << " + " << c.overflow;
    }
}

TEST(StackAllocator, ReallocateInPlaceOnlyForTheTop)
{
    StackAllocator stack(4096, kMemTempOverflow, "stack");
    char* a = (char*)stack.Allocate(64, 16);
    char* b = (char*)stack.Allocate(64, 16);
    // Different fill bytes show whether a move carries the right contents along, and whether
    // growing b touched its neighbour.
    std::memset(a, 0x11, 64);
    std::memset(b, 0x22, 64);
    // b is the last block, so only its size changes: 64 + 1000 = 1064 bytes in use.
    EXPECT_EQ(stack.Reallocate(b, 1000, 16), b) << "the top grows in place";
    EXPECT_EQ(stack.GetUsedBytes(), 1064u);
    // a can't grow in place because b starts right behind it. It is copied to a new block above b,
    // and its old space stays under b as released.
    char* a2 = (char*)stack.Reallocate(a, 128, 16);
    EXPECT_NE(a2, a) << "a block under the top moves";
    EXPECT_GT(a2, b);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ((unsigned char)a2[i], 0x11);
    EXPECT_EQ(stack.Reallocate(b, 32, 16), b) << "shrinking stays in place";
    char* moved = (char*)stack.Reallocate(a2, 8000, 16);
    ASSERT_NE(moved, nullptr);
    EXPECT_FALSE(stack.IsInBlock(moved)) << "too large for the stack: overflow";
    // Only the first 64 bytes were ever written; the rest of the 128-byte block has no defined
    // contents to compare.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ((unsigned char)moved[i], 0x11);
    EXPECT_GT(stack.GetOverflowBytes(), 0);
    // A block that already lives in overflow is resized there, and the overflow count has to
    // follow the new size.
    char* moved2 = (char*)stack.Reallocate(moved, 16000, 16);
    ASSERT_NE(moved2, nullptr);
    EXPECT_GE(stack.GetOverflowBytes(), 16000);
    stack.Deallocate(moved2);
    // b is the only live block left in the stack. Popping it also reclaims the released space of a
    // below it, which is why the stack is empty afterwards without a release of a.
    stack.Deallocate(b);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.GetOverflowBytes(), 0);
}

TEST(StackAllocator, ContainsTopBlocksAndOverflowOnly)
{
    StackAllocator stack(4096, kMemTempOverflow, "stack");
    char* a = (char*)stack.Allocate(64, 16);
    // This block never passed through the stack, yet Contains answers true for it: addresses
    // outside the stack are put to the overflow label's allocator, and here both labels end in the
    // same fallback heap. A true answer therefore does not prove that the stack made the block.
    void* foreign = LabeledAllocate(64, 16, kMemDefault, 0, "", __LINE__); // fallback: label 3's allocator
    int local = 0;
    EXPECT_TRUE(stack.Contains(a));
    EXPECT_TRUE(stack.Contains(foreign)) << "the overflow label's allocator decides";
    EXPECT_FALSE(stack.Contains(&local));
    stack.Deallocate(a);
    EXPECT_FALSE(stack.Contains(a)) << "empty stack";
    LabeledFree(foreign, kMemDefault);
}

// ---------------------------------------------------------------------------------------------
// Thread-local stacks

TEST(TLSAllocator, OneStackPerThread)
{
    // The instance count is shared by the whole process, so an instance left over from another
    // test would upset the checks here.
    ASSERT_EQ(TLSAllocator<StackAllocator>::GetInstanceCount(), 0);
    TLSAllocator<StackAllocator> tls("ALLOC_TEMP_THREAD");
    // Until a thread attaches a stack, requests on it answer null and it owns no address.
    EXPECT_FALSE(tls.IsUsableOnThisThread());
    EXPECT_EQ(tls.Allocate(16, 16), nullptr);
    EXPECT_FALSE(tls.Contains(&tls));

    auto attach = [&tls](uint64_t size)
    {
        // The stack object is built in memory from the manager label and handed to tls. The test
        // does not free it; each thread ends its use with DetachThread.
        void* memory = LabeledAllocate(sizeof(StackAllocator), 16, kMemManager, 0, "", __LINE__);
        tls.AttachThread(new (memory) StackAllocator(size, kMemTempOverflow, "ALLOC_TEMP_THREAD"));
    };
    attach(4096);
    ASSERT_TRUE(tls.IsUsableOnThisThread());
    void* mine = tls.Allocate(100, 16);
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(tls.Contains(mine));

    // Hands control back and forth: at 1 the worker's block is live and the main thread may look,
    // at 2 the worker may release and detach. The plain variables theirs and theyOwnMine are
    // written before phase becomes 1, so the main thread can read them once it sees that value.
    std::atomic<int> phase{0};
    void* theirs = nullptr;
    bool theyOwnMine = true;
    std::thread worker(
        [&]
        {
            attach(8192);
            theirs = tls.Allocate(300, 16);
            theyOwnMine = tls.Contains(mine);
            phase = 1;
            while (phase != 2)
                std::this_thread::yield();
            tls.Deallocate(theirs);
            tls.DetachThread();
            phase = 3;
        });
    while (phase != 1)
        std::this_thread::yield();
    // Ownership is judged by the calling thread's stack alone, while the byte counts add up all
    // attached stacks: 100 + 300 = 400 in use.
    EXPECT_FALSE(theyOwnMine);
    EXPECT_FALSE(tls.Contains(theirs)) << "another thread's stack";
    EXPECT_EQ(tls.GetUsedBytes(), 400u);
    EXPECT_EQ(tls.GetReservedBytes(), 4096u + 8192u);
    phase = 2;
    worker.join();
    EXPECT_EQ(tls.GetReservedBytes(), 4096u);
    // An address that is not from this thread's stack is refused with false and left alone, so a
    // caller can go on to try another allocator.
    EXPECT_FALSE(tls.DeallocateIfOwned(&phase)) << "not a stack block";
    EXPECT_TRUE(tls.DeallocateIfOwned(mine));
    EXPECT_EQ(tls.GetUsedBytes(), 0u);
    tls.DetachThread();
    EXPECT_FALSE(tls.IsUsableOnThisThread());
    EXPECT_EQ(tls.GetReservedBytes(), 0u);
}

TEST(TLSAllocator, SecondInstanceIsReportedAndCounted)
{
    ConsoleCapture capture;
    {
        // The inner scope ends both instances before the final check, which shows that destruction
        // takes them off the count again.
        TLSAllocator<StackAllocator> first("first");
        EXPECT_EQ(ConsoleCapture::Lines().size(), 0u);
        TLSAllocator<StackAllocator> second("second");
        EXPECT_EQ(ConsoleCapture::Count(
                      "Only one instance of the TLS allocator is allowed because of TLS implementation"),
                  1);
        // The report carries a line number, so an edit that shifts the reporting statement also
        // means updating this text.
        EXPECT_NE(ConsoleCapture::All().find("Line: 20"), std::string::npos);
        EXPECT_EQ(TLSAllocator<StackAllocator>::GetInstanceCount(), 2);
    }
    EXPECT_EQ(TLSAllocator<StackAllocator>::GetInstanceCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// Thread-safe linear allocator

TEST(ThreadsafeLinearAllocator, LargeRequestsGoToLabel3)
{
    // With alignment 16 a request fits only if size + 31 stays below the block size. 262113 + 31 =
    // 262144 reaches it and overflows; one byte less gives 262143 and is served from a block.
    ThreadsafeLinearAllocator linear(0x40000, 64, "ALLOC_TEMP_JOB");
    // size + alignment + 15 reaching the block size.
    void* big = linear.Allocate(0x40000 - 16 - 15, 16);
    void* fits = linear.Allocate(0x40000 - 16 - 16, 16);
    ASSERT_TRUE(big && fits);
    EXPECT_EQ(linear.GetLiveOverflowCount(), 1);
    EXPECT_TRUE(linear.Contains(big));
    EXPECT_TRUE(linear.Contains(fits));
    EXPECT_EQ(linear.GetAllocationSize(big), 0x40000u - 31);
    // Blocks are made on demand: up to 64 are allowed, but only the one that serves the smaller
    // request exists.
    EXPECT_EQ(linear.GetBlockCount(), 1);
    const uint64_t fallbackCount = Fallback()->GetAllocationCount();
    linear.Deallocate(big);
    EXPECT_EQ(linear.GetLiveOverflowCount(), 0);
    EXPECT_EQ(Fallback()->GetAllocationCount(), fallbackCount - 1) << "released through label 3";
    linear.Deallocate(fits);
    EXPECT_EQ(linear.GetUsedBytes(), 0u);
}

TEST(ThreadsafeLinearAllocator, DoubleReleaseIsReported)
{
    ThreadsafeLinearAllocator linear(4096, 4, "ALLOC_TEMP_JOB");
    void* p = linear.Allocate(100, 16);
    // Keeps the block occupied, so that the first release of p does not empty it before the second
    // one arrives.
    void* keep = linear.Allocate(100, 16);
    linear.Deallocate(p);
    ConsoleCapture capture;
    linear.Deallocate(p);
    EXPECT_EQ(ConsoleCapture::Count(
                  "Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!"),
              1);
    EXPECT_NE(ConsoleCapture::All().find("Line: 223"), std::string::npos);
    linear.Deallocate(keep);
}

TEST(ThreadsafeLinearAllocator, AllBlocksBusyOverflowsUntilOneEmpties)
{
    // Each request takes 1000 + 31 = 1031 bytes. Three make 3093, a fourth would need 4124 of
    // 4096, so two blocks hold six requests and the seventh overflows.
    ThreadsafeLinearAllocator linear(4096, 2, "ALLOC_TEMP_JOB");
    // 1000 + 16 + 15 bytes each: three fit in a block.
    std::vector<void*> first, second;
    for (int i = 0; i < 3; ++i)
        first.push_back(linear.Allocate(1000, 16));
    for (int i = 0; i < 3; ++i)
        second.push_back(linear.Allocate(1000, 16));
    EXPECT_EQ(linear.GetBlockCount(), 2);
    EXPECT_EQ(linear.GetLiveOverflowCount(), 0);
    void* over1 = linear.Allocate(1000, 16);
    void* over2 = linear.Allocate(1000, 16);
    EXPECT_EQ(linear.GetLiveOverflowCount(), 2);
    // -1 means that no block can take requests at the moment. Emptying one of them is enough to
    // make it current, and overflow blocks made meanwhile stay where they are until released.
    EXPECT_EQ(linear.GetCurrentBlockIndex(), -1);
    for (void* p : first)
        linear.Deallocate(p);
    EXPECT_EQ(linear.GetCurrentBlockIndex(), 0) << "the emptied block is current again";
    void* again = linear.Allocate(1000, 16);
    EXPECT_EQ(linear.GetLiveOverflowCount(), 2) << "served from the block";
    EXPECT_EQ(again, first[0]) << "from the start of the reused block";
    linear.Deallocate(again);
    linear.Deallocate(over1);
    linear.Deallocate(over2);
    for (void* p : second)
        linear.Deallocate(p);
    EXPECT_EQ(linear.GetLiveOverflowCount(), 0);
    // Emptied blocks are kept for reuse, so the reserved size remains two blocks; overflow does
    // not count towards it.
    EXPECT_EQ(linear.GetReservedBytes(), 2u * 4096);
}

TEST(ThreadsafeLinearAllocator, LeakAtShutdownIsReportedOnce)
{
    ThreadsafeLinearAllocator linear(4096, 4, "ALLOC_TEMP_JOB");
    std::vector<void*> blocks;
    for (int i = 0; i < 8; ++i)
        blocks.push_back(linear.Allocate(1000, 16)); // spans three blocks
    ConsoleCapture capture;
    // Live allocations at the end of an ordinary frame are normal, as a job may outlast it. Only
    // the call with true treats them as a leak, with one report for all three blocks rather than
    // one for each.
    linear.EndFrame(false);
    EXPECT_EQ(ConsoleCapture::Lines().size(), 0u);
    linear.EndFrame(true);
    EXPECT_EQ(
        ConsoleCapture::Count("There are remaining Allocations on the JobTempAlloc. This is a leak, and will "
                              "impact performance"),
        1);
    EXPECT_NE(ConsoleCapture::All().find("Line: 380"), std::string::npos);
    for (void* p : blocks)
        linear.Deallocate(p);
    ConsoleCapture::Clear();
    linear.EndFrame(true);
    EXPECT_EQ(ConsoleCapture::Lines().size(), 0u);
}

TEST(ThreadsafeLinearAllocator, FrameSlotsAndReallocation)
{
    ThreadsafeLinearAllocator linear(0x10000, 4, "ALLOC_TEMP_JOB");
    // The slot advances with each EndFrame and wraps after three: 0, 1, 2, 0. The 4 given to the
    // constructor has no part in this.
    EXPECT_EQ(linear.GetFrameSlot(), 0);
    void* a = linear.Allocate(64, 16);
    linear.EndFrame(false);
    EXPECT_EQ(linear.GetFrameSlot(), 1);
    void* b = linear.Allocate(64, 64);
    EXPECT_EQ((uintptr_t)b % 64, 0u);
    EXPECT_EQ(linear.GetFrameAllocationCount(0), 1);
    EXPECT_EQ(linear.GetFrameAllocationCount(1), 1);
    std::memset(b, 5, 64);
    // Shrinking hands back the same block and must not lose the upper half: the next move still
    // has to carry over all 64 bytes, which the loop checks.
    EXPECT_EQ(linear.Reallocate(b, 32, 16), b) << "fits the recorded size";
    void* c = linear.Reallocate(b, 500, 16);
    ASSERT_NE(c, b);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(((unsigned char*)c)[i], 5);
    // The current slot is 1 by now, but the count that falls is that of slot 0, so a block has to
    // remember the slot it came from.
    linear.Deallocate(a);
    EXPECT_EQ(linear.GetFrameAllocationCount(0), 0) << "released in the slot it was made in";
    linear.EndFrame(false);
    linear.EndFrame(false);
    EXPECT_EQ(linear.GetFrameSlot(), 0);
    linear.Deallocate(c);
}

TEST(ThreadsafeLinearAllocator, ConcurrentJobsShareBlocks)
{
    ThreadsafeLinearAllocator linear(0x4000, 8, "ALLOC_TEMP_JOB");
    std::vector<std::thread> threads;
    std::atomic<int> errors{0};
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                // A fixed seed per thread repeats the same sequence of sizes and choices in each
                // run; how the threads interleave still varies.
                std::mt19937 rng(100 + t);
                std::vector<std::pair<unsigned char*, size_t>> live;
                for (int i = 0; i < 20000; ++i)
                {
                    if (live.size() < 16 && rng() % 2)
                    {
                        size_t size = 1 + rng() % 700;
                        unsigned char* p = (unsigned char*)linear.Allocate(size, 16);
                        if (!p)
                        {
                            ++errors;
                            continue;
                        }
                        // Each thread fills its blocks with its own number. If two threads were
                        // ever given overlapping memory, one of them would find a foreign byte
                        // when it checks before releasing.
                        std::memset(p, t + 1, size);
                        live.push_back({p, size});
                    }
                    else if (!live.empty())
                    {
                        size_t k = rng() % live.size();
                        for (size_t j = 0; j < live[k].second; ++j)
                            if (live[k].first[j] != t + 1)
                            {
                                ++errors;
                                break;
                            }
                        linear.Deallocate(live[k].first);
                        // The last entry takes the place of the released one. Order in the list
                        // doesn't matter, and picking at random makes releases come out of
                        // allocation order.
                        live[k] = live.back();
                        live.pop_back();
                    }
                }
                // Whatever is still live after the loop must be released here, or the final check
                // for zero used bytes would fail.
                for (auto& l : live)
                    linear.Deallocate(l.first);
            });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(errors.load(), 0);
    EXPECT_EQ(linear.GetLiveOverflowCount(), 0);
    EXPECT_EQ(linear.GetUsedBytes(), 0u) << "no block has live allocations";
}

// ---------------------------------------------------------------------------------------------
// Page allocator and multi-array layout

TEST(PageAllocator, PagesAreAlignedAndReleasedTogether)
{
    PageAllocator pages(kMemRenderer, "RenderNodeQueue");
    PageBlock block(pages);
    EXPECT_EQ(block.GetCapacity(), 0x8000);
    EXPECT_EQ(block.GetUsed(), 0);
    ASSERT_NE(block.GetBuffer(), nullptr);
    EXPECT_EQ((uintptr_t)block.GetBuffer() % 128, 0u);
    // Reset takes a new page of the given capacity and leaves the earlier one with the allocator,
    // hence two pages. The block's buffer belongs to those pages, so it is not used after
    // ReleaseAllPages.
    block.Reset(1000);
    EXPECT_EQ(block.GetCapacity(), 1000);
    EXPECT_EQ(pages.GetPageCount(), 2);
    pages.ReleaseAllPages();
    EXPECT_EQ(pages.GetPageCount(), 0);
}

TEST(PageAllocator, BeyondTheTableEveryRequestReports)
{
    PageAllocator pages(kMemRenderer, "RenderNodeQueue");
    // The limit is the number of pages, not their bytes: pages of 16 bytes fill the table just as
    // well.
    for (int i = 0; i < PageAllocator::kMaxPages; ++i)
        ASSERT_NE(pages.AllocatePage(16), nullptr);
    ConsoleCapture capture;
    EXPECT_EQ(pages.AllocatePage(16), nullptr);
    EXPECT_EQ(pages.AllocatePage(16), nullptr);
    EXPECT_EQ(ConsoleCapture::Count(
                  "RenderNodeQueue Page Allocator out of memory. Maximum allowed memory: 256.0 MB"),
              2);
    EXPECT_NE(ConsoleCapture::All().find("Line: 31"), std::string::npos);
    pages.ReleaseAllPages();
    // Releasing the pages frees the table's entries, so the allocator works again after it was
    // full.
    EXPECT_NE(pages.AllocatePage(16), nullptr);
    pages.ReleaseAllPages();
}

TEST(MultiArrayAllocation, OneBlockForNestedArrays)
{
    struct Node
    {
        int32_t* indices;
        double* weights;
    };
    Node* nodes = nullptr;
    float* values = nullptr;
    MultiArrayAllocation layout;
    // The returned entry number lets a later array refer to this one as its parent.
    int32_t nodeEntry = layout.AddArray((void**)&nodes, 2, sizeof(Node), alignof(Node));
    layout.AddArray((void**)&values, 3, sizeof(float), 4);
    // The second node's weights live inside the node array: offset of nodes[1].weights.
    layout.AddArray(sizeof(Node) + offsetof(Node, weights), nodeEntry, 5, sizeof(double), 64);
    EXPECT_EQ(layout.GetEntryCount(), 3u);
    // The two nodes take 32 bytes and the floats end at 44. The weights need 64-byte alignment and
    // so start at 64, for a total of 64 + 40 = 104.
    EXPECT_EQ(layout.GetEntryOffset(1), 2 * sizeof(Node));
    EXPECT_EQ(layout.GetEntryOffset(2), 64u);
    EXPECT_EQ(layout.GetTotalSize(), 64u + 5 * sizeof(double));
    EXPECT_EQ(layout.GetLargestAlignment(), 64u);
    std::memset(&nodes, 0, sizeof(nodes));
    // Makes a single allocation with the largest alignment asked for, then writes the address of
    // each array into its pointer, including the one inside the new block.
    char* block = (char*)layout.Commit(kMemTransform);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ((uintptr_t)block % 64, 0u);
    EXPECT_EQ((char*)nodes, block);
    EXPECT_EQ((char*)values, block + 2 * sizeof(Node));
    EXPECT_EQ((char*)nodes[1].weights, block + 64);
    // One release covers all three arrays, since they share the block. It uses the label given to
    // Commit.
    LabeledFree(block, kMemTransform);
}
