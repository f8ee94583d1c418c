#pragma once
// The canvas components as registered engine classes, with their class IDs and bases, so the add,
// remove and conflict rules and loading know them. Their own fields and behaviour come with the
// subsystem that owns them.
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"

// Waits for the canvas UI toolkit: the canvas keeps its batch building in a CanvasBatchData
// (engine/camera) and releases it in its clean-up before destruction and after its manager removal.
class Canvas : public Behaviour
{
    TORVO_DECLARE_CLASS(Canvas, Behaviour, 223)

public:
    Canvas(MemoryLabel label, CreationRegistration mode) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

// Registers the class callbacks of the classes above (before Object::InitializeAllClasses).
void RegisterUIClassCallbacks();
