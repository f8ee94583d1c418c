#pragma once
// Reflection probes: the component (a cube or a card that holds a reflection texture, baked, custom or
// rendered at run time) and the global manager of the enabled ones. Every frame the manager rebuilds the
// compact culling data the cameras copy; per render node it picks and blends up to two probes whose boxes
// overlap the node's bounds; realtime probes are updated by steps (render faces, convolve, finish) run at
// once or one per frame (three or eight frames).
#include <cstdint>
#include <deque>
#include <vector>

#include "engine/core/math/AABB.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/math/Vector4.h"
#include "engine/objects/Behaviour.h"

class Camera;
class Scene;
struct RenderNode;
struct ReflectionProbeRenderData;

class ReflectionProbe : public Behaviour
{
    TORVO_DECLARE_CLASS(ReflectionProbe, Behaviour, 215)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr int32_t kMinResolution = 16;
    static constexpr int32_t kMaxResolution = 2048;

    ReflectionProbe(MemoryLabel label, CreationRegistration mode);
    ~ReflectionProbe() override {}

    void AddToManager() override;
    void RemoveFromManager() override;
    void Reset() override;
    void CleanupBeforeDestroy() override;

    // The texture of the probe's mode (0 baked, 1 the realtime result or the black cube, 2 custom).
    int32_t GetTexture() const;
    // Centre and extents of the probe's box in the world.
    AABB GetWorldBounds() const;
    Vector3f GetWorldPosition() const;

    int32_t m_Type = 0;        // 0 cube, 1 card
    int32_t m_Mode = 0;        // 0 baked, 1 realtime, 2 custom
    int32_t m_RefreshMode = 0; // 1: every frame (realtime probes)
    int32_t m_TimeSlicingMode = 0;
    int32_t m_Resolution = 128;
    int32_t m_Importance = 1;
    Vector3f m_BoxSize{10, 10, 10};
    Vector3f m_BoxOffset{0, 0, 0};
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    float m_ShadowDistance = 100.0f;
    int32_t m_ClearFlags = 1;
    uint32_t m_CullingMask = 0xFFFFFFFFu;
    ColorRGBAf m_BackgroundColor{0.192f, 0.302f, 0.475f, 0.0f};
    int32_t m_BakedTexture = 0;
    int32_t m_CustomTexture = 0;
    float m_Intensity = 1.0f;
    bool m_HDR = true;
    bool m_BoxProjection = false;
    bool m_OcclusionCulling = true;

    // Run-time state the manager keeps.
    bool m_UpdatePending = false;
    int32_t m_LastUpdateFrame = -1;
    int32_t m_RenderID = -1;
    int32_t m_CullingIndex = -1;
    bool m_ImmediateUpdate = false;
    int32_t m_RealtimeTexture = 0;
    bool m_RealtimeTextureHoldsResult = false;
    int32_t m_TargetTexture = 0;
    // The manager's cache entry this probe's running update draws into (null between updates).
    ReflectionProbeRenderData* m_RenderData = nullptr;
};

// One entry of the manager's cache of update textures: the capture (its mips take the convolution's
// result) and the convolution's second texture, made for one key (format, type, resolution, HDR, colour
// space) and reused by every later update of any probe of that key.
struct ReflectionProbeRenderData
{
    uint64_t key[2] = {0, 0};
    // No update uses the entry.
    bool free = true;
    // RenderTexture instance IDs: the render target, then the convolution target.
    int32_t textures[2] = {0, 0};
    bool ownsTextures = true;
};

// One probe as a node binds it.
struct ReflectionProbeSlot
{
    Vector3f boxCenter{0, 0, 0};
    Vector3f boxExtents{0, 0, 0};
    int32_t textureID = 0;
    Vector4f hdr{1, 1, 0, 0};
    Vector3f position{0, 0, 0};
    float boxProjection = 0.0f;
};

struct ReflectionProbeBlend
{
    ReflectionProbeSlot slots[2];
    // The weight of slot 0.
    float blend = 0.0f;
};

struct ReflectionProbeCubeEntry
{
    int32_t textureID = 0;
    Vector4f hdr{1, 1, 0, 0};
    Vector3f position{0, 0, 0};
    float boxProjection = 0.0f;
    int32_t importance = 0;
};

struct ReflectionProbeCardEntry
{
    Vector3f axisX{1, 0, 0};
    Vector3f axisY{0, 1, 0};
    int32_t textureID = 0;
    Vector4f hdr{1, 1, 0, 0};
};

struct ReflectionProbeCullingData
{
    std::vector<AABB> cubeBoxes;
    std::vector<ReflectionProbeCubeEntry> cubes;
    // World position and z axis of each card.
    std::vector<std::pair<Vector3f, Vector3f>> cardFrames;
    std::vector<ReflectionProbeCardEntry> cards;
    ReflectionProbeBlend defaults;
};

// Copies the four arrays and the default slots into a camera's culling results.
void CopyReflectionProbeCullingData(ReflectionProbeCullingData& destination,
                                    const ReflectionProbeCullingData& source);

// The overlap volume of two boxes (at least 1e-5), or -1 when they do not intersect.
float CalculateProbeOverlap(const AABB& a, const AABB& b);
// The weight of the first of two candidates (the second with importance -1 when there is none).
float CalculateProbeBlendFactor(int32_t importanceA, const AABB& boxA, int32_t importanceB, const AABB& boxB,
                                const AABB& nodeBounds, uint32_t usage, float overlapA, float overlapB);
// Up to two probes for a node's reflection bounds; an explicit index (>= 0) names the one probe to use.
ReflectionProbeBlend BlendReflectionProbes(const ReflectionProbeCullingData& data, const AABB& nodeBounds,
                                           int32_t explicitIndex, int32_t explicitImportance, uint32_t usage);
// A node's probes by its reflection-probe usage (0: the default blend handed in).
void GetNodeReflectionProbes(const ReflectionProbeCullingData& data, const RenderNode& node,
                             const ReflectionProbeBlend& defaultBlend, ReflectionProbeBlend& out);
// A renderer's reflection bounds and explicit probe from its anchor (null: none): the anchor's own cube
// probe when it is in this frame's data, else the renderer's bounds moved to the anchor (index -1).
class Transform;
void FindAnchorReflectionProbe(const Transform* anchor, const AABB& worldBounds, AABB& bounds,
                               int32_t& probeIndex, int32_t& importance);
// The resolution a probe texture is made with (16..2048), warning when the probe's is outside.
int32_t ClampProbeResolution(const ReflectionProbe& probe);

// One queued piece of a probe update.
struct ReflectionProbeUpdateStep
{
    ReflectionProbe* probe = nullptr;
    int32_t kind = 0; // 0 render faces, 1 convolve, 2 finish, 3 everything at once
    int32_t faceMask = 63;
};

// Stand-ins for the capture and the texture work of a step (tests count the steps with them); without
// them the hidden camera renders the faces into the probe's cube, the convolution blurs its mips and the
// finish copies it into the probe's texture.
struct ReflectionProbeStepHooks
{
    void (*renderFaces)(ReflectionProbe& probe, int32_t faceMask) = nullptr;
    void (*convolve)(ReflectionProbe& probe) = nullptr;
    void (*finish)(ReflectionProbe& probe) = nullptr;
};
void SetReflectionProbeStepHooks(const ReflectionProbeStepHooks& hooks);

class ReflectionProbes
{
public:
    static void Create();
    static void Destroy();

    // The default reflection cubemap (instance ID, 0 for the built-in one) and its intensity.
    void SetDefaultReflection(int32_t cubemapID, float intensity);
    int32_t GetDefaultReflectionID() const { return m_DefaultReflectionID; }
    float GetDefaultReflectionIntensity() const { return m_DefaultReflectionIntensity; }

    void AddProbe(ReflectionProbe& probe);
    void RemoveProbe(ReflectionProbe& probe);
    bool IsEnabled(const ReflectionProbe& probe) const;
    const std::vector<ReflectionProbe*>& GetProbes() const { return m_Probes; }

    // Per frame: queue the every-frame probes, rebuild the culling data, run the due steps; true when a
    // probe update finished in this call.
    bool Update();
    void RebuildCullingData();
    const ReflectionProbeCullingData& GetCullingData() const { return m_CullingData; }

    // Requests an update (time-slicing mode 0 all faces in one step, 1 one face per step, 2 at once);
    // answers the render ID (the frame of the request), the pending one when an update is pending and
    // `force` is not set.
    int32_t RenderProbe(ReflectionProbe& probe, int32_t timeSlicingMode, int32_t targetTexture, bool force);
    void MarkForImmediateUpdate(ReflectionProbe& probe);
    void QueueUpdateStep(int32_t kind, ReflectionProbe& probe, int32_t faceMask);
    bool ProcessUpdateSteps();
    size_t GetQueuedStepCount() const { return m_Queued.size(); }
    size_t GetImmediateStepCount() const { return m_Immediate.size(); }
    // The hidden capture camera, made on first need.
    Camera* GetCamera();

    // The render data of the probe's update: a free cache entry of the probe's key, else a new entry with
    // two new textures, appended to the cache; marked in use.
    ReflectionProbeRenderData* GetRenderData(ReflectionProbe& probe);
    // Empties the cache; the textures the entries own are destroyed when asked (on a change of the active
    // scene), else left to their owner. Probes in an update lose their entry and take a new one.
    void ReleaseRenderData(bool destroyTextures);
    const std::vector<ReflectionProbeRenderData*>& GetRenderDataCache() const { return m_RenderDataCache; }
    static void OnActiveSceneChanged(Scene* previous, Scene* next);
    // Whether a probe's faces are being rendered at this moment (the sky then draws without the sun).
    static bool IsRenderingFaces() { return s_RenderingFaces > 0; }

private:
    static inline int32_t s_RenderingFaces = 0;
    void RenderFaces(ReflectionProbe& probe, int32_t faceMask);
    void Convolve(ReflectionProbe& probe, bool resolve);
    void ExecuteUpdateStep(const ReflectionProbeUpdateStep& step);
    void FinishUpdate(ReflectionProbe& probe);
    void SetProbeCullingEntry(ReflectionProbe& probe);
    // Marks the probe's entry free and drops the probe's reference to it.
    void FreeRenderData(ReflectionProbe& probe);

    int32_t m_DefaultReflectionID = 0;
    float m_DefaultReflectionIntensity = 1.0f;
    std::vector<ReflectionProbe*> m_Probes;
    int32_t m_CameraID = 0;
    int32_t m_RealtimeProbesQuality = -1;
    std::vector<ReflectionProbeUpdateStep> m_Immediate;
    std::deque<ReflectionProbeUpdateStep> m_Queued;
    ReflectionProbeCullingData m_CullingData;
    std::vector<ReflectionProbeRenderData*> m_RenderDataCache;
};
ReflectionProbes* GetReflectionProbesPtr();

void RegisterReflectionProbeClassCallbacks();
