#pragma once
// Script classes of the scripting-bridge tests, registered into the image "ScriptingTests.dll", and
// the engine-side test host.
#include <string>
#include <vector>

#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Corlib.h"
#include "platform/runtime/Coroutine.h"

namespace sctest
{
// What the script methods did, in call order.
std::vector<std::string>& Calls();

// TorvoEngine.Object: the engine wrapper, its native pointer first.
struct ScriptObject : rt::Object
{
    void* m_CachedPtr;
};

// Method lookup: overloads, statics, a parent-only method and an override.
struct LookBase : rt::Object
{
    int32_t value;
    void PingWith(int32_t v);
    void Ping();
    static void StaticOnly();
    void BaseOnly();
    int32_t Twice(int32_t v) { return v * 2; }
    void Throw();
    void Ctor() { value = 7; }
};
struct LookDerived : LookBase
{
    void Ping();
    void Alpha();
    void Beta();
};

// A value type with a method.
struct Accum
{
    int32_t total;
    void Add(int32_t v) { total += v; }
};

// Wait objects as the script-side library declares them.
struct WaitForSeconds : rt::Object
{
    float m_Seconds;
};
struct WaitForFixedUpdate : rt::Object
{
};
struct WaitForEndOfFrame : rt::Object
{
};
// TorvoEngine.Coroutine: the native record's address first.
struct ScriptCoroutine : rt::Object
{
    void* m_Ptr;
};

// TorvoEngine.AsyncOperation and TorvoEngine.WWW: the native operation's or download's address first.
struct ScriptAsyncOperation : rt::Object
{
    void* m_Ptr;
};
struct ScriptWWW : rt::Object
{
    void* m_Ptr;
};

// A behaviour's script instance with coroutines.
struct Mover : rt::Object
{
    int32_t steps;
    rt::Iterator YieldNulls(int32_t count);
    rt::Iterator WaitSeconds(float seconds);
    rt::Iterator WaitFixed();
    rt::Iterator WaitEnd();
    rt::Iterator Nested();
    rt::Iterator NestedEmpty();
    rt::Iterator Inner();
    rt::Iterator Empty();
    rt::Iterator Throws();
    rt::Iterator ThrowsAtOnce();
    rt::Iterator YieldNumber();
    rt::Iterator WaitOn(ScriptCoroutine* other);
    rt::Iterator Forever();
    // Keep a fresh object in the frame (reachable through s_frameObjectHandle, a weak handle), then
    // wait on what they are given.
    rt::Iterator WaitOperation(ScriptAsyncOperation* operation);
    rt::Iterator WaitDownload(ScriptWWW* download);
    static inline uint32_t s_frameObjectHandle = 0;
    void Plain(int32_t v);
    void TakeFloat(float v);
    void TakeDouble(double v);
    void TakeInt(int32_t v);
    void TakeTwo(int32_t a, int32_t b);
    void TakeString(rt::String* s);
    void TakeLook(LookBase* l);
};

// TorvoEngine.StackTraceUtility as the script-side library provides it: strips the project folder
// from traces, extracts exception texts; `s_throwOnExtract` makes the extraction throw.
struct StackTraceUtility : rt::Object
{
    static inline rt::String* s_projectFolder = nullptr;
    static inline bool s_throwOnExtract = false;
    static inline int32_t s_setFolderCalls = 0;
    static rt::String* ExtractStackTrace();
    static rt::String* PostprocessStacktrace(rt::String* trace, bool stripEngineInternalInformation);
    static void SetProjectFolder(rt::String* folder);
    static void ExtractStringFromExceptionInternal(rt::Object* exception, rt::String** message,
                                                   rt::String** stackTrace);
};

void RegisterScriptingTestClasses();
rt::Image* ScriptingTestImage();

// The coroutine that WaitOn / test code shares (kept alive by the class's static).
extern ScriptCoroutine* g_sharedCoroutine;
} // namespace sctest
