/*
 * Builds an item icon from one of two sources, chosen by whether the box prefabs are available,
 * and gives back null when nothing was made.
 */
#include "game/liveops/ItemIconFactory.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameConstants.h"
#include "game/level/hud/RewardSlotIndicator.h"
#include "game/liveops/RewardBoxPrefabs.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

GameObject* ItemIconFactory::Create(int32_t kind, Transform* parent, Vector3 position, Vector3 scale,
                                    Quaternion rotation)
{
    if (kind < 0 || kind >= kKinds)
        return nullptr;
    // The choice is made for the whole set, not per kind: a null from the box prefabs is returned
    // as it is, without trying the other source.
    if (RewardBoxPrefabs::IsAvailable())
        return RewardBoxPrefabs::CreateBoxB(kind, parent, position, scale, rotation);
    GameObject* made = RewardVisuals::CreateItemVisual(kind, parent, position, scale);
    // The call above takes no rotation, so it is set on the finished object.
    if (TorvoEngine::Object::op_Implicit(made))
        made->get_transform()->set_localRotation(rotation);
    return TorvoEngine::Object::op_Implicit(made) ? made : nullptr;
}

void ItemIconFactory::RegisterClass(rt::Image* image)
{
    using S = ItemIconFactory;
    rt::ClassBuilder<S>(image, game::kGameNamespace, "ItemIconFactory", rt::TypeAttr::Public)
        .TORVO_RT_METHOD(S, Create, rt::MethodAttr::Public | rt::MethodAttr::Static);
}
