// 10,000 pointer-enter events sent up the hierarchy through EventDispatch (each from an object five
// levels below its one receiver; the hierarchy does not change between iterations, so from the second
// on every walk's kept answer serves) against a loop of direct virtual calls on the same receivers
// doing the same work. Goal: 4x or less. A third row does the least a repeated event needs while the
// hierarchy may change between events (both change counts compared, the object's kept receiver found by
// its address in an open-addressing table, the functor checked to be the kind's own, the record checked
// for null and for its class, the receiver's operation called through its method entry), the floor a
// kept walk can come down to.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdlib>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "bench/UIBenchEngine.h"
#include "engine/objects/ActivationVersion.h"
#include "engine/objects/StructureVersion.h"
#include "engine/objects/transform/Transform.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/ui/guisystem/events/EventDispatch.h"
#include "engine/ui/guisystem/events/UIComponent.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;
using guisystem::EventDispatch;
using guisystem::EventFunctor;
using guisystem::EventSystem;
using guisystem::IPointerEnterReceiver;
using guisystem::PointerEventRecord;
using guisystem::UIComponent;

constexpr int kEvents = 10000;
constexpr int kLevels = 5;

// The receiver: counts the enters it gets.
struct EnterCounter : UIComponent
{
    int32_t count;
    void HandlePointerEnter(PointerEventRecord*) { ++count; }
};

// The same work behind a C++ virtual call.
struct NativeReceiver
{
    virtual ~NativeReceiver() = default;
    virtual void HandlePointerEnter(void* record) = 0;
};
struct NativeCounter : NativeReceiver
{
    int32_t count = 0;
    void HandlePointerEnter(void*) override { ++count; }
};

void RegisterBenchClasses()
{
    rt::Image* image = rt::ImageGetOrCreate("UIEventsBench.dll");
    rt::ClassBuilder<EnterCounter, UIComponent>(image, "Bench", "EnterCounter")
        .implements<IPointerEnterReceiver>()
        .TORVO_RT_FIELD(EnterCounter, count)
        .TORVO_RT_METHOD(EnterCounter, HandlePointerEnter,
            rt::MethodAttr::Public | rt::MethodAttr::Virtual | rt::MethodAttr::Final);
    rt::ImageSetupAll(image);
}

// The engine's core and its script runtime with the UI library and this program's classes.
struct Setup
{
    Setup() { uibench::StartEngine("UIEventsBench", &RegisterBenchClasses); }
};

// kEvents chains of kLevels + 1 objects, the receiver at the top of each.
struct World
{
    std::vector<TE::GameObject*> leaves;
    std::vector<EnterCounter*> receivers;
    PointerEventRecord* record = nullptr;
    std::vector<NativeCounter> natives = std::vector<NativeCounter>(kEvents);
    std::vector<NativeReceiver*> nativeReceivers;
};

World& TheWorld()
{
    static World* world = []
    {
        auto* w = new World();
        w->record = rt::NewObject<PointerEventRecord>(static_cast<EventSystem*>(nullptr));
        rt::GCHandleNew(w->record, true);
        for (int i = 0; i < kEvents; ++i)
        {
            auto* top = rt::NewObject<TE::GameObject>(rt::StringNew("Receiver"));
            w->receivers.push_back(top->AddComponent<EnterCounter>());
            TE::GameObject* below = top;
            for (int level = 0; level < kLevels; ++level)
            {
                auto* child = rt::NewObject<TE::GameObject>(rt::StringNew("Level"));
                child->get_transform()->SetParent(below->get_transform());
                below = child;
            }
            w->leaves.push_back(below);
            w->nativeReceivers.push_back(&w->natives[static_cast<size_t>(i)]);
        }
        return w;
    }();
    return *world;
}

void BM_PointerEnterUpTheHierarchy(benchmark::State& state)
{
    rt::Frame frame;
    World& w = TheWorld();
    EventFunctor<IPointerEnterReceiver>* functor = EventDispatch::get_PointerEnterFunctor();
    for (auto _ : state)
        for (TE::GameObject* leaf : w.leaves)
            benchmark::DoNotOptimize(
                EventDispatch::SendUpHierarchy<IPointerEnterReceiver>(leaf, w.record, functor));
    if (w.receivers.front()->count == 0)
        state.SkipWithError("the receiver got no event");
    state.SetItemsProcessed(state.iterations() * kEvents);
}

void BM_PointerEnterDirectVirtualCalls(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state)
        for (NativeReceiver* receiver : w.nativeReceivers)
        {
            receiver->HandlePointerEnter(w.record);
            benchmark::ClobberMemory();
        }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

void BM_PointerEnterLeastKeptWork(benchmark::State& state)
{
    struct Slot
    {
        TE::GameObject* object;
        EnterCounter* receiver;
        void* entry;
    };
    World& w = TheWorld();
    size_t size = 1;
    while (size < 2 * static_cast<size_t>(kEvents))
        size <<= 1;
    const size_t mask = size - 1;
    const int shift = std::countr_zero(size);
    // The address in 16-byte steps, the steps above the table's reach folded in.
    const auto hash = [mask, shift](TE::GameObject* obj)
    {
        const uintptr_t steps = reinterpret_cast<uintptr_t>(obj) >> 4;
        return (steps ^ (steps >> shift)) & mask;
    };
    std::vector<Slot> table(size, Slot{nullptr, nullptr, nullptr});
    for (int i = 0; i < kEvents; ++i)
    {
        TE::GameObject* leaf = w.leaves[static_cast<size_t>(i)];
        size_t at = hash(leaf);
        while (table[at].object != nullptr)
            at = (at + 1) & mask;
        EnterCounter* receiver = w.receivers[static_cast<size_t>(i)];
        table[at] = Slot{leaf, receiver, rt::detail::VirtualEntry(receiver, IPointerEnterReceiver::s_Handle)};
    }
    const uint64_t structure = StructureVersion::Get();
    const uint64_t activation = ActivationVersion::Get();
    rt::Class* const recordClass = rt::ClassOf<PointerEventRecord>();
    EventFunctor<IPointerEnterReceiver>* const own = EventDispatch::get_PointerEnterFunctor();
    EventFunctor<IPointerEnterReceiver>* functor = own;
    // The entry's own type, as the kind's dispatch calls it (a self of void*).
    using Entry = void (*)(void*, PointerEventRecord*);
    for (auto _ : state)
        for (TE::GameObject* leaf : w.leaves)
        {
            benchmark::DoNotOptimize(functor);
            if (StructureVersion::Get() != structure || ActivationVersion::Get() != activation)
                std::abort();
            size_t at = hash(leaf);
            while (table[at].object != leaf)
                at = (at + 1) & mask;
            if (functor != own || w.record == nullptr || w.record->m_class != recordClass)
                std::abort();
            reinterpret_cast<Entry>(table[at].entry)(table[at].receiver, w.record);
        }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

BENCHMARK(BM_PointerEnterUpTheHierarchy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PointerEnterLeastKeptWork)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PointerEnterDirectVirtualCalls)->Unit(benchmark::kMicrosecond);
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
