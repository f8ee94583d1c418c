#include "engine/network/NetworkClasses.h"

TORVO_IMPLEMENT_CLASS(NetworkView, "NetworkView")

void RegisterNetworkClassCallbacks()
{
    RegisterClassCallbacks(NetworkView::kClassID, &NetworkView::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
}
