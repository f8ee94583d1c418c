// The icons of the level items by kind (0 to 6): a new icon object made from the kind's template
// under a parent.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Quaternion.h"

struct ItemIconFactory : rt::Object
{
    // The icon templates by kind; none until the game sets them.
    static inline rt::Array<TorvoEngine::GameObject*>* s_icons = nullptr;

    static constexpr int32_t kKinds = 7;

    // A new icon of the kind under the parent with the local pose; null without an icon set, for a kind
    // out of range or one without a template.
    static TorvoEngine::GameObject* Create(int32_t kind, TorvoEngine::Transform* parent, TorvoEngine::Vector3 position,
                                           TorvoEngine::Vector3 scale, TorvoEngine::Quaternion rotation);

    static void RegisterClass(rt::Image* image);
};
