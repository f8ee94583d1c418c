// Small building blocks of scenes: a filter that removes its object on builds or devices it is not
// meant for, and a relay that passes one action on to other objects by message name.
#pragma once

#include "game/core/GameBehaviour.h"

struct PlatformVariantFilter : GameBehaviour
{
    // 0 and 1: remove the object at start; 2: remove it unless the platform variant is 0; other
    // values keep it.
    int32_t m_mode;
    // Never remove the object.
    bool m_keep;

    void Ctor() { GameBehaviour::Ctor(); }
    void Start();

    static void RegisterClass(rt::Image* image);
};

struct MessageRelay : TorvoEngine::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }
    // Broadcasts the first message to the fixed-named object (when it exists), then the second to
    // this object.
    void Relay();

    static void RegisterClass(rt::Image* image);
};
