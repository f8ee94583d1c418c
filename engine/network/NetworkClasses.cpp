#include "engine/network/NetworkClasses.h"

#include "engine/network/MasterServerInterface.h"
#include "engine/network/NetworkManager.h"
#include "engine/network/NetworkScriptRPC.h"
#include "engine/scripting/MonoScriptCache.h"

namespace
{
// Script methods carrying the RPC attribute become RPC names of every peer as their classes are cached.
void InitializeNetworkViewClass()
{
    SetRPCMethodCallback([](const char* name, uint8_t) { RegisterScriptRPC(name); });
}

void CleanupNetworkViewClass()
{
    SetRPCMethodCallback(nullptr);
}
} // namespace

void RegisterNetworkClassCallbacks()
{
    RegisterClassCallbacks(NetworkView::kClassID, &NetworkView::RegisterClassInfoStatic, &InitializeNetworkViewClass,
                           nullptr, &CleanupNetworkViewClass);
    RegisterNetworkManagerClassCallbacks();
    RegisterMasterServerInterfaceClassCallbacks();
}
