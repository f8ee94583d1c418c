// Program parameters made ready for drawing: the sort of each value list into scalars, vectors and
// matrices with its counts, the stream size, the value stream written from a property block, and the
// parameters refused because the stream could not describe them.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/gfx/programs/GpuProgramValueStream.h"
#include "engine/shaders/GpuProgramParameters.h"
#include "engine/shaders/ShaderPropertyLookup.h"

namespace
{
// A property block of floats by (kind, name), textures and buffers.
class TestBlock : public ShaderPropertyValueSource
{
public:
    // `count` is in elements, not floats: a vector array of 2 passes 8 floats and a count of 2.
    // Setting the same kind and name again replaces the earlier values.
    void Set(ShaderPropertyKind kind, const char* name, std::vector<float> values, int32_t count)
    {
        // The kind is part of the key, so one name can hold a float and a matrix side by side.
        m_Values[{kind, FastPropertyName(name).index}] = {std::move(values), count};
    }
    void SetTexture(const char* name, uint32_t textureID, int32_t dimension)
    {
        m_Textures[FastPropertyName(name).index] = ShaderTextureValue{textureID, dimension};
    }
    void SetBuffer(const char* name, uint32_t handle) { m_Buffers[FastPropertyName(name).index] = handle; }

    // Answers null for a value the block does not have. Otherwise the pointer leads into the
    // block's own storage, so it is good only while the block lives and that entry is left alone.
    const void* LookupProperty(ShaderPropertyKind kind, FastPropertyName name, int32_t& count) const override
    {
        // Set before the lookups, so textures and buffers, which have no arrays here, report one
        // element.
        count = 1;
        if (kind == kShaderPropTexture)
        {
            const auto it = m_Textures.find(name.index);
            return it == m_Textures.end() ? nullptr : &it->second;
        }
        if (kind == kShaderPropBuffer)
        {
            const auto it = m_Buffers.find(name.index);
            return it == m_Buffers.end() ? nullptr : &it->second;
        }
        const auto it = m_Values.find({kind, name.index});
        if (it == m_Values.end())
            return nullptr;
        count = it->second.second;
        return it->second.first.data();
    }

private:
    std::map<std::pair<int, int32_t>, std::pair<std::vector<float>, int32_t>> m_Values;
    std::map<int32_t, ShaderTextureValue> m_Textures;
    std::map<int32_t, uint32_t> m_Buffers;
};

// Reads the stream back word by word.
class StreamReader
{
public:
    // Keeps a reference, so the byte vector must outlive the reader and must not be resized while
    // it is in use.
    explicit StreamReader(const std::vector<uint8_t>& bytes) : m_Bytes(bytes) {}
    // Past the end it answers 0 but still advances, so reading too far shows up as a Position()
    // beyond the size of the stream.
    uint32_t Word()
    {
        uint32_t w = 0;
        if (m_At + 4 <= m_Bytes.size())
            std::memcpy(&w, m_Bytes.data() + m_At, 4);
        m_At += 4;
        return w;
    }
    float Float()
    {
        const uint32_t w = Word();
        float f;
        // Copies the bits unchanged; converting the integer would give a different number.
        std::memcpy(&f, &w, 4);
        return f;
    }
    size_t Position() const { return m_At; }
    // Hands the current place to ApplyTextureRecords without moving the reader; the caller follows
    // with Skip or reads the same words itself.
    const uint8_t* Here() const { return m_Bytes.data() + m_At; }
    void Skip(size_t n) { m_At += n; }

private:
    const std::vector<uint8_t>& m_Bytes;
    size_t m_At = 0;
};

// Gives the writer 64 bytes more than it asks for and cuts the result to the length it reports.
// The 0xAB fill keeps bytes that were never written from passing as zeros. A refused write gives
// an empty vector.
std::vector<uint8_t> Stream(const GpuProgramParameters& params, const ShaderPropertyValueSource& block)
{
    std::vector<uint8_t> bytes(params.GetStreamSize() + 64, 0xAB);
    const size_t written = params.WriteValueStream(block, bytes.data(), bytes.size());
    bytes.resize(written);
    return bytes;
}

// Names in stored order, which shows the effect of the sort directly.
std::vector<std::string> Names(const GpuProgramParameters& params)
{
    std::vector<std::string> names;
    for (const auto& v : params.GetValueParams())
        names.push_back(v.name.GetName());
    return names;
}

TEST(GpuProgramParametersReady, SortsEachListIntoScalarsVectorsMatrices)
{
    GpuProgramParameters params;
    // Buffers come first because a value names its list by the last argument: 0 is the plain list,
    // 1 the first buffer and 2 the second.
    params.AddConstantBuffer(FastPropertyName("sortBufferA"), 256);
    params.AddConstantBuffer(FastPropertyName("sortBufferB"), 64);
    // Added out of order and interleaved across the lists.
    ASSERT_TRUE(params.AddMatrixParam(FastPropertyName("sortM0"), 0, 0, 0, 4, 0));
    ASSERT_TRUE(params.AddVectorParam(FastPropertyName("sortA_V0"), 0, 0, 16, 4, 1));
    ASSERT_TRUE(params.AddVectorParam(FastPropertyName("sortV0"), 0, 0, 1, 3, 0));
    ASSERT_TRUE(params.AddVectorParam(FastPropertyName("sortS0"), 0, 0, 2, 1, 0));
    ASSERT_TRUE(params.AddMatrixParam(FastPropertyName("sortA_M0"), 0, 2, 32, 4, 1));
    // One component makes this a scalar, although it is added through the vector call.
    ASSERT_TRUE(params.AddVectorParam(FastPropertyName("sortA_S0"), 1, 0, 0, 1, 1));
    ASSERT_TRUE(params.AddVectorParam(FastPropertyName("sortV1"), 0, 3, 3, 2, 0));
    ASSERT_TRUE(params.AddVectorParam(FastPropertyName("sortS1"), 0, 0, 4, 1, 0));
    ASSERT_TRUE(params.AddMatrixParam(FastPropertyName("sortM1"), 0, 0, 5, 3, 0));
    ASSERT_TRUE(params.AddVectorParam(FastPropertyName("sortB_V0"), 0, 0, 0, 4, 2));
    EXPECT_FALSE(params.IsReady());

    params.MakeReady();
    ASSERT_TRUE(params.IsReady());
    // All lists share one array: the plain list, then each buffer in turn. Within a group the
    // order of adding stays, so sortS0 comes before sortS1 although a matrix and vectors were
    // added between the lists.
    const std::vector<std::string> sorted = {"sortS0", "sortS1",   "sortV0",   "sortV1",   "sortM0",
                                             "sortM1", "sortA_S0", "sortA_V0", "sortA_M0", "sortB_V0"};
    EXPECT_EQ(sorted, Names(params));

    EXPECT_EQ(2, params.GetValueCounts().scalars);
    EXPECT_EQ(2, params.GetValueCounts().vectors);
    EXPECT_EQ(2, params.GetValueCounts().matrices);
    const auto& buffers = params.GetConstantBuffers();
    ASSERT_EQ(2u, buffers.size());
    // The plain list holds 2 + 2 + 2 = 6 values, so the first buffer starts at position 6; its
    // three values put the second buffer at 9.
    EXPECT_EQ(6, buffers[0].firstValue);
    EXPECT_EQ(1, buffers[0].counts.scalars);
    EXPECT_EQ(1, buffers[0].counts.vectors);
    EXPECT_EQ(1, buffers[0].counts.matrices);
    EXPECT_EQ(9, buffers[1].firstValue);
    EXPECT_EQ(0, buffers[1].counts.scalars);
    EXPECT_EQ(1, buffers[1].counts.vectors);
    EXPECT_EQ(0, buffers[1].counts.matrices);

    // Readying again changes nothing; adding needs another call.
    params.MakeReady();
    EXPECT_EQ(sorted, Names(params));
    ASSERT_TRUE(params.AddVectorParam(FastPropertyName("sortS2"), 0, 0, 6, 1, 0));
    EXPECT_FALSE(params.IsReady());
}

TEST(GpuProgramParametersReady, StreamSizeTable)
{
    struct SizeCase
    {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*build)(GpuProgramParameters&);
        size_t size;
    };
    // Every size includes 12 fixed bytes: 4 for the plain list's end and 8 for the texture count
    // and terminator. A value adds a 4-byte header and its floats: 4 + 4 for a scalar, 4 + 16 for
    // a vector even with 3 components, 4 + 64 for a matrix. An array has one header for all its
    // elements, so 5 scalars take 4 + 20.
    const SizeCase cases[] = {
        // The plain list's end header, the texture count and the terminator.
        {"nothing", [](GpuProgramParameters&) {}, 4 + 8},
        {"scalar",
         [](GpuProgramParameters& p) { p.AddVectorParam(FastPropertyName("sizeName"), 0, 0, 0, 1, 0); },
         4 + 8 + 8},
        {"scalar array of 5",
         [](GpuProgramParameters& p) { p.AddVectorParam(FastPropertyName("sizeName"), 0, 5, 0, 1, 0); },
         4 + 8 + 4 + 20},
        {"vector",
         [](GpuProgramParameters& p) { p.AddVectorParam(FastPropertyName("sizeName"), 0, 0, 0, 3, 0); },
         4 + 8 + 20},
        {"vector array of 3",
         [](GpuProgramParameters& p) { p.AddVectorParam(FastPropertyName("sizeName"), 0, 3, 0, 4, 0); },
         4 + 8 + 4 + 48},
        {"matrix",
         [](GpuProgramParameters& p) { p.AddMatrixParam(FastPropertyName("sizeName"), 0, 0, 0, 4, 0); },
         4 + 8 + 68},
        {"matrix array of 2",
         [](GpuProgramParameters& p) { p.AddMatrixParam(FastPropertyName("sizeName"), 0, 2, 0, 4, 0); },
         4 + 8 + 4 + 128},
        {"two empty buffers",
         [](GpuProgramParameters& p)
         {
             // Each buffer has an end marker of its own even with no values, so two add 4 + 4.
             p.AddConstantBuffer(FastPropertyName("sizeBuf1"), 16);
             p.AddConstantBuffer(FastPropertyName("sizeBuf2"), 16);
         },
         4 + 4 + 4 + 8},
        {"a buffer's vector",
         [](GpuProgramParameters& p)
         {
             p.AddConstantBuffer(FastPropertyName("sizeBuf1"), 16);
             p.AddVectorParam(FastPropertyName("sizeName"), 0, 0, 0, 4, 1);
         },
         4 + 4 + 20 + 8},
        {"textures and buffers",
         [](GpuProgramParameters& p)
         {
             p.AddTextureParam(FastPropertyName("sizeTex1"), 0, -1, 2);
             p.AddTextureParam(FastPropertyName("sizeTex2"), 1, 1, 2);
             p.AddBufferParam(FastPropertyName("sizeBuffer"), 0);
         },
         4 + 24 + 20 + 8},
    };
    for (const SizeCase& c : cases)
    {
        GpuProgramParameters params;
        c.build(params);
        // The size is asked for only after this call. It comes from the parameters alone, with no
        // property block involved, so it is the room to reserve before any block is known.
        params.MakeReady();
        EXPECT_EQ(c.size, params.GetStreamSize()) << c.what;
    }
}

// One program with a value of each group in the plain list and in a buffer, textures and buffers; the
// block has some of them, one with fewer elements than the parameter, one with more.
TEST(GpuProgramParametersStream, WritesTheRecordsTheBlockHas)
{
    GpuProgramParameters params;
    params.AddConstantBuffer(FastPropertyName("strBuf"), 128);
    // The numbers 10 to 13 given to the plain values do not reach the stream; its headers carry
    // positions in the sorted list instead.
    ASSERT_TRUE(params.AddMatrixParam(FastPropertyName("strMatrix"), 0, 0, 10, 4, 0));
    ASSERT_TRUE(params.AddVectorParam(FastPropertyName("strVectors"), 0, 3, 11, 4, 0));
    ASSERT_TRUE(params.AddVectorParam(FastPropertyName("strMissing"), 0, 0, 12, 1, 0));
    ASSERT_TRUE(params.AddVectorParam(FastPropertyName("strScalar"), 0, 0, 13, 1, 0));
    ASSERT_TRUE(params.AddVectorParam(FastPropertyName("strBufScalars"), 0, 2, 0, 1, 1));
    params.AddTextureParam(FastPropertyName("strTexA"), 3, 7, 2);
    // Not set in the block below, so it must leave no record, unlike strTexUnset, which is set
    // with texture ID 0.
    params.AddTextureParam(FastPropertyName("strTexMissing"), 4, -1, 2);
    params.AddTextureParam(FastPropertyName("strTexB"), 5, -1, 4);
    params.AddTextureParam(FastPropertyName("strTexUnset"), 6, 2, 4);
    params.AddBufferParam(FastPropertyName("strBufferMissing"), 0);
    params.AddBufferParam(FastPropertyName("strBuffer"), 1);
    params.MakeReady();

    TestBlock block;
    std::vector<float> matrix(16);
    for (int i = 0; i < 16; ++i)
        matrix[i] = (float)i;
    block.Set(kShaderPropMatrix, "strMatrix", matrix, 1);
    block.Set(kShaderPropVector, "strVectors", {1, 2, 3, 4, 5, 6, 7, 8}, 2); // 2 of 3 elements
    block.Set(kShaderPropFloat, "strScalar", {0.5f}, 1);
    block.Set(kShaderPropFloat, "strBufScalars", {9, 8, 7}, 3); // more than the parameter holds
    block.SetTexture("strTexA", 101, 2);
    block.SetTexture("strTexB", 102, 4);
    block.SetTexture("strTexUnset", 0, 4); // binds the default cube texture
    block.SetBuffer("strBuffer", 0xBEEF);

    // The lookup is shared by the whole process, so the previous one is kept and put back. This
    // one answers 900 plus the dimension, which makes a default texture easy to recognise.
    const auto before =
        Tintwork::SetDefaultTextureIDLookup([](int32_t dimension) { return 900u + (uint32_t)dimension; });
    const std::vector<uint8_t> bytes = Stream(params, block);
    // Put back only after the stream is written, because the writer is what asks for the default
    // texture, and before the ASSERT below, which would leave the test early on failure.
    Tintwork::SetDefaultTextureIDLookup(before);
    ASSERT_FALSE(bytes.empty());
    // Values the block lacks are left out, so the stream may be shorter than the reserved size.
    EXPECT_LE(bytes.size(), params.GetStreamSize());
    StreamReader in(bytes);

    // Plain list, sorted: strMissing (0), strScalar (1), strVectors (2), strMatrix (3).
    EXPECT_EQ(MakeValueRecordHeader(1, 1), in.Word());
    EXPECT_EQ(0.5f, in.Float());
    // The header holds the parameter's 3 elements, not the 2 the block has, and its position in
    // the sorted list. That position is 2 although only one record came before, because strMissing
    // keeps position 0 without writing a record.
    EXPECT_EQ(MakeValueRecordHeader(3, 2), in.Word());
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ((float)i, in.Float());
    // The third vector is missing, which makes 1 x 4 zeros after the 8 floats.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(0.0f, in.Float()) << "missing elements are zero-filled";
    EXPECT_EQ(MakeValueRecordHeader(1, 3), in.Word());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ((float)i, in.Float());
    EXPECT_EQ(kValueStreamListEnd, in.Word());
    // The buffer's list: its array of 2 takes only 2 of the block's 3 values.
    EXPECT_EQ(MakeValueRecordHeader(2, 0), in.Word());
    // The position in the header above started again at 0, since each list counts from its own
    // start; the third value, 7, is never written.
    EXPECT_EQ(9.0f, in.Float());
    EXPECT_EQ(8.0f, in.Float());
    EXPECT_EQ(kValueStreamListEnd, in.Word());

    // Textures: the count patched to those written, each record {unit, sampler, texture ID}.
    std::vector<GpuProgramTextureRecord> applied;
    int calls = 0;
    // Reads the count, passes all records on in one call and answers the address just after them.
    const uint8_t* after = ApplyTextureRecords(in.Here(),
                                               [&](int32_t count, const GpuProgramTextureRecord* records)
                                               {
                                                   ++calls;
                                                   // Copied out so that the records can be checked
                                                   // after the call returns.
                                                   applied.assign(records, records + count);
                                               });
    EXPECT_EQ(1, calls);
    // Three of four parameters: strTexMissing has no record, and the others follow the order in
    // which they were added.
    ASSERT_EQ(3u, applied.size());
    EXPECT_EQ(6, applied[2].unit);
    EXPECT_EQ(2, applied[2].sampler);
    // The dimension stored with strTexUnset is 4, so the lookup gives 900 + 4.
    EXPECT_EQ(904u, applied[2].textureID) << "texture ID 0 binds the default texture of its dimension";
    EXPECT_EQ(3, applied[0].unit);
    EXPECT_EQ(7, applied[0].sampler);
    EXPECT_EQ(101u, applied[0].textureID);
    EXPECT_EQ(5, applied[1].unit);
    EXPECT_EQ(-1, applied[1].sampler);
    EXPECT_EQ(102u, applied[1].textureID);
    // Moves the reader past the count and the records, which ApplyTextureRecords read without it.
    in.Skip((size_t)(after - in.Here()));

    // Buffers: position in the buffer list and handle; then the terminator.
    EXPECT_EQ(1u, in.Word());
    // The word before this is 1, strBuffer's own position, because strBufferMissing holds position
    // 0 and writes nothing.
    EXPECT_EQ(0xBEEFu, in.Word());
    EXPECT_EQ((uint32_t)kValueStreamEnd, in.Word());
    // Shows that no bytes are left after the terminator and that the reader did not run past the
    // end.
    EXPECT_EQ(bytes.size(), in.Position());
}

TEST(GpuProgramParametersStream, EmptyBlockGivesEndMarkersOnly)
{
    GpuProgramParameters params;
    params.AddConstantBuffer(FastPropertyName("emptyBuf"), 16);
    params.AddVectorParam(FastPropertyName("emptyV"), 0, 0, 0, 4, 1);
    params.AddTextureParam(FastPropertyName("emptyT"), 0, -1, 2);
    params.MakeReady();
    const TestBlock block;
    std::vector<uint8_t> bytes = Stream(params, block);
    StreamReader in(bytes);
    // The first marker closes the plain list, the second the list of the only buffer; the reader
    // of a stream needs both to stay in step.
    EXPECT_EQ(kValueStreamListEnd, in.Word());
    EXPECT_EQ(kValueStreamListEnd, in.Word());
    int calls = 0;
    ApplyTextureRecords(in.Here(), [&](int32_t, const GpuProgramTextureRecord*) { ++calls; });
    EXPECT_EQ(0, calls) << "no SetTextures for an empty texture list";
    // The reader was not skipped after ApplyTextureRecords, so this word is the texture count
    // itself.
    EXPECT_EQ(0u, in.Word());
    EXPECT_EQ((uint32_t)kValueStreamEnd, in.Word());
    EXPECT_EQ(bytes.size(), in.Position());
}

TEST(GpuProgramParametersStream, WritesNothingUnreadyOrIntoTooSmallAnOutput)
{
    GpuProgramParameters params;
    params.AddVectorParam(FastPropertyName("smallV"), 0, 0, 0, 4, 0);
    TestBlock block;
    block.Set(kShaderPropVector, "smallV", {1, 2, 3, 4}, 1);
    // A known fill, so that a single stray write by either refused call is noticed in the loop
    // below.
    std::vector<uint8_t> out(256, 0xCD);
    EXPECT_EQ(0u, params.WriteValueStream(block, out.data(), out.size())) << "before MakeReady";
    params.MakeReady();
    // One byte short is refused before anything is written, not cut off part of the way.
    EXPECT_EQ(0u, params.WriteValueStream(block, out.data(), params.GetStreamSize() - 1));
    for (uint8_t b : out)
        ASSERT_EQ(0xCD, b) << "nothing written";
    // The exact size is enough: header, four floats, list end, texture count and terminator make
    // 32 bytes.
    EXPECT_EQ(4u + 16u + 4u + 4u + 4u, params.WriteValueStream(block, out.data(), params.GetStreamSize()));
}

// The stream's headers keep counts and positions in 16 bits and 0xFFFF ends a list: parameters beyond
// that are refused, as are lists that do not exist.
TEST(GpuProgramParametersLimits, RefusesWhatTheStreamCannotDescribe)
{
    GpuProgramParameters params;
    // One name serves for every parameter here, as repeated names are accepted.
    const FastPropertyName n("limitName");
    // 65535 is the largest element count that fits in 16 bits; 65536 would wrap to 0.
    EXPECT_TRUE(params.AddVectorParam(n, 0, 65535, 0, 4, 0));
    EXPECT_FALSE(params.AddVectorParam(n, 0, 65536, 0, 4, 0));
    EXPECT_FALSE(params.AddMatrixParam(n, 0, 70000, 0, 4, 0));
    EXPECT_FALSE(params.AddVectorParam(n, 0, -1, 0, 4, 0));
    EXPECT_FALSE(params.AddVectorParam(n, 0, 0, 0, 4, 1)) << "no buffer 1 yet";
    EXPECT_FALSE(params.AddVectorParam(n, 0, 0, 0, 4, -1));
    params.AddConstantBuffer(FastPropertyName("limitBuf"), 16);
    EXPECT_TRUE(params.AddVectorParam(n, 0, 0, 0, 4, 1));
    // Only the two accepted calls left a parameter behind, the array of 65535 and the one in
    // buffer 1.
    EXPECT_EQ(2u, params.GetValueParams().size());

    // Positions 0 to 0xFFFE fit a list; the next is refused, in that list only.
    GpuProgramParameters full;
    full.AddConstantBuffer(FastPropertyName("limitBuf"), 16);
    for (uint32_t i = 0; i < 0xFFFFu; ++i)
        ASSERT_TRUE(full.AddVectorParam(n, 0, 0, (int32_t)i, 1, 0)) << i;
    // This value would take position 0xFFFF, which is reserved for the end of a list.
    EXPECT_FALSE(full.AddVectorParam(n, 0, 0, 0, 1, 0));
    // The limit counts all values of a list together, so a matrix is refused even though the list
    // holds scalars only.
    EXPECT_FALSE(full.AddMatrixParam(n, 0, 0, 0, 4, 0));
    // A buffer counts its own positions and still has room.
    EXPECT_TRUE(full.AddVectorParam(n, 0, 0, 0, 1, 1));
    full.MakeReady();
    EXPECT_EQ(0xFFFF, full.GetValueCounts().scalars);

    // The last position of a full list still streams below the end marker.
    TestBlock block;
    // One entry is enough to give every scalar a record, since they all share this name.
    block.Set(kShaderPropFloat, "limitName", {1.0f}, 1);
    std::vector<uint8_t> bytes(full.GetStreamSize());
    ASSERT_GT(full.WriteValueStream(block, bytes.data(), bytes.size()), 0u);
    uint32_t lastHeader;
    // With nothing left out, each scalar record takes 8 bytes, so the record at position i starts
    // at i x 8; for 0xFFFE that is byte 524272.
    std::memcpy(&lastHeader, bytes.data() + (size_t)0xFFFE * 8, 4);
    EXPECT_EQ(MakeValueRecordHeader(1, 0xFFFE), lastHeader);

    full.Clear();
    EXPECT_TRUE(full.GetValueParams().empty());
    // List 1 existed until the clear, so the same call that worked above is refused until a buffer
    // is added again.
    EXPECT_FALSE(full.AddVectorParam(n, 0, 0, 0, 1, 1)) << "buffers went with the clear";
    EXPECT_TRUE(full.AddVectorParam(n, 0, 0, 0, 1, 0));
}

TEST(GpuProgramParametersNames, RecordsOrdinaryAndUnknownNamesNotBuiltIns)
{
    GpuProgramParameters params;
    GpuProgramParameters::UsedNames used;
    const FastPropertyName ordinary("usedOrdinary");
    const FastPropertyName builtin("_Time");
    ASSERT_TRUE(builtin.IsBuiltin());
    // A default name is not a built-in, so it is recorded like an ordinary one although it has no
    // index yet.
    const FastPropertyName unknown; // -1
    // The list of used names is an optional last argument, and each call adds to the end of it.
    params.AddVectorParam(ordinary, 0, 0, 0, 4, 0, &used);
    params.AddVectorParam(builtin, 0, 0, 1, 4, 0, &used);
    params.AddMatrixParam(unknown, 0, 0, 2, 4, 0, &used);
    params.AddTextureParam(FastPropertyName("usedTex"), 0, -1, 2, &used);
    params.AddBufferParam(FastPropertyName("usedBuffer"), 0, &used);
    // A refused parameter records nothing.
    EXPECT_FALSE(params.AddVectorParam(FastPropertyName("usedRefused"), 0, 1 << 20, 0, 4, 0, &used));
    // Added without a list, so the parameter is kept but its name is not recorded.
    params.AddVectorParam(FastPropertyName("usedNotAsked"), 0, 0, 3, 4, 0);

    // Of the seven calls, the built-in, the refused one and the one without a list leave no entry.
    ASSERT_EQ(4u, used.size());
    // Entries stand in the order of the calls, whatever kind of parameter each came from.
    EXPECT_EQ(ordinary, used[0]);
    EXPECT_EQ(unknown, used[1]);
    EXPECT_STREQ("usedTex", used[2].GetName());
    EXPECT_STREQ("usedBuffer", used[3].GetName());
}
} // namespace
