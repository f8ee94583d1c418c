// Playables whose script classes declare callbacks: the callback records of the director's cache, the five
// callbacks with their arguments as the director's walks and the graph's operations reach them, a script
// exception that leaves the walk going, and the script objects made for a playable (the cast of a handle).
#include <gtest/gtest.h>

#include "engine/animation/DirectorPlayer.h"
#include "engine/animation/director/DirectorManager.h"
#include "engine/animation/director/PlayableBindings.h"
#include "engine/animation/playables/AnimationPlayable.h"
#include "engine/animation/tests/AnimationTestStartup.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingInvocation.h"
#include "engine/scripting/api/animation/Animator.h"
#include "engine/scripting/api/core/EngineApi.h"

#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

#include <string>
#include <vector>

namespace
{
namespace Director = TorvoEngine::Experimental::Director;
using Handle = Director::Playable;

std::vector<std::string> s_Calls;
int32_t s_NextId = 0;

// The script exceptions the invocations logged.
std::vector<std::string> s_Exceptions;

void ObserveException(const LogEntry& entry)
{
    s_Exceptions.push_back(entry.message);
}

void Log(std::string line)
{
    s_Calls.push_back(std::move(line));
}

// Every callback with the arguments it was given; the handle that CreateScriptObject hands over and the
// order of that and the constructor.
struct LoggingPlayable : rt::Object
{
    void* m_Node;
    int32_t m_Version;
    int32_t m_Id;

    void Ctor()
    {
        m_Id = ++s_NextId;
        Log(Format("ctor %d, handle %s", m_Id, m_Node != nullptr ? "given" : "none"));
    }
    void SetHandle(Handle handle)
    {
        m_Node = handle.m_Handle;
        m_Version = handle.m_Version;
        Log("set handle");
    }
    void PrepareFrame(Director::FrameData frame)
    {
        Log(Format("%d prepare %u %.2f %.2f %.1f", m_Id, frame.get_frameCounter(), frame.get_time(),
                   frame.get_previousTime(), frame.get_timeScale()));
    }
    void ProcessFrame(Director::FrameData frame, rt::Object* playerData)
    {
        Log(Format("%d process %u %s", m_Id, frame.get_frameCounter(),
                   playerData != nullptr ? rt::StringToUtf8(reinterpret_cast<rt::String*>(playerData)).c_str()
                                         : "null"));
    }
    void OnSetTime(float time) { Log(Format("%d time %.2f", m_Id, time)); }
    void OnSetPlayState(Director::PlayState state)
    {
        Log(Format("%d state %d", m_Id, static_cast<int>(state)));
    }
    void OnDestroy() { Log(Format("%d destroy", m_Id)); }
};

// Declares nothing of its own: its record is looked up for it alone.
struct DerivedPlayable : LoggingPlayable
{
};

struct ThrowingPlayable : rt::Object
{
    void PrepareFrame(Director::FrameData)
    {
        Log("throw");
        rt::RaiseManagedException("System", "InvalidOperationException", "%s", "prepare went wrong");
    }
};

struct SilentPlayable : rt::Object
{
    void Update() { Log("silent"); }
};

// Callbacks whose parameters do not take what the engine passes: kept in the record, never called.
struct MismatchedPlayable : rt::Object
{
    void PrepareFrame(rt::Object*) { Log("mismatched prepare"); }
    void OnSetTime(float, float) { Log("mismatched time"); }
    void OnDestroy() { Log("mismatched destroy"); }
};

// A value-type playable class: the handle goes into its first two fields.
struct ValuePlayable
{
    void* m_Node;
    int32_t m_Version;
    int32_t m_Extra;
};

// A game's animation playable: made only by the director, which hands it its handle first.
struct CustomTestPlayable : Director::CustomAnimationPlayable
{
    void OnSetTime(float time) { Log(Format("custom time %.2f", time)); }
};

void RegisterScriptPlayableClasses()
{
    rt::Image* image = rt::ImageGetOrCreate("ScriptPlayableTests.dll");
    rt::ClassBuilder<LoggingPlayable>(image, "Tests", "LoggingPlayable")
        .TORVO_RT_FIELD(LoggingPlayable, m_Node, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(LoggingPlayable, m_Version, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(LoggingPlayable, m_Id, rt::FieldAttr::Private)
        .constructor<&LoggingPlayable::Ctor>()
        .TORVO_RT_METHOD(LoggingPlayable, SetHandle)
        .TORVO_RT_METHOD(LoggingPlayable, PrepareFrame)
        .TORVO_RT_METHOD(LoggingPlayable, ProcessFrame)
        .TORVO_RT_METHOD(LoggingPlayable, OnSetTime)
        .TORVO_RT_METHOD(LoggingPlayable, OnSetPlayState)
        .TORVO_RT_METHOD(LoggingPlayable, OnDestroy);
    rt::ClassBuilder<DerivedPlayable, LoggingPlayable>(image, "Tests", "DerivedPlayable");
    rt::ClassBuilder<ThrowingPlayable>(image, "Tests", "ThrowingPlayable")
        .TORVO_RT_METHOD(ThrowingPlayable, PrepareFrame);
    rt::ClassBuilder<SilentPlayable>(image, "Tests", "SilentPlayable")
        .TORVO_RT_METHOD(SilentPlayable, Update);
    rt::ClassBuilder<MismatchedPlayable>(image, "Tests", "MismatchedPlayable")
        .TORVO_RT_METHOD(MismatchedPlayable, PrepareFrame)
        .TORVO_RT_METHOD(MismatchedPlayable, OnSetTime)
        .TORVO_RT_METHOD(MismatchedPlayable, OnDestroy);
    rt::ClassBuilder<CustomTestPlayable, Director::CustomAnimationPlayable>(image, "Tests",
                                                                            "CustomTestPlayable")
        .TORVO_RT_METHOD(CustomTestPlayable, OnSetTime,
                                                rt::MethodAttr::Public | rt::MethodAttr::Virtual);
    rt::ClassBuilder<ValuePlayable>(image, "Tests", "ValuePlayable")
        .TORVO_RT_FIELD(ValuePlayable, m_Node)
        .TORVO_RT_FIELD(ValuePlayable, m_Version)
        .TORVO_RT_FIELD(ValuePlayable, m_Extra);
}

ScriptingClassPtr TestClass(const char* name)
{
    return Scripting::ClassFromName("Tests", name);
}

// An engine playable without script callbacks.
class NativePlayable : public Playable
{
public:
    NativePlayable() { SetCallbackIndex(-1); }
    void PrepareFrame(const FrameData&) override { Log("native prepare"); }
};

class TestDirector : public DirectorPlayer
{
public:
    TestDirector() : DirectorPlayer(0, kRegisterLater) {}
};

class ScriptPlayableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Calls.clear();
        s_NextId = 0;
    }
};

TEST_F(ScriptPlayableTest, TheCacheKeepsOneRecordPerClassAndNoneForAClassWithoutCallbacks)
{
    PlayableCallbackCache cache;
    const int16_t logging = cache.Lookup(TestClass("LoggingPlayable"));
    EXPECT_EQ(logging, 1);
    EXPECT_EQ(cache.Lookup(TestClass("LoggingPlayable")), 1);
    EXPECT_EQ(cache.Lookup(TestClass("SilentPlayable")), -1);
    EXPECT_EQ(cache.GetRecordCount(), 1u);
    // A subclass gets a record of its own, holding the methods it inherits.
    const int16_t derived = cache.Lookup(TestClass("DerivedPlayable"));
    EXPECT_EQ(derived, 2);
    const PlayableCallbackRecord* record = cache.GetRecord(derived);
    ASSERT_NE(record, nullptr);
    for (int kind = 0; kind < kPlayableCallbackKindCount; ++kind)
    {
        EXPECT_NE(record->methods[kind].method, nullptr) << kind;
        EXPECT_EQ(record->methods[kind].flags, 1) << kind;
    }
    // Methods whose parameters do not fit are found but flagged as not callable.
    const PlayableCallbackRecord* mismatched = cache.GetRecord(cache.Lookup(TestClass("MismatchedPlayable")));
    ASSERT_NE(mismatched, nullptr);
    EXPECT_EQ(mismatched->methods[kPlayablePrepareFrame].flags, 0);
    EXPECT_EQ(mismatched->methods[kPlayableOnSetTime].flags, 0);
    EXPECT_EQ(mismatched->methods[kPlayableOnDestroy].flags, 1);
    EXPECT_EQ(mismatched->methods[kPlayableProcessFrame].method, nullptr);
    EXPECT_EQ(cache.GetRecord(0), nullptr);
    EXPECT_EQ(cache.GetRecord(9), nullptr);
    cache.Clear();
    EXPECT_EQ(cache.GetRecordCount(), 0u);
    EXPECT_EQ(cache.GetClassCount(), 0u);
}

TEST_F(ScriptPlayableTest, ConstructionWithAScriptClassLooksItsCallbacksUpAtOnce)
{
    Playable engine;
    EXPECT_EQ(engine.GetCallbackIndex(), 0);
    EXPECT_FALSE(engine.HasNoScriptCallbacks());
    FrameData frame;
    engine.ProcessFrame(0, frame, nullptr, nullptr);
    EXPECT_TRUE(engine.HasNoScriptCallbacks());

    Playable silent(0, TestClass("SilentPlayable"));
    EXPECT_TRUE(silent.HasNoScriptCallbacks());
    EXPECT_NE(silent.GetScriptObjectHandle(), 0u);
    Playable logging(0, TestClass("LoggingPlayable"));
    EXPECT_GE(logging.GetCallbackIndex(), 1);
    EXPECT_EQ(logging.GetScriptClass(), TestClass("LoggingPlayable"));
    EXPECT_EQ(engine.GetScriptClass(),
              Scripting::ClassFromName("TorvoEngine.Experimental.Director", "Playable"));
    // Adopting an existing object takes the same record.
    ScriptingObjectPtr object = Scripting::ObjectNew(TestClass("LoggingPlayable"));
    Playable adopted(0, object);
    EXPECT_EQ(adopted.GetScriptObject(), object);
    EXPECT_EQ(adopted.GetCallbackIndex(), logging.GetCallbackIndex());
    EXPECT_EQ(s_Calls, std::vector<std::string>({"ctor 1, handle none"}));

    // Mismatched callbacks are never called; the fitting one is.
    Playable mismatched(0, TestClass("MismatchedPlayable"));
    mismatched.PrepareFrame(frame);
    mismatched.SetTime(1.0);
    mismatched.Destroy();
    EXPECT_EQ(mismatched.GetScriptObjectHandle(), 0u);
    EXPECT_EQ(s_Calls.back(), "mismatched destroy");
    EXPECT_EQ(s_Calls.size(), 2u);
    for (Playable* p : {&silent, &logging, &adopted})
        p->Destroy();
}

TEST_F(ScriptPlayableTest, TheDirectorsWalksAndTheGraphOperationsCallTheScripts)
{
    s_Exceptions.clear();
    Scripting::SetScriptExceptionLogObserver(&ObserveException);
    TestDirector player;
    Playable* root = new Playable(0, TestClass("LoggingPlayable")); // 1
    Playable* thrower = new Playable(0, TestClass("ThrowingPlayable"));
    Playable* below = new Playable(0, TestClass("LoggingPlayable")); // 2
    NativePlayable* native = new NativePlayable();
    ASSERT_TRUE(Connect(thrower, root, 0, -1));
    ASSERT_TRUE(Connect(below, thrower, 0, -1));
    ASSERT_TRUE(Connect(native, root, 0, -1));
    s_Calls.clear();

    ScriptingObjectPtr data = reinterpret_cast<ScriptingObjectPtr>(rt::StringNew("level data"));
    player.Play(root, data);
    DirectorGraph* graph = player.GetGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->frame.allNative, 0);
    EXPECT_EQ(s_Calls, std::vector<std::string>({"1 prepare 0 0.00 0.00 0.0", "throw",
                                                 "2 prepare 0 0.00 0.00 0.0", "native prepare"}));
    EXPECT_EQ(s_Exceptions, std::vector<std::string>({"InvalidOperationException: prepare went wrong"}));

    s_Calls.clear();
    AdvanceGraph(*graph, 0.25f);
    DirectorManager::Get().RunStage(2);
    EXPECT_EQ(s_Calls, std::vector<std::string>({"1 prepare 1 0.25 0.00 1.0", "throw",
                                                 "2 prepare 1 0.25 0.00 1.0", "native prepare",
                                                 "1 process 1 level data", "2 process 1 level data"}));

    // Time and play state reach every input, whether or not its class declares the callback.
    s_Calls.clear();
    root->SetTime(2.5);
    root->SetPlayState(0);
    EXPECT_EQ(s_Calls, std::vector<std::string>({"1 time 2.50", "2 time 2.50", "1 state 0", "2 state 0"}));

    // Destruction calls "OnDestroy" root first and lets the script objects go.
    s_Calls.clear();
    player.Stop();
    DestroySubtree(root);
    DirectorManager::Get().RunStage(2);
    EXPECT_EQ(s_Calls, std::vector<std::string>({"1 destroy", "2 destroy"}));
    Scripting::SetScriptExceptionLogObserver(nullptr);
}

TEST_F(ScriptPlayableTest, AHandleCastsOnlyToTheClassOfItsPlayable)
{
    ScriptingClassPtr logging = TestClass("LoggingPlayable");
    ScriptingClassPtr handleClass = Scripting::ClassFromName("TorvoEngine.Experimental.Director", "Playable");
    auto typeOf = [](ScriptingClassPtr klass)
    { return reinterpret_cast<rt::Object*>(Scripting::ClassGetTypeObject(klass)); };
    auto raised = [&](Handle handle, ScriptingClassPtr klass) -> std::string
    {
        try
        {
            Director::Playables::CastTo(typeOf(klass), handle);
        }
        catch (const rt::ManagedException& e)
        {
            return std::string(rt::ClassGetName(e.GetClass())) + ": " + e.Message();
        }
        return "";
    };

    Playable* engine = new Playable();
    const PlayableHandle engineHandle = engine->GetHandle();
    const Handle engineScript{engineHandle.node, engineHandle.version};
    EXPECT_EQ(engine->CreateScriptObject(logging), nullptr);
    EXPECT_EQ(raised(engineScript, logging),
              "InvalidCastException: Invalid cast between unrelated Playable types");
    // The handle type itself: a boxed handle naming the same node and version.
    rt::Object* boxed = Director::Playables::CastTo(typeOf(handleClass), engineScript);
    ASSERT_NE(boxed, nullptr);
    const Handle* unboxed = static_cast<const Handle*>(rt::Unbox(boxed));
    EXPECT_EQ(unboxed->m_Handle, engineHandle.node);
    EXPECT_EQ(unboxed->m_Version, engineHandle.version);

    // A script playable: the handle is set before the constructor runs.
    Playable* scripted = new Playable(0, logging);
    s_Calls.clear();
    const PlayableHandle scriptedHandle = scripted->GetHandle();
    rt::Object* made =
        Director::Playables::CastTo(typeOf(logging), Handle{scriptedHandle.node, scriptedHandle.version});
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(s_Calls, std::vector<std::string>({"set handle", "ctor 2, handle given"}));
    EXPECT_EQ(static_cast<LoggingPlayable*>(made)->m_Node, scriptedHandle.node);
    EXPECT_EQ(raised(Handle{scriptedHandle.node, scriptedHandle.version}, handleClass),
              "InvalidCastException: Invalid cast between unrelated Playable types");

    // A value-type class gets the handle in its first two fields.
    ScriptingClassPtr valueClass = TestClass("ValuePlayable");
    const ValuePlayable initial{nullptr, 0, 7};
    Playable* valued = new Playable(0, Scripting::Box(valueClass, &initial));
    ScriptingObjectPtr value = valued->CreateScriptObject(valueClass);
    ASSERT_NE(value, nullptr);
    const ValuePlayable* fields = static_cast<const ValuePlayable*>(Scripting::Unbox(value));
    EXPECT_EQ(fields->m_Node, valued->GetHandle().node);
    EXPECT_EQ(fields->m_Version, valued->GetHandle().version);
    EXPECT_EQ(fields->m_Extra, 0);

    // A stale handle casts to null; a null one raises.
    DestroyPlayableFromScript(scripted);
    EXPECT_EQ(
        Director::Playables::CastTo(typeOf(logging), Handle{scriptedHandle.node, scriptedHandle.version}),
        nullptr);
    EXPECT_EQ(raised(Handle{nullptr, 10}, logging), "NullReferenceException: (null)");
    DestroySubtree(engine);
    DestroySubtree(valued);
    DrainDeferredPlayableDestroys();
}
// The animation playable's script value gets the handle in its handle field; a custom animation playable
// is refused when script code constructs it and accepted when the director made it with its handle, whose
// input edits and callbacks then reach the native playable.
TEST_F(ScriptPlayableTest, AnimationPlayablesTakeTheirHandleFromTheDirectorOnly)
{
    auto typeOf = [](ScriptingClassPtr klass)
    { return reinterpret_cast<rt::Object*>(Scripting::ClassGetTypeObject(klass)); };
    ScriptingClassPtr animationClass =
        Scripting::ClassFromName("TorvoEngine.Experimental.Director", "AnimationPlayable");
    ASSERT_NE(animationClass, nullptr);
    ::AnimationPlayable* native = new ::AnimationPlayable();
    const PlayableHandle nativeHandle = native->GetHandle();
    rt::Object* boxed =
        Director::Playables::CastTo(typeOf(animationClass), {nativeHandle.node, nativeHandle.version});
    ASSERT_NE(boxed, nullptr);
    const auto* value = static_cast<const Director::AnimationPlayable*>(rt::Unbox(boxed));
    EXPECT_EQ(value->m_Playable.m_Handle, nativeHandle.node);
    EXPECT_EQ(value->m_Playable.m_Version, nativeHandle.version);
    EXPECT_TRUE(Director::AnimationPlayable{value->m_Playable}.IsValid());

    // Constructed by script code: no handle, so the constructor refuses, naming the class.
    std::string refused;
    try
    {
        rt::NewObject<CustomTestPlayable>();
    }
    catch (const rt::ManagedException& e)
    {
        EXPECT_TRUE(e.Is(rt::ClassFromName("System", "InvalidOperationException")));
        refused = e.Message();
    }
    size_t named = 0;
    for (size_t at = refused.find("CustomTestPlayable"); at != std::string::npos;
         at = refused.find("CustomTestPlayable", at + 1))
        ++named;
    EXPECT_EQ(named, 3u) << refused;

    // Made by the director: the handle is set before the constructor, which then accepts it.
    ScriptingClassPtr customClass = TestClass("CustomTestPlayable");
    Playable* custom = new Playable(0, Scripting::ObjectNew(customClass));
    const PlayableHandle customHandle = custom->GetHandle();
    rt::Object* made =
        Director::Playables::CastTo(typeOf(customClass), {customHandle.node, customHandle.version});
    ASSERT_NE(made, nullptr);
    auto* script = static_cast<CustomTestPlayable*>(made);
    const Handle asHandle = Director::CustomAnimationPlayable::op_Implicit(script);
    EXPECT_EQ(asHandle.m_Handle, customHandle.node);
    EXPECT_EQ(script->AddInput(Handle{nativeHandle.node, nativeHandle.version}), 0);
    EXPECT_EQ(custom->GetInput(0), native);
    EXPECT_TRUE(script->RemoveAllInputs());
    EXPECT_EQ(custom->GetInput(0), nullptr);
    // The subclass's callback is the one the director calls; the base's empty bodies stand for the rest.
    s_Calls.clear();
    custom->SetTime(1.5);
    FrameData frame;
    custom->PrepareFrame(frame);
    EXPECT_EQ(s_Calls, std::vector<std::string>({"custom time 1.50"}));
    DestroySubtree(custom);
    DestroySubtree(native);
    DrainDeferredPlayableDestroys();
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    // The clip classes with the director player, then the runtime with the engine's script classes (the
    // playable handle, its frame data and the cast) and this group's playable classes.
    EngineTestStartup startup = animation_test::ClipClassesStartup();
    startup.afterStart = []
    {
        TorvoEngine::InstallEngineScriptingApi();
        rt::RuntimeAddStartupRegistration(&RegisterScriptPlayableClasses);
        rt::RuntimeOptions options;
        options.finalizerThread = false;
        rt::RuntimeInit(options);
        RegisterPlayableBindings();
        return true;
    };
    startup.beforeStop = [] { rt::RuntimeShutdown(); };
    return startup;
}
