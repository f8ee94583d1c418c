#include "engine/renderloops/RenderLoopHooks.h"

#include <algorithm>

#include "engine/camera/Camera.h"
#include "engine/camera/CullingTypes.h"
#include "engine/camera/Light.h"
#include "engine/camera/RenderManager.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/interfaces/PlayerSettings.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/renderloops/Blit.h"
#include "engine/renderloops/DepthPass.h"
#include "engine/renderloops/ForwardLights.h"
#include "engine/renderloops/ImageFilters.h"
#include "engine/renderloops/RenderLoopContext.h"
#include "engine/renderloops/RenderLoopDriver.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/renderloops/RenderingCommandBuffer.h"
#include "engine/renderloops/ShadowMaps.h"
#include "engine/renderloops/Skybox.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderRuntime.h"
#include "engine/textures/Texture2D.h"

namespace
{
void RunRenderLoop(Camera& camera, RenderLoop& loop, SharedRendererScene& scene, int32_t renderingPath,
                   CameraCullingData& cullingData)
{
    CreateRenderLoopContext(camera, scene, loop);
    // The shadow maps of this render, kept from pass to pass and given back when it ends.
    ShadowMapCache shadowMaps;
    RenderLoopDriver(loop, renderingPath, cullingData, &shadowMaps);
    if (loop.m_Context != nullptr)
        loop.m_Context->m_ShadowCache = nullptr;
}

void DrawCameraSkybox(Camera& camera, Material& material)
{
    RenderSkybox(material, camera);
}

RenderTexture* ResolveRenderTexture(int32_t instanceID)
{
    return instanceID != 0 ? dynamic_instanceID_cast<RenderTexture>(Object::IDToPointer(instanceID))
                           : nullptr;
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

bool RenderTextureSurfaces(int32_t instanceID, RenderSurface*& color, RenderSurface*& depth)
{
    RenderTexture* texture = ResolveRenderTexture(instanceID);
    color = texture != nullptr ? texture->GetColorSurface() : nullptr;
    depth = texture != nullptr ? texture->GetDepthSurface() : nullptr;
    return texture != nullptr;
}

bool ActivateTargetBuffers(int32_t count, RenderSurface* const* colors, RenderSurface* depth,
                           const int32_t* owners)
{
    RenderTexture* textures[kMaxColorRenderTargets] = {};
    count = std::clamp(count, 1, kMaxColorRenderTargets);
    for (int32_t i = 0; i < count; ++i)
        textures[i] = ResolveRenderTexture(owners[i]);
    return RenderTexture::SetActiveSurfaces(count, colors, depth, textures, 0, -1, 0, 0);
}

int32_t RenderTextureSamples(int32_t instanceID)
{
    RenderTexture* texture = ResolveRenderTexture(instanceID);
    return texture != nullptr ? texture->GetAntiAliasing() : 1;
}

bool DescribeCubemapTarget(Object* target, bool& isCubemap, bool& readable, int32_t& format,
                           bool& isRenderTexture, int32_t& dimension)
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
    // The depth texture: a depth buffer and the depth colour format; the depth-normals texture 8-bit RGBA,
    // with a 16-bit depth buffer when the player settings ask for one.
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    const int32_t depthFormat = depthNormals && settings != nullptr && settings->uiUse16BitDepthBuffer ? 1 : 2;
    RenderTexture* texture =
        pool->GetTempBuffer(-1, -1, depthFormat, depthNormals ? 0 : 1, 0, kRenderTextureReadWriteLinear, 0, 1);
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
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f view = device.GetViewMatrix();
    // The depths are the scene's own: the shadow-caster passes this draws with must not take the shadow
    // bias the last shadow map drew its casters with (a frame after a shadowed one read depths pushed
    // towards the camera, and the collector's cascades found every receiver behind the map).
    WriteBuiltinVector(device, "torvo_LightShadowBias", Vector4f(0, 0, 0, 0));
    const RenderPassContext context{&GetGlobalShaderState(), false};
    if (depthNormals)
        RenderReplacementPass(&scene, GetDepthNormalsShader(), "RenderType", context, view);
    else
        RenderDepthPass(&scene,
                        ReplacementSettings{cullingData.replacementShader, cullingData.replacementTag}, 0,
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
void AddCameraCommandBuffer(RenderLoop& loop, int32_t cameraEvent, RenderingCommandBuffer* buffer)
{
    if (loop.m_CommandBuffers != nullptr)
        loop.m_CommandBuffers->Add(cameraEvent, buffer);
}

void RemoveCameraCommandBuffers(RenderLoop& loop, int32_t cameraEvent)
{
    if (loop.m_CommandBuffers == nullptr)
        return;
    if (cameraEvent >= 0)
        loop.m_CommandBuffers->Clear(cameraEvent);
    else
        for (int32_t i = 0; i < loop.m_CommandBuffers->GetListCount(); ++i)
            loop.m_CommandBuffers->Clear(i);
}

int32_t CameraCommandBufferCount(RenderLoop& loop, int32_t cameraEvent)
{
    const CommandBufferLists* lists = loop.m_CommandBuffers;
    return lists != nullptr && cameraEvent >= 0 && cameraEvent < lists->GetListCount()
               ? (int32_t)lists->GetList(cameraEvent).size()
               : 0;
}

void AddCameraImageFilter(RenderLoop& loop, Object* component, ImageFilterCallback callback,
                          bool transformsToLDR, bool afterOpaque)
{
    if (loop.m_ImageFilters != nullptr)
        loop.m_ImageFilters->AddImageFilter(ImageFilter{component, callback, transformsToLDR, afterOpaque});
}

void RemoveCameraImageFilter(RenderLoop& loop, Object* component, ImageFilterCallback callback)
{
    if (loop.m_ImageFilters != nullptr)
        loop.m_ImageFilters->RemoveImageFilter(component, callback);
}

void CountCameraImageFilters(const RenderLoop& loop, int32_t& afterOpaque, int32_t& final)
{
    afterOpaque = loop.m_ImageFilters != nullptr ? (int32_t)loop.m_ImageFilters->GetAfterOpaqueFilters().size() : 0;
    final = loop.m_ImageFilters != nullptr ? (int32_t)loop.m_ImageFilters->GetFinalFilters().size() : 0;
}

void PrepareCameraImageFilters(RenderLoop& loop, bool force, bool hdr, int32_t antiAliasing)
{
    if (loop.m_ImageFilters != nullptr)
        loop.m_ImageFilters->Prepare(force, hdr, antiAliasing);
}

int32_t CameraImageFilterTarget(const RenderLoop& loop, bool last)
{
    if (loop.m_ImageFilters == nullptr)
        return 0;
    RenderTexture* texture = last ? loop.m_ImageFilters->GetLastTarget() : loop.m_ImageFilters->GetFirstTexture();
    return texture != nullptr ? texture->GetInstanceID() : 0;
}

void BlitRenderTexture(int32_t sourceID, int32_t destinationID)
{
    if (RenderTexture* source = ResolveRenderTexture(sourceID))
        Blit(source, ResolveRenderTexture(destinationID));
}

void FinalImageEffects(RenderLoop& loop, int32_t targetTextureID)
{
    RenderOpaqueImageEffects(loop, targetTextureID, false);
}

RenderTexture* CameraBuiltinTarget(Camera& camera, int32_t type)
{
    if (type == kBuiltinTargetCameraTarget)
        return ResolveRenderTexture(camera.GetCurrentTargetTextureID());
    if (type == kBuiltinTargetCurrentActive)
        return RenderTexture::GetActive();
    RenderLoop* loop = camera.GetRenderLoop();
    return loop != nullptr && loop->m_Context != nullptr ? loop->m_Context->GetBuiltinRT(type) : nullptr;
}

// Command buffers reach the camera being rendered: the render manager's current camera.
Camera* CurrentCamera()
{
    RenderManager* manager = GetRenderManager();
    return manager != nullptr ? manager->GetCurrentCamera() : nullptr;
}

bool HasCurrentCamera()
{
    return CurrentCamera() != nullptr;
}

RenderTexture* CurrentCameraBuiltinTarget(int32_t type)
{
    Camera* camera = CurrentCamera();
    return camera != nullptr ? CameraBuiltinTarget(*camera, type) : nullptr;
}

void BlitThroughMaterial(RenderTexture* source, RenderTexture* destination, SharedMaterialData* material,
                         int32_t pass)
{
    (void)source; // the source reached the material's "_MainTex" when the buffer was prepared
    if (material != nullptr)
        BlitCommandPasses(destination, *material, pass);
}

// A blit without a material: through the copy material with a source, the back buffer's pixels without.
void BlitWithoutMaterial(RenderTexture* source, RenderTexture* destination)
{
    Blit(source, destination);
}

// The square texture each face is rendered into: the width of the target, with a depth buffer and one
// sample; a cube render texture's own colour format, 8-bit RGBA for both cubemap formats (RGB24 and
// ARGB32). A cube render texture's faces are blitted from it; a cubemap reads its pixels, which takes a
// single-sampled picture (a cube render texture itself is never anti-aliased either).
RenderTexture* GetCubemapTemporary(Object* target, int32_t& instanceID)
{
    RenderTexturePool* pool = GetRenderTexturePool();
    if (pool == nullptr)
        return nullptr;
    RenderTexture* texture = nullptr;
    if (auto* cube = dynamic_cast<RenderTexture*>(target))
    {
        const int32_t size = cube->GetDataWidth();
        texture = pool->GetTempBuffer(size, size, 2, cube->GetColorFormat(), 0, 0, 0, 1);
    }
    else if (auto* cubemap = dynamic_cast<Cubemap*>(target))
    {
        const int32_t size = cubemap->GetDataWidth();
        texture = pool->GetTempBuffer(size, size, 2, 0, 0, 0, 0, 1);
    }
    instanceID = texture != nullptr ? texture->GetInstanceID() : 0;
    return texture;
}

// The face of a cube render texture takes the temporary's image through the copy material, drawn into
// the face bound as the target: both are the cube's width square and neither is flipped.
bool CopyIntoCubeRenderTexture(RenderTexture& cube, RenderTexture& temporary, int32_t face)
{
    Material* copy = GetBlitCopyMaterial();
    return copy != nullptr && BlitWithMaterial(&temporary, &cube, *copy, -1, face);
}

bool CopyCubemapFace(Object* target, RenderTexture* temporary, int32_t face)
{
    if (temporary == nullptr || !IsGfxDevice())
        return false;
    if (auto* cube = dynamic_cast<RenderTexture*>(target))
        return CopyIntoCubeRenderTexture(*cube, *temporary, face);
    auto* cubemap = dynamic_cast<Cubemap*>(target);
    if (cubemap == nullptr)
        return false;
    RenderTexture::SetActive(temporary);
    const int32_t size = std::min(cubemap->GetDataWidth(), temporary->GetDataWidth());
    // A device that inverts the projection has the rows the other way up.
    GfxDevice& device = GetGfxDevice();
    const bool flipped =
        device.GetDeviceProjectionMatrix().Get(1, 1) * device.GetProjectionMatrix().Get(1, 1) < 0.0f;
    cubemap->ReadPixels(face, 0, 0, size, size, 0, 0, flipped ? 1u : 0u);
    return true;
}

void FinishCubemap(Object* target)
{
    if (auto* cubemap = dynamic_cast<Cubemap*>(target))
        cubemap->Apply(false, false);
}
} // namespace

void InstallRenderLoopHooks()
{
    // A destroyed light's command buffers go with it.
    SetLightDestroyedHook([](int32_t light) { RemoveLightCommandBuffers(light, -1); });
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
    hooks.runCommandBuffers = &RunCameraCommandBuffers;
    hooks.releaseCommandBufferTemporaries = &ReleaseCameraCommandBufferTemporaries;
    hooks.addCommandBuffer = &AddCameraCommandBuffer;
    hooks.removeCommandBuffers = &RemoveCameraCommandBuffers;
    hooks.getCommandBufferCount = &CameraCommandBufferCount;
    hooks.renderFinalImageEffects = &FinalImageEffects;
    hooks.addImageFilter = &AddCameraImageFilter;
    hooks.removeImageFilter = &RemoveCameraImageFilter;
    hooks.countImageFilters = &CountCameraImageFilters;
    hooks.prepareImageFilters = &PrepareCameraImageFilters;
    hooks.getImageFilterTarget = &CameraImageFilterTarget;
    hooks.blitRenderTexture = &BlitRenderTexture;
    hooks.getBuiltinRenderTarget = &CameraBuiltinTarget;
    hooks.getCubemapTemporary = &GetCubemapTemporary;
    hooks.copyCubemapFace = &CopyCubemapFace;
    hooks.finishCubemap = &FinishCubemap;
    CommandBufferHost& host = GetCommandBufferHost();
    host.hasCurrentCamera = &HasCurrentCamera;
    host.getBuiltinTarget = &CurrentCameraBuiltinTarget;
    host.blitCopy = &BlitWithoutMaterial;
    host.blitMaterial = &BlitThroughMaterial;
    host.setMainTexture = &SetBlitMainTexture;
    CameraServices& services = GetCameraServices();
    services.setActiveRenderTexture = &ActivateRenderTexture;
    services.getRenderTextureSamples = &RenderTextureSamples;
    services.getRenderTextureSurfaces = &RenderTextureSurfaces;
    services.setActiveSurfaces = &ActivateTargetBuffers;
    services.describeCubemapTarget = &DescribeCubemapTarget;
}
