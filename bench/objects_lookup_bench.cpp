// Lookups the engine makes on every script call into an object and every AddComponent of an engine
// type, each beside the plain std::unordered_map lookup of the same keys in the same order (the
// reference): 10,000 registered objects looked up by instance ID in a shuffled order, and 16 script
// types looked up by their class pointer. The argument of the multi-threaded runs is the thread count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "bench/ObjectModelBench.h"
#include "engine/objects/EngineClassOfType.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"

namespace
{
constexpr int kObjects = 10000;

struct Objects
{
    std::vector<Object*> objects;
    std::vector<int32_t> order; // the IDs in a shuffled order
    std::unordered_map<int32_t, Object*> reference;

    Objects()
    {
        StartBenchObjectModel();
        for (int i = 0; i < kObjects; ++i)
        {
            GameObject* gameObject = CreateObjectOfClass<GameObject>();
            objects.push_back(gameObject);
            order.push_back(gameObject->GetInstanceID());
            reference.emplace(gameObject->GetInstanceID(), gameObject);
        }
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
    }
};

Objects& TheObjects()
{
    static Objects s_Objects;
    return s_Objects;
}

void BM_IDToPointer(benchmark::State& state)
{
    Objects& o = TheObjects();
    for (auto _ : state)
        for (int32_t id : o.order)
            benchmark::DoNotOptimize(Object::IDToPointer(id));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kObjects);
}

void BM_IDToPointerReferenceMap(benchmark::State& state)
{
    Objects& o = TheObjects();
    for (auto _ : state)
        for (int32_t id : o.order)
            benchmark::DoNotOptimize(o.reference.find(id)->second);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kObjects);
}

// Engine class names under stand-in type pointers (as the runtime's classes), every one a class of the
// object model.
struct Types
{
    std::vector<ScriptingClassPtr> types;
    std::vector<const char*> names;
    std::unordered_map<ScriptingClassPtr, int32_t> reference;
    std::vector<char> storage = std::vector<char>(16 * 64);

    Types()
    {
        StartBenchObjectModel();
        const char* const kNames[] = {"GameObject", "Component", "EditorExtension", "Object"};
        for (int i = 0; i < 16; ++i)
        {
            auto type = reinterpret_cast<ScriptingClassPtr>(storage.data() + i * 64);
            types.push_back(type);
            names.push_back(kNames[i % 4]);
            reference.emplace(type, Object::ClassNameToId(kNames[i % 4]));
        }
    }
};

Types& TheTypes()
{
    static Types s_Types;
    return s_Types;
}

void BM_EngineClassIdOfType(benchmark::State& state)
{
    Types& t = TheTypes();
    for (const auto& entry : t.reference)
        if (entry.second < 0)
            state.SkipWithError("a name of no class");
    for (auto _ : state)
        for (size_t i = 0; i < t.types.size(); ++i)
            benchmark::DoNotOptimize(EngineClassIdOfType(t.types[i], t.names[i]));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(t.types.size()));
}

void BM_EngineClassIdOfTypeReferenceMap(benchmark::State& state)
{
    Types& t = TheTypes();
    for (auto _ : state)
        for (size_t i = 0; i < t.types.size(); ++i)
            benchmark::DoNotOptimize(t.reference.find(t.types[i])->second);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(t.types.size()));
}
} // namespace

// The set-up runs once on the main thread before any run.
int main(int argc, char** argv)
{
    TheObjects();
    TheTypes();
    benchmark::RegisterBenchmark("BM_IDToPointer", BM_IDToPointer)->ThreadRange(1, 4);
    benchmark::RegisterBenchmark("BM_IDToPointerReferenceMap", BM_IDToPointerReferenceMap)->ThreadRange(1, 4);
    benchmark::RegisterBenchmark("BM_EngineClassIdOfType", BM_EngineClassIdOfType)->ThreadRange(1, 4);
    benchmark::RegisterBenchmark("BM_EngineClassIdOfTypeReferenceMap", BM_EngineClassIdOfTypeReferenceMap)
        ->ThreadRange(1, 4);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
