// The GI kit's base types: GUID order (first word first, unsigned), the allocator's alignment and counts,
// and the error channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gikit/GeoCore.h"

TEST(GeoCore, GuidsCompareFirstWordFirstUnsigned)
{
    // Read as signed, the all-ones first word would sort first instead of last. {0, ~0} before {1,
    // 1} shows that the second word only breaks ties.
    std::vector<Geo::GeoGuid> guids = {{2, 0}, {1, 5}, {~0ull, 0}, {1, 1}, {0, ~0ull}};
    std::sort(guids.begin(), guids.end());
    const std::vector<Geo::GeoGuid> sorted = {{0, ~0ull}, {1, 1}, {1, 5}, {2, 0}, {~0ull, 0}};
    EXPECT_EQ(guids, sorted);
    EXPECT_NE((Geo::GeoGuid{1, 2}), (Geo::GeoGuid{2, 1}));
}

TEST(GeoCore, TheAllocatorAlignsAndCountsWhatItHolds)
{
    Geo::AnsiAllocator counted;
    Geo::SetAllocator(&counted);
    // A size of zero allocates nothing, so the live count below is 2, not 3.
    EXPECT_EQ(Geo::GeoAlignedMalloc(0, 16), nullptr);
    void* a = Geo::GeoAlignedMalloc(3, 16);
    void* b = Geo::GeoAlignedMalloc(100, 3); // rounded up to a power of two
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    // The alignment of 3 was rounded up to 4.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 4, 0u);
    EXPECT_EQ(counted.GetLiveAllocationCount(), 2);
    Geo::GeoAlignedFree(a);
    Geo::GeoAlignedFree(b);
    Geo::GeoAlignedFree(nullptr);
    EXPECT_EQ(counted.GetLiveAllocationCount(), 0);
    // Rounding this size up to 16 would wrap past zero; the call must fail instead of returning a
    // tiny block.
    EXPECT_EQ(Geo::GeoAlignedMalloc(SIZE_MAX - 4, 16), nullptr) << "a size that overflows when rounded";
    EXPECT_EQ(counted.GetLiveAllocationCount(), 0);
    // Uninstalled while the local allocator still exists, so that nothing allocates through it
    // after the test.
    Geo::SetAllocator(nullptr);
    EXPECT_EQ(&Geo::GetAllocator() == &counted, false);
}

namespace
{
std::string g_LastError;
void KeepError(const char* message)
{
    // Copied, as the test reads the text only after the call that reported it has returned.
    g_LastError = message;
}
} // namespace

TEST(GeoCore, ErrorsGoToTheInstalledSink)
{
    Geo::SetErrorSink(&KeepError);
    Geo::GeoError("%s failed : %s", "ReadRadSystemCore", "corrupt data");
    Geo::SetErrorSink(nullptr);
    EXPECT_EQ(g_LastError, "ReadRadSystemCore failed : corrupt data");
}
