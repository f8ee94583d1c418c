#include "engine/renderloops/PrePassRenderLoop.h"

#include <algorithm>
#include <new>

#include "engine/camera/Camera.h"
#include "engine/camera/CullingTypes.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/QualitySettings.h"
#include "engine/camera/RenderSettings.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/DestroyObject.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/renderloops/DeferredLoopShare.h"
#include "engine/renderloops/DeferredRenderLoop.h"
#include "engine/renderloops/DrawBatcher.h"
#include "engine/renderloops/PerDrawState.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/renderloops/RenderingCommandBuffer.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ShaderKeywords.h"

using namespace deferred_share;

namespace
{
// The pre-pass lighting material, kept across frames by instance ID like the deferred shading material.
int32_t s_PrepassMaterialID = 0;

// Render-loop holder slots of the normals and the light buffer.
constexpr int32_t kNormalsBuiltinSlot = 7;
constexpr int32_t kLightBufferBuiltinSlot = 8;
constexpr int32_t kBasePassDepthBuiltinSlot = 6;

// Hands the record's objects to the device in chunks of max(128, n / workers + 1), each drawing the
// passes of the record's light mode under `stencil`.
void DrawRecordPasses(DeferredRenderLoopRecord& loop, const DeviceStencilState* stencil)
{
    GfxDevice& device = GetGfxDevice();
    const uint32_t count = static_cast<uint32_t>(loop.m_Objects.size());
    const uint32_t chunk = std::max<uint32_t>(count + 1, 128u);
    dynamic_array<GfxDeviceAsyncCommand::Arg*> chunks{kMemTempJobAlloc};
    for (uint32_t first = 0; first < count || chunks.empty(); first += chunk)
    {
        void* memory = TORVO_MALLOC(kMemTempJobAlloc, sizeof(DeferredRenderLoopScratch));
        auto* scratch = new (memory) DeferredRenderLoopScratch(loop);
        scratch->m_PassState.keywords = GetGlobalShaderState().keywords;
        scratch->m_PassState.properties = GetGlobalShaderState().properties;
        scratch->m_Stencil = stencil;
        scratch->m_First = std::min(first, count);
        scratch->m_End = std::min(first + chunk, count);
        chunks.push_back(scratch);
        if (first + chunk >= count)
            break;
    }
    JobFence none;
    device.ExecuteAsync(static_cast<int32_t>(chunks.size()), &DrawGBufferRange, chunks.data(), nullptr, none);
    for (GfxDeviceAsyncCommand::Arg* scratch : chunks)
        static_cast<DeferredRenderLoopScratch*>(scratch)->Release();
}

// Devices that cannot sample the depth buffer get the base pass's depth in a texture of its own: every
// object's pre-pass base passes into a camera-sized "Deferred BasePassDepth" (built-in slot 6), which
// answers; null when the pool gives no target.
RenderTexture* RenderBasePassDepth(RenderLoopContext& context, DeferredRenderLoopRecord& loop)
{
    GfxDevice& device = GetGfxDevice();
    RenderTexture* target = TakeLoopTarget(2, 1, 0, kRenderTextureReadWriteLinear, "Deferred BasePassDepth");
    if (target == nullptr)
        return nullptr;
    RenderTexture::SetActive(target);
    const float none[4] = {0, 0, 0, 0};
    device.Clear(kGfxClearAll, none, 1.0f, 0);
    context.SetBuiltinRT(kBasePassDepthBuiltinSlot, target);
    device.SetViewMatrix(context.m_WorldToCamera);
    loop.m_LightMode = Tintwork::kLightModePrepassBase;
    DrawRecordPasses(loop, device.CreateStencilState(GfxStencilState()));
    device.SetViewMatrix(context.m_WorldToCamera);
    return target;
}

// RenderPrepassBase: the normals and specular power of every object with a pre-pass sub-shader into a
// camera-sized "Deferred NormalsSpec" over the camera target's depth, with the G-buffer's stencil scheme;
// null (and nothing drawn) when the pool gives no target.
RenderTexture* RenderPrepassBase(RenderLoopContext& context, DeferredRenderLoopRecord& loop, Camera& camera,
                                 RenderTexture* cameraTarget)
{
    GfxDevice& device = GetGfxDevice();
    RenderTexture* normals = TakeLoopTarget(0, 0, 0, 0, "Deferred NormalsSpec");
    if (normals == nullptr)
        return nullptr;
    RenderSurface* color = normals->GetColorSurface();
    RenderSurface* depth =
        cameraTarget != nullptr ? cameraTarget->GetDepthSurface() : device.GetBackBufferDepthSurface();
    RenderTexture* owners[1] = {normals};
    const bool keepDepth = camera.GetClearFlags() == 4;
    RenderTexture::SetActiveSurfaces(1, &color, depth, owners, 0, -1, 0, 4u | (keepDepth ? 0u : 8u));
    device.SetViewport(RectInt{0, 0, normals->GetDataWidth(), normals->GetDataHeight()});
    const float none[4] = {0, 0, 0, 0};
    device.Clear(keepDepth ? kGfxClearColor : kGfxClearAll, none, 1.0f, 0);
    context.SetBuiltinRT(kNormalsBuiltinSlot, normals);
    device.SetViewMatrix(context.m_WorldToCamera);
    if (context.m_Holder != nullptr)
    {
        RunCameraCommandBuffers(*context.m_Holder, kCameraEventBeforeGBuffer, context.m_Nodes);
        device.SetViewMatrix(context.m_WorldToCamera);
    }
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    stencil.readMask = 255;
    stencil.writeMask = kDeferredStencilWriteMask;
    stencil.stencilFuncFront = stencil.stencilFuncBack = 8;     // always
    stencil.stencilPassOpFront = stencil.stencilPassOpBack = 2; // replace
    loop.m_LightMode = Tintwork::kLightModePrepassBase;
    DrawRecordPasses(loop, device.CreateStencilState(stencil));
    device.SetViewMatrix(context.m_WorldToCamera);
    if (context.m_Holder != nullptr)
        RunCameraCommandBuffers(*context.m_Holder, kCameraEventAfterGBuffer, context.m_Nodes);
    // Later draws keep the stencil the base pass wrote, but no longer write it.
    device.SetStencilState(device.CreateStencilState(GfxStencilState()), 0);
    return normals;
}

// The 16 by 16 light buffer of a frame in which no light drew, cleared to no light, so that every
// final pass still reads "_LightBuffer".
RenderTexture* MakeFakeLightBuffer(bool hdr)
{
    RenderTexturePool* pool = GetRenderTexturePool();
    RenderTexture* buffer = pool != nullptr ? pool->GetTempBuffer(16, 16, 0, 0, 0, 0, 0, 1) : nullptr;
    if (buffer == nullptr)
        return nullptr;
    buffer->SetName("Fake Light Buffer");
    if (!buffer->EnsureCreated())
    {
        pool->ReleaseTempBuffer(buffer);
        return nullptr;
    }
    RenderTexture::SetActive(buffer, 0, -1, 0, 0);
    const float none[4] = {0, 0, 0, 0}, unlit[4] = {1, 1, 1, 1};
    GetGfxDevice().Clear(kGfxClearColor, hdr ? none : unlit, 1.0f, 0);
    return buffer;
}

// RenderPrepassFinal: the objects' "PREPASSFINAL" passes into the camera's target over the depth the base
// pass wrote, reading "_LightBuffer".
void RenderPrepassFinal(RenderLoopContext& context, DeferredRenderLoopRecord& loop, Camera& camera,
                        RenderTexture& lightBuffer, bool hdr)
{
    GfxDevice& device = GetGfxDevice();
    ActivateCameraTarget(camera);
    if (camera.GetClearFlags() == 1 || camera.GetClearFlags() == 2)
        camera.Clear(true);
    static const FastPropertyName kLightBuffer("_LightBuffer");
    lightBuffer.SetAsSheetTexture(kLightBuffer, GetGlobalShaderState().properties);
    device.SetViewMatrix(context.m_WorldToCamera);
    if (context.m_Holder != nullptr)
    {
        RunCameraCommandBuffers(*context.m_Holder, kCameraEventBeforeFinalPass, context.m_Nodes);
        ActivateCameraTarget(camera);
        device.SetViewMatrix(context.m_WorldToCamera);
    }
    // The final passes decode the light buffer by its kind: HDR holds the light, LDR 2^-light.
    ShaderKeywordSet& keywords = GetGlobalShaderState().keywords;
    const int32_t hdrKeyword = ShaderKeywords::GetKeywordIndex("HDR_LIGHT_PREPASS_ON");
    if (hdrKeyword >= 0)
    {
        if (hdr)
            keywords.Enable(hdrKeyword);
        else
            keywords.Disable(hdrKeyword);
    }
    loop.m_LightMode = Tintwork::kLightModePrepassFinal;
    DrawRecordPasses(loop, device.CreateStencilState(GfxStencilState()));
    if (hdrKeyword >= 0)
        keywords.Disable(hdrKeyword);
    device.SetViewMatrix(context.m_WorldToCamera);
    if (context.m_Holder != nullptr)
        RunCameraCommandBuffers(*context.m_Holder, kCameraEventAfterFinalPass, context.m_Nodes);
}
} // namespace

PrepassLoopOutputs RunLightPrepassRenderLoop(RenderLoopContext& context,
                                             const dynamic_array<RenderObjectEntry>& opaque,
                                             dynamic_array<RenderObjectEntry>& forward,
                                             CameraCullingData& cullingOutput)
{
    PrepassLoopOutputs out;
    const DeferredLoopStart start =
        BeginDeferredLoop(context, kBuiltinShaderLegacyDeferred, s_PrepassMaterialID, 3, opaque, forward);
    if (start.loop == nullptr)
        return out;
    Material* material = start.material;
    DeferredRenderLoopRecord* loop = start.loop;
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *context.m_Camera;
    const bool hdr = camera.IsUsingHDR();
    const Vector4f fade = PrepareShadowFade(cullingOutput, camera);

    if (const RenderSettings* renderSettings = GetRenderSettingsPtr())
        renderSettings->SetAmbientShaderGlobals(device);
    device.SetInvertFrontFace(false);
    RenderTexture* cameraTarget = CameraTarget(camera);
    if (cameraTarget != nullptr)
        cameraTarget->EnsureCreated();

    WaitForDeferredClassification(*loop);
    RenderTexture* normals = RenderPrepassBase(context, *loop, camera, cameraTarget);
    // Without the normals target every opaque object goes forward.
    if (normals == nullptr)
    {
        out.forwardObjects = HandEverythingForward(start, forward);
        loop->Release();
        ActivateCameraTarget(camera);
        return out;
    }
    out.ran = true;
    out.depthTarget = normals;
    out.forwardObjects = static_cast<uint32_t>(forward.size() - start.forwardBefore);
    for (const RenderObjectEntry& object : loop->m_Objects)
        if (LoopSubShaderIndex(object, 3) >= 0)
            ++out.prepassObjects;

    // The lights read the normals.
    GlobalShaderState& state = GetGlobalShaderState();
    static const FastPropertyName kNormals("_CameraNormalsTexture"), kLastNormals("_LastCameraNormalsTexture");
    normals->SetAsSheetTexture(kNormals, state.properties);
    normals->SetAsSheetTexture(kLastNormals, state.properties);

    // The shadowed lights' maps over the receivers' box grown by a margin.
    ShadowedLightList shadowed;
    BuildShadowedLightList(shadowed, cullingOutput, *loop);

    // The depth the later passes and the shaders read. A device that cannot sample the depth buffer
    // draws the base passes' depth into a texture of its own; on the others the leftovers' depth joins
    // the depth buffer, which is then copied into a texture where the device samples a copy.
    DeferredDepth depthOut{normals, false};
    RenderTexture* basePassDepth = nullptr;
    if (device.GetRenderer() == kGfxRendererOpenGLES20)
    {
        basePassDepth = RenderBasePassDepth(context, *loop);
        if (basePassDepth != nullptr)
            depthOut = DeferredDepth{basePassDepth, true};
    }
    bool wholeList = false;
    if (WantsForwardObjectsDepth(camera, cullingOutput, wholeList))
    {
        if (basePassDepth != nullptr)
            RenderForwardObjectsDepth(context, forward, *basePassDepth, nullptr, wholeList);
        else
            RenderForwardObjectsDepth(context, forward, *normals,
                                      cameraTarget != nullptr ? cameraTarget->GetDepthSurface()
                                                              : device.GetBackBufferDepthSurface(),
                                      wholeList);
    }
    if (device.GetRenderer() != kGfxRendererOpenGLES20)
        CopyDeferredDepth(context, cameraTarget != nullptr ? cameraTarget->GetDepthFormat() : 2, depthOut);
    out.depthTarget = depthOut.target;
    out.depthCopied = depthOut.copied;
    SetDeferredDepthTexture(depthOut, cameraTarget);
    RenderTexture* lightBuffer = nullptr;
    RenderDeferredLights(context, camera, *material, shadowed, lightBuffer, cameraTarget, hdr,
                         loop->m_LayerTable, fade, true, loop->m_ForwardReceivers ? context.m_ShadowCache : nullptr);
    ReleaseShadowedLightList(shadowed);
    if (lightBuffer == nullptr)
    {
        // RenderDeferredLights ran the lighting events without a light: the fake buffer follows them.
        lightBuffer = MakeFakeLightBuffer(hdr);
        out.fakeLightBuffer = true;
    }
    out.lightBuffer = lightBuffer;
    if (lightBuffer != nullptr)
    {
        context.SetBuiltinRT(kLightBufferBuiltinSlot, lightBuffer);
        RenderPrepassFinal(context, *loop, camera, *lightBuffer, hdr);
    }
    // The base passes' own depth goes into the camera target's depth for the draws after the loop.
    if (basePassDepth != nullptr)
    {
        RenderTexture::SetActive(basePassDepth);
        device.CopyRenderSurface(nullptr, cameraTarget != nullptr ? cameraTarget->GetDepthSurface()
                                                                  : device.GetBackBufferDepthSurface());
    }

    if ((camera.GetDepthTextureMode() & kDepthTextureDepthNormals) != 0)
        out.depthNormals = RenderCombinedDepthNormals(context);

    ActivateCameraTarget(camera);
    device.SetViewMatrix(context.m_WorldToCamera);
    device.SetInvertFrontFace(false);
    SetOddNegativeScaleSign(device, false);
    loop->Release();
    return out;
}
