// The game's event bus and singleton accessor against their plain counterparts: EventManager::Send of
// a value event to N listeners against a libsigc++ signal emitting to the same member functions, and
// Singleton<T>::get_Instance on a hit against a static pointer read plus the liveness test.
#include <benchmark/benchmark.h>

#include <sigc++/sigc++.h>

#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "engine/scripting/api/core/EngineApi.h"
#include "game/GameScripts.h"
#include "game/core/EventManager.h"
#include "game/core/Singleton.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
struct Listener : rt::Object
{
    int32_t m_sum;
    // Kept out of line so that both buses pay for a real call to the handler; inlined into one of
    // them, the comparison would be skewed.
    [[gnu::noinline]] void OnCode(ObjectCodeEvent event) { m_sum += event.value; }
};

struct Manager : Singleton<Manager>
{
};

// Handles that keep the listeners and managers alive while only native vectors and locals point at
// them. They are not freed, so objects from repeated runs add up until the process ends.
std::vector<uint32_t> g_handles;

std::vector<Listener*> MakeListeners(int count)
{
    std::vector<Listener*> listeners;
    for (int i = 0; i < count; ++i)
    {
        listeners.push_back(rt::New<Listener>());
        g_handles.push_back(rt::GCHandleNew(listeners.back()));
    }
    return listeners;
}

void BM_EventBusSend(benchmark::State& state)
{
    std::vector<Listener*> listeners = MakeListeners(static_cast<int>(state.range(0)));
    for (Listener* l : listeners)
        EventManager::AddListener<ObjectCodeEvent>(
            EventManager::Handler<ObjectCodeEvent, &Listener::OnCode>(l));
    ObjectCodeEvent event{1, 1};
    for (auto _ : state)
    {
        EventManager::Send<ObjectCodeEvent>(event);
        benchmark::ClobberMemory();
    }
    // The handler is static and outlives this call. Left in place, the run with 8 listeners would
    // also send to the one from the run before, 9 calls in all.
    EventManager::ListenerHolder<ObjectCodeEvent>::m_handler = nullptr;
}
BENCHMARK(BM_EventBusSend)->Arg(1)->Arg(8)->Arg(64);

void BM_SigcEmit(benchmark::State& state)
{
    std::vector<Listener*> listeners = MakeListeners(static_cast<int>(state.range(0)));
    // A local signal takes its connections with it on return, so no reset is needed here.
    sigc::signal<void(ObjectCodeEvent)> signal;
    for (Listener* l : listeners)
        signal.connect(sigc::mem_fun(*l, &Listener::OnCode));
    ObjectCodeEvent event{1, 1};
    for (auto _ : state)
    {
        signal.emit(event);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SigcEmit)->Arg(1)->Arg(8)->Arg(64);

// Only its address is used, as a non-null native pointer.
int g_native = 0; // stands for the engine object behind the manager

void BM_SingletonInstanceHit(benchmark::State& state)
{
    Manager* manager = rt::New<Manager>();
    g_handles.push_back(rt::GCHandleNew(manager));
    manager->m_NativePtr = &g_native;
    // Set by hand before the loop, so the timed calls find an instance already there.
    Manager::s_instance = manager;
    for (auto _ : state)
        benchmark::DoNotOptimize(Manager::get_Instance());
}
BENCHMARK(BM_SingletonInstanceHit);

// The pointer itself is volatile, not the Manager: each iteration must load it again, where a
// plain static could be read once ahead of the loop.
Manager* volatile g_plain = nullptr;

void BM_StaticPointerWithLivenessTest(benchmark::State& state)
{
    Manager* manager = rt::New<Manager>();
    g_handles.push_back(rt::GCHandleNew(manager));
    manager->m_NativePtr = &g_native;
    g_plain = manager;
    for (auto _ : state)
    {
        Manager* m = g_plain;
        benchmark::DoNotOptimize(m != nullptr && m->m_NativePtr != nullptr ? m : nullptr);
    }
}
BENCHMARK(BM_StaticPointerWithLivenessTest);

struct Setup
{
    Setup()
    {
        TorvoEngine::InstallEngineScriptingApi();
        game::InstallGameScripts();
        rt::RuntimeInit();
        rt::Image* image = rt::ImageGetOrCreate("Bench.dll");
        rt::ClassBuilder<Listener>(image, "Bench", "Listener")
            .TORVO_RT_FIELD(Listener, m_sum)
            .TORVO_RT_METHOD(Listener, OnCode);
        // The base is a class of its own for each T, so it is requested before Manager, which
        // names it as parent.
        rt::ClassOf<Singleton<Manager>>();
        rt::ClassBuilder<Manager, Singleton<Manager>>(image, "Bench", "Manager");
    }
};
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
