#include "engine/textures/TextureClasses.h"

TORVO_IMPLEMENT_ABSTRACT_CLASS(Texture, "Texture")
TORVO_IMPLEMENT_CLASS(RenderTexture, "RenderTexture")

bool operator==(const RenderTextureDesc& a, const RenderTextureDesc& b)
{
    return a.width == b.width && a.height == b.height && a.depthBufferBits == b.depthBufferBits &&
           a.format == b.format && a.dimension == b.dimension && a.colorSpace == b.colorSpace &&
           a.antiAliasing == b.antiAliasing && a.options[0] == b.options[0] && a.options[1] == b.options[1];
}

void RegisterTextureClassCallbacks()
{
    RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(RenderTexture::kClassID, &RenderTexture::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
}
