/*
 * Forwards sprite queries to the engine through typed internal calls and describes the sprite
 * classes to the script runtime. Simple results come straight back from the call, while structures
 * such as Bounds, Rect and the vectors are filled through a pointer to a local and then returned
 * by value. Nothing is cached here, so each getter asks the engine again. RegisterSpriteClasses
 * lists the methods by name for scripts, so renaming a method also means changing its entry there.
 */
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
    // The result is cast without a range check, so a number with no matching enumerator would pass
    // through unchanged.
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

// The inline get_sprite and set_sprite go through this pair, so the property and the internal
// methods share one path to the engine.
Sprite* SpriteRenderer::GetSprite_INTERNAL()
{
    return Call<Id::SpriteRenderer_GetSprite_INTERNAL>(this);
}
void SpriteRenderer::SetSprite_INTERNAL(Sprite* sprite)
{
    Call<Id::SpriteRenderer_SetSprite_INTERNAL>(this, sprite);
}

// Static, so the sprite takes the place of this as the first call argument; it is passed on
// without a null check here.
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
        .TORVO_RT_METHOD(Sprite, get_bounds)
        .TORVO_RT_METHOD(Sprite, get_rect)
        .TORVO_RT_METHOD(Sprite, get_pixelsPerUnit)
        .TORVO_RT_METHOD(Sprite, get_texture)
        .TORVO_RT_METHOD(Sprite, get_associatedAlphaSplitTexture)
        .TORVO_RT_METHOD(Sprite, get_textureRect)
        .TORVO_RT_METHOD(Sprite, get_packed)
        .TORVO_RT_METHOD(Sprite, get_packingMode)
        .TORVO_RT_METHOD(Sprite, get_packingRotation)
        .TORVO_RT_METHOD(Sprite, get_border);
    // Private applies to the script metadata only: C++ code can still call the _INTERNAL methods,
    // while scripts are given get_sprite and set_sprite.
    ClassBuilder<SpriteRenderer, Renderer>(image, ns, "SpriteRenderer", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(SpriteRenderer, get_sprite)
        .TORVO_RT_METHOD(SpriteRenderer, set_sprite)
        .TORVO_RT_METHOD(SpriteRenderer, GetSprite_INTERNAL, rt::MethodAttr::Private)
        .TORVO_RT_METHOD(SpriteRenderer, SetSprite_INTERNAL, rt::MethodAttr::Private);
    using D = SpriteDataUtility;
    // The script name differs from the C++ one, and the namespace is a literal because this class
    // does not live in ns. Each method carries S since it has no instance.
    ClassBuilder<D>(image, "TorvoEngine.Sprites", "DataUtility", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(D, GetInnerUV, S)
        .TORVO_RT_METHOD(D, GetOuterUV, S)
        .TORVO_RT_METHOD(D, GetPadding, S)
        .TORVO_RT_METHOD(D, GetMinSize, S);
}
} // namespace TorvoEngine
