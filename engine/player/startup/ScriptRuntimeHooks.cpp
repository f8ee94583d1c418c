#include "engine/player/startup/AsyncOperationYield.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/scripting/ScriptingObjectOperations.h"
#include "engine/scripting/serialization/MonoBehaviourFieldTransfer.h"

void InstallScriptRuntimeHooks()
{
    // Script components read and write their script fields through the field serialization.
    InstallScriptFieldSerialization();
    InstallComponentScriptHooks();
    InstallAsyncOperationYield();
}

void UninstallScriptRuntimeHooks()
{
    SetYieldedOperationFunctions(nullptr);
    UninstallComponentScriptHooks();
}
