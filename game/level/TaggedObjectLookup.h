// Finds the level's controller (the first script component of the object tagged as the game
// controller) and the HUD camera (the camera of the object tagged as the HUD camera).
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/rendering/Camera.h"

struct TaggedObjectLookup : rt::Object
{
    static constexpr const char* kControllerTag = "GameController";
    static constexpr const char* kHudCameraTag = "HUDCamera";

    // The controller component, or null when no object carries the tag or it has no script component.
    static TorvoEngine::MonoBehaviour* FindController();
    // The camera of the first object tagged as the HUD camera; null without one (or without a camera).
    static TorvoEngine::Camera* FindHudCamera();

    static void RegisterClass(rt::Image* image);
};
