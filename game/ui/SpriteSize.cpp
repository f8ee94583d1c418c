#include "game/ui/SpriteSize.h"

#include "game/core/GameConstants.h"

namespace TE = TorvoEngine;

void SpriteSize::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<SpriteSize, TE::MonoBehaviour>(image, game::kGameNamespace, "SpriteSize", rt::TypeAttr::Public)
        .field("m_width", &SpriteSize::m_width, rt::FieldAttr::Public)
        .field("m_height", &SpriteSize::m_height, rt::FieldAttr::Public)
        .constructor<&SpriteSize::Ctor>()
        .method<&SpriteSize::get_Width>("get_Width")
        .method<&SpriteSize::get_Height>("get_Height");
}
