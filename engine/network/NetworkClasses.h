#pragma once
// The legacy networking components as registered engine classes, with their class IDs and bases, so the add,
// remove and conflict rules and loading know them. Their own fields and behaviour come with the
// subsystem that owns them.
#include "engine/network/NetworkView.h"
#include "engine/objects/GameObject.h"

// Registers the class callbacks of the network view and the network manager (before
// Object::InitializeAllClasses).
void RegisterNetworkClassCallbacks();
