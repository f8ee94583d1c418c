// Puts an object and everything under it on one layer.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct LayerUtil : rt::Object
{
    // Sets the layer of `object` and of all its children, inactive ones included.
    static void SetLayerRecursive(TorvoEngine::GameObject* object, int32_t layer, bool includeInactive);

    static void RegisterClass(rt::Image* image);
};
