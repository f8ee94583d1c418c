#include "engine/network/NetworkClasses.h"

#include "engine/network/NetworkManager.h"

void RegisterNetworkClassCallbacks()
{
    RegisterClassCallbacks(NetworkView::kClassID, &NetworkView::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterNetworkManagerClassCallbacks();
}
