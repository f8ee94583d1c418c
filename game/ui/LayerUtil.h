// Moves a game object, and optionally its whole subtree, to a render layer, a sorting layer or a sorting
// order. Meant for set-up (a preview spawned, a prop attached), not for every frame.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct LayerUtil : rt::Object
{
    // The object's layer; with `recursive` every descendant's too, depth first in child order (inactive
    // children included). Nothing for a null object.
    static void SetLayerRecursive(TorvoEngine::GameObject* object, int32_t layer, bool recursive);
    // The sorting layer name or order of every renderer on the object (inactive ones included), then, with
    // `recursive`, of every descendant; a child without renderers is still descended into.
    static void SetSortingLayerRecursive(TorvoEngine::GameObject* object, rt::String* layerName,
                                         bool recursive);
    static void SetSortingOrderRecursive(TorvoEngine::GameObject* object, int32_t order, bool recursive);

    static void RegisterClass(rt::Image* image);
};
