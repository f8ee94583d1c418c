// Vertex data layout, resizing, copies, format conversion and byte swapping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/meshes/tests/ChannelMasks.h"
#include "engine/meshes/VertexData.h"
#include "engine/objects/tests/support/LogCapture.h"

namespace
{

// Reads one component as a raw float, at channel start + stride x vertex + 4 x component. It fits
// only channels stored as 32-bit floats and checks no bounds; memcpy keeps the access valid
// whatever the alignment.
float FloatAt(const VertexData& data, int channel, uint32_t vertex, int component)
{
    float v;
    std::memcpy(&v, data.GetChannelPointer(channel) + data.GetChannelStride(channel) * vertex + 4 * component, 4);
    return v;
}

void SetFloat(VertexData& data, int channel, uint32_t vertex, int component, float v)
{
    std::memcpy(data.GetChannelPointer(channel) + data.GetChannelStride(channel) * vertex + 4 * component, &v, 4);
}

// Checks the layout rules that hold after any resize. The streams are walked in order while
// position remembers where the previous one ended, so an overlap or a wrong total size is caught.
void ExpectPackedAndAligned(const VertexData& data)
{
    uint64_t position = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const VertexStreamInfo& stream = data.m_Streams[s];
        if (stream.channelMask == 0)
        {
            // A stream without channels must be fully zeroed, and it does not move the running
            // position.
            EXPECT_EQ(stream.offset, 0u);
            EXPECT_EQ(stream.stride, 0u);
            continue;
        }
        EXPECT_EQ(stream.offset % 16, 0u);
        // The start may lie beyond the previous end, because rounding up to 16 can leave a gap,
        // but never before it.
        EXPECT_GE(stream.offset, position);
        uint32_t stride = 0;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if ((stream.channelMask & ChannelBit(c)) == 0)
                continue;
            // Channels sit in ascending index order without padding, so each offset equals the
            // summed sizes of the channels before it in the same stream.
            EXPECT_EQ(data.m_Channels[c].stream, s);
            EXPECT_EQ(data.m_Channels[c].offset, stride);
            stride += GetChannelSize(data.m_Channels[c]);
        }
        EXPECT_EQ(stream.stride, stride);
        // The product is taken in 64 bits so that a large vertex count cannot wrap and hide a
        // mistake.
        position = stream.offset + uint64_t{stride} * data.m_VertexCount;
    }
    // The data size stops at the last byte of the last used stream; it is not rounded up and
    // leaves out the spare bytes behind the block.
    EXPECT_EQ(data.m_DataSize, position);
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!data.HasChannel(c))
        {
            // An absent channel must equal a default ChannelInfo, so no stale stream, offset or
            // format survives its removal.
            EXPECT_EQ(data.m_Channels[c], ChannelInfo{});
        }
    }
    if (data.m_Data != nullptr)
    {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(data.m_Data) % 32, 0u);
    }
}
} // namespace

TEST(VertexDataLayout, StreamsStartOn16BytesAndTheBlockHas16SpareZeroBytes)
{
    const uint32_t streams[4] = {kPos | kUV0, kColor, 0, 0};
    VertexData data;
    // Stream 0 holds 12 + 8 = 20 bytes per vertex, so three vertices end at 60 and stream 1 starts
    // at 64. Its 3 x 4 colour bytes bring the size to 76. The vertex size of 24 adds both strides.
    ASSERT_TRUE(data.Resize(3, kPos | kUV0 | kColor, 0, streams, kDefaultChannelFormats));
    EXPECT_EQ(data.m_Streams[0].stride, 20u);
    EXPECT_EQ(data.m_Streams[0].offset, 0u);
    EXPECT_EQ(data.m_Streams[1].stride, 4u);
    EXPECT_EQ(data.m_Streams[1].offset, 64u);
    EXPECT_EQ(data.m_DataSize, 76u);
    EXPECT_EQ(data.m_VertexSize, 24u);
    ExpectPackedAndAligned(data);
    // 92 is the data size of 76 plus the 16 spare bytes.
    for (uint32_t i = 0; i < 92; ++i) // the whole block, spare bytes included, reads as zero
        ASSERT_EQ(data.m_Data[i], 0) << i;

    // A wanted channel that no stream claims is dropped.
    const uint32_t onlyPos[4] = {kPos, 0, 0, 0};
    VertexData dropped;
    // UpdateStreams only works out the layout, so the dropped colour shows in the channel mask
    // without a block being allocated.
    dropped.UpdateStreams(3, kPos | kColor, 0, onlyPos, kDefaultChannelFormats);
    EXPECT_EQ(dropped.GetChannelMask(), kPos);
    ExpectPackedAndAligned(dropped);
}

TEST(VertexDataLayout, BatchableFlagFollowsEveryLayoutChange)
{
    VertexData data;
    ChannelFormat formats[kShaderChannelCount];
    std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    // Four half floats take 8 bytes in place of the usual three full floats, which is enough to
    // make the layout unbatchable.
    formats[kShaderChannelVertex] = {kChannelFormatFloat16, 4};
    data.UpdateStreams(4, kPos, 0, kSingleStreamMasks, formats);
    EXPECT_FALSE(data.IsBatchableLayout());
    data.Clear();
    // An empty layout counts as batchable, so Clear has to reset the flag along with the channels.
    EXPECT_TRUE(data.IsBatchableLayout());
    formats[kShaderChannelVertex] = {kChannelFormatFloat, 3};
    formats[kShaderChannelTexCoord0] = {kChannelFormatFloat16, 1}; // 2 bytes of UVs
    data.UpdateStreams(4, kPos | kUV0, 0, kSingleStreamMasks, formats);
    EXPECT_FALSE(data.IsBatchableLayout());
    // The second argument adds channels and the third removes them. Once UV0 is gone its odd
    // format no longer matters, and the flag must turn true again.
    data.UpdateStreams(4, 0, kUV0, kSingleStreamMasks, formats);
    EXPECT_TRUE(data.IsBatchableLayout());
}

TEST(VertexDataResize, KeepsValuesWhenChannelsAreRemovedAddedOrTheCountChanges)
{
    VertexData data;
    ASSERT_TRUE(data.Resize(4, kPos | kUV0 | kTangent, 0, kSingleStreamMasks, kDefaultChannelFormats));
    // The values differ per vertex and none is zero, so a value moved to the wrong vertex or lost
    // to zero filling would be noticed.
    for (uint32_t v = 0; v < 4; ++v)
    {
        SetFloat(data, kShaderChannelVertex, v, 0, 1.0f + v);
        SetFloat(data, kShaderChannelTangent, v, 3, -1.0f - v);
    }
    // Removing UV0 repacks the stream and keeps the others.
    ASSERT_TRUE(data.Resize(4, 0, kUV0, kSingleStreamMasks, kDefaultChannelFormats));
    // With the 8 bytes of UV0 gone the tangent slides from offset 20 to 12, so every vertex has to
    // be moved and not just relabelled.
    EXPECT_EQ(data.m_Streams[0].stride, 12u + 16u);
    ExpectPackedAndAligned(data);
    for (uint32_t v = 0; v < 4; ++v)
    {
        EXPECT_EQ(FloatAt(data, kShaderChannelVertex, v, 0), 1.0f + v);
        EXPECT_EQ(FloatAt(data, kShaderChannelTangent, v, 3), -1.0f - v);
    }
    // Growing in place: old values kept, new vertices zero.
    ASSERT_TRUE(data.Resize(9, 0, 0, kSingleStreamMasks, kDefaultChannelFormats));
    ExpectPackedAndAligned(data);
    EXPECT_EQ(FloatAt(data, kShaderChannelVertex, 3, 0), 4.0f);
    for (uint32_t v = 4; v < 9; ++v)
        EXPECT_EQ(FloatAt(data, kShaderChannelTangent, v, 3), 0.0f);
    // The spare bytes behind the new end must be cleared again after growing, since the block now
    // ends somewhere else.
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(data.m_Data[data.m_DataSize + i], 0);
    // Moving to the deformable split keeps values across streams.
    ASSERT_TRUE(data.Resize(9, kColor, 0, kDeformableStreamMasks, kDefaultChannelFormats));
    ExpectPackedAndAligned(data);
    // Colour has left the stream of the positions, so the copy had to find each channel through
    // its own stream and stride on both sides.
    EXPECT_EQ(data.m_Channels[kShaderChannelColor].stream, 1);
    EXPECT_EQ(FloatAt(data, kShaderChannelVertex, 2, 0), 3.0f);
    // Zero vertices frees the block though channels remain.
    ASSERT_TRUE(data.Resize(0, 0, 0, kDeformableStreamMasks, kDefaultChannelFormats));
    EXPECT_EQ(data.m_Data, nullptr);
    // The layout outlives the block, so a later resize can still add vertices without naming the
    // channels again.
    EXPECT_NE(data.GetChannelMask(), 0u);
}

TEST(VertexDataResize, RefusesALayoutBeyond32Bits)
{
    VertexData data;
    ChannelFormat formats[kShaderChannelCount];
    for (ChannelFormat& f : formats)
        f = {kChannelFormatFloat, 4};
    objects_test::LogCapture log;
    // Eight channels of 16 bytes make a stride of 128, and 128 x 2^28 is 2^35 bytes. The low 32
    // bits of that are zero, so a 32-bit product would look like an empty block and pass.
    EXPECT_FALSE(data.Resize(0x10000000u, 0xFF, 0, kSingleStreamMasks, formats));
    EXPECT_EQ(data.m_Data, nullptr);
    // The refused layout stays in place, so its true 64-bit size can still be asked for.
    EXPECT_EQ(data.ComputeLayoutDataSize(), uint64_t{128} * 0x10000000u);
    EXPECT_EQ(log.Count("too large"), 1u);
}

TEST(VertexDataCopy, ConvertsFormatsAndFillsMissingComponents)
{
    struct Case
    {
        int channel;
        uint8_t format;
        uint8_t expected[4];
    };
    // The source 1, -0.5, 0.25 has no fourth component: colour fills it with 0, position with 1,
    // stored as 255 or 127. Colour bytes clamp -0.5 to 0 and round 0.25 x 255 = 63.75 to 64.
    // Signed bytes turn -63.5 into -63 and 31.75 into 32.
    const Case cases[] = {
        {kShaderChannelColor, kChannelFormatColor, {255, 0, 64, 0}},
        {kShaderChannelVertex, kChannelFormatColor, {255, 0, 64, 255}},
        {kShaderChannelVertex, kChannelFormatByte, {127, static_cast<uint8_t>(-63), 32, 127}},
        {kShaderChannelColor, kChannelFormatByte, {127, static_cast<uint8_t>(-63), 32, 0}},
    };
    for (const Case& c : cases)
    {
        float values[3] = {1.0f, -0.5f, 0.25f};
        VertexData source;
        source.InitSingleChannel(values, 1, c.channel, {kChannelFormatFloat, 3});
        VertexData dest;
        ChannelFormat formats[kShaderChannelCount];
        std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
        formats[c.channel] = {c.format, 4};
        ASSERT_TRUE(dest.Resize(1, ChannelBit(c.channel), 0, kSingleStreamMasks, formats));
        dest.CopyChannelsFrom(1, ChannelBit(c.channel), source);
        // The only channel starts at offset 0, so the first four bytes of the block are the
        // converted value.
        EXPECT_EQ(0, std::memcmp(dest.m_Data, c.expected, 4)) << c.channel << " " << int(c.format);
    }
}

TEST(VertexDataCopy, HalfFloatsConvertExactlyAndFloatToHalfIsRefused)
{
    struct Case
    {
        uint16_t half;
        float expected;
    };
    // The rows cover one, negative zero, infinity, the smallest subnormal (2^-24), the largest
    // negative subnormal (1023 x 2^-24) and an ordinary negative number.
    const Case cases[] = {{0x3C00, 1.0f},
                          {0x8000, -0.0f},
                          {0x7C00, std::numeric_limits<float>::infinity()},
                          {0x0001, std::ldexp(1.0f, -24)},
                          {0x83FF, -std::ldexp(1023.0f, -24)},
                          {0xC000, -2.0f}};
    for (const Case& c : cases)
    {
        uint16_t half[2] = {c.half, 0};
        VertexData source;
        source.InitSingleChannel(half, 1, kShaderChannelTexCoord0, {kChannelFormatFloat16, 2});
        VertexData dest;
        ASSERT_TRUE(dest.Resize(1, kUV0, 0, kSingleStreamMasks, kDefaultChannelFormats));
        dest.CopyChannelsFrom(1, kUV0, source);
        const float got = FloatAt(dest, kShaderChannelTexCoord0, 0, 0);
        // Bits are compared because -0.0f == 0.0f would hide a lost sign.
        EXPECT_EQ(std::memcmp(&got, &c.expected, 4), 0) << std::hex << c.half << " " << got;
    }
    // NaN stands outside the table since it has no single bit pattern to compare with.
    EXPECT_TRUE(std::isnan(HalfToFloat(0x7E00)));

    float values[2] = {1.0f, 2.0f};
    VertexData source;
    source.InitSingleChannel(values, 1, kShaderChannelTexCoord0, {kChannelFormatFloat, 2});
    ChannelFormat formats[kShaderChannelCount];
    std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    formats[kShaderChannelTexCoord0] = {kChannelFormatFloat16, 2};
    VertexData dest;
    ASSERT_TRUE(dest.Resize(1, kUV0 | kPos, 0, kSingleStreamMasks, formats));
    objects_test::LogCapture log;
    // Resize left the block zeroed and the source holds 1 and 2, so a block that is still all zero
    // proves the refused copy wrote nothing.
    dest.CopyChannelsFrom(1, kUV0, source);
    EXPECT_EQ(log.CountExact("Unsupported conversion of vertex formats"), 1u);
    for (uint32_t i = 0; i < dest.m_DataSize; ++i)
        EXPECT_EQ(dest.m_Data[i], 0);
}

// An interleaved channel is copied element by element (a loop per element size), a tightly packed one
// in one run; every element size must give the same bytes either way, and writing one channel of an
// interleaved block leaves its neighbours as they were.
TEST(VertexDataCopy, PackedAndInterleavedChannelsGiveTheSameBytes)
{
    struct Case
    {
        int channel;
        ChannelFormat format;
    };
    const Case cases[] = {
        {kShaderChannelColor, {kChannelFormatColor, 4}},       // 4 bytes
        {kShaderChannelNormal, {kChannelFormatFloat, 1}},      // 4
        {kShaderChannelTexCoord0, {kChannelFormatFloat, 2}},   // 8
        {kShaderChannelVertex, {kChannelFormatFloat, 3}},      // 12
        {kShaderChannelTangent, {kChannelFormatFloat, 4}},     // 16
        {kShaderChannelTexCoord1, {kChannelFormatFloat16, 3}}, // 6, no fixed-size loop
        {kShaderChannelColor, {kChannelFormatByte, 3}},        // 3
    };
    constexpr uint32_t kCount = 37;
    const uint32_t mask = kPos | kNormal | kColor | kUV0 | kUV1 | kTangent;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.channel);
        ChannelFormat formats[kShaderChannelCount];
        std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
        formats[c.channel] = c.format;
        VertexData interleaved;
        ASSERT_TRUE(interleaved.Resize(kCount, mask, 0, kSingleStreamMasks, formats));
        const uint32_t size = GetChannelSize(interleaved.m_Channels[c.channel]);
        const uint32_t stride = interleaved.GetChannelStride(c.channel);
        // Ties the size to dimension x bytes per component, for example 3 x 2 = 6 for the
        // half-float row.
        ASSERT_EQ(size, uint32_t{c.format.dimension} * GetVertexChannelFormatSize(c.format.format));
        // If the stride equalled the size the channel would already be tightly packed, and the
        // element by element path would go untested.
        ASSERT_GT(stride, size);
        // Multiplying by 7 steps through all 256 byte values before repeating, so bytes copied
        // from a nearby wrong offset do not match by chance.
        for (uint32_t i = 0; i < interleaved.m_DataSize; ++i)
            interleaved.m_Data[i] = static_cast<uint8_t>(i * 7 + 3);

        // Interleaved to packed, with a guard byte after the run.
        std::vector<uint8_t> packed(size_t{kCount} * size + 1, 0xEE);
        VertexData packedView;
        // The view works directly on the vector's memory: the copy below lands in packed, which
        // must therefore outlive the view.
        packedView.InitSingleChannel(packed.data(), kCount, c.channel, c.format);
        packedView.CopyChannelsFrom(kCount, ChannelBit(c.channel), interleaved);
        const uint8_t* channel = interleaved.GetChannelPointer(c.channel);
        for (uint32_t v = 0; v < kCount; ++v)
            ASSERT_EQ(std::memcmp(packed.data() + size_t{v} * size, channel + size_t{v} * stride, size), 0) << v;
        // The vector is one byte longer than the run; a copy that writes a whole element too far
        // would change this byte.
        EXPECT_EQ(packed.back(), 0xEE);

        // Packed to packed.
        std::vector<uint8_t> again(size_t{kCount} * size, 0);
        VertexData againView;
        againView.InitSingleChannel(again.data(), kCount, c.channel, c.format);
        againView.CopyChannelsFrom(kCount, ChannelBit(c.channel), packedView);
        EXPECT_EQ(std::memcmp(again.data(), packed.data(), again.size()), 0);

        // Packed into an interleaved block: the channel takes the packed bytes, the rest stays.
        for (size_t i = 0; i < again.size(); ++i)
            again[i] = static_cast<uint8_t>(~again[i]);
        // This snapshot has to be taken before the copy, as it is the reference for the
        // neighbouring channels.
        std::vector<uint8_t> before(interleaved.m_Data, interleaved.m_Data + interleaved.m_DataSize);
        interleaved.CopyChannelsFrom(kCount, ChannelBit(c.channel), againView);
        const uint32_t offset = static_cast<uint32_t>(channel - interleaved.m_Data);
        for (uint32_t i = 0; i < interleaved.m_DataSize; ++i)
        {
            // Below the offset this subtraction wraps to a huge number, which is harmless because
            // inChannel tests i >= offset first. With offset 12, stride 40 and size 4, byte 53
            // gives at = 41: vertex 1, byte 1, so again[5] is expected.
            const uint32_t at = i - offset;
            const bool inChannel = i >= offset && at / stride < kCount && at % stride < size;
            const uint8_t expected = inChannel ? again[size_t{at / stride} * size + at % stride] : before[i];
            ASSERT_EQ(interleaved.m_Data[i], expected) << i;
        }
    }
}

TEST(VertexDataCopy, InitCopyRestrictsToTheMaskAndSwapExchangesBlocks)
{
    VertexData data;
    ASSERT_TRUE(data.Resize(2, kPos | kUV0, 0, kSingleStreamMasks, kDefaultChannelFormats));
    SetFloat(data, kShaderChannelVertex, 1, 2, 7.0f);
    SetFloat(data, kShaderChannelTexCoord0, 1, 1, 9.0f);
    VertexData full;
    full.InitCopy(data, kPos | kUV0);
    // The whole block can be compared at once because a single stream has no alignment gap.
    EXPECT_EQ(std::memcmp(full.m_Data, data.m_Data, data.m_DataSize), 0);
    VertexData positions;
    positions.InitCopy(data, kPos);
    EXPECT_EQ(positions.GetChannelMask(), kPos);
    // UV0 is left out of the copy, so the stride falls from 20 to 12 and the positions are
    // repacked, not copied as one run.
    EXPECT_EQ(positions.m_Streams[0].stride, 12u);
    EXPECT_EQ(FloatAt(positions, kShaderChannelVertex, 1, 2), 7.0f);

    const uint8_t* block = full.m_Data;
    positions.Swap(full);
    // Comparing the pointer shows that the blocks change owner and no vertex bytes are copied.
    EXPECT_EQ(positions.m_Data, block);
    EXPECT_EQ(FloatAt(positions, kShaderChannelTexCoord0, 1, 1), 9.0f);
    EXPECT_EQ(full.GetChannelMask(), kPos);
}

TEST(VertexDataDefaults, ColourBytesAreAllOnesAndOthersZero)
{
    ChannelFormat formats[kShaderChannelCount];
    std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    // A float colour shows that the default is a byte pattern: each component becomes four 0xFF
    // bytes and not 1.0f.
    formats[kShaderChannelColor] = {kChannelFormatFloat, 4};
    VertexData data;
    ASSERT_TRUE(data.Resize(3, kPos | kColor, 0, kSingleStreamMasks, formats));
    // 0x55 is neither default, so a byte that was written can be told from one left alone.
    std::memset(data.m_Data, 0x55, data.m_DataSize);
    data.SetDefaultChannelValues(1, 2, kPos | kColor);
    const uint8_t* v0 = data.m_Data;
    EXPECT_EQ(v0[0], 0x55); // vertex 0 untouched
    for (uint32_t v = 1; v < 3; ++v)
    {
        const uint8_t* p = data.m_Data + v * data.m_Streams[0].stride;
        // Bytes 0 to 11 are the position and 12 to 27 the float colour, giving a stride of 28.
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(p[i], 0);
        for (int i = 12; i < 28; ++i)
            EXPECT_EQ(p[i], 0xFF);
    }
}

TEST(VertexDataSwap, SwapsFloatsAndHalvesButNotBytes)
{
    ChannelFormat formats[kShaderChannelCount];
    std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    formats[kShaderChannelTexCoord0] = {kChannelFormatFloat16, 2};
    VertexData data;
    ASSERT_TRUE(data.Resize(2, kPos | kColor | kUV0, 0, kSingleStreamMasks, formats));
    // stride 12 + 4 + 4
    for (uint32_t i = 0; i < data.m_DataSize; ++i)
        data.m_Data[i] = static_cast<uint8_t>(i);
    data.SwapEndianness();
    // The position floats reverse in groups of four and the UV halves in pairs, while the colour
    // bytes 12 to 15 stay put.
    const uint8_t expectedVertex0[20] = {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 12, 13, 14, 15, 17, 16, 19, 18};
    EXPECT_EQ(std::memcmp(data.m_Data, expectedVertex0, 20), 0);
    // Vertex 1 starts at byte 20, and its first float held 20 to 23, so 23 now comes first.
    EXPECT_EQ(data.m_Data[20], 23);
    EXPECT_EQ(data.m_Data[32], 32); // colour of vertex 1 keeps its order

    // A block smaller than its layout (as a damaged file leaves it) is not swapped past its end.
    data.m_DataSize = 30;
    const uint8_t before = data.m_Data[0];
    data.SwapEndianness();
    // Byte 0 lies well inside the 30 bytes, yet it keeps its value: the swap does not start on the
    // part that would still fit.
    EXPECT_EQ(data.m_Data[0], before);
}

TEST(VertexDataHelpers, InterleavedSizesOffsetsAndPackedFormats)
{
    uint32_t offsets[kShaderChannelCount] = {};
    // 12 + 4 + 16 = 32, with each offset being the sum of the sizes before it.
    EXPECT_EQ(CalculateInterleavedVertexSize(kPos | kColor | kTangent, kDefaultChannelFormats, offsets), 32u);
    EXPECT_EQ(offsets[kShaderChannelColor], 12u);
    EXPECT_EQ(offsets[kShaderChannelTangent], 16u);
    ChannelInfo out[kShaderChannelCount];
    // These marker values are not a real layout; they only show whether the call writes to
    // channels outside its mask.
    out[kShaderChannelNormal] = {3, 3, 3, 3};
    EXPECT_EQ(BuildSingleStreamChannels(kPos | kUV0, kDefaultChannelFormats, out), 20u);
    EXPECT_EQ(out[kShaderChannelTexCoord0], (ChannelInfo{0, 12, kChannelFormatFloat, 2}));
    EXPECT_EQ(out[kShaderChannelNormal], (ChannelInfo{3, 3, 3, 3})); // unmasked entries untouched
    ChannelFormat half[kShaderChannelCount];
    std::memcpy(half, kDefaultChannelFormats, sizeof(half));
    half[kShaderChannelVertex] = {kChannelFormatFloat16, 4};
    // Position is in both masks and takes the first format, 4 x 2 = 8 bytes; UV0 falls back to the
    // default 8, making 16. Taking position from the defaults would give 20.
    EXPECT_EQ(BuildSingleStreamChannelsMerged(kPos, half, kPos | kUV0, kDefaultChannelFormats, out), 16u);

    VertexData data;
    data.UpdateStreams(1, kPos | kColor, 0, kSingleStreamMasks, kDefaultChannelFormats);
    uint16_t packed[kShaderChannelCount];
    data.GetChannelFormats(packed);
    // Each entry holds the dimension in the high byte and the format in the low byte, so 0x0402 is
    // four components of format 2. An absent channel reads as 0.
    EXPECT_EQ(packed[kShaderChannelVertex], 0x0300);
    EXPECT_EQ(packed[kShaderChannelColor], 0x0402);
    EXPECT_EQ(packed[kShaderChannelNormal], 0);
}
