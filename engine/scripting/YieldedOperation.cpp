#include "engine/scripting/YieldedOperation.h"

namespace
{
YieldedOperationFunctions s_Functions;
bool s_Installed = false;
} // namespace

void SetYieldedOperationFunctions(const YieldedOperationFunctions* functions)
{
    s_Installed = functions != nullptr;
    if (functions != nullptr)
        s_Functions = *functions;
}

const YieldedOperationFunctions* GetYieldedOperationFunctions()
{
    return s_Installed ? &s_Functions : nullptr;
}
