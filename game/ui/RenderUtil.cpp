/*
 * Each setter looks up the object's renderers afresh on every call and writes the sorting values
 * straight to them; an object the engine reports as null is skipped without an error.
 */
#include "game/ui/RenderUtil.h"

#include "engine/scripting/api/rendering/Renderer.h"

namespace TE = TorvoEngine;

void RenderUtil::SetSortingOrderRecursive(TE::GameObject* object, int32_t order)
{
    if (TE::Object::RtIsNull(object))
        return;
    for (TE::Renderer* renderer : *object->GetComponentsInChildren<TE::Renderer>(true))
        renderer->set_sortingOrder(order);
}

void RenderUtil::SetSortingLayerRecursive(TE::GameObject* object, rt::String* layerName)
{
    if (TE::Object::RtIsNull(object))
        return;
    for (TE::Renderer* renderer : *object->GetComponentsInChildren<TE::Renderer>(true))
        renderer->set_sortingLayerName(layerName);
}

void RenderUtil::SetSorting(TE::GameObject* object, int32_t order, rt::String* layerName)
{
    if (TE::Object::RtIsNull(object))
        return;
    // Tested once before the loop. SetSortingLayerRecursive makes no such test and passes even an
    // empty name on.
    const bool layered = rt::StringLength(layerName) > 0;
    for (TE::Renderer* renderer : *object->GetComponentsInChildren<TE::Renderer>(true))
    {
        if (layered)
            renderer->set_sortingLayerName(layerName);
        renderer->set_sortingOrder(order);
    }
}
