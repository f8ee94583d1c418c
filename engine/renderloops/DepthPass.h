#pragma once
// Depth and replacement passes: a camera's visible nodes drawn a second time with another pass, into
// the camera depth texture (each object's shadow-caster pass) or a replacement render (a sub-shader of a
// replacement shader chosen by a tag). A pass collects (node, material slot) entries with a 64-bit sort
// key, sorts them in a job, splits them into at most one slice per job worker (one per 256 entries at
// most) and hands the slices to the device's asynchronous execution, each with a private copy of the
// pass context. Entries and scene are only read once sorted, so slices share no mutable state.
#include <cstdint>
#include <vector>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/gfx/GfxDeviceTypes.h"
#include "engine/renderloops/RenderLoopContext.h"
#include "engine/shaders/Material.h"

class Shader;
class SharedRendererScene;
struct RenderNode;

struct DepthPassEntry
{
    uint64_t key;
    int32_t nodeIndex;
    int32_t subShaderIndex;
    Shader* shader;
    int32_t materialSlot;
    float lodFade;
};

struct ReplacementPassEntry
{
    uint64_t key;
    int32_t nodeIndex;
    int32_t subShaderIndex;
    Shader* shader;
    int32_t materialSlot;
    float lodFade;
    uint32_t sortingValue;
    uint16_t tieBreak;
};

// What the render path hands a pass: the global shader state and whether render passes split over the
// job workers.
struct RenderPassContext
{
    GlobalShaderState* state = nullptr;
    bool useJobs = false;
};

// One item of a visible list: node, material slot and view depth.
struct VisibleNodeItem
{
    int32_t nodeIndex = 0;
    int32_t materialSlot = 0;
    float viewDepth = 0.0f;
};

// Bits 59-63 sub-shader, 51-58 sort bucket, 41-50 bits 22-31 of the view depth's float, 36-40 bits 1-5
// of the material instance ID, 20-35 mesh sort ID, 16-19 material slot.
uint64_t MakePassSortKey(int32_t subShader, uint32_t sortBucket, float viewDepth, int32_t materialInstanceID,
                         uint32_t meshSortID, int32_t materialSlot);
// The camera's view depth of a point: the third row of the world-to-camera matrix.
float PassViewDepth(const Matrix4x4f& worldToCamera, const Vector3f& point);

// The sub-shader a material draws with for a replacement, or -1 when it is not drawn.
int32_t GetReplacementSubShaderIndex(const ReplacementSettings& settings, Shader* objectShader,
                                     const SharedMaterialData* material);
// The tag ID of a tag string: -1 for an empty one.
int32_t GetReplacementTagID(const char* tag);

// In-place introspective sorts: quicksort with a median pivot, a depth budget cut to three quarters
// each level, insertion sort for ranges of 31 entries or fewer. Depth entries by key; replacement entries
// by sorting value, then key, then the larger tie-break first.
void SortDepthPassEntries(DepthPassEntry* entries, size_t count);
void SortReplacementPassEntries(ReplacementPassEntry* entries, size_t count);
bool DepthPassEntryLess(const DepthPassEntry& a, const DepthPassEntry& b);
bool ReplacementPassEntryLess(const ReplacementPassEntry& a, const ReplacementPassEntry& b);

// min(workers, entries / 256 + 1), at least one.
int32_t CalculatePassSliceCount(int32_t entryCount, int32_t workerCount);
struct PassSlice
{
    int32_t start;
    int32_t count;
};
// entries / sliceCount per slice, the last taking the rest.
std::vector<PassSlice> SplitPassSlices(int32_t entryCount, int32_t sliceCount);
// The worker count of a pass context: the job queue's threads with the job flag, else 1.
int32_t GetPassWorkerCount(const RenderPassContext& context);

class DepthOrReplacementPassScratch : public GfxDeviceAsyncCommand::Arg
{
public:
    GlobalShaderState context;
    int32_t start = 0;
    int32_t count = 0;
    // Draws the slice made (the per-run field).
    int32_t drawnCount = 0;
    void Reset() { drawnCount = 0; }
    void Release() { ThreadSharedObject::Release(kMemTempJobAlloc); }
};

class DepthPass : public GfxDeviceAsyncCommand::Arg
{
public:
    explicit DepthPass(SharedRendererScene* scene);
    void Release() { ThreadSharedObject::Release(kMemTempJobAlloc); }

    // Collects every node of the scene (nodes that only cast shadows are skipped) or the visible items.
    void Collect(const ReplacementSettings& settings, const Matrix4x4f& worldToCamera);
    void CollectList(const VisibleNodeItem* items, size_t count, const ReplacementSettings& settings,
                     const Matrix4x4f& worldToCamera);
    // Sorts in a job and submits the slices; the pass's own reference is dropped by the caller.
    void SortAndSubmit(const RenderPassContext& context);

    std::vector<DepthPassEntry> m_Entries;
    SharedRendererScene* m_Scene;
    JobFence m_SortFence;
    Matrix4x4f m_ViewMatrix;
    int32_t m_ShadowProjection = 0;
    bool m_Batching = false;
    ReplacementSettings m_Replacement;

protected:
    ~DepthPass() override;

private:
    void AddCandidate(int32_t nodeIndex, int32_t slot, float viewDepth);
};

class ReplacementPass : public GfxDeviceAsyncCommand::Arg
{
public:
    explicit ReplacementPass(SharedRendererScene* scene);
    void Release() { ThreadSharedObject::Release(kMemTempJobAlloc); }

    void Collect(const ReplacementSettings& settings, const Matrix4x4f& worldToCamera);
    void CollectList(const VisibleNodeItem* items, size_t count, const ReplacementSettings& settings,
                     const Matrix4x4f& worldToCamera);
    void SortAndSubmit(const RenderPassContext& context);

    std::vector<ReplacementPassEntry> m_Entries;
    SharedRendererScene* m_Scene;
    JobFence m_SortFence;
    Matrix4x4f m_ViewMatrix;
    bool m_Batching = false;
    ReplacementSettings m_Replacement;

protected:
    ~ReplacementPass() override;

private:
    void AddCandidate(int32_t nodeIndex, int32_t slot, float viewDepth);
};

// Option bit 0: no batching (depth) or skip depth (the loops' helper).
void RenderDepthPass(SharedRendererScene* scene, const ReplacementSettings& settings, uint32_t options,
                     const RenderPassContext& context, const Matrix4x4f& worldToCamera);
void RenderDepthPassList(const VisibleNodeItem* items, size_t count, SharedRendererScene* scene,
                         const ReplacementSettings& settings, uint32_t options, const RenderPassContext& context,
                         const Matrix4x4f& worldToCamera);
void RenderReplacementPass(SharedRendererScene* scene, Shader* replacementShader, const char* tag,
                           const RenderPassContext& context, const Matrix4x4f& worldToCamera);
void RenderReplacementPassList(const VisibleNodeItem* items, size_t count, SharedRendererScene* scene,
                               Shader* replacementShader, const char* tag, const RenderPassContext& context,
                               const Matrix4x4f& worldToCamera);

// The depth pass the render loops add after their own draws: the visible list into the camera's depth
// texture (with its own surfaces when `colorTarget`, else its colour surface over the depth of the
// camera's target) when the camera asks for depth and option bit 0 is clear, and into the depth-normals
// texture with the built-in depth-normals shader and the tag "RenderType" when the camera asks for
// depth-normals. After each, the camera is set up again with flags 4, or 36 with `otherSetup`. Nothing
// without a camera or with an empty list. Answers the number of passes run (0 to 2).
int32_t RenderDepthTexturesForLoop(RenderLoopContext& context, RenderTexture* depthTexture,
                                   RenderTexture* depthNormalsTexture, const RenderObjectEntry* visible,
                                   size_t visibleCount, bool colorTarget, uint32_t options, bool otherSetup,
                                   const RenderPassContext& passContext);
// The built-in depth-normals shader of the graphics settings, or null.
Shader* GetDepthNormalsShader();

// Hands a saved boolean render state (the device's wireframe switch) back to the device when the scope
// ends.
class DeviceFlagScope
{
public:
    explicit DeviceFlagScope(bool savedFlag) : m_Saved(savedFlag) {}
    ~DeviceFlagScope();
    DeviceFlagScope(const DeviceFlagScope&) = delete;
    DeviceFlagScope& operator=(const DeviceFlagScope&) = delete;

private:
    bool m_Saved;
};
