// Script RPCs between two managers on 127.0.0.1: the arguments decoded by the script method's parameter types,
// the choice among the scripts of the target object, the relay of a call for one player, and hostile calls,
// each of which logs one line and runs nothing. The script runtime is started as the player starts it, with
// this program's test scripts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/utilities/Format.h"
#include "engine/network/MasterServerInterface.h"
#include "engine/network/NetworkClasses.h"
#include "engine/network/NetworkManager.h"
#include "engine/network/StatePacker.h"
#include "engine/network/tests/support/TwoManagers.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/InputManager.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/player/startup/tests/ScriptRuntimeTestStartup.h"
#include "engine/scripting/LazyScriptCache.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/TextAsset.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/math/Vector3.h"
#include "engine/scripting/api/platform/Networking.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Coroutine.h"
#include "tools/netservers/NetServers.h"
#include "platform/appkit/testing/TestGroups.h"

namespace rpctest
{
namespace TE = TorvoEngine;

// What the scripts ran, one text per call.
std::vector<std::string> g_Calls;

// A null string is written as "null", so a record shows that an argument was missing and no null
// pointer is read.
std::string Text(rt::String* text)
{
    return text != nullptr ? rt::StringToUtf8(text) : std::string("null");
}

// Stands on the client's target object. Each method appends one text to g_Calls and the tests
// compare the whole list, so the exact wording and spacing below are part of their expectations.
struct RpcTarget : TE::MonoBehaviour
{
    // Takes one parameter of each kind the tests pack, in the order they pack them. A sender
    // writes seven arguments; the eighth, info, is filled on the receiving side from the call's
    // sender, time stamp and view.
    void Values(bool flag, int32_t number, float ratio, rt::String* text, TE::Vector3 at, TE::Quaternion turn,
                rt::Array<int32_t>* list, TE::NetworkMessageInfo info)
    {
        std::string numbers;
        // A null list prints as [] just like an empty one. {4, 5, 6} becomes "4 5 6", with no
        // space before the first number.
        for (int32_t i = 0; list != nullptr && i < list->Length(); ++i)
            numbers += Format("%s%d", i == 0 ? "" : " ", (*list)[i]);
        // The time is printed in seconds with three decimals, so a stamp of 123456 ms reads
        // 123.456. The view prints as its two ID words: the fixture's view is 7/1.
        g_Calls.push_back(Format("Values %d %d %g %s (%g %g %g) (%g %g %g %g) [%s] from %d at %.3f view %d/%d",
                                 flag ? 1 : 0, number, ratio, Text(text).c_str(), at.x, at.y, at.z, turn.x, turn.y,
                                 turn.z, turn.w, numbers.c_str(), info.sender.index, info.timestamp,
                                 info.viewId.word1, info.viewId.word2));
    }
    void Number(int32_t number) { g_Calls.push_back(Format("Target.Number %d", number)); }
    void Strings(rt::Array<rt::String*>* texts) { g_Calls.push_back(Format("Strings %d", texts->Length())); }
    // Registered below without the RPC attribute. If a call ran it in spite of that, the text in
    // g_Calls would give it away.
    void Quiet(int32_t) { g_Calls.push_back("Quiet"); }
    // Its body runs only when the iterator is stepped: the first step shows it became a coroutine.
    rt::Iterator Later(int32_t number)
    {
        // A coroutine body runs up to its co_yield on the first step, so this text appears alone.
        // The text after the yield needs a second step.
        g_Calls.push_back(Format("Later %d begins", number));
        co_yield nullptr;
        g_Calls.push_back("Later resumes");
    }
};

// A second script with the same RPC method.
struct RpcSecond : TE::MonoBehaviour
{
    // The same signature as RpcTarget::Number but another prefix, so the record tells which script
    // the dispatch chose, or on which peer the call ran.
    void Number(int32_t number) { g_Calls.push_back(Format("Second.Number %d", number)); }
};

// The same method name with a parameter an RPC cannot fill.
struct RpcWrongParameters : TE::MonoBehaviour
{
    // The tests send an int32 under this name, which cannot fill an array of strings. The body
    // must not run: the dispatch reports the mismatch and goes on to the next script.
    void Number(rt::Array<rt::String*>*) { g_Calls.push_back("WrongParameters.Number"); }
};

// Makes "Quiet" and "Elsewhere" RPC names without being on the target object.
struct RpcDecoy : TE::MonoBehaviour
{
    // Has the RPC attribute here and lacks it on RpcTarget, so the name is a known RPC while the
    // target's own method still may not be called.
    void Quiet(int32_t) { g_Calls.push_back("Decoy.Quiet"); }
    void Elsewhere() { g_Calls.push_back("Decoy.Elsewhere"); }
};

// Told of their network instantiation, with the call's sender and time.
struct RpcSpawnedTop : TE::MonoBehaviour
{
    // The time is taken from the call's stamp: 4250 ms prints as 4.250. Tests that use the real
    // clock compare only the text up to "at".
    void OnNetworkInstantiate(TE::NetworkMessageInfo info)
    {
        g_Calls.push_back(Format("Top from %d at %.3f", info.sender.index, info.timestamp));
    }
};
struct RpcSpawnedChild : TE::MonoBehaviour
{
    void OnNetworkInstantiate(TE::NetworkMessageInfo info)
    {
        g_Calls.push_back(Format("Child from %d at %.3f", info.sender.index, info.timestamp));
    }
};

// Runs the collector and makes garbage of the same sizes before it looks at the strings and the array the
// call made: a value the dispatch left unreachable would be reused by then. One method has a short parameter
// list, one a list longer than is passed inline.
struct RpcCollecting : TE::MonoBehaviour
{
    // Not registered with the runtime: only the two methods below call it.
    static void Churn()
    {
        // The collection has to come first. The allocations that follow can then take the memory
        // of any argument that was freed, and a stale pointer would read "overwritten" or zeros.
        rt::CollectGarbage();
        for (int i = 0; i < 2000; ++i)
        {
            rt::StringNew("overwritten");
            // Three elements, the length of the arrays the tests send, so these arrays compete for
            // the same blocks.
            rt::ArrayNew(rt::ClassOf<int32_t>(), 3);
        }
    }
    void Short(rt::String* first, rt::Array<int32_t>* list)
    {
        Churn();
        // Reads elements 0 to 2 without looking at the length, so a call to this method must carry
        // at least three.
        g_Calls.push_back(Format("Short %s [%d %d %d]", Text(first).c_str(), (*list)[0], (*list)[1], (*list)[2]));
    }
    // Ten parameters with references at the front, near the end and at the very end, so a value
    // lost anywhere in the longer list shows.
    void Long(rt::String* first, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g,
              rt::Array<int32_t>* list, rt::String* last)
    {
        Churn();
        // The seven ints are folded into one sum: 1 to 7 give 28, and a missing or doubled one
        // changes it.
        g_Calls.push_back(Format("Long %s %d [%d %d %d] %s", Text(first).c_str(), a + b + c + d + e + f + g,
                                 (*list)[0], (*list)[1], (*list)[2], Text(last).c_str()));
    }
};

// Packs and unpacks its own state: a counter and a place.
struct RpcStatefulScript : TE::MonoBehaviour
{
    // Both fields are registered with the class builder below. The test sets them on the server's
    // instance and waits for them to appear on the client's.
    int32_t m_Count;
    TE::Vector3 m_At;
    // The counters and the kept stream are shared by all instances. Sender and receiver live in
    // one process, so they count the calls of both sides together.
    static inline int32_t s_Reads = 0;
    static inline int32_t s_Writes = 0;
    // Holds the stream of the latest call, whichever instance it was made on. The test uses it
    // after that call has ended.
    static inline TE::BitStream* s_Kept = nullptr;
    void OnSerializeNetworkView(TE::BitStream* stream, TE::NetworkMessageInfo)
    {
        s_Kept = stream;
        // One method serves both directions, and the stream says which one this call is.
        ++(stream->get_isReading() ? s_Reads : s_Writes);
        // The same two calls write on the sender and read on the receiver, so their order is the
        // data layout: first the count, then the place. A field added here is added to both sides
        // at once.
        stream->Serializei(m_Count);
        stream->Serializev(m_At, 0.00001f);
    }
};

// Describes the test scripts to the runtime. The dispatch finds methods by these entries, so a new
// script method that a call should reach needs a line here with Attr<TE::RPC>().
void RegisterTestScripts()
{
    using namespace rt;
    Image* game = ImageGetOrCreate("Assembly-CSharp.dll");
    const uint32_t P = MethodAttr::Public;
    // Quiet is the one method here listed without the attribute, and
    // HostileCallsLogOneLineAndRunNothing depends on that.
    ClassBuilder<RpcTarget, TE::MonoBehaviour>(game, "Game", "RpcTarget")
        .TORVO_RT_METHOD(RpcTarget, Values, P, {Attr<TE::RPC>()})
        .TORVO_RT_METHOD(RpcTarget, Number, P, {Attr<TE::RPC>()})
        .TORVO_RT_METHOD(RpcTarget, Strings, P, {Attr<TE::RPC>()})
        .TORVO_RT_METHOD(RpcTarget, Quiet)
        .TORVO_RT_METHOD(RpcTarget, Later, P, {Attr<TE::RPC>()});
    ClassBuilder<RpcSecond, TE::MonoBehaviour>(game, "Game", "RpcSecond")
        .TORVO_RT_METHOD(RpcSecond, Number, P, {Attr<TE::RPC>()});
    ClassBuilder<RpcWrongParameters, TE::MonoBehaviour>(game, "Game", "RpcWrongParameters")
        .TORVO_RT_METHOD(RpcWrongParameters, Number, P, {Attr<TE::RPC>()});
    // Listed without the RPC attribute: it is run when an object is instantiated over the network,
    // not by a call that names it.
    ClassBuilder<RpcSpawnedTop, TE::MonoBehaviour>(game, "Game", "RpcSpawnedTop")
        .TORVO_RT_METHOD(RpcSpawnedTop, OnNetworkInstantiate);
    ClassBuilder<RpcSpawnedChild, TE::MonoBehaviour>(game, "Game", "RpcSpawnedChild")
        .TORVO_RT_METHOD(RpcSpawnedChild, OnNetworkInstantiate);
    ClassBuilder<RpcStatefulScript, TE::MonoBehaviour>(game, "Game", "RpcStatefulScript")
        .TORVO_RT_FIELD(RpcStatefulScript, m_Count)
        .TORVO_RT_FIELD(RpcStatefulScript, m_At)
        .TORVO_RT_METHOD(RpcStatefulScript, OnSerializeNetworkView);
    ClassBuilder<RpcCollecting, TE::MonoBehaviour>(game, "Game", "RpcCollecting")
        .TORVO_RT_METHOD(RpcCollecting, Short, P, {Attr<TE::RPC>()})
        .TORVO_RT_METHOD(RpcCollecting, Long, P, {Attr<TE::RPC>()});
    // Both methods carry the attribute, so "Quiet" and "Elsewhere" are RPC names even though the
    // target object offers neither as an RPC.
    ClassBuilder<RpcDecoy, TE::MonoBehaviour>(game, "Game", "RpcDecoy")
        .TORVO_RT_METHOD(RpcDecoy, Quiet, P, {Attr<TE::RPC>()})
        .TORVO_RT_METHOD(RpcDecoy, Elsewhere, P, {Attr<TE::RPC>()});
}

// Registration takes three steps: the group preparation names the module, the module's install
// function hands over RegisterTestScripts, and the runtime runs that as it starts. The classes are
// thus built during the start and not when this function runs.
void InstallTestScripts()
{
    rt::RuntimeAddStartupRegistration(&RegisterTestScripts);
}
// The test scripts join the runtime start of this group's processes as a program's own script module.
void RegisterTestScriptModule()
{
    RegisterScriptRuntimeModule("network rpc test scripts", &InstallTestScripts);
}
TORVO_TEST_GROUP_PREPARATION(RegisterTestScriptModule);
} // namespace rpctest

namespace
{
namespace TE = TorvoEngine;
using rpctest::g_Calls;

// Registers the engine classes the tests need. They create Transform, NetworkView and script
// components by class, and the script runtime and the managers bring in the rest.
void RegisterClasses()
{
    RegisterTransformClassCallbacks();
    RegisterBehaviourClassCallbacks();
    RegisterGameManagerClassCallbacks();
    RegisterDelayedCallManagerClassCallbacks();
    RegisterTagManagerClassCallbacks();
    RegisterMonoBehaviourClassCallbacks();
    RegisterTextAssetClassCallbacks();
    RegisterMonoScriptClassCallbacks();
    RegisterMonoManagerClassCallbacks();
    RegisterTimeManagerClassCallbacks();
    RegisterInputManagerClassCallbacks();
    RegisterNetworkClassCallbacks();
}
} // namespace

// Describes how this test program starts and stops the engine: the script cache is registered
// before the start, the script runtime comes up after it and goes down again before the engine
// stops.
TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.beforeStart = [] { RegisterLazyScriptCache(); };
    startup.registerClasses = &RegisterClasses;
    startup.batchDelete = true;
    // The result of the start is passed on to the startup code, so it has to stay the lambda's
    // return value.
    startup.afterStart = [] { return script_test::StartScriptRuntimeWithManagers(); };
    startup.beforeStop = [] { script_test::StopScriptRuntimeWithManagers(); };
    return startup;
}

namespace
{
// A script RPC's parameters as a sender writes them: view ID, 3 mode bits, then the arguments.
struct RPCWriter
{
    // The packer writes into the stream of the object it was made in, so the stream is declared
    // first and a writer should be used in place, not copied. The methods return a reference so
    // that calls can be chained without a copy.
    RakNet::BitStream stream;
    StatePacker packer{stream, false};

    RPCWriter(const NetworkViewID& viewID, unsigned char mode)
    {
        viewID.Pack(stream);
        // Writes the three low bits, so a mode from 0 to 7 fits. What follows is not aligned to a
        // byte; reader and writer both go on from the fourth bit.
        stream.WriteBits(&mode, 3);
    }
    RPCWriter& Bool(bool value)
    {
        packer.SerializeBool(value);
        return *this;
    }
    RPCWriter& Int(int32_t value)
    {
        packer.SerializeInt(value);
        return *this;
    }
    RPCWriter& Float(float value)
    {
        packer.SerializeFloat(value);
        return *this;
    }
    RPCWriter& String(const std::string& text)
    {
        // Goes to the stream directly and not through the packer. Both append at the same
        // position, so the order of the chained calls is still the order of the arguments in the
        // message.
        stream.EncodeString(text, 4096);
        return *this;
    }
    RPCWriter& Vector(Vector3f value)
    {
        packer.SerializeVector3(value);
        return *this;
    }
    RPCWriter& Rotation(Quaternionf value)
    {
        packer.SerializeQuaternion(value);
        return *this;
    }
    // An int32 array: the count the sender claims, then the elements it really sends.
    RPCWriter& Ints(int32_t claimed, const std::vector<int32_t>& values)
    {
        // The count is independent of the data. Ints(1 << 28, {1}) claims 268435456 elements and
        // sends four bytes; Ints(3, {4, 5, 6}) is an honest array.
        packer.SerializeInt(claimed);
        // The packer works on a mutable buffer since it can read as well as write, so the const
        // input is copied first.
        std::vector<int32_t> copy = values;
        packer.SerializeBytes(reinterpret_cast<char*>(copy.data()), static_cast<int32_t>(copy.size() * 4));
        return *this;
    }
};

// Starts a server and a client that are connected to each other, and one target object whose view
// is registered with the client only. A call from the server therefore runs on the client, and the
// server itself cannot resolve the view ID. Tests add the scripts they need to the target.
class NetworkScriptRPCTest : public networktest::TwoManagersTest
{
protected:
    void SetUp() override
    {
        TwoManagersTest::SetUp();
        // The list is global and outlives a test, so the texts of the previous one are dropped
        // here.
        g_Calls.clear();

        // Port 0 lets the system pick a free port, which the client then reads from GetPort().
        ASSERT_TRUE(server->StartServer(4, 0));
        ASSERT_TRUE(client->Connect("127.0.0.1", static_cast<uint16_t>(server->GetPort())));
        // Both sides must know of the connection: Call() reads the server's player list at index
        // 0, which is empty until the client has been accepted.
        ASSERT_TRUE(Pump([&] { return client->IsClient() && server->GetConnectionCount() == 1; }));

        // A null pointer ends the list of component names.
        static const char* const kComponents[] = {"Transform", "NetworkView", nullptr};
        target = CreateGameObject("Target", kComponents);
        view = static_cast<NetworkView*>(target->QueryComponentExactClass(NetworkView::kClassID));
        // No state is sent for this view by default; the test about state changes this to
        // kReliableDeltaCompressed.
        view->SetStateSynchronization(0);
        // Registered with the client before it gets its ID. The relay test relies on the server
        // having no view with this ID.
        client->RegisterView(*view);
        view->AddToManager();
        view->SetViewID(kView);
        // A separate object whose view gets no ID from the fixture. It only has to exist, so that
        // its script's method names are known while its methods are out of reach for a call to the
        // target.
        decoy = CreateGameObject("Decoy", kComponents);
        AddScript<rpctest::RpcDecoy>(decoy);
    }
    void TearDown() override
    {
        // The objects go first, while the client with which the target's view is registered still
        // exists.
        DestroyObject(decoy);
        DestroyObject(target);
        TwoManagersTest::TearDown();
    }
    // Adds the script through the object's script wrapper, as a script's own AddComponent would.
    // The order of these calls matters: the dispatch tries the scripts of an object in the order
    // they were added.
    template <class T> static void AddScript(GameObject* object)
    {
        reinterpret_cast<TE::GameObject*>(Scripting::GetOrCreateScriptingObject(object))->AddComponent<T>();
    }
    // Sends the call from `from` to the other peer, then a marker call behind it on the same ordered channel,
    // and runs both peers until the marker arrived: the call has been handled by then.
    void Call(NetworkManager* from, const char* name, const RPCWriter& call, RakNet::Time stamp)
    {
        // A failed assertion in here returns from this function only, not from the test that
        // called it; the test goes on and is still marked as failed.
        NetworkManager* to = from == server ? client : server;
        // With a single client, the server's player 0 in the list is that client. The client's
        // only partner is its server.
        const RakNet::SystemAddress address =
            from == server ? server->GetPlayerList()[0].address : client->GetServerAddress();
        // Sent on ordering channel 0 like the marker below. On another channel, or without
        // ordering, the marker could overtake the call and the test would look at the result too
        // early.
        ASSERT_TRUE(from->GetPeer()->RPC(name, &call.stream, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                                         address, false, &stamp, RakNet::UNASSIGNED_NETWORK_ID, nullptr));
        // The receiver must know the marker before the pump below delivers it.
        to->RegisterRPC("Marker", &CountMarker);
        RakNet::BitStream marker;
        ASSERT_TRUE(from->GetPeer()->RPC("Marker", &marker, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                                         address, false, &stamp, RakNet::UNASSIGNED_NETWORK_ID, nullptr));
        // The counter runs on through all tests of the process, so the wait is for one more than
        // its present value and not for a fixed number.
        const int expected = s_Markers + 1;
        ASSERT_TRUE(Pump([&] { return s_Markers >= expected; }));
    }
    void ServerCalls(const char* name, const RPCWriter& call) { Call(server, name, call, RakNet::GetTime()); }
    // Static because RakNet takes a plain function pointer; the counter is static for the same
    // reason.
    static void CountMarker(RakNet::RPCParameters*) { ++s_Markers; }

    static inline int s_Markers = 0;
    // Scene view 7 with level prefix 0. Scripts name the same view as TE::NetworkViewID{0, 7, 1}.
    static constexpr NetworkViewID kView = {0, 7, NetworkViewID::kScene};
    GameObject* target = nullptr;
    GameObject* decoy = nullptr;
    NetworkView* view = nullptr;
};
} // namespace

TEST_F(NetworkScriptRPCTest, EveryArgumentTypeArrivesWithTheCallsMessageInfo)
{
    AddScript<rpctest::RpcTarget>(target);
    RPCWriter call(kView, 1);
    // The chain must follow the parameter order of RpcTarget::Values: the message holds the bare
    // values, and the receiver decodes them by the method's parameter types.
    call.Bool(true).Int(-42).Float(2.5f).String("hello").Vector({1, 2, 3}).Rotation({0, 0, 0.5f, 1}).Ints(3, {4, 5, 6});
    // A fixed stamp in place of the current time makes the expected text exact: 123456 ms arrives
    // as 123.456. The sender reads as 0, the server's player number.
    Call(server, "Values", call, 123456);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{
                           "Values 1 -42 2.5 hello (1 2 3) (0 0 0.5 1) [4 5 6] from 0 at 123.456 view 7/1"}));
}

TEST_F(NetworkScriptRPCTest, TheFirstScriptWhoseParametersMatchRunsTheCall)
{
    AddScript<rpctest::RpcTarget>(target);
    AddScript<rpctest::RpcSecond>(target);
    RPCWriter first(kView, 1);
    first.Int(5);
    // Both scripts have a matching Number, and only the one added first may run: a second text in
    // the list would mean the call ran twice.
    Call(server, "Number", first, RakNet::GetTime());
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Target.Number 5"}));

    // Parameters the first script's method cannot take: its error, then the next script runs the call.
    static const char* const kComponents[] = {"Transform", "NetworkView", nullptr};
    GameObject* skewed = CreateGameObject("Skewed", kComponents);
    NetworkView* skewedView = static_cast<NetworkView*>(skewed->QueryComponentExactClass(NetworkView::kClassID));
    skewedView->SetStateSynchronization(0);
    // The same steps as for the fixture's target, with view ID 8, so the call reaches this object
    // and not the target.
    client->RegisterView(*skewedView);
    skewedView->AddToManager();
    skewedView->SetViewID(NetworkViewID::Scene(8));
    // The script that cannot take an int comes first. In the other order RpcSecond would run the
    // call at once and the error would never be logged.
    AddScript<rpctest::RpcWrongParameters>(skewed);
    AddScript<rpctest::RpcSecond>(skewed);
    g_Calls.clear();
    objects_test::LogCapture log;
    RPCWriter second(NetworkViewID::Scene(8), 1);
    second.Int(6);
    Call(server, "Number", second, RakNet::GetTime());
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Second.Number 6"}));
    // The message names the script that refused, and it is counted to be sure the mismatch is
    // reported once even though the call then succeeds elsewhere.
    EXPECT_EQ(log.Count("Failed to invoke arriving RPC method because the parameters didn't match the function "
                        "declaration. 'Number' of 'RpcWrongParameters'."),
              1u);
    DestroyObject(skewed);
}

TEST_F(NetworkScriptRPCTest, HostileCallsLogOneLineAndRunNothing)
{
    AddScript<rpctest::RpcTarget>(target);
    // One refused call: the name for the trace, the RPC to send, its contents and a part of the
    // line the receiver must log.
    struct Case
    {
        const char* what;
        const char* name;
        RPCWriter call;
        const char* line;
    };
    Case cases[] = {
        {"a lying array count", "Values", RPCWriter(kView, 1), "'Values' of 'RpcTarget'."},
        {"a negative array count", "Values", RPCWriter(kView, 1), "'Values' of 'RpcTarget'."},
        {"an array of strings against int[]", "Strings", RPCWriter(kView, 1), "'Strings' of 'RpcTarget'."},
        {"an unknown method", "Elsewhere", RPCWriter(kView, 1),
         "RPC call failed because the function 'Elsewhere' does not exist in any script attached to'Target'"},
        {"a method without the RPC attribute", "Quiet", RPCWriter(kView, 1),
         "RPC call failed because the function 'Quiet' in 'RpcTarget' does not have the RPC attribute. You need to "
         "add the RPC attribute in front of the function declaration"},
        {"an unknown view", "Number", RPCWriter(NetworkViewID::Scene(99), 1),
         "Could't invoke RPC function 'Number' because the networkView 'SceneID: 99 Level Prefix: 0' doesn't "
         "exist"},
        {"a call that ends inside its mode", "Number", RPCWriter(kView, 1), "it ends before its call mode"},
    };
    // The arguments are appended after the table is built. The chained methods return a reference,
    // and using one as an initializer would copy the writer. This count claims 268435456 elements,
    // about 1 GB of data, with four bytes behind it; the call must be refused by what is really
    // there.
    cases[0].call.Bool(true).Int(1).Float(1).String("x").Vector({0, 0, 0}).Rotation({0, 0, 0, 1}).Ints(1 << 28, {1});
    // All arguments before the array are well formed in both cases, so the count alone is the
    // reason for the refusal.
    cases[1].call.Bool(true).Int(1).Float(1).String("x").Vector({0, 0, 0}).Rotation({0, 0, 0, 1}).Ints(-1, {});
    // An int[] of one element read as string[]: a count and four bytes.
    cases[2].call.Ints(1, {0x41424344});
    // This call and the next carry a proper int, so only the missing attribute and the unknown
    // view can stop them. Case 3 needs no argument: Elsewhere takes none.
    cases[4].call.Int(1);
    cases[5].call.Int(1);
    // Drops what the constructor wrote and packs the view ID again, followed by one bit where the
    // mode needs three.
    cases[6].call.stream.Reset();
    kView.Pack(cases[6].call.stream);
    cases[6].call.stream.Write1();
    // By reference, so that each writer is sent from where it was built.
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        objects_test::LogCapture log;
        // When this returns, the marker behind the call has arrived as well. The log is then
        // complete, and the refused call has not cost the client its connection.
        Call(server, c.name, c.call, RakNet::GetTime());
        // Exactly one: a missing line would hide the refusal, and a repeated one would let a
        // sender flood the log.
        EXPECT_EQ(log.Count(c.line), 1u);
        EXPECT_TRUE(g_Calls.empty());
    }
}

TEST_F(NetworkScriptRPCTest, TheStringsAndArraysACallMadeOutliveACollectionInTheMethod)
{
    AddScript<rpctest::RpcCollecting>(target);
    RPCWriter shortCall(kView, 1);
    // Both kinds of object the dispatch allocates, a string and an array, are in the call.
    // RpcCollecting collects before it reads them.
    shortCall.String("kept").Ints(3, {1, 2, 3});
    Call(server, "Short", shortCall, RakNet::GetTime());
    RPCWriter longCall(kView, 1);
    // The ints 1 to 7 sum to 28. The last string comes after the array, so it has to survive the
    // collection from the far end of the list.
    longCall.String("first").Int(1).Int(2).Int(3).Int(4).Int(5).Int(6).Int(7).Ints(3, {7, 8, 9}).String("last");
    Call(server, "Long", longCall, RakNet::GetTime());
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Short kept [1 2 3]", "Long first 28 [7 8 9] last"}));
}

TEST_F(NetworkScriptRPCTest, ACallForOnePlayerIsRelayedByTheServerWithoutRunningThere)
{
    AddScript<rpctest::RpcTarget>(target);
    // The client addresses itself (player 1) through the server, as mode 3 with a target.
    RPCWriter call(kView, 3);
    // After the mode come one set bit and the player number as an int32, and only then the
    // method's own arguments.
    call.stream.Write1();
    call.stream.Write(int32_t(1));
    call.Int(9);
    objects_test::LogCapture log;
    // This waits for the marker on the server only. The relayed call still has to travel back to
    // the client, which the next pump waits for.
    Call(client, "Number", call, RakNet::GetTime());
    ASSERT_TRUE(Pump([] { return !g_Calls.empty(); }));
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Target.Number 9"}));
    // The server has no such view: had it run the call, it would have said so.
    EXPECT_EQ(log.Count("Could't invoke RPC function"), 0u);
}

TEST_F(NetworkScriptRPCTest, ScriptsFindAViewByItsIdentifier)
{
    // The static script functions work on the manager in this context. It is the client here since
    // only the client has the view.
    SetManagerPtrInContext(kNetworkManager, client);
    const TE::NetworkViewID known{0, 7, 1};
    EXPECT_EQ(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(TE::NetworkView::Find(known))),
              view);
    objects_test::LogCapture log;
    // An unknown ID gives null and a warning, not an exception.
    EXPECT_EQ(TE::NetworkView::Find(TE::NetworkViewID{0, 12, 1}), nullptr);
    EXPECT_EQ(log.Count("View ID SceneID: 12 Level Prefix: 0 not found during lookup. Strange behaviour may occur"), 1u);
}

TEST_F(NetworkScriptRPCTest, TheScriptsOfANetworkInstantiatedObjectHearOfItDepthFirst)
{
    static const char* const kComponents[] = {"Transform", "NetworkView", nullptr};
    GameObject* prefab = CreateGameObject("Prefab", kComponents);
    GameObject* child = CreateGameObject("Child", kComponents);
    child->GetTransform()->SetParent(prefab->GetTransform());
    // The child gets its script before the parent does, so the expected order, top first, comes
    // from the hierarchy and not from the order in which the scripts were added.
    AddScript<rpctest::RpcSpawnedChild>(child);
    AddComponent(*child, MonoBehaviour::kClassID); // a script component whose script is missing
    AddScript<rpctest::RpcSpawnedTop>(prefab);
    const NetworkPrefabGUID guid{{1, 2, 3, 4}};
    // Only the client needs the prefab: the call is handed to it directly below and does not cross
    // the network.
    client->m_AssetToPrefab[guid] = prefab;

    // Two view IDs, one for the view on the top object and one for the view on its child.
    const RakNet::BitStream call = networktest::InstantiateCall(
        0, guid, 255, 2, {NetworkViewID::Allocated(60), NetworkViewID::Allocated(61)});
    objects_test::LogCapture log;
    // Reading consumes the stream, so the handler gets a copy.
    RakNet::BitStream parameters = call;
    // 4250 ms is the call's time, which both scripts must report as 4.250. The server's address
    // makes the sender player 0.
    Object* clone = client->NetworkInstantiateImpl(parameters, client->GetServerAddress(), 4250);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Top from 0 at 4.250", "Child from 0 at 4.250"}));
    // The empty script component is reported once and does not keep the script next to it from
    // being told.
    EXPECT_EQ(log.Count("has a missing script component attached"), 1u);
    DestroyObject(static_cast<GameObject*>(clone));
    DestroyObject(prefab);
}

// Scripts instantiate a registered prefab over the network and destroy it again: the server's clone and
// the client's copy carry the same view IDs, the server's, and the client's own instantiate takes IDs of
// its own batches; each side's scripts hear of the instantiation with the sender. A destroy by view ID
// (the client's, of its own object) or by game object (the server's) takes both copies.
TEST_F(NetworkScriptRPCTest, ScriptsInstantiateAPrefabOnEveryPeerAndDestroyItAgain)
{
    static const char* const kComponents[] = {"Transform", "NetworkView", nullptr};
    GameObject* prefab = CreateGameObject("Spawned", kComponents);
    GameObject* child = CreateGameObject("Spawned Child", kComponents);
    child->GetTransform()->SetParent(prefab->GetTransform());
    AddScript<rpctest::RpcSpawnedTop>(prefab);
    const NetworkPrefabGUID guid{{9, 8, 7, 6}};
    // Both managers live in one process and map the GUID to the same prefab object; each makes its
    // own clone of it.
    server->m_AssetToPrefab[guid] = prefab;
    client->m_AssetToPrefab[guid] = prefab;
    // These two convert between an engine object and the wrapper a script holds, since the test
    // calls the script functions but checks the engine side.
    auto script = [](Object* object)
    { return reinterpret_cast<TE::Object*>(Scripting::GetOrCreateScriptingObject(object)); };
    auto native = [](TE::Object* made)
    {
        return static_cast<GameObject*>(
            Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(made)));
    };
    // The IDs of the top object and of its first child, in that order. The object must have a
    // child, and both need a NetworkView.
    auto idsOf = [](GameObject& top)
    {
        std::vector<NetworkViewID> ids;
        ids.push_back(static_cast<NetworkView*>(top.QueryComponentExactClass(NetworkView::kClassID))->GetViewID());
        GameObject& below = top.GetTransform()->GetChild(0).GetGameObject();
        ids.push_back(static_cast<NetworkView*>(below.QueryComponentExactClass(NetworkView::kClassID))->GetViewID());
        return ids;
    };
    const TE::Vector3 where{1, 2, 3};
    const TE::Quaternion turn{0, 0, 0, 1};

    objects_test::LogCapture log;
    // Switching this context is how one process plays the scripts of both peers: every Network
    // call below acts for the manager set last.
    SetManagerPtrInContext(kNetworkManager, server);
    // It has the same components as the prefab but no GUID in the server's table, so there is
    // nothing a remote peer could find it by.
    GameObject* stranger = CreateGameObject("Stranger", kComponents);
    EXPECT_EQ(TE::Network::Instantiate(script(stranger), where, turn, 0), nullptr);
    EXPECT_EQ(log.Count("Network.Instantiate of 'Stranger' failed: it is not one of the network's prefabs"), 1u);
    DestroyObject(stranger);

    // The server's instantiate: here at once, on the client when its call arrives.
    g_Calls.clear();
    GameObject* serverMade = native(TE::Network::Instantiate(script(prefab), where, turn, 0));
    ASSERT_NE(serverMade, nullptr);
    const std::vector<NetworkViewID> serverIDs = idsOf(*serverMade);
    EXPECT_NE(serverIDs[0], serverIDs[1]);
    for (const NetworkViewID& id : serverIDs)
    {
        EXPECT_FALSE(id.IsScene());
        EXPECT_NE(id, NetworkViewID::GetUnassigned());
        // The owner is derived from the ID: the server hands out its own IDs as player 0.
        EXPECT_EQ(server->GetViewIDOwner(id), 0);
    }
    // One text before any pumping: the local clone is made and told inside the call, without
    // waiting for the network.
    ASSERT_EQ(g_Calls.size(), 1u);
    // rfind with position 0 tests for a prefix. The time behind it comes from the real clock and
    // is not compared.
    EXPECT_EQ(g_Calls[0].rfind("Top from 0 at", 0), 0u) << g_Calls[0];
    ASSERT_TRUE(Pump([] { return g_Calls.size() == 2; }));
    EXPECT_EQ(g_Calls[1].rfind("Top from 0 at", 0), 0u) << g_Calls[1];
    NetworkView* copy = client->ViewIDToNetworkView(serverIDs[0]);
    ASSERT_NE(copy, nullptr);
    GameObject* clientCopy = copy->GetGameObjectPtr();
    // The same ID leads to a different object on each side, so the client made a copy and did not
    // find the server's clone.
    EXPECT_NE(clientCopy, serverMade);
    EXPECT_EQ(idsOf(*clientCopy), serverIDs);
    EXPECT_EQ(clientCopy->GetTransform()->GetPosition(), Vector3f(1, 2, 3));

    // The client's instantiate: IDs of its own batches, heard on the server from player 1.
    SetManagerPtrInContext(kNetworkManager, client);
    GameObject* clientMade = native(TE::Network::Instantiate(script(prefab), where, turn, 0));
    ASSERT_NE(clientMade, nullptr);
    const std::vector<NetworkViewID> clientIDs = idsOf(*clientMade);
    for (const NetworkViewID& id : clientIDs)
    {
        // The client owns these IDs, although the server made neither object's choice of them; its
        // copy just takes them over.
        EXPECT_TRUE(client->IsMine(id)) << id.ToString();
    }
    ASSERT_TRUE(Pump([] { return g_Calls.size() == 4; }));
    // Text 2 is the client's own clone, told at once, and text 3 the server's copy. Both name
    // player 1 as the sender.
    EXPECT_EQ(g_Calls[2].rfind("Top from 1 at", 0), 0u) << g_Calls[2];
    EXPECT_EQ(g_Calls[3].rfind("Top from 1 at", 0), 0u) << g_Calls[3];
    NetworkView* serverCopy = server->ViewIDToNetworkView(clientIDs[0]);
    ASSERT_NE(serverCopy, nullptr);
    EXPECT_EQ(server->GetViewIDOwner(clientIDs[0]), 1);
    EXPECT_EQ(server->GetBufferedRPCCount(), 2) << "both instantiates are kept for later joiners";

    // The client destroys its own object by view ID, the server its own by game object.
    const int32_t serverCopyID = serverCopy->GetGameObjectPtr()->GetInstanceID();
    const int32_t clientMadeID = clientMade->GetInstanceID();
    // Destroys by the view ID a script reads from its own object. The local object is gone when
    // the call returns, the server's copy once the message has arrived.
    TE::Network::Destroy(reinterpret_cast<TE::NetworkView*>(Scripting::GetOrCreateScriptingObject(
                             clientMade->QueryComponentExactClass(NetworkView::kClassID)))
                             ->get_viewID());
    EXPECT_EQ(Object::IDToPointer(clientMadeID), nullptr);
    ASSERT_TRUE(Pump([&] { return Object::IDToPointer(serverCopyID) == nullptr; }));

    SetManagerPtrInContext(kNetworkManager, server);
    const int32_t serverMadeID = serverMade->GetInstanceID();
    const int32_t clientCopyID = clientCopy->GetInstanceID();
    // The other form, by game object. The context was switched to the server first, as this is the
    // server's object.
    TE::Network::Destroy(reinterpret_cast<TE::GameObject*>(Scripting::GetOrCreateScriptingObject(serverMade)));
    EXPECT_EQ(Object::IDToPointer(serverMadeID), nullptr);
    ASSERT_TRUE(Pump([&] { return Object::IDToPointer(clientCopyID) == nullptr; }));
    // Neither peer refused or failed to find anything on the way: all lookups succeeded on both
    // sides.
    EXPECT_EQ(log.Count("Couldn't"), 0u);
    EXPECT_EQ(log.Count("ignored"), 0u);
    // Cleared before the fixture ends, so that the context does not keep a manager that is torn
    // down.
    SetManagerPtrInContext(kNetworkManager, nullptr);
    DestroyObject(prefab);
}

TEST_F(NetworkScriptRPCTest, AScriptObservedByAViewPacksAndUnpacksItsOwnState)
{
    static const char* const kComponents[] = {"Transform", "NetworkView", nullptr};
    GameObject* owned = CreateGameObject("Owned", kComponents);
    AddScript<rpctest::RpcStatefulScript>(owned);
    AddScript<rpctest::RpcStatefulScript>(target);
    auto scriptOf = [](GameObject* object)
    {
        // The engine's component for the script; GetInstance() below leads from it to the script
        // object with the fields.
        return static_cast<MonoBehaviour*>(object->QueryComponentExactClass(MonoBehaviour::kClassID));
    };
    // Asks for the instance anew at each use and views it as the test's own struct.
    auto stateOf = [&](GameObject* object)
    { return reinterpret_cast<rpctest::RpcStatefulScript*>(scriptOf(object)->GetInstance()); };
    NetworkView* ownedView = static_cast<NetworkView*>(owned->QueryComponentExactClass(NetworkView::kClassID));
    ownedView->SetObserved(scriptOf(owned));
    // Registered with the server under the same ID as the client's view. State written for the one
    // is thereby read into the other.
    server->RegisterView(*ownedView);
    ownedView->SetStateSynchronization(NetworkView::kReliableDeltaCompressed);
    ownedView->AddToManager();
    ownedView->SetViewID(kView);
    view->SetObserved(scriptOf(target));
    view->SetStateSynchronization(NetworkView::kReliableDeltaCompressed);
    // Added again because the fixture added this view while its synchronization was still 0.
    view->AddToManager();

    stateOf(owned)->m_Count = 41;
    stateOf(owned)->m_At = TE::Vector3{1, 2, 3};
    // The test's clock is moved by hand, 0.1 before each update that is expected to send.
    clock.m_Now += 0.1;
    server->NetworkUpdate();
    ASSERT_TRUE(Pump([&] { return stateOf(target)->m_Count == 41; }));
    // One component of the vector is enough to show that the second field was read as well, behind
    // the count.
    EXPECT_EQ(stateOf(target)->m_At.y, 2.0f);
    EXPECT_GE(rpctest::RpcStatefulScript::s_Reads, 1);

    // Unchanged state writes nothing new; a change goes out.
    stateOf(owned)->m_Count = 42;
    clock.m_Now += 0.1;
    server->NetworkUpdate();
    ASSERT_TRUE(Pump([&] { return stateOf(target)->m_Count == 42; }));
    EXPECT_EQ(stateOf(target)->m_At.z, 3.0f);

    // A stream the script kept refers to nothing once its call is over.
    ASSERT_NE(rpctest::RpcStatefulScript::s_Kept, nullptr);
    // The script object of the stream outlives the call, its pointer to the engine's stream does
    // not. Using it raises a script exception where a stale pointer would read freed memory.
    EXPECT_EQ(rpctest::RpcStatefulScript::s_Kept->m_Ptr, nullptr);
    int32_t value = 0;
    EXPECT_THROW(rpctest::RpcStatefulScript::s_Kept->Serializei(value), rt::ManagedException);
    rpctest::RpcStatefulScript::s_Kept = nullptr;
    DestroyObject(owned);
}

TEST_F(NetworkScriptRPCTest, AnRPCMethodReturningAnEnumeratorRunsAsACoroutine)
{
    AddScript<rpctest::RpcTarget>(target);
    RPCWriter call(kView, 1);
    call.Int(3);
    Call(server, "Later", call, RakNet::GetTime());
    // Just the text before the yield: the first step is taken while the call is handled, and the
    // rest waits for a later one.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Later 3 begins"}));
}

TEST_F(NetworkScriptRPCTest, ACallForAViewWhoseGroupIsSwitchedOffIsIgnored)
{
    AddScript<rpctest::RpcTarget>(target);
    view->SetGroup(3);
    // Group 35 switches off group 3: the number wraps at 32, so 3 + 32 means the same group the
    // view is in. Player 0 is the server, the sender of the call.
    client->SetReceivingEnabled(0, 3 + 32, false);
    // The line about the ignored call is looked for with the debug level at 1.
    client->SetDebugLevel(1);
    objects_test::LogCapture log;
    RPCWriter call(kView, 1);
    call.Int(4);
    Call(server, "Number", call, RakNet::GetTime());
    EXPECT_TRUE(g_Calls.empty());
    EXPECT_EQ(log.CountExact("RPC Number is ignored since the group of the network view is disabled."), 1u);

    client->SetReceivingEnabled(0, 3, true);
    // The same writer is sent a second time, as sending does not consume it. The call is
    // unchanged, so only the group's switch decides whether it runs.
    Call(server, "Number", call, RakNet::GetTime());
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Target.Number 4"}));
}

namespace
{
// The arguments of a script's call, boxed as a script passes them.
rt::Object* BoxArgument(rt::Object* object)
{
    // Strings and arrays are objects already and go in as they are.
    return object;
}
// Chosen for any other type, and also for a pointer to a derived class such as rt::String*,
// because an exact template match beats a conversion to the base. Callers therefore cast strings
// and arrays to rt::Object* first.
template <class T> rt::Object* BoxArgument(T value)
{
    return rt::BoxValue<T>(value);
}
template <class... T> rt::Array<rt::Object*>* ScriptArguments(T... values)
{
    // The leading null keeps the array from having length zero when there are no arguments, which
    // C++ does not allow. It shifts the rest by one: for a single 5, boxed is {null, 5} and
    // args[0] comes from boxed[1].
    rt::Object* boxed[] = {nullptr, BoxArgument(values)...};
    auto* args = rt::NewArray<rt::Object*>(static_cast<int32_t>(sizeof...(T)));
    for (int32_t i = 0; i < static_cast<int32_t>(sizeof...(T)); ++i)
        (*args)[i] = boxed[i + 1];
    return args;
}

// A second view with the client's view ID on the server, with its own script: calls that reach the server
// run there.
class ScriptSentRPCTest : public NetworkScriptRPCTest
{
protected:
    void SetUp() override
    {
        NetworkScriptRPCTest::SetUp();
        static const char* const kComponents[] = {"Transform", "NetworkView", nullptr};
        serverTarget = CreateGameObject("Server Target", kComponents);
        serverView = static_cast<NetworkView*>(serverTarget->QueryComponentExactClass(NetworkView::kClassID));
        serverView->SetStateSynchronization(0);
        server->RegisterView(*serverView);
        serverView->AddToManager();
        // The ID of the client's view, so each peer resolves a call for it to its own object.
        serverView->SetViewID(kView);
        // Different scripts on the two sides make the records tell where a call ran: "Target." is
        // the client, "Second." the server.
        AddScript<rpctest::RpcTarget>(target);
        AddScript<rpctest::RpcSecond>(serverTarget);
    }
    void TearDown() override
    {
        // Goes before the fixture's TearDown, while the server its view is registered with still
        // exists.
        DestroyObject(serverTarget);
        NetworkScriptRPCTest::TearDown();
    }
    static TE::NetworkView* Script(NetworkView* native)
    {
        return reinterpret_cast<TE::NetworkView*>(Scripting::GetOrCreateScriptingObject(native));
    }
    // Runs both peers until a marker RPC sent behind the call from `from` arrived: the call went ahead of it
    // on the ordered channel.
    void Settle(NetworkManager* from)
    {
        RPCWriter marker(kView, 0);
        // The contents do not matter, as the marker's handler only counts.
        Call(from, "Marker", marker, RakNet::GetTime());
    }

    GameObject* serverTarget = nullptr;
    NetworkView* serverView = nullptr;
};
} // namespace

// A script's call reaches the receivers its mode names: everyone but the caller, everyone (the caller at
// once), the server only, or one player; a client's calls go through its server.
TEST_F(ScriptSentRPCTest, AScriptsCallRunsWhereItsModeSends)
{
    // One call: who makes it, its mode, and the texts expected in the order they appear.
    struct Case
    {
        const char* caller;
        TE::RPCMode mode;
        std::vector<std::string> heard;
    };
    // For All the caller comes first, since it runs its own call before the other peer has
    // received anything. With two peers, Others is the one on the far side: a client's call runs
    // on the server and must not come back to the client.
    const Case cases[] = {
        {"server", TE::RPCMode::Others, {"Target.Number 5"}},
        {"server", TE::RPCMode::All, {"Second.Number 5", "Target.Number 5"}},
        {"server", TE::RPCMode::Server, {"Second.Number 5"}},
        {"client", TE::RPCMode::Server, {"Second.Number 5"}},
        {"client", TE::RPCMode::Others, {"Second.Number 5"}},
        {"client", TE::RPCMode::All, {"Target.Number 5", "Second.Number 5"}},
    };
    for (const Case& c : cases)
    {
        g_Calls.clear();
        const bool fromServer = std::string(c.caller) == "server";
        Script(fromServer ? serverView : view)->RPC(rt::StringNew("Number"), c.mode, ScriptArguments(int32_t(5)));
        Settle(fromServer ? server : client);
        // The whole list is compared, so a call that also ran on a peer outside its mode, or twice
        // on one, fails here.
        EXPECT_EQ(g_Calls, c.heard) << c.caller << " mode " << static_cast<int>(c.mode);
    }
    // None of the modes above is a buffered one, so nothing may be left for later joiners.
    EXPECT_EQ(server->GetBufferedRPCCount(), 0);
}

TEST_F(ScriptSentRPCTest, ACallForOnePlayerReachesThatPlayerOnly)
{
    const TE::NetworkPlayer serverPlayer{0};
    const TE::NetworkPlayer clientPlayer{client->GetPlayerID()};
    ASSERT_EQ(clientPlayer.index, 1);
    // The server to the client, the client to the server, each to itself.
    Script(serverView)->RPC(rt::StringNew("Number"), clientPlayer, ScriptArguments(int32_t(1)));
    Settle(server);
    Script(view)->RPC(rt::StringNew("Number"), serverPlayer, ScriptArguments(int32_t(2)));
    Settle(client);
    // A call to oneself runs inside RPC() without crossing the network. Nothing needs to settle
    // before the list is compared.
    Script(serverView)->RPC(rt::StringNew("Number"), serverPlayer, ScriptArguments(int32_t(3)));
    Script(view)->RPC(rt::StringNew("Number"), clientPlayer, ScriptArguments(int32_t(4)));
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Target.Number 1", "Second.Number 2", "Second.Number 3",
                                                 "Target.Number 4"}));
}

// Every type an RPC carries arrives as the receiving method's parameters read it; a type none carries sends
// nothing and says which argument it was.
TEST_F(ScriptSentRPCTest, AScriptsArgumentsArriveAsTheyWereSent)
{
    auto* numbers = rt::NewArray<int32_t>(3);
    (*numbers)[0] = 7;
    (*numbers)[1] = 8;
    (*numbers)[2] = 9;
    // Others, so it runs on the client only: the server's script has no Values method.
    Script(serverView)->RPC(rt::StringNew("Values"), TE::RPCMode::Others,
                            ScriptArguments(true, int32_t(42), 0.5f, static_cast<rt::Object*>(rt::StringNew("hello")),
                                            TE::Vector3{1, 2, 3}, TE::Quaternion{0, 0, 0, 1},
                                            static_cast<rt::Object*>(numbers)));
    Settle(server);
    ASSERT_EQ(g_Calls.size(), 1u);
    // The text is cut before " at " because the time is real here; everything up to the sender is
    // compared exactly.
    EXPECT_EQ(g_Calls[0].substr(0, g_Calls[0].find(" at ")),
              "Values 1 42 0.5 hello (1 2 3) (0 0 0 1) [7 8 9] from 0");

    g_Calls.clear();
    objects_test::LogCapture log;
    // 2.5 without the f is a double and is boxed as Double, whereas the 0.5f above is a float,
    // which an RPC can carry.
    Script(serverView)->RPC(rt::StringNew("Number"), TE::RPCMode::All, ScriptArguments(2.5));
    Settle(server);
    // Even the caller's own run, which All would do at once, is left out: the arguments are
    // checked before anything happens.
    EXPECT_TRUE(g_Calls.empty());
    EXPECT_EQ(log.Count("RPC 'Number' is not sent: its argument 0 (Double) is of a type an RPC cannot carry"), 1u);
}

// A buffered call from a server's script is kept for later joiners until a script removes the view's calls.
TEST_F(ScriptSentRPCTest, AServersBufferedCallIsKeptUntilAScriptRemovesIt)
{
    // RemoveRPCs is static and works on the manager in this context; the kept calls are the
    // server's.
    SetManagerPtrInContext(kNetworkManager, server);
    Script(serverView)->RPC(rt::StringNew("Number"), TE::RPCMode::AllBuffered, ScriptArguments(int32_t(6)));
    Settle(server);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Second.Number 6", "Target.Number 6"}));
    // The call is kept in addition to being run on both peers, so a single entry remains after
    // delivery.
    EXPECT_EQ(server->GetBufferedRPCCount(), 1);
    TE::Network::RemoveRPCs(TE::NetworkViewID{0, 12, 1});
    EXPECT_EQ(server->GetBufferedRPCCount(), 1) << "another view's calls only";
    TE::Network::RemoveRPCs(Script(serverView)->get_viewID());
    EXPECT_EQ(server->GetBufferedRPCCount(), 0);
}

// Scripts host and join: the server a script starts is the one a client script connects to, and each side
// sees its role, its player and its connections; a disconnect from a script reaches the server.
TEST_F(NetworkScriptRPCTest, ScriptsHostJoinAndLeave)
{
    // The fixture's peers are connected already: start them again from the scripts.
    server->Disconnect(0, true);
    // Both ends are closed before the context changes hands, so the scripts start from two idle
    // managers.
    client->Disconnect(0, true);
    SetManagerPtrInContext(kNetworkManager, server);
    EXPECT_EQ(TE::Network::InitializeServer(4, 0, false), TE::NetworkConnectionError::NoError);
    EXPECT_TRUE(TE::Network::get_isServer());
    EXPECT_EQ(TE::Network::get_player().index, 0);
    // The server was started on port 0, so the real port has to be asked for before the client can
    // connect.
    const int32_t port = TE::Network::get_player().get_port();
    ASSERT_GT(port, 0);

    SetManagerPtrInContext(kNetworkManager, client);
    EXPECT_EQ(TE::Network::Connect(rt::StringNew(""), port), TE::NetworkConnectionError::EmptyConnectTarget);
    // The refused attempt has changed nothing, so the next Connect can start from the disconnected
    // state.
    EXPECT_EQ(TE::Network::get_peerType(), TE::NetworkPeerType::Disconnected);
    EXPECT_EQ(TE::Network::Connect(rt::StringNew("127.0.0.1"), port), TE::NetworkConnectionError::NoError);
    // NoError says only that the attempt has begun. The connection exists once both sides report
    // it.
    ASSERT_TRUE(Pump([&] { return client->IsClient() && server->GetConnectionCount() == 1; }));
    EXPECT_TRUE(TE::Network::get_isClient());
    EXPECT_EQ(TE::Network::get_player().index, 1);

    SetManagerPtrInContext(kNetworkManager, server);
    rt::Array<TE::NetworkPlayer>* players = TE::Network::get_connections();
    ASSERT_EQ(players->Length(), 1);
    EXPECT_EQ((*players)[0].index, 1);

    SetManagerPtrInContext(kNetworkManager, client);
    TE::Network::Disconnect();
    // The client is disconnected as soon as the call returns; the server learns of it from the
    // network, hence the pump below.
    EXPECT_EQ(TE::Network::get_peerType(), TE::NetworkPeerType::Disconnected);
    EXPECT_TRUE(Pump([&] { return server->GetConnectionCount() == 0; }));
}

// A server's script registers its game with the master server a script names, and a client's script lists
// it: the host data carries what the host registered.
TEST_F(ScriptSentRPCTest, ScriptsRegisterAHostAndListIt)
{
    // A master server inside the test, on a port the system picks, so nothing outside this machine
    // is contacted.
    netservers::MasterServer master;
    ASSERT_TRUE(master.Start(0));
    MasterServerInterface* host = CreateObjectOfClass<MasterServerInterface>();
    MasterServerInterface* lister = CreateObjectOfClass<MasterServerInterface>();
    // The link goes both ways: the interface asks its manager about the game, and the manager
    // knows its interface. Each peer gets one of its own.
    for (auto [iface, manager] : {std::pair{host, server}, std::pair{lister, client}})
    {
        iface->SetNetworkManager(manager);
        manager->SetMasterServerInterface(iface);
    }
    // Adds the interfaces and the master server to what Pump already runs. Without these updates
    // no registration or query would move on, and the wait would run out.
    auto run = [&](auto condition)
    {
        return Pump(
            [&]
            {
                host->NetworkUpdate();
                lister->NetworkUpdate();
                master.Update();
                return condition();
            });
    };
    for (MasterServerInterface* iface : {host, lister})
    {
        // The static MasterServer functions work on the interface in this context, just as the
        // Network functions do on their manager.
        SetManagerPtrInContext(kMasterServerInterface, iface);
        TE::MasterServer::set_ipAddress(rt::StringNew("127.0.0.1"));
        TE::MasterServer::set_port(master.Address().port);
        EXPECT_EQ(rt::StringToUtf8(TE::MasterServer::get_ipAddress()), "127.0.0.1");
        EXPECT_EQ(TE::MasterServer::get_port(), master.Address().port);
    }
    SetManagerPtrInContext(kMasterServerInterface, host);
    TE::MasterServer::RegisterHost(rt::StringNew("torvo-script"), rt::StringNew("Script game"),
                                   rt::StringNew("made by a script"));
    // RegisterHost only sends the request; the host counts as registered after the master server's
    // answer.
    ASSERT_TRUE(run([&] { return host->IsRegistered(); }));

    SetManagerPtrInContext(kMasterServerInterface, lister);
    EXPECT_EQ(TE::MasterServer::PollHostList()->Length(), 0);
    TE::MasterServer::RequestHostList(rt::StringNew("torvo-script"));
    // Waits on the engine's list and leaves PollHostList for the check, which then shows that the
    // script sees the same entry.
    ASSERT_TRUE(run([&] { return !lister->GetHostList().empty(); }));
    rt::Array<TE::HostData*>* hosts = TE::MasterServer::PollHostList();
    ASSERT_EQ(hosts->Length(), 1);
    TE::HostData* found = (*hosts)[0];
    EXPECT_EQ(rt::StringToUtf8(found->get_gameKind()), "torvo-script");
    EXPECT_EQ(rt::StringToUtf8(found->get_gameTitle()), "Script game");
    EXPECT_EQ(rt::StringToUtf8(found->get_note()), "made by a script");
    EXPECT_EQ(found->get_port(), server->GetPort());
    EXPECT_EQ(found->get_playerCount(), 2) << "the server and its client";
    EXPECT_GT(found->get_ip()->Length(), 0);
    TE::MasterServer::ClearHostList();
    EXPECT_EQ(TE::MasterServer::PollHostList()->Length(), 0);

    SetManagerPtrInContext(kMasterServerInterface, host);
    TE::MasterServer::UnregisterHost();
    EXPECT_FALSE(host->IsRegistered());
    // Undone from the outside in: first the context, then the managers' pointers, and the
    // interfaces themselves last, so nothing points to a deleted object.
    SetManagerPtrInContext(kMasterServerInterface, nullptr);
    for (NetworkManager* manager : {client, server})
        manager->SetMasterServerInterface(nullptr);
    for (MasterServerInterface* iface : {host, lister})
    {
        // This cleanup has to precede DeleteInstance, which frees the object.
        iface->CleanupBeforeDestroy();
        Object::DeleteInstance(iface);
    }
}
