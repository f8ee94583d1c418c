// The memory manager: routing, overflow checks, the out-of-memory report, thread attachment and
// teardown. Every test that activates or tears the manager down runs in a child process.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/memory/BaseAllocator.h"
#include "engine/core/memory/DebugAllocator.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/memory/TorvoDefaultAllocator.h"
#include "engine/core/memory/tests/MemoryTestSupport.h"
#include "engine/core/utilities/CommandLine.h"

#if defined(TORVO_SANITIZER_BUILD)
// The out-of-memory tests ask for blocks no allocator can give; the sanitizers answer null for them
// instead of stopping the process.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
extern "C" const char* __tsan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif

namespace
{
// Made by a static initialiser, before anything attached to the manager.
void* g_StaticBlock = LabeledAllocate(40, 16, kMemDefault, 0, "", __LINE__);

// Asks the manager which allocator claims the address and answers "none" when none does, so a
// failed comparison prints a name instead of dereferencing null. Returning std::string makes
// EXPECT_EQ compare the text rather than pointers.
std::string OwnerName(const void* p)
{
    BaseAllocator* owner = MemoryManager::GetAllocatorContainingPtr(p);
    return owner ? owner->GetName() : "none";
}

// The routing table restated by hand, so the tests do not check the manager against itself. Labels
// without a case fall to the default heap, including 18, which sits between graphics labels 17 and
// 19, and 60, just past the profiler labels. A routing change in the manager has to be repeated
// here.
const char* ExpectedAllocatorName(MemoryLabel label)
{
    switch (label)
    {
    case 1:
        return "ALLOC_TEMP_THREAD";
    case 2:
        return "ALLOC_TEMP_JOB";
    case 8:
        return "IOS new_delete";
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 19:
        return "ALLOC_GFX";
    case 50:
        return "ALLOC_GAMEOBJECT";
    case 57:
    case 58:
    case 59:
        return "ALLOC_PROFILER";
    default:
        return "ALLOC_DEFAULT";
    }
}

// Attaches the calling thread with a temp stack of the given size, 1 MiB by default. In the
// children this makes the manager active, and the thread that calls it becomes the one whose
// DetachThread tears the manager down, unlike a worker's. The tests of small stacks pass 0x10000
// (64 KiB) instead.
void Activate(uint64_t tempSize = 0x100000)
{
    MemoryManager::AttachThread(tempSize);
}

// Byte i becomes start + i modulo 256, so a block copied from a wrong offset shows up, which a
// constant fill would hide. With start 40, byte 79 holds 119.
void FillBytes(void* p, size_t n, uint8_t start)
{
    for (size_t i = 0; i < n; ++i)
        ((uint8_t*)p)[i] = (uint8_t)(start + i);
}

// Checks the first n bytes against what FillBytes wrote with the same start. After a reallocation
// pass the smaller of the old and new sizes, since bytes past that were never copied.
bool HasBytePattern(const void* p, size_t n, uint8_t start)
{
    for (size_t i = 0; i < n; ++i)
        if (((const uint8_t*)p)[i] != (uint8_t)(start + i))
            return false;
    return true;
}

// 2^46 is 70368744177664, the number the out-of-memory test expects in the report text. It is also
// far below the size-overflow limit, so a request of this size gets past that check and fails in
// the allocator.
constexpr uint64_t kUnobtainable = 1ull << 46; // 64 TiB: the C library refuses it
} // namespace

// The cases cover both sides of the border between fixed and custom labels: 125 is still named,
// while 126 and 637 are "Custom". A value outside the table, here -1, must also give a name and
// not read past the table.
TEST(MemoryLabels, NamesByValue)
{
    const std::pair<MemoryLabel, const char*> cases[] = {
        {0, "TempLabels"},       {1, "TempAlloc"}, {2, "TempJobAlloc"},  {3, "TempOverflow"},
        {5, "Default"},          {8, "NewDelete"}, {30, "FMOD"},         {50, "BaseObject"},
        {69, "UTF16String"},     {104, "Yaml"},    {106, "CADImporter"}, {107, "TorvoConnect"},
        {125, "SpatialMapping"}, {126, "Custom"},  {637, "Custom"},      {-1, "Custom"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(GetMemoryLabelName(c.first), c.second) << c.first;
}

TEST(MemoryManager, BeforeActivationEverythingComesFromTheFallback)
{
    // This test runs in the test process itself, so it holds only while nothing has activated the
    // manager there. If another test did so without a child, this assertion stops the test before
    // the rest gives misleading failures.
    ASSERT_FALSE(MemoryManager::IsActive());
    BaseAllocator* fallback = MemoryManager::GetFallbackAllocator();
    EXPECT_STREQ(fallback->GetName(), "ALLOC_FALLBACK");
    EXPECT_TRUE(fallback->Contains(g_StaticBlock)) << "the manager works from a static initialiser";
    for (MemoryLabel label : {0, 1, 2, 5, 8, 50, 125})
    {
        // Both the table lookup and a real allocation are checked, because label 1 can be served
        // by something other than the allocator its lookup names.
        EXPECT_EQ(MemoryManager::GetAllocator(label), fallback) << label;
        void* p = LabeledAllocate(100, 16, label, 0, "", __LINE__);
        EXPECT_TRUE(fallback->Contains(p)) << label;
        LabeledFree(p, label);
    }
    // The lookup gives null for custom labels that have no allocator, so a caller of GetAllocator
    // must test the result. Allocating with such a label still works: label 300 is served by the
    // default heap in a later test.
    EXPECT_EQ(MemoryManager::GetAllocator(126), nullptr) << "free custom slot";
    EXPECT_EQ(MemoryManager::GetAllocator(637), nullptr);
    EXPECT_EQ(MemoryManager::GetAllocator(638), nullptr);
}

TEST(MemoryManager, ActivationRoutesTheLabels)
{
    RunInChild(
        []
        {
            Activate();
            ASSERT_TRUE(MemoryManager::IsActive());
            ASSERT_TRUE(MemoryManager::IsInitialized());
            // Registration order, not label order. The memory overview lists the allocators in the
            // same sequence, so a change here also changes the expected names in
            // MemoryOverviewLines.
            const char* order[] = {"ALLOC_DEFAULT", "ALLOC_TEMP_JOB", "IOS new_delete",   "ALLOC_GAMEOBJECT",
                                   "ALLOC_GFX",     "ALLOC_PROFILER", "ALLOC_TEMP_THREAD"};
            // Asserted, not just expected, because the loops below dereference
            // GetRegisteredAllocator(i) for every i up to 6.
            ASSERT_EQ(MemoryManager::GetAllocatorCount(), 7);
            for (int i = 0; i < 7; ++i)
                EXPECT_STREQ(MemoryManager::GetRegisteredAllocator(i)->GetName(), order[i]);
            for (MemoryLabel label = 0; label < kMemLabelCount; ++label)
                EXPECT_STREQ(MemoryManager::GetAllocator(label)->GetName(), ExpectedAllocatorName(label))
                    << label;
            // Blocks land where the table says.
            for (MemoryLabel label : {0, 1, 2, 3, 5, 8, 13, 17, 18, 19, 50, 57, 59, 60, 125})
            {
                // The loop above checks the lookup only; this one checks the address actually
                // handed out. Labels 17, 18 and 19 go to graphics, default and graphics, and 59
                // and 60 to profiler and default, so an off-by-one in a label range shows.
                void* p = LabeledAllocate(64, 16, label, 0, "", __LINE__);
                ASSERT_NE(p, nullptr);
                EXPECT_EQ(OwnerName(p), ExpectedAllocatorName(label)) << label;
                LabeledFree(p, label);
            }
            // Every block made above is released again, so the counts must be back at zero. The
            // two named heaps are left out because they also serve others: the manager keeps stack
            // objects on the default heap, and operator new, where replaced, lands in the other.
            for (int i = 0; i < 7; ++i)
            {
                BaseAllocator* a = MemoryManager::GetRegisteredAllocator(i);
                if (std::string(a->GetName()) != "IOS new_delete" &&
                    std::string(a->GetName()) != "ALLOC_DEFAULT")
                {
                    EXPECT_EQ(a->GetAllocationCount(), 0) << a->GetName();
                }
            }
        });
}

TEST(MemoryManager, DebugConfigurationRoutesEverythingToOneAllocator)
{
    struct Case
    {
        const char* value;
        int32_t mode;
    };
    // A value of "0" or "1" selects that guard mode. "7", which is out of range, and a switch with
    // no value both end at mode 2.
    const Case cases[] = {{"1", 1}, {"0", 0}, {"2", 2}, {"7", 2}, {nullptr, 2}};
    for (const Case& c : cases)
    {
        // Each value gets a process of its own, since the configuration is fixed when the manager
        // becomes active and it cannot be activated a second time.
        RunInChild(
            [c]
            {
                // Static storage keeps the array alive for the rest of the child, whether or not
                // the command line keeps the pointer. It also leaves the unused tail null, like
                // the argv of main: with no value, argv[2] is null and the count passed is 2.
                static const char* argv[4];
                argv[0] = "memory_tests";
                argv[1] = "-debugallocator";
                argv[2] = c.value;
                // This must come before Activate, which builds the allocators according to the
                // switch.
                InitCommandLine(c.value ? 3 : 2, argv);
                Activate();
                ASSERT_TRUE(MemoryManager::IsDebugAllocatorEnabled());
                ASSERT_EQ(MemoryManager::GetAllocatorCount(), 2);
                EXPECT_STREQ(MemoryManager::GetRegisteredAllocator(0)->GetName(), "ALLOC_DEBUG");
                EXPECT_STREQ(MemoryManager::GetRegisteredAllocator(1)->GetName(), "ALLOC_TEMP_THREAD");
                // The cast is unchecked. It holds because the default label maps to the debug
                // allocator in this configuration, which the loop over the labels confirms by
                // name.
                DebugAllocator* debug =
                    static_cast<DebugAllocator*>(MemoryManager::GetAllocator(kMemDefault));
                EXPECT_EQ(debug->GetGuardMode(), c.mode) << (c.value ? c.value : "(none)");
                for (MemoryLabel label : {0, 2, 3, 5, 8, 50})
                    EXPECT_STREQ(MemoryManager::GetAllocator(label)->GetName(), "ALLOC_DEBUG");
                // The lookup for label 1 still names the thread allocator although the block
                // allocated below comes from the debug allocator, so lookup and actual owner
                // differ here.
                EXPECT_STREQ(MemoryManager::GetAllocator(kMemTempAlloc)->GetName(), "ALLOC_TEMP_THREAD");
                // No stacks in this configuration: label 1 falls through to label 3.
                void* p = LabeledAllocate(64, 16, kMemTempAlloc, 0, "", __LINE__);
                EXPECT_EQ(OwnerName(p), "ALLOC_DEBUG");
                // Taken after the allocation, so a drop of one proves that the release with label
                // 1 reached the debug allocator rather than stopping at the allocator the lookup
                // names.
                const int32_t count = debug->GetAllocationCount();
                LabeledFree(p, kMemTempAlloc);
                EXPECT_EQ(debug->GetAllocationCount(), count - 1);
            });
    }
}

TEST(MemoryManager, ZeroBytesAndAlignment)
{
    // The same checks run twice, against the fallback allocator in the test process and against
    // the real allocators in a child; state only labels the failure messages.
    auto check = [](const char* state)
    {
        for (MemoryLabel label : {1, 2, 5, 8, 50})
        {
            void* a = LabeledAllocate(0, 16, label, 0, "", __LINE__);
            // Both empty blocks are live at once, so they must have different addresses. That is
            // why a request for zero bytes cannot be answered with null or a shared dummy address.
            void* b = LabeledAllocate(0, 16, label, 0, "", __LINE__);
            ASSERT_TRUE(a && b);
            EXPECT_NE(a, b) << state << " label " << label;
            LabeledFree(b, label);
            LabeledFree(a, label);
            // Pairs of requested and guaranteed alignment. Anything below 16, including 0, is
            // raised to 16: a request for 4 must still give an address divisible by 16. From 16
            // up, the request itself is what counts.
            const std::pair<int32_t, uintptr_t> alignments[] = {
                {0, 16}, {1, 16}, {4, 16}, {8, 16}, {16, 16}, {32, 32}, {64, 64}, {128, 128}, {4096, 4096}};
            for (const auto& al : alignments)
            {
                void* p = LabeledAllocate(24, al.first, label, 0, "", __LINE__);
                ASSERT_NE(p, nullptr);
                EXPECT_EQ((uintptr_t)p % al.second, 0u)
                    << state << " label " << label << " align " << al.first;
                LabeledFree(p, label);
            }
        }
    };
    check("inactive");
    RunInChild(
        [&]
        {
            Activate();
            check("active");
            void* p = LabeledAllocate(0, 16, kMemDefault, 0, "", __LINE__);
            // Shows how the addresses stay distinct: the size is raised from 0 to 1 before the
            // heap sees it, and the heap reports that raised size.
            EXPECT_EQ(MemoryManager::GetAllocator(kMemDefault)->GetAllocationSize(p), 1u)
                << "one byte is allocated";
            LabeledFree(p, kMemDefault);
        });
}

TEST(MemoryManager, SizeOverflowIsReported)
{
    // The line text tells which check produced the message, so a report from the wrong entry point
    // fails even though the wording is the same. Option bit 0 lowers an overflow from error to
    // warning but does not silence it.
    struct Case
    {
        const char* what;
        uint32_t options;
        const char* line;
        LogType printer;
    };
    const Case cases[] = {
        {"allocate", 0, "Line: 1071", kLogTypeError},   {"allocate", 1, "Line: 1075", kLogTypeWarning},
        {"reallocate", 0, "Line: 1149", kLogTypeError}, {"reallocate", 1, "Line: 1153", kLogTypeWarning},
        {"zeroed", 0, "Line: 840", kLogTypeError},
    };
    auto check = [&cases](bool active)
    {
        // Used by both reallocate cases and released after the loop. This depends on a refused
        // reallocation leaving the old block valid.
        void* existing = LabeledAllocate(32, 16, kMemDefault, 0, "", __LINE__);
        for (const Case& c : cases)
        {
            ConsoleCapture capture;
            // Adding the 16 of alignment and the 65536 of headroom wraps past 64 bits: UINT64_MAX
            // - 1000 + 65552 would come out as 64551, a size any heap could serve. The check has
            // to catch this before the sum is used.
            const uint64_t huge = UINT64_MAX - 1000;
            void* p;
            // The zeroed case overflows in the multiplication instead: 2^33 * 2^33 is 2^66, which
            // is 0 in 64 bits. Without a check it would turn into an empty request and succeed.
            if (std::string(c.what) == "allocate")
                p = LabeledAllocate(huge, 16, kMemDefault, c.options, "", __LINE__);
            else if (std::string(c.what) == "reallocate")
                p = LabeledReallocate(existing, huge, 16, kMemDefault, c.options, "", __LINE__);
            else
                p = LabeledAllocateZeroed(1ull << 33, 1ull << 33, 16, kMemDefault, c.options, "", __LINE__);
            EXPECT_EQ(p, nullptr);
            // Asserted because Lines()[0] is read next.
            ASSERT_EQ(ConsoleCapture::Lines().size(), 1u)
                << c.what << " " << c.options << ": " << ConsoleCapture::All();
            const ConsoleCapture::Line& line = ConsoleCapture::Lines()[0];
            EXPECT_NE(line.text.find("Overflow in memory allocator."), std::string::npos);
            EXPECT_NE(line.text.find(c.line), std::string::npos) << line.text;
            EXPECT_EQ(line.type, c.printer) << c.what << " active " << active;
        }
        LabeledFree(existing, kMemDefault);
    };
    check(false);
    RunInChild(
        [&]
        {
            Activate();
            check(true);
            // The limit: size + 16 + 65536 just fits (the request then fails quietly), one more overflows.
            ConsoleCapture capture;
            EXPECT_EQ(LabeledAllocate(UINT64_MAX - 16 - 65536, 16, kMemDefault, 1, "", __LINE__), nullptr);
            EXPECT_EQ(ConsoleCapture::Lines().size(), 0u);
            // Option 1 silences the out-of-memory report but not the overflow warning. Both calls
            // return null, so the number of captured lines is what tells the two causes apart:
            // none for the sum that equals UINT64_MAX, one for the sum that wraps to 0.
            EXPECT_EQ(LabeledAllocate(UINT64_MAX - 16 - 65535, 16, kMemDefault, 1, "", __LINE__), nullptr);
            EXPECT_EQ(ConsoleCapture::Count("Overflow in memory allocator."), 1);
        });
}

TEST(MemoryManager, TempAllocOverflowOnTheMainThreadGoesToTempJob)
{
    RunInChild(
        []
        {
            // A 64 KiB stack, so that the 100 KiB request below cannot fit on it while the
            // 100-byte one does.
            Activate(0x10000);
            BaseAllocator* tempJob = MemoryManager::GetAllocator(kMemTempJobAlloc);
            BaseAllocator* defaultHeap = MemoryManager::GetAllocator(kMemDefault);
            void* small = LabeledAllocate(100, 16, kMemTempAlloc, 0, "", __LINE__);
            void* p = LabeledAllocate(100 * 1024, 16, kMemTempAlloc, 0, "", __LINE__);
            EXPECT_EQ(OwnerName(small), "ALLOC_TEMP_THREAD");
            EXPECT_EQ(OwnerName(p), "ALLOC_TEMP_JOB");
            // At least, not exactly, 100 KiB: the test leaves room for the job allocator to count
            // more than the requested bytes. After the release the figure must be exactly 0.
            EXPECT_GE(tempJob->GetUsedBytes(), 100u * 1024);
            LabeledFree(p, kMemTempAlloc);
            EXPECT_EQ(tempJob->GetUsedBytes(), 0u);

            // Too large for a job block as well: label 3 holds it behind the job allocator.
            const int32_t defaultCount = defaultHeap->GetAllocationCount();
            void* big = LabeledAllocate(300 * 1024, 16, kMemTempAlloc, 0, "", __LINE__);
            // The job allocator claims the address although the memory is the default heap's, as
            // the count on the next line shows. A release by address therefore goes to the job
            // allocator, which passes it on to the default heap.
            EXPECT_EQ(OwnerName(big), "ALLOC_TEMP_JOB");
            EXPECT_EQ(defaultHeap->GetAllocationCount(), defaultCount + 1);
            // Writes all 300 KiB, so a block shorter than requested has a chance to fail here.
            FillBytes(big, 300 * 1024, 1);
            LabeledFree(big, kMemTempAlloc);
            EXPECT_EQ(defaultHeap->GetAllocationCount(), defaultCount);
            LabeledFree(small, kMemTempAlloc);
            // The small block stayed on the stack while the others overflowed, and the stack still
            // empties completely.
            EXPECT_EQ(MemoryManager::GetThreadTempAllocator()->GetUsedBytes(), 0u);
        });
}

TEST(MemoryManager, TempAllocOverflowOnAWorkerGoesToLabel3)
{
    RunInChild(
        []
        {
            Activate();
            BaseAllocator* defaultHeap = MemoryManager::GetAllocator(kMemDefault);
            std::thread worker(
                [&]
                {
                    // A worker has to attach before it has a stack of its own; its 64 KiB stack is
                    // again too small for the 100 KiB request.
                    MemoryManager::AttachThread(0x10000);
                    const int32_t defaultCount = defaultHeap->GetAllocationCount(); // the stack object is one
                    void* small = LabeledAllocate(100, 16, kMemTempAlloc, 0, "", __LINE__);
                    void* p = LabeledAllocate(100 * 1024, 16, kMemTempAlloc, 0, "", __LINE__);
                    EXPECT_EQ(OwnerName(small), "ALLOC_TEMP_THREAD");
                    EXPECT_EQ(OwnerName(p), "ALLOC_DEFAULT");
                    EXPECT_EQ(defaultHeap->GetAllocationCount(), defaultCount + 1);
                    // Growing an overflowed block with label 1 keeps it on the default heap, where
                    // label 3 allocates. Only the new address may be released afterwards, and the
                    // count returns to its start.
                    void* moved = LabeledReallocate(p, 200 * 1024, 16, kMemTempAlloc, 0, "", __LINE__);
                    EXPECT_EQ(OwnerName(moved), "ALLOC_DEFAULT");
                    LabeledFree(moved, kMemTempAlloc);
                    LabeledFree(small, kMemTempAlloc);
                    EXPECT_EQ(defaultHeap->GetAllocationCount(), defaultCount);
                    MemoryManager::DetachThread();
                    // After a worker detaches, the allocator object still exists for the other
                    // threads, so the pointer is not null; only this thread's use of it has ended.
                    // Teardown is different: there the pointer itself becomes null.
                    EXPECT_FALSE(MemoryManager::GetThreadTempAllocator()->IsUsableOnThisThread());
                });
            worker.join();
            // The reserved size is summed over the stacks of all attached threads, so the worker's
            // 0x10000 must be gone once it has detached.
            EXPECT_EQ(MemoryManager::GetThreadTempAllocator()->GetReservedBytes(), 0x100000u)
                << "the main stack only";
            EXPECT_TRUE(MemoryManager::IsActive()) << "a worker's detach does not tear down";

            // A thread that never attached has no stack: label 1 is served by label 3.
            std::thread plain(
                [&]
                {
                    void* p = LabeledAllocate(64, 16, kMemTempAlloc, 0, "", __LINE__);
                    EXPECT_EQ(OwnerName(p), "ALLOC_DEFAULT");
                    LabeledFree(p, kMemTempAlloc);
                });
            const int32_t defaultCount = defaultHeap->GetAllocationCount();
            plain.join();
            EXPECT_EQ(defaultHeap->GetAllocationCount(), defaultCount);
        });
}

TEST(MemoryManager, BlocksFromBeforeActivationAreReleasedAfterIt)
{
    RunInChild(
        []
        {
            BaseAllocator* fallback = MemoryManager::GetFallbackAllocator();
            // Allocated before Activate, so all of them come from the fallback allocator whatever
            // their label. Entry i belongs to labels[i] below; keep the two arrays in step.
            void* byLabel[] = {
                LabeledAllocate(100, 16, kMemDefault, 0, "", __LINE__),
                LabeledAllocate(100, 16, kMemTempAlloc, 0, "", __LINE__),
                LabeledAllocate(100, 16, kMemNewDelete, 0, "", __LINE__),
                LabeledAllocate(100, 16, kMemBaseObject, 0, "", __LINE__),
                LabeledAllocate(100, 16, kMemTexture, 0, "", __LINE__),
            };
            const MemoryLabel labels[] = {kMemDefault, kMemTempAlloc, kMemNewDelete, kMemBaseObject,
                                          kMemTexture};
            void* moving = LabeledAllocate(80, 16, kMemDefault, 0, "", __LINE__);
            FillBytes(moving, 80, 40);
            Activate();
            // (The pool heap's ownership test answers for its whole pools, so count its blocks.)
            for (int i = 0; i < 5; ++i)
            {
                // Ownership has to be found by address here: after activation the label alone
                // would lead to a different allocator, which never made the block.
                ASSERT_EQ(OwnerName(byLabel[i]), "ALLOC_FALLBACK") << labels[i];
                const int32_t count = fallback->GetAllocationCount();
                LabeledFree(byLabel[i], labels[i]);
                EXPECT_EQ(fallback->GetAllocationCount(), count - 1) << labels[i];
            }
            // The child releases its own copy of the static block. The parent's copy stays
            // allocated, so the test that looks at it before activation works in any order.
            ASSERT_TRUE(fallback->Contains(g_StaticBlock));
            int32_t count = fallback->GetAllocationCount();
            LabeledFree(g_StaticBlock, kMemDefault);
            EXPECT_EQ(fallback->GetAllocationCount(), count - 1);

            count = fallback->GetAllocationCount();
            // The label now belongs to the default heap, so growing the block moves it: a new
            // block there, the 80 old bytes copied, and the old block given back to the fallback
            // allocator, whose count drops by one.
            void* moved = LabeledReallocate(moving, 200, 16, kMemDefault, 0, "", __LINE__);
            EXPECT_EQ(fallback->GetAllocationCount(), count - 1);
            EXPECT_EQ(OwnerName(moved), "ALLOC_DEFAULT");
            EXPECT_TRUE(HasBytePattern(moved, 80, 40));
            LabeledFree(moved, kMemDefault);
        });
}

TEST(MemoryManager, ReallocateMovesBetweenAllocatorsCopyingTheSmallerSize)
{
    RunInChild(
        []
        {
            Activate();
            BaseAllocator* gameObjects = MemoryManager::GetAllocator(kMemBaseObject);
            void* p = LabeledAllocate(64, 16, kMemBaseObject, 0, "", __LINE__);
            FillBytes(p, 64, 9);
            // Shrinks and moves at once. Copying the old 64 bytes would write past the new 32-byte
            // block, so only 32 are copied and checked.
            void* q = LabeledReallocate(p, 32, 16, kMemDefault, 0, "", __LINE__);
            EXPECT_EQ(OwnerName(q), "ALLOC_DEFAULT");
            EXPECT_TRUE(HasBytePattern(q, 32, 9));
            EXPECT_EQ(gameObjects->GetAllocationCount(), 0) << "the old block was released by its owner";
            // Now the old size is the smaller one: 32 bytes are copied into 4000, and reading 4000
            // from the old block would overrun it. The new alignment of 64 applies to the new
            // block although the old one had 16.
            void* r = LabeledReallocate(q, 4000, 64, kMemBaseObject, 0, "", __LINE__);
            EXPECT_EQ(OwnerName(r), "ALLOC_GAMEOBJECT");
            EXPECT_EQ((uintptr_t)r % 64, 0u);
            EXPECT_TRUE(HasBytePattern(r, 32, 9));
            EXPECT_EQ(gameObjects->GetAllocationSize(r), 4000u);

            // Labels of one allocator reallocate in it.
            void* g = LabeledAllocate(100, 16, kMemVertexData, 0, "", __LINE__);
            FillBytes(g, 100, 2);
            // Vertex data and texture labels share the graphics allocator, so a changed label does
            // not force a move to another allocator. From here on only g2 is valid.
            void* g2 = LabeledReallocate(g, 1000, 16, kMemTexture, 0, "", __LINE__);
            EXPECT_EQ(OwnerName(g2), "ALLOC_GFX");
            EXPECT_TRUE(HasBytePattern(g2, 100, 2));

            // A stack block moved to a heap label.
            void* t = LabeledAllocate(48, 16, kMemTempAlloc, 0, "", __LINE__);
            FillBytes(t, 48, 5);
            void* h = LabeledReallocate(t, 96, 16, kMemDefault, 0, "", __LINE__);
            EXPECT_EQ(OwnerName(h), "ALLOC_DEFAULT");
            EXPECT_TRUE(HasBytePattern(h, 48, 5));
            // The move also released the stack block; otherwise its 48 bytes would remain counted.
            EXPECT_EQ(MemoryManager::GetThreadTempAllocator()->GetUsedBytes(), 0u);

            // Label 1 falls back to label 3, which keeps its own blocks; a block of another heap
            // reallocated with label 1 moves onto the stack.
            void* onDefault = LabeledAllocate(40, 16, kMemDefault, 0, "", __LINE__);
            void* stillDefault = LabeledReallocate(onDefault, 80, 16, kMemTempAlloc, 0, "", __LINE__);
            EXPECT_EQ(OwnerName(stillDefault), "ALLOC_DEFAULT");
            LabeledFree(stillDefault, kMemTempAlloc);
            void* onHeap = LabeledAllocate(40, 16, kMemBaseObject, 0, "", __LINE__);
            FillBytes(onHeap, 40, 6);
            void* onStack = LabeledReallocate(onHeap, 80, 16, kMemTempAlloc, 0, "", __LINE__);
            EXPECT_EQ(OwnerName(onStack), "ALLOC_TEMP_THREAD");
            EXPECT_TRUE(HasBytePattern(onStack, 40, 6));
            // Looks only at the address, not at the memory behind it: once the block has moved,
            // its old heap no longer claims it.
            EXPECT_FALSE(MemoryManager::GetAllocator(kMemBaseObject)->Contains(onHeap));
            LabeledFree(onStack, kMemTempAlloc);

            // A null block makes a reallocation a plain allocation, and a size of 0 makes it a
            // release that returns null. So fresh is already gone after the next call that takes
            // it and must not be released again.
            void* fresh = LabeledReallocate(nullptr, 10, 16, kMemDefault, 0, "", __LINE__);
            EXPECT_EQ(OwnerName(fresh), "ALLOC_DEFAULT");
            EXPECT_EQ(LabeledReallocate(fresh, 0, 16, kMemDefault, 0, "", __LINE__), nullptr);
            LabeledFree(h, kMemDefault);
            LabeledFree(g2, kMemTexture);
            LabeledFree(r, kMemBaseObject);
            EXPECT_EQ(gameObjects->GetAllocationCount(), 0);
        });
}

TEST(MemoryManager, FreeingWithTheWrongLabelFindsTheOwner)
{
    RunInChild(
        []
        {
            Activate();
            void* p = LabeledAllocate(64, 16, kMemBaseObject, 0, "", __LINE__);
            // The label points at the default heap, but the count of the game object allocator has
            // to fall to 0, which shows that the release was passed on to the real owner.
            LabeledFree(p, kMemDefault);
            EXPECT_EQ(MemoryManager::GetAllocator(kMemBaseObject)->GetAllocationCount(), 0);
            void* n = LabeledAllocate(64, 16, kMemNewDelete, 0, "", __LINE__);
            EXPECT_EQ(OwnerName(n), "IOS new_delete");
            LabeledFree(n, kMemTexture);
            void* t = LabeledAllocate(64, 16, kMemDefault, 0, "", __LINE__);
            LabeledFree(t, kMemTempAlloc); // not a stack block: label 3 releases it
            EXPECT_FALSE(MemoryManager::GetAllocator(kMemDefault)->Contains(t));
            // A custom label without an allocator is served and released like the default label.
            BaseAllocator* defaultHeap = MemoryManager::GetAllocator(kMemDefault);
            // 300 lies in the custom range and has no allocator assigned, so both the allocation
            // and the release fall back to the default heap.
            void* c = LabeledAllocate(64, 16, 300, 0, "", __LINE__);
            EXPECT_EQ(OwnerName(c), "ALLOC_DEFAULT");
            LabeledFree(c, 300);
            EXPECT_FALSE(defaultHeap->Contains(c));
        });
}

// A second release of a default-heap page block is refused by the heap; no other allocator owns it
// and the C library never made it, so it is reported and nothing else happens (handing it to free()
// would stop the process). A resize of it is refused the same way. Builds whose default heap has no
// size-class pages (AddressSanitizer keeps every block a C-library block and reports a second release
// itself) have no such block, so the test is part of the other builds only.
#if !defined(__SANITIZE_ADDRESS__) && !TORVO_HAS_ADDRESS_SANITIZER
static_assert(TorvoDefaultAllocator<LowLevelAllocator>::kUsePages);
TEST(MemoryManager, SecondReleaseOfAPageBlockIsReported)
{
    RunInChild(
        []
        {
            Activate();
            BaseAllocator* heap = MemoryManager::GetAllocator(kMemDefault);
            const int32_t count = heap->GetAllocationCount();
            const uint64_t used = heap->GetUsedBytes();
            // Stays live next to the block released repeatedly and has the same size. If a refused
            // release changed anything in the heap, the count or the used bytes of this block
            // would be off below.
            void* keep = LabeledAllocate(64, 16, kMemDefault, 0, "", __LINE__);
            void* p = LabeledAllocate(64, 16, kMemDefault, 0, "", __LINE__);
            LabeledFree(p, kMemDefault);
            ConsoleCapture capture;
            // Each label starts the search at a different allocator, and all three must end in the
            // same report. With the reallocation after them, that makes the four messages
            // expected.
            const MemoryLabel labels[] = {kMemDefault, kMemBaseObject, kMemNewDelete};
            for (MemoryLabel label : labels)
                LabeledFree(p, label);
            EXPECT_EQ(LabeledReallocate(p, 200, 16, kMemDefault, 0, "", __LINE__), nullptr);
            EXPECT_EQ(ConsoleCapture::Count("Invalid memory pointer was detected in LabeledFree!"), 4);
            EXPECT_EQ(heap->GetAllocationCount(), count + 1) << "the live block is still counted";
            // The heap counts requested bytes: only the 64 of the kept block are added to the
            // figure at the start.
            EXPECT_EQ(heap->GetUsedBytes(), used + 64);
            LabeledFree(keep, kMemDefault);
            EXPECT_EQ(heap->GetAllocationCount(), count);
        });
}

// The labelled entry points take most small blocks straight from the thread's pages and put them straight
// back. Under random replacement over every size class (pages filling, emptying and changing lists on
// either side), the heap's counters follow each step exactly, the peak is the highest live total (one
// thread allocates), every block keeps its bytes, and an address inside a live block or a released one is
// reported and changes nothing.
TEST(MemoryManager, LabelledRandomReplacementKeepsTheHeapsCountersExact)
{
    RunInChild(
        []
        {
            Activate();
            BaseAllocator* heap = MemoryManager::GetAllocator(kMemDefault);
            // The heap is not empty after activation, so everything is measured against these
            // starting values. Nothing else in the loop may allocate from this heap, or the exact
            // comparisons fail.
            const int32_t count0 = heap->GetAllocationCount();
            const uint64_t used0 = heap->GetUsedBytes();
            const uint64_t peak0 = heap->GetPeakUsedBytes();
            // A null block marks an empty slot. The fill byte is remembered so that the contents
            // can be checked when the slot is next chosen, possibly thousands of steps later.
            struct Live
            {
                uint8_t* block;
                size_t size;
                uint8_t fill;
            };
            std::vector<Live> live(600, Live{nullptr, 0, 0});
            // The fixed start value makes every run the same, so a step number in a failure
            // message can be reproduced. It must not be 0, because the shifts and exclusive-ors
            // below would then give 0 forever.
            uint32_t random = 0x2545F491u;
            auto next = [&random]
            {
                random ^= random << 13;
                random ^= random >> 17;
                random ^= random << 5;
                return random;
            };
            // The test's own model of the heap: used and count follow each release and allocation,
            // and highest records the largest total seen.
            uint64_t used = used0, highest = used0;
            int32_t count = count0;
            for (int step = 0; step < 40000; ++step)
            {
                // One step picks a slot, releases what it holds and fills it again, so at most 600
                // blocks are live while sizes and release order stay random.
                Live& slot = live[next() % live.size()];
                if (slot.block != nullptr)
                {
                    // Samples every 61st byte instead of all, which keeps 40000 steps quick; byte
                    // 0 is always among them. It has to run before the release, after which the
                    // block may not be read.
                    for (size_t i = 0; i < slot.size; i += 61)
                        ASSERT_EQ(slot.block[i], slot.fill) << "step " << step;
                    if (step % 997 == 0)
                    {
                        ConsoleCapture capture;
                        LabeledFree(slot.block + 16, kMemDefault); // inside a live block
                        EXPECT_EQ(
                            ConsoleCapture::Count("Invalid memory pointer was detected in LabeledFree!"), 1);
                    }
                    LabeledFree(slot.block, kMemDefault);
                    // The second release comes before the new allocation below, which could be
                    // given the same address and would make the release a valid one.
                    if (step % 1009 == 0)
                    {
                        ConsoleCapture capture;
                        LabeledFree(slot.block, kMemDefault); // released already
                        EXPECT_EQ(
                            ConsoleCapture::Count("Invalid memory pointer was detected in LabeledFree!"), 1);
                    }
                    // Only the one proper release is subtracted. The refused ones must leave the
                    // heap's counters alone, which the comparison at the end of the step would
                    // reveal.
                    used -= slot.size;
                    --count;
                    slot.block = nullptr;
                }
                // Mostly one of the 40 classes up to 16 KiB, now and then a block past them.
                const size_t size = step % 211 == 0 ? 20000 + next() % 5000 : 1 + next() % (16384 - 8);
                slot.block = (uint8_t*)LabeledAllocate(size, 16, kMemDefault, 0, "", __LINE__);
                ASSERT_NE(slot.block, nullptr);
                ASSERT_EQ((uintptr_t)slot.block % 16, 0u);
                slot.size = size;
                // The fill changes from step to step, so a write that strays from one block into
                // another is likely to be seen: step 1 gives 8, step 2 gives 15.
                slot.fill = (uint8_t)(step * 7 + 1);
                std::memset(slot.block, slot.fill, size);
                used += size;
                ++count;
                // Taken after an allocation because the total can rise only there. The old block
                // of the slot is already released, so the two sizes are never counted together.
                highest = std::max(highest, used);
                ASSERT_EQ(heap->GetUsedBytes(), used) << "step " << step;
                ASSERT_EQ(heap->GetAllocationCount(), count) << "step " << step;
            }
            // Activation may already have pushed the peak higher than this loop does, so the
            // larger of the two values is expected.
            EXPECT_EQ(heap->GetPeakUsedBytes(), std::max(peak0, highest));
            for (Live& slot : live)
                if (slot.block != nullptr)
                    LabeledFree(slot.block, kMemDefault);
            EXPECT_EQ(heap->GetUsedBytes(), used0);
            EXPECT_EQ(heap->GetAllocationCount(), count0);
        });
}
#endif

TEST(MemoryManager, TeardownFallsBackAndIgnoresOldBlocks)
{
    RunInChild(
        []
        {
            Activate();
            // These two blocks are deliberately still live when the manager goes down; the job
            // block is released before it.
            void* heap = LabeledAllocate(100, 16, kMemDefault, 0, "", __LINE__);
            void* newDelete = LabeledAllocate(100, 16, kMemNewDelete, 0, "", __LINE__);
            void* job = LabeledAllocate(100, 16, kMemTempJobAlloc, 0, "", __LINE__);
            LabeledFree(job, kMemTempJobAlloc);
            MemoryManager::EndFrame(true);
            // The thread that activated the manager detaches, which destroys the allocators.
            // IsInitialized stays true while IsActive turns false, and that pair tells "torn down"
            // from "not yet started".
            MemoryManager::DetachThread();
            EXPECT_FALSE(MemoryManager::IsActive());
            EXPECT_TRUE(MemoryManager::IsInitialized());
            EXPECT_EQ(MemoryManager::GetAllocatorCount(), 0);
            EXPECT_EQ(MemoryManager::GetThreadTempAllocator(), nullptr);
            BaseAllocator* fallback = MemoryManager::GetFallbackAllocator();
            // Labels that had separate allocators now all resolve to the fallback allocator, as
            // before activation.
            for (MemoryLabel label : {1, 2, 5, 8, 50})
                EXPECT_EQ(MemoryManager::GetAllocator(label), fallback);
            // Blocks of the destroyed allocators are ignored.
            LabeledFree(heap, kMemDefault);
            // The memory behind both addresses went away with its allocator, so the test passes
            // them to LabeledFree but never reads them.
            LabeledFree(newDelete, kMemNewDelete);
            // Allocation still works, also for label 1.
            for (MemoryLabel label : {1, 2, 5, 8})
            {
                void* p = LabeledAllocate(64, 16, label, 0, "", __LINE__);
                EXPECT_TRUE(fallback->Contains(p)) << label;
                // Growing the block must also work after teardown and must stay within the
                // fallback allocator, even for the stack label.
                p = LabeledReallocate(p, 640, 16, label, 0, "", __LINE__);
                EXPECT_TRUE(fallback->Contains(p)) << label;
                LabeledFree(p, label);
            }
            // Never reactivated.
            Activate();
            EXPECT_FALSE(MemoryManager::IsActive());
            // A thread may start and end after teardown. Attaching and detaching it must simply
            // return, without bringing back or touching the destroyed allocators.
            std::thread late(
                []
                {
                    MemoryManager::AttachThread(0x10000);
                    MemoryManager::DetachThread();
                });
            late.join();
        });
}

TEST(MemoryManager, OutOfMemoryReport)
{
    RunInChild(
        []
        {
            Activate();
            ConsoleCapture capture;
            EXPECT_EQ(LabeledAllocate(kUnobtainable, 4, kMemDefault, 0, "MyFile.cpp", 77), nullptr);
            const std::string expectedStart =
                "Could not allocate memory: System out of memory!\n"
                "Trying to allocate: 70368744177664B with 16 alignment. MemoryLabel: Default\n"
                "Allocation happend at: Line:77 in MyFile.cpp\n"
                "Memory overview\n\n"
                "[ ALLOC_DEFAULT ] used: ";
            const std::vector<ConsoleCapture::Line>& lines = ConsoleCapture::Lines();
            ASSERT_EQ(lines.size(), 2u) << ConsoleCapture::All();
            EXPECT_EQ(lines[0].type, kLogTypeConsole);
            // rfind with position 0 can match only at the very start, so this is a prefix test.
            // The figures that follow vary and are left out.
            EXPECT_EQ(lines[0].text.rfind(expectedStart, 0), 0u) << lines[0].text;
            EXPECT_NE(lines[0].text.find("[ ALLOC_TEMP_THREAD ] used: "), std::string::npos);
            // The order matters: first the plain console text, then the error report, which begins
            // with that same text and adds its own line number.
            EXPECT_EQ(lines[1].type, kLogTypeError);
            EXPECT_EQ(lines[1].text.rfind(lines[0].text, 0), 0u) << "the report carries the same text";
            EXPECT_NE(lines[1].text.find("Line: 1029"), std::string::npos);

            // Option bit 0: null without a report.
            ConsoleCapture::Clear();
            EXPECT_EQ(LabeledAllocate(kUnobtainable, 16, kMemDefault, 1, "", 1), nullptr);
            EXPECT_EQ(LabeledReallocate(nullptr, kUnobtainable, 16, kMemGeometry, 1, "", 1), nullptr);
            EXPECT_EQ(ConsoleCapture::Lines().size(), 0u);

            // Custom labels are named "Custom"; a failed reallocation keeps the block.
            void* p = LabeledAllocate(16, 16, kMemDefault, 0, "", 1);
            std::memset(p, 3, 16);
            EXPECT_EQ(LabeledReallocate(p, kUnobtainable, 16, kMemDefault, 0, "", 5), nullptr);
            // The last of the 16 bytes still holds its value, so the failed reallocation neither
            // released nor overwrote the block, and the caller still has to free it.
            EXPECT_EQ(((unsigned char*)p)[15], 3);
            EXPECT_EQ(LabeledAllocate(kUnobtainable, 16, 400, 0, "", 1), nullptr);
            EXPECT_NE(ConsoleCapture::All().find("MemoryLabel: Custom\n"), std::string::npos);
            LabeledFree(p, kMemDefault);
        });
}

namespace
{
int g_HookCalls = 0;
bool AllocatingHook(LogType, const char*, va_list)
{
    // Counts every message that reaches the hook, those of nested failures included, which is how
    // the test would notice a report inside a report.
    ++g_HookCalls;
    // A report made while reporting: must not recurse.
    void* p = LabeledAllocate(kUnobtainable, 16, kMemDefault, 0, "", 1);
    EXPECT_EQ(p, nullptr);
    return false;
}
} // namespace

TEST(MemoryManager, OutOfMemoryReportDoesNotReenter)
{
    RunInChild(
        []
        {
            Activate();
            SetConsoleHook(&AllocatingHook);
            // The hook runs twice, and each time its own allocation fails too. These inner
            // failures must return null silently; if they reported, the hook would call itself
            // without end.
            EXPECT_EQ(LabeledAllocate(kUnobtainable, 16, kMemDefault, 0, "", 1), nullptr);
            SetConsoleHook(nullptr);
            EXPECT_EQ(g_HookCalls, 2) << "one console text and one report";
            // The guard is released afterwards: the next failure reports again.
            ConsoleCapture capture;
            EXPECT_EQ(LabeledAllocate(kUnobtainable, 16, kMemDefault, 0, "", 1), nullptr);
            // One failure gives two lines, both containing this sentence, so 2 means a single
            // complete report.
            EXPECT_EQ(ConsoleCapture::Count("Could not allocate memory: System out of memory!"), 2);
        });
}

TEST(MemoryManager, EndFrameGrowsTheThreadStacks)
{
    RunInChild(
        []
        {
            Activate(0x10000);
            BaseAllocator* threadTemp = MemoryManager::GetThreadTempAllocator();
            void* p = LabeledAllocate(100 * 1024, 16, kMemTempAlloc, 0, "", __LINE__);
            LabeledFree(p, kMemTempAlloc);
            // The overflow alone does not enlarge the stack; within the frame it is only recorded,
            // and the growth waits for EndFrame, when no stack block is live in this test.
            EXPECT_EQ(threadTemp->GetReservedBytes(), 0x10000u);
            MemoryManager::EndFrame(false);
            EXPECT_EQ(threadTemp->GetReservedBytes(), 0x40000u) << "64 KiB + 100 KiB -> 256 KiB";

            std::thread worker(
                [&]
                {
                    // The same rule with other numbers: a 32 KiB stack and a 36 KiB request add up
                    // to 68 KiB, which is rounded up to 128 KiB, or 0x20000.
                    MemoryManager::AttachThread(0x8000);
                    void* q = LabeledAllocate(0x9000, 16, kMemTempAlloc, 0, "", __LINE__);
                    LabeledFree(q, kMemTempAlloc);
                    MemoryManager::EndFrameOfThisThread();
                    // The figure covers both stacks: the main thread's 0x40000, unchanged by the
                    // worker's frame end, plus the worker's 0x20000. Once the worker detaches,
                    // only the first part remains.
                    EXPECT_EQ(threadTemp->GetReservedBytes(), 0x40000u + 0x20000u);
                    MemoryManager::DetachThread();
                });
            worker.join();
            EXPECT_EQ(threadTemp->GetReservedBytes(), 0x40000u);
        });
}

TEST(MemoryManager, MemoryOverviewLines)
{
    RunInChild(
        []
        {
            Activate();
            char text[4096] = "prefix\n";
            // Appends behind the text already in the buffer and returns the length of the whole
            // string, prefix included, not just of the part it added.
            size_t length = MemoryManager::AppendMemoryOverview(text, sizeof(text));
            EXPECT_EQ(length, strlen(text));
            std::string overview(text);
            ASSERT_EQ(overview.rfind("prefix\nMemory overview\n\n", 0), 0u);
            // Each line ends with a space after the last B. The match covers the whole line, so
            // dropping that space fails the test.
            std::regex line(R"(\[ ([A-Za-z_ ]+) \] used: \d+B \| peak: \d+B \| reserved: \d+B )");
            std::vector<std::string> names;
            std::string rest = overview.substr(strlen("prefix\nMemory overview\n\n"));
            size_t start = 0;
            while (start < rest.size())
            {
                size_t end = rest.find('\n', start);
                // This must stop the test: with npos, end + 1 would be 0, and the loop would start
                // over from the beginning forever.
                ASSERT_NE(end, std::string::npos);
                std::smatch match;
                // A named string, not a temporary, because the match result points into its
                // characters; the name is copied out before the string goes out of scope.
                std::string one = rest.substr(start, end - start);
                ASSERT_TRUE(std::regex_match(one, match, line)) << one;
                names.push_back(match[1]);
                start = end + 1;
            }
            const std::vector<std::string> expected = {"ALLOC_DEFAULT",    "ALLOC_TEMP_JOB", "IOS new_delete",
                                                       "ALLOC_GAMEOBJECT", "ALLOC_GFX",      "ALLOC_PROFILER",
                                                       "ALLOC_TEMP_THREAD"};
            EXPECT_EQ(names, expected);

            char small[20] = "";
            // The text is cut to the 20-byte buffer: 19 characters and the terminator. The result
            // is the length actually stored, not the length that a full overview would need.
            EXPECT_EQ(MemoryManager::AppendMemoryOverview(small, sizeof(small)), 19u);
            EXPECT_STREQ(small, "Memory overview\n\n[ ");
        });
}

TEST(MemoryManager, ThreadsAllocateConcurrently)
{
    RunInChild(
        []
        {
            Activate();
            // Counts are taken after activation and compared at the end, so whatever the
            // allocators hold by then does not matter.
            std::vector<int32_t> before;
            for (int i = 0; i < MemoryManager::GetAllocatorCount(); ++i)
                before.push_back(MemoryManager::GetRegisteredAllocator(i)->GetAllocationCount());
            const MemoryLabel labels[] = {kMemTempAlloc, kMemTempJobAlloc, kMemDefault,
                                          kMemNewDelete, kMemBaseObject,   kMemTexture};
            std::atomic<int> errors{0};
            std::vector<std::thread> threads;
            // Job memory handed from one thread to the next.
            std::atomic<void*> handoff[4] = {};
            for (int t = 0; t < 4; ++t)
            {
                threads.emplace_back(
                    [&, t]
                    {
                        // Only 16 KiB of stack per thread, while up to 24 blocks of up to 3000
                        // bytes can be live, so label 1 keeps overflowing to label 3 and both
                        // routes run concurrently.
                        MemoryManager::AttachThread(0x4000);
                        // A fixed seed per thread gives each one the same sequence of operations
                        // on every run; only the interleaving of the threads differs.
                        std::mt19937 rng(t + 7);
                        std::vector<std::pair<void*, MemoryLabel>> live;
                        for (int i = 0; i < 4000; ++i)
                        {
                            // Allocates on about half the steps while fewer than 24 blocks are
                            // live, and otherwise releases one. At 24 it can only release, which
                            // bounds the memory in use.
                            if (live.size() < 24 && rng() % 2)
                            {
                                MemoryLabel label = labels[rng() % 6];
                                size_t size = 1 + rng() % 3000;
                                void* p = LabeledAllocate(size, 16, label, 0, "", __LINE__);
                                if (!p)
                                {
                                    ++errors;
                                    continue;
                                }
                                std::memset(p, t, size);
                                if (label != kMemTempAlloc && rng() % 4 == 0)
                                    p = LabeledReallocate(p, size * 2, 16, label, 0, "", __LINE__);
                                live.push_back({p, label});
                            }
                            else if (!live.empty())
                            {
                                // A random entry, so blocks of the thread's stack are also
                                // released out of order and not just from the top.
                                size_t k = rng() % live.size();
                                LabeledFree(live[k].first, live[k].second);
                                live.erase(live.begin() + (long)k);
                            }
                            if (i % 50 == 0)
                            {
                                void* mine = LabeledAllocate(256, 16, kMemTempJobAlloc, 0, "", __LINE__);
                                // exchange takes the pointer and empties the slot in one atomic
                                // step, so whichever thread receives the pointer is its only owner
                                // and the block is released once. Here a thread frees job memory
                                // that its neighbour allocated.
                                if (void* theirs = handoff[(t + 1) % 4].exchange(nullptr))
                                    LabeledFree(theirs, kMemTempJobAlloc);
                                // If the neighbour did not collect the previous block, this thread
                                // gets it back and releases it itself, so nothing is lost when a
                                // slot is overwritten.
                                if (void* old = handoff[t].exchange(mine))
                                    LabeledFree(old, kMemTempJobAlloc);
                            }
                        }
                        // Must finish before DetachThread, since blocks with label 1 may lie on
                        // the stack that goes away with the thread.
                        while (!live.empty())
                        {
                            LabeledFree(live.back().first, live.back().second);
                            live.pop_back();
                        }
                        MemoryManager::DetachThread();
                    });
            }
            for (std::thread& t : threads)
                t.join();
            // Runs after the joins, when no thread touches the slots any more. A slot may have
            // been emptied already, so this also passes null to LabeledFree.
            for (auto& h : handoff)
                LabeledFree(h.exchange(nullptr), kMemTempJobAlloc);
            EXPECT_EQ(errors.load(), 0);
            for (int i = 0; i < MemoryManager::GetAllocatorCount(); ++i)
            {
                BaseAllocator* a = MemoryManager::GetRegisteredAllocator(i);
                if (std::string(a->GetName()) != "IOS new_delete" &&
                    std::string(a->GetName()) != "ALLOC_DEFAULT")
                {
                    // The two excluded heaps also serve allocations that are not this test's own,
                    // so their counts need not return to the starting values.
                    EXPECT_EQ(a->GetAllocationCount(), before[i]) << a->GetName();
                }
            }
            EXPECT_EQ(MemoryManager::GetAllocator(kMemTempJobAlloc)->GetUsedBytes(), 0u);
        });
}

namespace
{
// Forks repeatedly while another thread allocates and releases with the given labels; every child
// must be able to allocate (no lock of the parent's other thread is left taken in it).
void ForkWhileAnotherThreadAllocates(std::vector<MemoryLabel> labels)
{
    std::atomic<bool> stop{false};
    std::thread churn(
        [&]
        {
            MemoryManager::AttachThread(0x4000);
            size_t i = 0;
            while (!stop.load())
            {
                // Rotates through the labels, with sizes from 64 to 575 bytes, so the forks below
                // land at many different points inside the allocators.
                MemoryLabel label = labels[i++ % labels.size()];
                void* p = LabeledAllocate(64 + i % 512, 16, label, 0, "", __LINE__);
                LabeledFree(p, label);
            }
            MemoryManager::DetachThread();
        });
    int hung = 0;
    for (int n = 0; n < 100 && hung == 0; ++n)
    {
        pid_t pid = fork();
        // Only the forking thread exists in the child. A lock that the other thread held at that
        // moment would have no one left to release it, and the child would block for ever in one
        // of these allocations.
        if (pid == 0)
        {
            for (MemoryLabel label : labels)
                LabeledFree(LabeledAllocate(100, 16, label, 0, "", __LINE__), label);
            // _exit ends the child at once, without running static destructors or flushing output
            // buffers copied from the parent, and keeps it from continuing with the test.
            _exit(0);
        }
        int status = 0;
        int waited = 0;
        // Polls instead of blocking, because a child stuck on a lock never exits. With WNOHANG the
        // result is 0 while the child still runs; 10000 sleeps of 1 ms give the limit of about 10
        // seconds.
        while (waitpid(pid, &status, WNOHANG) == 0)
        {
            if (++waited > 10000) // 10 s
            {
                kill(pid, SIGKILL);
                // The killed child is collected with a blocking wait, so it does not remain as a
                // zombie. The outer loop then ends, as one hang is enough to fail.
                waitpid(pid, &status, 0);
                ++hung;
                break;
            }
            usleep(1000);
        }
    }
    // The other thread is stopped and joined before the check, also after a hang; a std::thread
    // destroyed while joinable would end the process.
    stop = true;
    churn.join();
    EXPECT_EQ(hung, 0) << "a child could not allocate after fork()";
}
} // namespace

TEST(MemoryManager, ForkWhileAnotherThreadAllocates)
{
    // The first round runs without a call to Activate, the second in a child after one, with the
    // job and game object labels added, so that more allocators and their locks are exercised.
    ForkWhileAnotherThreadAllocates({kMemDefault, kMemTempAlloc, kMemNewDelete});
    RunInChild(
        []
        {
            Activate();
            ForkWhileAnotherThreadAllocates({kMemDefault, kMemTempAlloc, kMemTempJobAlloc, kMemBaseObject});
        });
}

#if defined(TORVO_TEST_NEW_DELETE_REPLACED)
// An alignment above the default of operator new makes the compiler choose the overloads that take
// an alignment, so new and delete on this type test that pair.
struct alignas(64) Aligned64
{
    char bytes[64];
};

TEST(MemoryManager, NewAndDeleteUseLabel8)
{
    void* early = ::operator new(0);
    EXPECT_TRUE(MemoryManager::GetFallbackAllocator()->Contains(early)) << "before activation";
    ::operator delete(early);
    RunInChild(
        []
        {
            Activate();
            BaseAllocator* newDelete = MemoryManager::GetAllocator(kMemNewDelete);
            void* p = ::operator new(0);
            EXPECT_EQ(OwnerName(p), "IOS new_delete");
            EXPECT_EQ(newDelete->GetAllocationSize(p), 4u) << "size 0 becomes 4";
            ::operator delete(p);
            void* q = ::operator new(0, std::nothrow);
            EXPECT_EQ(newDelete->GetAllocationSize(q), 1u) << "the no-throw form keeps size 0 (1 byte)";
            ::operator delete(q, std::nothrow);
            char* array = new char[10];
            EXPECT_EQ(OwnerName(array), "IOS new_delete");
            delete[] array;
            Aligned64* aligned = new Aligned64;
            EXPECT_EQ((uintptr_t)aligned % 64, 0u);
            EXPECT_EQ(OwnerName(aligned), "IOS new_delete");
            delete aligned;
            // 1000 characters do not fit inside the string object, so the text needs a heap block.
            // It shows that allocations made by the standard library arrive at the same label.
            std::string text(1000, 'x');
            EXPECT_EQ(OwnerName(text.data()), "IOS new_delete");

            ConsoleCapture capture;
            EXPECT_EQ(::operator new((size_t)kUnobtainable, std::nothrow), nullptr);
            EXPECT_NE(ConsoleCapture::All().find(
                          "MemoryLabel: NewDelete\nAllocation happend at: Line:0 in Overloaded New\n"),
                      std::string::npos);
        });
}
#endif
