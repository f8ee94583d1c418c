// The blob writer: block placement, offset widths and byte order, and a small tree of constants laid
// out and followed back through its relative offsets.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/serialize/BlobWriter.h"

namespace
{
// Two 4-byte fields without padding, so index is found 4 bytes after weight in the written block.
struct LeafConstant
{
    float weight;
    int32_t index;
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(weight, "weight");
        transfer.Transfer(index, "index");
    }
};

// The byte before the first pointer and the count before the second force padding. With 8-byte
// pointers the fields lie at 0, 8, 16, 24 and 32, and the root block has to show the same gaps.
struct RootConstant
{
    uint8_t flag;
    LeafConstant* leaf;
    uint32_t valueCount;
    int32_t* values;
    LeafConstant* missing;
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(flag, "flag");
        transfer.TransferOffsetPtr(leaf, "leaf");
        transfer.TransferOffsetArray(values, valueCount, "values");
        transfer.TransferOffsetPtr(missing, "missing");
    }
};

// The bytes are copied out because a position in the blob need not be aligned for T.
template <class T> T ReadAt(const dynamic_array<uint8_t>& bytes, int64_t position)
{
    T value;
    std::memcpy(&value, bytes.data() + position, sizeof(T));
    return value;
}
} // namespace

TEST(BlobWriter, PushBlockAlignsAndZeroFills)
{
    dynamic_array<uint8_t> output;
    // The output already holds 20 bytes, so a 16-aligned block starts at 32 and its 6 bytes end at
    // 38.
    output.resize_initialized(20, 0xAB);
    BlobWriter writer(output, 0, kBlobTargetRunningSystem);
    EXPECT_TRUE(writer.StartsNewBlock());
    writer.PushBlock(6, nullptr, 16);
    EXPECT_FALSE(writer.StartsNewBlock());
    EXPECT_EQ(32, writer.GetTopBlock().start);
    ASSERT_EQ(38u, output.size());
    // Checks the gap from 20 to 31 as well as the block itself, since both have to be zero.
    for (size_t i = 20; i != 38; ++i)
        EXPECT_EQ(0, output[i]) << i;
}

TEST(BlobWriter, OffsetWidthFollowsTargetPlatform)
{
    const struct
    {
        int32_t target;
        bool wide;
    } cases[] = {{kBlobTargetRunningSystem, true}, {19, true}, {24, true}, {25, true}, {9, false}, {0, false}};
    for (const auto& c : cases)
    {
        dynamic_array<uint8_t> output;
        BlobWriter writer(output, 0, c.target);
        EXPECT_EQ(c.wide, writer.Uses64BitOffsets()) << c.target;
        writer.PushBlock(16, nullptr, 16);
        // Even a null pointer takes up its full width, so the distance the cursor moves, 8 or 4
        // bytes, shows which width was used.
        writer.WriteOffsetPtr(false, nullptr, 4);
        EXPECT_EQ(c.wide ? 8 : 4, writer.GetTopBlock().cursor) << c.target;
    }
}

TEST(BlobWriter, SwappedOffsetIsBigEndian)
{
    dynamic_array<uint8_t> output;
    BlobWriter writer(output, TransferSwapBytes, kBlobTargetRunningSystem);
    writer.PushBlock(16, nullptr, 16);
    writer.WriteOffset(0, 0x10);
    // The most significant byte comes first, so 0x10 ends up in the last of the eight bytes.
    const uint8_t expected[8] = {0, 0, 0, 0, 0, 0, 0, 0x10};
    EXPECT_EQ(0, std::memcmp(expected, output.data(), 8));
}

TEST(BlobWriter, NullPointerWritesZeroAndKeepsNextStructureInPlace)
{
    dynamic_array<uint8_t> output;
    BlobWriter writer(output, 0, 9);
    writer.PushBlock(8, nullptr, 16);
    BlobOffsetPtrRecord record{};
    writer.WriteOffsetPtr(false, &record, 4);
    // A null pointer has no target to write, so no new block is announced. The record still gets
    // 0xFFFFF in all three fields instead of keeping its zeros.
    EXPECT_FALSE(writer.StartsNewBlock());
    EXPECT_EQ(0, ReadAt<int32_t>(output, 0));
    EXPECT_EQ(0xFFFFF, record.pointerPosition);
    EXPECT_EQ(0xFFFFF, record.targetPosition);
    EXPECT_EQ(0xFFFFF, record.lengthBefore);

    writer.WriteOffsetPtr(true, &record, 16);
    EXPECT_TRUE(writer.StartsNewBlock());
    // The null pointer took bytes 0 to 3, so this one sits at 4. The output is 8 bytes long, and
    // the requested alignment of 16 moves the target to 16.
    EXPECT_EQ(4, record.pointerPosition);
    EXPECT_EQ(16, record.targetPosition);
    EXPECT_EQ(8, record.lengthBefore);
    // An offset counts from the pointer's own position: 16 - 4 = 12.
    EXPECT_EQ(12, ReadAt<int32_t>(output, 4));
}

TEST(BlobWriter, TreeMatchesMemoryLayoutAndOffsetsLeadToTargets)
{
    LeafConstant leaf{0.5f, 7};
    int32_t values[3] = {10, 20, 30};
    RootConstant root{1, &leaf, 3, values, nullptr};

    dynamic_array<uint8_t> output;
    BlobWriter writer(output, 0, kBlobTargetRunningSystem);
    writer.Transfer(root, "root");
    // Depth 0 shows that each block pushed during the transfer was popped again.
    EXPECT_EQ(0u, writer.GetBlockDepth());

    // The root block mirrors the structure's own layout.
    EXPECT_EQ(1, output[offsetof(RootConstant, flag)]);
    const int64_t leafField = offsetof(RootConstant, leaf);
    // The stored offset is relative to the field, so the field's position is added to reach the
    // leaf.
    const int64_t leafAt = leafField + ReadAt<int64_t>(output, leafField);
    EXPECT_EQ(0.5f, ReadAt<float>(output, leafAt));
    EXPECT_EQ(7, ReadAt<int32_t>(output, leafAt + 4));

    EXPECT_EQ(3u, ReadAt<uint32_t>(output, offsetof(RootConstant, valueCount)));
    const int64_t valuesField = offsetof(RootConstant, values);
    const int64_t valuesAt = valuesField + ReadAt<int64_t>(output, valuesField);
    for (int i = 0; i != 3; ++i)
        EXPECT_EQ(values[i], ReadAt<int32_t>(output, valuesAt + 4 * i));

    // A null pointer reads as offset 0, which cannot be mistaken for a target because that would
    // be the field itself.
    EXPECT_EQ(0, ReadAt<int64_t>(output, offsetof(RootConstant, missing)));
}
