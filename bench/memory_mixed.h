#pragma once
// The default-heap workload shared by memory_bench and memory_mimalloc_bench: every thread keeps
// 8,192 live blocks of 8 B to 4 KiB and replaces a random one per iteration (free + allocate).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace memory_mixed
{
constexpr int kLiveBlocks = 8192;

inline uint32_t NextRandom(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

inline size_t RandomSize(uint32_t& state)
{
    return 8 + NextRandom(state) % (4096 - 8 + 1);
}

template <class Alloc, class Free> void Run(benchmark::State& state, Alloc alloc, Free release)
{
    uint32_t random = 0x9E3779B9u ^ (uint32_t)(state.thread_index() * 7919 + 1);
    std::vector<void*> blocks(kLiveBlocks);
    for (void*& block : blocks)
    {
        const size_t size = RandomSize(random);
        block = alloc(size);
        *(volatile char*)block = (char)size;
    }
    for (auto _ : state)
    {
        const uint32_t slot = NextRandom(random) % kLiveBlocks;
        release(blocks[slot]);
        const size_t size = RandomSize(random);
        void* block = alloc(size);
        *(volatile char*)block = (char)size;
        blocks[slot] = block;
    }
    for (void* block : blocks)
        release(block);
    state.SetItemsProcessed(state.iterations());
}
} // namespace memory_mixed
