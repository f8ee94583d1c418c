/*
 * Tracks the enabled reflection probes, renders the realtime ones and chooses which probes a drawn
 * node blends. Update queues new requests, rebuilds the culling arrays and then runs pending
 * steps: capture faces, convolve, and copy the result into the probe's texture. During an update a
 * probe borrows a pair of textures from a cache keyed by their format and size, and hands them
 * back when it finishes or leaves. Node lookup works on the culling arrays alone, so a change to a
 * probe shows after the next rebuild or finished update. The single manager exists between Create
 * and Destroy, and probes enabled outside that span are not tracked.
 */
#include "engine/camera/ReflectionProbes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "engine/camera/BaseRenderer.h"
#include "engine/camera/Camera.h"
#include "engine/camera/ComponentQueries.h"
#include "engine/camera/CubemapGPU.h"
#include "engine/camera/QualitySettings.h"
#include "engine/camera/RenderNode.h"
#include "engine/camera/RenderSettings.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/Hash.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/serialize/MathSerializeTraits.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ShaderPropertySheet.h"

TORVO_IMPLEMENT_CLASS(ReflectionProbe, "ReflectionProbe")

namespace
{
// Owned by Create and Destroy, and null outside them. Probes test it before they register or
// leave.
ReflectionProbes* s_Probes = nullptr;
// A hook that is set replaces the built-in work of its step in RenderFaces, Convolve or
// FinishUpdate; the bookkeeping around the step still runs.
ReflectionProbeStepHooks s_StepHooks;

// Gives 0 when there is no time manager. The value serves as a request's render ID and as the last
// update frame.
int32_t CurrentFrame()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// The texture's device ID and its decode values scaled by the intensity; the built-in stand-in (black
// cube for cube probes, black for cards) when it does not resolve.
void ResolveProbeTexture(int32_t instanceID, float intensity, bool cube, int32_t& textureID, Vector4f& hdr)
{
    ShaderTextureInfo info{};
    bool resolved = instanceID != 0 && ResolveMaterialTexture(instanceID, info);
    // An ID of 0 and an ID that no longer resolves take the same path, so a probe with a lost
    // texture reflects black instead of failing.
    if (!resolved)
    {
        const int32_t standIn = LookUpEngineTexture(cube ? "TorvoBlackCube" : "TorvoBlack");
        resolved = standIn != 0 && ResolveMaterialTexture(standIn, info);
    }
    textureID = resolved ? (int32_t)info.textureID : 0;
    hdr = resolved ? Vector4f(info.hdrDecode[0] * intensity, info.hdrDecode[1], info.hdrDecode[2],
                              info.hdrDecode[3])
                   : Vector4f(intensity, 1.0f, 0.0f, 0.0f);
}

float Volume(const Vector3f& size)
{
    return size.x * size.y * size.z;
}

// Widens the slot's box just enough to hold the node. On one axis, a box from -1 to 1 and a node
// from 0 to 3 give -1 to 3, stored as center 1 and extent 2.
void GrowToEnclose(ReflectionProbeSlot& slot, const AABB& node)
{
    MinMaxAABB box(AABB(slot.boxCenter, slot.boxExtents));
    box.Encapsulate(node.GetMin());
    box.Encapsulate(node.GetMax());
    slot.boxCenter = (box.m_Min + box.m_Max) * 0.5f;
    slot.boxExtents = (box.m_Max - box.m_Min) * 0.5f;
}

// A cube probe in the running for a node. The index points into cubeBoxes and cubes alike; the
// weight is the overlap volume, or 1 for a probe given by its anchor.
struct Candidate
{
    int32_t index;
    float weight;
    int32_t importance;
};
} // namespace

void SetReflectionProbeStepHooks(const ReflectionProbeStepHooks& hooks)
{
    s_StepHooks = hooks;
}

namespace
{
constexpr uint32_t kProbeHideFlags = 61;

// ID 0 and an object of another class both give null, so callers need a single test.
RenderTexture* ResolveRenderTexture(int32_t instanceID)
{
    return instanceID != 0 ? dynamic_instanceID_cast<RenderTexture>(Object::IDToPointer(instanceID))
                           : nullptr;
}

// Device types other than OpenGL ES 3 mipmap render cubemaps from shader level 21 on; OpenGL ES 3 always can.
bool ProbeTexturesUseMipmaps()
{
    return GetGraphicsCaps().shaderLevel > 20;
}

// The device's default HDR render-texture format for an HDR probe, else its default one.
int32_t ProbeTextureFormat(const ReflectionProbe& probe)
{
    // Without a device the format is 0. GetRenderData hashes this value into its cache key, so the
    // function has to give the same answer for the same settings.
    if (!IsGfxDevice())
        return 0;
    return probe.m_HDR ? GetGfxDevice().GetDefaultHDRRTFormat() : GetGfxDevice().GetDefaultRTFormat();
}

// A probe texture stores sRGB colours when the colour space is linear and the probe is not HDR.
bool ProbeTextureSRGB(const ReflectionProbe& probe)
{
    return IsShaderColorSpaceLinear() && !probe.m_HDR;
}

// A cube (or, for a card, 2D) render texture of the probe's clamped resolution, made on the device now.
RenderTexture* CreateProbeTexture(const ReflectionProbe& probe, bool mipmaps)
{
    // Size, format, dimension and mip settings are set before Create, which builds the device
    // texture from them. Automatic mips stay off because the convolution fills the smaller levels
    // itself. When creation fails the object is destroyed and null returned, which callers store
    // as ID 0.
    const int32_t resolution = ClampProbeResolution(probe);
    RenderTexture* texture = CreateObjectOfClass<RenderTexture>();
    texture->SetHideFlags(kProbeHideFlags);
    texture->SetName(NameOf(probe));
    texture->SetWidth(resolution);
    texture->SetHeight(resolution);
    texture->SetColorFormat(ProbeTextureFormat(probe));
    texture->SetSRGB(ProbeTextureSRGB(probe));
    texture->SetDepthFormat(0);
    texture->SetDimension(probe.m_Type == 1 ? Texture::kTextureDimension2D : Texture::kTextureDimensionCube);
    texture->SetMipMap(mipmaps);
    texture->SetGenerateMips(false);
    if (mipmaps)
        texture->SetFilterMode(2);
    if (!texture->Create())
    {
        DestroyObject(texture);
        return nullptr;
    }
    return texture;
}

// The texture of the probe's render data: 0 the capture, 1 the convolution's second texture.
RenderTexture* RenderDataTexture(const ReflectionProbe& probe, int32_t index)
{
    // Null when the probe holds no render data, so the steps depend on ExecuteUpdateStep having
    // fetched an entry first.
    return probe.m_RenderData != nullptr ? ResolveRenderTexture(probe.m_RenderData->textures[index]) : nullptr;
}

// The capture camera takes the probe's background (eight bits per channel, opaque), planes, layers and
// clear flags, and the quality level's shadow distance is the probe's while it renders.
class CaptureSettings
{
public:
    CaptureSettings(Camera& camera, const ReflectionProbe& probe) : m_Quality(GetQualitySettingsPtr())
    {
        if (m_Quality != nullptr)
        {
            // The old distance is saved before it is overwritten, because SetShadowDistance
            // changes the shared quality level itself.
            m_ShadowDistance = m_Quality->GetShadowDistance();
            m_Quality->SetShadowDistance(probe.m_ShadowDistance);
        }
        // Clamps to 0..1 and rounds to the nearest of 256 steps: 0.5 gives 127.5, rounds to 128
        // and comes out as 128/255, about 0.502.
        auto eight = [](float c) { return std::round(std::clamp(c, 0.0f, 1.0f) * 255.0f) / 255.0f; };
        camera.SetBackgroundColor(ColorRGBAf(eight(probe.m_BackgroundColor.r), eight(probe.m_BackgroundColor.g),
                                             eight(probe.m_BackgroundColor.b), 1.0f));
        camera.SetNear(probe.m_NearClip);
        camera.SetFar(probe.m_FarClip);
        camera.SetCullingMask(probe.m_CullingMask);
        camera.SetClearFlags((uint32_t)probe.m_ClearFlags);
    }
    // Puts the level's shadow distance back once the capture is done. The object therefore has to
    // stay alive until after the render call; ended earlier, the capture would use the wrong
    // distance, and without it the other cameras would keep the probe's.
    ~CaptureSettings()
    {
        if (m_Quality != nullptr)
            m_Quality->SetShadowDistance(m_ShadowDistance);
    }
    // A copy would restore the distance a second time, possibly while the capture is still
    // running.
    CaptureSettings(const CaptureSettings&) = delete;
    CaptureSettings& operator=(const CaptureSettings&) = delete;

private:
    QualitySettings* m_Quality;
    float m_ShadowDistance = 0.0f;
};

// A cube probe's capture: the hidden camera at the probe renders the masked faces into its render data's
// first texture.
void RenderCubeProbe(Camera& camera, ReflectionProbe& probe, RenderTexture& target, int32_t faceMask)
{
    if (Transform* transform = TransformOf(camera))
    {
        // Cube faces follow the world axes, so the probe's own rotation must not turn the camera.
        transform->SetRotation(Quaternionf(0, 0, 0, 1));
        transform->SetPosition(probe.GetWorldPosition());
    }
    const CaptureSettings settings(camera, probe);
    // The hidden camera is shared with card probes, which leave it orthographic with another
    // aspect; a cube face needs a square perspective view.
    camera.SetOrthographic(false);
    camera.SetAspect(1.0f);
    camera.RenderToCubemap(&target, faceMask);
}

// A card probe's capture: the hidden camera a near plane in front of the card, looking back along its
// negated z axis with the negated y axis up, orthographic over the card's scaled size, renders once into
// the render data's first (2D) texture.
void RenderCardProbe(Camera& camera, ReflectionProbe& probe, RenderTexture& target)
{
    const Transform* card = TransformOf(probe);
    Transform* transform = TransformOf(camera);
    // Without both transforms there is no pose to capture from, and the target keeps its contents.
    if (card == nullptr || transform == nullptr)
        return;
    const Matrix4x4f m = card->GetLocalToWorldMatrix();
    const Vector3f z = NormalizeSafe(m.GetAxisZ()), y = NormalizeSafe(m.GetAxisY());
    // With a near plane of 0.3 the camera sits 0.3 in front of the card and looks back at it, so
    // its near plane falls exactly on the card and nothing between the two is drawn.
    transform->SetPosition(card->GetPosition() + z * probe.m_NearClip);
    Quaternionf rotation;
    // When no rotation can be built from the two axes, the camera keeps the one it had.
    if (LookRotationToQuaternion(-z, -y, &rotation))
        transform->SetRotation(rotation);
    const Vector3f scale = card->GetWorldScale();
    const CaptureSettings settings(camera, probe);
    camera.SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    camera.SetOrthographic(true);
    // The height sets the orthographic size and the ratio sets the width: a scale of (4, 2) gives
    // size 2 and aspect 2. The lower bound of 0.01 keeps a flat or mirrored card from dividing by
    // zero or giving a negative size.
    const float size = std::max(scale.y, 0.01f);
    camera.SetOrthographicSize(size);
    camera.SetAspect(std::max(scale.x, 0.01f) / size);
    camera.SetTargetTextureID(target.GetInstanceID());
    camera.StandaloneRender(kRenderSetTargetAndViewport, nullptr, -1);
    // The target belongs to render data that soon goes back to the cache, so the shared camera
    // must not keep pointing at it.
    camera.SetTargetTextureID(0);
}

// The capture of a probe's update step: the masked faces of a cube probe, or a card probe's one view.
void RenderProbeFaces(ReflectionProbe& probe, int32_t faceMask)
{
    // Draws into the first texture of the probe's render data and does nothing when the camera or
    // that texture could not be made. Types other than 0 and 1 are left alone, and the face mask
    // matters to cubes alone.
    ReflectionProbes* probes = GetReflectionProbesPtr();
    Camera* camera = probes != nullptr ? probes->GetCamera() : nullptr;
    RenderTexture* target = RenderDataTexture(probe, 0);
    if (camera == nullptr || target == nullptr)
        return;
    if (probe.m_Type == 0)
        RenderCubeProbe(*camera, probe, *target, faceMask);
    else if (probe.m_Type == 1)
        RenderCardProbe(*camera, probe, *target);
}

// The glossy mip chain of the capture (when it has mips), built with the second texture and ending in the
// capture's own mips.
void ConvolveProbe(ReflectionProbe& probe, bool resolve)
{
    // Called twice per update, first with resolve false and then true, working on the same pair of
    // textures. The order matters, since the second pass continues from what the first one left
    // there. A capture without mips has no chain to fill and is skipped.
    RenderTexture* capture = RenderDataTexture(probe, 0);
    RenderTexture* scratch = RenderDataTexture(probe, 1);
    // The convolution draws cube faces: a card's 2D capture keeps its one level.
    if (capture == nullptr || scratch == nullptr || !capture->GetMipMap() ||
        capture->GetDimension() != Texture::kTextureDimensionCube)
        return;
    if (resolve)
        ConvolveCubemap(capture, scratch, 1, 63, 2, -1, true);
    else
        ConvolveCubemap(capture, scratch, 1, 63, 1, 1, false);
}

void CopyToProbeTexture(ReflectionProbe& probe)
{
    RenderTexture* capture = RenderDataTexture(probe, 0);
    if (capture == nullptr)
        return;
    // A card's capture is a 2D texture: copied by a blit instead of the cube blend.
    auto copy = [&](RenderTexture& destination)
    {
        // Blending the capture with itself gives the capture back, so this acts as a plain cube
        // copy.
        if (capture->GetDimension() == Texture::kTextureDimensionCube)
            return BlendCubemaps(capture, capture, &destination, 1.0f);
        const CameraRenderLoopHooks& hooks = GetCameraRenderLoopHooks();
        if (hooks.blitRenderTexture == nullptr)
            return false;
        hooks.blitRenderTexture(capture->GetInstanceID(), destination.GetInstanceID());
        return true;
    };
    // A target passed to RenderProbe takes the result instead of the probe. The probe's own
    // texture is destroyed and its ID cleared, so in realtime mode GetTexture then answers with
    // the black cube. A target that no longer resolves falls through to the probe's own texture.
    if (RenderTexture* target = ResolveRenderTexture(probe.m_TargetTexture))
    {
        copy(*target);
        if (Object* own = Object::IDToPointer(probe.m_RealtimeTexture))
            DestroyObject(own);
        probe.m_RealtimeTexture = 0;
        return;
    }
    RenderTexture* texture = ResolveRenderTexture(probe.m_RealtimeTexture);
    // The probe's texture is made at the first result and reused by later updates; ID 0 after a
    // failed creation makes the next update try again.
    if (texture == nullptr)
    {
        texture = CreateProbeTexture(probe, ProbeTexturesUseMipmaps());
        probe.m_RealtimeTexture = texture != nullptr ? texture->GetInstanceID() : 0;
    }
    // The flag is raised only after a successful copy, so GetTexture does not hand out a new
    // texture before it has an image.
    if (texture != nullptr && copy(*texture))
        probe.m_RealtimeTextureHoldsResult = true;
}
} // namespace

ReflectionProbe::ReflectionProbe(MemoryLabel label, CreationRegistration mode) : Behaviour(label, mode) {}

// Restores the serialized settings alone. Textures made at run time, render data and pending
// updates are left as they are.
void ReflectionProbe::Reset()
{
    Super::Reset();
    m_Type = 0;
    m_Mode = 0;
    m_RefreshMode = 0;
    m_TimeSlicingMode = 0;
    m_Resolution = 128;
    m_Importance = 1;
    m_BoxSize = Vector3f(10, 10, 10);
    m_BoxOffset = Vector3f(0, 0, 0);
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_ShadowDistance = 100.0f;
    m_ClearFlags = 1;
    m_CullingMask = 0xFFFFFFFFu;
    m_BackgroundColor = ColorRGBAf(0.192f, 0.302f, 0.475f, 0.0f);
    m_BakedTexture = 0;
    m_CustomTexture = 0;
    m_Intensity = 1.0f;
    m_HDR = true;
    m_BoxProjection = false;
    m_OcclusionCulling = true;
}

template <class TransferFunction> void ReflectionProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_RefreshMode, "m_RefreshMode");
    transfer.Transfer(m_TimeSlicingMode, "m_TimeSlicingMode");
    transfer.Transfer(m_Resolution, "m_Resolution");
    transfer.Transfer(m_Importance, "m_Importance");
    transfer.Transfer(m_BoxSize, "m_BoxSize");
    transfer.Transfer(m_BoxOffset, "m_BoxOffset");
    transfer.Transfer(m_NearClip, "m_NearClip");
    transfer.Transfer(m_FarClip, "m_FarClip");
    transfer.Transfer(m_ShadowDistance, "m_ShadowDistance");
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    // The colour is stored as four separate floats, and several names in this list differ from
    // their fields. These strings are what saved data is matched by, so they must stay as spelled.
    transfer.Transfer(m_BackgroundColor.r, "m_BackGroundColorR");
    transfer.Transfer(m_BackgroundColor.g, "m_BackGroundColorG");
    transfer.Transfer(m_BackgroundColor.b, "m_BackGroundColorB");
    transfer.Transfer(m_BackgroundColor.a, "m_BackGroundColorA");
    transfer.Transfer(m_BakedTexture, "m_BakedTexture");
    transfer.Transfer(m_CustomTexture, "m_CustomBakedTexture");
    transfer.Transfer(m_Intensity, "m_IntensityMultiplier");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_BoxProjection, "m_BoxProjection");
    transfer.Transfer(m_OcclusionCulling, "m_UseOcclusionCulling");
    transfer.Align();
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(ReflectionProbe)

void ReflectionProbe::AddToManager()
{
    if (s_Probes != nullptr)
        s_Probes->AddProbe(*this);
}

void ReflectionProbe::RemoveFromManager()
{
    if (s_Probes != nullptr)
        s_Probes->RemoveProbe(*this);
}

void ReflectionProbe::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    // The render data goes back to the manager's cache when the probe leaves it; the result is the probe's.
    if (m_RenderData != nullptr)
    {
        m_RenderData->free = true;
        m_RenderData = nullptr;
    }
    if (Object* object = m_RealtimeTexture != 0 ? Object::IDToPointer(m_RealtimeTexture) : nullptr)
        DestroyObject(object);
    m_RealtimeTexture = 0;
    m_RealtimeTextureHoldsResult = false;
}

int32_t ReflectionProbe::GetTexture() const
{
    switch (m_Mode)
    {
    case 0:
        return m_BakedTexture;
    case 1:
        return m_RealtimeTexture != 0 && m_RealtimeTextureHoldsResult ? m_RealtimeTexture
                                                                      : LookUpEngineTexture("TorvoBlackCube");
    case 2:
        return m_CustomTexture;
    default:
        ReportLogEntry("Unknown probe mode: " + std::to_string(m_Mode), __LINE__, kLogModeError,
                       GetInstanceID());
        return 0;
    }
}

Vector3f ReflectionProbe::GetWorldPosition() const
{
    const Transform* transform = TransformOf(*this);
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

// The box ignores the probe's rotation and scale: the offset is added along the world axes. At (5,
// 0, 0) with size (10, 10, -4) and offset (0, 1, 0) the center is (5, 1, 0) and the extents are
// (5, 5, 2); the absolute value keeps a negative size from giving an inverted box.
AABB ReflectionProbe::GetWorldBounds() const
{
    const Vector3f size(std::fabs(m_BoxSize.x), std::fabs(m_BoxSize.y), std::fabs(m_BoxSize.z));
    return AABB(GetWorldPosition() + m_BoxOffset, size * 0.5f);
}

// Returns the usable resolution without changing the probe, so an out-of-range setting warns again
// at each call.
int32_t ClampProbeResolution(const ReflectionProbe& probe)
{
    const char* name = NameOf(probe);
    if (probe.m_Resolution < ReflectionProbe::kMinResolution)
    {
        ReportLogEntry("The minimum cubemap resolution is " +
                           std::to_string(ReflectionProbe::kMinResolution) + ". The reflection probe '" +
                           name + "' will use this resolution instead when baking the cubemap.",
                       __LINE__, kLogModeWarning, probe.GetInstanceID());
        return ReflectionProbe::kMinResolution;
    }
    if (probe.m_Resolution > ReflectionProbe::kMaxResolution)
    {
        ReportLogEntry("The maximum cubemap resolution is " +
                           std::to_string(ReflectionProbe::kMaxResolution) + ". The reflection probe '" +
                           name + "' will use this resolution instead when baking the cubemap.",
                       __LINE__, kLogModeWarning, probe.GetInstanceID());
        return ReflectionProbe::kMaxResolution;
    }
    return probe.m_Resolution;
}

// The volume shared by two boxes, or -1 when they do not meet. Boxes from -1 to 1 and from 0 to 4
// on each axis share 1 x 1 x 1 = 1. An overlap that is flat on one axis is raised to 1e-5, so
// callers testing for a positive weight still count it.
float CalculateProbeOverlap(const AABB& a, const AABB& b)
{
    MinMaxAABB overlap;
    if (!GetIntersectionBox(MinMaxAABB(a), MinMaxAABB(b), overlap))
        return -1.0f;
    return std::max(Volume(overlap.m_Max - overlap.m_Min), 1e-5f);
}

// Gives the share of the first probe, from 0 to 1; the rest goes to whatever is in the second
// slot. A negative overlapB means that there is no second probe.
float CalculateProbeBlendFactor(int32_t importanceA, const AABB& boxA, int32_t importanceB, const AABB& boxB,
                                const AABB& nodeBounds, uint32_t usage, float overlapA, float overlapB)
{
    // Extents are half sizes, hence the doubling: extents (1, 1, 1) give a volume of 8. The
    // minimum avoids dividing by zero for a flat node.
    const float v = std::max(Volume(nodeBounds.GetExtent() * 2.0f), 1e-5f);
    if (overlapB > 0)
    {
        // The more important probe covers the node as far as its box reaches, and the other fills
        // the rest. With a node volume of 8 and overlapA of 2 the result is 0.25; if the second is
        // more important and overlaps by 6, the first again gets 1 - 6/8 = 0.25.
        if (importanceA > importanceB)
            return overlapA / v;
        if (importanceB > importanceA)
            return 1.0f - overlapB / v;
        // At equal importance a box contained in the other is treated like the more important one,
        // so a small probe inside a large one stays visible.
        if (IsContainedInAABB(boxA, boxB))
            return overlapA / v;
        if (IsContainedInAABB(boxB, boxA))
            return 1.0f - overlapB / v;
        // Equal probes share by overlap: 6 against 2 gives 0.75.
        return overlapA / (overlapA + overlapB);
    }
    // With usage 2 a lone probe fades into the default reflection, so a node half inside its box
    // gets 0.5. Other usages give it full weight.
    return usage == 2 ? std::clamp(overlapA / v, 0.0f, 1.0f) : 1.0f;
}

// Picks up to two cube probes for a node, either the one fixed by its anchor or the best of those
// overlapping its bounds. Boxes and entries are parallel arrays, so the shorter length limits the
// index. With no usable probe the caller gets the default reflection.
ReflectionProbeBlend BlendReflectionProbes(const ReflectionProbeCullingData& data, const AABB& nodeBounds,
                                           int32_t explicitIndex, int32_t explicitImportance, uint32_t usage)
{
    const int32_t cubes = (int32_t)std::min(data.cubeBoxes.size(), data.cubes.size());
    if (cubes == 0)
        return data.defaults;
    std::vector<Candidate> candidates;
    if (explicitIndex >= 0)
    {
        // An index from a stored anchor is checked against this frame's probes.
        if (explicitIndex >= cubes)
            return data.defaults;
        candidates.push_back({explicitIndex, 1.0f, explicitImportance});
        // Usage 3 takes a single probe at full strength, which is what an anchored probe needs
        // however little its box overlaps the node.
        usage = 3;
    }
    else
    {
        for (int32_t i = 0; i < cubes; ++i)
        {
            const float weight = CalculateProbeOverlap(data.cubeBoxes[(size_t)i], nodeBounds);
            if (weight > 0)
                candidates.push_back({i, weight, data.cubes[(size_t)i].importance});
        }
        const Vector3f center = nodeBounds.GetCenter();
        // The order decides the result twice: the first two candidates fill the slots, and the
        // blend factor is the share of the first. Importance outranks overlap, and distance
        // between centers settles near ties.
        std::sort(candidates.begin(), candidates.end(),
                  [&](const Candidate& a, const Candidate& b)
                  {
                      if (a.importance != b.importance)
                          return a.importance > b.importance;
                      const float d = a.weight - b.weight;
                      if (d * d > 1e-5f)
                          return a.weight > b.weight;
                      const Vector3f da = data.cubeBoxes[(size_t)a.index].GetCenter() - center;
                      const Vector3f db = data.cubeBoxes[(size_t)b.index].GetCenter() - center;
                      return Dot(da, da) < Dot(db, db);
                  });
    }
    if (candidates.empty())
        return data.defaults;
    // Starting from the defaults means that a slot without a candidate keeps the default
    // reflection, which is what a lone probe fades into.
    ReflectionProbeBlend out = data.defaults;
    for (size_t s = 0; s < 2 && s < candidates.size(); ++s)
    {
        const AABB& box = data.cubeBoxes[(size_t)candidates[s].index];
        const ReflectionProbeCubeEntry& entry = data.cubes[(size_t)candidates[s].index];
        ReflectionProbeSlot& slot = out.slots[s];
        slot.boxCenter = box.GetCenter();
        slot.boxExtents = box.GetExtent();
        slot.textureID = entry.textureID;
        slot.hdr = entry.hdr;
        slot.position = entry.position;
        slot.boxProjection = entry.boxProjection;
    }
    if (usage == 3)
        out.blend = 1.0f;
    else
    {
        const bool two = candidates.size() > 1;
        const AABB none(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        // Without a second candidate, importance and overlap are passed as -1, which selects the
        // single-probe case.
        out.blend = CalculateProbeBlendFactor(
            candidates[0].importance, data.cubeBoxes[(size_t)candidates[0].index],
            two ? candidates[1].importance : -1, two ? data.cubeBoxes[(size_t)candidates[1].index] : none,
            nodeBounds, usage, candidates[0].weight, two ? candidates[1].weight : -1.0f);
    }
    // Box projection finds where a reflected ray leaves the box, which works for points inside it,
    // so the box is grown to cover the node. The slots are copies; the culling data that other
    // nodes read stays unchanged.
    for (ReflectionProbeSlot& slot : out.slots)
        if (slot.boxProjection > 0)
            GrowToEnclose(slot, nodeBounds);
    return out;
}

// Has three outcomes. Without an anchor the bounds stay and the index is -1, so probes are chosen
// by overlap. An anchor carrying an indexed cube probe fixes that probe. Any other anchor moves
// the bounds to its position and keeps their extents, so the node is lit as if it stood there.
void FindAnchorReflectionProbe(const Transform* anchor, const AABB& worldBounds, AABB& bounds,
                               int32_t& probeIndex, int32_t& importance)
{
    bounds = worldBounds;
    probeIndex = -1;
    importance = -1;
    if (anchor == nullptr)
        return;
    const GameObject* anchorObject = anchor->GetGameObjectPtr();
    const ReflectionProbe* probe =
        anchorObject != nullptr ? anchorObject->QueryComponent<ReflectionProbe>() : nullptr;
    if (probe != nullptr && probe->m_Type == 0 && probe->m_CullingIndex != -1)
    {
        probeIndex = probe->m_CullingIndex;
        importance = probe->m_Importance;
        return;
    }
    // No terrain service exists in this engine, so an anchor with a terrain moves the bounds as any other.
    bounds = AABB(anchor->GetPosition(), worldBounds.GetExtent());
}

// Takes a snapshot whose contents stay valid when RebuildCullingData clears the source. Assigning
// into existing vectors can reuse their storage from an earlier copy.
void CopyReflectionProbeCullingData(ReflectionProbeCullingData& destination,
                                    const ReflectionProbeCullingData& source)
{
    destination.cubeBoxes.assign(source.cubeBoxes.begin(), source.cubeBoxes.end());
    destination.cubes.assign(source.cubes.begin(), source.cubes.end());
    destination.cardFrames.assign(source.cardFrames.begin(), source.cardFrames.end());
    destination.cards.assign(source.cards.begin(), source.cards.end());
    destination.defaults = source.defaults;
}

void GetNodeReflectionProbes(const ReflectionProbeCullingData& data, const RenderNode& node,
                             const ReflectionProbeBlend& defaultBlend, ReflectionProbeBlend& out)
{
    const uint32_t usage = (node.rendererData.m_RendererFlags >> kRendererReflectionProbeUsageShift) & 3u;
    // Usage 0 means the node does not look for probes and takes the blend the caller prepared.
    if (usage == 0)
    {
        out = defaultBlend;
        return;
    }
    // The casts read the stored values as signed 16-bit numbers, so 0xFFFF comes back as -1, the
    // mark for no anchored probe.
    out = BlendReflectionProbes(data, node.reflectionBounds, (int16_t)node.reflectionProbeIndex,
                                (int16_t)node.reflectionProbeImportance, usage);
}

void ReflectionProbes::Create()
{
    if (s_Probes != nullptr)
        return;
    s_Probes = new ReflectionProbes();
    GetGlobalCallbacks().activeSceneChanged.Register(&ReflectionProbes::OnActiveSceneChanged);
}

// Unregistering comes first so that no scene change can reach the manager while it is torn down;
// the cache is emptied while the object still exists.
void ReflectionProbes::Destroy()
{
    if (s_Probes == nullptr)
        return;
    GetGlobalCallbacks().activeSceneChanged.Unregister(&ReflectionProbes::OnActiveSceneChanged);
    // The cache's textures are kept loaded and belong to no scene: nothing else destroys them at the stop.
    s_Probes->ReleaseRenderData(true);
    delete s_Probes;
    s_Probes = nullptr;
}

void ReflectionProbes::OnActiveSceneChanged(Scene*, Scene*)
{
    if (s_Probes != nullptr)
        s_Probes->ReleaseRenderData(true);
}

// Lends the probe an entry whose textures fit its settings. The cache keeps ownership and the
// probe holds a plain pointer, until FreeRenderData marks the entry free or ReleaseRenderData
// deletes it.
ReflectionProbeRenderData* ReflectionProbes::GetRenderData(ReflectionProbe& probe)
{
    // The key: the texture format (8 bytes), the probe type, the resolution, the HDR flag, the active
    // colour space and the sRGB flag, in that order.
    uint8_t bytes[22] = {};
    const int64_t format = ProbeTextureFormat(probe);
    const int32_t colorSpace = GetActiveColorSpace();
    const uint8_t hdr = probe.m_HDR ? 1 : 0, sRGB = ProbeTextureSRGB(probe) ? 1 : 0;
    // The fields take 8 + 4 + 4 + 1 + 4 + 1 = 22 bytes. They are copied one by one because the
    // colour space starts at offset 17, which is not aligned for an integer, and a struct could
    // bring padding bytes into the hash.
    std::memcpy(bytes, &format, 8);
    std::memcpy(bytes + 8, &probe.m_Type, 4);
    std::memcpy(bytes + 12, &probe.m_Resolution, 4);
    bytes[16] = hdr;
    std::memcpy(bytes + 17, &colorSpace, 4);
    bytes[21] = sRGB;
    uint64_t key[2] = {0, 0};
    SpookyHash128(bytes, sizeof(bytes), &key[0], &key[1]);
    // The entry must be free as well as matching, so two probes with equal settings that update at
    // the same time get separate textures.
    for (ReflectionProbeRenderData* data : m_RenderDataCache)
        if (data->free && data->key[0] == key[0] && data->key[1] == key[1])
        {
            data->free = false;
            return data;
        }
    auto* data = new ReflectionProbeRenderData();
    data->key[0] = key[0];
    data->key[1] = key[1];
    for (int32_t& texture : data->textures)
    {
        // A texture that could not be created is stored as 0; the steps that need it then do
        // nothing.
        const RenderTexture* made = CreateProbeTexture(probe, ProbeTexturesUseMipmaps());
        texture = made != nullptr ? made->GetInstanceID() : 0;
    }
    data->ownsTextures = true;
    data->free = false;
    m_RenderDataCache.push_back(data);
    return data;
}

// Hands the entry back without destroying its textures, so the next probe with the same settings
// can use them. Calling it for a probe that holds none is harmless.
void ReflectionProbes::FreeRenderData(ReflectionProbe& probe)
{
    if (probe.m_RenderData != nullptr)
        probe.m_RenderData->free = true;
    probe.m_RenderData = nullptr;
}

void ReflectionProbes::ReleaseRenderData(bool destroyTextures)
{
    // The probes' pointers are cleared before the entries are deleted, or they would point to
    // freed memory. Probes missing from this list gave up their entry in RemoveProbe.
    for (ReflectionProbe* probe : m_Probes)
        probe->m_RenderData = nullptr;
    for (ReflectionProbeRenderData* data : m_RenderDataCache)
    {
        if (destroyTextures && data->ownsTextures)
            for (int32_t texture : data->textures)
                if (Object* object = texture != 0 ? Object::IDToPointer(texture) : nullptr)
                    DestroyObject(object);
        delete data;
    }
    m_RenderDataCache.clear();
}

ReflectionProbes* GetReflectionProbesPtr()
{
    return s_Probes;
}

// Rebuilds at once because the default is copied into the culling data's slots. An ID of 0 selects
// the black cube.
void ReflectionProbes::SetDefaultReflection(int32_t cubemapID, float intensity)
{
    m_DefaultReflectionID = cubemapID;
    m_DefaultReflectionIntensity = intensity;
    RebuildCullingData();
}

void ReflectionProbes::AddProbe(ReflectionProbe& probe)
{
    // Guards against a second entry for the same probe, which would appear twice among a node's
    // candidates.
    if (!IsEnabled(probe))
        m_Probes.push_back(&probe);
}

// Removes each trace of the probe from the manager, which keeps plain pointers and would otherwise
// use it after it is gone.
void ReflectionProbes::RemoveProbe(ReflectionProbe& probe)
{
    m_Probes.erase(std::remove(m_Probes.begin(), m_Probes.end(), &probe), m_Probes.end());
    // Steps of a probe that left must not run on it.
    m_Queued.erase(std::remove_if(m_Queued.begin(), m_Queued.end(),
                                  [&](const ReflectionProbeUpdateStep& s) { return s.probe == &probe; }),
                   m_Queued.end());
    m_Immediate.erase(std::remove_if(m_Immediate.begin(), m_Immediate.end(),
                                     [&](const ReflectionProbeUpdateStep& s) { return s.probe == &probe; }),
                      m_Immediate.end());
    FreeRenderData(probe);
    // FindAnchorReflectionProbe tests for -1, so the old index cannot be used for an anchor
    // between now and the next rebuild.
    probe.m_CullingIndex = -1;
}

bool ReflectionProbes::IsEnabled(const ReflectionProbe& probe) const
{
    return std::find(m_Probes.begin(), m_Probes.end(), &probe) != m_Probes.end();
}

// Refreshes one probe's entry in place. RebuildCullingData uses it for each new entry, and
// FinishUpdate to show a new result without waiting for a rebuild. An index of -1 or past the end
// is ignored.
void ReflectionProbes::SetProbeCullingEntry(ReflectionProbe& probe)
{
    const int32_t index = probe.m_CullingIndex;
    if (probe.m_Type == 0 && index >= 0 && (size_t)index < m_CullingData.cubes.size())
    {
        ReflectionProbeCubeEntry& entry = m_CullingData.cubes[(size_t)index];
        m_CullingData.cubeBoxes[(size_t)index] = probe.GetWorldBounds();
        ResolveProbeTexture(probe.GetTexture(), probe.m_Intensity, true, entry.textureID, entry.hdr);
        entry.position = probe.GetWorldPosition();
        entry.boxProjection = probe.m_BoxProjection ? 1.0f : 0.0f;
        entry.importance = probe.m_Importance;
    }
    else if (probe.m_Type == 1 && index >= 0 && (size_t)index < m_CullingData.cards.size())
    {
        const Transform* transform = TransformOf(probe);
        ReflectionProbeCardEntry& entry = m_CullingData.cards[(size_t)index];
        if (transform != nullptr)
        {
            const Matrix4x4f m = transform->GetLocalToWorldMatrix();
            const Vector3f scale = transform->GetLocalScale();
            m_CullingData.cardFrames[(size_t)index] = {transform->GetPosition(), m.GetAxisZ()};
            // Takes the local scale out of the matrix axes: for a card without a parent and with x
            // scale 4, the axis has length 4 and comes out with length 1. The lower bound avoids
            // dividing by zero.
            entry.axisX = m.GetAxisX() / std::max(scale.x, 0.01f);
            entry.axisY = m.GetAxisY() / std::max(scale.y, 0.01f);
        }
        ResolveProbeTexture(probe.GetTexture(), probe.m_Intensity, false, entry.textureID, entry.hdr);
    }
}

void ReflectionProbes::RebuildCullingData()
{
    ReflectionProbeCullingData& data = m_CullingData;
    data.cubeBoxes.clear();
    data.cubes.clear();
    data.cardFrames.clear();
    data.cards.clear();
    data.cubeBoxes.reserve(m_Probes.size());
    data.cubes.reserve(m_Probes.size());
    ReflectionProbeSlot slot;
    const float inf = std::numeric_limits<float>::infinity();
    // The default reflection has no limits, so its box reaches to infinity in each direction.
    slot.boxExtents = Vector3f(inf, inf, inf);
    const int32_t defaultTexture =
        m_DefaultReflectionID != 0 ? m_DefaultReflectionID : LookUpEngineTexture("TorvoBlackCube");
    ResolveProbeTexture(defaultTexture, m_DefaultReflectionIntensity, true, slot.textureID, slot.hdr);
    // Both slots hold the default, so any blend value between them gives the same reflection.
    data.defaults.slots[0] = data.defaults.slots[1] = slot;
    data.defaults.blend = 0.0f;
    for (ReflectionProbe* probe : m_Probes)
    {
        // Probes of a type other than cube or card keep this -1 and get no entry.
        probe->m_CullingIndex = -1;
        if (probe->m_Type == 0)
        {
            // The index is taken before the arrays grow, so it names the new element. Cubes and
            // cards count separately: a cube, a card and another cube get 0, 0 and 1.
            probe->m_CullingIndex = (int32_t)data.cubes.size();
            data.cubeBoxes.emplace_back();
            data.cubes.emplace_back();
        }
        else if (probe->m_Type == 1)
        {
            probe->m_CullingIndex = (int32_t)data.cards.size();
            data.cardFrames.emplace_back();
            data.cards.emplace_back();
        }
        else
            continue;
        SetProbeCullingEntry(*probe);
    }
}

// Starts an update and returns its render ID. Mode 2 asks for the whole update in one go, mode 1
// queues a step per face, and other values queue one step for all six faces; the queued kinds end
// with two convolution steps. One queued step runs per pass, so an update alone in the queue takes
// 8 passes with mode 1 and 3 otherwise.
int32_t ReflectionProbes::RenderProbe(ReflectionProbe& probe, int32_t timeSlicingMode, int32_t targetTexture,
                                      bool force)
{
    if (!IsEnabled(probe))
        ReportLogEntry("Attempting to update a disabled Reflection Probe. Action will be ignored.", __LINE__,
                       kLogModeWarning, probe.GetInstanceID());
    // A request made while one is pending joins it and gets the same ID, so asking every frame
    // does not restart the work.
    if (probe.m_UpdatePending && !force)
        return probe.m_RenderID;
    probe.m_UpdatePending = false;
    // A forced request starts over: the entry of the update it replaces goes back to the cache.
    FreeRenderData(probe);
    probe.m_TargetTexture = targetTexture;
    const size_t queuedBefore = m_Queued.size();
    if (timeSlicingMode == 2)
        MarkForImmediateUpdate(probe);
    else
    {
        // The masks run 1, 2, 4, 8, 16 and 32, one bit per cube face, and add up to the 63 used
        // for all six.
        if (timeSlicingMode == 1)
            for (int32_t face = 0; face < 6; ++face)
                QueueUpdateStep(0, probe, 1 << face);
        else
            QueueUpdateStep(0, probe, 63);
        QueueUpdateStep(1, probe, 63);
        QueueUpdateStep(2, probe, 63);
        // Pending only when steps were queued: a disabled probe's steps are dropped, and a pending flag
        // without them would hand out this render ID forever.
        probe.m_UpdatePending = m_Queued.size() > queuedBefore;
    }
    probe.m_RenderID = CurrentFrame();
    return probe.m_RenderID;
}

void ReflectionProbes::MarkForImmediateUpdate(ReflectionProbe& probe)
{
    probe.m_ImmediateUpdate = true;
    // The step is queued only for an enabled probe in realtime mode; the flag above is set in any
    // case.
    if (probe.m_Mode == 1 && IsEnabled(probe))
        QueueUpdateStep(3, probe, 63);
}

// Kinds 0 to 2 wait in a first-in, first-out queue, which keeps capture, convolution and finish in
// order. Kind 3 is a whole update and goes to its own list, at most once per probe.
void ReflectionProbes::QueueUpdateStep(int32_t kind, ReflectionProbe& probe, int32_t faceMask)
{
    if (!IsEnabled(probe))
        return;
    if (kind != 3)
    {
        m_Queued.push_back({&probe, kind, faceMask});
        return;
    }
    for (const ReflectionProbeUpdateStep& step : m_Immediate)
        if (step.probe == &probe && step.kind == 3)
            return;
    m_Immediate.push_back({&probe, kind, faceMask});
    probe.m_UpdatePending = true;
}

// Missing settings count as one bounce. In that case the cube entries are set to black for the
// capture, so probes seen in it add no reflections of their own.
void ReflectionProbes::RenderFaces(ReflectionProbe& probe, int32_t faceMask)
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    const bool oneBounce = settings == nullptr || settings->GetReflectionBounces() <= 1;
    // With one bounce the probes do not see each other's results.
    if (oneBounce)
        for (ReflectionProbeCubeEntry& entry : m_CullingData.cubes)
            ResolveProbeTexture(LookUpEngineTexture("TorvoBlackCube"), 1.0f, true, entry.textureID,
                                entry.hdr);
    // Stays above zero while the capture runs, whether by the hook or the built-in code.
    ++s_RenderingFaces;
    if (s_StepHooks.renderFaces != nullptr)
        s_StepHooks.renderFaces(probe, faceMask);
    else
        RenderProbeFaces(probe, faceMask);
    --s_RenderingFaces;
    // Brings back the real textures that were replaced by black above.
    if (oneBounce)
        RebuildCullingData();
}

void ReflectionProbes::Convolve(ReflectionProbe& probe, bool resolve)
{
    if (s_StepHooks.convolve != nullptr)
        s_StepHooks.convolve(probe);
    else
        ConvolveProbe(probe, resolve);
}

// The camera is remembered by instance ID, not by pointer, so one that has been destroyed is
// noticed and made again.
Camera* ReflectionProbes::GetCamera()
{
    if (Camera* camera = dynamic_instanceID_cast<Camera>(Object::IDToPointer(m_CameraID)))
        return camera;
    const char* const names[] = {"Transform", "Camera", nullptr};
    GameObject* gameObject =
        CreateGameObjectWithHideFlags("Reflection Probes Camera", true, kProbeHideFlags, names);
    Camera* camera = gameObject != nullptr ? gameObject->QueryComponent<Camera>() : nullptr;
    if (camera == nullptr)
        return nullptr;
    // Disabled so that it does not render as an ordinary camera; the probe captures call it
    // directly.
    camera->SetEnabled(false);
    m_CameraID = camera->GetInstanceID();
    return camera;
}

// The copy needs the capture texture, so it runs before the render data is freed, and the culling
// entry is refreshed after the copy so that it picks up the new texture.
void ReflectionProbes::FinishUpdate(ReflectionProbe& probe)
{
    if (s_StepHooks.finish != nullptr)
        s_StepHooks.finish(probe);
    else
        CopyToProbeTexture(probe);
    // Counts as an update of the probe only when the result went to its own texture.
    if (probe.m_TargetTexture == 0)
        probe.m_LastUpdateFrame = CurrentFrame();
    probe.m_UpdatePending = false;
    SetProbeCullingEntry(probe);
    probe.m_ImmediateUpdate = false;
    FreeRenderData(probe);
}

void ReflectionProbes::ExecuteUpdateStep(const ReflectionProbeUpdateStep& step)
{
    ReflectionProbe& probe = *step.probe;
    // The first step of an update fetches the entry, and later steps find the same one until
    // FinishUpdate returns it.
    if (probe.m_RenderData == nullptr)
        probe.m_RenderData = GetRenderData(probe);
    const RenderSettings* settings = GetRenderSettingsPtr();
    switch (step.kind)
    {
    case 0:
        RenderFaces(probe, step.faceMask);
        break;
    case 1:
        Convolve(probe, false);
        break;
    case 2:
        Convolve(probe, true);
        FinishUpdate(probe);
        break;
    case 3:
        // Runs a full update per bounce. With more than one bounce the next capture sees the
        // result of the one before, because FinishUpdate has already put it into the culling
        // entry.
        for (int32_t bounce = 0; bounce < (settings != nullptr ? settings->GetReflectionBounces() : 1);
             ++bounce)
        {
            // Each bounce's finish gives the entry back.
            if (probe.m_RenderData == nullptr)
                probe.m_RenderData = GetRenderData(probe);
            RenderFaces(probe, 63);
            Convolve(probe, false);
            Convolve(probe, true);
            FinishUpdate(probe);
        }
        break;
    default:
        break;
    }
}

bool ReflectionProbes::ProcessUpdateSteps()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    m_RealtimeProbesQuality = quality != nullptr && quality->GetCurrent().realtimeReflectionProbes ? 1 : 0;
    // With realtime probes switched off in the quality level, waiting steps stay queued and
    // continue once it is switched on.
    if (m_RealtimeProbesQuality == 0)
        return false;
    bool finished = false;
    // The list is moved out before it is run, because a step may queue new immediate work, and
    // growing the vector in the middle of the loop would invalidate it. The clear that follows
    // leaves the moved-from vector in a known state.
    const std::vector<ReflectionProbeUpdateStep> immediate = std::move(m_Immediate);
    m_Immediate.clear();
    for (const ReflectionProbeUpdateStep& step : immediate)
    {
        ExecuteUpdateStep(step);
        finished |= step.kind == 2;
    }
    if (!m_Queued.empty())
    {
        // Copied and popped before it runs, since a reference to the front would be lost at the
        // pop. Running one per call spreads the cost of an update over several frames.
        const ReflectionProbeUpdateStep step = m_Queued.front();
        m_Queued.pop_front();
        ExecuteUpdateStep(step);
        finished |= step.kind == 2;
    }
    return finished;
}

bool ReflectionProbes::Update()
{
    // Probes in realtime mode with refresh mode 1 are requested again at each update; the request
    // is not forced, so one still in progress carries on. The loop runs over a copy of the list.
    for (ReflectionProbe* probe : std::vector<ReflectionProbe*>(m_Probes))
        if (probe->m_RefreshMode == 1 && probe->m_Mode == 1)
            RenderProbe(*probe, probe->m_TimeSlicingMode, 0, false);
    // Rebuilt before the steps run, so that captures use the probes' present positions, boxes and
    // textures.
    RebuildCullingData();
    return ProcessUpdateSteps();
}

void RegisterReflectionProbeClassCallbacks()
{
    RegisterClassCallbacks(ReflectionProbe::kClassID, &ReflectionProbe::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
}
