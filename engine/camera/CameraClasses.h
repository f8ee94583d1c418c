#pragma once
// The camera components as registered engine classes, with their class IDs and bases, so the add,
// remove and conflict rules and loading know them.
#include "engine/camera/Camera.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"

// A camera whose game object has an enabled FlareLayer draws the lens flares: enabling registers the
// camera with the FlareManager (every flare starting dark), disabling forgets it.
class FlareLayer : public Behaviour
{
    TORVO_DECLARE_CLASS(FlareLayer, Behaviour, 124)

public:
    FlareLayer(MemoryLabel label, CreationRegistration mode) : Behaviour(label, mode) {}
    void AddToManager() override;
    void RemoveFromManager() override;
};

// Registers the class callbacks of the classes above (before Object::InitializeAllClasses).
void RegisterCameraClassCallbacks();
