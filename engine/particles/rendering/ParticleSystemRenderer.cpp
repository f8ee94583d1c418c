/*
 * Turns the particle stores of visible renderers into vertex chunks and draws those chunks later.
 * PrepareGeometry runs first, on the main thread: it gives each renderer with particles to draw a
 * self-contained job record, lays the jobs out in one chunk for billboards and one for meshes, and
 * notes the place of each in the renderer's cache. The jobs then sort, evaluate the render-time
 * modules, write vertices and free their own records. AddAsRenderNode copies the cache into the
 * render node, and DrawNodes works from that copy alone, so preparation must come before node
 * creation and node creation before drawing. The rest keeps the cached meshes, settings and bounds
 * in step with the component.
 */
#include "engine/particles/rendering/ParticleSystemRenderer.h"

#include "engine/camera/Camera.h"
#include "engine/camera/RenderNode.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshStrips.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/meshes/SharedMeshData.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemManager.h"
#include "engine/particles/ParticleVectorField.h"
#include "engine/particles/rendering/ParticleGeometry.h"
#include "engine/particles/rendering/ParticleSorting.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numeric>

TORVO_IMPLEMENT_CLASS(ParticleSystemRenderer, "ParticleSystemRenderer")

namespace
{
// One renderer's geometry job: everything it reads is its own copy, except the store, which it holds a
// reference on. The shared-index job has no store and writes only its quad indices.
struct ParticleGeometryJob
{
    // Filled in two steps: FillRenderParams on the main thread, then CompleteRenderParams and the
    // uniformRotation test inside the job.
    ParticleRenderParams params;
    ParticleRendererSettings settings;
    ParticleRenderSnapshot snapshot;
    // Null marks the shared-index job. Otherwise the reference is taken in PrepareGeometry and
    // given back in FreeJob.
    ParticleStore* store = nullptr;
    ParticleRenderModules modules;
    uint32_t uvChannelMask = 0;
    bool sheet = false;
    // Used by the shared-index job alone; PrepareGeometry caps it at kParticleQuadsPerRun.
    uint32_t sharedQuads = 0;
    // Mesh mode: the batch (its mesh data references are the job's) and the job's own copies of the strip
    // meshes' triangle lists.
    MeshParticleBatchInfo batch;
    // The renderer's own lists can be rebuilt by UpdateCachedMeshes while the job is still
    // waiting, so the job must not point at them.
    dynamic_array<uint16_t> stripCopies[kMeshParticleMaxMeshes];
};

// The record is built by placement new in a raw aligned block, so it has to end in FreeJob, which
// runs the destructor by hand; a plain delete would not match the allocation.
ParticleGeometryJob* NewJob()
{
    void* block = TORVO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ParticleGeometryJob), 16);
    return new (block) ParticleGeometryJob();
}

// The end of every job, also one that wrote nothing: the store reference goes (the last holder deletes the
// store), then the snapshot and the record.
void FreeJob(ParticleGeometryJob* job)
{
    // Runs for billboard and shared-index jobs too, whose batch is still the default one.
    ReleaseMeshBatch(job->batch);
    if (job->store != nullptr && job->store->RemoveReference() == 0)
        delete job->store;
    job->snapshot.Free();
    // Needed before the block is freed, because the strip copies and other members own memory of
    // their own.
    job->~ParticleGeometryJob();
    TORVO_FREE(kMemTempJobAlloc, job);
}

// Runs one job from start to end and frees its record on each path that has one. The order
// matters: parameters are completed first, the sort permutes the store next, and only then is the
// snapshot filled. The snapshot is indexed by store position, so sorting after the module pass
// would pair colours and sizes with the wrong particles.
void RunGeometryJob(GeometryJobData* data)
{
    auto* job = static_cast<ParticleGeometryJob*>(data->userData);
    if (job == nullptr)
        return;
    if (job->store == nullptr)
    {
        // Without index memory nothing is written, yet the record is still freed below.
        if (data->indexData != nullptr)
            WriteSharedQuadIndices(static_cast<uint16_t*>(data->indexData), job->sharedQuads);
        FreeJob(job);
        return;
    }
    ParticleStore& store = *job->store;
    CompleteRenderParams(job->settings, job->uvChannelMask, job->sheet, job->params);
    const bool meshes = job->settings.renderMode == kParticleRenderMesh;
    // Mesh particles were sorted before their sub-batches were laid out.
    if (job->settings.sortMode != kParticleSortNone && !meshes)
    {
        Matrix4x4f viewToParticle;
        job->params.particleToView.InvertGeneral3D(viewToParticle);
        SortParticles(job->params.particleToView, viewToParticle, store, job->settings.sortMode);
    }
    RenderModulePass(job->modules, store, job->snapshot);
    job->params.uniformRotation = ParticleRotationsUniform(job->modules, store);
    if (meshes)
        WriteMeshParticles(job->params, job->settings, store, job->snapshot, job->batch,
                           static_cast<uint8_t*>(data->vertexData), static_cast<uint16_t*>(data->indexData));
    else if (data->vertexData != nullptr)
        GenerateBillboardVertices(job->params, job->settings, store, job->snapshot,
                                  static_cast<ParticleBillboardVertex*>(data->vertexData));
    // PrepareGeometry keeps no pointer to the record once the job is scheduled, so this is its
    // last use.
    FreeJob(job);
}

// Compares bit patterns instead of values: a NaN element matches its own cached copy, so it does
// not force new geometry on each call, while 0.0 and -0.0 count as different and merely cost a
// rebuild.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::equal(a.GetPtr(), a.GetPtr() + 16, b.GetPtr(),
                      [](float x, float y) { return std::memcmp(&x, &y, sizeof(float)) == 0; });
}

void DrawOneNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const ShaderChannelsRecord& channels, int32_t)
{
    const RenderNode* node = &queue[nodeIndex];
    ParticleSystemRenderer::DrawNodes(&node, 1, channels);
}

// Batch entries hold indices into the queue, so they are resolved to node pointers first; the
// pointer array lives just for this call.
void DrawManyNodes(const RenderNodeQueue& queue, const NodeBatch& batch, const ShaderChannelsRecord& channels)
{
    dynamic_array<const RenderNode*> nodes(kMemTempAlloc);
    nodes.reserve(batch.count);
    for (uint32_t i = 0; i < batch.count; ++i)
        nodes.push_back(&queue[batch.entries[i].nodeIndex]);
    ParticleSystemRenderer::DrawNodes(nodes.data(), int32_t(nodes.size()), channels);
}
} // namespace

ParticleSystemRenderer::ParticleSystemRenderer(MemoryLabel label, CreationRegistration mode)
    : Renderer(label, mode, kRendererParticleSystem)
{
    SetCastShadows(0);
    // Clears the two-bit reflection probe usage field and leaves the other flags as they were.
    SetRendererFlags(GetFlags() & ~(3u << kRendererReflectionProbeUsageShift));
    // Stays off until UpdateSceneRegistration finds a ParticleSystem on the same game object.
    SetRenderable(false);
    // The list nodes are members of this object and carry a pointer back to it, so they must be
    // unlinked before it goes away.
    for (MeshUserNode& node : m_MeshNodes)
        node.object = this;
}

ParticleSystemRenderer::~ParticleSystemRenderer()
{
    for (MeshUserNode& node : m_MeshNodes)
        node.Unlink();
}

void ParticleSystemRenderer::CleanupBeforeDestroy()
{
    for (MeshUserNode& node : m_MeshNodes)
        node.Unlink();
    Renderer::CleanupBeforeDestroy();
}

// A slot outside 0 to kMeshParticleMaxMeshes - 1 is ignored. A valid one rebuilds the whole packed
// mesh list, since changing one slot can shift the meshes after it.
void ParticleSystemRenderer::SetMesh(int32_t slot, int32_t meshInstanceID)
{
    if (slot < 0 || slot >= kMeshParticleMaxMeshes)
        return;
    m_Meshes[slot].SetInstanceID(meshInstanceID);
    UpdateCachedMeshes();
}

// Packs the usable meshes to the front: a mesh counts when it resolves and has exactly one
// submesh. With slots (none, A, none, B) the resolved list becomes (A, B, null, null). Resolved
// mesh, strip list and user node all use the packed index i, not the slot j. Since i never exceeds
// j, clearing the entries of an unusable slot j cannot wipe one packed earlier in the same pass.
void ParticleSystemRenderer::UpdateCachedMeshes()
{
    m_Settings.largestMeshExtent = 0.0f;
    for (Mesh*& mesh : m_ResolvedMeshes)
        mesh = nullptr;
    int32_t used = 0;
    for (int32_t j = 0; j < kMeshParticleMaxMeshes; ++j)
    {
        Mesh* mesh = m_Meshes[j];
        if (mesh == nullptr || mesh->GetSubMeshCount() != 1)
        {
            m_MeshNodes[j].Unlink();
            m_StripIndices[j].clear();
            continue;
        }
        const int32_t i = used++;
        m_ResolvedMeshes[i] = mesh;
        m_StripIndices[i].clear();
        const SharedMeshData& data = mesh->GetSharedData();
        const SubMesh& sub = data.m_SubMeshes[0];
        // Strips are expanded to triangle lists here, once per mesh change, so the jobs need not
        // do it. The range must lie inside the index buffer at 2 bytes per index: firstByte 20
        // with 10 indices needs at least 40 bytes. The sum is done in size_t so that large 32-bit
        // values do not wrap where size_t is 64 bits. If the test fails, the list stays empty.
        if (sub.topology == kPrimitiveTriangleStrip && data.HasIndices() &&
            size_t(sub.firstByte) + size_t(sub.indexCount) * 2 <= data.m_IndexBuffer.size())
        {
            const uint16_t* strip = reinterpret_cast<const uint16_t*>(data.GetIndexBytes() + sub.firstByte);
            const int32_t triangles = CountStripTriangles(strip, int32_t(sub.indexCount));
            m_StripIndices[i].resize_uninitialized(size_t(triangles) * 3);
            ConvertStripToTriangles(strip, int32_t(sub.indexCount), m_StripIndices[i].data());
        }
        // Node j can still be linked from an earlier call in which this slot was packed
        // differently.
        if (j != i)
            m_MeshNodes[j].Unlink();
        // A node sits in one user list at a time, so it leaves the old mesh's list before joining
        // the new one.
        m_MeshNodes[i].Unlink();
        mesh->AddObjectUser(m_MeshNodes[i]);
        // Length of the bounds' extent vector, the largest over all packed meshes: extents (3, 4,
        // 0) give 5.
        m_Settings.largestMeshExtent = std::max(m_Settings.largestMeshExtent, Magnitude(mesh->GetBounds().GetExtent()));
    }
}

// Drops each packed entry that points to the dying mesh; several slots may hold the same one. The
// null test keeps empty entries from matching a null message object. The entry becomes a gap, as
// the list is repacked only by UpdateCachedMeshes.
void ParticleSystemRenderer::OnMeshDestroyed(MessageData& data)
{
    Object* mesh = data.GetObject();
    for (int32_t i = 0; i < kMeshParticleMaxMeshes; ++i)
        if (m_ResolvedMeshes[i] != nullptr && m_ResolvedMeshes[i] == mesh)
        {
            m_ResolvedMeshes[i] = nullptr;
            m_MeshNodes[i].Unlink();
        }
    InvalidateGeometry();
}

template <class TransferFunction> void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The names are the keys of the stored fields, so renaming one loses its value in existing
    // data. largestMeshExtent is not stored, because it is derived again from the meshes after
    // loading.
    ParticleRendererSettings& s = m_Settings;
    transfer.Transfer(s.renderMode, "m_RenderMode");
    transfer.Transfer(s.sortMode, "m_SortMode");
    transfer.Transfer(s.minParticleSize, "m_MinParticleSize");
    transfer.Transfer(s.maxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(s.cameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(s.velocityScale, "m_VelocityScale");
    transfer.Transfer(s.lengthScale, "m_LengthScale");
    transfer.Transfer(s.sortingFudge, "m_SortingFudge");
    transfer.Transfer(s.normalDirection, "m_NormalDirection");
    transfer.Transfer(s.renderAlignment, "m_RenderAlignment");
    ParticleVectorField pivot{s.pivot};
    transfer.Transfer(pivot, "m_Pivot");
    transfer.Transfer(m_Meshes[0], "m_Mesh");
    transfer.Transfer(m_Meshes[1], "m_Mesh1");
    transfer.Transfer(m_Meshes[2], "m_Mesh2");
    transfer.Transfer(m_Meshes[3], "m_Mesh3");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(ParticleSystemRenderer)

void ParticleSystemRenderer::AfterLoad(int32_t awakeMode)
{
    Renderer::AfterLoad(awakeMode);
    UpdateCachedMeshes();
    // The reuse test in PrepareGeometry does not compare settings or meshes, so geometry built
    // from the previous ones has to be dropped explicitly.
    InvalidateGeometry();
}

void ParticleSystemRenderer::CheckConsistency()
{
    Renderer::CheckConsistency();
    ParticleRendererSettings& s = m_Settings;
    // Written so that NaN fails the comparison and becomes 0, like any negative value.
    s.minParticleSize = s.minParticleSize > 0.0f ? s.minParticleSize : 0.0f;
    // Depends on the minimum repaired above. A minimum of 0.5 with a maximum of 0.2 gives a
    // maximum of 0.5, and a NaN maximum also takes the minimum.
    s.maxParticleSize = s.minParticleSize < s.maxParticleSize ? s.maxParticleSize : s.minParticleSize;
    s.normalDirection = std::clamp(s.normalDirection, 0.0f, 1.0f);
    // std::clamp passes NaN through, because both of its comparisons are false.
    if (std::isnan(s.normalDirection))
        s.normalDirection = 0.0f;
}

void ParticleSystemRenderer::BecameVisible()
{
    Renderer::BecameVisible();
    if (GameObject* gameObject = GetGameObjectPtr())
        if (ParticleSystem* system = gameObject->QueryComponent<ParticleSystem>())
            system->OnRendererBecameVisible();
}

void ParticleSystemRenderer::BecameInvisible()
{
    Renderer::BecameInvisible();
    if (GameObject* gameObject = GetGameObjectPtr())
        if (ParticleSystem* system = gameObject->QueryComponent<ParticleSystem>())
            system->OnRendererBecameInvisible();
}

void ParticleSystemRenderer::Reset()
{
    Renderer::Reset();
    SetDefaults();
}

void ParticleSystemRenderer::SetDefaults()
{
    m_Settings = ParticleRendererSettings();
    for (PPtr<Mesh>& mesh : m_Meshes)
        mesh = PPtr<Mesh>();
    m_WorldBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    InvalidateGeometry();
}

void ParticleSystemRenderer::UpdateSceneRegistration()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->QueryComponent<ParticleSystem>() != nullptr)
    {
        // Set before the base call, so that registration sees the renderer as renderable.
        SetRenderable(true);
        MarkBoundsDirty();
    }
    Renderer::UpdateSceneRegistration();
}

void ParticleSystemRenderer::SetWorldBounds(const float center[3], const float extents[3])
{
    m_WorldBounds = AABB(Vector3f(center[0], center[1], center[2]), Vector3f(extents[0], extents[1], extents[2]));
    MarkBoundsDirty();
}

// The particle bounds are kept in world space, so the local box is the derived one here. Without a
// transform the world box is returned unchanged.
AABB ParticleSystemRenderer::GetLocalBounds() const
{
    const Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return m_WorldBounds;
    AABB local;
    TransformAABB(m_WorldBounds, transform->GetWorldToLocalMatrix(), local);
    return local;
}

void ParticleSystemRenderer::UpdateTransformInfo()
{
    UpdateWorldMatrixIfTransformDirty();
    if (!IsBoundsDirty())
        return;
    m_Data.m_LocalAABB = GetLocalBounds();
    // Taken directly from the stored box, not transformed back from the local one, so it does not
    // grow through a round trip.
    m_Data.m_WorldAABB = m_WorldBounds;
}

// Adds the particle data to the node made by the base class; a negative index means that no node
// was added. The cache is copied by value, so drawing does not read the renderer again.
int32_t ParticleSystemRenderer::AddAsRenderNode(RenderNode* nodes, const RenderNodeArguments& arguments)
{
    const int32_t index = Renderer::AddAsRenderNode(nodes, arguments);
    if (index < 0)
        return index;
    RenderNode& node = nodes[index];
    if (arguments.pageBlock != nullptr)
    {
        // Built in the page block's memory, which is not freed here. Without a page block no
        // particle data is attached.
        auto* data = new (arguments.pageBlock->Allocate(sizeof(ParticleRenderNodeData))) ParticleRenderNodeData();
        data->cameraToWorld = m_Cache.worldToView;
        m_Cache.worldToView.InvertGeneral3D(data->cameraToWorld);
        data->chunk = m_Cache.chunk;
        data->vertexByteOffset = m_Cache.vertexByteOffset;
        data->indexByteOffset = m_Cache.indexByteOffset;
        data->particleCount = m_Cache.particleCount;
        data->particleToWorld = m_Cache.particleToWorld;
        data->worldToView = m_Cache.worldToView;
        data->worldToClip = m_Cache.worldToClip;
        data->cullingMask = m_Cache.cullingMask;
        data->renderMode = m_Settings.renderMode;
        // This copy holds counts and offsets; its mesh data pointers were cleared in
        // PrepareGeometry.
        data->batch = m_Cache.batch;
        node.nodeData = data;
    }
    node.drawOne = &DrawOneNode;
    node.drawMany = &DrawManyNodes;
    node.nodeFlags = 1;
    return index;
}

namespace
{
// One batch of geometry jobs in one chunk: billboards, or meshes.
struct GeometryBatch
{
    // jobs[i] belongs to renderers[i]. The billboard batch may hold one extra job at the end, the
    // shared index list, which has no renderer.
    dynamic_array<GeometryJobInstruction> jobs{kMemTempAlloc};
    dynamic_array<ParticleSystemRenderer*> renderers{kMemTempAlloc};

    // The jobs' places in the chunk as the device lays them out: each job's vertices rounded up to the least
    // common multiple of all strides, indices one after the other.
    void AssignOffsets()
    {
        // Rounding to the common multiple makes each offset divisible by each stride, so DrawNodes
        // can turn bytes into a first vertex by plain division. With strides 52 and 24 the
        // multiple is 312, and a job of 208 bytes takes 312. A stride of 0 counts as 1, which
        // avoids a later division by zero.
        uint32_t stride = 1;
        for (const GeometryJobInstruction& job : jobs)
            stride = std::lcm(stride, std::max<uint32_t>(1, job.data.vertexStride));
        size_t vertexBytes = 0, indexBytes = 0;
        // Runs over the renderers, not the jobs, so the trailing shared-index job gets no cache
        // entry.
        for (size_t i = 0; i < renderers.size(); ++i)
        {
            ParticleSystemRenderer::GeometryCache& cache = renderers[i]->GetGeometryCacheForPreparation();
            cache.vertexByteOffset = uint32_t(vertexBytes);
            cache.indexByteOffset = uint32_t(indexBytes);
            vertexBytes += (jobs[i].vertexSize + stride - 1) / stride * stride;
            indexBytes += jobs[i].indexSize;
        }
    }

    void Schedule(GfxDevice& device, int32_t topology)
    {
        if (jobs.empty())
            return;
        AssignOffsets();
        DynamicVBOChunk chunk;
        // From a successful call on, the records belong to the jobs, which may already have freed
        // them; userData must not be touched below.
        device.ScheduleDynamicVBOGeometryJobs(&RunGeometryJob, jobs.data(), int32_t(jobs.size()), topology, &chunk);
        if (chunk.chunkId == 0xFFFFFFFFu)
        {
            // The buffer refused the chunk: no job ran, so their records are freed here and nothing is drawn.
            for (GeometryJobInstruction& instruction : jobs)
                FreeJob(static_cast<ParticleGeometryJob*>(instruction.data.userData));
            for (ParticleSystemRenderer* renderer : renderers)
            {
                renderer->InvalidateGeometry();
                renderer->GetGeometryCacheForPreparation().particleCount = 0;
            }
            return;
        }
        // All renderers of the batch share one chunk handle and differ in their byte offsets.
        for (ParticleSystemRenderer* renderer : renderers)
            renderer->GetGeometryCacheForPreparation().chunk = chunk;
        for (const GeometryJobInstruction& instruction : jobs)
            device.EndGeometryJob(instruction.fence);
    }
};
} // namespace

// Makes the geometry of the visible renderers for one camera. Renderers whose cached chunk still
// fits are skipped; the others get a job in the billboard or the mesh batch. Each job record made
// here is freed either by the job itself or by Schedule when the chunk is refused, so no early
// exit may be added between NewJob and the push into a batch.
void ParticleSystemRenderer::PrepareGeometry(BaseRenderer* const* renderers, int32_t count, Camera* camera,
                                             const Matrix4x4f& worldToView)
{
    if (renderers == nullptr || count <= 0 || camera == nullptr || !IsGfxDevice())
        return;
    // No simulation job may run on the stores the geometry jobs read and sort.
    ParticleSystem::SyncJobs(false);
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr)
        return;
    const Matrix4x4f worldToClip = camera->GetWorldToClipMatrix();
    const uint32_t cullingMask = camera->GetCullingMask();
    const float viewWidth = camera->GetFarPlaneWorldWidth();

    GeometryBatch billboards, meshes;
    uint32_t largestCount = 0;
    for (int32_t r = 0; r < count; ++r)
    {
        // The cast relies on this function being registered just for the particle system renderer
        // type.
        auto* renderer = static_cast<ParticleSystemRenderer*>(renderers[r]);
        if (renderer == nullptr)
            continue;
        GeometryCache& cache = renderer->m_Cache;
        // Geometry is reused when its chunk is still valid and was made for the same culling mask
        // and bit-identical matrices. Settings and particles are not part of the test.
        if (vbo->IsHandleValid(cache.chunk) && cache.cullingMask == cullingMask &&
            SameMatrix(cache.worldToView, worldToView) && SameMatrix(cache.worldToClip, worldToClip))
            continue;
        ParticleSystem* system = renderer->GetGameObject().QueryComponent<ParticleSystem>();
        const uint32_t particles = system != nullptr ? uint32_t(system->GetParticleCount()) : 0u;
        // The old handle is cleared before any early continue, so a renderer that ends up with
        // nothing to draw does not keep stale geometry.
        cache.chunk = DynamicVBOChunk();
        cache.particleCount = particles;
        cache.worldToView = worldToView;
        cache.worldToClip = worldToClip;
        cache.cullingMask = cullingMask;
        cache.batch = MeshParticleBatchInfo();
        const ParticleRendererSettings& settings = renderer->m_Settings;
        const bool meshMode = settings.renderMode == kParticleRenderMesh;
        // Testing entry 0 is enough after packing, since UpdateCachedMeshes fills the list from
        // the front.
        const bool meshReady = renderer->m_ResolvedMeshes[0] != nullptr &&
                               renderer->m_ResolvedMeshes[0]->GetVertexCount() > 0;
        if (particles == 0 || (meshMode && !meshReady))
        {
            cache.particleCount = 0;
            continue;
        }

        ParticleGeometryJob* job = NewJob();
        ParticleStore& store = system->GetStore();
        const ParticleSystemModules& m = system->GetModules();
        if (meshMode)
            system->EnsureAxisOfRotation();
        job->sheet = m.uvModule.enabled;
        job->uvChannelMask = uint32_t(m.uvModule.uvChannelMask);
        job->snapshot.Allocate(particles, store.uses3DSize, job->sheet);
        job->store = &store;
        // Keeps the store alive until the job is done, even if the particle system is destroyed
        // first.
        store.AddReference();
        job->modules.color = m.colorModule;
        job->modules.colorBySpeed = m.colorBySpeedModule;
        job->modules.initial = m.initialModule;
        job->modules.rotation = m.rotationModule;
        job->modules.rotationBySpeed = m.rotationBySpeedModule;
        job->modules.size = m.sizeModule;
        job->modules.sizeBySpeed = m.sizeBySpeedModule;
        job->modules.uv = m.uvModule;
        FillRenderParams(settings, *system, *camera, worldToView, viewWidth, job->params);
        job->settings = settings;
        // Mesh vertices stay in the system's space, so DrawNodes needs this matrix as the object
        // matrix.
        cache.particleToWorld = job->params.particleToWorld;

        GeometryJobInstruction instruction;
        instruction.data.userData = job;
        if (meshMode)
        {
            // The sub-batches and the job's writes follow one order: the sort runs here, before the layout.
            if (settings.sortMode != kParticleSortNone)
            {
                // Computed here because CompleteRenderParams runs later, inside the job.
                Matrix4x4f particleToView = worldToView, viewToParticle;
                particleToView *= job->params.particleToWorld;
                particleToView.InvertGeneral3D(viewToParticle);
                SortParticles(particleToView, viewToParticle, store, settings.sortMode);
            }
            for (int32_t k = 0; k < kMeshParticleMaxMeshes; ++k)
                job->stripCopies[k] = renderer->m_StripIndices[k];
            // Receives the job's strip copies, not the renderer's lists, so whatever the batch
            // refers to lives as long as the job.
            SetupMeshBatches(renderer->m_ResolvedMeshes, job->stripCopies, store, renderer->GetInstanceID(),
                             job->batch);
            cache.batch = job->batch;
            // The cached batch keeps the counts for drawing, but its data pointers are nulled: the
            // references belong to the job, and FreeJob releases them while the cache lives on.
            for (MeshParticleEntry& entry : cache.batch.meshes)
                entry = MeshParticleEntry{{entry.uvDimensions[0], entry.uvDimensions[1], entry.uvDimensions[2],
                                           entry.uvDimensions[3]},
                                          entry.indexCount, nullptr, nullptr, entry.vertexCount};
            const uint32_t vertices = uint32_t(job->batch.TotalVertices());
            const uint32_t indices = uint32_t(job->batch.TotalIndices());
            instruction.vertexSize = size_t(vertices) * job->batch.stride;
            instruction.indexSize = size_t(indices) * sizeof(uint16_t);
            instruction.data.vertexStride = job->batch.stride;
            instruction.vertexCount = vertices;
            instruction.indexCount = indices;
            meshes.jobs.push_back(instruction);
            meshes.renderers.push_back(renderer);
            continue;
        }
        // Four vertices per particle and no index size: billboards either draw as native quads or
        // share one index list.
        instruction.vertexSize = size_t(particles) * kParticleBytesPerParticle;
        instruction.data.vertexStride = kParticleVertexStride;
        instruction.vertexCount = 4u * particles;
        billboards.jobs.push_back(instruction);
        billboards.renderers.push_back(renderer);
        largestCount = std::max(largestCount, particles);
    }
    if (billboards.jobs.empty() && meshes.jobs.empty())
        return;

    meshes.Schedule(device, kPrimitiveTriangles);
    const bool nativeQuads = GetGraphicsCaps().hasNativeQuads;
    if (!billboards.jobs.empty() && !nativeQuads)
    {
        ParticleGeometryJob* indexJob = NewJob();
        // One list serves all billboard renderers, so it covers the largest of them, up to one
        // run; bigger systems reuse it run by run. For a largest count of 3 it holds 18 indices,
        // or 36 bytes.
        indexJob->sharedQuads = std::min(largestCount, kParticleQuadsPerRun);
        GeometryJobInstruction instruction;
        instruction.indexSize = size_t(indexJob->sharedQuads) * 6u * sizeof(uint16_t);
        instruction.data.userData = indexJob;
        // A stride of 1 leaves the common multiple in AssignOffsets unchanged.
        instruction.data.vertexStride = 1;
        instruction.indexCount = indexJob->sharedQuads * 6u;
        // Must come after the renderers' jobs, or jobs[i] and renderers[i] would no longer match.
        // As the billboard jobs have no indices, the list starts at index byte 0 of the chunk.
        billboards.jobs.push_back(instruction);
    }
    billboards.Schedule(device, nativeQuads ? kPrimitiveQuads : kPrimitiveTriangles);
    // Inserted after both Schedule calls, so the fence lies behind the jobs of both batches.
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->SetRenderFence(device.InsertCPUFence());
}

// Draws in two passes: each mesh node at once with its own object matrix, then the billboard nodes
// gathered by chunk. Nodes without data, particles or a valid chunk are skipped.
void ParticleSystemRenderer::DrawNodes(const RenderNode* const* nodes, int32_t count,
                                       const ShaderChannelsRecord& channels)
{
    if (nodes == nullptr || count <= 0 || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    const MeshVertexFormat* format = kPositionNormalColorUV0TangentVertexFormat.GetFormat();
    if (vbo == nullptr || format == nullptr)
        return;
    // Mesh particles: their vertices are in the system's space; one range per sub-batch.
    for (int32_t i = 0; i < count; ++i)
    {
        const auto* data = static_cast<const ParticleRenderNodeData*>(nodes[i]->nodeData);
        if (data == nullptr || data->renderMode != kParticleRenderMesh || data->particleCount == 0 ||
            data->batch.subBatchCount == 0 || data->batch.format == nullptr || !vbo->IsHandleValid(data->chunk))
            continue;
        const MeshParticleBatchInfo& batch = data->batch;
        SetupObjectMatrix(data->particleToWorld, 0);
        if (nodes[i]->propertyBlock != nullptr)
            device.SetShaderPropertiesCopied(*nodes[i]->propertyBlock);
        DrawRange ranges[kMeshParticleMaxSubBatches];
        int32_t rangeCount = 0;
        for (int32_t j = 0; j < batch.subBatchCount; ++j)
        {
            // The ends are running totals, so a sub-batch spans from the previous end to its own.
            // With vertex ends 40 and 100, the second starts at vertex 40 and has 60.
            const MeshSubBatchEnd before = j == 0 ? MeshSubBatchEnd{} : batch.ends[j - 1];
            DrawRange& range = ranges[rangeCount];
            range.topology = kPrimitiveTriangles;
            // The division is exact because AssignOffsets aligned the offset to this stride.
            range.firstVertex = data->vertexByteOffset / batch.stride + uint32_t(before.vertices);
            range.vertexCount = uint32_t(batch.ends[j].vertices - before.vertices);
            range.firstByte = data->indexByteOffset + 2u * uint32_t(before.indices);
            range.indexCount = uint32_t(batch.ends[j].indices - before.indices);
            // An empty sub-batch does not advance the count, so the next one overwrites its range.
            if (range.vertexCount != 0 && range.indexCount != 0)
                ++rangeCount;
        }
        if (rangeCount == 0)
            continue;
        DynamicVBODrawParams params;
        params.stride = batch.stride;
        params.vertexCount = uint32_t(batch.TotalVertices());
        vbo->DrawChunk(data->chunk, params, channels, uint32_t(batch.channelMask),
                       batch.format->GetVertexDeclaration(channels.channelMask), ranges, rangeCount);
    }
    // The mesh loop may have left a system's matrix set, and billboards are drawn with identity.
    SetupObjectMatrix(Matrix4x4f(Matrix4x4f::kIdentity), 0);

    // The billboard runs of every node, grouped by the chunk each node's geometry lives in: nodes prepared
    // by different preparations draw from their own chunks, one draw per chunk.
    dynamic_array<const ParticleRenderNodeData*> billboards(kMemTempAlloc);
    for (int32_t i = 0; i < count; ++i)
    {
        const auto* data = static_cast<const ParticleRenderNodeData*>(nodes[i]->nodeData);
        // Modes numbered below kParticleRenderMesh are the billboard ones; meshes were drawn
        // above.
        if (data == nullptr || data->particleCount == 0 || data->renderMode >= kParticleRenderMesh ||
            !vbo->IsHandleValid(data->chunk))
            continue;
        if (nodes[i]->propertyBlock != nullptr)
            device.SetShaderPropertiesCopied(*nodes[i]->propertyBlock);
        billboards.push_back(data);
    }
    dynamic_array<ParticleChunkDraw> draws(kMemTempAlloc);
    dynamic_array<DrawRange> ranges(kMemTempAlloc);
    const bool nativeQuads = GetGraphicsCaps().hasNativeQuads;
    CollectBillboardDraws(billboards.data(), int32_t(billboards.size()), nativeQuads, draws, ranges);
    for (const ParticleChunkDraw& draw : draws)
    {
        DynamicVBODrawParams params;
        params.topology = nativeQuads ? kPrimitiveQuads : kPrimitiveTriangles;
        params.stride = kParticleVertexStride;
        params.vertexCount = draw.vertexCount;
        // The pointer is formed after all ranges are collected. Each draw stores an index into the
        // array, because growing the array can move its memory.
        vbo->DrawChunk(draw.chunk, params, channels, format->GetAvailableChannels(),
                       format->GetVertexDeclaration(channels.channelMask), ranges.data() + draw.firstRange,
                       int32_t(draw.rangeCount));
    }
}

// Groups nodes by chunk. The first node not yet taken opens a draw and pulls in each later node of
// the same chunk, which keeps a draw's ranges contiguous: chunks A, B, A give a draw for nodes 0
// and 2, then one for node 1. Both output arrays are cleared first, and a count of zero or less
// leaves them empty.
void CollectBillboardDraws(const ParticleRenderNodeData* const* nodes, int32_t count, bool nativeQuads,
                           dynamic_array<ParticleChunkDraw>& draws, dynamic_array<DrawRange>& ranges)
{
    draws.clear();
    ranges.clear();
    dynamic_array<bool> taken(kMemTempAlloc);
    taken.resize_initialized(size_t(std::max(count, 0)), false);
    for (int32_t first = 0; first < count; ++first)
    {
        if (taken[first])
            continue;
        ParticleChunkDraw draw;
        draw.chunk = nodes[first]->chunk;
        draw.firstRange = uint32_t(ranges.size());
        for (int32_t j = first; j < count; ++j)
        {
            const ParticleRenderNodeData& data = *nodes[j];
            // Both the id and the frame stamp must match for two handles to mean the same chunk.
            if (taken[j] || data.chunk.chunkId != draw.chunk.chunkId || data.chunk.frameStamp != draw.chunk.frameStamp)
                continue;
            taken[j] = true;
            // The shared index list covers one run of quads, so larger systems are split. With
            // kParticleQuadsPerRun + 10 particles, the second range has 40 vertices and, without
            // native quads, 60 indices.
            for (uint32_t done = 0; done < data.particleCount; done += kParticleQuadsPerRun)
            {
                const uint32_t n = std::min(kParticleQuadsPerRun, data.particleCount - done);
                DrawRange range;
                range.topology = nativeQuads ? kPrimitiveQuads : kPrimitiveTriangles;
                // Each run moves the first vertex instead of the indices, which is why firstByte
                // can stay 0 and all runs read the same list.
                range.firstVertex = (data.vertexByteOffset + kParticleBytesPerParticle * done) / kParticleVertexStride;
                range.vertexCount = 4u * n;
                range.firstByte = 0;
                range.indexCount = nativeQuads ? 0u : 6u * n;
                ranges.push_back(range);
                draw.vertexCount += 4u * n;
            }
        }
        draw.rangeCount = uint32_t(ranges.size()) - draw.firstRange;
        draws.push_back(draw);
    }
}

// Ties the class into the engine: PrepareGeometry is hooked to the visibility callback of this
// renderer type and unhooked by the last function. The two must name the same slot and function,
// or the callback would stay registered.
void RegisterParticleSystemRendererClass()
{
    RegisterClassCallbacks(
        ParticleSystemRenderer::kClassID, &ParticleSystemRenderer::RegisterClassInfoStatic,
        [] {
            GetGlobalCallbacks().rendererVisible[kRendererParticleSystem].Register(
                &ParticleSystemRenderer::PrepareGeometry);
        },
        [] {
            // Delivers the mesh deletion message to OnMeshDestroyed, which relies on the sender
            // being a Mesh.
            RegisterMessageCallback(
                ParticleSystemRenderer::kClassID, kOnDidModifyMeshDelete,
                &MemberMessageHandler<ParticleSystemRenderer, &ParticleSystemRenderer::OnMeshDestroyed>,
                Mesh::kClassID);
        },
        [] {
            GetGlobalCallbacks().rendererVisible[kRendererParticleSystem].Unregister(
                &ParticleSystemRenderer::PrepareGeometry);
        });
}
