/*
 * Applies a layer or a sorting setting to an object and, on request, to its descendants, parent
 * before children. The two sorting setters share the ForRenderers walk and differ in the lambda
 * they hand it, while the layer is set on the object itself and so has its own walk. Registering
 * the class also registers a group of neighbouring UI and level helper classes.
 */
#include "game/ui/LayerUtil.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/GameConstants.h"
#include "game/ui/AnimationResume.h"
#include "game/ui/Bobbing.h"
#include "game/ui/DepthPin.h"
#include "game/ui/LevelUtilities.h"
#include "game/ui/NamedEntry.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
// Calls `apply` on every renderer of the object, then on the children's when recursive (the child count
// is read again on every step).
template <class F> void ForRenderers(TE::GameObject* object, bool recursive, F&& apply)
{
    // The test runs again for each child, so one that fails it is skipped with its subtree while
    // its siblings are still handled.
    if (!TE::Object::op_Implicit(object))
        return;
    rt::Array<TE::Renderer*>* renderers = object->GetComponents<TE::Renderer>();
    // A null array counts as no renderers and does not stop the descent below.
    for (int32_t i = 0; renderers != nullptr && i < renderers->Length(); ++i)
        apply((*renderers)[i]);
    if (!recursive)
        return;
    TE::Transform* transform = object->get_transform();
    // The callable is passed on as an lvalue rather than forwarded, because the next child needs
    // it again.
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
        ForRenderers(transform->GetChild(i)->get_gameObject(), true, apply);
}
} // namespace

void LayerUtil::SetLayerRecursive(TE::GameObject* object, int32_t layer, bool recursive)
{
    if (!TE::Object::op_Implicit(object))
        return;
    // Set before the flag is tested, so a call without recursion still changes the object itself.
    object->set_layer(layer);
    if (!recursive)
        return;
    TE::Transform* transform = object->get_transform();
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
        SetLayerRecursive(transform->GetChild(i)->get_gameObject(), layer, true);
}

void LayerUtil::SetSortingLayerRecursive(TE::GameObject* object, rt::String* layerName, bool recursive)
{
    // The lambda holds the bare string pointer, which is enough because it is used only while this
    // call runs.
    ForRenderers(object, recursive, [layerName](TE::Renderer* r) { r->set_sortingLayerName(layerName); });
}

void LayerUtil::SetSortingOrderRecursive(TE::GameObject* object, int32_t order, bool recursive)
{
    ForRenderers(object, recursive, [order](TE::Renderer* r) { r->set_sortingOrder(order); });
}

void LayerUtil::RegisterClass(rt::Image* image)
{
    AnimationResume::RegisterClass(image);
    Bobbing::RegisterClass(image);
    NamedEntry::RegisterClass(image);
    NameOrder::RegisterClass(image);
    IntPairRecord::RegisterClass(image);
    DepthPin::RegisterClass(image);
    // Brings in the components of LevelUtilities.cpp, so registering LayerUtil covers them too.
    RegisterLevelUtilityClasses(image);
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<LayerUtil>(image, game::kGameNamespace, "LayerUtil", rt::TypeAttr::Public)
        .TORVO_RT_METHOD(LayerUtil, SetLayerRecursive, S)
        .TORVO_RT_METHOD(LayerUtil, SetSortingLayerRecursive, S)
        .TORVO_RT_METHOD(LayerUtil, SetSortingOrderRecursive, S);
}
