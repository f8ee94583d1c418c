// Depth and replacement passes: the sort key, the introsort against std::sort, the replacement order and
// the slice split.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/gfx/GfxDevice.h"
#include "engine/renderloops/DepthPass.h"

// Checks the parts of the depth and replacement passes one at a time, without drawing anything:
// the packed key, the two sorts, the slice split, the replacement lookups and the scope that
// restores a device flag. Most tests compare a table of inputs with results worked out by hand,
// while the introsort is held against the standard library. The tests share no state of their own;
// the last one installs a global device and takes it away again.
TEST(DepthPassKey, FieldsLandInTheirBits)
{
    struct Case
    {
        const char* name;
        int32_t subShader;
        uint32_t bucket;
        float depth;
        int32_t materialID;
        uint32_t mesh;
        int32_t slot;
        uint64_t key;
    };
    // Each row sets one field and leaves the others at zero, so bits that spill into a
    // neighbouring field show up. Oversized inputs check the masking: slot 0x13 keeps its low four
    // bits, 3. Depth 1.0 is 0x3F800000 as a float, and shifted right by 22 it leaves 0xFE, which
    // lands from bit 41 up.
    const Case cases[] = {
        {"sub-shader 31 in bits 59-63", 31, 0, 0.0f, 0, 0, 0, 0xF800000000000000ull},
        {"bucket 255 in bits 51-58", 0, 255, 0.0f, 0, 0, 0, 0x07F8000000000000ull},
        {"depth 1.0 keeps float bits 22-31", 0, 0, 1.0f, 0, 0, 0, (uint64_t)(0x3F800000u >> 22) << 41},
        {"negative depth sets the top depth bit", 0, 0, -0.0f, 0, 0, 0, (uint64_t)0x200 << 41},
        {"material ID bits 1-5 only", 0, 0, 0.0f, 0x7F, 0, 0, (uint64_t)0x1F << 36},
        {"mesh sort ID in bits 20-35, 16 bits", 0, 0, 0.0f, 0, 0x1FFFF, 0, (uint64_t)0xFFFF << 20},
        {"slot low 4 bits in 16-19", 0, 0, 0.0f, 0, 0, 0x13, (uint64_t)0x3 << 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.key, MakePassSortKey(c.subShader, c.bucket, c.depth, c.materialID, c.mesh, c.slot)) << c.name;
}

TEST(DepthPassSort, IntroSortMatchesStdSortOnEveryShape)
{
    // The fixed seed makes a failing case come back on every run.
    std::mt19937_64 rng(7);
    for (size_t count : {0u, 1u, 2u, 31u, 32u, 33u, 257u, 5000u})
        for (int shape = 0; shape < 4; ++shape)
        {
            std::vector<DepthPassEntry> entries(count);
            for (size_t i = 0; i < count; ++i)
            {
                // Shape 0 keeps this random key. The others replace it with rising keys, falling
                // keys, or one of just four values.
                uint64_t key = rng();
                if (shape == 1)
                    key = i;
                else if (shape == 2)
                    key = count - i;
                else if (shape == 3)
                    key = rng() % 4; // many equal keys
                entries[i] = DepthPassEntry{key, (int32_t)i, 0, nullptr, 0, 0.0f};
            }
            std::vector<DepthPassEntry> expected = entries;
            std::stable_sort(expected.begin(), expected.end(), DepthPassEntryLess);
            SortDepthPassEntries(entries.data(), entries.size());
            ASSERT_EQ(expected.size(), entries.size());
            // Keys alone are compared, since an introsort is not stable and may leave entries with
            // equal keys in another order than the stable sort does.
            for (size_t i = 0; i < count; ++i)
                ASSERT_EQ(expected[i].key, entries[i].key) << count << " entries, shape " << shape << " at " << i;
        }
}

TEST(DepthPassSort, ReplacementOrderIsSortingValueThenKeyThenLargerTieBreak)
{
    // The first number is the key, the second the node index, and the last two are the sorting
    // value and the tie-break. Node 4 leads with sorting value 1 despite its key of 9, and node 3
    // comes last with value 3 despite its key of 0. Nodes 0 and 1 tie on value and key, so the
    // larger tie-break, 9, puts node 1 first.
    std::vector<ReplacementPassEntry> entries = {
        {5, 0, 0, nullptr, 0, 0, 2, 1}, {5, 1, 0, nullptr, 0, 0, 2, 9}, {1, 2, 0, nullptr, 0, 0, 2, 0},
        {0, 3, 0, nullptr, 0, 0, 3, 0}, {9, 4, 0, nullptr, 0, 0, 1, 0},
    };
    SortReplacementPassEntries(entries.data(), entries.size());
    std::vector<int32_t> order;
    for (const auto& e : entries)
        order.push_back(e.nodeIndex);
    EXPECT_EQ((std::vector<int32_t>{4, 2, 1, 0, 3}), order);
}

TEST(DepthPassSlices, CountsAndSizes)
{
    struct Case
    {
        int32_t entries;
        int32_t workers;
        std::vector<int32_t> sizes;
    };
    // A small list gets fewer slices than there are workers, and an empty one still gets a single
    // slice of size 0. The remainder goes to the last slice: 1003 / 4 is 250, which leaves 253 for
    // it.
    const Case cases[] = {
        {300, 4, {150, 150}},
        {1000, 4, {250, 250, 250, 250}},
        {1003, 4, {250, 250, 250, 253}},
        {1003, 1, {1003}},
        {1003, 0, {1003}}, // a job flag with no workers still gives one slice
        {10, 4, {10}},
        {0, 4, {0}},
    };
    for (const Case& c : cases)
    {
        const std::vector<PassSlice> slices = SplitPassSlices(c.entries, CalculatePassSliceCount(c.entries, c.workers));
        std::vector<int32_t> sizes;
        // Each slice must start where the one before it ended, so that no entry is skipped or
        // drawn twice.
        int32_t next = 0;
        for (const PassSlice& s : slices)
        {
            EXPECT_EQ(next, s.start);
            next += s.count;
            sizes.push_back(s.count);
        }
        EXPECT_EQ(c.sizes, sizes) << c.entries << " entries, " << c.workers << " workers";
    }
    RenderPassContext noJobs;
    EXPECT_EQ(1, GetPassWorkerCount(noJobs));
}

TEST(DepthPassReplacement, NoReplacementShaderUsesNothingWithoutAShader)
{
    // Here -1 means that there is nothing to use. A real tag gets an ID of 0 or more, so the two
    // cannot be confused.
    EXPECT_EQ(-1, GetReplacementSubShaderIndex(ReplacementSettings{}, nullptr, nullptr));
    EXPECT_EQ(-1, GetReplacementTagID(""));
    EXPECT_EQ(-1, GetReplacementTagID(nullptr));
    EXPECT_GE(GetReplacementTagID("RenderType"), 0);
}

TEST(DeviceFlagScope, HandsTheSavedFlagBackWhenItEnds)
{
    GfxDevice* device = CreateNullGfxDevice();
    SetGfxDevice(device);
    device->SetWireframe(false);
    {
        // The scope saves the flag as it stands here, false, so it has to open before the flag is
        // changed.
        DeviceFlagScope scope(device->GetWireframe());
        device->SetWireframe(true);
        EXPECT_TRUE(device->GetWireframe());
    }
    EXPECT_FALSE(device->GetWireframe());
    // The global pointer is cleared first, so it does not outlast the device it points to.
    SetGfxDevice(nullptr);
    delete device;
}
