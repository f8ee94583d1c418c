// The recursive renderer setters of the menus: the sorting order and the sorting-layer name of every
// renderer of an object and its descendants (inactive ones included), apart or together.
#pragma once

#include "engine/scripting/api/core/GameObject.h"

struct RenderUtil
{
    static void SetSortingOrderRecursive(TorvoEngine::GameObject* object, int32_t order);
    static void SetSortingLayerRecursive(TorvoEngine::GameObject* object, rt::String* layerName);
    // Every renderer takes the order, and the layer when its name is not empty.
    static void SetSorting(TorvoEngine::GameObject* object, int32_t order, rt::String* layerName);
};
