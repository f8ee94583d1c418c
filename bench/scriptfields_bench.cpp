// Reading the script fields of 10,000 objects of a 20-field class: through the class's cached read
// plan (one indirect call per step; neighbouring fixed-size fields are one step when their bytes lie in
// one block, so the class's twenty fields take four) against hand-written reads of the same fields, in
// the same order, from the same bytes.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/scripting/ScriptingBridgeImpl.h"
#include "engine/scripting/ScriptingConversions.h"
#include "engine/scripting/serialization/tests/FieldTestSupport.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"

namespace
{
constexpr int kObjects = 10000;

// Shared by both benchmarks: the objects to fill, the bytes they are read from and the plan cache.
// It is allocated once by Prepare and kept until the process ends.
struct Data
{
    uint32_t handle = 0; // keeps the object array alive
    rt::Array<ftest::Twenty*>* objects = nullptr;
    ftest::Bytes bytes;
    // The writes in Prepare and the reads in BM_ReadThroughPlan pass this same cache, so it lives
    // longer than any one transfer.
    FieldTransferPlanCache cache;
};
Data* g_data = nullptr;

// Creates the objects and serialises them one after another into a single byte stream. It must run
// before the benchmarks, which use g_data without a null test, and after the runtime and the field
// classes are set up.
void Prepare()
{
    g_data = new Data();
    g_data->objects = rt::NewArray<ftest::Twenty*>(kObjects);
    // The handle is taken before the loop because the loop allocates 10,000 more objects; each of
    // them stays reachable through the array once stored.
    g_data->handle = rt::GCHandleNew(g_data->objects);
    MemoryCacheWriter memory(g_data->bytes);
    StreamedBinaryWriter writer;
    writer.GetCachedWriter().BeginWriting(&memory);
    ScriptingClassPtr klass = scripting_detail::C(rt::ClassOf<ftest::Twenty>());
    for (int i = 0; i < kObjects; ++i)
    {
        ftest::Twenty* o = rt::NewObject<ftest::Twenty>();
        // A few fields vary with the index and the rest keep what NewObject gave them. For i = 3:
        // i7 is -3, f3 is 1.5, b1 is true, l0 is 25769803776 (3 * 2^33, beyond 32 bits) and d0 is
        // 0.75.
        o->i0 = i;
        o->i7 = -i;
        o->f3 = (float)i * 0.5f;
        o->p1 = {1.0f, (float)i, 3.0f};
        o->b1 = (i & 1) != 0;
        o->l0 = (int64_t)i << 33;
        o->d0 = i * 0.25;
        (*g_data->objects)[i] = o;
        TransferScriptFields(writer, scripting_detail::O(o), klass, &g_data->cache);
    }
    // Writing is finished before anyone reads, since the readers take the size of bytes as the
    // length of their input.
    writer.GetCachedWriter().EndWriting();
}

void BM_ReadThroughPlan(benchmark::State& state)
{
    ScriptingClassPtr klass = scripting_detail::C(rt::ClassOf<ftest::Twenty>());
    for (auto _ : state)
    {
        // A new reader starts at offset 0 on each pass, so every pass decodes the same bytes into
        // the same objects.
        MemoryCacheReader memory(g_data->bytes);
        StreamedBinaryReader reader;
        reader.GetCachedReader().BeginReading(&memory, 0, g_data->bytes.size());
        // The stream is read with no offset per object: each object begins where the one before it
        // ended, so this order must match the writing loop in Prepare.
        for (int i = 0; i < kObjects; ++i)
            TransferScriptFields(reader, scripting_detail::O((*g_data->objects)[i]), klass, &g_data->cache);
        reader.GetCachedReader().EndReading();
        // Forces the field stores to count as observed, as nothing here reads the objects
        // afterwards.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ReadThroughPlan)->Unit(benchmark::kMicrosecond);

void BM_ReadHandWritten(benchmark::State& state)
{
    for (auto _ : state)
    {
        MemoryCacheReader memory(g_data->bytes);
        StreamedBinaryReader reader;
        CachedReader& cache = reader.GetCachedReader();
        cache.BeginReading(&memory, 0, g_data->bytes.size());
        for (int i = 0; i < kObjects; ++i)
        {
            ftest::Twenty* o = (*g_data->objects)[i];
            // These reads must follow the order in which the fields were written. One read left
            // out or swapped for another size would shift everything after it, in this object and
            // the following ones.
            cache.Read(o->i0);
            cache.Read(o->i1);
            cache.Read(o->i2);
            cache.Read(o->i3);
            cache.Read(o->i4);
            cache.Read(o->i5);
            cache.Read(o->i6);
            cache.Read(o->i7);
            cache.Read(o->f0);
            cache.Read(o->f1);
            cache.Read(o->f2);
            cache.Read(o->f3);
            cache.Read(o->f4);
            cache.Read(o->f5);
            // The points are copied as raw bytes in one read each, not component by component.
            cache.Read(&o->p0, sizeof(o->p0));
            cache.Read(&o->p1, sizeof(o->p1));
            // A bool takes one byte in the stream and is followed by padding. Without the Align,
            // b1 and then l0 would be read from the padding bytes.
            cache.Read(&o->b0, 1);
            cache.Align();
            cache.Read(&o->b1, 1);
            cache.Align();
            cache.Read(o->l0);
            cache.Read(o->d0);
        }
        cache.EndReading();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ReadHandWritten)->Unit(benchmark::kMicrosecond);
} // namespace

// Written out instead of using BENCHMARK_MAIN because the engine, the runtime and the test data
// must exist before any benchmark runs.
int main(int argc, char** argv)
{
    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    GetStaticCallbackList().RunCreate();
    RegisterObjectModelClassCallbacks();
    // The engine classes of the test are registered before InitializeAllClasses, along with the
    // object model's own.
    ftest::RegisterFieldTestEngineClasses();
    Object::InitializeAllClasses();
    Object::CallClassInitializers();
    CreateMessageRegistry();
    Object::CallClassPostInitializers();
    BuildMessageTables();

    rt::RuntimeOptions options;
    options.finalizerThread = false;
    rt::RuntimeInit(options);
    ftest::RegisterFieldTestClasses();
    InstallScriptingBridge();
    ftest::ConnectFieldTestWrappers();
    SetFieldSerializationClasses(ftest::MakeFieldTestClasses());
    // Comes last in the setup because it creates script objects and transfers their fields, which
    // needs the classes and serialization settings made above.
    Prepare();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
