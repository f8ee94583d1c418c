// Native bodies of TorvoEngine.Texture, Texture2D and RenderTexture: sizes and sampler settings, 2D textures
// made by scripts, pixel access (refused with the texture's name when its pixels are not readable), image
// decoding, and the active render target.
#include <cstring>
#include <vector>

#include "engine/core/math/Color.h"
#include "engine/core/utilities/Logging.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/DestroyObject.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/scripting/api/rendering/Sprite.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "engine/textures/BuiltinTextures.h"
#include "engine/textures/ImageDecoding.h"
#include "engine/textures/Sprite.h"
#include "engine/textures/Texture2D.h"

namespace
{
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;

// SetPixels and GetPixels view a script colour array as ColorRGBAf, and the single-pixel bodies
// copy one with memcpy. If the sizes differed, each element after the first would be read or
// written at the wrong offset.
static_assert(sizeof(TE::Color) == sizeof(ColorRGBAf));

::Texture& Self(TE::Texture* self)
{
    return *bindings::Receiver<::Texture>(self);
}

// The 2D texture for pixel access: TorvoException naming the texture when its pixels are not readable.
Texture2D& Readable(TE::Texture2D* self)
{
    Texture2D& texture = *bindings::Receiver<Texture2D>(self);
    // A readable flag is not enough: the texture must also have shared data with a buffer that is
    // not empty. The raise does not come back, so callers can use the returned reference without
    // checks of their own.
    SharedTextureData* data = texture.GetSharedData();
    if (!texture.IsReadable() || data == nullptr || data->GetBuffer().empty())
        Scripting::RaiseTorvoException("Texture '%s' is not readable, the texture memory can not be accessed from "
                                       "scripts. You can make the texture readable in the Texture Import Settings.",
                                       texture.GetName());
    return texture;
}

// The body of the Texture2D constructor. The steps depend on each other: the engine texture is
// made and reset, given its size and format, then its colour space; only then is it tied to the
// script object, and AfterLoad runs last, on a texture that is fully set up.
void Create(TE::Texture2D* self, int32_t width, int32_t height, int32_t format, bool mipmap, bool linear,
            void* nativeTexture)
{
    Texture2D* texture = CreateObjectOfClass<Texture2D>();
    if (texture == nullptr)
        return;
    texture->Reset();
    if (!texture->InitTexture(width, height, format, mipmap ? kTextureCreateMipMaps : 0, 1, -1,
                              reinterpret_cast<intptr_t>(nativeTexture)))
    {
        // Destroyed before the raise, since nothing after the raise runs. The script object is not
        // connected yet, so it never refers to the destroyed texture.
        DestroyObject(texture);
        Scripting::RaiseTorvoException("Failed to create texture because of invalid parameters.");
    }
    // Colour space 0 is linear, 1 sRGB.
    texture->SetStoredColorSpaceNoApply(linear ? 0 : 1);
    // From here on the other bodies can reach the texture through `self`.
    Scripting::ConnectWrapper(bindings::AsScripting(self), texture);
    texture->AfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

// Raises when the texture is not readable, before the array is looked at. The count passed on is
// the array's length, not width times height, and a null array goes on as a null pointer with
// count 0.
void SetPixels(TE::Texture2D* self, int32_t x, int32_t y, int32_t width, int32_t height, rt::Array<TE::Color>* colors,
               int32_t mipLevel)
{
    Texture2D& texture = Readable(self);
    const int32_t count = colors == nullptr ? 0 : colors->Length();
    texture.SetPixels(x, y, width, height, count,
                      colors == nullptr ? nullptr : reinterpret_cast<const ColorRGBAf*>(colors->Data()), mipLevel, 0);
}

rt::Array<TE::Color>* GetPixels(TE::Texture2D* self, int32_t x, int32_t y, int32_t width, int32_t height,
                                int32_t mipLevel)
{
    Texture2D& texture = Readable(self);
    // Negative sizes count as 0, and the product is taken in 64 bits: 65536 by 65536 is
    // 4294967296, which 32 bits cannot hold. The limit of 1 << 28 is 268435456, so 16384 by 16384
    // just passes and one more column is refused. It also keeps the cast to int32_t below from
    // losing anything.
    const int64_t count = static_cast<int64_t>(std::max(0, width)) * std::max(0, height);
    if (count > (1 << 28))
        Scripting::RaiseArgumentException("The block of pixels is too large.");
    rt::Array<TE::Color>* out = rt::NewArray<TE::Color>(static_cast<int32_t>(count));
    // An empty block skips the read and returns the empty array. When the read fails, the script
    // gets a new empty array, not one with unfilled pixels.
    if (count > 0 &&
        !texture.GetPixels(x, y, width, height, mipLevel, reinterpret_cast<ColorRGBAf*>(out->Data()), 0))
        return rt::NewArray<TE::Color>(0);
    return out;
}
// Sprite and Sprites.DataUtility: the sprite's fields as they are, the packing queries with their
// complaints, and the UV, padding and minimum-size queries.
template <class T> void StoreValue(void* to, const T& value)
{
    // The number of bytes comes from the engine type T, not from the script struct behind `to`,
    // which must be at least that large.
    std::memcpy(to, static_cast<const void*>(&value), sizeof(T));
}

::Sprite& SpriteOf(TE::Sprite* self)
{
    return *bindings::Receiver<::Sprite>(self);
}

void RegisterSpriteBindings()
{
    using S = TE::Sprite;
    // StoreValue copies engine structs over these script structs byte for byte, so a size that
    // drifts apart has to stop the build.
    static_assert(sizeof(TE::Rect) == sizeof(UI::Rectf));
    static_assert(sizeof(TE::Vector4) == sizeof(Vector4f));
    static_assert(sizeof(TE::Bounds) == sizeof(AABB));
    icall::Register<Id::Sprite_INTERNAL_get_bounds>([](S* self, TE::Bounds* out)
                                                    { StoreValue(out, SpriteOf(self).GetBounds()); });
    icall::Register<Id::Sprite_INTERNAL_get_rect>([](S* self, TE::Rect* out)
                                                  { StoreValue(out, SpriteOf(self).m_Rect); });
    icall::Register<Id::Sprite_get_pixelsPerUnit>([](S* self) { return SpriteOf(self).m_PixelsToUnits; });
    icall::Register<Id::Sprite_get_texture>(
        [](S* self)
        { return bindings::Result<TE::Texture2D>(SpriteOf(self).GetRenderData().texture.Dereference()); });
    icall::Register<Id::Sprite_get_associatedAlphaSplitTexture>(
        [](S* self) {
            return bindings::Result<TE::Texture2D>(SpriteOf(self).GetRenderData().alphaTexture.Dereference());
        });
    icall::Register<Id::Sprite_INTERNAL_get_textureRect>(
        [](S* self, TE::Rect* out)
        {
            ::Sprite& sprite = SpriteOf(self);
            const SpriteRenderData& rd = sprite.GetRenderData();
            // Only a packed sprite in mode 0 is reported; an unpacked one passes silently. The
            // report does not end the query: the stored rectangle is written out in both cases.
            if (rd.IsPacked() && rd.GetPackingMode() == 0)
                ReportLogEntry("Sprite is not rectangle-packed. TextureRect is invalid.", __LINE__,
                               kLogModeError, sprite.GetInstanceID());
            StoreValue(out, rd.textureRect);
        });
    icall::Register<Id::Sprite_get_packed>([](S* self) { return SpriteOf(self).GetRenderData().IsPacked(); });
    icall::Register<Id::Sprite_get_packingMode>(
        [](S* self)
        {
            ::Sprite& sprite = SpriteOf(self);
            // The complaint is only logged, and the stored mode is still returned. The rotation
            // query below works the same way.
            if (!sprite.GetRenderData().IsPacked())
                ReportLogEntry("Sprite is not packed.", __LINE__, kLogModeError, sprite.GetInstanceID());
            return static_cast<int32_t>(sprite.GetRenderData().GetPackingMode());
        });
    icall::Register<Id::Sprite_get_packingRotation>(
        [](S* self)
        {
            ::Sprite& sprite = SpriteOf(self);
            if (!sprite.GetRenderData().IsPacked())
                ReportLogEntry("Sprite is not packed.", __LINE__, kLogModeError, sprite.GetInstanceID());
            return static_cast<int32_t>(sprite.GetRenderData().GetPackingRotation());
        });
    icall::Register<Id::Sprite_INTERNAL_get_border>([](S* self, TE::Vector4* out)
                                                    { StoreValue(out, SpriteOf(self).m_Border); });
    icall::Register<Id::SpritesDataUtility_INTERNAL_CALL_GetInnerUV>(
        [](S* sprite, TE::Vector4* out) { StoreValue(out, SpriteOf(sprite).GetInnerUV()); });
    icall::Register<Id::SpritesDataUtility_INTERNAL_CALL_GetOuterUV>(
        [](S* sprite, TE::Vector4* out) { StoreValue(out, SpriteOf(sprite).GetOuterUV()); });
    icall::Register<Id::SpritesDataUtility_INTERNAL_CALL_GetPadding>(
        [](S* sprite, TE::Vector4* out) { StoreValue(out, SpriteOf(sprite).GetPadding()); });
    icall::Register<Id::SpritesDataUtility_Internal_GetMinSize>(
        [](S* sprite, TE::Vector2* out)
        {
            // The borders on opposite sides are added per axis: a border of (4, 6, 4, 10) gives a
            // minimum size of 8 by 16, and a sprite without borders gives 0 by 0.
            const Vector4f& b = SpriteOf(sprite).m_Border;
            StoreValue(out, Vector2f(b.x + b.z, b.y + b.w));
        });
}

} // namespace

void RegisterTextureBindings()
{
    using T = TE::Texture;
    icall::Register<Id::Texture_Internal_GetWidth>([](T* self) { return Self(self).GetDataWidth(); });
    icall::Register<Id::Texture_Internal_GetHeight>([](T* self) { return Self(self).GetDataHeight(); });
    icall::Register<Id::Texture_set_filterMode>([](T* self, int32_t mode) { Self(self).SetFilterMode(mode); });
    icall::Register<Id::Texture_set_anisoLevel>([](T* self, int32_t level) { Self(self).SetAnisoLevel(level); });
    icall::Register<Id::Texture_set_wrapMode>([](T* self, int32_t mode) { Self(self).SetWrapMode(mode); });
    icall::Register<Id::Texture_INTERNAL_get_texelSize>(
        [](T* self, TE::Vector2* out)
        {
            ::Texture& texture = Self(self);
            // Either the texel size follows from the data size, where 256 by 128 gives 0.00390625
            // and 0.0078125, or the texture's own stored values are used.
            if (texture.TexelSizeFromData())
            {
                out->x = 1.0f / static_cast<float>(texture.GetDataWidth());
                out->y = 1.0f / static_cast<float>(texture.GetDataHeight());
                return;
            }
            out->x = texture.GetTexelSizeX();
            out->y = texture.GetTexelSizeY();
        });
    icall::Register<Id::Texture_INTERNAL_CALL_GetNativeTexturePtr>(
        [](T* self, void** out) { *out = Self(self).GetNativeTexturePtr(); });
    // Keeps the low 32 bits of the value that GetNativeTexturePtr gives in full.
    icall::Register<Id::Texture_GetNativeTextureID>(
        [](T* self) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(Self(self).GetNativeTexturePtr())); });

    using T2 = TE::Texture2D;
    icall::Register<Id::Texture2D_Internal_Create>(&Create);
    icall::Register<Id::Texture2D_get_whiteTexture>([]() { return bindings::Result<T2>(GetWhiteTexture()); });
    icall::Register<Id::Texture2D_INTERNAL_CALL_SetPixel>(
        [](T2* self, int32_t x, int32_t y, TE::Color* color)
        {
            Texture2D& texture = Readable(self);
            ColorRGBAf value;
            // The script passes the colour by address; copying its bytes avoids reading it through
            // an unrelated type.
            std::memcpy(&value, color, sizeof(value));
            texture.SetPixel(0, x, y, value);
        });
    icall::Register<Id::Texture2D_INTERNAL_CALL_GetPixelBilinear>(
        [](T2* self, float u, float v, TE::Color* out)
        {
            const ColorRGBAf value = Readable(self).GetPixelBilinear(0, u, v);
            std::memcpy(out, &value, sizeof(value));
        });
    icall::Register<Id::Texture2D_SetPixels>(&SetPixels);
    icall::Register<Id::Texture2D_GetPixels>(&GetPixels);
    icall::Register<Id::Texture2D_LoadImage>(
        [](T2* self, rt::Array<uint8_t>* data, bool markNonReadable)
        {
            // Uses Receiver, not Readable: unlike the pixel calls, this body does not ask for
            // readable pixels first.
            Texture2D& texture = *bindings::Receiver<Texture2D>(self);
            if (data == nullptr)
                Scripting::RaiseNullException("data is null");
            const int32_t format = texture.GetTextureFormat();
            // The format the texture has before the load decides: 10, 11 or 12 asks for
            // compression, any other format does not.
            const bool compress = format == 10 || format == 11 || format == 12;
            return LoadImageIntoTexture(texture, data->Data(), static_cast<size_t>(data->Length()), compress,
                                        markNonReadable);
        });
    // Applying needs readable pixels too, so a call on a texture that has lost them raises.
    icall::Register<Id::Texture2D_Apply>(
        [](T2* self, bool updateMipmaps, bool makeNoLongerReadable)
        { Readable(self).Apply(updateMipmaps, makeNoLongerReadable); });

    // The sprite bodies have no public registration function of their own, so they are registered
    // only through this call.
    RegisterSpriteBindings();
    using R = TE::RenderTexture;
    icall::Register<Id::RenderTexture_Internal_GetWidth>(
        [](R* self) { return bindings::Receiver<RenderTexture>(self)->GetDataWidth(); });
    icall::Register<Id::RenderTexture_Internal_GetHeight>(
        [](R* self) { return bindings::Receiver<RenderTexture>(self)->GetDataHeight(); });
    // There is no receiver here: the texture is the value being assigned, so it is unwrapped with
    // Argument.
    icall::Register<Id::RenderTexture_set_active>(
        [](R* texture) { RenderTexture::SetActive(bindings::Argument<RenderTexture>(texture)); });
}
