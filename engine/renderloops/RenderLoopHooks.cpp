#include "engine/renderloops/RenderLoopHooks.h"

#include "engine/camera/Camera.h"
#include "engine/camera/CullingTypes.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/renderloops/DepthPass.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/shaders/Material.h"
#include "engine/renderloops/RenderLoopContext.h"
#include "engine/renderloops/RenderLoopDriver.h"
#include "engine/renderloops/Skybox.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureClasses.h"

namespace
{
void RunRenderLoop(Camera& camera, RenderLoop& loop, SharedRendererScene& scene, int32_t renderingPath,
                   CameraCullingData& cullingData)
{
    CreateRenderLoopContext(camera, scene, loop);
    RenderLoopDriver(loop, renderingPath, cullingData, nullptr);
}

void DrawCameraSkybox(Camera& camera, Material& material)
{
    RenderSkybox(material, camera);
}

RenderTexture* ResolveRenderTexture(int32_t instanceID)
{
    return instanceID != 0 ? dynamic_instanceID_cast<RenderTexture>(Object::IDToPointer(instanceID)) : nullptr;
}

bool ActivateRenderTexture(int32_t instanceID, uint32_t flags)
{
    RenderTexture* texture = ResolveRenderTexture(instanceID);
    if (instanceID != 0 && texture == nullptr)
        return false;
    if (texture != nullptr && !texture->EnsureCreated())
        return false;
    return RenderTexture::SetActive(texture, 0, -1, 0, flags);
}

int32_t RenderTextureSamples(int32_t instanceID)
{
    RenderTexture* texture = ResolveRenderTexture(instanceID);
    return texture != nullptr ? texture->GetAntiAliasing() : 1;
}

bool DescribeCubemapTarget(Object* target, bool& isCubemap, bool& readable, int32_t& format, bool& isRenderTexture,
                           int32_t& dimension)
{
    if (RenderTexture* texture = dynamic_cast<RenderTexture*>(target))
    {
        isRenderTexture = true;
        dimension = texture->GetDimension();
        return true;
    }
    if (Cubemap* texture = dynamic_cast<Cubemap*>(target))
    {
        isCubemap = true;
        readable = texture->IsReadable();
        format = texture->GetTextureFormat();
        return true;
    }
    return false;
}
RenderTexture* GetCameraDepthTexture(Camera& camera, bool depthNormals)
{
    (void)camera; // camera-sized requests read the render manager's current camera
    RenderTexturePool* pool = GetRenderTexturePool();
    if (pool == nullptr)
        return nullptr;
    // The depth texture: a depth buffer and the depth colour format; the depth-normals texture 8-bit RGBA.
    RenderTexture* texture =
        pool->GetTempBuffer(-1, -1, 2, depthNormals ? 0 : 1, 0, kRenderTextureReadWriteLinear, 0, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName(depthNormals ? "Camera DepthNormalsTexture" : "Camera DepthTexture");
    texture->SetFilterMode(0);
    return texture;
}

void ReleaseTemporaryTexture(RenderTexture* texture)
{
    if (RenderTexturePool* pool = GetRenderTexturePool())
        pool->ReleaseTempBuffer(texture);
}

void ActivateAndClear(RenderTexture* texture, const float* clearColor)
{
    if (texture != nullptr && !texture->EnsureCreated())
        texture = nullptr;
    RenderTexture::SetActive(texture);
    if (clearColor != nullptr && IsGfxDevice())
        GetGfxDevice().Clear(kGfxClearAll, clearColor, 1.0f, 0);
}

void RenderCameraDepthPass(Camera& camera, SharedRendererScene& scene, CameraCullingData& cullingData,
                           bool depthNormals)
{
    (void)camera;
    if (!IsGfxDevice())
        return;
    // The render has just set the camera up: the device's view matrix is the camera's.
    const Matrix4x4f view = GetGfxDevice().GetViewMatrix();
    const RenderPassContext context{&GetGlobalShaderState(), false};
    if (depthNormals)
        RenderReplacementPass(&scene, GetDepthNormalsShader(), "RenderType", context, view);
    else
        RenderDepthPass(&scene, ReplacementSettings{cullingData.replacementShader, cullingData.replacementTag}, 0,
                        context, view);
}

bool HasDepthNormalsShader()
{
    return GetDepthNormalsShader() != nullptr;
}

void SetGlobalTexture(const char* name, RenderTexture* texture)
{
    GetGlobalShaderState().properties.SetTexture(FastPropertyName(name),
                                                 texture != nullptr ? texture->GetTextureID().m_ID : 0u,
                                                 texture != nullptr ? texture->GetDimension() : 2);
}
} // namespace

void InstallRenderLoopHooks()
{
    CameraRenderLoopHooks& hooks = GetCameraRenderLoopHooks();
    hooks.createRenderLoop = &CreateRenderLoop;
    hooks.destroyRenderLoop = &DestroyRenderLoop;
    hooks.renderLoop = &RunRenderLoop;
    hooks.releaseRenderLoopContext = &ReleaseRenderLoopContext;
    hooks.renderSkybox = &DrawCameraSkybox;
    hooks.getDepthTexture = &GetCameraDepthTexture;
    hooks.releaseTemporaryTexture = &ReleaseTemporaryTexture;
    hooks.activateTexture = &ActivateAndClear;
    hooks.renderDepthPass = &RenderCameraDepthPass;
    hooks.hasDepthNormalsShader = &HasDepthNormalsShader;
    hooks.setGlobalTexture = &SetGlobalTexture;
    CameraServices& services = GetCameraServices();
    services.setActiveRenderTexture = &ActivateRenderTexture;
    services.getRenderTextureSamples = &RenderTextureSamples;
    services.describeCubemapTarget = &DescribeCubemapTarget;
}
