#include "engine/renderloops/RenderLoopHooks.h"

#include "engine/camera/Camera.h"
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
} // namespace

void InstallRenderLoopHooks()
{
    CameraRenderLoopHooks& hooks = GetCameraRenderLoopHooks();
    hooks.createRenderLoop = &CreateRenderLoop;
    hooks.destroyRenderLoop = &DestroyRenderLoop;
    hooks.renderLoop = &RunRenderLoop;
    hooks.releaseRenderLoopContext = &ReleaseRenderLoopContext;
    hooks.renderSkybox = &DrawCameraSkybox;
    CameraServices& services = GetCameraServices();
    services.setActiveRenderTexture = &ActivateRenderTexture;
    services.getRenderTextureSamples = &RenderTextureSamples;
    services.describeCubemapTarget = &DescribeCubemapTarget;
}
