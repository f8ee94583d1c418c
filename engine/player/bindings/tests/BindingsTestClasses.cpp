/*
 * Gives the binding tests scripted behaviours whose calls leave something to check, and registers
 * them with the script runtime. The evidence lands in a behaviour's own fields and transform, in
 * the string list returned by PointerReceiver::Log, which RenderObjectWatcher also appends to, or
 * in the records kept by RecordLog.
 */
#include "engine/player/bindings/tests/BindingsTestClasses.h"

#include "engine/scripting/api/input/PointerMessages.h"

#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "platform/runtime/ClassBuilder.h"

namespace bindtest
{
using namespace TorvoEngine;

void Walker::Awake()
{
    rt::Frame frame;
    ++awakes;
    // Sets an absolute start, so later moves can be read off per axis: Update adds to y and Walk
    // to z, while x stays 1.
    get_transform()->set_position(Vector3{1.0f, 0.0f, 0.0f});
    routine = StartCoroutine_Auto(Walk().Get());
}

void Walker::Update()
{
    rt::Frame frame;
    ++updates;
    TorvoEngine::Transform* t = get_transform();
    Vector3 p = t->get_position();
    // The position is a local copy, so the change reaches the transform only through set_position.
    p.y += 1.0f;
    t->set_position(p);
}

// Suspends after each of its three moves, so a full run adds 3 to steps and 3.0 to z, and one more
// resume ends it.
rt::Iterator Walker::Walk()
{
    for (int32_t i = 0; i < 3; ++i)
    {
        ++steps;
        TorvoEngine::Transform* t = get_transform();
        Vector3 p = t->get_position();
        p.z += 1.0f;
        t->set_position(p);
        co_yield nullptr;
    }
}

// Adds to the counter Walk uses: a finished walk followed by Ping(5) leaves steps at 8.
void Walker::Ping(int32_t amount)
{
    steps += amount;
}

void Reparenter::OnDisable()
{
    rt::Frame frame;
    get_transform()->SetParent(s_target);
}

// The label names the handler, not the thread; RecordLog finds the thread itself, so a test can
// compare the two.
void LogListener::OnLog(rt::String* message, rt::String*, TorvoEngine::LogType)
{
    RecordLog("main", message);
}

void LogListener::OnLogThreaded(rt::String* message, rt::String*, TorvoEngine::LogType)
{
    RecordLog("threaded", message);
}

void Failing::Throw()
{
    rt::Frame frame;
    try
    {
        rt::RaiseArgumentException("value", "inner cause");
    }
    catch (const rt::ManagedException& inner)
    {
        // The caught exception becomes the inner one, so a caller sees "outer failure" with the
        // ArgumentException beneath it.
        rt::Object* outer = rt::ExceptionNew(rt::ClassFromName("System", "InvalidOperationException"),
                                             rt::StringNew("outer failure"), inner.Get());
        rt::Raise(outer);
    }
}

// Returned by reference, so entries pile up across tests until a caller clears them.
std::vector<std::string>& PointerReceiver::Log()
{
    static std::vector<std::string> log;
    return log;
}
void PointerReceiver::Note(const char* message)
{
    // On an object named "Ball", Pressed adds "Ball:pressed".
    Log().push_back(rt::StringToUtf8(get_gameObject()->get_name()) + ":" + message);
}

void RenderObjectWatcher::OnRenderObject()
{
    const std::string name = rt::StringToUtf8(get_gameObject()->get_name());
    PointerReceiver::Log().push_back(name + ":OnRenderObject");
    // The entry is added first, so "Quitter" is logged even when it disables itself.
    if (name == "Quitter" && s_Disables != nullptr)
        s_Disables->set_enabled(false);
}

void RegisterBindingsTestClasses()
{
    using namespace rt;
    Image* game = ImageGetOrCreate("Assembly-CSharp.dll");
    ClassBuilder<Walker, TorvoEngine::MonoBehaviour>(game, "Game", "Walker")
        .TORVO_RT_FIELD(Walker, awakes)
        .TORVO_RT_FIELD(Walker, updates)
        .TORVO_RT_FIELD(Walker, steps)
        .TORVO_RT_FIELD(Walker, routine)
        .TORVO_RT_METHOD(Walker, Awake)
        .TORVO_RT_METHOD(Walker, Update)
        .TORVO_RT_METHOD(Walker, Walk)
        .TORVO_RT_METHOD(Walker, Ping);
    {
        namespace msg = TorvoEngine::pointer_messages;
        // These methods are registered under the engine's message constants rather than their C++
        // names, so that messages sent by those names reach them.
        ClassBuilder<PointerReceiver, TorvoEngine::MonoBehaviour>(game, "Game", "PointerReceiver")
            .method<&PointerReceiver::Pressed>(msg::kPressed)
            .method<&PointerReceiver::Clicked>(msg::kClicked)
            .method<&PointerReceiver::Released>(msg::kReleased)
            .method<&PointerReceiver::Dragged>(msg::kDragged)
            .method<&PointerReceiver::Hovered>(msg::kHovered)
            .method<&PointerReceiver::Left>(msg::kLeft)
            .method<&PointerReceiver::Entered>(msg::kEntered);
    }
    ClassBuilder<Reparenter, TorvoEngine::MonoBehaviour>(game, "Game", "Reparenter")
        .TORVO_RT_METHOD(Reparenter, OnDisable);
    ClassBuilder<RenderObjectWatcher, TorvoEngine::MonoBehaviour>(game, "Game", "RenderObjectWatcher")
        .TORVO_RT_METHOD(RenderObjectWatcher, OnRenderObject);
    ClassBuilder<Reporter, TorvoEngine::MonoBehaviour>(game, "Game", "Reporter")
        .TORVO_RT_METHOD(Reporter, Report)
        .TORVO_RT_METHOD(Reporter, ReportRendering)
        .TORVO_RT_METHOD(Reporter, ReportBundle)
        .TORVO_RT_METHOD(Reporter, ReportSceneLoads);
    ClassBuilder<Notes, TorvoEngine::ScriptableObject>(game, "Game", "Notes").TORVO_RT_FIELD(Notes, pages);
    // No engine base is given here or for Failing: both derive straight from rt::Object and have
    // only static methods, hence the explicit attributes.
    ClassBuilder<LogListener>(game, "Game", "LogListener")
        .TORVO_RT_METHOD(LogListener, OnLog, MethodAttr::Public | MethodAttr::Static)
        .TORVO_RT_METHOD(LogListener, OnLogThreaded, MethodAttr::Public | MethodAttr::Static);
    ClassBuilder<Failing>(game, "Game", "Failing")
        .TORVO_RT_METHOD(Failing, Throw, MethodAttr::Public | MethodAttr::Static);
}
} // namespace bindtest
