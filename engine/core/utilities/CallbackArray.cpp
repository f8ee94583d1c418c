/*
 * Holds the two callback records: one initialised at compile time, the other created through
 * RegisteredStatic at its first use.
 */
#include "engine/core/utilities/CallbackArray.h"

#include "engine/core/utilities/RegisteredStatic.h"

namespace
{
// constinit makes the arrays usable by registrations that run in other files' static constructors.
constinit GlobalCallbacks s_GlobalCallbacks;

RegisteredStatic<EngineInitCallbacks> s_EngineInitCallbacks(kMemUtility, 16, "EngineInitCallbacks", "",
                                                            kRegisteredStaticCreateOnFirstUse, 0);
} // namespace

void ReportCallbackArrayFull()
{
    ReportLogEntry("Callback registration failed. Increase kMaxCallback.", 93, kLogModeFatalError);
}

void ReportCallbackArrayNoFunction()
{
    ReportLogEntry("Callback registration failed. No function given.", 0, "", 94, kLogModeError, 0, 0);
}

GlobalCallbacks& GetGlobalCallbacks()
{
    return s_GlobalCallbacks;
}

EngineInitCallbacks& GetEngineInitCallbacks()
{
    return *s_EngineInitCallbacks.Get();
}

void EngineInitCallbacks::RunFirstStageOnce()
{
    if (started != 0)
        return;
    // Set before Invoke, so a callback that calls this function again returns at once.
    started = 1;
    firstStage.Invoke(this);
}
