#pragma once
// ParticleSystemRenderer (class 199): draws the ParticleSystem of its game object. It holds the drawing
// settings, takes part in the renderer scene with the particles' bounds, has the particles turned into
// vertices by geometry jobs before each camera renders (ParticleGeometry.h) and draws the ranges those jobs
// wrote. The vertices of one preparation share one chunk of the device's dynamic vertex buffer; a camera
// whose matrices and culling mask equal those of the last preparation reuses them.
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/gfx/GfxDeviceTypes.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/Renderer.h"
#include "engine/objects/PPtr.h"
#include "engine/particles/rendering/MeshParticles.h"

#include <cstdint>

class Camera;
struct MessageData;

enum ParticleRenderMode : uint16_t
{
    kParticleRenderBillboard = 0,
    kParticleRenderStretch = 1,
    kParticleRenderHorizontalBillboard = 2,
    kParticleRenderVerticalBillboard = 3,
    kParticleRenderMesh = 4,
};

enum ParticleRenderAlignment : int32_t
{
    kParticleAlignView = 0,
    kParticleAlignWorld = 1,
    kParticleAlignLocal = 2,
};

// The drawing settings as the geometry job reads them (a copy taken at preparation).
struct ParticleRendererSettings
{
    uint16_t renderMode = kParticleRenderBillboard;
    uint16_t sortMode = 0;
    float minParticleSize = 0.0f;
    float maxParticleSize = 0.5f;
    float cameraVelocityScale = 0.0f;
    float velocityScale = 0.0f;
    float lengthScale = 2.0f;
    float sortingFudge = 0.0f;
    float normalDirection = 1.0f;
    int32_t renderAlignment = kParticleAlignView;
    Vector3f pivot{0.0f, 0.0f, 0.0f};
    float largestMeshExtent = 0.0f;
};

// Particles per billboard run: the shared quad index list covers this many quads.
constexpr uint32_t kParticleQuadsPerRun = 16384;
// Bytes per billboard vertex and per particle (four vertices).
constexpr uint32_t kParticleVertexStride = 52;
constexpr uint32_t kParticleBytesPerParticle = 4 * kParticleVertexStride;

// What a render node of a particle renderer hands to its draw: the geometry of the last preparation.
struct ParticleRenderNodeData
{
    Matrix4x4f cameraToWorld;
    DynamicVBOChunk chunk;
    uint32_t vertexByteOffset = 0;
    uint32_t indexByteOffset = 0;
    uint32_t particleCount = 0;
    Matrix4x4f particleToWorld;
    Matrix4x4f worldToView;
    Matrix4x4f worldToClip;
    uint32_t cullingMask = 0;
    uint16_t renderMode = 0;
    MeshParticleBatchInfo batch;
};

class ParticleSystemRenderer : public Renderer
{
    TORVO_DECLARE_CLASS(ParticleSystemRenderer, Renderer, 199)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    ParticleSystemRenderer(MemoryLabel label, CreationRegistration mode);
    ~ParticleSystemRenderer() override;

    void AfterLoad(int32_t awakeMode) override;
    // Leaves the user lists of its meshes.
    void CleanupBeforeDestroy() override;
    // Minimum size at least 0 (NaN: 0), maximum size at least the minimum, normal direction in [0, 1].
    void CheckConsistency() override;
    void Reset() override;
    // The settings' defaults, pivot and meshes cleared, no bounds.
    void SetDefaults();
    // Renderable exactly while the game object has a ParticleSystem.
    void UpdateSceneRegistration() override;
    int32_t AddAsRenderNode(RenderNode* nodes, const RenderNodeArguments& arguments) override;
    // The visibility calls also tell the game object's ParticleSystem, which suspends its updates while
    // unseen and catches up when seen again.
    void BecameVisible() override;
    void BecameInvisible() override;

    // The particle system's bounds after its update, centre and extents in world space.
    void SetWorldBounds(const float center[3], const float extents[3]);
    AABB GetWorldBounds() const { return m_WorldBounds; }
    // The world bounds in the transform's local space (the box of the eight transformed corners).
    AABB GetLocalBounds() const;
    float GetSortingFudge() const { return m_Settings.sortingFudge; }

    const ParticleRendererSettings& GetSettings() const { return m_Settings; }
    ParticleRendererSettings& GetSettings() { return m_Settings; }
    void SetRenderMode(uint16_t mode) { m_Settings.renderMode = mode; }
    void SetSortMode(uint16_t mode) { m_Settings.sortMode = mode; }
    PPtr<Mesh> GetMesh(int32_t slot) const { return m_Meshes[slot]; }
    // Mesh slot 0 to 3 draws the mesh of this instance ID in mesh mode.
    void SetMesh(int32_t slot, int32_t meshInstanceID);
    // Resolves the four slots: the usable meshes (one sub-mesh each) to the front in slot order, strip meshes
    // converted to triangle lists, this renderer in each used mesh's user list, the largest bounds extent.
    void UpdateCachedMeshes();
    Mesh* GetResolvedMesh(int32_t index) const { return m_ResolvedMeshes[index]; }
    // "OnDidModifyMeshDelete": the mesh leaves the resolved list until the next load.
    void OnMeshDestroyed(MessageData& data);

    // The render-preparation callback of renderer type 7: builds the geometry of the visible particle
    // renderers whose cached vertices do not fit this camera, in one chunk.
    static void PrepareGeometry(BaseRenderer* const* renderers, int32_t count, Camera* camera,
                                const Matrix4x4f& worldToView);
    // The multi-node draw: every billboard run of the nodes, one draw per chunk.
    static void DrawNodes(const RenderNode* const* nodes, int32_t count, const ShaderChannelsRecord& channels);

    // The geometry cache of the last preparation.
    struct GeometryCache
    {
        DynamicVBOChunk chunk;
        uint32_t vertexByteOffset = 0;
        uint32_t indexByteOffset = 0;
        uint32_t particleCount = 0;
        Matrix4x4f particleToWorld = Matrix4x4f(Matrix4x4f::kIdentity);
        Matrix4x4f worldToView = Matrix4x4f(Matrix4x4f::kIdentity);
        Matrix4x4f worldToClip = Matrix4x4f(Matrix4x4f::kIdentity);
        uint32_t cullingMask = 0;
        MeshParticleBatchInfo batch;
    };
    const GeometryCache& GetGeometryCache() const { return m_Cache; }
    GeometryCache& GetGeometryCacheForPreparation() { return m_Cache; }
    // Forgets the cached geometry, so the next camera builds it again.
    void InvalidateGeometry() { m_Cache.chunk = DynamicVBOChunk(); }

protected:
    void UpdateTransformInfo() override;

private:
    ParticleRendererSettings m_Settings;
    PPtr<Mesh> m_Meshes[4];
    AABB m_WorldBounds{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    GeometryCache m_Cache;
    Mesh* m_ResolvedMeshes[kMeshParticleMaxMeshes] = {};
    MeshUserNode m_MeshNodes[kMeshParticleMaxMeshes];
    dynamic_array<uint16_t> m_StripIndices[kMeshParticleMaxMeshes];
};

// One draw of billboard runs: the chunk they live in and its share of the range list.
struct ParticleChunkDraw
{
    DynamicVBOChunk chunk;
    uint32_t firstRange = 0;
    uint32_t rangeCount = 0;
    uint32_t vertexCount = 0;
};

// The billboard runs of the nodes (at most 16,384 particles each, offsets in whole vertices), grouped by the
// chunk each node's geometry lives in, so a reused renderer and a regenerated one draw from their own chunks.
void CollectBillboardDraws(const ParticleRenderNodeData* const* nodes, int32_t count, bool nativeQuads,
                           dynamic_array<ParticleChunkDraw>& draws, dynamic_array<DrawRange>& ranges);

// The class registration of class 199 with its render-preparation callback.
void RegisterParticleSystemRendererClass();
