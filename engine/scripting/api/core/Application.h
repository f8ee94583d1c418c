// Application services (state, paths, quitting, URLs, frame rate, language, reachability, the log
// hooks and their dispatch, the call-out to a hosting page), player preferences, system
// information and text assets. The log-handler fields may be read on any logging thread, so every
// read is an acquire and every change a release (compare-and-swap against concurrent changes).
#pragma once

#include "engine/scripting/api/core/EngineObject.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/lib/Time.h"

namespace TorvoEngine
{
// TorvoEngine.Application/LogCallback: message, stack trace, log type.
struct LogCallback : rt::TypedDelegate<void(rt::String*, rt::String*, LogType)>
{
};
// TorvoEngine.Application/AdvertisingIdentifierCallback: identifier, tracking enabled, error.
struct AdvertisingIdentifierCallback : rt::TypedDelegate<void(rt::String*, bool, rt::String*)>
{
};

// Holds static members only, so no instance is needed. Most of them forward to the engine; the
// state kept on this side is the two handler chains.
struct Application : rt::Object
{
    // Null means no handler. Invoked just for lines logged on the main thread.
    static inline LogCallback* s_LogCallbackHandler = nullptr;
    // Invoked for lines from any thread, the main thread included. Go through the add and remove
    // methods to change either field: a plain assignment could lose a change made at the same
    // moment.
    static inline LogCallback* s_LogCallbackHandlerThreaded = nullptr;

    static void add_logMessageReceived(LogCallback* handler);
    static void remove_logMessageReceived(LogCallback* handler);
    static void add_logMessageReceivedThreaded(LogCallback* handler);
    static void remove_logMessageReceivedThreaded(LogCallback* handler);
    // Called by the engine by name for every log line while the hook is registered.
    static void CallLogCallback(rt::String* logString, rt::String* stackTrace, LogType type,
                                bool invokedOnMainThread);
    // Tells the engine whether to report log lines. The add methods pass true after they have
    // changed their chain.
    static void SetLogCallbackDefined(bool defined);

    static void Quit();
    static bool get_isPlaying();
    static bool get_isEditor();
    static RuntimePlatform get_platform();
    static bool get_runInBackground();
    static void set_runInBackground(bool value);
    static rt::String* get_dataPath();
    static rt::String* get_streamingAssetsPath();
    static rt::String* get_persistentDataPath();
    static rt::String* get_temporaryCachePath();
    static rt::String* get_torvoVersion();
    static rt::String* get_version();
    static rt::String* get_bundleIdentifier();
    static rt::String* get_productName();
    static rt::String* get_companyName();
    static bool RequestAdvertisingIdentifierAsync(AdvertisingIdentifierCallback* delegateMethod);
    static void OpenURL(rt::String* url);
    static int32_t get_targetFrameRate();
    static void set_targetFrameRate(int32_t value);
    static SystemLanguage get_systemLanguage();
    static NetworkReachability get_internetReachability();

    // Sends name(arguments); to the page, with each argument converted by ObjectToJSString.
    static void ExternalCall(rt::String* functionName, rt::Array<rt::Object*>* args);
    // Sends script text as given, adding a semicolon if the last character is not one. An empty
    // script is sent unchanged.
    static void ExternalEval(rt::String* script);
    static void Internal_ExternalCall(rt::String* script);
    static rt::String* BuildInvocationForArguments(rt::String* functionName, rt::Array<rt::Object*>* args);
    // Calls itself for list elements, so a list must not contain itself, directly or through
    // another list.
    static rt::String* ObjectToJSString(rt::Object* o);
};

// Raised by SetInt and SetString when the engine refuses a value.
struct PlayerPrefsException : rt::Exception
{
    void Ctor(rt::String* error) { m_message = error; }
};

// Reads take a default and writes raise on refusal; the two TrySet methods are the non-raising
// steps beneath the setters.
struct PlayerPrefs : rt::Object
{
    static bool TrySetInt(rt::String* key, int32_t value);
    static bool TrySetSetString(rt::String* key, rt::String* value);
    static void SetInt(rt::String* key, int32_t value);
    static void SetString(rt::String* key, rt::String* value);
    static int32_t GetInt(rt::String* key, int32_t defaultValue);
    // A result of 0 can mean a stored 0 or the default; pass a distinct default to the other
    // overload to tell them apart.
    static int32_t GetInt(rt::String* key) { return GetInt(key, 0); }
    static rt::String* GetString(rt::String* key, rt::String* defaultValue);
    static rt::String* GetString(rt::String* key);
    static void DeleteAll();
};

// Static queries with no caching on this side: each getter enters the engine again, so a caller
// that needs a value often may prefer to keep it.
struct SystemInfo : rt::Object
{
    static rt::String* get_operatingSystem();
    static rt::String* get_processorType();
    static int32_t get_processorCount();
    static int32_t get_systemMemorySize();
    static int32_t get_graphicsMemorySize();
    static rt::String* get_graphicsDeviceName();
    static int32_t get_graphicsDeviceID();
    static GraphicsDeviceType get_graphicsDeviceType();
    static rt::String* get_graphicsDeviceVersion();
    static int32_t get_graphicsShaderLevel();
    static bool get_graphicsMultiThreaded();
    static bool get_supportsRenderTextures();
    static bool get_supportsImageEffects();
    static bool get_supportsComputeShaders();
    static bool SupportsRenderTextureFormat(RenderTextureFormat format);
    static NPOTSupport get_npotSupport();
    static rt::String* get_deviceUniqueIdentifier();
    static rt::String* get_deviceName();
    static rt::String* get_deviceModel();
    static bool get_supportsAccelerometer();
    static bool get_supportsGyroscope();
    static bool get_supportsLocationService();
    static DeviceType get_deviceType();
};

struct TextAsset : Object
{
    rt::String* get_text();
    rt::Array<uint8_t>* get_bytes();
    // Gives the asset's text instead of a type or object name, fetched anew through get_text on
    // each call.
    rt::String* ToString() { return get_text(); }
};

// Pairs the current time with a fixed starting point.
struct EngineClock : rt::Object
{
    // Default-constructed at first; the registered static constructor sets it to the start of
    // 1970.
    static inline rt::DateTime epoch{};
    static rt::DateTime get_now() { return rt::DateTime::get_Now(); }

private:
    // Private because the runtime is meant to run it through its registration; the friend below is
    // what allows the address to be taken.
    static void StaticCtor();
    friend void RegisterApplicationClasses(rt::Image* image);
};

// Must run before code here creates or compares these classes, for example through
// ClassOf<LogCallback>. The image is the one the classes are added to.
void RegisterApplicationClasses(rt::Image* image);
} // namespace TorvoEngine
