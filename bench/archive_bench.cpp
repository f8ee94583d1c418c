// A 64 MiB data stream in 128 KiB LZ4 blocks, written by the archive writer, read front to back through
// the storage reader, against one loop of LZ4_decompress_safe over the same stored blocks.
#include "engine/files/FileSystem.h"
#include "engine/files/archive/ArchiveStorageReader.h"
#include "engine/files/archive/ArchiveStorageWriter.h"
#include "engine/core/memory/LabeledNew.h"

#include <benchmark/benchmark.h>
#include <lz4.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr size_t kDataSize = 64u << 20;
constexpr size_t kBlock = 0x20000;

struct Fixture
{
    std::string path;
    std::vector<uint8_t> stored; // the stored blocks back to back
    std::vector<ArchiveBlock> blocks;

    Fixture()
    {
        FileSystem::Create();
        char pattern[] = "/tmp/torvo_archive_bench_XXXXXX";
        path = std::string(::mkdtemp(pattern)) + "/bench.torvo3d";
        std::vector<uint8_t> data(kDataSize);
        uint32_t state = 1;
        static const char* words[] = {"torvo ", "archive ", "block ", "stream ", "node ", "data ", "x"};
        for (size_t i = 0; i < data.size();)
        {
            state = state * 1664525u + 1013904223u;
            for (const char* c = words[(state >> 8) % 7]; *c != 0 && i < data.size(); ++c)
                data[i++] = (uint8_t)(*c ^ ((state >> 20) & 1));
        }
        ArchiveStorageWriter writer;
        writer.Initialize(path.c_str(), false);
        writer.BeginBlock(false, 2, 5, kBlock);
        writer.AddData(data.data(), data.size());
        writer.AddNode("data", 4, 0, data.size());
        writer.Finalize(nullptr);
        blocks = writer.GetBlockTable().blocks;
        FILE* f = std::fopen(path.c_str(), "rb");
        std::fseek(f, (long)writer.GetHeader().GetHeaderSize(), SEEK_SET);
        uint64_t total = 0;
        for (const ArchiveBlock& b : blocks)
            total += b.compressedSize;
        stored.resize(total);
        if (std::fread(stored.data(), 1, total, f) != total)
            std::abort();
        std::fclose(f);
    }
    ~Fixture()
    {
        std::remove(path.c_str());
        FileSystem::Destroy();
    }
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

void BM_StorageReaderSequential(benchmark::State& state)
{
    Fixture& f = GetFixture();
    ArchiveStorageReader* reader = LabeledNew<ArchiveStorageReader>(kMemFile);
    if (reader->Open(f.path.c_str()) != 0)
        std::abort();
    std::vector<uint8_t> out(kBlock);
    for (auto _ : state)
    {
        for (uint64_t offset = 0; offset < kDataSize; offset += out.size())
        {
            uint64_t got = 0;
            reader->Read(offset, out.size(), out.data(), &got);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kDataSize);
    reader->CloseFile();
    reader->Release();
}
BENCHMARK(BM_StorageReaderSequential)->Unit(benchmark::kMillisecond);

void BM_Lz4DecompressLoop(benchmark::State& state)
{
    Fixture& f = GetFixture();
    std::vector<uint8_t> out(kBlock);
    for (auto _ : state)
    {
        const uint8_t* in = f.stored.data();
        for (const ArchiveBlock& b : f.blocks)
        {
            if (b.GetCompressionType() == 0)
                std::copy(in, in + b.compressedSize, out.data());
            else
                LZ4_decompress_safe((const char*)in, (char*)out.data(), (int)b.compressedSize,
                                    (int)out.size());
            benchmark::DoNotOptimize(out.data());
            in += b.compressedSize;
        }
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kDataSize);
}
BENCHMARK(BM_Lz4DecompressLoop)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
