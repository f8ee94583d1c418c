/*
 * Gives tests script-callable bodies that append a line to one shared log, Calls(), so the order
 * in which they ran can be compared as text. Most of the Mover coroutines log on both sides of a
 * yield, which shows how far their driver has resumed them. RegisterAll describes the types to the
 * runtime as one image. RegisterScriptingTestClasses runs it a single time, and ScriptingTestImage
 * goes through that call before handing the image out.
 */
#include "engine/scripting/tests/ScriptingTestClasses.h"

#include <mutex>

namespace sctest
{
// The vector is built on the first call, so it exists whichever caller comes first. Entries pile
// up across tests until a caller clears them through the returned reference.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> s_calls;
    return s_calls;
}

// RegisterAll publishes this under the script name "Ping", next to the parameterless one, so a
// lookup by name alone has two candidates. The logged argument tells them apart: 3 gives
// "Base.Ping(3)".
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
    // The object's value goes into the message, so after Ctor has set it to 7 the text reads
    // "thrown by script 7".
    rt::RaiseInvalidOperationException("thrown by script %d", value);
}
// In C++ this only hides LookBase::Ping, as neither is declared virtual. The override exists
// through the Virtual flag in RegisterAll, so a direct C++ call through a LookBase pointer still
// logs "Base.Ping".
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
    // A count of 2 logs "YieldNulls 0" and "YieldNulls 1", then "YieldNulls end" once resumed
    // after the second yield. A zero or negative count logs only the end line.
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
    // The duration must be in place before the yield, since the driver can read the object as soon
    // as it receives it.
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
    // Hands over the iterator itself. Nothing here steps Inner, so whether its lines land between
    // "Nested begin" and "Nested end" depends on the driver.
    co_yield Inner();
    Calls().push_back("Nested end");
}

rt::Iterator Mover::NestedEmpty()
{
    Calls().push_back("NestedEmpty begin");
    // Covers a nested iterator that finishes without yielding anything.
    co_yield Empty();
    Calls().push_back("NestedEmpty end");
}

rt::Iterator Mover::Empty()
{
    Calls().push_back("Empty");
    // This keyword is what makes the function a coroutine; without it there would be no Iterator
    // to return.
    co_return;
}

rt::Iterator Mover::Throws()
{
    Calls().push_back("Throws 0");
    co_yield nullptr;
    Calls().push_back("Throws 1");
    // Reached only when the coroutine is resumed after its first yield, so the failure comes from
    // a later step than the one in ThrowsAtOnce.
    rt::RaiseInvalidOperationException("coroutine failed after %d", 1);
}

rt::Iterator Mover::ThrowsAtOnce()
{
    Calls().push_back("ThrowsAtOnce");
    rt::RaiseArgumentException("x", "bad start");
    // The raise above leaves first; the statement stays because it turns the body into a
    // coroutine.
    co_return;
}

rt::Iterator Mover::YieldNumber()
{
    // Yields a value that is neither null, a wait object nor an iterator.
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
    // The weak handle does not keep the object alive, so its target shows whether the suspended
    // frame does. WaitDownload writes the same static, so the handle belongs to whichever ran
    // last.
    s_frameObjectHandle = rt::GCHandleNewWeak(kept);
    Calls().push_back("WaitOperation begin");
    co_yield operation;
    // Using the object after the yield forces the pointer to survive the suspension inside the
    // coroutine frame.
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
    // Has no end and logs nothing; steps is the only trace of how often it was resumed.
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
    // std::to_string prints six decimals, so 1.5 is logged as "TakeFloat 1.500000".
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
    // Logs the sum: 2 and 3 give "TakeTwo 5", and swapped arguments would look the same.
    Calls().push_back("TakeTwo " + std::to_string(a + b));
}
void Mover::TakeString(rt::String* s)
{
    Calls().push_back("TakeString " + rt::StringToUtf8(s));
}
void Mover::TakeLook(LookBase* l)
{
    // A null argument is logged as -1, so it can be told from an object unless that object's value
    // is -1.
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
    // An empty folder would match at position 0 and erase nothing, so the loop would never end.
    // With folder "/p/", the text "/p/a.cs /p/b.cs" becomes "a.cs b.cs".
    if (!folder.empty())
        for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at))
            text.erase(at, folder.size());
    return rt::StringNew(text.c_str());
}

void StackTraceUtility::SetProjectFolder(rt::String* folder)
{
    s_projectFolder = folder;
    // Counts calls, not changes: setting the same folder twice adds two.
    ++s_setFolderCalls;
}

void StackTraceUtility::ExtractStringFromExceptionInternal(rt::Object* exception, rt::String** message,
                                                           rt::String** stackTrace)
{
    // Raises before either output is written, so the caller's two variables keep their earlier
    // contents.
    if (s_throwOnExtract)
        rt::RaiseNotSupportedException("no extraction");
    // Joins class name and message as "Name: message"; the trace is returned separately.
    const std::string text = std::string(rt::ClassGetName(rt::ObjectGetClass(exception))) + ": " +
                             rt::ExceptionGetMessageUtf8(exception);
    *message = rt::StringNew(text.c_str());
    *stackTrace = rt::ExceptionGetStackTrace(exception);
}

// RegisterAll passes this variable's address as Mover's static field "s_shared", so script-side
// and C++ code see the same pointer.
ScriptCoroutine* g_sharedCoroutine = nullptr;

namespace
{
rt::Image* g_image = nullptr;

// Lookups go by the names given here, which can differ from the C++ ones: ScriptCoroutine is
// registered as "Coroutine" and ScriptWWW as "WWW". ImageSetupAll comes after the last builder, so
// a new class has to be added above it.
void RegisterAll()
{
    using namespace rt;
    Image* img = ImageGetOrCreate("ScriptingTests.dll");
    g_image = img;

    ClassBuilder<ScriptObject>(img, "TorvoEngine", "Object")
        .TORVO_RT_FIELD(ScriptObject, m_CachedPtr, FieldAttr::Private);
    ClassBuilder<LookBase>(img, "Tests", "LookBase")
        .TORVO_RT_FIELD(LookBase, value)
        .constructor<&LookBase::Ctor>()
        .method<&LookBase::PingWith>("Ping")
        .TORVO_RT_METHOD(LookBase, Ping, MethodAttr::Public | MethodAttr::Virtual)
        .TORVO_RT_METHOD(LookBase, StaticOnly)
        .TORVO_RT_METHOD(LookBase, BaseOnly)
        .TORVO_RT_METHOD(LookBase, Twice)
        .TORVO_RT_METHOD(LookBase, Throw);
    ClassBuilder<LookDerived, LookBase>(img, "Tests", "LookDerived")
        .TORVO_RT_METHOD(LookDerived, Ping, MethodAttr::Public | MethodAttr::Virtual)
        .TORVO_RT_METHOD(LookDerived, Alpha)
        .TORVO_RT_METHOD(LookDerived, Beta);
    ClassBuilder<Accum>(img, "Tests", "Accum").TORVO_RT_FIELD(Accum, total).TORVO_RT_METHOD(Accum, Add);

    ClassBuilder<WaitForSeconds>(img, "TorvoEngine", "WaitForSeconds")
        .TORVO_RT_FIELD(WaitForSeconds, m_Seconds);
    ClassBuilder<WaitForFixedUpdate>(img, "TorvoEngine", "WaitForFixedUpdate");
    ClassBuilder<WaitForEndOfFrame>(img, "TorvoEngine", "WaitForEndOfFrame");
    ClassBuilder<ScriptCoroutine>(img, "TorvoEngine", "Coroutine")
        .TORVO_RT_FIELD(ScriptCoroutine, m_Ptr, FieldAttr::Private);
    ClassBuilder<ScriptAsyncOperation>(img, "TorvoEngine", "AsyncOperation")
        .TORVO_RT_FIELD(ScriptAsyncOperation, m_Ptr, FieldAttr::Private);
    ClassBuilder<ScriptWWW>(img, "TorvoEngine", "WWW").TORVO_RT_FIELD(ScriptWWW, m_Ptr, FieldAttr::Private);

    ClassBuilder<StackTraceUtility>(img, "TorvoEngine", "StackTraceUtility")
        .TORVO_RT_METHOD(StackTraceUtility, ExtractStackTrace)
        .TORVO_RT_METHOD(StackTraceUtility, PostprocessStacktrace)
        .TORVO_RT_METHOD(StackTraceUtility, SetProjectFolder)
        .TORVO_RT_METHOD(StackTraceUtility, ExtractStringFromExceptionInternal);

    ClassBuilder<Mover>(img, "Tests", "Mover")
        .TORVO_RT_FIELD(Mover, steps)
        .staticField("s_shared", &g_sharedCoroutine)
        .TORVO_RT_METHOD(Mover, YieldNulls)
        .TORVO_RT_METHOD(Mover, WaitSeconds)
        .TORVO_RT_METHOD(Mover, WaitFixed)
        .TORVO_RT_METHOD(Mover, WaitEnd)
        .TORVO_RT_METHOD(Mover, Nested)
        .TORVO_RT_METHOD(Mover, NestedEmpty)
        .TORVO_RT_METHOD(Mover, Inner)
        .TORVO_RT_METHOD(Mover, Empty)
        .TORVO_RT_METHOD(Mover, Throws)
        .TORVO_RT_METHOD(Mover, ThrowsAtOnce)
        .TORVO_RT_METHOD(Mover, YieldNumber)
        .TORVO_RT_METHOD(Mover, WaitOn)
        .TORVO_RT_METHOD(Mover, Forever)
        .TORVO_RT_METHOD(Mover, WaitOperation)
        .TORVO_RT_METHOD(Mover, WaitDownload)
        .TORVO_RT_METHOD(Mover, Plain)
        .TORVO_RT_METHOD(Mover, TakeFloat)
        .TORVO_RT_METHOD(Mover, TakeDouble)
        .TORVO_RT_METHOD(Mover, TakeInt)
        .TORVO_RT_METHOD(Mover, TakeTwo)
        .TORVO_RT_METHOD(Mover, TakeString)
        .TORVO_RT_METHOD(Mover, TakeLook);

    ImageSetupAll(img);
}
} // namespace

void RegisterScriptingTestClasses()
{
    // Concurrent callers wait until the first has finished. If RegisterAll throws, the flag stays
    // unset and the next call tries again.
    static std::once_flag once;
    std::call_once(once, RegisterAll);
}

rt::Image* ScriptingTestImage()
{
    // Registration sets g_image; without this call an early caller would get null.
    RegisterScriptingTestClasses();
    return g_image;
}
} // namespace sctest
