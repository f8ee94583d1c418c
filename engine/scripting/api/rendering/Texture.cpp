/*
 * Gives scripts access to engine textures: size and sampling settings, pixel blocks, image loading
 * and temporary render targets. Most methods only pass their arguments on to an internal call.
 * Size is the exception, because Texture redirects to RenderTexture when the object is one, and
 * the whole-level pixel overloads in Texture2D build on that size to work out their block.
 * RegisterTextureClasses publishes the methods to the script runtime, with a separate entry for
 * each overload it offers.
 */
#include "engine/scripting/api/rendering/Texture.h"

#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

// --- Texture ----------------------------------------------------------------------------------------------

int32_t Texture::get_width()
{
    // get_width is not virtual in C++, so a call through a Texture pointer lands here even for a
    // render texture. The type test does the dispatch by hand, and it cannot loop, because
    // RenderTexture's own method goes straight to its internal call.
    if (auto* renderTexture = rt::As<RenderTexture>(this))
        return renderTexture->get_width();
    return Call<Id::Texture_Internal_GetWidth>(this);
}
int32_t Texture::get_height()
{
    if (auto* renderTexture = rt::As<RenderTexture>(this))
        return renderTexture->get_height();
    return Call<Id::Texture_Internal_GetHeight>(this);
}
void Texture::set_filterMode(int32_t value)
{
    Call<Id::Texture_set_filterMode>(this, value);
}
void Texture::set_anisoLevel(int32_t value)
{
    Call<Id::Texture_set_anisoLevel>(this, value);
}
void Texture::set_wrapMode(int32_t value)
{
    Call<Id::Texture_set_wrapMode>(this, value);
}
Vector2 Texture::get_texelSize()
{
    Vector2 value{};
    Call<Id::Texture_INTERNAL_get_texelSize>(this, &value);
    return value;
}
void* Texture::GetNativeTexturePtr()
{
    void* value = nullptr;
    Call<Id::Texture_INTERNAL_CALL_GetNativeTexturePtr>(this, &value);
    return value;
}
int32_t Texture::GetNativeTextureID()
{
    return Call<Id::Texture_GetNativeTextureID>(this);
}

// --- Texture2D --------------------------------------------------------------------------------------------

void Texture2D::Ctor(int32_t width, int32_t height, int32_t format, bool mipmap)
{
    Texture::Ctor();
    // The shorter constructor ends here too, with format 5 and mipmap true. The closing false and
    // nullptr are the same for both constructors, so scripts cannot choose them.
    Call<Id::Texture2D_Internal_Create>(this, width, height, format, mipmap, false, nullptr);
}
Texture2D* Texture2D::get_whiteTexture()
{
    return Call<Id::Texture2D_get_whiteTexture>();
}
void Texture2D::SetPixel(int32_t x, int32_t y, Color color)
{
    Call<Id::Texture2D_INTERNAL_CALL_SetPixel>(this, x, y, &color);
}
Color Texture2D::GetPixelBilinear(float u, float v)
{
    Color value{};
    Call<Id::Texture2D_INTERNAL_CALL_GetPixelBilinear>(this, u, v, &value);
    return value;
}
void Texture2D::SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, rt::Array<Color>* colors,
                          int32_t miplevel)
{
    Call<Id::Texture2D_SetPixels>(this, x, y, blockWidth, blockHeight, colors, miplevel);
}
void Texture2D::SetPixels(rt::Array<Color>* colors, int32_t miplevel)
{
    // Covers a whole mip level, starting at 0, 0. For a 256 by 64 texture, level 3 gives a 32 by 8
    // block, and level 7 gives 2 by 1, since 64 >> 7 is 0 and MipSize raises it to 1.
    SetPixels(0, 0, MipSize(get_width(), miplevel), MipSize(get_height(), miplevel), colors, miplevel);
}
rt::Array<Color>* Texture2D::GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight,
                                       int32_t miplevel)
{
    return Call<Id::Texture2D_GetPixels>(this, x, y, blockWidth, blockHeight, miplevel);
}
rt::Array<Color>* Texture2D::GetPixels(int32_t miplevel)
{
    // Uses the same block as the whole-level SetPixels, so colours read at one level can be
    // written back to that level with matching dimensions.
    return GetPixels(0, 0, MipSize(get_width(), miplevel), MipSize(get_height(), miplevel), miplevel);
}
bool Texture2D::LoadImage(rt::Array<uint8_t>* data, bool markNonReadable)
{
    return Call<Id::Texture2D_LoadImage>(this, data, markNonReadable);
}
void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    Call<Id::Texture2D_Apply>(this, updateMipmaps, makeNoLongerReadable);
}

// --- RenderTexture ----------------------------------------------------------------------------------------

int32_t RenderTexture::get_width()
{
    return Call<Id::RenderTexture_Internal_GetWidth>(this);
}
int32_t RenderTexture::get_height()
{
    return Call<Id::RenderTexture_Internal_GetHeight>(this);
}
void RenderTexture::set_active(RenderTexture* value)
{
    Call<Id::RenderTexture_set_active>(value);
}
RenderTexture* RenderTexture::GetTemporary(int32_t width, int32_t height, int32_t depthBuffer,
                                           RenderTextureFormat format, RenderTextureReadWrite readWrite,
                                           int32_t antiAliasing)
{
    // The two-argument overload arrives here with depth 0, format 7, read-write mode 0 and
    // antialiasing 1.
    return Call<Id::RenderTexture_GetTemporary>(width, height, depthBuffer, format, readWrite, antiAliasing);
}
void RenderTexture::ReleaseTemporary(RenderTexture* texture)
{
    Call<Id::RenderTexture_ReleaseTemporary>(texture);
}

void RegisterTextureClasses(rt::Image* image)
{
    using rt::ClassBuilder;
    namespace TypeAttr = rt::TypeAttr;
    const uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    // Marks the size getters virtual for the script runtime, which plain C++ calls do not see; the
    // type tests in Texture give C++ callers the matching result.
    const uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    const char* ns = "TorvoEngine";
    ClassBuilder<RenderTextureReadWrite>(image, ns, "RenderTextureReadWrite")
        .value("Default", static_cast<RenderTextureReadWrite>(0))
        .value("Linear", static_cast<RenderTextureReadWrite>(1))
        .value("sRGB", static_cast<RenderTextureReadWrite>(2));
    using T = Texture;
    ClassBuilder<T, Object>(image, ns, "Texture", TypeAttr::Public)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, get_width, V)
        .TORVO_RT_METHOD(T, get_height, V)
        .TORVO_RT_METHOD(T, set_filterMode)
        .TORVO_RT_METHOD(T, set_anisoLevel)
        .TORVO_RT_METHOD(T, set_wrapMode)
        .TORVO_RT_METHOD(T, get_texelSize)
        .TORVO_RT_METHOD(T, GetNativeTexturePtr)
        .TORVO_RT_METHOD(T, GetNativeTextureID);
    using T2 = Texture2D;
    using Colors = rt::Array<Color>;
    // Overloads have to be picked by a full signature, since the bare name is ambiguous. The short
    // forms are separate functions rather than default arguments, because a default is not part of
    // a function's type and could not be registered this way.
    ClassBuilder<T2, Texture>(image, ns, "Texture2D", TypeAttr::Public | TypeAttr::Sealed)
        .constructor<static_cast<void (T2::*)(int32_t, int32_t)>(&T2::Ctor)>()
        .constructor<static_cast<void (T2::*)(int32_t, int32_t, int32_t, bool)>(&T2::Ctor)>()
        .TORVO_RT_METHOD(T2, get_whiteTexture, S)
        .TORVO_RT_METHOD(T2, SetPixel)
        .TORVO_RT_METHOD(T2, GetPixelBilinear)
        .TORVO_RT_OVERLOAD(T2, SetPixels,
            (void (T2::*)(int32_t, int32_t, int32_t, int32_t, Colors*, int32_t)))
        .TORVO_RT_OVERLOAD(T2, SetPixels, (void (T2::*)(int32_t, int32_t, int32_t, int32_t, Colors*)))
        .TORVO_RT_OVERLOAD(T2, SetPixels, (void (T2::*)(Colors*, int32_t)))
        .TORVO_RT_OVERLOAD(T2, SetPixels, (void (T2::*)(Colors*)))
        .TORVO_RT_OVERLOAD(T2, GetPixels, (Colors* (T2::*)(int32_t, int32_t, int32_t, int32_t, int32_t)))
        .TORVO_RT_OVERLOAD(T2, GetPixels, (Colors* (T2::*)(int32_t)))
        .TORVO_RT_OVERLOAD(T2, GetPixels, (Colors* (T2::*)()))
        .TORVO_RT_OVERLOAD(T2, LoadImage, (bool (T2::*)(rt::Array<uint8_t>*, bool)))
        .TORVO_RT_OVERLOAD(T2, LoadImage, (bool (T2::*)(rt::Array<uint8_t>*)))
        .TORVO_RT_OVERLOAD(T2, Apply, (void (T2::*)(bool, bool)))
        .TORVO_RT_OVERLOAD(T2, Apply, (void (T2::*)()));
    using R = RenderTexture;
    using Full = R* (*)(int32_t, int32_t, int32_t, RenderTextureFormat, RenderTextureReadWrite, int32_t);
    using Short = R* (*)(int32_t, int32_t);
    // Full and Short are ordinary function pointer types, without R::*, because GetTemporary is
    // static. No constructor is registered here; GetTemporary is the entry that yields an
    // instance.
    ClassBuilder<R, Texture>(image, ns, "RenderTexture", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(R, get_width, V)
        .TORVO_RT_METHOD(R, get_height, V)
        .TORVO_RT_METHOD(R, set_active, S)
        .TORVO_RT_OVERLOAD(R, GetTemporary, (Full), S)
        .TORVO_RT_OVERLOAD(R, GetTemporary, (Short), S)
        .TORVO_RT_METHOD(R, ReleaseTemporary, S);
}
} // namespace TorvoEngine
