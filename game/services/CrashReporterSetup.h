// The crash reporter's place in the game. `CrashReportClient` is the script part of the crash-report
// client (platform/crashreport): set up with the crash service's application id and secret, it starts
// itself at its start, writing reports into "CrashReports" in the persistent-data folder, and reports
// each logged exception. `CrashReporterSetup`, on the client's prefab, picks the id and secret of the
// build and hands them to the client before it starts; `CrashReporterSpawner` places that prefab once,
// kept across scene loads. An empty application id leaves crash reporting off.
//
// The secrets are settings, not texts of the code: TORVO_CRASH_REPORT_SECRET (with the tenth build option
// on) and TORVO_CRASH_REPORT_SECRET_LITE (off); unset, the client starts without one.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"

struct CrashReportClient : TorvoEngine::MonoBehaviour
{
    rt::String* m_appId;
    rt::String* m_secret;

    void set_AppId(rt::String* id) { m_appId = id; }
    void set_Secret(rt::String* secret) { m_secret = secret; }
    // Starts the client with its settings (nothing without an application id).
    void Start();
    // One report of an exception logged by the game.
    static void ReportException(rt::String* message, rt::String* stack);

    static void RegisterClass(rt::Image* image);
};

struct CrashReporterSetup : TorvoEngine::MonoBehaviour
{
    // The name the client's native part sends its messages to.
    static constexpr const char* kClientObjectName = "CrashReportReceiver";

    static rt::String* GetAppId();
    static rt::String* GetSecret();
    void Awake();

    static void RegisterClass(rt::Image* image);
};

struct CrashReporterSpawner : TorvoEngine::MonoBehaviour
{
    TorvoEngine::GameObject* m_prefab;

    void Awake();

    static void RegisterClass(rt::Image* image);
};
