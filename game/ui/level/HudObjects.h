// The HUD displays' lookups of their named parts: the first object of that name below a parent, depth
// first with each child's own descendants before its next sibling, and its text mesh.
#pragma once

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/text/Text.h"

namespace game::hud
{
inline TorvoEngine::Transform* FindBelow(TorvoEngine::Transform* parent, const char* name)
{
    for (int32_t i = 0; i < parent->get_childCount(); ++i)
    {
        TorvoEngine::Transform* child = parent->GetChild(i);
        if (rt::StringToUtf8(child->get_gameObject()->get_name()) == name)
            return child;
        if (TorvoEngine::Transform* found = FindBelow(child, name))
            return found;
    }
    return nullptr;
}

inline TorvoEngine::TextMesh* TextBelow(TorvoEngine::Transform* parent, const char* name)
{
    TorvoEngine::Transform* found = FindBelow(parent, name);
    return found != nullptr ? found->get_gameObject()->GetComponent<TorvoEngine::TextMesh>() : nullptr;
}
} // namespace game::hud
