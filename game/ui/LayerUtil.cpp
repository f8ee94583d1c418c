#include "game/ui/LayerUtil.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void LayerUtil::SetLayerRecursive(TE::GameObject* object, int32_t layer, bool includeInactive)
{
    if (!TE::Object::op_Implicit(object))
        return;
    object->set_layer(layer);
    TE::Transform* transform = object->get_transform();
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
        SetLayerRecursive(transform->GetChild(i)->get_gameObject(), layer, includeInactive);
}

void LayerUtil::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<LayerUtil>(image, game::kGameNamespace, "LayerUtil", rt::TypeAttr::Public)
        .method<&LayerUtil::SetLayerRecursive>("SetLayerRecursive",
                                               rt::MethodAttr::Public | rt::MethodAttr::Static);
}
