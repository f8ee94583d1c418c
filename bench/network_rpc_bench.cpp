// RPC dispatch: a game object with a network view and a script whose RPC method takes an int, a float, a
// Vector3 and a string. The dispatch runs from the call's parameter stream (as a peer delivers it) through
// the method lookup, the argument decoding by parameter type and the call; the reference calls the same
// method directly through the runtime with the same four values already made, and again with them read
// from the stream and the string made per call.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/BenchMainWithSetup.h"
#include "bench/GameBenchEngine.h"
#include "engine/network/NetworkClasses.h"
#include "engine/network/NetworkManager.h"
#include "engine/network/NetworkScriptRPC.h"
#include "engine/network/StatePacker.h"
#include "engine/objects/AddComponent.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/math/Vector3.h"
#include "engine/scripting/api/platform/Networking.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
namespace TE = TorvoEngine;

struct Mover : TE::MonoBehaviour
{
    static inline int64_t s_Calls = 0;
    static inline float s_Last = 0;
    void Move(int32_t steps, float speed, TE::Vector3 to, rt::String* name)
    {
        ++s_Calls;
        s_Last = static_cast<float>(steps) * speed + to.x + static_cast<float>(name != nullptr);
    }
};

void RegisterBenchScripts()
{
    rt::Image* game = rt::ImageGetOrCreate("Assembly-CSharp.dll");
    rt::ClassBuilder<Mover, TE::MonoBehaviour>(game, "Bench", "Mover")
        .TORVO_RT_METHOD(Mover, Move, rt::MethodAttr::Public, {rt::Attr<TE::RPC>()});
}

void InstallBenchScripts()
{
    rt::RuntimeAddStartupRegistration(&RegisterBenchScripts);
}

struct Setup
{
    Setup()
    {
        RegisterScriptRuntimeModule("network rpc bench scripts", &InstallBenchScripts);
        gamebench::EngineStart start;
        start.registerClasses = &RegisterNetworkClassCallbacks;
        gamebench::StartEngine(start);
    }
};

struct Target
{
    NetworkManager* manager = CreateObjectOfClass<NetworkManager>();
    GameObject* object = nullptr;
    NetworkView* view = nullptr;
    MonoBehaviour* script = nullptr;

    Target()
    {
        SetManagerPtrInContext(kNetworkManager, manager);
        static const char* const kComponents[] = {"Transform", "NetworkView", nullptr};
        object = CreateGameObject("Moved", kComponents);
        view = static_cast<NetworkView*>(object->QueryComponentExactClass(NetworkView::kClassID));
        view->SetViewID(NetworkViewID::Scene(1));
        reinterpret_cast<TE::GameObject*>(Scripting::GetOrCreateScriptingObject(object))->AddComponent<Mover>();
        script = static_cast<MonoBehaviour*>(object->QueryComponentExactClass(MonoBehaviour::kClassID));
    }
    ~Target()
    {
        SetManagerPtrInContext(kNetworkManager, nullptr);
        manager->CleanupBeforeDestroy();
        Object::DeleteInstance(manager);
    }
};

// The call's arguments as a sender packs them: Move(3, 1.5, (1, 2, 3), "runner").
void PackMoveCall(RakNet::BitStream& call)
{
    StatePacker packer(call, false);
    int32_t steps = 3;
    float speed = 1.5f;
    Vector3f to(1, 2, 3);
    packer.SerializeInt(steps);
    packer.SerializeFloat(speed);
    packer.SerializeVector3(to);
    call.EncodeString("runner", 4096);
}

void BM_RPCDispatchToAScriptMethod(benchmark::State& state)
{
    Target target;
    RakNet::BitStream call;
    PackMoveCall(call);
    const int64_t before = Mover::s_Calls;
    for (auto _ : state)
    {
        call.ResetReadPointer();
        benchmark::DoNotOptimize(InvokeRPCOnScripts(*target.object, "Move", call, RakNet::UNASSIGNED_SYSTEM_ADDRESS,
                                                    NetworkViewID::Scene(1), 1000, *target.view));
    }
    if (Mover::s_Calls - before != static_cast<int64_t>(state.iterations()))
        state.SkipWithError("the RPC method did not run once per call");
}
BENCHMARK(BM_RPCDispatchToAScriptMethod);

void BM_DirectInvocationOfTheSameMethod(benchmark::State& state)
{
    Target target;
    const ScriptingMethodPair method = target.script->FindInstanceMethod("Move");
    int32_t steps = 3;
    float speed = 1.5f;
    TE::Vector3 to{1, 2, 3};
    ScriptingStringPtr name = Scripting::StringNew("runner");
    const uint32_t handle = Scripting::GCHandleNew(reinterpret_cast<ScriptingObjectPtr>(name));
    void* arguments[4] = {&steps, &speed, &to, name};
    const int64_t before = Mover::s_Calls;
    for (auto _ : state)
    {
        ScriptingObjectPtr exception = nullptr;
        benchmark::DoNotOptimize(
            Scripting::RuntimeInvoke(method.method, target.script->GetInstance(), arguments, &exception));
    }
    Scripting::GCHandleFree(handle);
    if (Mover::s_Calls - before != static_cast<int64_t>(state.iterations()))
        state.SkipWithError("the method did not run once per call");
}
BENCHMARK(BM_DirectInvocationOfTheSameMethod);

// The least a dispatch must do with the same call: the four values read from the same stream by hand (the
// string with its length), a new script string made for it, and the same direct invocation. The dispatch's
// distance from this row is its own cost (the method lookup, the parameter kinds, the checks).
void BM_DirectInvocationOfTheDecodedCall(benchmark::State& state)
{
    Target target;
    const ScriptingMethodPair method = target.script->FindInstanceMethod("Move");
    RakNet::BitStream call;
    PackMoveCall(call);
    std::string text;
    const int64_t before = Mover::s_Calls;
    for (auto _ : state)
    {
        call.ResetReadPointer();
        int32_t steps = 0;
        float speed = 0;
        TE::Vector3 to{};
        bool ok =
            call.Read(steps) && call.Read(speed) && call.Read(to.x) && call.Read(to.y) && call.Read(to.z);
        ok = call.DecodeString(text, 4096) && ok;
        void* arguments[4] = {&steps, &speed, &to, ok ? Scripting::StringNew(text.c_str()) : nullptr};
        ScriptingObjectPtr exception = nullptr;
        benchmark::DoNotOptimize(
            Scripting::RuntimeInvoke(method.method, target.script->GetInstance(), arguments, &exception));
    }
    if (Mover::s_Calls - before != static_cast<int64_t>(state.iterations()))
        state.SkipWithError("the method did not run once per call");
}
BENCHMARK(BM_DirectInvocationOfTheDecodedCall);
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
