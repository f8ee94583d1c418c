#include "Classes/TorvoMain.h"

#include <csignal>

#include "Classes/DeviceState.h"
#include "Classes/OSVersion.h"
#include "Classes/PlayerEntryPoints.h"
#include "Classes/TorvoAppController.h"
#include "engine/core/utilities/Logging.h"
#include "engine/player/startup/EngineStartup.h"
#include "platform/appkit/Backend.h"

int TorvoMain(int argc, char** argv, std::unique_ptr<ak::Backend> backend)
{
    InstallUncaughtExceptionLogging();
    InitOSVersionFlags();
    InstallConsoleHookIfNoConsole();
    PlayerPreInitFromCommandLine(argc, argv);
    LogConsolePrintf("-> registered mono modules %p\n",
                     static_cast<const void*>(GetRegisteredScriptRuntimeModules()));
    // A write to a closed socket or pipe fails with an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    RegisterTorvoAppControllerClass();
    return ak::ApplicationMain(argc, argv, g_TorvoAppControllerClassName, std::move(backend));
}
