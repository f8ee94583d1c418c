// TorvoEngine.Texture, TorvoEngine.Texture2D and TorvoEngine.RenderTexture: textures with their size and
// sampling settings, 2D textures with pixel access, and temporary render textures with the active target.
#pragma once

#include "engine/scripting/api/core/ApiEnums.h"
#include "engine/scripting/api/core/EngineObject.h"

namespace TorvoEngine
{
struct Texture : Object
{
    void Ctor() { Object::Ctor(); }
};

struct RenderTexture : Texture
{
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
