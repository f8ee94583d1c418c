// The generic dynamic vertex buffer over a device whose buffers are memory: chunk handles and frames, the
// two buffer modes and their sizing, quad emulation and the draw ranges handed to the device.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/gfx/GenericDynamicVBO.h"
#include "engine/gfx/GfxDeviceNull.h"
#include "engine/gfx/GraphicsCaps.h"

namespace
{
// Adds a plain byte vector to a buffer base class, so uploads and writes made through the device
// land in memory a test can read back. MemoryDevice hands out both instantiations, and its Bytes
// function finds the vector again from a base pointer.
template <class Base> class MemoryBuffer : public Base
{
public:
    std::vector<uint8_t> bytes;
    int32_t recreations = 0;
};

// The device side of these tests. The dynamic vertex buffer creates its buffers here, sizes them
// through UpdateBuffer and writes through BeginBufferWrite, while DrawBuffers records its
// arguments instead of drawing. A test can therefore compare the recorded draw with the chunk
// record and the bytes it points to.
class MemoryDevice : public GfxDeviceNull
{
public:
    // One recorded DrawBuffers call. Streams and ranges are copied because the caller's arrays
    // need to live only for the call; the index buffer is kept as a bare pointer and must not be
    // read after DeleteBuffer.
    struct Draw
    {
        IndexBuffer* indices;
        std::vector<VertexStreamSource> streams;
        std::vector<DrawRange> ranges;
    };
    std::vector<Draw> draws;

    // Virtual calls made from a base destructor no longer reach the overrides of this class, so
    // the default buffers are released here, while DeleteBuffer is still the one below.
    ~MemoryDevice() override { ReleaseDefaultVertexBuffers(); }
    // The buffers must be MemoryBuffer objects: Bytes casts to that type without a check, so a
    // plain VertexBuffer here would be undefined behaviour later.
    VertexBuffer* CreateVertexBuffer() override { return Register(new MemoryBuffer<VertexBuffer>()); }
    IndexBuffer* CreateIndexBuffer() override { return Register(new MemoryBuffer<IndexBuffer>()); }
    void UpdateBuffer(GfxBuffer* buffer, int32_t usage, int32_t, size_t size, const void* data,
                      uint32_t) override
    {
        std::vector<uint8_t>& bytes = Bytes(buffer);
        // Replaces the whole contents with zeros, so no earlier byte survives an upload. Growing
        // may also move the storage, which ends the life of pointers handed out by
        // BeginBufferWrite.
        bytes.assign(size, 0);
        // Null data asks for a size only; the buffer then stays zeroed.
        if (data != nullptr)
            std::memcpy(bytes.data(), data, size);
        // The size and usage tests read them from the buffer object, not from the vector, so both
        // are set on each upload.
        buffer->SetBufferSize(size);
        buffer->SetUsage(usage);
    }
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override
    {
        std::vector<uint8_t>& bytes = Bytes(buffer);
        // A range may end exactly at the buffer's end: offset 8 with size 8 fits 16 bytes, size 9
        // gives null.
        return offset + size <= bytes.size() ? bytes.data() + offset : nullptr;
    }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        // The buffer is taken off the device's books while the object is still alive.
        UnregisterBuffer(buffer);
        delete buffer;
    }
    void DrawBuffers(IndexBuffer* indices, const VertexStreamSource* streams, int32_t streamCount,
                     const DrawRange* ranges, int32_t rangeCount, VertexDeclaration*,
                     const ShaderChannelsRecord&) override
    {
        draws.push_back({indices, {streams, streams + streamCount}, {ranges, ranges + rangeCount}});
    }
    static std::vector<uint8_t>& Bytes(GfxBuffer* buffer)
    {
        // The target tells which instantiation the object is. The two are unrelated classes, so
        // casting to the other one would be undefined.
        if (buffer->GetTarget() == kGfxBufferTargetIndex)
            return static_cast<MemoryBuffer<IndexBuffer>*>(buffer)->bytes;
        return static_cast<MemoryBuffer<VertexBuffer>*>(buffer)->bytes;
    }

private:
    // Returns the pointer with its derived type, so creation and registration fit in one
    // expression.
    template <class T> T* Register(T* buffer)
    {
        RegisterBuffer(buffer);
        return buffer;
    }
};

// Keeps a copy of the process-wide capabilities around each test, because some tests change quad
// support or the default channel mask and would otherwise influence the tests after them.
class GenericDynamicVBOTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Caps = GetGraphicsCaps(); }
    void TearDown() override
    {
        // The dynamic buffer goes first, while its device is alive and the capabilities still hold
        // the values the test ran with.
        m_VBO.reset();
        GetGraphicsCaps() = m_Caps;
    }
    GenericDynamicVBO& Make(int32_t mode, uint32_t minVertices = 0, uint32_t minIndices = 0)
    {
        m_VBO = std::make_unique<GenericDynamicVBO>(m_Device, mode, minVertices, minIndices);
        return *m_VBO;
    }
    // The result is dereferenced unchecked, so the chunk must still have a record. Take what is
    // needed from it before AdvanceFrame empties the records of its frame.
    DynamicVBOChunkRecord& Record(const DynamicVBOChunk& chunk) { return *m_VBO->GetChunkInfo(chunk, false); }

    // Declared ahead of m_VBO, so it is also destroyed after it.
    MemoryDevice m_Device;
    GraphicsCaps m_Caps;
    std::unique_ptr<GenericDynamicVBO> m_VBO;
};

// A request for no vertices and no indices counts as success, so a caller can go through get,
// release and draw without a special case for empty geometry.
TEST_F(GenericDynamicVBOTest, EmptyChunkSucceedsWithNullPointersAndDrawsNothing)
{
    GenericDynamicVBO& vbo = Make(1);
    DynamicVBOChunk chunk;
    ASSERT_TRUE(vbo.GetChunk(24, 0, 0, kPrimitiveTriangles, &chunk));
    EXPECT_EQ(chunk.vertices, nullptr);
    EXPECT_EQ(chunk.indices, nullptr);
    vbo.ReleaseChunk(chunk, 0, 0);
    vbo.DrawChunk(chunk, DynamicVBODrawParams(), 1, nullptr, nullptr, 0);
    EXPECT_TRUE(m_Device.draws.empty());
}

TEST_F(GenericDynamicVBOTest, ModeTwoPlacesChunksByStrideAndMovesOnWhenFull)
{
    GenericDynamicVBO& vbo = Make(2, 1048576, 65536);
    DynamicVBOChunk a, b;
    ASSERT_TRUE(vbo.GetChunk(24, 2, 0, kPrimitiveTriangles, &a));
    vbo.ReleaseChunk(a, 2, 0);
    ASSERT_TRUE(vbo.GetChunk(24, 3, 0, kPrimitiveTriangles, &b));
    vbo.ReleaseChunk(b, 3, 0);
    EXPECT_EQ(Record(a).vertexByteOffset, 0u);
    // Chunk a took 2 vertices of 24 bytes, so b starts at 48, a multiple of its own stride, as a
    // whole base vertex needs.
    EXPECT_EQ(Record(b).vertexByteOffset, 48u);
    EXPECT_EQ(Record(a).vertexBuffer, Record(b).vertexBuffer);
    EXPECT_EQ(Record(a).vertexBuffer->GetBufferSize(), 1048576u);

    // 1,048,560 bytes used: 40 more do not fit strictly below the size, so the next buffer starts at 0.
    DynamicVBOChunk fill, next;
    // Chunks a and b used 48 + 72 = 120 bytes, which is a multiple of 8, so no padding is needed.
    // The filler is 131055 vertices of 8 bytes and leaves 16 bytes free.
    ASSERT_TRUE(vbo.GetChunk(8, (1048560 - 120) / 8, 0, kPrimitiveTriangles, &fill));
    vbo.ReleaseChunk(fill, (1048560 - 120) / 8, 0);
    ASSERT_TRUE(vbo.GetChunk(8, 5, 0, kPrimitiveTriangles, &next));
    vbo.ReleaseChunk(next, 5, 0);
    EXPECT_EQ(Record(next).vertexByteOffset, 0u);
    EXPECT_NE(Record(next).vertexBuffer, Record(a).vertexBuffer);
    EXPECT_EQ(vbo.GetVertexBufferCount(), 2u);
}

TEST_F(GenericDynamicVBOTest, ModeOneRecreatesBuffersAtExactlyTheRequest)
{
    GenericDynamicVBO& vbo = Make(1);
    // Every chunk takes the next buffer of its own; a new frame starts the list again.
    DynamicVBOChunk a, b, c;
    ASSERT_TRUE(vbo.GetChunk(1, 100, 0, kPrimitiveTriangles, &a));
    ASSERT_TRUE(vbo.GetChunk(1, 4000, 0, kPrimitiveTriangles, &b));
    // Kept as a buffer pointer, because the record of b is gone once its frame has been advanced
    // past.
    GfxBuffer* second = Record(b).vertexBuffer;
    EXPECT_NE(Record(a).vertexBuffer, second);
    EXPECT_EQ(second->GetBufferSize(), 4000u);
    vbo.AdvanceFrame(static_cast<uint16_t>(b.frameStamp));
    ASSERT_TRUE(vbo.GetChunk(1, 1000, 0, kPrimitiveTriangles, &c));
    // The buffer that held 4000 bytes for b now holds exactly 1000 for c: this mode resizes
    // downwards as well as upwards.
    EXPECT_EQ(Record(c).vertexBuffer, second);
    EXPECT_EQ(second->GetBufferSize(), 1000u);
    EXPECT_EQ(second->GetUsage(), 1);
}

TEST_F(GenericDynamicVBOTest, ModeTwoGrowsBuffersToPowersOfTwo)
{
    GenericDynamicVBO& vbo = Make(2, 65536, 65536);
    DynamicVBOChunk a, b, c, d;
    ASSERT_TRUE(vbo.GetChunk(1, 1, 0, kPrimitiveTriangles, &a));
    vbo.ReleaseChunk(a, 1, 0);
    // One byte of the first buffer is already used, so 65536 more cannot fit there and b opens a
    // second buffer of exactly that size.
    ASSERT_TRUE(vbo.GetChunk(1, 65536, 0, kPrimitiveTriangles, &b));
    vbo.ReleaseChunk(b, 65536, 0);
    GfxBuffer* second = Record(b).vertexBuffer;
    EXPECT_EQ(second->GetBufferSize(), 65536u);
    vbo.AdvanceFrame(static_cast<uint16_t>(b.frameStamp));
    // The one-byte chunk occupies the first buffer again, which makes the next large request move
    // on to the second.
    ASSERT_TRUE(vbo.GetChunk(1, 1, 0, kPrimitiveTriangles, &c));
    vbo.ReleaseChunk(c, 1, 0);
    ASSERT_TRUE(vbo.GetChunk(1, 70000, 0, kPrimitiveTriangles, &d));
    EXPECT_EQ(Record(d).vertexBuffer, second);
    // 70000 lies between 65536 and 131072, so the second buffer grows to the larger power of two.
    EXPECT_EQ(second->GetBufferSize(), 131072u);
    EXPECT_EQ(Record(d).vertexBuffer->GetUsage(), 2);
}

TEST_F(GenericDynamicVBOTest, EmulatedQuadsBecomeIndexedTriangles)
{
    // Without native quads the dynamic buffer itself has to produce triangle indices, even for a
    // chunk requested with no indices.
    GetGraphicsCaps().hasNativeQuads = false;
    GenericDynamicVBO& vbo = Make(2, 1024, 1024);
    DynamicVBOChunk chunk;
    ASSERT_TRUE(vbo.GetChunk(12, 8, 0, kPrimitiveQuads, &chunk));
    vbo.ReleaseChunk(chunk, 8, 0);
    const DynamicVBOChunkRecord& record = Record(chunk);
    EXPECT_EQ(record.topology, kPrimitiveTriangles);
    EXPECT_TRUE(record.indexed);
    // 8 vertices are two quads, and each quad becomes two triangles of three indices.
    ASSERT_EQ(record.indexCount, 12u);
    const auto* indices = reinterpret_cast<const uint16_t*>(MemoryDevice::Bytes(record.indexBuffer).data() +
                                                            record.indexByteOffset);
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 12),
              (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));

    // Given quads (written into the scratch memory) turn into their two triangles each.
    DynamicVBOChunk indexed;
    ASSERT_TRUE(vbo.GetChunk(12, 4, 4, kPrimitiveQuads, &indexed));
    const uint16_t quad[4] = {3, 2, 1, 0};
    std::memcpy(indexed.indices, quad, sizeof(quad));
    vbo.ReleaseChunk(indexed, 4, 4);
    const DynamicVBOChunkRecord& r = Record(indexed);
    const auto* out =
        reinterpret_cast<const uint16_t*>(MemoryDevice::Bytes(r.indexBuffer).data() + r.indexByteOffset);
    // The same corner pattern, 0 1 2 and 0 2 3, is applied to the given index values instead of to
    // vertex numbers.
    EXPECT_EQ(std::vector<uint16_t>(out, out + 6), (std::vector<uint16_t>{3, 2, 1, 3, 1, 0}));

    // The draw: the chunk's byte offsets become base vertex and first index byte.
    vbo.DrawChunk(indexed, DynamicVBODrawParams(), 1, nullptr, nullptr, 0);
    ASSERT_EQ(m_Device.draws.size(), 1u);
    const DrawRange& range = m_Device.draws[0].ranges[0];
    EXPECT_EQ(range.topology, kPrimitiveTriangles);
    EXPECT_EQ(range.indexCount, 6u);
    EXPECT_EQ(range.firstByte, r.indexByteOffset);
    // The division is exact because chunks start on a multiple of their stride. Behind the first
    // chunk's 8 vertices of 12 bytes, offset 96 gives base vertex 8.
    EXPECT_EQ(range.baseVertex, static_cast<int32_t>(r.vertexByteOffset / 12));
    EXPECT_EQ(m_Device.draws[0].indices, r.indexBuffer);
}

TEST_F(GenericDynamicVBOTest, HandlesOfAnEndedFrameGetNewChunksAndNewFrameEmptiesItsParity)
{
    GenericDynamicVBO& vbo = Make(1);
    // Starts the test in a new frame, so that the first chunk is the first record of its frame and
    // has ID 0, as checked at the end.
    DynamicVBO::EndFrame();
    DynamicVBOChunk chunk;
    ASSERT_TRUE(vbo.GetChunk(4, 1, 0, kPrimitiveTriangles, &chunk));
    vbo.ReleaseChunk(chunk, 1, 0);
    const uint32_t frame = DynamicVBO::GetCurrentFrame();
    // The handle keeps the low 31 bits of the frame number, hence the mask in the comparison.
    EXPECT_EQ(chunk.frameStamp, frame & 0x7FFFFFFFu);
    EXPECT_TRUE(vbo.IsHandleValid(chunk));
    // Records live in two lists picked by the lowest bit of the frame number. The count is read
    // through a static function, without naming a buffer object.
    const uint32_t parity = frame & 1u;
    EXPECT_GT(GenericDynamicVBO::GetChunkRecordCount(static_cast<int32_t>(parity)), chunk.chunkId);

    const uint32_t ended = DynamicVBO::EndFrame();
    EXPECT_EQ(ended, frame);
    EXPECT_FALSE(vbo.IsHandleValid(chunk));
    vbo.AdvanceFrame(static_cast<uint16_t>(ended));
    EXPECT_EQ(GenericDynamicVBO::GetChunkRecordCount(static_cast<int32_t>(parity)), 0u);

    // The old handle gets a new ID of the new frame, in the other parity's records.
    const uint32_t oldId = chunk.chunkId;
    DynamicVBOChunk second;
    // Taken first so that the old handle must receive the ID after it. Compared with second, the
    // result is distinguishable from a handle that merely kept its old ID 0.
    ASSERT_TRUE(vbo.GetChunk(4, 1, 0, kPrimitiveTriangles, &second));
    ASSERT_TRUE(vbo.GetChunk(4, 1, 0, kPrimitiveTriangles, &chunk));
    EXPECT_NE(chunk.frameStamp, frame & 0x7FFFFFFFu);
    EXPECT_EQ(chunk.chunkId, second.chunkId + 1);
    EXPECT_EQ(oldId, 0u);
}

TEST_F(GenericDynamicVBOTest, RefusesSizesBeyondThirtyTwoBits)
{
    GenericDynamicVBO& vbo = Make(2, 0, 0);
    DynamicVBOChunk chunk;
    // 0x10000 times 0x10000 is 2^32, which would wrap to 0 in 32 bits and look like an empty chunk
    // that succeeds. The refusal must come before a buffer is created.
    EXPECT_FALSE(vbo.GetChunk(0x10000, 0x10000, 0, kPrimitiveTriangles, &chunk));
    EXPECT_EQ(chunk.vertices, nullptr);
    EXPECT_FALSE(vbo.LastChunkSucceeded());
    EXPECT_EQ(vbo.GetVertexBufferCount(), 0u);
}

TEST_F(GenericDynamicVBOTest, MissingRequiredChannelsReadDefaultStreams)
{
    // Bits 1, 2 and 7 have default streams. The request 0x87 minus the available 0x01 leaves
    // exactly these three.
    GetGraphicsCaps().defaultChannelMask = 0x86;
    // Slot 0 stands for the caller's own stream and is not looked at; additions begin at the count
    // passed in.
    VertexStreamSource streams[kMaxVertexStreams];
    // Normal and tangent share group 1; colour comes from group 0; position is available.
    const int32_t count = AddDefaultVertexStreams(m_Device, streams, 1, 10, 0x87, 0x01);
    // One stream was there and two were added: three missing channels need only two buffers, since
    // two of them share one.
    ASSERT_EQ(count, 3);
    uint32_t stride = 0;
    EXPECT_EQ(streams[1].buffer, m_Device.GetDefaultVertexBuffer(1, 10, &stride));
    EXPECT_EQ(streams[2].buffer, m_Device.GetDefaultVertexBuffer(0, 10, &stride));
    EXPECT_EQ(streams[1].stride, 8u);
    // Nothing is added past the fourth stream slot.
    EXPECT_EQ(AddDefaultVertexStreams(m_Device, streams, 4, 10, 0x87, 0x01), 4);
}
TEST_F(GenericDynamicVBOTest, AChunkDrawAddsDefaultStreamsForTheRequestedChannelsItLacks)
{
    // Normal and colour are requested, the chunk holds positions only: both groups of default streams
    // follow its own stream. A pass requesting only what the chunk holds draws the one stream.
    GetGraphicsCaps().defaultChannelMask = 0x86;
    GenericDynamicVBO& vbo = Make(1);
    DynamicVBOChunk chunk;
    ASSERT_TRUE(vbo.GetChunk(12, 3, 0, kPrimitiveTriangles, &chunk));
    vbo.ReleaseChunk(chunk, 3, 0);
    ShaderChannelsRecord pass;
    // Asks for bits 0 to 2. The chunk supplies bit 0, so bits 1 and 2 are missing, and both are in
    // the default mask.
    pass.channelMask = 0x07;
    vbo.DrawChunk(chunk, DynamicVBODrawParams(), pass, 0x01, nullptr, nullptr, 0);
    vbo.DrawChunk(chunk, DynamicVBODrawParams(), 0x01, nullptr, nullptr, 0);
    ASSERT_EQ(m_Device.draws.size(), 2u);
    uint32_t stride = 0;
    ASSERT_EQ(m_Device.draws[0].streams.size(), 3u);
    EXPECT_EQ(m_Device.draws[0].streams[0].buffer, Record(chunk).vertexBuffer);
    // Group 1 is added ahead of group 0. Asking the device again for the same kind and vertex
    // count returns the buffer already made, so pointers can be compared.
    EXPECT_EQ(m_Device.draws[0].streams[1].buffer, m_Device.GetDefaultVertexBuffer(1, 3, &stride));
    EXPECT_EQ(m_Device.draws[0].streams[2].buffer, m_Device.GetDefaultVertexBuffer(0, 3, &stride));
    EXPECT_EQ(m_Device.draws[1].streams.size(), 1u);
}
} // namespace
