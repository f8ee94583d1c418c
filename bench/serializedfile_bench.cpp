// Reading an engine object file of 10,000 small records: open the file (header, metadata, type
// trees) and read every object into an already created record, against a plain memcpy of the same
// object bytes. All report the object bytes per second, so the ratio is the cost of the file layer
// and the transfer over a raw copy. The argument is the file version: files with type trees take
// the stream read once the stored layout is found equal to the live one, the type-tree-matching
// read otherwise; the by_type_tree counter tells which one the reads took. The reference for the reads
// is BM_HandWrittenReads: the same fields read by hand from the same bytes into the same records.
// BM_ReadObjectsBatchedOpenedInMemory reads the same objects as one batch (ReadObjects), the way the
// whole-file loads read them. BM_TransferOnlyReads is the floor the reads' contract sets: each object's own
// transfer (a virtual call) through the bounds-checked stream reader, each object's range begun and tested
// at its end, and nothing else (no lookup by path ID, no type test, no answers).
// ReadAll, ReadAllBatched and HandReadPass stay out of line so that an instruction profile (callgrind)
// gives the cost of one pass over the 10,000 objects as their inclusive cost per call:
//   valgrind --tool=callgrind "--toggle-collect=(anonymous namespace)::ReadAll(*"
//     "--toggle-collect=(anonymous namespace)::ReadAllBatched(*"
//     "--toggle-collect=(anonymous namespace)::HandReadPass(*"
//     "--toggle-collect=(anonymous namespace)::TransferOnlyPass(*" build/bench/serializedfile_bench
//     --benchmark_filter='ReadAllOpenedInMemory/16|BatchedOpenedInMemory/16|HandWritten|TransferOnly'
//     --benchmark_min_time=0.05
//   callgrind_annotate --inclusive=yes --tree=caller callgrind.out.<pid>
// (a pattern such as "*ReadAll*" also matches BM_ReadAllOpenedInMemory and toggles collection off again
// inside it). Instructions per object: the inclusive cost of ReadAll, ReadAllBatched, HandReadPass or
// TransferOnlyPass over 10,000 times their calls.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/ObjectModelBench.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/EngineString.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/Object.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/SerializedFile.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SerializedFileFormat.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTreeWriter.h"

namespace bench_serializedfile
{
// A small record: a few numbers and a short name.
class BenchRecord : public Object
{
    TORVO_DECLARE_CLASS(BenchRecord, Object, 1040)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    BenchRecord(MemoryLabel label, CreationRegistration mode) : Object(label, mode) {}
    int32_t m_A = 0;
    int32_t m_B = 0;
    float m_C = 0;
    float m_D = 0;
    EngineString m_Name;
};

template <class TransferFunction> void BenchRecord::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_A);
    TRANSFER(m_B);
    TRANSFER(m_C);
    TRANSFER(m_D);
    TRANSFER(m_Name);
}
} // namespace bench_serializedfile

TORVO_IMPLEMENT_CLASS(bench_serializedfile::BenchRecord, "BenchRecord")
TORVO_IMPLEMENT_OBJECT_SERIALIZE(bench_serializedfile::BenchRecord)

namespace
{
using bench_serializedfile::BenchRecord;

constexpr int kObjects = 10000;

void StartObjectModel()
{
    StartBenchObjectModel(
        []
        {
            RegisterClassCallbacks(BenchRecord::kClassID, &BenchRecord::RegisterClassInfoStatic, nullptr,
                                   nullptr, nullptr);
        });
}

dynamic_array<uint8_t> StreamOut(BenchRecord& record)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer;
    writer.GetCachedWriter().BeginWriting(&cache);
    record.Transfer(writer);
    writer.GetCachedWriter().EndWriting();
    return bytes;
}

// The file on disk, its object bytes laid end to end, and the records the reads fill.
struct Fixture
{
    std::string path;
    dynamic_array<uint8_t> fileBytes;
    std::vector<uint8_t> objectBytes;
    std::vector<size_t> objectStarts; // where each object's bytes start in objectBytes
    dynamic_array<uint8_t> objectBytesArray; // the same bytes, for a memory cache over them
    std::vector<BenchRecord*> targets;
    bool valid = false;

    explicit Fixture(uint32_t version)
    {
        StartObjectModel();
        BenchRecord* source = CreateObjectOfClass<BenchRecord>();
        TypeTree live;
        SerializedFile::GenerateTypeTree(*source, live, 0);

        SerializedFileWriter writer(version, false);
        writer.SetWriteTypeTrees(true);
        const int32_t key = writer.AddType(BenchRecord::kClassID, &live);
        for (int i = 0; i < kObjects; ++i)
        {
            source->m_A = i;
            source->m_B = -i;
            source->m_C = static_cast<float>(i) * 0.5f;
            source->m_D = static_cast<float>(i) * 0.25f;
            source->m_Name = EngineString(("record " + std::to_string(i)).c_str());
            const dynamic_array<uint8_t> data = StreamOut(*source);
            objectStarts.push_back(objectBytes.size());
            objectBytes.insert(objectBytes.end(), data.begin(), data.end());
            writer.AddObject(i + 1, key, static_cast<int16_t>(BenchRecord::kClassID), data.data(),
                             data.size());
        }
        Object::DeleteInstance(source);
        fileBytes = writer.Write();
        objectBytesArray.assign(objectBytes.data(), objectBytes.data() + objectBytes.size());

        targets.reserve(kObjects);
        for (int i = 0; i < kObjects; ++i)
            targets.push_back(CreateObjectOfClass<BenchRecord>());

        path = "/tmp/serializedfile_bench_" + std::to_string(static_cast<long>(::getpid())) + "_" +
               std::to_string(version) + ".assets";
        FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr)
            return;
        valid = std::fwrite(fileBytes.data(), 1, fileBytes.size(), out) == fileBytes.size();
        valid = std::fclose(out) == 0 && valid;
    }
    ~Fixture()
    {
        for (BenchRecord* target : targets)
            Object::DeleteInstance(target);
        std::remove(path.c_str());
    }
};

Fixture& GetFixture(int64_t version)
{
    static Fixture s_Version16(16);
    static Fixture s_Version17(17);
    return version == 16 ? s_Version16 : s_Version17;
}

// Reads every object, in path ID order, into its record; checks the last one so the read is
// not a no-op.
__attribute__((noinline)) bool ReadAll(SerializedFile& file, Fixture& fixture, int64_t& byTypeTree)
{
    byTypeTree = 0;
    for (int i = 0; i < kObjects; ++i)
    {
        bool readByTypeTree = false;
        file.ReadObject(i + 1, 1, true, nullptr, &readByTypeTree, *fixture.targets[static_cast<size_t>(i)]);
        byTypeTree += readByTypeTree ? 1 : 0;
    }
    return fixture.targets.back()->m_A == kObjects - 1;
}

void BM_OpenAndReadAllFromDisk(benchmark::State& state)
{
    Fixture& fixture = GetFixture(state.range(0));
    if (!fixture.valid)
    {
        state.SkipWithError("the object file could not be written");
        return;
    }
    int64_t byTypeTree = 0;
    for (auto _ : state)
    {
        SerializedFile* file = new SerializedFile();
        if (file->Open(fixture.path.c_str(), 7168, 0) != 0 || !ReadAll(*file, fixture, byTypeTree))
        {
            file->Release();
            state.SkipWithError("the object file did not read back");
            return;
        }
        file->Release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(fixture.objectBytes.size()));
    state.counters["objects"] = kObjects;
    state.counters["by_type_tree"] = static_cast<double>(byTypeTree);
    state.counters["file_bytes"] = static_cast<double>(fixture.fileBytes.size());
}

// The same over the file's bytes in memory: no file cache, no system calls.
void BM_OpenAndReadAllFromMemory(benchmark::State& state)
{
    Fixture& fixture = GetFixture(state.range(0));
    int64_t byTypeTree = 0;
    for (auto _ : state)
    {
        SerializedFile* file = new SerializedFile();
        if (file->OpenReader(new MemoryCacheReader(fixture.fileBytes), "objects.assets", 0) != 0 ||
            !ReadAll(*file, fixture, byTypeTree))
        {
            file->Release();
            state.SkipWithError("the object file did not read back");
            return;
        }
        file->Release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(fixture.objectBytes.size()));
    state.counters["objects"] = kObjects;
    state.counters["by_type_tree"] = static_cast<double>(byTypeTree);
}

// The same reads as one batch (ReadObjects), the entries filled here as a loader fills them.
__attribute__((noinline)) bool ReadAllBatched(SerializedFile& file, Fixture& fixture,
                                              std::vector<SerializedObjectRead>& reads)
{
    reads.resize(kObjects);
    for (int i = 0; i < kObjects; ++i)
    {
        SerializedObjectRead& read = reads[static_cast<size_t>(i)];
        read.pathID = i + 1;
        read.object = fixture.targets[static_cast<size_t>(i)];
        read.persistent = true;
    }
    file.ReadObjects(reads.data(), reads.size(), 1);
    return fixture.targets.back()->m_A == kObjects - 1;
}

// What a loader written by hand for this one record layout does: four numbers, then the name (a count,
// its bytes, padding to 4), straight from the object bytes into the record.
__attribute__((noinline)) bool HandReadPass(Fixture& fixture)
{
    const uint8_t* bytes = fixture.objectBytes.data();
    const size_t end = fixture.objectBytes.size();
    for (size_t i = 0; i < fixture.objectStarts.size(); ++i)
    {
        BenchRecord& record = *fixture.targets[i];
        size_t at = fixture.objectStarts[i];
        if (at + 20 > end)
            return false;
        std::memcpy(&record.m_A, bytes + at, 4);
        std::memcpy(&record.m_B, bytes + at + 4, 4);
        std::memcpy(&record.m_C, bytes + at + 8, 4);
        std::memcpy(&record.m_D, bytes + at + 12, 4);
        int32_t length = 0;
        std::memcpy(&length, bytes + at + 16, 4);
        at += 20;
        if (length < 0 || (size_t)length > end - at)
            return false;
        record.m_Name.assign(reinterpret_cast<const char*>(bytes + at), (size_t)length);
    }
    return fixture.targets.back()->m_A == kObjects - 1;
}

// Each object's own transfer over its range of the object bytes, the ranges gone through as a batched run
// goes through them (see the header).
__attribute__((noinline)) bool TransferOnlyPass(Fixture& fixture, StreamedBinaryReader& reader,
                                                CacheReaderBase& cache)
{
    CachedReader& cached = reader.GetCachedReader();
    const size_t count = fixture.objectStarts.size();
    bool open = false;
    for (size_t i = 0; i < count; ++i)
    {
        const size_t start = fixture.objectStarts[i];
        const size_t end = i + 1 < count ? fixture.objectStarts[i + 1] : fixture.objectBytes.size();
        if (!open || !cached.ContinueReading(start, end - start))
        {
            if (open)
                cached.EndReadingKeepBlock();
            cached.BeginReading(&cache, start, end - start);
        }
        fixture.targets[i]->TransferStreamRead(reader);
        open = cached.IsAtCleanEnd();
        if (!open)
        {
            cached.EndReadingKeepBlock();
            return false;
        }
    }
    if (open)
        cached.EndReadingKeepBlock();
    return fixture.targets.back()->m_A == kObjects - 1;
}

void BM_TransferOnlyReads(benchmark::State& state)
{
    Fixture& fixture = GetFixture(state.range(0));
    MemoryCacheReader cache(fixture.objectBytesArray);
    StreamedBinaryReader reader(TransferFileReferences);
    for (auto _ : state)
        if (!TransferOnlyPass(fixture, reader, cache))
        {
            state.SkipWithError("the object bytes did not read back");
            break;
        }
    reader.GetCachedReader().ReleaseHeldBlock();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(fixture.objectBytes.size()));
    state.counters["objects"] = kObjects;
}

void BM_HandWrittenReads(benchmark::State& state)
{
    Fixture& fixture = GetFixture(state.range(0));
    for (auto _ : state)
        if (!HandReadPass(fixture))
        {
            state.SkipWithError("the object bytes did not read back");
            return;
        }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(fixture.objectBytes.size()));
    state.counters["objects"] = kObjects;
}

// The reads alone over a file opened once (the open is BM_OpenAndReadAllFromMemory's difference).
void BM_ReadAllOpenedInMemory(benchmark::State& state)
{
    Fixture& fixture = GetFixture(state.range(0));
    SerializedFile* file = new SerializedFile();
    if (file->OpenReader(new MemoryCacheReader(fixture.fileBytes), "objects.assets", 0) != 0)
    {
        file->Release();
        state.SkipWithError("the object file did not open");
        return;
    }
    int64_t byTypeTree = 0;
    for (auto _ : state)
        if (!ReadAll(*file, fixture, byTypeTree))
        {
            state.SkipWithError("the object file did not read back");
            break;
        }
    file->Release();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(fixture.objectBytes.size()));
    state.counters["objects"] = kObjects;
    state.counters["by_type_tree"] = static_cast<double>(byTypeTree);
}

// The batched reads over a file opened once.
void BM_ReadObjectsBatchedOpenedInMemory(benchmark::State& state)
{
    Fixture& fixture = GetFixture(state.range(0));
    SerializedFile* file = new SerializedFile();
    if (file->OpenReader(new MemoryCacheReader(fixture.fileBytes), "objects.assets", 0) != 0)
    {
        file->Release();
        state.SkipWithError("the object file did not open");
        return;
    }
    std::vector<SerializedObjectRead> reads;
    // Which read the objects took, counted once outside the timed passes.
    int64_t byTypeTree = 0;
    if (ReadAllBatched(*file, fixture, reads))
        for (const SerializedObjectRead& read : reads)
            byTypeTree += read.readByTypeTree ? 1 : 0;
    for (auto _ : state)
        if (!ReadAllBatched(*file, fixture, reads))
        {
            state.SkipWithError("the object file did not read back");
            break;
        }
    file->Release();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(fixture.objectBytes.size()));
    state.counters["objects"] = kObjects;
    state.counters["by_type_tree"] = static_cast<double>(byTypeTree);
}

void BM_MemcpyObjectBytes(benchmark::State& state)
{
    Fixture& fixture = GetFixture(state.range(0));
    std::vector<uint8_t> destination(fixture.objectBytes.size());
    for (auto _ : state)
    {
        std::memcpy(destination.data(), fixture.objectBytes.data(), fixture.objectBytes.size());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(fixture.objectBytes.size()));
    state.counters["objects"] = kObjects;
}
} // namespace

BENCHMARK(BM_OpenAndReadAllFromDisk)->Arg(16)->Arg(17)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenAndReadAllFromMemory)->Arg(16)->Arg(17)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadAllOpenedInMemory)->Arg(16)->Arg(17)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadObjectsBatchedOpenedInMemory)->Arg(16)->Arg(17)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandWrittenReads)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TransferOnlyReads)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyObjectBytes)->Arg(16)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
