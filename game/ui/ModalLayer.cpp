/*
 * Puts a panel on the input registry's layer stack while it is enabled and measures its depth by
 * walking the transforms below it. Enabling pushes, disabling pops, and the measurement is
 * computed anew at each call with nothing cached.
 */
#include "game/ui/ModalLayer.h"

#include <algorithm>

#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameConstants.h"
#include "game/services/InputLockRegistry.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
// The largest value of the transform and every transform below it, depth first.
float DeepestValue(TE::Transform* node, float handedDown)
{
    // Local z values are summed as they stand, without scale or rotation. If 0 is handed down to a
    // node with local z -2, its value is 2; a child at -1 below it gets 3, and one at 4 gets -2,
    // so the result is 3.
    const float value = handedDown - node->get_localPosition().z;
    float deepest = value;
    const int32_t count = node->get_childCount();
    for (int32_t i = 0; i < count; ++i)
        deepest = std::max(deepest, DeepestValue(node->GetChild(i), value));
    return deepest;
}
} // namespace

void ModalLayer::OnEnable()
{
    if (InputLockRegistry* input = InputLockRegistry::get_Instance())
        input->PushLayer(this);
}

void ModalLayer::OnDisable()
{
    // The registry is looked up again instead of being kept from OnEnable, so none is used if it
    // no longer exists.
    if (InputLockRegistry* input = InputLockRegistry::get_Instance())
        input->PopLayer(this);
}

float ModalLayer::GetThickness()
{
    TE::Transform* root = get_transform();
    return DeepestValue(root, root->get_position().z);
}

void ModalLayer::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<ModalLayer, TE::MonoBehaviour>(image, game::kGameNamespace, "ModalLayer",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&ModalLayer::Ctor>()
        .TORVO_RT_METHOD(ModalLayer, OnEnable)
        .TORVO_RT_METHOD(ModalLayer, OnDisable)
        .TORVO_RT_METHOD(ModalLayer, GetThickness);
}
