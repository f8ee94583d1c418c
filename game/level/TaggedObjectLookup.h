// Finds the level's controller: the first script component of the object tagged as the game
// controller.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct TaggedObjectLookup : rt::Object
{
    static constexpr const char* kControllerTag = "GameController";

    // The controller component, or null when no object carries the tag or it has no script component.
    static TorvoEngine::MonoBehaviour* FindController();

    static void RegisterClass(rt::Image* image);
};
