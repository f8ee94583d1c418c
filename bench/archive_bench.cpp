// A 64 MiB data stream in 128 KiB LZ4 blocks, written by the archive writer, read front to back through
// the storage reader, against the same blocks read with pread and decompressed with LZ4_decompress_safe
// (the reference), and against LZ4_decompress_safe alone over the stored blocks in memory.
#include "engine/files/FileSystem.h"
#include "engine/files/archive/ArchiveStorageReader.h"
#include "engine/files/archive/ArchiveStorageWriter.h"
#include "engine/core/memory/LabeledNew.h"

#include <benchmark/benchmark.h>
#include <lz4.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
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
    uint64_t dataStart = 0; // file offset of the first stored block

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
        dataStart = writer.GetHeader().GetHeaderSize();
        std::fseek(f, (long)dataStart, SEEK_SET);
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

// One pass over the whole stream; out of line so that an instruction profile (callgrind) gives the cost
// of one pass as the inclusive cost per call of each *Pass function.
__attribute__((noinline)) void ReaderPass(ArchiveStorageReader* reader, std::vector<uint8_t>& out)
{
    for (uint64_t offset = 0; offset < kDataSize; offset += out.size())
    {
        uint64_t got = 0;
        if (!reader->Read(offset, out.size(), out.data(), &got) || got != out.size())
            std::abort();
        benchmark::DoNotOptimize(out.data());
    }
}

__attribute__((noinline)) void PreadLz4Pass(int fd, const Fixture& f, std::vector<uint8_t>& in,
                                            std::vector<uint8_t>& out)
{
    uint64_t position = f.dataStart;
    for (const ArchiveBlock& b : f.blocks)
    {
        if (::pread(fd, in.data(), b.compressedSize, (off_t)position) != (ssize_t)b.compressedSize)
            std::abort();
        if (b.GetCompressionType() == 0)
            std::copy(in.data(), in.data() + b.compressedSize, out.data());
        else if (LZ4_decompress_safe((const char*)in.data(), (char*)out.data(), (int)b.compressedSize,
                                     (int)out.size()) != (int)b.uncompressedSize)
            std::abort();
        benchmark::DoNotOptimize(out.data());
        position += b.compressedSize;
    }
}

void BM_StorageReaderSequential(benchmark::State& state)
{
    Fixture& f = GetFixture();
    ArchiveStorageReader* reader = LabeledNew<ArchiveStorageReader>(kMemFile);
    if (reader->Open(f.path.c_str()) != 0)
        std::abort();
    std::vector<uint8_t> out(kBlock);
    for (auto _ : state)
        ReaderPass(reader, out);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kDataSize);
    reader->CloseFile();
    reader->Release();
}
BENCHMARK(BM_StorageReaderSequential)->Unit(benchmark::kMillisecond);

// The reference: what a hand-written reader does, pread of each stored block and LZ4 into one buffer.
void BM_PreadLz4Loop(benchmark::State& state)
{
    Fixture& f = GetFixture();
    const int fd = ::open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        std::abort();
    uint64_t largest = 0;
    for (const ArchiveBlock& b : f.blocks)
        largest = std::max<uint64_t>(largest, b.compressedSize);
    std::vector<uint8_t> in(largest);
    std::vector<uint8_t> out(kBlock);
    for (auto _ : state)
        PreadLz4Pass(fd, f, in, out);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kDataSize);
    ::close(fd);
}
BENCHMARK(BM_PreadLz4Loop)->Unit(benchmark::kMillisecond);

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
