/*
 * Implements the script-side application, preference, system-information and text-asset classes,
 * mostly as direct calls into the engine through Call<Id::...>, and describes them to the script
 * runtime. Log lines come the other way: the engine enters CallLogCallback, which reads two shared
 * handler chains and invokes them, while the add and remove methods swap new chains in atomically.
 * Values bound for a hosting page are first turned into JavaScript text by ObjectToJSString and
 * then sent as one statement. RegisterApplicationClasses ties the C++ members to their script
 * names and hooks up the static constructor that fills EngineClock::epoch.
 */
#include "engine/scripting/api/core/Application.h"

#include <atomic>

#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Collections.h"
#include "platform/runtime/lib/Format.h"
#include "platform/runtime/lib/Text.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

namespace
{
// A log-handler chain of exactly the LogCallback class; anything else raises InvalidCastException.
LogCallback* ExactLogCallback(rt::Delegate* d)
{
    // Null passes, because removing the last handler leaves an empty chain. The comparison is for
    // the same class, not for a base or a compatible one, which is what makes the static_cast
    // below valid.
    if (d != nullptr && rt::ObjectGetClass(d) != rt::ClassOf<LogCallback>())
        rt::RaiseInvalidCastException(rt::ObjectGetClass(d), rt::ClassOf<LogCallback>());
    return static_cast<LogCallback*>(d);
}

// Combines or removes against the field's current chain; a change made meanwhile by another
// thread is not lost (compare-and-swap), and readers see a complete chain (release/acquire).
void ChangeHandlers(LogCallback*& field, LogCallback* handler, bool add)
{
    // The field itself stays a plain pointer, so the atomicity lives in this reference. While
    // another thread may touch the field, each access has to go through atomic_ref too; a bare
    // read beside it would be a data race.
    std::atomic_ref<LogCallback*> ref(field);
    LogCallback* current = ref.load(std::memory_order_acquire);
    for (;;)
    {
        // The new chain is computed from the value in current, so it must be rebuilt on each pass.
        // If thread A adds h1 while thread B adds h2 and A wins, B's exchange fails, current
        // becomes the chain with h1, and B's second pass yields h1 plus h2.
        LogCallback* next = ExactLogCallback(add ? rt::DelegateCombine(current, handler)
                                                 : rt::DelegateRemove(current, handler));
        // The weak form may fail even when the field is unchanged, which the loop absorbs. On
        // failure it stores the field's present value in current with acquire order, so no
        // separate reload is needed. Release on success publishes the new chain's contents before
        // its pointer.
        if (ref.compare_exchange_weak(current, next, std::memory_order_release, std::memory_order_acquire))
            return;
    }
}

// The acquire load pairs with the release in ChangeHandlers. Callers keep the returned pointer in
// a local and test and invoke that one, rather than reading the field twice.
LogCallback* ReadHandlers(LogCallback*& field)
{
    return std::atomic_ref<LogCallback*>(field).load(std::memory_order_acquire);
}

// Shared by the argument list of a call and the elements of an array literal, so both are spaced
// alike.
constexpr std::u16string_view kArgumentSeparator = u", ";
} // namespace

// --- log hooks ---------------------------------------------------------------------------------------

void Application::add_logMessageReceived(LogCallback* handler)
{
    // The chain is changed before the engine is told to report log lines, so the first line
    // reported because of this call already finds the handler.
    ChangeHandlers(s_LogCallbackHandler, handler, true);
    SetLogCallbackDefined(true);
}

void Application::remove_logMessageReceived(LogCallback* handler)
{
    // Only the chain changes here; the engine's flag is left as it is. When the chain has become
    // empty, CallLogCallback reads null and skips it.
    ChangeHandlers(s_LogCallbackHandler, handler, false);
}

void Application::add_logMessageReceivedThreaded(LogCallback* handler)
{
    // Same steps as for the main-thread hook but on the separate threaded chain. A handler added
    // to both chains is called twice for a line logged on the main thread.
    ChangeHandlers(s_LogCallbackHandlerThreaded, handler, true);
    SetLogCallbackDefined(true);
}

void Application::remove_logMessageReceivedThreaded(LogCallback* handler)
{
    ChangeHandlers(s_LogCallbackHandlerThreaded, handler, false);
}

void Application::CallLogCallback(rt::String* logString, rt::String* stackTrace, LogType type,
                                  bool invokedOnMainThread)
{
    // These handlers run only for lines logged on the main thread. A line from a worker thread
    // arrives with false and goes to the threaded chain alone; it is not queued here for later
    // delivery.
    if (invokedOnMainThread)
        if (LogCallback* handler = ReadHandlers(s_LogCallbackHandler))
            handler->Invoke(logString, stackTrace, type);
    // Runs for main-thread and worker-thread lines alike, after the main-thread chain, so these
    // handlers must cope with being entered from several threads at once. The chain is read once:
    // a handler removed after this read can still receive the current line.
    if (LogCallback* threaded = ReadHandlers(s_LogCallbackHandlerThreaded))
        threaded->Invoke(logString, stackTrace, type);
}

void Application::SetLogCallbackDefined(bool defined)
{
    // One flag serves both chains, which is why both add methods set it.
    Call<Id::Application_SetLogCallbackDefined>(defined);
}

// --- plain wrappers ----------------------------------------------------------------------------------

void Application::Quit()
{
    Call<Id::Application_Quit>();
}
bool Application::get_isPlaying()
{
    return Call<Id::Application_get_isPlaying>();
}
bool Application::get_isEditor()
{
    return Call<Id::Application_get_isEditor>();
}
// The engine's number is passed through as the enum unchecked. RuntimePlatform names just the
// value 8, so callers should expect values without an enumerator and give a switch a default
// branch.
RuntimePlatform Application::get_platform()
{
    return Call<Id::Application_get_platform>();
}
bool Application::get_runInBackground()
{
    return Call<Id::Application_get_runInBackground>();
}
void Application::set_runInBackground(bool value)
{
    Call<Id::Application_set_runInBackground>(value);
}
rt::String* Application::get_dataPath()
{
    return Call<Id::Application_get_dataPath>();
}
rt::String* Application::get_streamingAssetsPath()
{
    return Call<Id::Application_get_streamingAssetsPath>();
}
rt::String* Application::get_persistentDataPath()
{
    return Call<Id::Application_get_persistentDataPath>();
}
rt::String* Application::get_temporaryCachePath()
{
    return Call<Id::Application_get_temporaryCachePath>();
}
rt::String* Application::get_torvoVersion()
{
    return Call<Id::Application_get_torvoVersion>();
}
rt::String* Application::get_version()
{
    return Call<Id::Application_get_version>();
}
rt::String* Application::get_bundleIdentifier()
{
    return Call<Id::Application_get_bundleIdentifier>();
}
rt::String* Application::get_productName()
{
    return Call<Id::Application_get_productName>();
}
rt::String* Application::get_companyName()
{
    return Call<Id::Application_get_companyName>();
}
bool Application::RequestAdvertisingIdentifierAsync(AdvertisingIdentifierCallback* delegateMethod)
{
    return Call<Id::Application_RequestAdvertisingIdentifierAsync>(delegateMethod);
}
void Application::OpenURL(rt::String* url)
{
    Call<Id::Application_OpenURL>(url);
}
int32_t Application::get_targetFrameRate()
{
    return Call<Id::Application_get_targetFrameRate>();
}
void Application::set_targetFrameRate(int32_t value)
{
    Call<Id::Application_set_targetFrameRate>(value);
}
// SystemLanguage has no enumerators here, so the result can be compared or cast as an int32 value
// but not matched by name.
SystemLanguage Application::get_systemLanguage()
{
    return Call<Id::Application_get_systemLanguage>();
}
NetworkReachability Application::get_internetReachability()
{
    return Call<Id::Application_get_internetReachability>();
}

// --- call-out to a hosting page ------------------------------------------------------------------------

void Application::ExternalCall(rt::String* functionName, rt::Array<rt::Object*>* args)
{
    // The arguments are turned into text before the engine is entered, so the engine receives one
    // finished statement and no script objects.
    Internal_ExternalCall(BuildInvocationForArguments(functionName, args));
}

void Application::ExternalEval(rt::String* script)
{
    const int32_t length = Deref(script)->Length();
    // The length test comes first because an empty script has no last character and the index
    // would be -1. For "f()" the length is 3, Chars()[2] is ')' and the script becomes "f();",
    // while "f();" goes on unchanged. Only the very last character counts, so "f(); " with a
    // trailing space gets one more semicolon.
    if (length > 0 && script->Chars()[length - 1] != u';')
        script = rt::StringConcat(script, RT_STR(";"));
    // The local pointer may now refer to a new string; the caller's string object is not altered.
    Internal_ExternalCall(script);
}

void Application::Internal_ExternalCall(rt::String* script)
{
    Call<Id::Application_Internal_ExternalCall>(script);
}

// Builds the text of one JavaScript call statement. With the name move and the arguments 1 and "a"
// the result is move(1, "a"); and with an empty array it is move();
rt::String* Application::BuildInvocationForArguments(rt::String* functionName, rt::Array<rt::Object*>* args)
{
    auto* sb = rt::NewObject<rt::StringBuilder>();
    // The name goes in as it is, without quoting or escaping, so a dotted path such as page.move
    // also works as the call target.
    sb->Append(functionName);
    sb->AppendChar(u'(');
    const int32_t n = Deref(args)->Length();
    for (int32_t i = 0; i < n; ++i)
    {
        // The separator precedes each argument but the first, so neither an empty list nor the
        // last argument leaves a stray comma.
        if (i > 0)
            sb->AppendUtf16(kArgumentSeparator);
        sb->Append(ObjectToJSString((*args)[i]));
    }
    sb->AppendChar(u')');
    sb->AppendChar(u';');
    return sb->ToString();
}

// Turns a script value into a JavaScript literal, choosing by its class: strings and chars are
// quoted, the listed number types stay bare, lists become array literals, and whatever is left is
// quoted as its ToString text. Lists and that last case call this method again.
rt::String* Application::ObjectToJSString(rt::Object* o)
{
    // Null has to be handled before the class is asked for, since there is no object to ask. The
    // result is the bare word null, not a quoted string.
    if (o == nullptr)
        return RT_STR("null");
    rt::Class* klass = rt::ObjectGetClass(o);
    if (klass == rt::ClassOf<rt::String>())
    {
        rt::String* s = static_cast<rt::String*>(o);
        // Backslashes must be doubled before the other replacements, which add backslashes of
        // their own. For a"b the quote becomes \" in the next step; were this step to run after
        // it, that would turn into \\" and the literal would end early.
        s = rt::StringReplace(s, RT_STR("\\"), RT_STR("\\\\"));
        s = rt::StringReplace(s, RT_STR("\""), RT_STR("\\\""));
        // A raw line break may not stand inside a quoted JavaScript literal, so the break is
        // replaced by a backslash and a letter, here and for the carriage return below.
        s = rt::StringReplace(s, RT_STR("\n"), RT_STR("\\n"));
        s = rt::StringReplace(s, RT_STR("\r"), RT_STR("\\r"));
        // The length 1 is given explicitly because a view built from the pointer alone would stop
        // at the zero character and be empty. Zero characters are dropped, not escaped, so the
        // page gets a shorter string.
        s = rt::StringReplace(s, rt::StringFromUtf16(std::u16string_view(u"\0", 1)), rt::StringEmpty());
        // U+2028 and U+2029 are line terminators in JavaScript, and before ES2019 they were not
        // allowed raw inside a string literal. They too are dropped instead of escaped.
        s = rt::StringReplace(s, rt::StringFromUtf16(u"\u2028"), rt::StringEmpty());
        s = rt::StringReplace(s, rt::StringFromUtf16(u"\u2029"), rt::StringEmpty());
        return rt::StringConcat(rt::StringConcat(RT_STR("\""), s), RT_STR("\""));
    }
    // Only these integer classes are written without quotes. A boxed int64_t, for instance, is not
    // in the list and reaches the last line, so 5 arrives on the page as the string "5".
    if (klass == rt::ClassOf<int32_t>() || klass == rt::ClassOf<int16_t>() ||
        klass == rt::ClassOf<uint32_t>() || klass == rt::ClassOf<uint16_t>() ||
        klass == rt::ClassOf<uint8_t>())
        return rt::ObjectToString(o);
    // Floating-point values have formatting calls of their own and are unboxed first; the unboxed
    // type must match the class just tested.
    if (klass == rt::ClassOf<float>())
        return rt::SingleToString(rt::UnboxValue<float>(o), nullptr, true);
    if (klass == rt::ClassOf<double>())
        return rt::DoubleToString(rt::UnboxValue<double>(o), nullptr, true);
    if (klass == rt::ClassOf<char16_t>())
    {
        const char16_t c = rt::UnboxValue<char16_t>(o);
        // A double quote needs a backslash inside the quotes, so the result is the four characters
        // "\"" and not three.
        if (c == u'"')
            return RT_STR("\"\\\"\"");
        // The array holds three code units and no terminator, so the view must be given its
        // length.
        const char16_t text[] = {u'"', c, u'"'};
        return rt::StringFromUtf16(std::u16string_view(text, 3));
    }
    // Reached after the exact class tests, this one accepts whatever implements IList, arrays as
    // well as list classes. The elements are converted by the same method, so a list holding 1 and
    // a list of 2 and 3 gives [1, [2, 3]].
    if (rt::ObjectIsInstance(o, rt::ClassOf<rt::IList>()))
    {
        // The count is taken once, before the loop, so the list must not shrink while its elements
        // are being converted; their ToString methods may run script code.
        const int32_t count = rt::Dispatch<int32_t()>(o, rt::CoreMethodIListGetCount());
        auto* sb = rt::NewObject<rt::StringBuilder>();
        sb->AppendChar(u'[');
        for (int32_t i = 0; i < count; ++i)
        {
            if (i > 0)
                sb->AppendUtf16(kArgumentSeparator);
            sb->Append(
                ObjectToJSString(rt::Dispatch<rt::Object*(int32_t)>(o, rt::CoreMethodIListGetItem(), i)));
        }
        sb->AppendChar(u']');
        return sb->ToString();
    }
    // The second call receives a string or null and therefore ends in the string or the null
    // branch. The text is thus escaped and quoted: an object whose ToString gives Door becomes
    // "Door".
    return ObjectToJSString(rt::ObjectToString(o));
}

// --- PlayerPrefs -------------------------------------------------------------------------------------

namespace
{
// Common end of both setters. Being noreturn, it lets them call it as their last statement with
// nothing to follow.
[[noreturn]] void RaisePrefsRefused()
{
    rt::Raise(rt::NewObject<PlayerPrefsException>(RT_STR("Could not store preference value")));
}
} // namespace

// Reports a refused write as false and raises nothing itself; SetInt turns that result into the
// exception. The string pair below works the same way.
bool PlayerPrefs::TrySetInt(rt::String* key, int32_t value)
{
    return Call<Id::PlayerPrefs_TrySetInt>(key, value);
}
bool PlayerPrefs::TrySetSetString(rt::String* key, rt::String* value)
{
    return Call<Id::PlayerPrefs_TrySetSetString>(key, value);
}
// Returns normally only if the engine accepted the value, so script code learns of a refusal
// through PlayerPrefsException and not through a result.
void PlayerPrefs::SetInt(rt::String* key, int32_t value)
{
    if (!TrySetInt(key, value))
        RaisePrefsRefused();
}
void PlayerPrefs::SetString(rt::String* key, rt::String* value)
{
    if (!TrySetSetString(key, value))
        RaisePrefsRefused();
}
// The default travels into the engine with the key, so the choice between stored value and default
// is not made here.
int32_t PlayerPrefs::GetInt(rt::String* key, int32_t defaultValue)
{
    return Call<Id::PlayerPrefs_GetInt>(key, defaultValue);
}
rt::String* PlayerPrefs::GetString(rt::String* key, rt::String* defaultValue)
{
    return Call<Id::PlayerPrefs_GetString>(key, defaultValue);
}
// Passes an empty string as the default rather than null.
rt::String* PlayerPrefs::GetString(rt::String* key)
{
    return GetString(key, rt::StringEmpty());
}
void PlayerPrefs::DeleteAll()
{
    Call<Id::PlayerPrefs_DeleteAll>();
}

// --- SystemInfo --------------------------------------------------------------------------------------

rt::String* SystemInfo::get_operatingSystem()
{
    return Call<Id::SystemInfo_get_operatingSystem>();
}
rt::String* SystemInfo::get_processorType()
{
    return Call<Id::SystemInfo_get_processorType>();
}
int32_t SystemInfo::get_processorCount()
{
    return Call<Id::SystemInfo_get_processorCount>();
}
int32_t SystemInfo::get_systemMemorySize()
{
    return Call<Id::SystemInfo_get_systemMemorySize>();
}
int32_t SystemInfo::get_graphicsMemorySize()
{
    return Call<Id::SystemInfo_get_graphicsMemorySize>();
}
rt::String* SystemInfo::get_graphicsDeviceName()
{
    return Call<Id::SystemInfo_get_graphicsDeviceName>();
}
int32_t SystemInfo::get_graphicsDeviceID()
{
    return Call<Id::SystemInfo_get_graphicsDeviceID>();
}
GraphicsDeviceType SystemInfo::get_graphicsDeviceType()
{
    return Call<Id::SystemInfo_get_graphicsDeviceType>();
}
rt::String* SystemInfo::get_graphicsDeviceVersion()
{
    return Call<Id::SystemInfo_get_graphicsDeviceVersion>();
}
int32_t SystemInfo::get_graphicsShaderLevel()
{
    return Call<Id::SystemInfo_get_graphicsShaderLevel>();
}
bool SystemInfo::get_graphicsMultiThreaded()
{
    return Call<Id::SystemInfo_get_graphicsMultiThreaded>();
}
bool SystemInfo::get_supportsRenderTextures()
{
    return Call<Id::SystemInfo_get_supportsRenderTextures>();
}
bool SystemInfo::get_supportsImageEffects()
{
    return Call<Id::SystemInfo_get_supportsImageEffects>();
}
bool SystemInfo::get_supportsComputeShaders()
{
    return Call<Id::SystemInfo_get_supportsComputeShaders>();
}
// The format crosses as its int32 value with no range check on this side.
bool SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat format)
{
    return Call<Id::SystemInfo_SupportsRenderTextureFormat>(format);
}
NPOTSupport SystemInfo::get_npotSupport()
{
    return Call<Id::SystemInfo_get_npotSupport>();
}
rt::String* SystemInfo::get_deviceUniqueIdentifier()
{
    return Call<Id::SystemInfo_get_deviceUniqueIdentifier>();
}
rt::String* SystemInfo::get_deviceName()
{
    return Call<Id::SystemInfo_get_deviceName>();
}
rt::String* SystemInfo::get_deviceModel()
{
    return Call<Id::SystemInfo_get_deviceModel>();
}
bool SystemInfo::get_supportsAccelerometer()
{
    return Call<Id::SystemInfo_get_supportsAccelerometer>();
}
bool SystemInfo::get_supportsGyroscope()
{
    return Call<Id::SystemInfo_get_supportsGyroscope>();
}
bool SystemInfo::get_supportsLocationService()
{
    return Call<Id::SystemInfo_get_supportsLocationService>();
}
DeviceType SystemInfo::get_deviceType()
{
    return Call<Id::SystemInfo_get_deviceType>();
}

// --- TextAsset, EngineClock --------------------------------------------------------------------------

rt::String* TextAsset::get_text()
{
    // Unlike the static wrappers above, the TextAsset getters pass the object itself as the first
    // argument of the internal call.
    return Call<Id::TextAsset_get_text>(this);
}

rt::Array<uint8_t>* TextAsset::get_bytes()
{
    return Call<Id::TextAsset_get_bytes>(this);
}

void EngineClock::StaticCtor()
{
    // Midnight on 1 January 1970, marked as UTC, the start of Unix time. Until this has run, epoch
    // holds a default-constructed DateTime.
    epoch = rt::DateTime::Create(1970, 1, 1, 0, 0, 0, 0, rt::DateTimeKind::Utc);
}

// --- registration ------------------------------------------------------------------------------------

void RegisterApplicationClasses(rt::Image* image)
{
    using namespace rt;
    // S marks members script code may call; PS marks helpers that are private to scripts although
    // the C++ structs declare them public, such as CallLogCallback and TrySetInt.
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    constexpr uint32_t PS = MethodAttr::Private | MethodAttr::Static;
    constexpr uint32_t SealedType = TypeAttr::Public | TypeAttr::Sealed;
    using A = Application;
    // Enumerators are listed by hand, so one added to the enum in ApiEnums.h must be added here
    // too for scripts to find it by name.
    ClassBuilder<RuntimePlatform>(image, "TorvoEngine", "RuntimePlatform")
        .value("IPhonePlayer", RuntimePlatform::IPhonePlayer);
    ClassBuilder<NetworkReachability>(image, "TorvoEngine", "NetworkReachability")
        .value("NotReachable", NetworkReachability::NotReachable)
        .value("ReachableViaCarrierDataNetwork", NetworkReachability::ReachableViaCarrierDataNetwork)
        .value("ReachableViaLocalAreaNetwork", NetworkReachability::ReachableViaLocalAreaNetwork);
    // These enums are registered without values, in step with their empty C++ definitions, so that
    // method signatures can still refer to the types.
    ClassBuilder<SystemLanguage>(image, "TorvoEngine", "SystemLanguage");
    ClassBuilder<GraphicsDeviceType>(image, "TorvoEngine.Rendering", "GraphicsDeviceType");
    ClassBuilder<RenderTextureFormat>(image, "TorvoEngine", "RenderTextureFormat");
    ClassBuilder<NPOTSupport>(image, "TorvoEngine", "NPOTSupport")
        .value("None", NPOTSupport::None)
        .value("Restricted", NPOTSupport::Restricted)
        .value("Full", NPOTSupport::Full);
    ClassBuilder<DeviceType>(image, "TorvoEngine", "DeviceType")
        .value("Unknown", DeviceType::Unknown)
        .value("Handheld", DeviceType::Handheld)
        .value("Console", DeviceType::Console)
        .value("Desktop", DeviceType::Desktop);

    // Both handler chains are registered as static fields, which makes them known to the runtime
    // as fields of the class and not just as C++ globals.
    ClassBuilder<A>(image, "TorvoEngine", "Application", SealedType)
        .TORVO_RT_STATIC_FIELD(A, s_LogCallbackHandler, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(A, s_LogCallbackHandlerThreaded, FieldAttr::Private)
        .TORVO_RT_METHOD(A, add_logMessageReceived, S)
        .TORVO_RT_METHOD(A, remove_logMessageReceived, S)
        .TORVO_RT_METHOD(A, add_logMessageReceivedThreaded, S)
        .TORVO_RT_METHOD(A, remove_logMessageReceivedThreaded, S)
        .TORVO_RT_METHOD(A, CallLogCallback, PS)
        .TORVO_RT_METHOD(A, SetLogCallbackDefined, PS)
        .TORVO_RT_METHOD(A, Quit, S)
        .TORVO_RT_METHOD(A, get_isPlaying, S)
        .TORVO_RT_METHOD(A, get_isEditor, S)
        .TORVO_RT_METHOD(A, get_platform, S)
        .TORVO_RT_METHOD(A, get_runInBackground, S)
        .TORVO_RT_METHOD(A, set_runInBackground, S)
        .TORVO_RT_METHOD(A, get_dataPath, S)
        .TORVO_RT_METHOD(A, get_streamingAssetsPath, S)
        .TORVO_RT_METHOD(A, get_persistentDataPath, S)
        .TORVO_RT_METHOD(A, get_temporaryCachePath, S)
        .TORVO_RT_METHOD(A, get_torvoVersion, S)
        .TORVO_RT_METHOD(A, get_version, S)
        .TORVO_RT_METHOD(A, get_bundleIdentifier, S)
        .TORVO_RT_METHOD(A, get_productName, S)
        .TORVO_RT_METHOD(A, get_companyName, S)
        .TORVO_RT_METHOD(A, RequestAdvertisingIdentifierAsync, S)
        .TORVO_RT_METHOD(A, OpenURL, S)
        .TORVO_RT_METHOD(A, get_targetFrameRate, S)
        .TORVO_RT_METHOD(A, set_targetFrameRate, S)
        .TORVO_RT_METHOD(A, get_systemLanguage, S)
        .TORVO_RT_METHOD(A, get_internetReachability, S)
        .TORVO_RT_METHOD(A, ExternalCall, S)
        .TORVO_RT_METHOD(A, ExternalEval, S)
        .TORVO_RT_METHOD(A, Internal_ExternalCall, PS)
        .TORVO_RT_METHOD(A, BuildInvocationForArguments, PS)
        .TORVO_RT_METHOD(A, ObjectToJSString, PS);
    {
        // Registered as a delegate class nested in Application. ExactLogCallback compares against
        // this same class through ClassOf<LogCallback>.
        ClassBuilder<LogCallback, MulticastDelegate> b(image, "TorvoEngine", "LogCallback", SealedType);
        b.delegateClass().nestedIn<A>().TORVO_RT_METHOD(LogCallback, Invoke, MethodAttr::Public |
                                                                                   MethodAttr::Virtual);
    }
    {
        ClassBuilder<AdvertisingIdentifierCallback, MulticastDelegate> b(
            image, "TorvoEngine", "AdvertisingIdentifierCallback", SealedType);
        b.delegateClass().nestedIn<A>().TORVO_RT_METHOD(AdvertisingIdentifierCallback, Invoke,
            MethodAttr::Public | MethodAttr::Virtual);
    }

    // The constructor takes the message, matching the single argument RaisePrefsRefused passes to
    // NewObject.
    ClassBuilder<PlayerPrefsException, Exception>(image, "TorvoEngine", "PlayerPrefsException")
        .constructor<&PlayerPrefsException::Ctor>();
    using P = PlayerPrefs;
    using Str = rt::String;
    // GetInt and GetString each exist with and without a default, so the function-pointer type has
    // to pick the overload; the plain method entry could not tell them apart.
    ClassBuilder<P>(image, "TorvoEngine", "PlayerPrefs", SealedType)
        .TORVO_RT_METHOD(P, TrySetInt, PS)
        .TORVO_RT_METHOD(P, TrySetSetString, PS)
        .TORVO_RT_METHOD(P, SetInt, S)
        .TORVO_RT_METHOD(P, SetString, S)
        .TORVO_RT_OVERLOAD(P, GetInt, (int32_t (*)(Str*, int32_t)), S)
        .TORVO_RT_OVERLOAD(P, GetInt, (int32_t (*)(Str*)), S)
        .TORVO_RT_OVERLOAD(P, GetString, (Str* (*)(Str*, Str*)), S)
        .TORVO_RT_OVERLOAD(P, GetString, (Str* (*)(Str*)), S)
        .TORVO_RT_METHOD(P, DeleteAll, S);
    using SI = SystemInfo;
    ClassBuilder<SI>(image, "TorvoEngine", "SystemInfo", SealedType)
        .TORVO_RT_METHOD(SI, get_operatingSystem, S)
        .TORVO_RT_METHOD(SI, get_processorType, S)
        .TORVO_RT_METHOD(SI, get_processorCount, S)
        .TORVO_RT_METHOD(SI, get_systemMemorySize, S)
        .TORVO_RT_METHOD(SI, get_graphicsMemorySize, S)
        .TORVO_RT_METHOD(SI, get_graphicsDeviceName, S)
        .TORVO_RT_METHOD(SI, get_graphicsDeviceID, S)
        .TORVO_RT_METHOD(SI, get_graphicsDeviceType, S)
        .TORVO_RT_METHOD(SI, get_graphicsDeviceVersion, S)
        .TORVO_RT_METHOD(SI, get_graphicsShaderLevel, S)
        .TORVO_RT_METHOD(SI, get_graphicsMultiThreaded, S)
        .TORVO_RT_METHOD(SI, get_supportsRenderTextures, S)
        .TORVO_RT_METHOD(SI, get_supportsImageEffects, S)
        .TORVO_RT_METHOD(SI, get_supportsComputeShaders, S)
        .TORVO_RT_METHOD(SI, SupportsRenderTextureFormat, S)
        .TORVO_RT_METHOD(SI, get_npotSupport, S)
        .TORVO_RT_METHOD(SI, get_deviceUniqueIdentifier, S)
        .TORVO_RT_METHOD(SI, get_deviceName, S)
        .TORVO_RT_METHOD(SI, get_deviceModel, S)
        .TORVO_RT_METHOD(SI, get_supportsAccelerometer, S)
        .TORVO_RT_METHOD(SI, get_supportsGyroscope, S)
        .TORVO_RT_METHOD(SI, get_supportsLocationService, S)
        .TORVO_RT_METHOD(SI, get_deviceType, S);
    // The base is the engine's Object, named in full to keep it apart from rt::Object. ToString is
    // registered as virtual so that it can stand in for the base version.
    ClassBuilder<TextAsset, TorvoEngine::Object>(image, "TorvoEngine", "TextAsset")
        .TORVO_RT_METHOD(TextAsset, get_text)
        .TORVO_RT_METHOD(TextAsset, get_bytes)
        .TORVO_RT_METHOD(TextAsset, ToString, MethodAttr::Public | MethodAttr::Virtual);
    // The static constructor is private in the struct; this function can take its address because
    // EngineClock names it as a friend.
    ClassBuilder<EngineClock>(image, "TorvoEngine", "EngineClock", SealedType)
        .TORVO_RT_STATIC_FIELD(EngineClock, epoch)
        .staticConstructor(&EngineClock::StaticCtor)
        .TORVO_RT_METHOD(EngineClock, get_now, S);
}
} // namespace TorvoEngine
