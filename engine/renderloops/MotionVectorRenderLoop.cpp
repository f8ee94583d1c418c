/*
 * Fills a texture with screen-space motion for a camera that asks for both depth and motion
 * vectors. It first draws the camera's own motion over the whole screen, then draws over it the
 * objects that moved or whose shader has a motion pass. Both steps use the same pair of matrices,
 * the previous view-projection and the current one without jitter. The result is registered in the
 * context and the global properties and returned; null means a requirement was not met or the
 * texture could not be made. The function changes the active target and view matrix, and sets them
 * for the camera again before it returns.
 */
#include "engine/renderloops/MotionVectorRenderLoop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "engine/camera/Camera.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/RenderNode.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/Object.h"
#include "engine/renderloops/DeferredRenderLoop.h"
#include "engine/renderloops/DrawBatcher.h"
#include "engine/renderloops/PerDrawState.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderHost.h"
#include "engine/shaders/ShaderRuntime.h"

namespace
{
// The built-in motion-vector material, kept across frames by instance ID.
int32_t s_MotionMaterialID = 0;
// Reset at the start of RenderMotionVectors, before its early returns, so a call that draws no
// objects reads as 0 and not as the previous count.
uint32_t s_LastObjectCount = 0;

constexpr int32_t kMotionTextureFormat = 13;
constexpr int32_t kMotionBuiltinSlot = 15;

// Keeps the sign and the upper seven exponent bits, which sorts distances into coarse bands a
// factor of four wide. Values from 0.5 up to 2 give 63, and those from 2 up to 8 give 64.
uint32_t MotionTopEightBits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits >> 24;
}

// The first pass of a sub-shader whose light mode is "MOTIONVECTORS", or -1.
int32_t FindMotionVectorPass(const Tintwork::SubShader& sub)
{
    for (int32_t p = 0; p < sub.GetPassCount(); ++p)
        if (sub.GetPass(p)->state.lightMode == Tintwork::kLightModeMotionVectors)
            return p;
    return -1;
}

// The tolerance applies to each element separately, so a tiny drift in a matrix does not make an
// object count as moved.
bool MotionMatricesMatch(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int32_t i = 0; i < 16; ++i)
        if (std::fabs(a.m_Data[i] - b.m_Data[i]) > 0.00001f)
            return false;
    return true;
}

// One object of the object pass: what draws it and with which matrices.
struct MotionRecord
{
    const SharedMaterialData* material = nullptr;
    Shader* shader = nullptr;
    int32_t subShader = 0;
    int32_t pass = 0;
    uint32_t object = 0;
};
} // namespace

// Orders by sorting key, queue and coarse distance band first, then by descending mesh key inside
// a band, and only then by exact distance with the larger first. Distances 1.0 and 1.5 share band
// 63, so the mesh key decides between them; with equal keys 1.5 comes first. The closing index
// comparison settles full ties, which makes the result of the unstable std::sort repeatable.
bool MotionVectorLess(const RenderNodeQueue& nodes, const RenderObjectEntry& a, uint32_t indexA,
                      const RenderObjectEntry& b, uint32_t indexB)
{
    const RenderNode& na = nodes[a.nodeIndex];
    const RenderNode& nb = nodes[b.nodeIndex];
    if (na.rendererData.m_SortingKey != nb.rendererData.m_SortingKey)
        return na.rendererData.m_SortingKey < nb.rendererData.m_SortingKey;
    if (a.queue != b.queue)
        return a.queue < b.queue;
    if (MotionTopEightBits(a.sortDistance) != MotionTopEightBits(b.sortDistance))
        return MotionTopEightBits(a.sortDistance) < MotionTopEightBits(b.sortDistance);
    if (a.meshSortKey != b.meshSortKey)
        return a.meshSortKey > b.meshSortKey;
    if (a.sortDistance != b.sortDistance)
        return a.sortDistance > b.sortDistance;
    if (na.sortIndex != nb.sortIndex)
        return na.sortIndex > nb.sortIndex;
    return indexA < indexB;
}

uint32_t GetLastMotionVectorObjectCount()
{
    return s_LastObjectCount;
}

RenderTexture* RenderMotionVectors(RenderLoopContext& context)
{
    s_LastObjectCount = 0;
    Camera* camera = context.m_Camera;
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    RenderTexturePool* pool = GetRenderTexturePool();
    if (camera == nullptr || settings == nullptr || pool == nullptr || !IsGfxDevice())
        return nullptr;
    const uint32_t mode = camera->GetDepthTextureMode();
    // Both mode bits are required, and the device must support the motion format: its number is
    // used as a bit position in the capability mask.
    if ((mode & kDepthTextureDepth) == 0 || (mode & kDepthTextureMotionVectors) == 0 ||
        ((GetGraphicsCaps().renderTextureFormatMask >> kMotionTextureFormat) & 1u) == 0)
        return nullptr;
    Material* slot = dynamic_instanceID_cast<Material>(Object::IDToPointer(s_MotionMaterialID));
    Material* material = PrepareBuiltinShaderMaterial(
        settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors), slot, 3, 61);
    s_MotionMaterialID = slot != nullptr ? slot->GetInstanceID() : 0;
    if (material == nullptr || material->GetShader() == nullptr ||
        material->GetShader()->GetParsedShader() == nullptr)
        return nullptr;
    Shader& motionShader = *material->GetShader();
    Tintwork::RuntimeShader& parsed = *motionShader.GetParsedShader();
    // Looked up by light mode for the object draws; the full-screen draw below uses fixed pass
    // numbers instead.
    const int32_t motionPass = FindMotionVectorPass(parsed.GetActiveSubShader());
    if (motionPass < 0)
        return nullptr;
    GfxDevice& device = GetGfxDevice();

    // The camera's target when it has one without anti-aliasing (its depth is shared), else a texture of
    // the screen's size with a depth buffer of its own.
    RenderTexture* target =
        camera->GetCurrentTargetTextureID() != 0
            ? dynamic_instanceID_cast<RenderTexture>(Object::IDToPointer(camera->GetCurrentTargetTextureID()))
            : nullptr;
    // The motion texture has a single sample, so an anti-aliased depth buffer could not be bound
    // next to it. EnsureCreated comes last and runs only for a target that is otherwise usable.
    const bool sharesDepth = target != nullptr && target->GetAntiAliasing() < 2 && target->EnsureCreated();
    int32_t width = 0, height = 0;
    if (sharesDepth)
    {
        width = target->GetDataWidth();
        height = target->GetDataHeight();
    }
    else if (GetCameraServices().getScreenSize != nullptr)
        GetCameraServices().getScreenSize(width, height);
    // Also catches the case where there is neither a shared target nor a screen-size callback, as
    // both values then stay 0.
    if (width <= 0 || height <= 0)
        return nullptr;
    RenderTexture* motion = pool->GetTempBuffer(width, height, sharesDepth ? 0 : 2, kMotionTextureFormat, 0,
                                                kRenderTextureReadWriteLinear, 0, 1);
    if (motion == nullptr)
        return nullptr;
    motion->SetName("Motion Vectors");
    if (!motion->EnsureCreated())
    {
        // The texture is not registered in the context yet, so on failure it goes straight back to
        // the pool. After a successful creation this function does not release it.
        pool->ReleaseTempBuffer(motion);
        return nullptr;
    }
    context.SetBuiltinRT(kMotionBuiltinSlot, motion);
    RenderSurface* color = motion->GetColorSurface();
    RenderSurface* depth = sharesDepth ? target->GetDepthSurface() : motion->GetDepthSurface();
    RenderTexture* owners[1] = {motion};
    RenderTexture::SetActiveSurfaces(1, &color, depth, owners, 0, -1, 0, 0);
    // Shared depth already holds the camera's scene and must not be wiped, as the object draws
    // need it. A depth buffer of the texture's own starts at the far value, 1.0, with the motion
    // color at zero.
    if (!sharesDepth)
    {
        const float none[4] = {0, 0, 0, 0};
        device.Clear(kGfxClearAll, none, 1.0f, 0);
    }

    // The matrices of the camera: the previous frame's view-projection and this one's without jitter, both
    // in the device's projection convention.
    Matrix4x4f deviceProjection = camera->GetProjectionMatrix();
    device.CalculateDeviceProjectionMatrix(deviceProjection, GetGraphicsCaps().usesMinusOneToOneDepth, false);
    const Matrix4x4f nonJittered = deviceProjection * context.m_WorldToCamera;
    Matrix4x4f previous = camera->GetPreviousViewProjection();
    device.CalculateDeviceProjectionMatrix(previous, GetGraphicsCaps().usesMinusOneToOneDepth, false);
    static const FastPropertyName kPreviousVP("_PreviousVP"), kNonJitteredVP("_NonJitteredVP"),
        kPreviousM("_PreviousM"), kHasLastPosition("_HasLastPositionData"),
        kDepthBias("_MotionVectorDepthBias"), kMotionTexture("_CameraMotionVectorsTexture");
    material->SetMatrix(kPreviousVP, previous.m_Data);
    material->SetMatrix(kNonJitteredVP, nonJittered.m_Data);

    // The camera's motion over the whole screen: pass 1 over the camera's depth, pass 2 over the texture's.
    GlobalShaderState& state = GetGlobalShaderState();
    {
        // The full-screen rectangle needs an orthographic projection and identity matrices, so the
        // device's current ones are kept and put back after the draw.
        const Matrix4x4f savedWorld = device.GetWorldMatrix(), savedView = device.GetViewMatrix(),
                         savedProjection = device.GetProjectionMatrix();
        Matrix4x4f ortho;
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, camera->GetFar());
        device.SetProjectionMatrix(ortho);
        device.SetViewMatrix(Matrix4x4f(Matrix4x4f::kIdentity));
        device.SetWorldMatrix(Matrix4x4f(Matrix4x4f::kIdentity));
        if (material->SetPass(sharesDepth ? 1 : 2, state) != nullptr)
        {
            const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
            // Placed slightly beyond the near distance so that rounding does not clip the
            // rectangle away; a near value of 0.3 gives about 0.3003.
            DrawViewportRectangle(device, *camera, whole, camera->GetNear() * 1.001f);
        }
        device.SetProjectionMatrix(savedProjection);
        device.SetViewMatrix(savedView);
        device.SetWorldMatrix(savedWorld);
    }

    // The objects that moved, or that bring a motion pass of their own, in the motion order.
    const RenderNodeQueue& nodes = *context.m_Nodes;
    const dynamic_array<RenderObjectEntry>& objects = context.m_Opaque;
    // This takes a reference that the Release near the end gives back. Records store the raw
    // pointer, so the release has to stay after the draw loop.
    SharedMaterialData* builtin = material->AcquireSharedData();
    std::vector<MotionRecord> records;
    for (uint32_t i = 0; i < static_cast<uint32_t>(objects.size()); ++i)
    {
        const RenderObjectEntry& object = objects[i];
        const RenderNode& node = nodes[object.nodeIndex];
        if ((node.rendererData.m_RendererFlags & kRendererMotionVectorsBit) == 0)
            continue;
        int32_t ownPass = -1;
        const Tintwork::RuntimeShader* own =
            object.shader != nullptr ? object.shader->GetParsedShader() : nullptr;
        if (own != nullptr && own->GetSubShaderCount() > 0)
            ownPass = FindMotionVectorPass(own->GetActiveSubShader());
        // An object without a motion pass is skipped when its matrices match, because the
        // full-screen draw already covers what the camera's movement does to it. A pass of its own
        // is drawn even then, since its shader may move vertices in ways the matrices do not show.
        if (ownPass < 0 &&
            MotionMatricesMatch(node.rendererData.m_WorldMatrix, node.rendererData.m_PrevWorldMatrix))
            continue;
        MotionRecord record;
        record.object = i;
        // The object's own pass also needs its shared material data. If the slot is out of range
        // or empty, the built-in material draws the object instead.
        if (ownPass >= 0 && node.materials != nullptr && object.materialSlot < node.materialCount &&
            node.materials[object.materialSlot].sharedMaterialData != nullptr)
        {
            record.material = static_cast<const SharedMaterialData*>(
                node.materials[object.materialSlot].sharedMaterialData);
            record.shader = object.shader;
            record.subShader = own->activeSubShader;
            record.pass = ownPass;
        }
        else
        {
            record.material = builtin;
            record.shader = &motionShader;
            record.subShader = parsed.activeSubShader;
            record.pass = motionPass;
        }
        records.push_back(record);
    }
    // Sorts only the small records; each one keeps its index into the opaque list, which is left
    // in its order.
    std::sort(records.begin(), records.end(),
              [&](const MotionRecord& a, const MotionRecord& b)
              { return MotionVectorLess(nodes, objects[a.object], a.object, objects[b.object], b.object); });

    if (!records.empty() && builtin != nullptr)
    {
        // A separate state seeded from the global one, so that per-object values such as
        // _PreviousM do not stay behind in the global properties.
        GlobalShaderState passState;
        passState.keywords = state.keywords;
        passState.properties = state.properties;
        DrawBatcher batcher;
        CreateDrawBatcher(batcher, nodes, device, false);
        device.SetViewMatrix(context.m_WorldToCamera);
        for (const MotionRecord& record : records)
        {
            // Anything pending must be drawn before the LOD fade, scale sign and previous matrix
            // change, or it would be drawn with the next object's values.
            FlushBatch(batcher);
            const RenderObjectEntry& object = objects[record.object];
            const RenderNode& node = nodes[object.nodeIndex];
            SetLODFadeDirect(device, passState.keywords, node.lodFade);
            SetOddNegativeScaleSign(device, (node.transformType & kTransformOddNegativeScale) != 0);
            passState.properties.SetFloat(kHasLastPosition, 0.0f);
            passState.properties.SetFloat(kDepthBias, -0.001f);
            passState.properties.SetMatrix(kNonJitteredVP, nonJittered.m_Data);
            passState.properties.SetMatrix(kPreviousVP, previous.m_Data);
            passState.properties.SetMatrix(kPreviousM, node.rendererData.m_PrevWorldMatrix.m_Data);
            DrawNodeNow(batcher, *record.material, passState, *record.shader, record.pass, record.subShader,
                        object.nodeIndex, object.subMeshIndex, false);
            ++s_LastObjectCount;
        }
        // The loop flushes before each object, so what the last one left pending is drawn here.
        FlushBatch(batcher);
    }
    if (builtin != nullptr)
        builtin->Release(kMemMaterial);

    // The camera's target again, and the motion texture for what follows.
    RenderTexture::SetActive(target, 0, -1, 0, 0);
    device.SetViewport(RectToRectInt(camera->GetPixelRect()));
    device.SetViewMatrix(context.m_WorldToCamera);
    // Publishes the texture under _CameraMotionVectorsTexture in the global properties, where
    // shaders drawn later can sample it.
    motion->SetAsSheetTexture(kMotionTexture, state.properties);
    return motion;
}
