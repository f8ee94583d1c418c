// The icons of the level items by kind (0 to 6): a new icon object of the kind's item look under a
// parent. The icon set is the game's item looks: the reward box catalogue's item set, or without the
// catalogue the reward-visual registry's item prefabs.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Quaternion.h"

struct ItemIconFactory : rt::Object
{
    static constexpr int32_t kKinds = 7;

    // A new icon of the kind under the parent with the local pose; null without an icon set, for a kind
    // out of range or one without a look.
    static TorvoEngine::GameObject* Create(int32_t kind, TorvoEngine::Transform* parent, TorvoEngine::Vector3 position,
                                           TorvoEngine::Vector3 scale, TorvoEngine::Quaternion rotation);

    static void RegisterClass(rt::Image* image);
};
