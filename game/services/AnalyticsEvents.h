// The game's analytics component: events with text parameters go to the analytics clients outside
// the editor while the build has analytics on, native usage events go to the native client outside
// the editor. No client library is linked: both are recorded in order, for the screens that read
// them back. The component also reports how long the player stayed away (ReturnVisitReport.cpp).
#pragma once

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

    void Ctor();
    static void LogEvent(rt::String* name, AnalyticsParameters* parameters);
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
