// TorvoEngine.Texture, TorvoEngine.Texture2D and TorvoEngine.RenderTexture: textures with their size and
// sampling settings, 2D textures with pixel access, and temporary render textures with the active target.
#pragma once

#include "engine/scripting/api/core/ApiEnums.h"
#include "engine/scripting/api/core/EngineObject.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Vector2.h"

namespace TorvoEngine
{
struct Texture : Object
{
    void Ctor() { Object::Ctor(); }
    // Virtual in the script library: the size of the object's own class (a render texture answers its own),
    // which Texture2D's mip sizes read.
    int32_t get_width();
    int32_t get_height();
    void set_filterMode(int32_t value);
    void set_anisoLevel(int32_t value);
    void set_wrapMode(int32_t value);
    Vector2 get_texelSize();
    void* GetNativeTexturePtr();
    int32_t GetNativeTextureID();
};

struct Texture2D : Texture
{
    void Ctor(int32_t width, int32_t height) { Ctor(width, height, 5, true); }
    void Ctor(int32_t width, int32_t height, int32_t format, bool mipmap);

    static Texture2D* get_whiteTexture();
    void SetPixel(int32_t x, int32_t y, Color color);
    Color GetPixelBilinear(float u, float v);
    void SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, rt::Array<Color>* colors,
                   int32_t miplevel);
    void SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, rt::Array<Color>* colors)
    {
        SetPixels(x, y, blockWidth, blockHeight, colors, 0);
    }
    void SetPixels(rt::Array<Color>* colors, int32_t miplevel);
    void SetPixels(rt::Array<Color>* colors) { SetPixels(colors, 0); }
    rt::Array<Color>* GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, int32_t miplevel);
    rt::Array<Color>* GetPixels(int32_t miplevel);
    rt::Array<Color>* GetPixels() { return GetPixels(0); }
    bool LoadImage(rt::Array<uint8_t>* data, bool markNonReadable);
    bool LoadImage(rt::Array<uint8_t>* data) { return LoadImage(data, false); }
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    void Apply() { Apply(true, false); }

    // A mip level's size: the size shifted right by (level AND 31), at least 1.
    int32_t MipSize(int32_t side, int32_t miplevel) const
    {
        const int32_t size = side >> (miplevel & 31);
        return size <= 0 ? 1 : size;
    }
};

struct RenderTexture : Texture
{
    int32_t get_width();
    int32_t get_height();
    static void set_active(RenderTexture* value);
    static RenderTexture* GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, RenderTextureFormat format,
                                       RenderTextureReadWrite readWrite, int32_t antiAliasing);
    static RenderTexture* GetTemporary(int32_t width, int32_t height)
    {
        return GetTemporary(width, height, 0, static_cast<RenderTextureFormat>(7),
                            static_cast<RenderTextureReadWrite>(0), 1);
    }
    static void ReleaseTemporary(RenderTexture* texture);
};

void RegisterTextureClasses(rt::Image* image);
} // namespace TorvoEngine
