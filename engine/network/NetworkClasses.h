#pragma once
// The legacy networking components as registered engine classes, with their class IDs and bases, so the add,
// remove and conflict rules and loading know them. Their own fields and behaviour come with the
// subsystem that owns them.
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"

class NetworkView : public Behaviour
{
    TORVO_DECLARE_CLASS(NetworkView, Behaviour, 148)

public:
    NetworkView(MemoryLabel label, CreationRegistration mode) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

// Registers the class callbacks of the classes above (before Object::InitializeAllClasses).
void RegisterNetworkClassCallbacks();
