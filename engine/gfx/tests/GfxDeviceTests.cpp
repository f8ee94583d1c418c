// The device's base behaviour: handles, matrices, default vertex buffers, dynamic batches, surfaces,
// immediate shapes, jobs, statistics and shared texture data.
#include <gtest/gtest.h>

#include <atomic>
#include <utility>
#include <vector>

#include "engine/gfx/BuiltinShaderParams.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GfxDeviceInternal.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfx/tests/GfxTestDevice.h"
#include "engine/objects/tests/support/LogCapture.h"

using gfx_test::MemoryVertexBuffer;
using gfx_test::TestDevice;

namespace
{
// Makes a fresh TestDevice the current device for each test. Globals and capabilities are reset
// both before and after, so neither leftovers from an earlier test nor changes made here carry
// over.
class GfxDeviceBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetGfxDeviceGlobalsForTests();
        GetGraphicsCaps().Reset();
        device = std::make_unique<TestDevice>();
        SetGfxDevice(device.get());
    }
    void TearDown() override
    {
        // The current-device pointer is cleared before the device is destroyed, otherwise it would
        // point to freed memory.
        SetGfxDevice(nullptr);
        device.reset();
        ResetGfxDeviceGlobalsForTests();
        GetGraphicsCaps().Reset();
    }
    std::unique_ptr<TestDevice> device;
};

// Element i holds i + 1, so no two elements are equal and a swapped or wrongly addressed element
// shows up. Elements 5 and 13, for example, hold 6 and 14.
Matrix4x4f Numbered()
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(i + 1);
    return m;
}
} // namespace

TEST_F(GfxDeviceBase, TextureIDsStartAtElevenAndComputeBufferIDsAtOne)
{
    EXPECT_EQ(device->CreateTextureID().m_ID, 11u);
    EXPECT_EQ(device->CreateTextureID().m_ID, 12u);
    EXPECT_EQ(device->CreateComputeBufferID().m_ID, 1u);
    // Any thread may ask: the counter never hands out one ID twice.
    std::atomic<int> seen{0};
    std::vector<std::thread> threads;
    // Each thread writes its own hundred slots, t * 100 to t * 100 + 99, so the vector needs no
    // lock.
    std::vector<uint32_t> ids(400);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 100; ++i)
                    ids[t * 100 + i] = device->CreateTextureID().m_ID;
                seen++;
            });
    // The joins make the threads' writes visible here before the vector is sorted.
    for (std::thread& t : threads)
        t.join();
    std::sort(ids.begin(), ids.end());
    // After sorting, a duplicate would sit next to its twin. 400 distinct IDs running from 13 to
    // 412 also leave no gaps, as 11 and 12 were used above.
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    EXPECT_EQ(ids.front(), 13u);
    EXPECT_EQ(ids.back(), 412u);
}

TEST_F(GfxDeviceBase, InvertProjectionNegatesElementsFiveAndThirteenOnceAndFlipsProjectionParams)
{
    device->SetProjectionMatrix(Numbered());
    // A copy, not a reference: the device's own matrix changes with the flip, and the old values
    // are needed for the comparison.
    const Matrix4x4f before = device->GetDeviceProjectionMatrix();
    device->SetInvertProjectionMatrix(true);
    device->SetInvertProjectionMatrix(true); // unchanged: no second flip
    const Matrix4x4f& after = device->GetDeviceProjectionMatrix();
    // With element = row + 4 * column, 5 and 13 lie in row 1 of columns 1 and 3. Elements 1 and 9
    // of that row must keep their sign.
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(after[i], (i == 5 || i == 13) ? -before[i] : before[i]) << "element " << i;
    // The slot the device writes is the one shaders read under that name.
    ASSERT_STREQ(GetBuiltinShaderParamName(kBuiltinVector, kBuiltinVectorProjectionParams), "_ProjectionParams");
    EXPECT_FLOAT_EQ(device->GetBuiltinParamValues().vectors[kBuiltinVectorProjectionParams].x, -1.0f);
    // View-projection follows the flipped projection.
    const Matrix4x4f& vp = device->GetBuiltinParamValues().matrices[kBuiltinMatrixViewProjection];
    // No view matrix has been set in this test, so element 5 of the product can be compared
    // directly with the projection's.
    EXPECT_FLOAT_EQ(vp[5], after[5]);
    device->SetInvertProjectionMatrix(false);
    EXPECT_FLOAT_EQ(device->GetDeviceProjectionMatrix()[5], before[5]);
    EXPECT_FLOAT_EQ(device->GetBuiltinParamValues().vectors[kBuiltinVectorProjectionParams].x, 1.0f);
}

TEST_F(GfxDeviceBase, DeviceProjectionConversion)
{
    struct Case
    {
        bool minusOneToOne;
        bool invertY;
    };
    // Runs the four combinations, each on a fresh numbered matrix, because the conversion works in
    // place.
    for (const Case c : {Case{true, false}, Case{true, true}, Case{false, false}, Case{false, true}})
    {
        Matrix4x4f m = Numbered();
        const Matrix4x4f in = m;
        device->CalculateDeviceProjectionMatrix(m, c.minusOneToOne, c.invertY);
        for (int column = 0; column < 4; ++column)
        {
            // The elements of rows 1, 2 and 3 in this column, which hold the y, z and w terms of
            // the projection.
            const int r1 = 1 + 4 * column, r2 = 2 + 4 * column, r3 = 3 + 4 * column;
            // A device whose depth runs from -1 to 1 takes these rows as they are, and the invertY
            // argument then has no effect on them.
            if (c.minusOneToOne)
            {
                EXPECT_FLOAT_EQ(m[r1], in[r1]);
                EXPECT_FLOAT_EQ(m[r2], in[r2]);
                continue;
            }
            // Here row 1 is negated in all four columns, unlike SetInvertProjectionMatrix, which
            // touches elements 5 and 13 only.
            EXPECT_FLOAT_EQ(m[r1], c.invertY ? -in[r1] : in[r1]);
            // Halving z + w turns a depth range of -w..w into 0..w. In column 0, elements 2 and 3
            // hold 3 and 4, so the new element 2 is 3.5.
            EXPECT_FLOAT_EQ(m[r2], 0.5f * in[r2] + 0.5f * in[r3]);
            EXPECT_FLOAT_EQ(m[r3], in[r3]);
        }
    }
}

// Setting the view puts the world matrix back to identity, so a caller has to set the view first
// and the world after it. A world matrix set earlier is lost.
TEST_F(GfxDeviceBase, ViewMatrixResetsWorldAndWorldViewFollows)
{
    Matrix4x4f world(Matrix4x4f::kIdentity);
    world[12] = 5.0f;
    device->SetWorldMatrix(world);
    Matrix4x4f view(Matrix4x4f::kIdentity);
    view[13] = 2.0f;
    device->SetViewMatrix(view);
    EXPECT_FLOAT_EQ(device->GetWorldMatrix()[12], 0.0f);
    // The 5 from the earlier world matrix must be gone from the product too, leaving only the
    // view's 2 in y.
    EXPECT_FLOAT_EQ(device->GetWorldViewMatrix()[12], 0.0f);
    EXPECT_FLOAT_EQ(device->GetWorldViewMatrix()[13], 2.0f);
    // The inverse of a move by 2 is a move by -2, and the built-in value is updated together with
    // the view.
    EXPECT_FLOAT_EQ(device->GetBuiltinParamValues().matrices[kBuiltinMatrixInverseView][13], -2.0f);
    // An odd number of negative scales mirrors the geometry and reverses its winding, so the
    // device is told to swap back faces; the next matrix without such a scale swaps them back.
    device->SetWorldMatrixAndType(world, kTransformOddNegativeScale);
    device->SetWorldMatrixAndType(world, kTransformUniformScale);
    EXPECT_FLOAT_EQ(device->GetWorldViewMatrix()[12], 5.0f);
    EXPECT_EQ(device->backfaceModes, (std::vector<bool>{true, false}));
}

TEST_F(GfxDeviceBase, DefaultVertexBuffersRoundUpToPowersOfTwo)
{
    struct Case
    {
        int32_t kind;
        uint32_t vertices;
        size_t entries;
        uint32_t first, second;
    };
    // 5 vertices round up to 8 entries, and a request for 0 still gives a buffer of 1 entry. Each
    // entry is two 32-bit words, so the stride is 8 bytes.
    for (const Case c : {Case{0, 5, 8, 0xFFFFFFFFu, 0u}, Case{1, 0, 1, 0x00FF0000u, 0x000000FFu}})
    {
        uint32_t stride = 0;
        auto* buffer =
            static_cast<MemoryVertexBuffer*>(device->GetDefaultVertexBuffer(c.kind, c.vertices, &stride));
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(stride, 8u);
        ASSERT_EQ(buffer->bytes.size(), c.entries * 8);
        const uint32_t* words = reinterpret_cast<const uint32_t*>(buffer->bytes.data());
        for (size_t i = 0; i < c.entries; ++i)
        {
            EXPECT_EQ(words[i * 2], c.first);
            EXPECT_EQ(words[i * 2 + 1], c.second);
        }
    }
    EXPECT_EQ(device->calls.front(), "UpdateBuffer 0 1 0");
    // Big enough already: no new upload; bigger: the next power of two.
    auto* kind0 = static_cast<MemoryVertexBuffer*>(device->GetDefaultVertexBuffer(0, 8, nullptr));
    EXPECT_EQ(kind0->updates, 1);
    device->GetDefaultVertexBuffer(0, 9, nullptr);
    // The same buffer object is uploaded again rather than replaced, so the pointer taken above
    // stays usable. 9 vertices round up to 16 entries, or 128 bytes.
    EXPECT_EQ(kind0->updates, 2);
    EXPECT_EQ(kind0->bytes.size(), 16u * 8);
    // One buffer for each of the two kinds, even after the growth.
    EXPECT_EQ(device->GetBufferCount(kGfxBufferTargetVertex), 2);
}

TEST_F(GfxDeviceBase, DynamicQuadBatchWritesTrianglesAndCounts)
{
    // Two quads of four vertices, position only (three floats).
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    float positions[8 * 3];
    for (int i = 0; i < 8 * 3; ++i)
        positions[i] = static_cast<float>(i);
    const uint16_t indices[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    DynamicBatchSource source{reinterpret_cast<const uint8_t*>(positions), 12, layout, {}};
    Matrix4x4f move(Matrix4x4f::kIdentity);
    // The batch applies this matrix while writing vertices: the first position (0, 1, 2) must
    // arrive in the chunk as (100, 1, 2).
    move[12] = 100.0f;

    // The counts are those of the source mesh, 8 vertices and 8 quad indices. The expansion to 12
    // triangle indices is up to the device, not the caller.
    device->BeginDynamicBatching(ShaderChannelsRecord{0, 1}, 1, 12, nullptr, 8, 8, kPrimitiveQuads);
    device->DynamicBatchMesh(move, source, 0, 8, indices, 8, 0);
    device->EndDynamicBatching(0);

    ASSERT_NE(device->vbo, nullptr);
    ASSERT_EQ(device->vbo->draws.size(), 1u);
    const auto& draw = device->vbo->draws[0];
    EXPECT_EQ(draw.params.topology, kPrimitiveTriangles);
    EXPECT_EQ(draw.params.indexCount, 12u);
    // Each group of four indices a b c d is written as a b c and a c d.
    EXPECT_EQ(draw.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    float first[3];
    std::memcpy(first, draw.vertices.data(), sizeof(first));
    EXPECT_FLOAT_EQ(first[0], 100.0f);
    EXPECT_FLOAT_EQ(first[1], 1.0f);
    EXPECT_EQ(device->GetFrameStats().GetDrawCounters().calls, 1);
    // Statistics count the triangles drawn, two for each quad, so the two quads give 4.
    EXPECT_EQ(device->GetFrameStats().GetDrawCounters().primitives, 4);
    EXPECT_EQ(device->GetFrameStats().GetDrawCounters().vertices, 8);
}

TEST_F(GfxDeviceBase, SecondMeshOfABatchIsRebasedOntoTheChunk)
{
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    float positions[6 * 3] = {};
    DynamicBatchSource source{reinterpret_cast<const uint8_t*>(positions), 12, layout, {}};
    // These indices refer to the source's vertices 3 to 5, matching the first vertex 3 passed
    // along with them.
    const uint16_t tri[3] = {3, 4, 5};
    const Matrix4x4f id(Matrix4x4f::kIdentity);
    device->BeginDynamicBatching(ShaderChannelsRecord{0, 1}, 1, 12, nullptr, 6, 6, kPrimitiveTriangles);
    device->DynamicBatchMesh(id, source, 3, 3, tri, 3, 0);
    device->DynamicBatchMesh(id, source, 3, 3, tri, 3, 0);
    device->EndDynamicBatching(0);
    ASSERT_EQ(device->vbo->draws.size(), 1u);
    // An index is written as itself minus the first source vertex plus the vertices already in the
    // chunk. The first mesh gives 3 - 3 + 0 = 0, and the second, behind three vertices, 3 - 3 + 3
    // = 3.
    EXPECT_EQ(device->vbo->draws[0].indices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(device->vbo->releasedVertices, 6u);
}

TEST_F(GfxDeviceBase, AMeshBeyondTheChunkIsNotWritten)
{
    // The chunk was asked for 3 vertices and 3 indices; a second triangle would write past it.
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    float positions[3 * 3] = {};
    DynamicBatchSource source{reinterpret_cast<const uint8_t*>(positions), 12, layout, {}};
    const uint16_t tri[3] = {0, 1, 2};
    const Matrix4x4f id(Matrix4x4f::kIdentity);
    device->BeginDynamicBatching(ShaderChannelsRecord{0, 1}, 1, 12, nullptr, 3, 3, kPrimitiveTriangles);
    device->DynamicBatchMesh(id, source, 0, 3, tri, 3, 0);
    // The chunk is full after the first mesh, so this one is dropped whole. What is already in the
    // chunk stays and is still drawn.
    device->DynamicBatchMesh(id, source, 0, 3, tri, 3, 0);
    device->EndDynamicBatching(0);
    ASSERT_EQ(device->vbo->draws.size(), 1u);
    // The counts drawn are those of the mesh that was accepted, not of both that were offered.
    EXPECT_EQ(device->vbo->draws[0].params.vertexCount, 3u);
    EXPECT_EQ(device->vbo->draws[0].params.indexCount, 3u);
}

TEST_F(GfxDeviceBase, PrimitiveCountsNeverGoNegative)
{
    struct Case
    {
        int32_t topology;
        uint32_t indices;
        uint32_t primitives;
    };
    // Triangles give n / 3, strips n - 2, lines n / 2, line strips n - 1 and points n. Quads count
    // as two triangles each, so 8 indices are 4. The strip forms stop at 0, because in unsigned
    // arithmetic 1 - 2 would wrap to 4294967295.
    const Case cases[] = {
        {kPrimitiveTriangles, 9, 3},     {kPrimitiveTriangleStrip, 5, 3}, {kPrimitiveTriangleStrip, 1, 0},
        {kPrimitiveTriangleStrip, 0, 0}, {kPrimitiveQuads, 8, 4},         {kPrimitiveLines, 6, 3},
        {kPrimitiveLineStrip, 4, 3},     {kPrimitiveLineStrip, 0, 0},     {kPrimitivePoints, 7, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(GfxDevice::GetPrimitiveCount(c.indices, c.topology), c.primitives)
            << "topology " << c.topology << ", " << c.indices << " indices";
    // A strip batch of one index counts no primitive (not four billion).
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    float positions[3] = {};
    // The same lower limit is checked through a whole batch, where the primitive count is added to
    // the frame statistics.
    const uint16_t one[1] = {0};
    device->BeginDynamicBatching(ShaderChannelsRecord{0, 1}, 1, 12, nullptr, 1, 1, kPrimitiveTriangleStrip);
    const DynamicBatchSource source{reinterpret_cast<const uint8_t*>(positions), 12, layout, {}};
    device->DynamicBatchMesh(Matrix4x4f(Matrix4x4f::kIdentity), source, 0, 1, one, 1, 0);
    device->EndDynamicBatching(0);
    EXPECT_EQ(device->GetFrameStats().GetDrawCounters().primitives, 0);
}

TEST_F(GfxDeviceBase, BatchWithoutAChunkStaysClosed)
{
    // Two ways of having no chunk: the device has no dynamic buffer at all, or it has one that
    // refuses the request.
    for (const bool noBuffer : {true, false})
    {
        // A new device in each round gives draw counters that start at zero.
        device = std::make_unique<TestDevice>();
        SetGfxDevice(device.get());
        device->withDynamicVBO = !noBuffer;
        if (!noBuffer)
        {
            // Asking for the dynamic buffer once creates it, so that it can be told to refuse
            // chunks.
            device->GetDynamicVBO();
            device->vbo->failChunks = true;
        }
        const uint16_t indices[3] = {0, 1, 2};
        device->BeginDynamicBatching(ShaderChannelsRecord{0, 1}, 1, 12, nullptr, 3, 3, kPrimitiveTriangles);
        // The source is empty, so this call relies on the batch being closed: a closed batch must
        // not read the mesh.
        device->DynamicBatchMesh(Matrix4x4f(Matrix4x4f::kIdentity), DynamicBatchSource{}, 0, 3, indices, 3,
                                 0);
        // Ending a batch that did not open draws nothing and counts nothing, so callers need not
        // remember whether Begin succeeded.
        device->EndDynamicBatching(0);
        EXPECT_EQ(device->GetFrameStats().GetDrawCounters().calls, 0);
        // Without a dynamic buffer there is no object whose draws could be checked.
        if (!noBuffer)
        {
            EXPECT_TRUE(device->vbo->draws.empty());
        }
    }
}

TEST_F(GfxDeviceBase, RenderSurfaces)
{
    RenderSurface* color = device->CreateRenderColorSurface(TextureID(20), 32, 16, 1, 1, 2, 0, 0);
    EXPECT_EQ(color->width, 32);
    EXPECT_EQ(color->ownsTexture, 1);
    EXPECT_EQ(color->isColor, 1);
    EXPECT_EQ(color->flags & kSurfaceCreateFailed, 0u);
    device->DestroyRenderSurface(color);
    // Destroying takes the caller's pointer by reference and clears it, so it cannot be used by
    // mistake afterwards.
    EXPECT_EQ(color, nullptr);

    device->failSurfaces = true;
    RenderSurface* failed = device->CreateRenderDepthSurface(TextureID(21), 8, 8, 1, 2, 1, 0);
    // Failure does not show as null: the surface object comes back with kSurfaceCreateFailed set.
    // A caller has to test the flag and still has to destroy the object.
    ASSERT_NE(failed, nullptr);
    EXPECT_NE(failed->flags & kSurfaceCreateFailed, 0u);
    device->DestroyRenderSurface(failed);

    RenderSurface* back = device->GetBackBufferColorSurface();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->isBackBuffer, 1);
    // A second pointer, so the comparison below can tell whether the destroy call cleared the one
    // it was given.
    RenderSurface* kept = back;
    device->DestroyRenderSurface(kept);
    // The back buffer surface stays with the device. Destroying it is ignored and the pointer
    // passed in keeps its value.
    EXPECT_EQ(kept, back);
    EXPECT_EQ(device->GetCurrentTargetWidth(), 64);
}

TEST_F(GfxDeviceBase, ImmediateShapes)
{
    objects_test::LogCapture log;
    device->DrawShape(0, 0, 0, 0, 1.0f);
    // Shape 0 is six faces of four vertices, 24 in total, and with two triangles for each face 6 *
    // 6 = 36 indices.
    EXPECT_EQ(device->GetImmediateVertexCount(), 24u);
    ASSERT_EQ(device->vbo->draws.size(), 1u);
    EXPECT_EQ(device->vbo->draws[0].params.indexCount, 36u);
    device->DrawShape(1, 0, 0, 0, 2.0f);
    // The counter adds up over calls: 24 from the first shape and 36 from this one.
    EXPECT_EQ(device->GetImmediateVertexCount(), 60u);
    // Every sphere vertex is at radius 2 * 1.258408.
    const auto& sphere = device->vbo->draws[1];
    float p[3];
    // The position is the first thing in a vertex; copying it out avoids reading floats through a
    // byte pointer.
    std::memcpy(p, sphere.vertices.data(), sizeof(p));
    EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 2.0f * 1.258408f, 1e-4f);
    EXPECT_EQ(log.Count("Unknown ImmediateShape"), 0u);
    // A shape number that is not known logs one error and leaves the draws at two.
    device->DrawShape(2, 0, 0, 0, 1.0f);
    EXPECT_EQ(log.CountExact("Unknown ImmediateShape"), 1u);
    EXPECT_EQ(device->vbo->draws.size(), 2u);
}

// On a threadable device this call only logs an error. The program and parameter arrays hold
// nothing but nulls, as no shader is meant to be set.
TEST_F(GfxDeviceBase, ThreadableDeviceRefusesMainThreadShaders)
{
    objects_test::LogCapture log;
    GpuProgram* programs[kShaderStageCount] = {};
    const GpuProgramParameters* params[kShaderStageCount] = {};
    device->SetShadersMainThread(programs, params);
    EXPECT_EQ(
        log.CountExact("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead"),
        1u);
}

// Follows two jobs through one buffer: scheduling maps both ranges, the jobs fill them, and ending
// a fence unmaps its range. The call list at the end pins down that order.
TEST_F(GfxDeviceBase, GeometryJobsMapRunAndUnmap)
{
    MemoryVertexBuffer* buffer = static_cast<MemoryVertexBuffer*>(device->CreateVertexBuffer());
    GeometryJobInstruction jobs[2];
    for (int i = 0; i < 2; ++i)
    {
        jobs[i].vertexBuffer = buffer;
        // The jobs get neighbouring ranges of 16 bytes, at 0 and 16, so they can write at the same
        // time without overlapping.
        jobs[i].vertexOffset = static_cast<size_t>(i) * 16;
        jobs[i].vertexSize = 16;
        // The pointer carries a small number, 1 or 2, and is not dereferenced. The job writes it
        // into its range, which shows afterwards who wrote where.
        jobs[i].data.userData = reinterpret_cast<void*>(static_cast<intptr_t>(i + 1));
    }
    // The lambda captures nothing, so it converts to a plain function pointer; what a job needs
    // has to reach it through GeometryJobData.
    device->ScheduleGeometryJobs(
        [](GeometryJobData* data)
        { std::memset(data->vertexData, static_cast<int>(reinterpret_cast<intptr_t>(data->userData)), 16); },
        jobs, 2);
    EXPECT_NE(jobs[0].fence, jobs[1].fence);
    device->EndGeometryJob(jobs[0].fence);
    device->EndGeometryJob(jobs[0].fence); // ended already: nothing more
    // Ends what is still open, which is the second job alone. A range ended twice would add a
    // third EndBufferWrite to the list below.
    device->EndAllGeometryJobs();
    EXPECT_EQ(buffer->bytes[0], 1);
    EXPECT_EQ(buffer->bytes[16], 2);
    const std::vector<std::string> expected = {"BeginBufferWrite 0 16", "BeginBufferWrite 16 16",
                                               "EndBufferWrite 16", "EndBufferWrite 16"};
    EXPECT_EQ(device->calls, expected);
    // The test created this buffer itself and gives it back after the bytes have been read.
    device->DeleteBuffer(buffer);
}

// Jobs with different strides share one chunk. Its stride is the least common multiple of theirs,
// and each job's bytes are rounded up to it, so every job starts on a whole vertex whichever
// stride is used to count.
TEST_F(GfxDeviceBase, DynamicBufferJobsShareOneChunkOnAWholeVertexGrid)
{
    // Strides 12 and 8: the chunk's stride is 24, and the second job starts after the first's 48 bytes
    // rounded up to 48 (two vertices of 24).
    GeometryJobInstruction jobs[2];
    // 36 bytes are 3 vertices of 12, and 6 index bytes are 3 indices of 16 bits. The second job
    // has 2 vertices of 8 and 2 indices.
    jobs[0].vertexSize = 36;
    jobs[0].data.vertexStride = 12;
    jobs[0].indexSize = 6;
    jobs[1].vertexSize = 16;
    jobs[1].data.vertexStride = 8;
    jobs[1].indexSize = 4;
    DynamicVBOChunk chunk;
    device->ScheduleDynamicVBOGeometryJobs(
        [](GeometryJobData* data)
        { static_cast<uint8_t*>(data->vertexData)[0] = static_cast<uint8_t>(data->vertexStride); },
        jobs, 2, kPrimitiveTriangles, &chunk);
    ASSERT_NE(chunk.vertices, nullptr);
    // 36 rounds up to 48, which is vertex 4 at stride 12 and vertex 6 at stride 8. Starting at 36
    // would be no whole vertex for stride 8.
    EXPECT_EQ(static_cast<uint8_t*>(jobs[1].data.vertexData) - static_cast<uint8_t*>(jobs[0].data.vertexData),
              48);
    // Index ranges are packed without rounding, so the second follows the first's 3 indices
    // directly.
    EXPECT_EQ(jobs[1].data.indexData, static_cast<uint16_t*>(jobs[0].data.indexData) + 3);
    device->EndGeometryJob(jobs[0].fence);
    EXPECT_EQ(device->vbo->releasedVertices, 0u); // released once the last job of the chunk ends
    device->EndGeometryJob(jobs[1].fence);
    EXPECT_EQ(device->vbo->releasedVertices, 3u); // 48 + 24 bytes of 24
    // 3 + 2 indices, with no padding between them.
    EXPECT_EQ(device->vbo->releasedIndices, 5u);
    // Each job wrote its stride into its first byte, so 12 at byte 0 and 8 at byte 48 confirm
    // where both landed.
    EXPECT_EQ(device->vbo->vertexMemory[0], 12);
    EXPECT_EQ(device->vbo->vertexMemory[48], 8);
}

TEST_F(GfxDeviceBase, CopyStateFromTakesMatricesBuiltinsAndFlags)
{
    // Plays the device whose state is taken over. Each value set on it below differs from what a
    // new device has, so a member left out of the copy is noticed.
    TestDevice client;
    Matrix4x4f world(Matrix4x4f::kIdentity);
    world[14] = 9.0f;
    client.SetWorldMatrix(world);
    client.SetProjectionMatrix(Numbered());
    client.SetInvertProjectionMatrix(true);
    client.GetBuiltinParamValues().vectors[3] = Vector4f(1, 2, 3, 4);
    client.SetGlobalDepthBias(0.5f, 2.0f);
    client.SetForceCullMode(1);
    device->CopyStateFrom(client);
    EXPECT_FLOAT_EQ(device->GetWorldMatrix()[14], 9.0f);
    EXPECT_FLOAT_EQ(device->GetProjectionMatrix()[3], 4.0f);
    // The device projection must arrive with its flip already applied, not only the matrix that
    // was set and the invert flag.
    EXPECT_FLOAT_EQ(device->GetDeviceProjectionMatrix()[5], client.GetDeviceProjectionMatrix()[5]);
    EXPECT_TRUE(device->GetInvertProjectionMatrix());
    EXPECT_FLOAT_EQ(device->GetBuiltinParamValues().vectors[3].w, 4.0f);
    EXPECT_FLOAT_EQ(device->GetGlobalSlopeDepthBias(), 2.0f);
    EXPECT_EQ(device->GetForcedCullMode(), 1);
    // InvalidateState forgets the user backface flag and the forced cull mode.
    device->SetInvertFrontFace(true);
    EXPECT_TRUE(device->GetUserBackfaceMode());
    // Called on the receiving device after the copy: the forced cull mode 1 it took over goes back
    // to -1, which means none is forced.
    device->InvalidateState();
    EXPECT_FALSE(device->GetUserBackfaceMode());
    EXPECT_EQ(device->GetForcedCullMode(), -1);
}

namespace
{
// Counts completions in an integer owned by the test. The pointer is not owned, so the integer has
// to outlive the argument.
struct CountingArg : GfxDeviceAsyncCommand::Arg
{
    int* completions;
    explicit CountingArg(int* c) : completions(c) {}
    void OnComplete() override { ++*completions; }
};
} // namespace

TEST_F(GfxDeviceBase, ExecuteAsyncRunsEachArgumentOnThisDevice)
{
    int completions = 0;
    CountingArg a(&completions), b(&completions);
    // The null in the middle must be skipped and must not end the run, so the third argument is
    // still executed.
    GfxDeviceAsyncCommand::Arg* args[3] = {&a, nullptr, &b};
    // Static because a lambda without captures can still reach it. It is set back to zero here, so
    // running the test repeatedly in one process still counts from the start.
    static int runs;
    runs = 0;
    JobFence none;
    device->ExecuteAsync(
        3,
        [](GfxDeviceAsyncCommand::Arg* arg, void* user)
        {
            // The device is filled in before the command runs; the test does not set it on the
            // arguments.
            EXPECT_EQ(arg->device, static_cast<GfxDevice*>(user));
            ++runs;
        },
        args, device.get(), none);
    // Plain integers are enough here: the counts are read straight after the call, so the base
    // device must have finished the work before returning.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(completions, 2);
}

TEST_F(GfxDeviceBase, DefaultsOfTheKeptOperations)
{
    GetGraphicsCaps().maxRenderBufferSize = 4096;
    EXPECT_TRUE(device->IsRenderTargetSizeSupported(4096, 4096));
    // The limit itself is allowed, and one side beyond it is enough for a refusal, however small
    // the other is.
    EXPECT_FALSE(device->IsRenderTargetSizeSupported(4097, 16));
    EXPECT_EQ(device->CreateSparseTexture(TextureID(1), 1, 1, 4, 1), 0x0000000100000001ull);
    EXPECT_FALSE(device->CreateComputeProgram(nullptr, 0).IsValid());
    EXPECT_FALSE(device->HasActiveRandomWriteTargets());
    EXPECT_EQ(device->GetDefaultRTFormat(), 0);
    EXPECT_EQ(device->GetDefaultHDRRTFormat(), 2);
    EXPECT_TRUE(device->IsRenderingToBackBuffer());
    EXPECT_EQ(device->GetFrameCounter(), 0);
    EXPECT_TRUE(device->HandleInvalidState());
    EXPECT_EQ(device->GetContextLevel(), 0);
    device->SetCapsValue(7);
    EXPECT_EQ(GetGraphicsCaps().isHighEndDevice, 7);
    device->SetDeviceSetting(-1);
    EXPECT_EQ(device->GetDeviceSetting(), -1);
    RenderSurface surface;
    // The base device has no separate native object, so it answers with the surface it was given.
    EXPECT_EQ(device->GetNativeRenderSurface(&surface), &surface);
    // Native textures go into the texture-ID map.
    device->RegisterNativeTexture(TextureID(99), 1234, 2);
    EXPECT_EQ(FindNativeTexture(TextureID(99)), 1234);
    device->UnregisterNativeTexture(TextureID(99));
    // An ID that is not in the map reads as 0, the same as after a removal.
    EXPECT_EQ(FindNativeTexture(TextureID(99)), 0);
}

TEST(GfxTextureIdMap, GrowsAndKeepsEveryEntryReachableAfterRemovals)
{
    // The map is shared by the whole process, so entries left by earlier tests are dropped before
    // counting.
    TextureIdMapRelease();
    TextureIdMapBuild();
    for (uint32_t id = 1; id <= 200; ++id)
        TextureIdMapInsert(TextureID(id), static_cast<intptr_t>(id * 3));
    EXPECT_EQ(TextureIdMapSize(), 200);
    // Removes the odd IDs, which leaves holes spread among the entries that stay.
    for (uint32_t id = 1; id <= 200; id += 2)
        TextureIdMapRemove(TextureID(id));
    EXPECT_EQ(TextureIdMapSize(), 100);
    // Looks up each ID again: the even ones must still give three times their ID and the removed
    // ones 0. A removal that cut off the way to another entry would show here.
    for (uint32_t id = 1; id <= 200; ++id)
        EXPECT_EQ(FindNativeTexture(TextureID(id)), id % 2 == 0 ? static_cast<intptr_t>(id * 3) : 0) << id;
    TextureIdMapRelease();
}

TEST(GfxDeviceStats, ScreenBytes)
{
    GfxDeviceStats stats;
    EXPECT_EQ(stats.GetScreenBytes(), 49152);
    stats.SetScreenParams(1024, 768, 4, 4, 4, 4);
    // Bytes per pixel are the third argument plus samples times the sum of the fourth and fifth: 4
    // + 4 * (4 + 4) = 36.
    EXPECT_EQ(stats.GetScreenBytes(), 768 * 1024 * (4 + 4 * 8));
    // Negative values keep the old ones; samples 0 counts one sample.
    stats.SetScreenParams(10, 10, -1, -1, -1, -1);
    EXPECT_EQ(stats.GetSamples(), 4);
    EXPECT_EQ(stats.GetScreenBytes(), 100 * (4 + 4 * 8));
    // Only the third value and the sample count change. Zero samples count as one, so a pixel
    // takes 2 + 1 * 8 = 10 bytes and the screen 1000.
    stats.SetScreenParams(10, 10, 2, -1, -1, 0);
    EXPECT_EQ(stats.GetScreenBytes(), 100 * (2 + 1 * 8));
}

TEST(GfxDeviceStats, FrameTimerResetSaveAndRestore)
{
    // Static so that the clock function, a lambda without captures, can read it. The test moves
    // time by assigning to it, which makes the measured 0.25 exact.
    static float now = 0.0f;
    GfxDeviceStats::SetClockForTests([] { return now; });
    GfxDeviceStats stats, saved;
    now = 1.0f;
    stats.BeginFrameStats();
    EXPECT_TRUE(stats.IsTimerRunning());
    now = 1.25f;
    stats.EndFrameStats();
    EXPECT_FALSE(stats.IsTimerRunning());
    EXPECT_FLOAT_EQ(stats.GetFrameTime(), 0.25f);
    stats.AddDrawCall(30, 10);
    stats.AddBatch();
    // Saving, resetting and copying back lets a caller keep work in between out of the statistics
    // of the frame.
    saved.CopyCountersFrom(stats);
    stats.ResetFrameStats();
    EXPECT_EQ(stats.GetDrawCounters().calls, 0);
    EXPECT_EQ(stats.GetDrawCounters().batches, 0);
    EXPECT_FLOAT_EQ(stats.GetFrameTime(), 0.25f); // the frame time is not a per-frame counter
    stats.CopyCountersFrom(saved);
    EXPECT_EQ(stats.GetDrawCounters().vertices, 30);
    // The clock is process-wide, so the normal one has to be put back, or later tests would
    // measure with a clock that stands still.
    GfxDeviceStats::SetClockForTests(nullptr);
}

TEST(SharedTextureData, AllocationAndFill)
{
    // Built in memory from the engine's allocator, because ReleaseSharedTextureData destroys the
    // object and frees that memory itself. The count starts at 1, so one release is enough.
    SharedTextureData* filled = new (TORVO_MALLOC(kMemTexture, sizeof(SharedTextureData)))
        SharedTextureData(kMemTexture, 4, 4, 4, 64, 2, 1, 0x101);
    // Two images of 64 bytes plus one extra pixel of 4 bytes make 132.
    EXPECT_EQ(filled->GetBuffer().size(), 64u * 2 + 4);
    EXPECT_EQ(filled->GetBuffer()[0], 0xCD);
    EXPECT_EQ(filled->GetRefCount(), 1);
    GfxDeviceNull device;
    device.ReleaseSharedTextureData(filled);

    // The 0x100 bit decides whether there is a buffer: flags of 1 alone leave it empty, while
    // 0x101 above allocated one.
    SharedTextureData none(kMemTexture, 4, 4, 4, 64, 1, 1, 1);
    EXPECT_TRUE(none.GetBuffer().empty());
    SharedTextureData block(kMemTexture, 8, 8, 10, 32, 1, 1, 0x100);
    EXPECT_EQ(block.GetBuffer().size(), 32u); // no extra pixel for a block format
}

TEST(SharedTextureData, ImageLevelReads)
{
    // 8 x 4 RGBA32 with 4 levels (8x4, 4x2, 2x1, 1x1): 128 + 32 + 8 + 4 = 172 bytes per image, 2 images.
    SharedTextureData data(kMemTexture, 8, 4, 4, 172, 2, 4, 0x100);
    struct Case
    {
        int32_t image, mip;
        bool ok;
        size_t offset;
        int32_t width, height;
    };
    // A level starts after the larger ones of its image: level 3 at 128 + 32 + 8 = 168, and level
    // 2 of image 1 at 172 + 128 + 32 = 332. Image 2, level 4 and negative numbers lie outside the
    // 2 images and 4 levels and are refused.
    const Case cases[] = {
        {0, 0, true, 0, 8, 4},         {0, 1, true, 128, 4, 2}, {0, 3, true, 168, 1, 1},
        {1, 2, true, 172 + 160, 2, 1}, {2, 0, false, 0, 0, 0},  {0, 4, false, 0, 0, 0},
        {-1, 0, false, 0, 0, 0},       {0, -1, false, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        ImageView view;
        EXPECT_EQ(data.GetImageReference(&view, c.image, c.mip), c.ok) << c.image << "/" << c.mip;
        if (!c.ok)
        {
            // A refusal also leaves the view without data, so a caller that checks only the
            // pointer is covered too.
            EXPECT_EQ(view.data, nullptr);
            continue;
        }
        EXPECT_EQ(static_cast<size_t>(view.data - data.GetBuffer().data()), c.offset);
        EXPECT_EQ(view.width, c.width);
        EXPECT_EQ(view.height, c.height);
        // Rows are packed without padding, 4 bytes for each pixel of the level's own width.
        EXPECT_EQ(view.rowBytes, c.width * 4);
    }
    // An image size that claims more than the buffer holds never yields a view past its end.
    SharedTextureData small(kMemTexture, 64, 64, 4, 16, 1, 1, 0x100);
    EXPECT_FALSE(small.GetImageReference(0, 0).data != nullptr);
    SharedTextureData empty(kMemTexture, 8, 4, 4, 172, 1, 1, 1);
    EXPECT_EQ(empty.GetImageReference(0, 0).data, nullptr);
    // A block-compressed format has bytes but no addressable pixels, so no view is given although
    // the buffer exists.
    SharedTextureData compressed(kMemTexture, 8, 8, 12, 64, 1, 1, 0x100);
    EXPECT_EQ(compressed.GetImageReference(0, 0).data, nullptr);
}

TEST(ImageView, KeepsDataOnlyForUsableImages)
{
    const uint8_t pixels[16] = {};
    struct Case
    {
        int32_t width, height, format;
        bool kept;
    };
    // Zero width, zero height or a format that cannot be viewed drops the pointer at construction.
    // Code that receives an ImageView can therefore test data alone.
    const Case cases[] = {{2, 2, 4, true},  {2, 2, 13, true}, {2, 2, 23, true},     {2, 2, 1000, true},
                          {0, 2, 4, false}, {2, 0, 4, false}, {2, 2, 9 + 1, false}, {2, 2, 22, false}};
    for (const Case& c : cases)
        EXPECT_EQ(ImageView(c.width, c.height, 8, c.format, pixels).data != nullptr, c.kept) << c.format;
    EXPECT_EQ(ImageView(2, 2, 8, 4, nullptr).data, nullptr);
}

// Level sizes are computed in 64 bits: a level of 4 GiB or more answers the largest 32-bit size instead of
// wrapping to a small one that short data would pass.
TEST(ImageLevelSize, LargeLevelsSaturateInsteadOfWrapping)
{
    const int32_t kRGBAFloat = 20;
    const int32_t kRGBA32 = 4;
    // 16384 * 16384 pixels of 16 bytes are exactly 2^32, one more than 32 bits hold; wrapped, the
    // size would be 0.
    EXPECT_EQ(CalculateImageLevelSize(16384, 16384, kRGBAFloat), UINT32_MAX);
    // Half as many rows give 2^31, which still fits unsigned but would be negative as a signed
    // 32-bit number.
    EXPECT_EQ(CalculateImageLevelSize(16384, 8192, kRGBAFloat), 2147483648u);
    EXPECT_EQ(CalculateImageLevelSize(5, 3, kRGBA32), 60u);
    EXPECT_EQ(CalculateImageLevelSize(0, 3, kRGBA32), 0u);
}

// The segments the device captures of a skinned stream: packed deformed channels, or the whole stride with
// the words between them copied in runs of up to four.
TEST(SkinStreamSegments, TheWholeStrideSplitsIntoDeformedChannelsAndCopiedRuns)
{
    using S = SkinStreamSegment;
    // Channel bits alone describe a packed stream. Adding SkinChannelOffsets, with the byte
    // offsets of position, normal and tangent, selects the whole stride, even when the offsets are
    // all 0.
    const uint32_t pnt = kSkinChannelPositions | kSkinChannelNormals | kSkinChannelTangents;
    const struct
    {
        const char* what;
        uint32_t stride;
        uint32_t flags;
        // An empty list means the layout is refused. A tangent at 28 needs 16 bytes and would end
        // at 44 in a stride of 40; a normal at 8 would start inside the 12 bytes of the position.
        // In the last case 45 words follow the position, which are 11 runs of four and one of a
        // single word.
        std::vector<std::pair<int, uint32_t>> segments; // kind, words
    } cases[] = {
        {"packed: position, normal, tangent",
         40,
         pnt,
         {{S::kPosition, 3}, {S::kNormal, 3}, {S::kTangent, 4}}},
        {"packed positions alone", 12, kSkinChannelPositions, {{S::kPosition, 3}}},
        {"a colour between position and normal",
         28,
         kSkinChannelPositions | kSkinChannelNormals | SkinChannelOffsets(0, 16, 0),
         {{S::kPosition, 3}, {S::kCopied, 1}, {S::kNormal, 3}}},
        {"six words after the position: runs of four and two",
         36,
         kSkinChannelPositions | SkinChannelOffsets(0, 0, 0),
         {{S::kPosition, 3}, {S::kCopied, 4}, {S::kCopied, 2}}},
        {"uv and colour, then the tangent",
         52,
         pnt | SkinChannelOffsets(0, 12, 36),
         {{S::kPosition, 3}, {S::kNormal, 3}, {S::kCopied, 3}, {S::kTangent, 4}}},
        {"a stride off the word", 14, kSkinChannelPositions | SkinChannelOffsets(0, 0, 0), {}},
        {"the tangent past the stride", 40, pnt | SkinChannelOffsets(0, 12, 28), {}},
        {"the normal over the position", 40, pnt | SkinChannelOffsets(0, 8, 24), {}},
        {"more copied runs than free slots",
         12 + 11 * 16 + 4,
         kSkinChannelPositions | SkinChannelOffsets(0, 0, 0),
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<SkinStreamSegment> got = GetSkinStreamSegments(c.stride, c.flags);
        // Has to stop the case on a mismatch, because the loop indexes both lists with the same
        // counter.
        ASSERT_EQ(got.size(), c.segments.size());
        uint32_t at = 0;
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_EQ((int)got[i].kind, c.segments[i].first) << "segment " << i;
            EXPECT_EQ(got[i].words, c.segments[i].second) << "segment " << i;
            // Segments must follow each other without a gap, each starting where the one before
            // ended. With a colour between position and normal, the offsets are 0, 12 and 16.
            EXPECT_EQ(got[i].offset, at) << "segment " << i;
            at += got[i].words * 4;
        }
    }
}
