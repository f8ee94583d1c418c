// The world size of a sprite as the menus read it: width and height set with the sprite.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/ClassBuilder.h"

struct SpriteSize : TorvoEngine::MonoBehaviour
{
    float m_width;
    float m_height;

    void Ctor() { MonoBehaviour::Ctor(); }
    float get_Width() { return m_width; }
    float get_Height() { return m_height; }

    static void RegisterClass(rt::Image* image);
};
