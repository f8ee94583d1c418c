// The handler on a level prop's collider child: it knows the prop that owns the trigger colliders.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct PropController;

struct PropTriggerHandler : TorvoEngine::MonoBehaviour
{
    PropController* m_owner;

    void Ctor() { MonoBehaviour::Ctor(); }
    void set_Owner(PropController* owner) { m_owner = owner; }
    PropController* get_Owner() { return m_owner; }

    static void RegisterClass(rt::Image* image);
};
