#include "Classes/TorvoMain.h"

#include <csignal>
#include <cstdio>
#include <string>

#include "Classes/DataFolderLock.h"
#include "Classes/DeviceState.h"
#include "Classes/OSVersion.h"
#include "Classes/PlayerEntryPoints.h"
#include "Classes/TazelNotifications.h"
#include "Classes/Torvo/DisplayManager.h"
#include "Classes/TorvoAppController.h"
#include "engine/core/utilities/ApplicationFolders.h"
#include "engine/core/utilities/Logging.h"
#include "engine/player/startup/EngineStartup.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/Facts.h"

int TorvoMain(int argc, char** argv, std::unique_ptr<ak::Backend> backend, const TorvoLaunchOptions& options)
{
    if (!options.bundlePath.empty())
        ak::Bundle::SetMainBundlePath(options.bundlePath);
    // The application's contents are the bundle's folder (given, from $TORVO_BUNDLE, or the program's),
    // so the engine's data, streaming-assets and built-in resource folders are the bundle's.
    SetApplicationContentsPath(ak::Bundle::Main().BundlePath());
    // A second player on the same data folder would overwrite the first one's saves: it stops here.
    if (std::string error; !LockPersistentDataFolder(error))
    {
        std::fprintf(stderr, "%s: not starting\n", error.c_str());
        return 1;
    }
    SetBundleDataMissingHandler(options.bundleDataMissing);
    InstallUncaughtExceptionLogging();
    InitOSVersionFlags();
    InstallConsoleHookIfNoConsole();
    PlayerPreInitFromCommandLine(argc, argv);
    LogConsolePrintf("-> registered mono modules %p\n",
                     static_cast<const void*>(GetRegisteredScriptRuntimeModules()));
    // A write to a closed socket or pipe fails with an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    RegisterTorvoAppControllerClass();
    RegisterTazelNotificationsClass();
    InstallShellDisplayServices();
    return ak::ApplicationMain(argc, argv, g_TorvoAppControllerClassName, std::move(backend));
}
