#include "engine/network/NetworkClasses.h"

TORVO_NETWORK_CLASSES(TORVO_PLACEHOLDER_IMPLEMENT)

void RegisterNetworkClassCallbacks()
{
    TORVO_NETWORK_CLASSES(TORVO_PLACEHOLDER_REGISTER)
}
