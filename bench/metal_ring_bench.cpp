// One frame of 1,000 draws' constants: each draw takes a block of the Metal device's constant-buffer ring,
// writes a model-view-projection and an object-to-world matrix into its vertex stage and copies the block
// forward (the device's BeginDraw, Reserve, Commit, the built-in matrix writes and CopyForward), against
// memcpy of the same bytes into a flat buffer at the same 256-byte steps (the reference). Goal: at most 1.3x.
#include "engine/gfxdevices/metal/MetalConstantBufferRing.h"
#include "engine/gfxdevices/metal/MetalFrames.h"
#include "platform/gles/EAGL.h"
#include "platform/metal/Metal.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
constexpr int kDraws = 1000;

struct Matrices
{
    Matrix4x4f mvp;
    Matrix4x4f world;
};

std::vector<Matrices> MakeMatrices()
{
    std::vector<Matrices> m(kDraws);
    for (int d = 0; d < kDraws; ++d)
        for (int i = 0; i < 16; ++i)
        {
            m[d].mvp[i] = float(d * 16 + i);
            m[d].world[i] = float(i == (i / 4) * 5 ? 1 : 0) + float(d);
        }
    return m;
}

// Runs one frame's writes per iteration on a ring of the system's Metal device (skipped without EGL or a
// device), each iteration a new frame whose buffer the GPU has finished with.
template <typename WriteFrame>
void RunOnRing(benchmark::State& state, WriteFrame writeFrame)
{
    if (!gles::IsAvailable())
    {
        state.SkipWithError("no EGL display");
        return;
    }
    mtl::AutoreleasePoolPush();
    {
        mtl::Ref<mtl::Device> device = mtl::Ref<mtl::Device>::Adopt(mtl::CreateSystemDefaultDevice());
        if (!device)
        {
            state.SkipWithError("no Metal device");
            mtl::AutoreleasePoolPop();
            return;
        }
        const std::vector<Matrices> matrices = MakeMatrices();
        MetalConstantBufferRing ring(device.Get());
        for (auto _ : state)
        {
            const uint32_t frame = AdvanceMetalFrameNumber();
            StoreMetalCompletedFrameNumber(frame);
            ring.NextFrame();
            writeFrame(ring, matrices);
        }
        state.SetItemsProcessed(state.iterations() * kDraws);
    }
    mtl::AutoreleasePoolPop();
    mtl::FlushLayerThread();
}

void RingFrame(benchmark::State& state)
{
    RunOnRing(state,
              [](MetalConstantBufferRing& ring, const std::vector<Matrices>& matrices)
              {
                  for (int d = 0; d < kDraws; ++d)
                  {
                      ring.BeginDraw();
                      ring.Reserve(1, sizeof(Matrices));
                      ring.Commit();
                      // The device's built-in matrix writes.
                      ring.WriteMatrix(1, 0, matrices[d].mvp);
                      ring.WriteMatrix(1, 64, matrices[d].world);
                      ring.CopyForward();
                  }
                  benchmark::DoNotOptimize(ring.Block());
              });
}
BENCHMARK(RingFrame);

// A witness, not the goal's reference: the same bytes written into the ring's own buffers at the same
// 256-byte steps without the per-draw bookkeeping (what the ring's buffers cost by themselves).
void RingBuffersOnly(benchmark::State& state)
{
    RunOnRing(state,
              [](MetalConstantBufferRing& ring, const std::vector<Matrices>& matrices)
              {
                  uint8_t* out = ring.Block();
                  for (int d = 0; d < kDraws; ++d)
                  {
                      std::memcpy(out, matrices[d].mvp.m_Data, sizeof(Matrix4x4f));
                      std::memcpy(out + 64, matrices[d].world.m_Data, sizeof(Matrix4x4f));
                      out += 256;
                  }
                  benchmark::DoNotOptimize(ring.Block());
                  benchmark::ClobberMemory();
              });
}
BENCHMARK(RingBuffersOnly);

void MemcpyFrame(benchmark::State& state)
{
    const std::vector<Matrices> matrices = MakeMatrices();
    std::vector<uint8_t> flat(MetalConstantBufferRing::kBufferSize);
    for (auto _ : state)
    {
        uint8_t* out = flat.data();
        for (int d = 0; d < kDraws; ++d)
        {
            std::memcpy(out, matrices[d].mvp.m_Data, sizeof(Matrix4x4f));
            std::memcpy(out + 64, matrices[d].world.m_Data, sizeof(Matrix4x4f));
            out += 256;
        }
        benchmark::DoNotOptimize(flat.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(MemcpyFrame);

// A second witness, not the goal's reference: the same memcpy into four flat buffers in turn, one a
// frame, as the ring writes its four buffers (a frame's 256 KiB stays in a core's L2 cache when one flat
// buffer takes every frame; four of them do not).
void MemcpyFrameFourBuffers(benchmark::State& state)
{
    const std::vector<Matrices> matrices = MakeMatrices();
    std::vector<std::vector<uint8_t>> flats(MetalConstantBufferRing::kBufferCount,
                                            std::vector<uint8_t>(MetalConstantBufferRing::kBufferSize));
    size_t index = 0;
    for (auto _ : state)
    {
        index = (index + 1) % flats.size();
        uint8_t* out = flats[index].data();
        for (int d = 0; d < kDraws; ++d)
        {
            std::memcpy(out, matrices[d].mvp.m_Data, sizeof(Matrix4x4f));
            std::memcpy(out + 64, matrices[d].world.m_Data, sizeof(Matrix4x4f));
            out += 256;
        }
        benchmark::DoNotOptimize(flats[index].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(MemcpyFrameFourBuffers);
} // namespace

BENCHMARK_MAIN();
