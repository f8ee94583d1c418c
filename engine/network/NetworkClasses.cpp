#include "engine/network/NetworkClasses.h"

#include "engine/network/NetworkManager.h"

TORVO_NETWORK_CLASSES(TORVO_PLACEHOLDER_IMPLEMENT)

void RegisterNetworkClassCallbacks()
{
    TORVO_NETWORK_CLASSES(TORVO_PLACEHOLDER_REGISTER)
    RegisterNetworkManagerClassCallbacks();
}
