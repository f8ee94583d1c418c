/*
 * Chooses a usage-analytics key for the build, starts the session and sends each event on to its
 * sinks. Awake runs once per component and either destroys the game object or picks the key and
 * opens the session. LogEvent is static and does not use the component: it checks the editor and
 * the build flag itself, turns the parameters into text, and passes the result to the bridge, the
 * record list, the debug log and the cloud service. The lists, the shared parameters and the debug
 * switches are static, so they belong to the process and not to one component.
 */
#include "game/services/AnalyticsEvents.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>

#include "Nimbrel/source/analytics/Analytics.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Logging.h"
#include "game/core/GameConstants.h"
#include "game/flow/BuildConfig.h"
#include "game/liveops/DeviceInfo.h"
#include "game/services/AnalyticsBridge.h"
#include "game/services/OnlineServicesManager.h"
#include "platform/runtime/ClassBuilder.h"

namespace analytics_events
{
// With null parameters no table is made here. LogEvent relies on that: it passes null and then
// attaches the table it has already filled, which saves a second copy.
AnalyticsRecord* Record(rt::String* name, AnalyticsParameters* parameters)
{
    auto* record = rt::NewObject<AnalyticsRecord>();
    record->m_name = name;
    if (parameters != nullptr)
    {
        // A copy: callers clear and refill their map between events.
        record->m_parameters = rt::NewObject<AnalyticsParameters>();
        for (auto entry : *parameters)
            record->m_parameters->set_Item(entry.Key, entry.Value);
    }
    return record;
}

std::string Utf8(rt::String* text)
{
    return text != nullptr ? rt::StringToUtf8(text) : std::string();
}

// Only the doubled signs count: "10:30" passes, "10::30" does not.
bool HoldsSeparator(const std::string& text)
{
    return text.find(game::kAnalyticsPairSeparator) != std::string::npos ||
           text.find(game::kAnalyticsPairTerminator) != std::string::npos;
}

// The usage-analytics keys by build; they name the application at the service (not secrets).
constexpr const char* kKeyFlavour = "TVK-3A1F-FLAVOUR";
constexpr const char* kKeyVariant0On = "TVK-10B2-DEVICE";
constexpr const char* kKeyVariant0Off = "TVK-10C3-DEVICE-LITE";
// Indexed by Option02 first and Option10 second. With Option02 on and Option10 off the choice is
// [1][0], the first entry of the second row.
constexpr const char* kKeyVariant1[2][2] = {{"TVK-21G7-TAB-LITE", "TVK-21F6-TAB"},
                                           {"TVK-21E5-TAB-FULL-LITE", "TVK-21D4-TAB-FULL"}};
constexpr const char* kKeyVariant1Option8 = "TVK-21H8-TAB-PROMO";
constexpr const char* kKeyVariant5 = "TVK-50I9-DESKTOP";

constexpr const char* kLogFileName = "AnalyticsEvents.log";
constexpr const char* kLogSeparator = ": ";
} // namespace analytics_events
using analytics_events::Record;
using analytics_events::Utf8;

void AnalyticsEvents::Ctor()
{
    m_lastReportDay = -1;
    m_apiKey = rt::StringNew("");
    MonoBehaviour::Ctor();
}

// Every caller gets the same table, so an entry set by one is seen by the others until it is
// replaced or removed. LogEvent does not add these pairs by itself; they reach an event only
// through the table passed to it.
AnalyticsParameters* AnalyticsEvents::get_SharedParameters()
{
    if (s_sharedParameters == nullptr)
        s_sharedParameters = rt::NewObject<AnalyticsParameters>();
    return s_sharedParameters;
}

// The order of the tests decides: the text 3 flavour wins over any platform, and the options count
// only within their platform. A missing build configuration or a platform other than 0, 1 and 5
// gives an empty key. Awake has already ruled out the missing configuration, so that test serves
// direct callers.
rt::String* AnalyticsEvents::ChooseApiKey()
{
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    if (TorvoEngine::Object::RtIsNull(config))
        return rt::StringNew("");
    using namespace analytics_events;
    if (config->IsText3Matching())
        return rt::StringNew(kKeyFlavour);
    switch (DeviceInfo::get_ActivePlatform())
    {
    case 0:
        return rt::StringNew(config->get_Option10() ? kKeyVariant0On : kKeyVariant0Off);
    case 1:
        // Option08 comes before the table, so with it on neither Option02 nor Option10 has any
        // effect.
        if (config->get_Option08())
            return rt::StringNew(kKeyVariant1Option8);
        return rt::StringNew(kKeyVariant1[config->get_Option02() ? 1 : 0][config->get_Option10() ? 1 : 0]);
    case 5:
        return rt::StringNew(kKeyVariant5);
    default:
        return rt::StringNew("");
    }
}

void AnalyticsEvents::Awake()
{
    TorvoEngine::Object::DontDestroyOnLoad(this);
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    if (TorvoEngine::Object::RtIsNull(config) || !config->get_IsAnalyticsEnabled())
    {
        TorvoEngine::Object::Destroy(get_gameObject());
        // Without this return the session would still start on an object that has just been given
        // up.
        return;
    }
    // Must come before the start, which reads the key from m_apiKey.
    m_apiKey = ChooseApiKey();
    StartAnalyticsSession();
}

// Tests only for the editor; the build's analytics flag has been tested by Awake, so another
// caller has to test it first.
void AnalyticsEvents::StartAnalyticsSession()
{
    if (TorvoEngine::Application::get_isEditor())
        return;
    const std::string key = Utf8(m_apiKey);
    AnalyticsBridgeStartSession(key.c_str());
    if (s_debugLogging)
        TorvoEngine::Debug::Log(rt::StringNew(("Analytics session started with key " + key + ".").c_str()));
}

// The bridge call has an empty body, so outside the editor the log line is the only effect.
void AnalyticsEvents::EndSession()
{
    if (TorvoEngine::Application::get_isEditor())
        return;
    AnalyticsBridgeNoOperation();
    if (s_debugLogging)
        TorvoEngine::Debug::Log(rt::StringNew("Analytics session ended."));
}

// Fills up to three results in one pass, so the text, `kept` and `sentPairs` hold the same pairs.
// From level = "3", an empty key with an empty value, and note = "a##b", the text is "level::3##"
// and both tables receive level alone. Null parameters give an empty text and leave both tables
// untouched.
std::string AnalyticsEvents::ParameterText(AnalyticsParameters* parameters, AnalyticsParameters* kept,
                                           std::map<std::string, std::string>* sentPairs)
{
    std::string text;
    if (parameters == nullptr)
        return text;
    for (auto entry : *parameters)
    {
        const std::string key = Utf8(entry.Key);
        const std::string value = Utf8(entry.Value);
        // Both must be empty. A key with an empty value is still sent, as "mode_id::##";
        // AnalyticsReporter::AddMode produces such a pair outside mode 4.
        if (key.empty() && value.empty())
            continue;
        if (analytics_events::HoldsSeparator(key) || analytics_events::HoldsSeparator(value))
        {
            // The flag is static, so only the first dropped pair of the process is named; later
            // ones are left out without a message.
            if (!s_droppedPairLogged)
            {
                s_droppedPairLogged = true;
                TorvoEngine::Debug::LogWarning(rt::StringNew(
                    ("Analytics parameter \"" + key + "\" dropped: a key or value holds \"::\" or \"##\".").c_str()));
            }
            continue;
        }
        text.append(key).append(game::kAnalyticsPairSeparator).append(value).append(game::kAnalyticsPairTerminator);
        if (kept != nullptr)
            kept->set_Item(entry.Key, entry.Value);
        if (sentPairs != nullptr)
            (*sentPairs)[key] = value;
    }
    return text;
}

// With no persistent-data folder this is the bare file name, while WriteLogLine writes nothing in
// that case.
std::string AnalyticsEvents::LogPath()
{
    return (std::filesystem::path(Utf8(DeviceInfo::get_PersistentDataPath())) / analytics_events::kLogFileName).string();
}

void AnalyticsEvents::WriteLog(rt::String* text)
{
    WriteLogLine(Utf8(text));
}

// Opens and closes the file for each line, so no handle is held between events. Failing to open or
// write raises an IOException, which also leaves LogEvent and skips its cloud step.
void AnalyticsEvents::WriteLogLine(std::string line)
{
    // No persistent-data folder (a bare test engine): no log rather than a file in the working folder.
    const std::string folder = Utf8(DeviceInfo::get_PersistentDataPath());
    if (folder.empty())
        return;
    const std::string path = (std::filesystem::path(folder) / analytics_events::kLogFileName).string();
    // Append mode creates the file when it is missing and keeps earlier lines; binary mode keeps
    // the line break a single '\n' on every platform.
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr)
        rt::RaiseManagedException("System.IO", "IOException", "Cannot open the analytics log %s", path.c_str());
    line += '\n';
    const bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
    // Closed before the result is judged, so that raising the exception cannot leave the file
    // open.
    std::fclose(file);
    if (!written)
        rt::RaiseManagedException("System.IO", "IOException", "Cannot write the analytics log %s", path.c_str());
}

// `first` wins: (true, true) and (true, false) both give an empty text, (false, true) gives "on"
// and (false, false) gives "off".
rt::String* AnalyticsEvents::GetFlagText(bool first, bool second)
{
    if (first)
        return rt::StringNew("");
    return rt::StringNew(second ? "on" : "off");
}

rt::List<AnalyticsRecord*>* AnalyticsEvents::Events()
{
    if (s_events == nullptr)
        s_events = rt::NewObject<rt::List<AnalyticsRecord*>>();
    return s_events;
}

rt::List<AnalyticsRecord*>* AnalyticsEvents::NativeEvents()
{
    if (s_nativeEvents == nullptr)
        s_nativeEvents = rt::NewObject<rt::List<AnalyticsRecord*>>();
    return s_nativeEvents;
}

// Both guards come before any work, so a blocked event leaves no record and no log line. After
// them the order is fixed: bridge, record, log file, cloud. A failure in a later step therefore
// leaves the earlier ones done.
void AnalyticsEvents::LogEvent(rt::String* name, AnalyticsParameters* parameters)
{
    if (TorvoEngine::Application::get_isEditor())
        return;
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    if (TorvoEngine::Object::RtIsNull(config) || !config->get_IsAnalyticsEnabled())
        return;
    const std::string eventName = Utf8(name);
    // Null parameters: the event without parameters (the one-argument form).
    // Sized for every pair at once (no table growth while the pairs go in).
    AnalyticsParameters* sent =
        parameters != nullptr ? rt::NewObject<AnalyticsParameters>(parameters->get_Count()) : nullptr;
    // The cloud sink's pairs are gathered in the same pass (a sink absent now stays absent until the end:
    // everything here runs on the main thread).
    const bool toCloud = OnlineServicesManager::get_Analytics() != nullptr;
    std::map<std::string, std::string> map;
    const std::string text = ParameterText(parameters, sent, toCloud ? &map : nullptr);
    // Tests the table and not the text: if every pair was left out, the event still goes out in
    // its form with parameters, with an empty text.
    if (parameters != nullptr)
        AnalyticsBridgeLogEventWithParameters(eventName.c_str(), text.c_str());
    else
        AnalyticsBridgeLogEvent(eventName.c_str());
    // The record keeps the table made for this event (nobody else holds it), not a copy of it.
    auto* record = Record(name, nullptr);
    // Null for an event without parameters, but an empty table when parameters were given and none
    // was kept.
    record->m_parameters = sent;
    Events()->Add(record);
    // A line looks like "CollectionCounts: common_of_12::5##"; without parameters it is the name
    // alone.
    if (s_debugLogging)
        WriteLogLine(parameters != nullptr ? eventName + analytics_events::kLogSeparator + text : eventName);
    // `toCloud` is tested again because the map was filled only if it was true; a service that
    // appeared since then would get an event without its pairs. The second test covers a service
    // that has gone in the meantime.
    if (!toCloud || OnlineServicesManager::get_Analytics() == nullptr)
        return;
    try
    {
        if (parameters != nullptr)
            hxn::Analytics::log(eventName, map);
        else
            hxn::Analytics::log(eventName);
    }
    catch (const std::exception& error)
    {
        // Turns a C++ exception of the cloud library into a managed one, which managed callers can
        // catch. The event has already been recorded by then.
        rt::RaiseManagedException("System", "InvalidOperationException", "%s", error.what());
    }
}

// Adds a record without parameters to the native list and does nothing else: no bridge call, no
// log line and no test of the build's analytics flag.
void AnalyticsEvents::SendNativeEvent(rt::String* name)
{
    if (TorvoEngine::Application::get_isEditor())
        return;
    NativeEvents()->Add(Record(name, nullptr));
}

// Makes both classes known to the runtime by name. The fields of AnalyticsEvents are private there
// although C++ code can reach them, and helpers that work on std::string, such as ParameterText
// and WriteLogLine, are not registered.
void AnalyticsEvents::RegisterClass(rt::Image* image)
{
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t P = rt::FieldAttr::Private;
    {
        using R = AnalyticsRecord;
        rt::ClassBuilder<R>(image, game::kGameNamespace, "AnalyticsRecord", rt::TypeAttr::Public)
            .TORVO_RT_FIELD(R, m_name, rt::FieldAttr::Public)
            .TORVO_RT_FIELD(R, m_parameters, rt::FieldAttr::Public)
            .constructor<&R::Ctor>();
    }
    using A = AnalyticsEvents;
    rt::ClassBuilder<A, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "AnalyticsEvents",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_STATIC_FIELD(A, s_events, P)
        .TORVO_RT_STATIC_FIELD(A, s_nativeEvents, P)
        .TORVO_RT_STATIC_FIELD(A, s_sharedParameters, P)
        .TORVO_RT_STATIC_FIELD(A, s_debugLogging, P)
        .TORVO_RT_STATIC_FIELD(A, s_droppedPairLogged, P)
        .TORVO_RT_FIELD(A, m_lastReportDay, P)
        .TORVO_RT_FIELD(A, m_apiKey, P)
        .constructor<&A::Ctor>()
        .TORVO_RT_METHOD(A, Awake)
        .TORVO_RT_METHOD(A, StartAnalyticsSession)
        .TORVO_RT_METHOD(A, EndSession)
        .TORVO_RT_METHOD(A, get_DebugLogging, S)
        .TORVO_RT_METHOD(A, set_DebugLogging, S)
        .TORVO_RT_METHOD(A, get_SharedParameters, S)
        .TORVO_RT_METHOD(A, WriteLog, S)
        .TORVO_RT_METHOD(A, GetFlagText, S)
        .TORVO_RT_METHOD(A, LogEvent, S)
        .TORVO_RT_METHOD(A, ReportAnalyticsEvent, S)
        .TORVO_RT_METHOD(A, SendNativeEvent, S)
        .TORVO_RT_METHOD(A, ReportReturnVisit)
        .TORVO_RT_METHOD(A, Start)
        .TORVO_RT_METHOD(A, OnApplicationPause);
}
