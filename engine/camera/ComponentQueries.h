#pragma once
// Null-safe queries of a component's game object for the probe components: a component read from a
// bundle may name a game object that does not resolve, and then has no transform and an empty name.
#include "engine/objects/Component.h"
#include "engine/objects/GameObject.h"

inline Transform* TransformOf(const Torvo::Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetTransform() : nullptr;
}

inline const char* NameOf(const Torvo::Component& component)
{
    const GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetName() : "";
}
