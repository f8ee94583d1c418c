// The recursive renderer setters of the menus: the sorting order and the sorting-layer name of every
// renderer of an object and its descendants (inactive ones included).
#pragma once

#include "engine/scripting/api/core/GameObject.h"

struct RenderUtil
{
    static void SetSortingOrderRecursive(TorvoEngine::GameObject* object, int32_t order);
    static void SetSortingLayerRecursive(TorvoEngine::GameObject* object, rt::String* layerName);
};
