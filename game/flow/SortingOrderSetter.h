// Puts the renderer of its object into a chosen sorting layer and order when the component starts.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct SortingOrderSetter : TorvoEngine::MonoBehaviour
{
    rt::String* m_sortingLayerName;
    int32_t m_sortingOrder;

    void Ctor();
    // An object without a renderer is a set-up error: the first renderer access raises and nothing changes.
    void Start();

    static void RegisterClass(rt::Image* image);
};
