#include "engine/scripting/api/rendering/Texture.h"

#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

RenderTexture* RenderTexture::GetTemporary(int32_t width, int32_t height, int32_t depthBuffer,
                                           RenderTextureFormat format, RenderTextureReadWrite readWrite,
                                           int32_t antiAliasing)
{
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
    const char* ns = "TorvoEngine";
    ClassBuilder<RenderTextureReadWrite>(image, ns, "RenderTextureReadWrite")
        .value("Default", static_cast<RenderTextureReadWrite>(0))
        .value("Linear", static_cast<RenderTextureReadWrite>(1))
        .value("sRGB", static_cast<RenderTextureReadWrite>(2));
    ClassBuilder<Texture, Object>(image, ns, "Texture", TypeAttr::Public).constructor<&Texture::Ctor>();
    using R = RenderTexture;
    using Full = R* (*)(int32_t, int32_t, int32_t, RenderTextureFormat, RenderTextureReadWrite, int32_t);
    using Short = R* (*)(int32_t, int32_t);
    ClassBuilder<R, Texture>(image, ns, "RenderTexture", TypeAttr::Public | TypeAttr::Sealed)
        .method<static_cast<Full>(&R::GetTemporary)>("GetTemporary", S)
        .method<static_cast<Short>(&R::GetTemporary)>("GetTemporary", S)
        .method<&R::ReleaseTemporary>("ReleaseTemporary", S);
}
} // namespace TorvoEngine
