// The depth the deferred paths make from what they drew: the copy of the depth buffer that the shaders
// sample, and the forward objects' depth added to the depth buffer, so that no separate depth pass of the
// whole scene is needed for them.
#include "engine/renderloops/DeferredLoopShare.h"

#include <vector>

#include "engine/camera/ActiveLights.h"
#include "engine/camera/BaseRenderer.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CullingTypes.h"
#include "engine/camera/Light.h"
#include "engine/camera/RenderNode.h"
#include "engine/camera/SharedRendererScene.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/renderloops/DepthPass.h"
#include "engine/renderloops/RenderLoopContext.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderRuntime.h"

namespace deferred_share
{
namespace
{
// The slot under which `CopyDeferredDepth` registers its copy with the loop context.
constexpr int32_t kResolvedDepthBuiltinSlot = 5;
// Colour format code of a depth-only render texture.
constexpr int32_t kDepthColorFormat = 1;
// The forward render-path slot of a shader's sub-shaders.
constexpr int32_t kForwardRenderPathSlot = 2;

bool HasForwardSubShader(const RenderObjectEntry& object)
{
    const Tintwork::RuntimeShader* parsed =
        object.shader != nullptr ? object.shader->GetParsedShader() : nullptr;
    // A negative index means the shader has no sub-shader for that path; an object without a
    // parsed shader counts the same.
    return parsed != nullptr && parsed->renderPathSubShader[kForwardRenderPathSlot] >= 0;
}
} // namespace

// The texture comes from the pool and the caller has to give it back there. Null means that
// nothing is held.
RenderTexture* TakeLoopTarget(int32_t depthFormat, int32_t colorFormat, uint32_t flags, int32_t readWrite,
                              const char* name)
{
    RenderTexturePool* pool = GetRenderTexturePool();
    RenderTexture* texture =
        pool != nullptr ? pool->GetTempBuffer(-1, -1, depthFormat, colorFormat, flags, readWrite, 0, 1) : nullptr;
    if (texture == nullptr)
        return nullptr;
    texture->SetName(name);
    texture->SetFilterMode(0);
    if (!texture->EnsureCreated())
    {
        // Without this the caller, which gets only null, could never return the buffer to the
        // pool.
        pool->ReleaseTempBuffer(texture);
        return nullptr;
    }
    return texture;
}

// The gate of `CopyDeferredDepth`: on any other renderer no copy is made, and
// `SetDeferredDepthTexture` falls back to the camera target's own depth.
bool RendererCopiesDeferredDepth(int32_t renderer)
{
    return renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererMetal ||
           renderer == kGfxRendererOpenGLESFurther;
}

// Every early return leaves `depth` as it came in, so the caller must pass a record whose `copied`
// is already false. The targets whose depth is wanted must still be bound at the call.
void CopyDeferredDepth(RenderLoopContext& context, int32_t depthFormat, DeferredDepth& depth)
{
    GfxDevice& device = GetGfxDevice();
    if (!RendererCopiesDeferredDepth(device.GetRenderer()))
        return;
    RenderTexture* copy = TakeLoopTarget(depthFormat, kDepthColorFormat, kTempBufferDepthSurfaceOption,
                                         kRenderTextureReadWriteLinear, "Deferred Depth");
    if (copy == nullptr)
        return;
    context.SetBuiltinRT(kResolvedDepthBuiltinSlot, copy);
    // The device copies the depth buffer of the bound targets into the copy's depth surface.
    device.CopyRenderSurface(device.GetActiveRenderColorSurface(0), copy->GetDepthSurface());
    // The record now holds the pooled texture, which is not released here; `copied` is what makes
    // `SetDeferredDepthTexture` choose it over the camera target.
    depth.target = copy;
    depth.copied = true;
}

// Turns the object entries into depth pass items, binds the target and draws them.
// `context.m_Nodes` must be set, and each entry's node index must be valid in it. The target and
// viewport stay bound afterwards.
void RenderForwardObjectsDepth(RenderLoopContext& context, const dynamic_array<RenderObjectEntry>& objects,
                               RenderTexture& target, RenderSurface* depth, bool wholeList)
{
    if (objects.empty())
        return;
    const RenderNodeQueue& nodes = *context.m_Nodes;
    std::vector<VisibleNodeItem> items;
    items.reserve(objects.size());
    for (const RenderObjectEntry& object : objects)
    {
        // For a partial list an object needs both the receive-shadows flag and a forward
        // sub-shader. Of three objects, one lacking the flag and one lacking the sub-shader, a
        // single item remains; with `wholeList` all three are drawn.
        if (!wholeList &&
            ((nodes[object.nodeIndex].rendererData.m_RendererFlags & kRendererReceiveShadowsBit) == 0 ||
             !HasForwardSubShader(object)))
            continue;
        items.push_back(
            VisibleNodeItem{(int32_t)object.nodeIndex, (int32_t)object.materialSlot, object.viewDepth});
    }
    // Tested again after the filter, so that a list with nothing left changes neither target nor
    // viewport.
    if (items.empty())
        return;
    GfxDevice& device = GetGfxDevice();
    // A null depth means the target's own; otherwise the target's colour is paired with the depth
    // surface given, and the depth is added there.
    if (depth == nullptr)
        RenderTexture::SetActive(&target);
    else
    {
        RenderSurface* color = target.GetColorSurface();
        RenderTexture* owners[1] = {&target};
        RenderTexture::SetActiveSurfaces(1, &color, depth, owners, 0, -1, 0, 0);
    }
    device.SetViewport(RectInt{0, 0, target.GetDataWidth(), target.GetDataHeight()});
    const bool bias = GetGraphicsCaps().usesForwardObjectsDepthBias;
    // The bias is global device state, so it is set back to zero under the same flag below; left
    // on, it would shift the depth of later draws.
    if (bias)
        device.SetGlobalDepthBias(1.0f, 0.0f);
    RenderDepthPassList(items.data(), items.size(), context.m_Scene, ReplacementSettings(), 0,
                        RenderPassContext{&GetGlobalShaderState(), false}, context.m_WorldToCamera);
    if (bias)
        device.SetGlobalDepthBias(0.0f, 0.0f);
}

bool WantsForwardObjectsDepth(const Camera& camera, const CameraCullingData& cullingOutput, bool& wholeList)
{
    // Set before the first return, so the caller gets a meaningful value even when the result is
    // false.
    wholeList = (camera.GetDepthTextureMode() & kDepthTextureDepth) != 0;
    if (!GetGraphicsCaps().hasNativeDepthTexture)
        return false;
    const ActiveLights& lights = cullingOutput.activeLights;
    // The main light is record 0 when there is one. The order of the tests matters: the count
    // guards the index, and the null test guards the shadow type.
    const bool shadowedDirectionalMain =
        lights.m_HasMainLight && lights.GetTotalCount() > 0 && lights.lights[0].m_Type == kLightDirectional &&
        lights.lights[0].m_Light != nullptr && lights.lights[0].m_Light->m_ShadowType != 0;
    // A directional main light with shadows on a camera that asks for no depth texture gives true
    // with `wholeList` false, which makes `RenderForwardObjectsDepth` draw the shadow receivers
    // alone.
    return wholeList || shadowedDirectionalMain;
}

void SetDeferredDepthTexture(const DeferredDepth& depth, const RenderTexture* cameraTarget)
{
    if (!GetGraphicsCaps().hasNativeDepthTexture)
        return;
    static const FastPropertyName kDepth("_CameraDepthTexture"), kLastDepth("_LastCameraDepthTexture");
    ShaderPropertySheet& sheet = GetGlobalShaderState().properties;
    // The copy comes first; the camera target's depth is used only when there is none.
    if (depth.copied && depth.target != nullptr)
    {
        depth.target->SetAsSheetTexture(kDepth, sheet);
        depth.target->SetAsSheetTexture(kLastDepth, sheet);
        return;
    }
    // Nothing is written here, so both names keep whatever the global sheet held before.
    if (cameraTarget == nullptr || !cameraTarget->IsDepthExposed())
        return;
    // The depth is the target's secondary texture, so its ID is paired here with the target's
    // dimension, texel size and pixel size. A 1920 by 1080 target carries 1920 and 1080 in the
    // last two places.
    const ShaderTextureInfo info = {cameraTarget->GetSecondaryTextureID().m_ID,
                                    cameraTarget->GetDimension(),
                                    {cameraTarget->GetTexelSizeX(), cameraTarget->GetTexelSizeY(),
                                     (float)cameraTarget->GetGPUWidth(), (float)cameraTarget->GetGPUHeight()},
                                    {1.0f, 1.0f, 0.0f, 0.0f}};
    const float scale[2] = {1.0f, 1.0f}, offset[2] = {0.0f, 0.0f};
    // Both names get the same texture at scale 1 and offset 0, as they do in the branch for the
    // copy, so shaders reading either name see one depth.
    sheet.SetTextureWithScaleOffset(kDepth, &info, scale, offset);
    sheet.SetTextureWithScaleOffset(kLastDepth, &info, scale, offset);
}
} // namespace deferred_share
