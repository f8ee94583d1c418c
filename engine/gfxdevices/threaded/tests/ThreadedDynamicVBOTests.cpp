// The threaded client's dynamic vertex buffer over a recording device: what a chunk's release and draw send
// to the render thread, what the real device's buffer then receives, and a lost device keeping the stream
// in step.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfxdevices/threaded/GfxDeviceClient.h"
#include "engine/gfxdevices/threaded/tests/ThreadedTestSupport.h"

using namespace threaded_test;

namespace
{
size_t CountPrefix(const RecordingDevice& device, const std::string& prefix)
{
    size_t n = 0;
    for (const std::string& call : device.Calls())
        n += call.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

// A chunk of `count` vertices of `stride` bytes, each byte `fill`, written and released.
bool UploadVertices(DynamicVBO& vbo, uint32_t stride, uint32_t count, uint8_t fill, DynamicVBOChunk& chunk)
{
    if (!vbo.GetChunk(stride, count, 0, kPrimitiveTriangles, &chunk) || chunk.vertices == nullptr)
        return false;
    std::memset(chunk.vertices, fill, static_cast<size_t>(stride) * count);
    vbo.ReleaseChunk(chunk, count, 0);
    return true;
}

TEST(ThreadedDynamicVBO, ReleasesAndDrawsReachTheRealBufferOnlyWithSomethingUploaded)
{
    struct Case
    {
        const char* name;
        uint32_t askVertices, askIndices, writeVertices, writeIndices;
        bool withRange;
        uint32_t rangeVertices;
        size_t expectedDraws;
        // Whether the serial client, which hands every call straight to the real buffer, draws the same.
        bool sameWhenDirect;
    };
    const Case cases[] = {
        {"vertices only", 4, 0, 4, 0, false, 0, 1, true},
        {"vertices and indices", 4, 6, 4, 6, false, 0, 1, true},
        {"a release of no vertices sends nothing", 4, 0, 0, 0, false, 0, 0, true},
        {"indices asked but none written: nothing uploaded, nothing drawn", 4, 6, 4, 0, false, 0, 0, true},
        {"a first range of no vertices sends no draw", 4, 0, 4, 0, true, 0, 0, false},
        {"a range of vertices draws", 4, 0, 4, 0, true, 4, 1, true},
    };
    for (bool threaded : {false, true})
        for (const Case& c : cases)
        {
            if (!threaded && !c.sameWhenDirect)
                continue;
            RecordingDeviceEnvironment environment;
            std::unique_ptr<GfxDeviceClient> client(MakeClient(threaded));
            ASSERT_NE(client, nullptr);
            RecordingDevice& real = *RecordingDeviceEnvironment::Last();
            DynamicVBO* vbo = client->GetDynamicVBO();
            ASSERT_NE(vbo, nullptr) << c.name;
            DynamicVBOChunk chunk;
            ASSERT_TRUE(vbo->GetChunk(16, c.askVertices, c.askIndices, kPrimitiveTriangles, &chunk))
                << c.name;
            ASSERT_NE(chunk.vertices, nullptr);
            std::memset(chunk.vertices, 0x5A, 16 * c.askVertices);
            if (c.askIndices != 0)
                for (uint32_t i = 0; i < c.askIndices; ++i)
                    chunk.indices[i] = static_cast<uint16_t>(i % 3);
            vbo->ReleaseChunk(chunk, c.writeVertices, c.writeIndices);
            DynamicVBODrawParams params;
            params.stride = 16;
            DrawRange range;
            range.vertexCount = c.rangeVertices;
            range.indexCount = c.writeIndices;
            vbo->DrawChunk(chunk, params, 0x01, nullptr, c.withRange ? &range : nullptr, c.withRange ? 1 : 0);
            client->FinishRendering();
            EXPECT_EQ(CountPrefix(real, "DrawBuffers("), c.expectedDraws)
                << c.name << (threaded ? " (threaded)" : " (serial)");
            // Through the stream only what will be drawn is uploaded.
            const bool uploaded = c.writeVertices != 0 && (c.writeIndices != 0 || c.askIndices == 0);
            if (threaded && c.writeVertices != 0)
            {
                EXPECT_EQ(CountPrefix(real, "EndBufferWrite(" + std::to_string(16 * c.writeVertices) + ")") >
                              0,
                          uploaded)
                    << c.name;
            }
        }
}

TEST(ThreadedDynamicVBO, TheRequestedChannelsReachTheRealBufferThroughTheStream)
{
    // The chunk holds positions, the pass also asks for normals: the real buffer adds the default stream,
    // straight from the serial client and from the render thread alike.
    GraphicsCaps& caps = GetGraphicsCaps();
    const uint32_t savedDefaults = caps.defaultChannelMask;
    caps.defaultChannelMask = 0x86;
    for (bool threaded : {false, true})
    {
        RecordingDeviceEnvironment environment;
        std::unique_ptr<GfxDeviceClient> client(MakeClient(threaded));
        ASSERT_NE(client, nullptr);
        RecordingDevice& real = *RecordingDeviceEnvironment::Last();
        DynamicVBO* vbo = client->GetDynamicVBO();
        DynamicVBOChunk chunk;
        ASSERT_TRUE(UploadVertices(*vbo, 12, 3, 0, chunk));
        DynamicVBODrawParams params;
        params.stride = 12;
        ShaderChannelsRecord pass;
        pass.channelMask = 0x03;
        vbo->DrawChunk(chunk, params, pass, 0x01, nullptr, nullptr, 0);
        client->FinishRendering();
        EXPECT_EQ(CountPrefix(real, "DrawBuffers(2,"), 1u) << (threaded ? "threaded" : "serial");
    }
    caps.defaultChannelMask = savedDefaults;
}

TEST(ThreadedDynamicVBO, ALostDeviceDropsTheBytesAndKeepsTheStreamInStep)
{
    RecordingDeviceEnvironment environment;
    std::unique_ptr<GfxDeviceClient> client(MakeClient(true));
    ASSERT_NE(client, nullptr);
    RecordingDevice& real = *RecordingDeviceEnvironment::Last();
    real.lost = true;
    DynamicVBO* vbo = client->GetDynamicVBO();
    DynamicVBOChunk chunk;
    // More bytes than one stream chunk, so the dropped data spans several chunks.
    ASSERT_TRUE(UploadVertices(*vbo, 32, 1000, 1, chunk));
    DynamicVBODrawParams params;
    params.stride = 32;
    vbo->DrawChunk(chunk, params, 0x01, nullptr, nullptr, 0);
    const float color[4] = {0, 0, 0, 1};
    client->Clear(kGfxClearColor, color, 1.0f, 0);
    client->FinishRendering();
    EXPECT_EQ(CountPrefix(real, "DrawBuffers("), 0u);
    EXPECT_EQ(CountPrefix(real, "Clear("), 1u);
}

void FillDynamicJob(GeometryJobData* data)
{
    if (data->vertexData != nullptr)
        std::memset(data->vertexData, 0x33, 64);
}

// Geometry jobs that fill one chunk of the dynamic buffer: each gets its own handle, the chunk is released
// (and, threaded, its bytes sent) only when the last job ends, and the caller then draws it; a handle ended
// twice does nothing.
TEST(ThreadedDynamicVBO, GeometryJobsFillAChunkThatIsReleasedWhenTheLastOneEnds)
{
    for (bool threaded : {false, true})
    {
        RecordingDeviceEnvironment environment;
        std::unique_ptr<GfxDeviceClient> client(MakeClient(threaded));
        ASSERT_NE(client, nullptr);
        RecordingDevice& real = *RecordingDeviceEnvironment::Last();
        GeometryJobInstruction jobs[2];
        for (GeometryJobInstruction& job : jobs)
        {
            job.vertexSize = 64;
            job.data.vertexStride = 16;
        }
        DynamicVBOChunk chunk;
        client->ScheduleDynamicVBOGeometryJobs(&FillDynamicJob, jobs, 2, kPrimitiveTriangles, &chunk);
        ASSERT_NE(jobs[0].fence, 0u) << threaded;
        ASSERT_NE(jobs[1].fence, 0u) << threaded;
        EXPECT_NE(jobs[0].fence, jobs[1].fence) << threaded;
        client->EndGeometryJob(jobs[0].fence);
        client->EndGeometryJob(jobs[0].fence);
        client->FinishRendering();
        EXPECT_EQ(CountPrefix(real, "EndBufferWrite(128)"), 0u) << threaded;
        client->EndGeometryJob(jobs[1].fence);
        DynamicVBODrawParams params;
        params.stride = 16;
        client->GetDynamicVBO()->DrawChunk(chunk, params, 0x01, nullptr, nullptr, 0);
        client->FinishRendering();
        if (threaded)
        {
            EXPECT_EQ(CountPrefix(real, "EndBufferWrite(128)"), 1u);
        }
        EXPECT_EQ(CountPrefix(real, "DrawBuffers("), 1u) << threaded;
        EXPECT_FALSE(client->IsGeometryJobLive(jobs[1].fence)) << threaded;
    }
}
} // namespace
