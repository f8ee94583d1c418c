/*
 * Registers a component that carries a width and a height as public fields with a getter for each;
 * it registers no per-frame method.
 */
#include "game/ui/SpriteSize.h"

#include "game/core/GameConstants.h"

namespace TE = TorvoEngine;

void SpriteSize::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<SpriteSize, TE::MonoBehaviour>(image, game::kGameNamespace, "SpriteSize", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(SpriteSize, m_width, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(SpriteSize, m_height, rt::FieldAttr::Public)
        .constructor<&SpriteSize::Ctor>()
        .TORVO_RT_METHOD(SpriteSize, get_Width)
        .TORVO_RT_METHOD(SpriteSize, get_Height);
}
