#include "engine/scripting/tests/ScriptingTestClasses.h"

#include <mutex>

namespace sctest
{
std::vector<std::string>& Calls()
{
    static std::vector<std::string> s_calls;
    return s_calls;
}

void LookBase::PingWith(int32_t v)
{
    Calls().push_back("Base.Ping(" + std::to_string(v) + ")");
}
void LookBase::Ping()
{
    Calls().push_back("Base.Ping");
}
void LookBase::StaticOnly()
{
    Calls().push_back("Base.StaticOnly");
}
void LookBase::BaseOnly()
{
    Calls().push_back("Base.BaseOnly");
}
void LookBase::Throw()
{
    rt::Frame frame;
    rt::RaiseInvalidOperationException("thrown by script %d", value);
}
void LookDerived::Ping()
{
    Calls().push_back("Derived.Ping");
}
void LookDerived::Alpha()
{
    Calls().push_back("Derived.Alpha");
}
void LookDerived::Beta()
{
    Calls().push_back("Derived.Beta");
}

rt::Iterator Mover::YieldNulls(int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        Calls().push_back("YieldNulls " + std::to_string(i));
        ++steps;
        co_yield nullptr;
    }
    Calls().push_back("YieldNulls end");
}

rt::Iterator Mover::WaitSeconds(float seconds)
{
    Calls().push_back("WaitSeconds begin");
    WaitForSeconds* wait = rt::New<WaitForSeconds>();
    wait->m_Seconds = seconds;
    co_yield wait;
    Calls().push_back("WaitSeconds end");
}

rt::Iterator Mover::WaitFixed()
{
    Calls().push_back("WaitFixed begin");
    co_yield rt::New<WaitForFixedUpdate>();
    Calls().push_back("WaitFixed end");
}

rt::Iterator Mover::WaitEnd()
{
    Calls().push_back("WaitEnd begin");
    co_yield rt::New<WaitForEndOfFrame>();
    Calls().push_back("WaitEnd end");
}

rt::Iterator Mover::Inner()
{
    Calls().push_back("Inner 0");
    co_yield nullptr;
    Calls().push_back("Inner 1");
    co_yield nullptr;
    Calls().push_back("Inner end");
}

rt::Iterator Mover::Nested()
{
    Calls().push_back("Nested begin");
    co_yield Inner();
    Calls().push_back("Nested end");
}

rt::Iterator Mover::NestedEmpty()
{
    Calls().push_back("NestedEmpty begin");
    co_yield Empty();
    Calls().push_back("NestedEmpty end");
}

rt::Iterator Mover::Empty()
{
    Calls().push_back("Empty");
    co_return;
}

rt::Iterator Mover::Throws()
{
    Calls().push_back("Throws 0");
    co_yield nullptr;
    Calls().push_back("Throws 1");
    rt::RaiseInvalidOperationException("coroutine failed after %d", 1);
}

rt::Iterator Mover::ThrowsAtOnce()
{
    Calls().push_back("ThrowsAtOnce");
    rt::RaiseArgumentException("x", "bad start");
    co_return;
}

rt::Iterator Mover::YieldNumber()
{
    co_yield 5;
    Calls().push_back("YieldNumber end");
}

rt::Iterator Mover::WaitOn(ScriptCoroutine* other)
{
    Calls().push_back("WaitOn begin");
    co_yield other;
    Calls().push_back("WaitOn end");
}

rt::Iterator Mover::WaitOperation(ScriptAsyncOperation* operation)
{
    LookBase* kept = rt::New<LookBase>();
    s_frameObjectHandle = rt::GCHandleNewWeak(kept);
    Calls().push_back("WaitOperation begin");
    co_yield operation;
    Calls().push_back("WaitOperation end " + std::to_string(kept->value));
}

rt::Iterator Mover::WaitDownload(ScriptWWW* download)
{
    LookBase* kept = rt::New<LookBase>();
    s_frameObjectHandle = rt::GCHandleNewWeak(kept);
    Calls().push_back("WaitDownload begin");
    co_yield download;
    Calls().push_back("WaitDownload end " + std::to_string(kept->value));
}

rt::Iterator Mover::Forever()
{
    for (;;)
    {
        ++steps;
        co_yield nullptr;
    }
}

void Mover::Plain(int32_t v)
{
    Calls().push_back("Plain " + std::to_string(v));
}
void Mover::TakeFloat(float v)
{
    Calls().push_back("TakeFloat " + std::to_string(v));
}
void Mover::TakeDouble(double v)
{
    Calls().push_back("TakeDouble " + std::to_string(v));
}
void Mover::TakeInt(int32_t v)
{
    Calls().push_back("TakeInt " + std::to_string(v));
}
void Mover::TakeTwo(int32_t a, int32_t b)
{
    Calls().push_back("TakeTwo " + std::to_string(a + b));
}
void Mover::TakeString(rt::String* s)
{
    Calls().push_back("TakeString " + rt::StringToUtf8(s));
}
void Mover::TakeLook(LookBase* l)
{
    Calls().push_back("TakeLook " + std::to_string(l != nullptr ? l->value : -1));
}

rt::String* StackTraceUtility::ExtractStackTrace()
{
    // The frames of the caller, without this method's own.
    return rt::StringNew(rt::StackTraceText(1, true).c_str());
}

rt::String* StackTraceUtility::PostprocessStacktrace(rt::String* trace, bool)
{
    std::string text = rt::StringToUtf8(trace);
    const std::string folder = rt::StringToUtf8(s_projectFolder);
    if (!folder.empty())
        for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at))
            text.erase(at, folder.size());
    return rt::StringNew(text.c_str());
}

void StackTraceUtility::SetProjectFolder(rt::String* folder)
{
    s_projectFolder = folder;
    ++s_setFolderCalls;
}

void StackTraceUtility::ExtractStringFromExceptionInternal(rt::Object* exception, rt::String** message,
                                                           rt::String** stackTrace)
{
    if (s_throwOnExtract)
        rt::RaiseNotSupportedException("no extraction");
    const std::string text = std::string(rt::ClassGetName(rt::ObjectGetClass(exception))) + ": " +
                             rt::ExceptionGetMessageUtf8(exception);
    *message = rt::StringNew(text.c_str());
    *stackTrace = rt::ExceptionGetStackTrace(exception);
}

ScriptCoroutine* g_sharedCoroutine = nullptr;

namespace
{
rt::Image* g_image = nullptr;

void RegisterAll()
{
    using namespace rt;
    Image* img = ImageGetOrCreate("ScriptingTests.dll");
    g_image = img;

    ClassBuilder<ScriptObject>(img, "TorvoEngine", "Object")
        .field("m_CachedPtr", &ScriptObject::m_CachedPtr, FieldAttr::Private);
    ClassBuilder<LookBase>(img, "Tests", "LookBase")
        .field("value", &LookBase::value)
        .constructor<&LookBase::Ctor>()
        .method<&LookBase::PingWith>("Ping")
        .method<&LookBase::Ping>("Ping", MethodAttr::Public | MethodAttr::Virtual)
        .method<&LookBase::StaticOnly>("StaticOnly")
        .method<&LookBase::BaseOnly>("BaseOnly")
        .method<&LookBase::Twice>("Twice")
        .method<&LookBase::Throw>("Throw");
    ClassBuilder<LookDerived, LookBase>(img, "Tests", "LookDerived")
        .method<&LookDerived::Ping>("Ping", MethodAttr::Public | MethodAttr::Virtual)
        .method<&LookDerived::Alpha>("Alpha")
        .method<&LookDerived::Beta>("Beta");
    ClassBuilder<Accum>(img, "Tests", "Accum").field("total", &Accum::total).method<&Accum::Add>("Add");

    ClassBuilder<WaitForSeconds>(img, "TorvoEngine", "WaitForSeconds")
        .field("m_Seconds", &WaitForSeconds::m_Seconds);
    ClassBuilder<WaitForFixedUpdate>(img, "TorvoEngine", "WaitForFixedUpdate");
    ClassBuilder<WaitForEndOfFrame>(img, "TorvoEngine", "WaitForEndOfFrame");
    ClassBuilder<ScriptCoroutine>(img, "TorvoEngine", "Coroutine")
        .field("m_Ptr", &ScriptCoroutine::m_Ptr, FieldAttr::Private);
    ClassBuilder<ScriptAsyncOperation>(img, "TorvoEngine", "AsyncOperation")
        .field("m_Ptr", &ScriptAsyncOperation::m_Ptr, FieldAttr::Private);
    ClassBuilder<ScriptWWW>(img, "TorvoEngine", "WWW").field("m_Ptr", &ScriptWWW::m_Ptr, FieldAttr::Private);

    ClassBuilder<StackTraceUtility>(img, "TorvoEngine", "StackTraceUtility")
        .method<&StackTraceUtility::ExtractStackTrace>("ExtractStackTrace")
        .method<&StackTraceUtility::PostprocessStacktrace>("PostprocessStacktrace")
        .method<&StackTraceUtility::SetProjectFolder>("SetProjectFolder")
        .method<&StackTraceUtility::ExtractStringFromExceptionInternal>("ExtractStringFromExceptionInternal");

    ClassBuilder<Mover>(img, "Tests", "Mover")
        .field("steps", &Mover::steps)
        .staticField("s_shared", &g_sharedCoroutine)
        .method<&Mover::YieldNulls>("YieldNulls")
        .method<&Mover::WaitSeconds>("WaitSeconds")
        .method<&Mover::WaitFixed>("WaitFixed")
        .method<&Mover::WaitEnd>("WaitEnd")
        .method<&Mover::Nested>("Nested")
        .method<&Mover::NestedEmpty>("NestedEmpty")
        .method<&Mover::Inner>("Inner")
        .method<&Mover::Empty>("Empty")
        .method<&Mover::Throws>("Throws")
        .method<&Mover::ThrowsAtOnce>("ThrowsAtOnce")
        .method<&Mover::YieldNumber>("YieldNumber")
        .method<&Mover::WaitOn>("WaitOn")
        .method<&Mover::Forever>("Forever")
        .method<&Mover::WaitOperation>("WaitOperation")
        .method<&Mover::WaitDownload>("WaitDownload")
        .method<&Mover::Plain>("Plain")
        .method<&Mover::TakeFloat>("TakeFloat")
        .method<&Mover::TakeDouble>("TakeDouble")
        .method<&Mover::TakeInt>("TakeInt")
        .method<&Mover::TakeTwo>("TakeTwo")
        .method<&Mover::TakeString>("TakeString")
        .method<&Mover::TakeLook>("TakeLook");

    ImageSetupAll(img);
}
} // namespace

void RegisterScriptingTestClasses()
{
    static std::once_flag once;
    std::call_once(once, RegisterAll);
}

rt::Image* ScriptingTestImage()
{
    RegisterScriptingTestClasses();
    return g_image;
}
} // namespace sctest
