// The world-position query of a 1,000-node transform hierarchy after one change. World values are
// never cached, so each query walks the node's father chain; the cost grows with the depth of the
// hierarchy, which the three shapes vary (bushy: depth about 5, random: about 7 on average, chain: up
// to 999). Each iteration moves the root (one dispatch over the whole run) and then asks every node
// for its world position.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench/ObjectModelBench.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/transform/Transform.h"

namespace
{
void StartObjectModel()
{
    StartBenchObjectModel([] { RegisterTransformClassCallbacks(); });
}

enum Shape
{
    kBushy = 0,  // node i under node (i - 1) / 4
    kRandom = 1, // node i under a random earlier node
    kChain = 2,  // node i under node i - 1
};

struct Hierarchy
{
    std::vector<GameObject*> gameObjects;
    std::vector<Transform*> transforms;

    explicit Hierarchy(Shape shape, int count)
    {
        std::mt19937 rng(1000u);
        for (int i = 0; i < count; ++i)
        {
            GameObject* gameObject = CreateObjectOfClass<GameObject>();
            gameObject->Reset();
            Transform* transform = CreateObjectOfClass<Transform>();
            transform->Reset();
            gameObject->AddComponentInternal(transform);
            float f = static_cast<float>(i % 7);
            transform->SetLocalPositionRotationScale(
                Vector3f(f, 1.0f, -f), NormalizeStoredRotation(Quaternionf(0.1f * f, 0.2f, 0.0f, 1.0f)),
                Vector3f(1.0f, 1.0f + 0.01f * f, 1.0f));
            if (i > 0)
            {
                int parent = shape == kBushy   ? (i - 1) / 4
                             : shape == kChain ? i - 1
                                               : std::uniform_int_distribution<int>(0, i - 1)(rng);
                transform->SetParent(transforms[parent], kKeepLocalPose);
            }
            gameObjects.push_back(gameObject);
            transforms.push_back(transform);
        }
    }
    ~Hierarchy()
    {
        for (Transform* t : transforms)
            Object::DeleteInstance(t);
        for (GameObject* g : gameObjects)
            Object::DeleteInstance(g);
    }
};

void BM_WorldPositionsAfterOneChange(benchmark::State& state)
{
    StartObjectModel();
    Hierarchy hierarchy(static_cast<Shape>(state.range(0)), 1000);
    Transform& root = *hierarchy.transforms[0];
    float x = 0.0f;
    for (auto _ : state)
    {
        x = x == 0.0f ? 1.0f : 0.0f;
        root.SetLocalPosition(Vector3f(x, 0.0f, 0.0f));
        for (Transform* t : hierarchy.transforms)
        {
            Vector3f p = t->GetPosition();
            benchmark::DoNotOptimize(p);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
    state.SetLabel(state.range(0) == kBushy ? "bushy" : state.range(0) == kChain ? "chain" : "random");
}
BENCHMARK(BM_WorldPositionsAfterOneChange)->Arg(kBushy)->Arg(kRandom)->Arg(kChain);

// The deepest node alone, for the per-step cost of the chain walk.
void BM_DeepestWorldPosition(benchmark::State& state)
{
    StartObjectModel();
    Hierarchy hierarchy(kChain, 1000);
    Transform& leaf = *hierarchy.transforms.back();
    for (auto _ : state)
    {
        Vector3f p = leaf.GetPosition();
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_DeepestWorldPosition);
} // namespace

BENCHMARK_MAIN();
