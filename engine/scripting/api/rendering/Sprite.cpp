#include "engine/scripting/api/rendering/Sprite.h"

#include "engine/scripting/api/rendering/Texture.h"
#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

Bounds Sprite::get_bounds()
{
    Bounds value{};
    Call<Id::Sprite_INTERNAL_get_bounds>(this, &value);
    return value;
}
Rect Sprite::get_rect()
{
    Rect value{};
    Call<Id::Sprite_INTERNAL_get_rect>(this, &value);
    return value;
}
float Sprite::get_pixelsPerUnit()
{
    return Call<Id::Sprite_get_pixelsPerUnit>(this);
}
Texture2D* Sprite::get_texture()
{
    return Call<Id::Sprite_get_texture>(this);
}
Texture2D* Sprite::get_associatedAlphaSplitTexture()
{
    return Call<Id::Sprite_get_associatedAlphaSplitTexture>(this);
}
Rect Sprite::get_textureRect()
{
    Rect value{};
    Call<Id::Sprite_INTERNAL_get_textureRect>(this, &value);
    return value;
}
bool Sprite::get_packed()
{
    return Call<Id::Sprite_get_packed>(this);
}
SpritePackingMode Sprite::get_packingMode()
{
    return static_cast<SpritePackingMode>(Call<Id::Sprite_get_packingMode>(this));
}
SpritePackingRotation Sprite::get_packingRotation()
{
    return static_cast<SpritePackingRotation>(Call<Id::Sprite_get_packingRotation>(this));
}
Vector4 Sprite::get_border()
{
    Vector4 value{};
    Call<Id::Sprite_INTERNAL_get_border>(this, &value);
    return value;
}

Sprite* SpriteRenderer::GetSprite_INTERNAL()
{
    return Call<Id::SpriteRenderer_GetSprite_INTERNAL>(this);
}
void SpriteRenderer::SetSprite_INTERNAL(Sprite* sprite)
{
    Call<Id::SpriteRenderer_SetSprite_INTERNAL>(this, sprite);
}

Vector4 SpriteDataUtility::GetInnerUV(Sprite* sprite)
{
    Vector4 value{};
    Call<Id::SpritesDataUtility_INTERNAL_CALL_GetInnerUV>(sprite, &value);
    return value;
}
Vector4 SpriteDataUtility::GetOuterUV(Sprite* sprite)
{
    Vector4 value{};
    Call<Id::SpritesDataUtility_INTERNAL_CALL_GetOuterUV>(sprite, &value);
    return value;
}
Vector4 SpriteDataUtility::GetPadding(Sprite* sprite)
{
    Vector4 value{};
    Call<Id::SpritesDataUtility_INTERNAL_CALL_GetPadding>(sprite, &value);
    return value;
}
Vector2 SpriteDataUtility::GetMinSize(Sprite* sprite)
{
    Vector2 value{};
    Call<Id::SpritesDataUtility_Internal_GetMinSize>(sprite, &value);
    return value;
}

void RegisterSpriteClasses(rt::Image* image)
{
    using rt::ClassBuilder;
    namespace TypeAttr = rt::TypeAttr;
    const uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    const char* ns = "TorvoEngine";
    ClassBuilder<SpritePackingMode>(image, ns, "SpritePackingMode")
        .value("Tight", SpritePackingMode::Tight)
        .value("Rectangle", SpritePackingMode::Rectangle);
    ClassBuilder<SpritePackingRotation>(image, ns, "SpritePackingRotation")
        .value("None", SpritePackingRotation::None)
        .value("FlipHorizontal", SpritePackingRotation::FlipHorizontal)
        .value("FlipVertical", SpritePackingRotation::FlipVertical)
        .value("Rotate180", SpritePackingRotation::Rotate180)
        .value("Any", SpritePackingRotation::Any);
    ClassBuilder<Sprite, Object>(image, ns, "Sprite", TypeAttr::Public | TypeAttr::Sealed)
        .method<&Sprite::get_bounds>("get_bounds")
        .method<&Sprite::get_rect>("get_rect")
        .method<&Sprite::get_pixelsPerUnit>("get_pixelsPerUnit")
        .method<&Sprite::get_texture>("get_texture")
        .method<&Sprite::get_associatedAlphaSplitTexture>("get_associatedAlphaSplitTexture")
        .method<&Sprite::get_textureRect>("get_textureRect")
        .method<&Sprite::get_packed>("get_packed")
        .method<&Sprite::get_packingMode>("get_packingMode")
        .method<&Sprite::get_packingRotation>("get_packingRotation")
        .method<&Sprite::get_border>("get_border");
    ClassBuilder<SpriteRenderer, Renderer>(image, ns, "SpriteRenderer", TypeAttr::Public | TypeAttr::Sealed)
        .method<&SpriteRenderer::get_sprite>("get_sprite")
        .method<&SpriteRenderer::set_sprite>("set_sprite")
        .method<&SpriteRenderer::GetSprite_INTERNAL>("GetSprite_INTERNAL", rt::MethodAttr::Private)
        .method<&SpriteRenderer::SetSprite_INTERNAL>("SetSprite_INTERNAL", rt::MethodAttr::Private);
    using D = SpriteDataUtility;
    ClassBuilder<D>(image, "TorvoEngine.Sprites", "DataUtility", TypeAttr::Public | TypeAttr::Sealed)
        .method<&D::GetInnerUV>("GetInnerUV", S)
        .method<&D::GetOuterUV>("GetOuterUV", S)
        .method<&D::GetPadding>("GetPadding", S)
        .method<&D::GetMinSize>("GetMinSize", S);
}
} // namespace TorvoEngine
