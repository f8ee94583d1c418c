#include "engine/player/startup/AsyncOperationYield.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/scripting/ScriptingObjectOperations.h"
#include "engine/scripting/api/events/EngineEvents.h"
#include "engine/scripting/serialization/MonoBehaviourFieldTransfer.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/ui/guisystem/GuiSystem.h"

namespace
{
// Stored event listeners and the UI library's stored fields of older data keep their former field names,
// for the classes of the runtime just started (each name once, whatever the number of runtime starts).
void RegisterEventFormerFieldNames()
{
    for (const TorvoEngine::EventFormerFieldName& row : TorvoEngine::EventFormerFieldNames())
        if (!IsFormerFieldName(row.className, row.currentName, row.formerName))
            RegisterRenamedField(row.className, row.formerName, row.currentName);
    int count = 0;
    const guisystem::FormerFieldName* rows = guisystem::GuiSystemFormerFieldNames(&count);
    for (int i = 0; i < count; ++i)
        if (!IsFormerFieldName(rows[i].className, rows[i].currentName, rows[i].formerName))
            RegisterRenamedField(rows[i].className, rows[i].formerName, rows[i].currentName);
}
} // namespace

void InstallScriptRuntimeHooks()
{
    // Script components read and write their script fields through the field serialization.
    InstallScriptFieldSerialization();
    RegisterEventFormerFieldNames();
    InstallComponentScriptHooks();
    InstallAsyncOperationYield();
    InstallDownloadYield();
}

void UninstallScriptRuntimeHooks()
{
    SetYieldedOperationFunctions(nullptr);
    SetYieldedDownloadFunctions(nullptr);
    UninstallComponentScriptHooks();
}
