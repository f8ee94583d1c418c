// A script's round trip of positions through a mesh: Mesh.SetVertices with a list of 65,535 positions
// (the channel helper takes the list's array and its count to the body, which writes the position
// channel) and Mesh.vertices (the body allocates a script array and copies the channel out). The
// baseline copies the same bytes into a buffer and out again with two memcpy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/BatchDelete.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/player/bindings/CoreBindings.h"
#include "engine/scripting/LazyScriptCache.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/api/core/EngineApi.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "platform/runtime/List.h"

// Times writing vertex data from a script list into a mesh and reading it back as a new script
// array. Started brings up the object system and scripting runtime once, then builds two meshes
// and one list that all benchmarks share. One mesh holds positions alone, the other positions and
// normals, so packed and strided channels can be compared. The memcpy benchmark moves the same
// bytes from the same list and serves as the lower bound.
void RegisterMeshesClassCallbacks();
void RegisterMeshClassCallbacks();

namespace
{
namespace TE = TorvoEngine;
constexpr int kPositions = 65535;

// Plain pointers to script objects. The handles taken in Started keep the objects alive, not this
// struct.
struct Fixture
{
    TE::Mesh* mesh = nullptr;
    rt::List<TE::Vector3>* positions = nullptr;
    // Positions and normals interleaved in one stream: the normals are a strided channel.
    TE::Mesh* interleaved = nullptr;
};

// Sets everything up on the first call and returns the same fixture afterwards. Each benchmark
// calls it before its timed loop, so start-up is not measured.
Fixture& Started()
{
    static Fixture fixture = []
    {
        CurrentThread::SetAsMainThread();
        MemoryManager::AttachThread(0x100000);
        RegisterLazyScriptCache();
        GetStaticCallbackList().RunCreate();
        // All class registrations come before InitializeAllClasses, which works on the classes
        // registered by then. A benchmark that needs another object type must register it in this
        // block.
        RegisterObjectModelClassCallbacks();
        RegisterGameManagerClassCallbacks();
        RegisterMonoScriptClassCallbacks();
        RegisterMonoManagerClassCallbacks();
        RegisterNamedObjectClassCallbacks();
        RegisterMeshesClassCallbacks();
        RegisterMeshClassCallbacks();
        Object::InitializeAllClasses();
        InitializeManagerContext();
        Object::CallClassInitializers();
        CreateMessageRegistry();
        Object::CallClassPostInitializers();
        BuildMessageTables();
        InitializeBatchDelete();

        InstallCoreBindings();
        TE::InstallEngineScriptingApi();
        // Set before StartScriptingRuntime, so that the runtime starts with this choice.
        SetScriptingRuntimeUsesFinalizerThread(false);
        const char* const args[] = {""};
        StartScriptingRuntime("Data/Managed", "Data/Managed", 1, args);
        MonoManager* monoManager = CreateObjectOfClass<MonoManager>();
        // The manager is placed in the context before its class tables are filled, and it is
        // created only once the runtime is up.
        SetManagerPtrInContext(kMonoManager, monoManager);
        monoManager->FillCoreScriptingClasses();
        monoManager->RebuildClassIDMap();

        Fixture made;
        made.mesh = rt::NewObject<TE::Mesh>();
        // The handle is taken before the next allocation and is never freed, so a collection
        // cannot reclaim the mesh.
        rt::GCHandleNew(made.mesh); // held for the life of the process
        // Given its size up front, so the 65,535 calls to Add do not have to grow the list.
        made.positions = rt::NewObject<rt::List<TE::Vector3>>(kPositions);
        rt::GCHandleNew(made.positions);
        for (int i = 0; i < kPositions; ++i)
            made.positions->Add(TE::Vector3{static_cast<float>(i), 0.5f * i, -0.25f * i});
        made.interleaved = rt::NewObject<TE::Mesh>();
        rt::GCHandleNew(made.interleaved);
        // Positions go in first, since they set the vertex count that the normals have to match.
        // The same list serves for both, as only the copying is timed and the values do not
        // matter.
        made.interleaved->SetVertices(made.positions);
        made.interleaved->SetNormals(made.positions);
        return made;
    }();
    return fixture;
}

void BM_SetVerticesAndVerticesThroughTheChannelHelpers(benchmark::State& state)
{
    Fixture& fixture = Started();
    for (auto _ : state)
    {
        rt::Frame frame;
        fixture.mesh->SetVertices(fixture.positions);
        // Returns a newly allocated array, so the read half includes the cost of allocation as
        // well as the copy.
        rt::Array<TE::Vector3>* back = fixture.mesh->get_vertices();
        if (back == nullptr || back->Length() != kPositions)
            state.SkipWithError("the positions did not come back");
        benchmark::DoNotOptimize(back);
    }
    // The factor 2 counts the way in and the way out: 786,420 bytes each, 1,572,840 per iteration.
    state.SetBytesProcessed(state.iterations() * 2 * kPositions * static_cast<int64_t>(sizeof(TE::Vector3)));
}
BENCHMARK(BM_SetVerticesAndVerticesThroughTheChannelHelpers)->Unit(benchmark::kMicrosecond);

// The two halves on their own, to tell the write from the read.
void BM_SetVerticesOnly(benchmark::State& state)
{
    Fixture& fixture = Started();
    for (auto _ : state)
    {
        rt::Frame frame;
        fixture.mesh->SetVertices(fixture.positions);
        // Makes the compiler treat the written memory as observed, as nothing here reads the
        // channel back.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kPositions * static_cast<int64_t>(sizeof(TE::Vector3)));
}
BENCHMARK(BM_SetVerticesOnly)->Unit(benchmark::kMicrosecond);

void BM_VerticesOnly(benchmark::State& state)
{
    Fixture& fixture = Started();
    // Fills the mesh before timing, so this benchmark gives a full array even when it is run
    // alone.
    fixture.mesh->SetVertices(fixture.positions);
    for (auto _ : state)
    {
        rt::Frame frame;
        benchmark::DoNotOptimize(fixture.mesh->get_vertices());
    }
    state.SetBytesProcessed(state.iterations() * kPositions * static_cast<int64_t>(sizeof(TE::Vector3)));
}
BENCHMARK(BM_VerticesOnly)->Unit(benchmark::kMicrosecond);

// The same round trip on a strided channel (normals beside positions, 24 bytes a vertex).
void BM_SetNormalsAndNormalsInterleaved(benchmark::State& state)
{
    Fixture& fixture = Started();
    for (auto _ : state)
    {
        rt::Frame frame;
        // The vertices were set in Started, so only the normals are rewritten: 12 bytes in every
        // 24, stepping over the position beside each one.
        fixture.interleaved->SetNormals(fixture.positions);
        rt::Array<TE::Vector3>* back = fixture.interleaved->get_normals();
        if (back == nullptr || back->Length() != kPositions)
            state.SkipWithError("the normals did not come back");
        benchmark::DoNotOptimize(back);
    }
    state.SetBytesProcessed(state.iterations() * 2 * kPositions * static_cast<int64_t>(sizeof(TE::Vector3)));
}
BENCHMARK(BM_SetNormalsAndNormalsInterleaved)->Unit(benchmark::kMicrosecond);

// Both buffers are allocated and zero-filled before timing, so the loop measures copying alone,
// with no allocation and no first touch of the pages.
void BM_TwoMemcpyOfTheBytes(benchmark::State& state)
{
    Fixture& fixture = Started();
    const size_t bytes = kPositions * sizeof(TE::Vector3);
    std::vector<unsigned char> channel(bytes), back(bytes);
    for (auto _ : state)
    {
        std::memcpy(channel.data(), fixture.positions->begin(), bytes);
        // Forces the first copy to be completed in memory, so the two cannot be merged into a
        // single copy from the list.
        benchmark::ClobberMemory();
        std::memcpy(back.data(), channel.data(), bytes);
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_TwoMemcpyOfTheBytes)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
