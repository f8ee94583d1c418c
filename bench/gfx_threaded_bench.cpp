// Goals: 64-byte commands through the ring at or ahead of boost::lockfree::spsc_queue moving the same
// bytes (ratio ring / queue time at most 1.0); the main thread's time for a frame recorded by the threaded
// client at most 0.5x the same frame on the OpenGL ES device directly.
#include <benchmark/benchmark.h>

#include <boost/lockfree/spsc_queue.hpp>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/threaded/CommandStream.h"
#include "engine/gfxdevices/threaded/GfxDeviceClient.h"
#include "engine/shaders/GpuProgramParameters.h"

using namespace gfxthreaded;

namespace
{
// Each timed iteration of the three command benchmarks moves this many commands: at 64 bytes each
// that is 6.4 MB, less than the 8 MiB in flight that the ring and the queue allow. Writer and
// reader must loop to the same count, since a reader that expects more would wait forever and the
// join with it.
constexpr int32_t kCommands = 100000;

// 16 words of 4 bytes give the 64 that is passed as a literal to the stream's reserve calls, so a
// change of the array size has to be made there and in the queue's capacity as well.
struct Command64
{
    uint32_t words[16];
};

// The writer publishes after every command, as a draw does; the reader publishes after each it read.
void BM_RingCommands64(benchmark::State& state)
{
    // The ring lives across iterations. Each iteration reads exactly what it wrote, so the next
    // one starts with an empty ring, though not at the same position in it.
    StreamBuffer ring(StreamBuffer::kModeThreaded, kRingSize);
    for (auto _ : state)
    {
        std::atomic<uint64_t> sum{0};
        // The thread is started and joined inside the timed loop. The other two command benchmarks
        // do the same, so its cost is in all three figures.
        std::thread reader(
            [&]
            {
                uint64_t local = 0;
                for (int32_t i = 0; i < kCommands; ++i)
                {
                    // The command is read in place in the ring. The pointer may only be used until
                    // PublishRead, which gives the space back to the writer.
                    const Command64* c = static_cast<const Command64*>(ReserveStreamRead(ring, 64, false));
                    // Command i adds i + (i + 15), so command 10 adds 35. Reading the first and
                    // last word touches both ends of the command, and the sum keeps the compiler
                    // from dropping the reads.
                    local += c->words[0] + c->words[15];
                    ring.PublishRead();
                }
                // Stored once at the end, so the shared atomic adds no traffic between the threads
                // while commands move. The join below makes the value visible to the load that
                // follows it.
                sum.store(local);
            });
        for (int32_t i = 0; i < kCommands; ++i)
        {
            Command64* c = static_cast<Command64*>(ReserveStreamWrite(ring, 64, false));
            for (uint32_t w = 0; w < 16; ++w)
                c->words[w] = (uint32_t)i + w;
            // All 16 words must be written before this call, because the reader may use the
            // command as soon as it is published.
            ring.PublishWrite();
        }
        reader.join();
        benchmark::DoNotOptimize(sum.load());
    }
    state.SetItemsProcessed(state.iterations() * kCommands);
    state.SetBytesProcessed(state.iterations() * kCommands * 64);
}
BENCHMARK(BM_RingCommands64)->Unit(benchmark::kMillisecond)->UseRealTime();

// State commands do not publish: the next publishing command carries them. Here every 16th publishes.
void BM_RingCommands64PublishEvery16(benchmark::State& state)
{
    StreamBuffer ring(StreamBuffer::kModeThreaded, kRingSize);
    for (auto _ : state)
    {
        std::atomic<uint64_t> sum{0};
        std::thread reader(
            [&]
            {
                uint64_t local = 0;
                for (int32_t i = 0; i < kCommands; ++i)
                {
                    const Command64* c = static_cast<const Command64*>(ReserveStreamRead(ring, 64, false));
                    local += c->words[0] + c->words[15];
                    // The reader hands space back in the same groups of 16 as the writer
                    // publishes, so both sides touch their shared positions 6250 times instead of
                    // 100000.
                    if ((i & 15) == 15 || i + 1 == kCommands)
                        ring.PublishRead();
                }
                sum.store(local);
            });
        for (int32_t i = 0; i < kCommands; ++i)
        {
            Command64* c = static_cast<Command64*>(ReserveStreamWrite(ring, 64, false));
            for (uint32_t w = 0; w < 16; ++w)
                c->words[w] = (uint32_t)i + w;
            // True for i = 15, 31, 47 and so on. The second test covers a count that is no
            // multiple of 16: an unpublished tail would never reach the reader, and the join would
            // hang. With 100000 commands the last index, 99999, already passes the first test.
            if ((i & 15) == 15 || i + 1 == kCommands)
                ring.PublishWrite();
        }
        reader.join();
        benchmark::DoNotOptimize(sum.load());
    }
    state.SetItemsProcessed(state.iterations() * kCommands);
    state.SetBytesProcessed(state.iterations() * kCommands * 64);
}
BENCHMARK(BM_RingCommands64PublishEvery16)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SpscQueueCommands64(benchmark::State& state)
{
    // The same bytes in flight at most: the ring's 8 MiB.
    boost::lockfree::spsc_queue<Command64, boost::lockfree::capacity<kRingSize / 64>>* queue =
        new boost::lockfree::spsc_queue<Command64, boost::lockfree::capacity<kRingSize / 64>>();
    // The queue is made once on the heap, because a queue with a compile-time capacity holds its
    // slots inside the object, too much for a usual stack. With 131072 slots for 100000 commands
    // it cannot fill within an iteration.
    for (auto _ : state)
    {
        std::atomic<uint64_t> sum{0};
        std::thread reader(
            [&]
            {
                uint64_t local = 0;
                Command64 c;
                for (int32_t i = 0; i < kCommands;)
                {
                    // An empty queue makes pop return false, and the loop spins without counting.
                    // Unlike the ring's reader, this one gets a copy of the command.
                    if (queue->pop(c))
                    {
                        local += c.words[0] + c.words[15];
                        ++i;
                    }
                }
                sum.store(local);
            });
        for (int32_t i = 0; i < kCommands; ++i)
        {
            Command64 c;
            for (uint32_t w = 0; w < 16; ++w)
                c.words[w] = (uint32_t)i + w;
            // The command is built on the stack and copied into the queue, where the ring's writer
            // fills its slot directly. A failed push leaves the command to be tried again.
            while (!queue->push(c))
            {
            }
        }
        reader.join();
        benchmark::DoNotOptimize(sum.load());
    }
    delete queue;
    state.SetItemsProcessed(state.iterations() * kCommands);
    state.SetBytesProcessed(state.iterations() * kCommands * 64);
}
BENCHMARK(BM_SpscQueueCommands64)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- the frame ----

const char* const kSource = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
uniform mat4 glstate_matrix_mvp;
out vec4 v_color;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; v_color = _glesColor; }
#endif
#ifdef FRAGMENT
precision mediump float;
in vec4 v_color;
out vec4 o;
void main() { o = v_color; }
#endif
)";

// 16 bytes: the position at offset 0 and the colour at offset 12, the offsets that the vertex
// layout in Frame repeats.
struct Vertex
{
    float position[3];
    uint8_t color[4];
};

// Owns the device and what one frame draws with. When no device can be made, device stays null and
// nothing else is created, so callers must test it before Draw.
struct Frame
{
    GfxDevice* device = nullptr;
    GpuProgramParameters params;
    GpuProgram* program = nullptr;
    VertexBuffer* vertices = nullptr;
    IndexBuffer* indices = nullptr;
    VertexDeclaration* declaration = nullptr;
    RenderSurface* color = nullptr;
    RenderSurface* depth = nullptr;
    DeviceBlendState* blend = nullptr;
    DeviceDepthState* depthState = nullptr;
    DeviceRasterState* raster = nullptr;

    explicit Frame(bool threaded)
    {
        // The last argument 0 keeps a value the caller has already set in the environment. These
        // must come before the device is created, as Mesa reads them when its driver starts.
        setenv("GALLIUM_DRIVER", "llvmpipe", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
        InstallGfxDeviceGLES();
        device = threaded ? CreateClientDevice(kGfxRendererOpenGLES3x, kGfxCreateThreaded)
                          : CreateRealGfxDevice(kGfxRendererOpenGLES3x);
        if (device == nullptr)
            return;
        SetGfxDevice(device);
        color = device->CreateRenderColorSurface(device->CreateTextureID(), 64, 64, 1, 1, 2, 0, 0);
        depth = device->CreateRenderDepthSurface(TextureID(), 64, 64, 1, 2, 2, 0);
        program = device->CreateGpuProgram(4, kSource, params);
        std::vector<Vertex> v(24);
        std::vector<uint16_t> index(36);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = Vertex{{(float)(i % 3) * 0.1f, (float)(i % 5) * 0.1f, 0.5f}, {255, 128, 0, 255}};
        // Indices 24 to 35 wrap round to vertices 0 to 11, so the 36 indices stay within the 24
        // vertices.
        for (size_t i = 0; i < index.size(); ++i)
            index[i] = (uint16_t)(i % 24);
        vertices = device->CreateVertexBuffer();
        indices = device->CreateIndexBuffer();
        device->UpdateBuffer(vertices, 0, 0, v.size() * sizeof(Vertex), v.data(), 0);
        device->UpdateBuffer(indices, 0, 0, index.size() * 2, index.data(), 0);
        VertexChannelsLayout layout;
        layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 4};
        declaration = device->GetVertexDeclaration(layout);
        blend = device->CreateBlendState(GfxBlendState());
        depthState = device->CreateDepthState(GfxDepthState{1, 4});
        raster = device->CreateRasterState(GfxRasterState());
        // Finishes the setup work here, so that the first timed frame does not carry it.
        device->FinishRendering();
    }
    ~Frame()
    {
        // Resources are released through the device, so they go first. The global device is
        // cleared before the delete, so it never points at a destroyed one.
        if (device == nullptr)
            return;
        device->DestroyGpuProgramVariant(program);
        device->DeleteBuffer(vertices);
        device->DeleteBuffer(indices);
        device->DestroyRenderSurface(color);
        device->DestroyRenderSurface(depth);
        SetGfxDevice(nullptr);
        delete device;
    }
    // One frame: targets, clear, states, 300 draws each with its own world matrix, present.
    void Draw()
    {
        GfxDevice& d = *device;
        d.BeginFrame();
        RenderTargetSetup setup;
        setup.color[0] = color;
        setup.colorCount = 1;
        setup.depth = depth;
        d.SetRenderTargets(setup);
        d.SetViewport(RectInt{0, 0, 64, 64});
        const float clear[4] = {0, 0, 0, 1};
        d.Clear(kGfxClearAll, clear, 1.0f, 0);
        d.SetBlendState(blend);
        d.SetDepthState(depthState);
        d.SetRasterState(raster);
        GpuProgram* programs[kShaderStageCount] = {program};
        const GpuProgramParameters* parameters[kShaderStageCount] = {&params};
        // The path depends on whether the device implements the interface, not on how Frame was
        // constructed. Stages without a program stay null in both arrays.
        if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(&d))
            threadable->SetShadersThreadable(programs, parameters);
        else
            d.SetShadersMainThread(programs, parameters);
        VertexStreamSource stream;
        stream.buffer = vertices;
        stream.stride = sizeof(Vertex);
        DrawRange range;
        range.indexCount = 36;
        range.vertexCount = 24;
        Matrix4x4f world(Matrix4x4f::kIdentity);
        for (int32_t i = 0; i < 300; ++i)
        {
            // Element 12 is the x translation: draw 27 moves by 0.07. Neighbouring draws always
            // differ, so no draw can reuse the matrix of the one before.
            world[12] = (float)(i % 10) * 0.01f;
            d.SetWorldMatrix(world);
            d.DrawBuffers(indices, &stream, 1, &range, 1, declaration, ShaderChannelsRecord());
        }
        d.EndFrame();
        d.PresentFrame();
    }
};

void FrameBench(benchmark::State& state, bool threaded)
{
    Frame frame(threaded);
    if (frame.device == nullptr)
    {
        // The return is needed besides the error, since Draw and FinishRendering would use the
        // null device.
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    for (auto _ : state)
    {
        frame.Draw();
        state.PauseTiming();
        // Drained outside the measure: the client is timed for recording the frame, not for its
        // execution, and no work piles up into the next frame. The direct device gets the same
        // call, so both runs are timed alike.
        frame.device->FinishRendering();
        state.ResumeTiming();
    }
}

void BM_FrameDirect(benchmark::State& state)
{
    FrameBench(state, false);
}
BENCHMARK(BM_FrameDirect)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FrameThreadedClient(benchmark::State& state)
{
    FrameBench(state, true);
}
BENCHMARK(BM_FrameThreadedClient)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
