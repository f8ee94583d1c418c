// Native bodies of TorvoEngine.Application, DebugLogHandler and Debug.
#include <atomic>
#include <string>

#include "engine/core/application/ApplicationInfo.h"
#include "engine/core/application/PlatformApplicationInfo.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/ApplicationFolders.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/PathNameUtility.h"
#include "engine/core/utilities/VersionString.h"
#include "engine/objects/ApplicationPause.h"
#include "engine/objects/PlayerInterface.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/player/FrameStats.h"
#include "engine/interfaces/InputManager.h"
#include "engine/player/PlatformInfo.h"
#include "engine/interfaces/PlayerSettings.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/player/bindings/CoreBindings.h"
#include "engine/player/bindings/LogDelivery.h"
#include "engine/scripting/BehaviourModules.h"
#include "engine/scripting/ScriptingInvocation.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Logging.h"
#include "platform/net/Reachability.h"

namespace
{
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;

// The player's target frame rate as scripts set it; -1 until set.

constexpr const char* kLogFile = "artifacts/generated/common/runtime/TorvoEngineDebugBindings.gen";
// Script messages are reported under this fixed file and line, not under the place in this file
// that reports them.
constexpr int32_t kLogLine = 42;

// Maps the script's log type to engine log mode bits. The script flag is set in every case, so
// entries can be told from the engine's own; type 2, for example, gives kLogModeFromScript |
// kLogModeWarning.
uint32_t LogModeForScriptLogType(int32_t type)
{
    switch (type)
    {
    case 0:
        return kLogModeFromScript | kLogModeScriptError;
    case 1:
        return kLogModeFromScript | kLogModeScriptAssert;
    case 2:
        return kLogModeFromScript | kLogModeWarning;
    case 3:
        return kLogModeFromScript | kLogModeScriptLog;
    case 4:
        return kLogModeFromScript | kLogModeScriptException;
    // A value outside the enum is still logged, with the same mode as type 1, rather than lost.
    default:
        return kLogModeFromScript | kLogModeScriptAssert;
    }
}

// The context's instance ID: only for a live engine object, and only on the main thread.
int32_t ContextInstanceID(TE::Object* context)
{
    // Tested before the object is touched, so a log call from another thread never looks up the
    // native object; its entry goes out with ID 0, meaning no context.
    if (!CurrentThread::IsMainThread())
        return 0;
    Object* native = bindings::NativeOf(context);
    return native != nullptr ? native->GetInstanceID() : 0;
}

void InternalLog(TE::LogType type, rt::String* message, TE::Object* context)
{
    const int32_t instanceID = ContextInstanceID(context);
    const std::string text = bindings::ToEngine(message);
    ReportLogEntry(text, kLogFile, kLogLine, LogModeForScriptLogType(static_cast<int32_t>(type)), instanceID);
}

void InternalLogException(rt::Exception* exception, TE::Object* context)
{
    // The context follows the same rule as in InternalLog: an exception logged off the main thread
    // carries no instance ID.
    Scripting::LogException(bindings::AsScripting(exception), ContextInstanceID(context));
}

// Drawing a debug line and breaking have no effect here; the empty bodies are registered so that
// the script calls still find something to run.
void DrawLine(TE::Vector3*, TE::Vector3*, TE::Color*, float, bool) {}
void Break() {}
bool IsDebugBuild()
{
    // Without build settings the answer is false, so a script asking too early sees a non-debug
    // build.
    BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr && settings->isDebugBuild;
}

void SetLogCallbackDefined(bool defined)
{
    SetScriptLogCallbackRegistered(defined);
}

// The input manager handles the request when there is one. Otherwise the quit flag is set on the
// player services directly, so quitting does not depend on that manager existing.
void Quit()
{
    if (InputManager* input = GetInputManagerPtr())
        input->QuitApplication();
    else
        GetPlayerServices().SetQuitRequested(true);
}
bool IsPlaying()
{
    return IsWorldPlayingForScripts();
}
bool IsEditor()
{
    return false;
}
TE::RuntimePlatform Platform()
{
    // Cast without a table, so the script enum and the engine must number the platforms alike.
    // GetSystemLanguageBody relies on the same for languages.
    return static_cast<TE::RuntimePlatform>(GetRuntimePlatform());
}

// Both read-only data paths build on this one: with contents at /app, scripts get /app/Data as the
// data path and /app/Data/Raw for streaming assets.
std::string DataPath()
{
    return AppendPathName(GetApplicationContentsPath(), "Data");
}
rt::String* GetDataPath()
{
    return bindings::ToScript(DataPath());
}
rt::String* GetStreamingAssetsPath()
{
    return bindings::ToScript(AppendPathName(DataPath(), "Raw"));
}
// The folder, created with its parents when missing; empty when that fails.
rt::String* ExistingFolder(const std::string& folder)
{
    // The empty test comes first so that no attempt is made to create a folder without a name. On
    // failure scripts get an empty string, not null.
    if (folder.empty() || !CreateDirectoryRecursive(folder))
        return bindings::ToScript("");
    return bindings::ToScript(folder);
}
rt::String* GetPersistentDataPath()
{
    // The folder is checked at each read of the property, so one deleted while the player runs is
    // made again by the next read. The cache path below works the same way.
    return ExistingFolder(GetDocumentsDirectory());
}
rt::String* GetTemporaryCachePath()
{
    return ExistingFolder(GetCachesDirectory());
}
// Nothing outside the player is called; the text is just logged. A script of "foo()" gives the
// entry "External Call: foo()", in plain log mode without the script flag.
void ExternalCall(rt::String* script)
{
    std::string message = "External Call: ";
    message += bindings::ToEngine(script);
    ReportLogEntry(message, __LINE__, kLogModeLog);
}
rt::String* GetTorvoVersion()
{
    return bindings::ToScript(kEngineVersionString);
}
rt::String* GetVersion()
{
    // The local keeps the string alive while ToScript reads the pointer from c_str().
    const EngineString version = GetBundleVersion();
    return bindings::ToScript(version.c_str());
}
rt::String* GetBundleIdentifierBody()
{
    const EngineString identifier = GetBundleIdentifier();
    return bindings::ToScript(identifier.c_str());
}
rt::String* GetProductName()
{
    // Missing player settings give an empty name instead of an error; the company name does
    // likewise.
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return bindings::ToScript(settings != nullptr ? settings->productName : std::string());
}
rt::String* GetCompanyName()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return bindings::ToScript(settings != nullptr ? settings->companyName : std::string());
}

// Hooks through which the request list holds and calls script delegates.
AdvertisingScriptHandle AdvertisingHandleNew(void* object)
{
    // A pending request holds the delegate through a GC handle, because a raw pointer in native
    // memory is not seen by the garbage collector. AdvertisingHandleFree has to release it in the
    // end.
    return Scripting::GCHandleNew(static_cast<ScriptingObjectPtr>(object));
}
void AdvertisingHandleFree(AdvertisingScriptHandle handle)
{
    Scripting::GCHandleFree(static_cast<uint32_t>(handle));
}
void* AdvertisingHandleTarget(AdvertisingScriptHandle handle)
{
    return Scripting::GCHandleGetTarget(static_cast<uint32_t>(handle));
}
// Calls the delegate's Invoke with the delegate itself as receiver. The arguments must be added in
// the order of its parameters: identifier, tracking flag, error. Null text becomes an empty
// string, so a null identifier with error "denied" and tracking off arrives as "", false,
// "denied".
void AdvertisingInvoke(void* scriptDelegate, const char* identifier, bool trackingEnabled, const char* error)
{
    ScriptingInvocation invocation(static_cast<ScriptingObjectPtr>(scriptDelegate), "Invoke");
    invocation.target = scriptDelegate;
    invocation.AddString(identifier != nullptr ? identifier : "");
    invocation.AddBoolean(trackingEnabled);
    invocation.AddString(error != nullptr ? error : "");
    invocation.Invoke(nullptr);
}
// Filled by position, so the order must match the members of the struct. It has static lifetime
// because registration passes on its address.
const AdvertisingIdentifierScriptingHooks kAdvertisingHooks = {&AdvertisingHandleNew, &AdvertisingHandleFree,
                                                               &AdvertisingHandleTarget, &AdvertisingInvoke};

bool RequestAdvertisingIdentifier(TE::AdvertisingIdentifierCallback* callback)
{
    // The list keeps and later calls the delegate through the hooks above, so they must be
    // installed before a script can get here.
    return GetAdvertisingIdentifierRequests().Request(callback);
}
void OpenURL(rt::String* url)
{
    // The converted string is a temporary that lives until the end of this statement, so its
    // pointer holds for the duration of the call and no longer.
    OpenURLOnPlatform(bindings::ToEngine(url).c_str());
}
int32_t GetTargetFrameRateBody()
{
    // The leading colons name the engine's global function. The rate is not stored here, so
    // scripts and GetScriptTargetFrameRate read the same value.
    return ::GetTargetFrameRate();
}
void SetTargetFrameRateBody(int32_t value)
{
    ::SetTargetFrameRate(value);
}
TE::SystemLanguage GetSystemLanguageBody()
{
    return static_cast<TE::SystemLanguage>(GetSystemLanguage());
}
TE::NetworkReachability GetInternetReachability()
{
    // The zero IPv4 address stands for the internet in general; asked anew on every call.
    return static_cast<TE::NetworkReachability>(
        InternetReachabilityFromFlags(net::GetReachabilityFlags(net::ReachabilityAddress{})));
}
} // namespace

// Reduces the platform's flags to the number behind the script enum: 0 for unreachable, 1 for
// cellular, 2 for another network. Missing flags, as from a failed query, count as unreachable.
int32_t InternetReachabilityFromFlags(std::optional<uint32_t> flags)
{
    if (!flags || (*flags & net::kReachabilityReachable) == 0)
        return 0;
    // Tested before the connection-required flag, and the order matters: reachable, cellular and
    // connection required gives 1, while the same without cellular gives 0. Reachable alone gives
    // 2.
    if ((*flags & net::kReachabilityIsCellular) != 0)
        return 1;
    if ((*flags & net::kReachabilityConnectionRequired) != 0)
        return 0;
    return 2;
}

int32_t GetScriptTargetFrameRate()
{
    return ::GetTargetFrameRate();
}

void RegisterApplicationBindings()
{
    // Installed ahead of the bodies, so a script request cannot reach the list while it has no
    // means of holding the delegate.
    SetAdvertisingIdentifierScriptingHooks(&kAdvertisingHooks);

    icall::Register<Id::DebugLogHandler_Internal_Log>(&InternalLog);
    icall::Register<Id::DebugLogHandler_Internal_LogException>(&InternalLogException);
    icall::Register<Id::Debug_INTERNAL_CALL_DrawLine>(&DrawLine);
    icall::Register<Id::Debug_Break>(&Break);
    icall::Register<Id::Debug_get_isDebugBuild>(&IsDebugBuild);

    icall::Register<Id::Application_SetLogCallbackDefined>(&SetLogCallbackDefined);
    icall::Register<Id::Application_Quit>(&Quit);
    icall::Register<Id::Application_get_isPlaying>(&IsPlaying);
    icall::Register<Id::Application_get_isEditor>(&IsEditor);
    icall::Register<Id::Application_get_platform>(&Platform);
    // The player settings' switch, through the application's pause rules: setting it resumes a paused player.
    icall::Register<Id::Application_get_runInBackground>(&GetRunInBackground);
    icall::Register<Id::Application_set_runInBackground>(&SetRunInBackground);
    icall::Register<Id::Application_get_dataPath>(&GetDataPath);
    icall::Register<Id::Application_get_streamingAssetsPath>(&GetStreamingAssetsPath);
    icall::Register<Id::Application_get_persistentDataPath>(&GetPersistentDataPath);
    icall::Register<Id::Application_get_temporaryCachePath>(&GetTemporaryCachePath);
    icall::Register<Id::Application_Internal_ExternalCall>(&ExternalCall);
    icall::Register<Id::Application_get_torvoVersion>(&GetTorvoVersion);
    icall::Register<Id::Application_get_version>(&GetVersion);
    icall::Register<Id::Application_get_bundleIdentifier>(&GetBundleIdentifierBody);
    icall::Register<Id::Application_get_productName>(&GetProductName);
    icall::Register<Id::Application_get_companyName>(&GetCompanyName);
    icall::Register<Id::Application_RequestAdvertisingIdentifierAsync>(&RequestAdvertisingIdentifier);
    icall::Register<Id::Application_OpenURL>(&OpenURL);
    icall::Register<Id::Application_get_targetFrameRate>(&GetTargetFrameRateBody);
    icall::Register<Id::Application_set_targetFrameRate>(&SetTargetFrameRateBody);
    icall::Register<Id::Application_get_systemLanguage>(&GetSystemLanguageBody);
    icall::Register<Id::Application_get_internetReachability>(&GetInternetReachability);
}
