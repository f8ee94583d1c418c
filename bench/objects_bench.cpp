// Engine-message dispatch to 10,000 components: 1,000 game objects with 10 components each receive
// one message per iteration. A component whose class does not handle the message costs one bit test;
// one that does costs the handler call. The share of handling components is the argument (10, 5, 0
// of every 10).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/ObjectModelBench.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/Component.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/transform/Transform.h"

namespace bench_objects
{
// A component that counts the messages it receives.
class Listener : public Torvo::Component
{
    TORVO_DECLARE_CLASS(Listener, Torvo::Component, 1001)

public:
    Listener(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}
    // Every message in this benchmark carries the integer 1, so m_Sum ends up as the number of
    // messages this component has received.
    void OnMessage(MessageData& data) { m_Sum += static_cast<uint64_t>(data.GetInt()); }
    uint64_t m_Sum = 0;
};

// A component whose class handles no message.
class Bystander : public Torvo::Component
{
    TORVO_DECLARE_CLASS(Bystander, Torvo::Component, 1002)

public:
    Bystander(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}
};
} // namespace bench_objects

TORVO_IMPLEMENT_CLASS(bench_objects::Listener, "Listener")
TORVO_IMPLEMENT_CLASS(bench_objects::Bystander, "Bystander")

namespace
{
using bench_objects::Bystander;
using bench_objects::Listener;

constexpr int kGameObjects = 1000;
constexpr int kComponentsPerGameObject = 10;

// The first lambda registers both classes, the second ties a handler for kOnLayersChanged to
// Listener alone. Bystander gets no handler, and that difference is what the benchmark's argument
// varies.
void StartObjectModel()
{
    StartBenchObjectModel(
        []
        {
            RegisterClassCallbacks(Listener::kClassID, &Listener::RegisterClassInfoStatic, nullptr, nullptr,
                                   nullptr);
            RegisterClassCallbacks(Bystander::kClassID, &Bystander::RegisterClassInfoStatic, nullptr, nullptr,
                                   nullptr);
        },
        []
        {
            RegisterMessageCallback(Listener::kClassID, kOnLayersChanged,
                                    &MemberMessageHandler<Listener, &Listener::OnMessage>, 0);
        });
}

// Owns the game objects and their components. The listeners vector only borrows pointers to some
// of those components, so it must not be read after the destructor has run.
struct Scene
{
    std::vector<GameObject*> gameObjects;
    std::vector<Listener*> listeners;

    // listenersPerTen of every ten components handle the message.
    explicit Scene(int listenersPerTen)
    {
        for (int g = 0; g < kGameObjects; ++g)
        {
            GameObject* gameObject = CreateObjectOfClass<GameObject>();
            gameObject->Reset();
            for (int c = 0; c < kComponentsPerGameObject; ++c)
            {
                Torvo::Component* component;
                // With listenersPerTen = 5, components 0 to 4 of each object are listeners and 5
                // to 9 bystanders, 5,000 of each in the scene. With 0 the listeners vector stays
                // empty.
                if (c < listenersPerTen)
                {
                    Listener* listener = CreateObjectOfClass<Listener>();
                    listeners.push_back(listener);
                    component = listener;
                }
                else
                {
                    component = CreateObjectOfClass<Bystander>();
                }
                gameObject->AppendComponentPair(component);
            }
            gameObjects.push_back(gameObject);
        }
    }
    ~Scene()
    {
        for (GameObject* gameObject : gameObjects)
        {
            // The walk goes by index and needs the component count to stay put while the
            // components are deleted.
            for (int i = 0; i < gameObject->GetComponentCount(); ++i)
                Object::DeleteInstance(gameObject->GetComponentPtrAtIndex(i));
            // Cleared before the game object goes, so that its own destruction finds no pointers
            // to the components deleted above.
            gameObject->GetComponentContainerInternal().clear();
            Object::DeleteInstance(gameObject);
        }
    }
};

void BM_SendMessageTo10000Components(benchmark::State& state)
{
    // The classes must be registered before Scene creates objects of them. The benchmark library
    // may call this function several times with growing iteration counts, and each call builds a
    // new scene.
    StartObjectModel();
    Scene scene(static_cast<int>(state.range(0)));
    MessageData data = MessageData::Int(1);
    for (auto _ : state)
        for (GameObject* gameObject : scene.gameObjects)
            gameObject->SendMessage(kOnLayersChanged, data);
    // Reading the sums after the loop gives the handlers a visible result. With 5 listeners of
    // ten, N iterations add up to 5,000 * N.
    uint64_t received = 0;
    for (Listener* listener : scene.listeners)
        received += listener->m_Sum;
    benchmark::DoNotOptimize(received);
    // Counts all 10,000 components whether they handle the message or not, so the rates of the
    // three arguments compare directly.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kGameObjects *
                            kComponentsPerGameObject);
    state.counters["handlers"] = static_cast<double>(scene.listeners.size());
}
} // namespace

BENCHMARK(BM_SendMessageTo10000Components)->Arg(10)->Arg(5)->Arg(0);

BENCHMARK_MAIN();
