/*
 * Keeps two independent function tables, one for operations and one for downloads, each paired
 * with a flag that decides whether its getter hands it out.
 */
#include "engine/scripting/YieldedOperation.h"

namespace
{
YieldedOperationFunctions s_Functions;
bool s_Installed = false;
YieldedDownloadFunctions s_DownloadFunctions;
bool s_DownloadInstalled = false;
} // namespace

void SetYieldedOperationFunctions(const YieldedOperationFunctions* functions)
{
    s_Installed = functions != nullptr;
    // Removal only clears the flag: the old entries stay in the table, and a pointer from an
    // earlier getter call still reaches them.
    if (functions != nullptr)
        s_Functions = *functions;
}

const YieldedOperationFunctions* GetYieldedOperationFunctions()
{
    return s_Installed ? &s_Functions : nullptr;
}

void SetYieldedDownloadFunctions(const YieldedDownloadFunctions* functions)
{
    s_DownloadInstalled = functions != nullptr;
    if (functions != nullptr)
        s_DownloadFunctions = *functions;
}

const YieldedDownloadFunctions* GetYieldedDownloadFunctions()
{
    return s_DownloadInstalled ? &s_DownloadFunctions : nullptr;
}
