/*
 * Draws one camera from start to finish on the context its holder carries. The camera's state is
 * copied into the context first, then the visible nodes are sorted into an opaque and a
 * transparent list, and the rendering path decides how the opaque list is drawn, with plain
 * forward drawing as the fallback. Skybox, motion vectors, opaque image effects and transparent
 * objects follow in that order. The steps share the context, above all its depth record, which the
 * deferred and pre-pass paths fill and the later depth-texture passes read.
 */
#include "engine/renderloops/RenderLoopDriver.h"

#include "engine/camera/Camera.h"
#include "engine/camera/CullingTypes.h"
#include "engine/camera/RenderManager.h"
#include "engine/camera/RenderSettings.h"
#include "engine/camera/SharedRendererScene.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/renderloops/DeferredRenderLoop.h"
#include "engine/renderloops/DepthPass.h"
#include "engine/renderloops/ForwardRenderLoop.h"
#include "engine/renderloops/ImageFilters.h"
#include "engine/renderloops/MotionVectorRenderLoop.h"
#include "engine/renderloops/PrePassRenderLoop.h"
#include "engine/renderloops/RenderLoopContext.h"
#include "engine/renderloops/RenderingCommandBuffer.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderRuntime.h"

#include <algorithm>


// Has to run before BuildRenderObjectLists, which reads the matrix, position and sort flag stored
// here. The texture table is emptied without returning anything to the pool, so it must hold no
// borrowed textures at this point.
void SetupRenderLoopCamera(RenderLoopContext& context)
{
    Camera& camera = *context.m_Camera;
    context.m_WorldToCamera = camera.GetWorldToCameraMatrix();
    context.m_CameraPosition = camera.GetPosition();
    context.m_RenderRect = RectToRectInt(camera.GetRenderRectangle());
    context.m_OrthoSort = camera.GetOrthographic();
    context.ClearBuiltinRTs();
}

namespace
{
// Answers the queue of the chosen sub-shader, and falls back to the shader's own queue when the
// shader has no parsed form or the index is out of range, as -1 is.
int32_t ShaderQueue(Shader& shader, int32_t subShader)
{
    Tintwork::RuntimeShader* parsed = shader.GetParsedShader();
    if (parsed != nullptr && subShader >= 0 && subShader < parsed->GetSubShaderCount())
        return parsed->GetSubShaderQueue(subShader);
    return shader.GetRenderQueue();
}
} // namespace

// Makes one entry per material slot that has a shader, walking the nodes in order without sorting
// them. Both lists are emptied first, so a repeated call replaces the earlier result. With a
// replacement shader, slots it has no matching sub-shader for are dropped.
void BuildRenderObjectLists(RenderLoopContext& context, const ReplacementSettings& replacement)
{
    const RenderNodeQueue& nodes = *context.m_Nodes;
    const Matrix4x4f& view = context.m_WorldToCamera;
    context.m_Opaque.clear();
    context.m_Transparent.clear();
    for (uint32_t i = 0; i < nodes.size(); ++i)
    {
        const RenderNode& node = nodes[i];
        // Shadows-only renderers (both cast-shadow bits) and nodes without materials draw nothing here.
        if (((node.rendererData.m_RendererFlags >> kRendererCastShadowsShift) & 3u) == 3u ||
            node.materialCount <= 0)
            continue;
        const Vector3f centre = node.rendererData.m_WorldAABB.GetCenter();
        // This is the third row of the view matrix applied to the bounds centre, which gives its
        // view-space z without transforming the whole point.
        const float viewZ = view.Get(2, 0) * centre.x + view.Get(2, 1) * centre.y +
                            view.Get(2, 2) * centre.z + view.Get(2, 3);
        // Nearer objects get the larger value in both modes. For a centre 10 units straight ahead,
        // where view z is -10, an orthographic camera stores -10 and a perspective one -(10 * 10)
        // = -100; viewDepth is 10 in either case. The value is worked out once per node, so all
        // its material slots share it.
        float distance = viewZ;
        if (!context.m_OrthoSort)
        {
            const Vector3f d = centre - context.m_CameraPosition;
            distance = -(d.x * d.x + d.y * d.y + d.z * d.z);
        }
        for (int32_t slot = 0; slot < node.materialCount; ++slot)
        {
            const RenderNodeMaterial& material = node.materials[slot];
            const auto* shared = static_cast<const SharedMaterialData*>(material.sharedMaterialData);
            // A slot without shared data ends up with a null shader and is skipped just below,
            // which is what makes reading shared->ownerID further down valid.
            Shader* materialShader = shared != nullptr ? shared->shader : nullptr;
            if (materialShader == nullptr)
                continue;
            int32_t subShader = -1;
            if (replacement.shader != nullptr)
            {
                subShader = GetReplacementSubShaderIndex(replacement, materialShader, shared);
                if (subShader < 0)
                    continue;
            }
            // A negative custom queue means the material sets none, and the shader that will
            // really draw the slot supplies it. The result also picks the list: an entry with
            // queue 2500 is opaque and one with 2501 is transparent.
            int32_t queue = material.customRenderQueue;
            if (queue < 0)
                queue = replacement.shader != nullptr ? ShaderQueue(*replacement.shader, subShader)
                                                      : materialShader->GetRenderQueue();
            RenderObjectEntry entry;
            entry.shader = replacement.shader != nullptr ? replacement.shader : materialShader;
            entry.materialInstanceID = shared->ownerID;
            entry.nodeIndex = i;
            entry.queue = static_cast<int16_t>(queue);
            // Without an index table the slots map one to one onto sub-meshes, so slot 2 draws
            // sub-mesh 2.
            const int32_t subMesh = node.subMeshIndices != nullptr ? node.subMeshIndices[slot] : slot;
            entry.subMeshIndex = static_cast<uint16_t>(subMesh);
            entry.subShaderIndex = static_cast<int16_t>(subShader);
            entry.materialSlot = static_cast<uint16_t>(slot);
            // Render nodes carry no sorting fudge of their own, so the distance is used as it is.
            entry.sortDistance = distance;
            entry.viewDepth = -viewZ;
            // The mesh takes the upper 16 bits and the sub-mesh the lower 16, so entries of one
            // mesh get neighbouring keys: mesh value 3 with sub-mesh 2 gives 0x00030002. Higher
            // bits of the mesh value are shifted out.
            entry.meshSortKey =
                (static_cast<uint32_t>(node.meshValue) << 16) | (static_cast<uint32_t>(subMesh) & 0xFFFFu);
            (queue < kFirstTransparentQueue ? context.m_Opaque : context.m_Transparent).push_back(entry);
        }
    }
}

void RenderLeftoverForward(int32_t renderingPath, RenderLoopContext& context,
                           CameraCullingData& cullingOutput,
                           const dynamic_array<RenderObjectEntry>& leftovers)
{
    // The deferred paths are the only callers. Deferred shading draws its leftovers without fog (the
    // deferred objects have none either); the leftovers' depth joined the depth buffer in the loop, so
    // here they add only their depth-normals.
    if (leftovers.empty())
        return;
    // Settings are fetched for path 3 alone, so pre-pass leftovers keep whatever fog the scene
    // has.
    RenderSettings* settings = renderingPath == 3 ? GetRenderSettingsPtr() : nullptr;
    const bool fog = settings != nullptr && settings->GetFogEnabled();
    if (fog)
        settings->SetFogEnabled(false);
    RenderForward(context, leftovers, cullingOutput, true, true, false, 128);
    // Fog is a shared setting, and the transparent pass that comes later in the driver needs it
    // back. Testing the remembered flag keeps a scene that had fog off from gaining it.
    if (fog)
        settings->SetFogEnabled(true);
    // The driver must have stored the loop's outputs in this record before calling; with a null
    // depth target the depth step is skipped.
    const RenderLoopDepthRecord& depth = context.m_DepthRecord;
    if (depth.depthTarget != nullptr)
        RenderDepthTexturesForLoop(context, depth.depthTarget, depth.depthNormals, leftovers.data(),
                                   leftovers.size(), depth.depthCopied, 1, true,
                                   RenderPassContext{&GetGlobalShaderState(), false});
}

// Serves both filter stages despite its name: the driver calls it with opaque set, and
// FinalImageEffects calls it with opaque clear for the end of the render. The command buffers
// before and after the stage run even when there are no filters, no camera or no device.
void RenderOpaqueImageEffects(RenderLoop& holder, int32_t targetTextureID, bool opaque)
{
    RunCameraCommandBuffers(holder, opaque ? kCameraEventBeforeImageEffectsOpaque : kCameraEventBeforeImageEffects,
                            nullptr);
    ImageFilters* filters = holder.m_ImageFilters;
    // The context may be gone by the time the final effects run, in which case the render
    // manager's current camera takes its place.
    Camera* camera = holder.m_Context != nullptr ? holder.m_Context->m_Camera : nullptr;
    if (camera == nullptr)
        if (RenderManager* manager = GetRenderManager())
            camera = manager->GetCurrentCamera();
    if (filters != nullptr && camera != nullptr && IsGfxDevice())
    {
        const bool needsTarget = camera->NeedsIntermediateTarget();
        // Stays false when the camera has no filters, so for the opaque stage the retargeting
        // below can still happen.
        bool grab = false;
        if (filters->HasFilters())
        {
            grab = camera->RendersDirectly(needsTarget);
            RenderTexture* copy = nullptr;
            // The copy goes where the stage's chain will read from, and a stage whose own filter
            // list is empty gets none, which saves the grab.
            if (grab)
                copy = opaque ? (!filters->GetAfterOpaqueFilters().empty() ? filters->GetFirstTexture() : nullptr)
                              : (!filters->GetFinalFilters().empty() ? filters->GetTargetTexture(needsTarget, true)
                                                                     : nullptr);
            // A camera that drew straight into its target hands the filters a copy of its image.
            if (copy != nullptr)
            {
                const RectInt rect = RectToRectInt(camera->GetPixelRect());
                // The size is clipped to the texture, so a 1920 wide camera rectangle with a 1280
                // wide copy grabs 1280 columns.
                copy->GrabPixels(rect.x, rect.y, std::min(rect.width, copy->GetDataWidth()),
                                 std::min(rect.height, copy->GetDataHeight()));
                SetRenderTextureFlipped(copy, false);
            }
        }
        // An ID of 0, or one that no longer names a render texture, gives a null target.
        RenderTexture* target = targetTextureID != 0
                                    ? dynamic_instanceID_cast<RenderTexture>(Object::IDToPointer(targetTextureID))
                                    : nullptr;
        filters->DoRender(target, needsTarget, opaque, grab, camera->IsUsingHDR());
        // After the opaque stage the camera still has transparent objects to draw, so its current
        // target has to follow the image to where the chain left it. A camera that was grabbed
        // from keeps its own target.
        if (opaque && !grab)
        {
            RenderTexture* next = filters->GetTargetTexture(needsTarget, false);
            // The chain left its destination active, with the camera's depth.
            if (next != nullptr)
                camera->SetCurrentTargetTextureID(next->GetInstanceID());
        }
    }
    RunCameraCommandBuffers(holder, opaque ? kCameraEventAfterImageEffectsOpaque : kCameraEventAfterImageEffects,
                            nullptr);
}

namespace
{
// Puts the device's wireframe flag back on every way out of the driver.
class WireframeScope
{
public:
    explicit WireframeScope(GfxDevice& device) : m_Device(device), m_Saved(device.GetWireframe()) {}
    ~WireframeScope() { m_Device.SetWireframe(m_Saved); }

private:
    GfxDevice& m_Device;
    bool m_Saved;
};
} // namespace

// Needs a context already made by CreateRenderLoopContext, and returns without drawing if there is
// none or no device exists. The caller keeps ownership of the shadow cache; RunRenderLoop clears
// the context's pointer to it afterwards because the cache lives on its stack.
void RenderLoopDriver(RenderLoop& holder, int32_t renderingPath, CameraCullingData& cullingOutput,
                      ShadowMapCache* shadowCache)
{
    RenderLoopContext* context = holder.m_Context;
    if (context == nullptr || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    RenderLoopCullingCopy& copy = context->m_CullingParameters;
    copy.orthographic = cullingOutput.parameters.orthographic;
    copy.cameraPosition = cullingOutput.parameters.cameraPosition;
    copy.cullingMask = cullingOutput.parameters.cullingMask;
    copy.renderingPath = renderingPath;
    copy.stereo = cullingOutput.parameters.stereo;
    context->m_ShadowCache = shadowCache;
    // Starting from an empty record makes the closing depth-texture pass a no-op for paths that
    // never set a depth target.
    context->m_DepthRecord = RenderLoopDepthRecord{};
    WireframeScope wireframe(device);

    SetupRenderLoopCamera(*context);
    ReplacementSettings replacement;
    replacement.shader = cullingOutput.replacementShader;
    replacement.tagID = cullingOutput.replacementTag;
    BuildRenderObjectLists(*context, replacement);

    device.SetSRGBWrite(GetActiveColorSpace() == 1);

    // Deferred shading draws the opaque objects it can into the G-buffer and hands the rest to the
    // forward loop; without its material (or its targets) every opaque object draws forward.
    bool drawn = false;
    if (renderingPath == 3)
    {
        dynamic_array<RenderObjectEntry> leftovers{kMemTempJobAlloc};
        // The loop fills leftovers with what it cannot draw. If it did not run, that list is
        // ignored and the whole opaque list goes through the forward fallback instead.
        const DeferredLoopOutputs deferred =
            RunDeferredRenderLoop(*context, context->m_Opaque, leftovers, cullingOutput);
        if (deferred.ran)
        {
            drawn = true;
            // Stored before the leftovers are drawn, since RenderLeftoverForward takes its depth
            // targets from the context and not from an argument.
            context->m_DepthRecord =
                RenderLoopDepthRecord{deferred.depthTarget, deferred.depthNormals, deferred.depthCopied};
            RenderLeftoverForward(renderingPath, *context, cullingOutput, leftovers);
        }
    }
    // The legacy pre-pass the same way: objects without a pre-pass sub-shader draw forward after it.
    if (renderingPath == 2)
    {
        dynamic_array<RenderObjectEntry> leftovers{kMemTempJobAlloc};
        const PrepassLoopOutputs prepass =
            RunLightPrepassRenderLoop(*context, context->m_Opaque, leftovers, cullingOutput);
        if (prepass.ran)
        {
            drawn = true;
            // The same order matters here as for deferred shading: the record first, then the
            // leftovers that read it.
            context->m_DepthRecord =
                RenderLoopDepthRecord{prepass.depthTarget, prepass.depthNormals, prepass.depthCopied};
            RenderLeftoverForward(renderingPath, *context, cullingOutput, leftovers);
        }
    }
    // Reached by the forward path and by a deferred or pre-pass camera whose loop reported that it
    // did not run, so the opaque objects are drawn exactly once in each case.
    if (!drawn)
        RenderForward(*context, context->m_Opaque, cullingOutput, true, false, true, 0);

    context->m_Camera->RenderSkybox();
    RenderMotionVectors(*context);
    // Placed between the skybox and the transparent pass, so these effects work on an image that
    // holds the opaque objects and the sky but nothing transparent.
    RenderOpaqueImageEffects(holder, context->m_Camera->GetTargetTextureID(), true);
    RenderForward(*context, context->m_Transparent, cullingOutput, false, false, false, 0);

    // The transparent objects join the depth textures of a path that made a depth target of its own.
    if (context->m_DepthRecord.depthTarget != nullptr)
        RenderDepthTexturesForLoop(*context, context->m_DepthRecord.depthTarget, context->m_DepthRecord.depthNormals,
                                   context->m_Transparent.data(), context->m_Transparent.size(),
                                   context->m_DepthRecord.depthCopied, 0, false,
                                   RenderPassContext{&GetGlobalShaderState(), false});
}
