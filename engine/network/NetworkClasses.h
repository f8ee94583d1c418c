#pragma once
// The legacy networking components as registered engine classes, with their class IDs and bases, so the add,
// remove and conflict rules and loading know them. Their own fields and behaviour come with the
// subsystem that owns them.
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/PlaceholderClasses.h"

// X(class, base, class ID, declaration, implementation): see engine/objects/PlaceholderClasses.h.
#define TORVO_NETWORK_CLASSES(X)                     \
    X(NetworkView, Behaviour, 148, BEHAVIOUR, CLASS)

TORVO_NETWORK_CLASSES(TORVO_PLACEHOLDER_DECLARE)

// Registers the class callbacks of the classes above (before Object::InitializeAllClasses).
void RegisterNetworkClassCallbacks();
