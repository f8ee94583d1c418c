// The start and stop of a test program whose scripts download from the project's test server: the script
// runtime (without its finaliser thread), the test server with its certificate trusted, the shell's web
// transport, and the scripting manager that maps the downloads' objects to their script classes.
#pragma once

#include "Classes/Torvo/WWWConnection.h"
#include "engine/objects/GameManager.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/Scripting.h"
#include "platform/net/UrlConnection.h"
#include "platform/runtime/Runtime.h"
#include "tools/testserver/TestServer.h"

namespace webscripttest
{
inline testserver::TestServer* s_Server = nullptr;
inline MonoManager* s_MonoManager = nullptr;

// The engine test start-up's afterStart.
inline bool AfterStart()
{
    SetScriptingRuntimeUsesFinalizerThread(false);
    if (!StartEngineScriptRuntime("Data/Managed"))
        return false;
    s_Server = new testserver::TestServer();
    s_Server->start();
    net::SetTrustedCertificateFile(s_Server->caFile());
    InstallShellWebServices();
    s_MonoManager = CreateObjectOfClass<MonoManager>();
    SetManagerPtrInContext(kMonoManager, s_MonoManager);
    s_MonoManager->FillCoreScriptingClasses();
    s_MonoManager->RebuildClassIDMap();
    return true;
}

// The engine test start-up's beforeStop.
inline void BeforeStop()
{
    SetManagerPtrInContext(kMonoManager, nullptr);
    Object::DeleteInstance(s_MonoManager);
    s_MonoManager = nullptr;
    rt::GCWaitForPendingFinalizers();
    delete s_Server;
    s_Server = nullptr;
    UninstallScriptRuntimeHooks();
    ShutdownScriptingRuntime();
}
} // namespace webscripttest
