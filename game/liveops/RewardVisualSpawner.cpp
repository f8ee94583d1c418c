/*
 * Creates a reward's visual in one of two ways: from the box catalogue when it is available,
 * otherwise by copying the given source object.
 */
#include "game/liveops/RewardVisualSpawner.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameConstants.h"
#include "game/liveops/RewardBoxPrefabs.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

// With the catalogue available the source is ignored and the type picks the look; without it the
// type is ignored and only the source counts. Callers should therefore pass both, and be ready for
// null.
TE::GameObject* RewardVisualSpawner::Spawn(int32_t rewardType, TE::Object* source, TE::Vector3 position,
                                           TE::Vector3 scale, TE::Quaternion rotation)
{
    // The reward box catalogue's world look (its first set) of the type, where the game has one.
    if (RewardBoxPrefabs::IsAvailable())
        return RewardBoxPrefabs::CreateBoxA(rewardType, nullptr, position, scale, rotation);
    if (!TE::Object::op_Implicit(rt::As<TE::GameObject>(source)))
        return nullptr;
    auto* visual = rt::Cast<TE::GameObject>(TE::Object::Instantiate(source, position, rotation));
    // Instantiate takes only place and rotation, so the scale is set on the copy afterwards.
    TE::Deref(visual)->get_transform()->set_localScale(scale);
    return visual;
}

void RewardVisualSpawner::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<RewardVisualSpawner>(image, game::kGameNamespace, "RewardVisualSpawner",
                                          rt::TypeAttr::Public)
        .TORVO_RT_METHOD(RewardVisualSpawner, Spawn, rt::MethodAttr::Public | rt::MethodAttr::Static);
}
