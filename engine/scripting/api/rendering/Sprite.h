// TorvoEngine.Sprite, TorvoEngine.SpriteRenderer's sprite and TorvoEngine.Sprites.DataUtility: a sprite's
// rectangles, border, texture and packing, and the texture coordinates, padding and minimum size that
// the canvas UI reads. Every member is one internal call; the values cross through zeroed locals.
#pragma once

#include "engine/scripting/api/math/Bounds.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Vector4.h"
#include "engine/scripting/api/rendering/Renderer.h"

namespace TorvoEngine
{
struct Texture2D;

enum class SpritePackingMode : int32_t
{
    Tight = 0,
    Rectangle = 1,
};

enum class SpritePackingRotation : int32_t
{
    None = 0,
    FlipHorizontal = 1,
    FlipVertical = 2,
    Rotate180 = 3,
    Any = 15,
};

struct Sprite : Object
{
    Bounds get_bounds();
    Rect get_rect();
    float get_pixelsPerUnit();
    Texture2D* get_texture();
    Texture2D* get_associatedAlphaSplitTexture();
    Rect get_textureRect();
    bool get_packed();
    SpritePackingMode get_packingMode();
    SpritePackingRotation get_packingRotation();
    Vector4 get_border();
};

struct SpriteRenderer : Renderer
{
    Sprite* get_sprite() { return GetSprite_INTERNAL(); }
    void set_sprite(Sprite* value) { SetSprite_INTERNAL(value); }
    Sprite* GetSprite_INTERNAL();
    void SetSprite_INTERNAL(Sprite* sprite);
};

// TorvoEngine.Sprites.DataUtility.
struct SpriteDataUtility : rt::Object
{
    static Vector4 GetInnerUV(Sprite* sprite);
    static Vector4 GetOuterUV(Sprite* sprite);
    static Vector4 GetPadding(Sprite* sprite);
    static Vector2 GetMinSize(Sprite* sprite);
};

void RegisterSpriteClasses(rt::Image* image);
} // namespace TorvoEngine
