// The game's analytics component: events with text parameters go, outside the editor while the build
// has analytics on, to three sinks in this order: the usage-analytics client through the native bridge
// (the pairs joined as "key::value##"), the debug log file "AnalyticsEvents.log" in the persistent-data
// folder (one line per event while debug logging is on) and the maker's analytics service when the
// services have one. Native usage events go to the native client outside the editor. Both are also kept
// in order (Events, NativeEvents): the view screens and tests read back. The component also reports how
// long the player stayed away (ReturnVisitReport.cpp).
#pragma once

#include <map>
#include <string>

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Collections.h"
#include "platform/runtime/lib/Time.h"

using AnalyticsParameters = rt::Dictionary<rt::String*, rt::String*>;

// One recorded event: its name and a copy of its parameters (null for native events).
struct AnalyticsRecord : rt::Object
{
    rt::String* m_name;
    AnalyticsParameters* m_parameters;

    void Ctor() {}
};

struct AnalyticsEvents : TorvoEngine::MonoBehaviour
{
    static inline rt::List<AnalyticsRecord*>* s_events = nullptr;
    static inline rt::List<AnalyticsRecord*>* s_nativeEvents = nullptr;
    // Values that several reports carry along (null until someone sets one).
    static inline AnalyticsParameters* s_sharedParameters = nullptr;

    // The day number of the last report as read from the user settings (-1: none).
    int32_t m_lastReportDay;

    // The key of the usage-analytics session, chosen at wake by the build.
    rt::String* m_apiKey;
    static inline bool s_debugLogging = true;
    static inline bool s_droppedPairLogged = false;

    void Ctor();
    // Becomes the persistent instance; with analytics off in the build it destroys its game object (no
    // session); otherwise chooses the key and starts the session.
    void Awake();
    void StartAnalyticsSession();
    void EndSession();
    // The key for the build: the flavour of text 3 first, then by platform variant and options.
    static rt::String* ChooseApiKey();
    static bool get_DebugLogging() { return s_debugLogging; }
    static void set_DebugLogging(bool on) { s_debugLogging = on; }
    static AnalyticsParameters* get_SharedParameters();
    static void LogEvent(rt::String* name, AnalyticsParameters* parameters);
    // The parameters as the bridge's text. A pair whose key and value are both empty is left out; a
    // pair whose key or value holds "::" or "##" is left out too (it would split into other pairs), with
    // one log line per process. `kept` (when given) receives the pairs that were sent, and `sentPairs`
    // (when given) the same pairs as texts.
    static std::string ParameterText(AnalyticsParameters* parameters, AnalyticsParameters* kept = nullptr,
                                     std::map<std::string, std::string>* sentPairs = nullptr);
    // Appends the text and a line break to the debug log file.
    static void WriteLog(rt::String* text);
    static void WriteLogLine(std::string line);
    static std::string LogPath();
    static rt::String* GetFlagText(bool first, bool second);
    static void ReportAnalyticsEvent(rt::String* name) { LogEvent(name, nullptr); }
    static void SendNativeEvent(rt::String* name);
    static rt::List<AnalyticsRecord*>* Events();
    static rt::List<AnalyticsRecord*>* NativeEvents();

    // Return-visit report.
    // Whole days from 7 May 2012, 00:00 to the moment (fractions cut off).
    static int32_t DayNumber(rt::DateTime moment);
    void ReportReturnVisit();
    // The report as of day `today`.
    void ReportReturnVisitOn(int32_t today);
    // Waits for the maker's analytics service, then sends the start event and reports.
    void Start();
    rt::Iterator AwaitAnalyticsService();
    void OnApplicationPause(bool paused);

    static void RegisterClass(rt::Image* image);
};
