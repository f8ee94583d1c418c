/*
 * Samples light probes into a 3D grid around a group of renderers and hands render loops a record
 * that describes it. On each manager update a volume gets its index, then new bounds and a new
 * resolution; if it is dirty or refreshes on every update, jobs fill its grid and the texels are
 * uploaded. Each volume has two grids, so the one shown stays intact while the other is written.
 * Textures are reached through file-level hooks that may be null, in which case a default record
 * stands in. FindVolumeForRenderer relies on the indexes set by the last update.
 */
#include "engine/camera/LightProbeProxyVolume.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/camera/BaseRenderer.h"
#include "engine/camera/ComponentQueries.h"
#include "engine/camera/LightProbes.h"
#include "engine/camera/LightmapSettings.h"
#include "engine/camera/RenderSettings.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/transform/Transform.h"
#include "engine/serialize/MathSerializeTraits.h"

TORVO_IMPLEMENT_CLASS(LightProbeProxyVolume, "LightProbeProxyVolume")

namespace
{
// Shared by the job and by the job count in ResampleProbes, which must agree or cells would be
// skipped.
constexpr int32_t kCellsPerJob = 64;
// A renderer box whose local extents are about zero adds nothing.
constexpr float kMinimumExtentSquared = 1.1920929e-7f;

LightProbeProxyVolumeManager* s_Manager = nullptr;
ProxyVolumeTextureHooks s_TextureHooks;

// Marks a custom box that has no size yet; InitCustomBounds replaces it with a measured one.
const Vector3f kUnset(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::infinity());

bool IsUnset(const Vector3f& size)
{
    // std::isinf also accepts negative infinity, hence the sign tests.
    return std::isinf(size.x) && std::isinf(size.y) && std::isinf(size.z) && size.x > 0 && size.y > 0 &&
           size.z > 0;
}

// Visits the renderers with light-probe usage 2 of active game objects from `transform` down.
template <class Visit> void ForEachProxyRenderer(const Transform& transform, Visit visit)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActive())
        for (int32_t c = 0; c < gameObject->GetComponentCount(); ++c)
        {
            BaseRenderer* renderer = LookUpLightmapRenderer(gameObject->GetComponentAtIndex(c));
            if (renderer != nullptr && renderer->GetLightProbeUsage() == 2)
                visit(*renderer);
        }
    // Children are visited even below an inactive object; each is tested by its own IsActive.
    for (int32_t i = 0; i < transform.GetChildCount(); ++i)
        ForEachProxyRenderer(transform.GetChild(i), visit);
}

struct SampleCell
{
    Vector3f position;
    // One texel for each colour channel, counted in texels and not in floats.
    uint32_t texel[3];
};

struct SampleJobs
{
    LightProbeContext context;
    int32_t start = -1;
    // Points into the volume's own texel array, which must not be resized until the jobs have
    // finished.
    float* texels = nullptr;
    std::vector<SampleCell> cells;
    // The texels in the grid's own channel order (ARGB: c3, c1, c2, c0 - c6), else in the order of the
    // RGBA textures a device turns it into (c0 - c6, c3, c1, c2), which the shaders read as the former.
    bool nativeOrder = true;
};

// The OpenGL ES devices keep four-float textures as RGBA only: a grid's ARGB texels are reordered on
// upload, so the grid is written in the order that comes out right.
bool DeviceStoresARGBFloatNatively()
{
    if (!IsGfxDevice())
        return true;
    const int32_t renderer = GetGfxDevice().GetRenderer();
    return renderer != 8 && renderer != 11 && renderer != 17;
}

void SampleProbesJob(void* data, unsigned index)
{
    SampleJobs& jobs = *static_cast<SampleJobs*>(data);
    // With 100 cells, job 0 takes 0 to 63 and job 1 takes 64 to 99. Cells map to separate texels,
    // so the jobs write without a lock.
    const size_t first = (size_t)index * kCellsPerJob;
    const size_t end = std::min(jobs.cells.size(), first + kCellsPerJob);
    // A copy for this job, so that jobs share no hint that a lookup might change.
    int32_t hint = jobs.start;
    for (size_t i = first; i < end; ++i)
    {
        const SampleCell& cell = jobs.cells[i];
        LightProbeWeights weights;
        GetLightProbeWeights(jobs.context, cell.position, hint, weights);
        SphericalHarmonicsL2 sh;
        InterpolateLightProbeCoefficients(jobs.context, weights, sh);
        for (int32_t k = 0; k < 3; ++k)
        {
            // The coefficients lie channel after channel, nine for each.
            const float* c = sh.sh + 9 * k;
            float* texel = jobs.texels + (size_t)cell.texel[k] * 4;
            // In the usual order of spherical harmonics, 3, 1 and 2 are the linear x, y and z
            // terms. Coefficient 6 belongs to 3z^2 - 1, whose constant part is taken off the
            // constant term. The remaining quadratic terms aren't stored.
            const float values[4] = {c[3], c[1], c[2], c[0] - c[6]};
            // In the other order the index runs 3, 0, 1, 2: the constant term moves to the front
            // and the linear terms shift up by one.
            for (int32_t v = 0; v < 4; ++v)
                texel[v] = values[jobs.nativeOrder ? v : (v + 3) % 4];
        }
    }
}
} // namespace

void SetProxyVolumeTextureHooks(const ProxyVolumeTextureHooks& hooks)
{
    // Replaces the whole set. Volumes keep just texture handles, so a handle made through earlier
    // hooks will be passed to the new destroy hook.
    s_TextureHooks = hooks;
}

LightProbeProxyVolumeRenderRecord DefaultProxyVolumeRenderRecord()
{
    LightProbeProxyVolumeRenderRecord record;
    record.textureID = s_TextureHooks.defaultTextureID != nullptr ? s_TextureHooks.defaultTextureID() : 0;
    const float inf = std::numeric_limits<float>::infinity();
    // With an infinite half size no finite position lies outside the box.
    record.sampleBoxHalfSize = Vector3f(inf, inf, inf);
    return record;
}

LightProbeProxyVolume::LightProbeProxyVolume(MemoryLabel label, CreationRegistration mode)
    : Behaviour(label, mode), m_CustomBoxSize(kUnset)
{
}

// Nothing to free here: the textures go in CleanupBeforeDestroy.
LightProbeProxyVolume::~LightProbeProxyVolume() {}

void LightProbeProxyVolume::Reset()
{
    Super::Reset();
    m_BoundingBoxMode = 0;
    m_ResolutionMode = 0;
    m_RefreshMode = 0;
    m_CustomResolution[0] = m_CustomResolution[1] = m_CustomResolution[2] = 4;
    m_ProbeDensity = 1.0f;
    // Unset again, so that the next update in box mode 2 measures the renderers anew.
    m_CustomBoxSize = kUnset;
    m_CustomBoxOrigin = Vector3f(0, 0, 0);
    m_ProbePositionMode = 0;
    m_Dirty = true;
}

void LightProbeProxyVolume::CheckConsistency()
{
    Super::CheckConsistency();
    m_ProbeDensity = std::clamp(m_ProbeDensity, 0.01f, 1.0f);
}

template <class TransferFunction> void LightProbeProxyVolume::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_BoundingBoxMode, "m_BoundingBoxMode");
    transfer.Transfer(m_ResolutionMode, "m_ResolutionMode");
    transfer.Transfer(m_RefreshMode, "m_RefreshMode");
    transfer.Transfer(m_CustomResolution[0], "m_ResolutionX");
    transfer.Transfer(m_CustomResolution[1], "m_ResolutionY");
    transfer.Transfer(m_CustomResolution[2], "m_ResolutionZ");
    // The stored name differs from the field name here, as it does for the custom resolution and
    // the custom box.
    transfer.Transfer(m_ProbeDensity, "m_ResolutionProbesPerUnit");
    transfer.Transfer(m_CustomBoxSize, "m_BoundingBoxSize");
    transfer.Transfer(m_CustomBoxOrigin, "m_BoundingBoxOrigin");
    transfer.Transfer(m_ProbePositionMode, "m_ProbePositionMode");
    // Loaded settings can change the grid, so it must be sampled again.
    if constexpr (TransferFunction::IsReading())
        m_Dirty = true;
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(LightProbeProxyVolume)

void LightProbeProxyVolume::AddToManager()
{
    if (s_Manager != nullptr)
        s_Manager->AddVolume(*this);
}

void LightProbeProxyVolume::RemoveFromManager()
{
    if (s_Manager != nullptr)
        s_Manager->RemoveVolume(*this);
}

void LightProbeProxyVolume::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    // Covers both grids. The handles are zeroed even without a destroy hook, so a second cleanup
    // destroys nothing twice.
    for (int32_t& texture : m_Textures)
    {
        if (texture != 0 && s_TextureHooks.destroy != nullptr)
            s_TextureHooks.destroy(texture);
        texture = 0;
    }
}

// Measures the renderers at and below this object, either in the volume's local space or in world
// space.
MinMaxAABB LightProbeProxyVolume::EncapsulateRendererBounds(bool local) const
{
    MinMaxAABB box;
    const Transform* transform = TransformOf(*this);
    if (transform == nullptr)
        return box;
    const Matrix4x4f worldToLocal = transform->GetWorldToLocalMatrix();
    ForEachProxyRenderer(
        *transform,
        [&](BaseRenderer& renderer)
        {
            const AABB& localBox = renderer.GetLocalAABB();
            const Vector3f e = localBox.GetExtent();
            // The squared extents are summed, so a flat box still counts: (1, 0, 1) gives 2. A box
            // that is tiny along all three axes is skipped.
            if (Dot(e, e) <= kMinimumExtentSquared)
                return;
            if (!local)
            {
                // World boxes are axis aligned already, so their two extreme corners are enough.
                const AABB& world = renderer.GetWorldAABB();
                box.Encapsulate(world.GetMin());
                box.Encapsulate(world.GetMax());
                return;
            }
            // Going from the renderer's local box straight to volume space avoids the growth that
            // a detour through its world box would add under rotation.
            const Matrix4x4f toVolume = worldToLocal * renderer.GetWorldMatrix();
            const Vector3f c = localBox.GetCenter();
            // The three bits of the corner number choose the signs: corner 5 is binary 101 and
            // means +x, -y, +z. All eight are needed, since rotation can make any of them the
            // outermost.
            for (int32_t corner = 0; corner < 8; ++corner)
                box.Encapsulate(toVolume.MultiplyPoint3(Vector3f(c.x + ((corner & 1) != 0 ? e.x : -e.x),
                                                                 c.y + ((corner & 2) != 0 ? e.y : -e.y),
                                                                 c.z + ((corner & 4) != 0 ? e.z : -e.z))));
        });
    if (!box.IsValid())
    {
        // No renderer: a unit cube at the volume (local), or around its position (world).
        const Vector3f at = local ? Vector3f(0, 0, 0) : transform->GetPosition();
        box = MinMaxAABB(at - Vector3f(0.5f, 0.5f, 0.5f), at + Vector3f(0.5f, 0.5f, 0.5f));
    }
    return box;
}

void LightProbeProxyVolume::InitCustomBounds()
{
    // Measures just once: after that the size is finite and is kept, even if the renderers move.
    if (m_BoundingBoxMode != 2 || !IsUnset(m_CustomBoxSize))
        return;
    const MinMaxAABB box = EncapsulateRendererBounds(true);
    m_CustomBoxSize = box.m_Max - box.m_Min;
    // The box centre becomes the origin, which the volume matrices apply as an offset.
    m_CustomBoxOrigin = (box.m_Min + box.m_Max) * 0.5f;
}

void LightProbeProxyVolume::UpdateBounds()
{
    // Must come first, or mode 2 would halve a size that is still infinite.
    InitCustomBounds();
    if (m_BoundingBoxMode == 2)
    {
        // The centre is zero because GetVolumeToWorldMatrix already contains the custom origin;
        // using it here too would count it twice.
        m_BoxCenter = Vector3f(0, 0, 0);
        m_BoxHalfSize = m_CustomBoxSize * 0.5f;
    }
    else
    {
        // Mode 0 measures in the volume's local space, mode 1 in world space.
        const MinMaxAABB box = EncapsulateRendererBounds(m_BoundingBoxMode == 0);
        m_BoxCenter = (box.m_Min + box.m_Max) * 0.5f;
        m_BoxHalfSize = (box.m_Max - box.m_Min) * 0.5f;
    }
    AABB world;
    TransformAABB(AABB(m_BoxCenter, m_BoxHalfSize), GetVolumeToWorldMatrix(), world);
    // In refresh mode 0 a moved or resized box triggers a new sampling. The comparison is exact,
    // so even a tiny change counts.
    if (m_RefreshMode == 0 &&
        (world.GetCenter() != m_WorldBounds.GetCenter() || world.GetExtent() != m_WorldBounds.GetExtent()))
        m_Dirty = true;
    // Stored in every refresh mode, so the next comparison is against the latest update.
    m_WorldBounds = world;
}

Matrix4x4f LightProbeProxyVolume::GetVolumeToWorldMatrix() const
{
    const Transform* transform = TransformOf(*this);
    // In mode 1 the box is already in world space, so there is nothing to convert.
    if (m_BoundingBoxMode == 1 || transform == nullptr)
        return Matrix4x4f(Matrix4x4f::kIdentity);
    Matrix4x4f m = transform->GetLocalToWorldMatrix();
    if (m_BoundingBoxMode == 2)
        m.Translate(m_CustomBoxOrigin);
    return m;
}

// In mode 1 this is still the transform's inverse and so doesn't undo GetVolumeToWorldMatrix;
// FillRenderRecord sets localSpace to false for that mode.
Matrix4x4f LightProbeProxyVolume::GetWorldToVolumeMatrix() const
{
    const Transform* transform = TransformOf(*this);
    Matrix4x4f m =
        transform != nullptr ? transform->GetWorldToLocalMatrix() : Matrix4x4f(Matrix4x4f::kIdentity);
    if (m_BoundingBoxMode == 2)
    {
        Matrix4x4f offset(Matrix4x4f::kIdentity);
        offset.SetTranslate(-m_CustomBoxOrigin);
        // World to local comes first and the origin is subtracted afterwards, in local units. With
        // the origin at (1, 0, 0), the local point (1, 0, 0) lands on the grid's centre.
        m = offset * m;
    }
    return m;
}

uint32_t LightProbeProxyVolume::ClosestPowerOfTwo(uint32_t v)
{
    if (v == 0)
        return 0;
    uint32_t upper = 1;
    // The second test stops at the top bit; another shift would give 0 and the loop would not end.
    while (upper < v && upper < 0x80000000u)
        upper <<= 1;
    const uint32_t lower = upper >> 1;
    if (upper == v || lower == 0)
        return upper;
    // A tie goes up: 5 lies between 4 and 8 and becomes 4, while 6 is equally far from both and
    // becomes 8.
    return (v - lower < upper - v) ? lower : upper;
}

void LightProbeProxyVolume::UpdateResolution()
{
    Vector3f size = m_BoxHalfSize * 2.0f;
    const Transform* transform = TransformOf(*this);
    if (m_BoundingBoxMode != 1 && transform != nullptr)
    {
        // Boxes in modes 0 and 2 are in local units, so the scale brings them nearer to world
        // size. The absolute value is needed because a mirrored object has a negative scale.
        // Scales of parent objects aren't included.
        const Vector3f scale = transform->GetLocalScale();
        size =
            Vector3f(std::fabs(size.x * scale.x), std::fabs(size.y * scale.y), std::fabs(size.z * scale.z));
    }
    uint32_t resolution[3];
    // Custom counts are used as given, not rounded to a power of two; 0 is raised to 1.
    if (m_ResolutionMode != 0)
        for (int32_t axis = 0; axis < 3; ++axis)
            resolution[axis] = std::max<uint32_t>((uint32_t)m_CustomResolution[axis], 1u);
    else
    {
        const float density = std::clamp(m_ProbeDensity, 0.01f, 1.0f);
        const float sizes[3] = {size.x, size.y, size.z};
        for (int32_t axis = 0; axis < 3; ++axis)
        {
            // Sizes past what 32 bits hold are past the limit anyway.
            const float v = std::min(std::trunc(sizes[axis] * density + 0.5f), 4294967040.0f);
            // Size 10 at density 0.5 gives 5.5, cut to 5, and the closest power of two is 4. Size
            // 0.3 at density 1 is cut to 0, and the minimum makes it one cell.
            resolution[axis] = std::max<uint32_t>(ClosestPowerOfTwo(v > 0 ? (uint32_t)v : 0u), 1u);
        }
    }
    for (int32_t axis = 0; axis < 3; ++axis)
    {
        const int32_t limited = (int32_t)std::min<uint32_t>(resolution[axis], kMaxResolution);
        // Compared after limiting, so a size that grows beyond the maximum doesn't cause repeated
        // sampling by itself.
        if (m_RefreshMode == 0 && limited != m_Resolution[axis])
            m_Dirty = true;
        m_Resolution[axis] = limited;
    }
}

// Used for sampling and for the render record alike, so the positions sampled and the box given to
// the shaders stay in agreement.
void LightProbeProxyVolume::GetSampleBox(Vector3f& center, Vector3f& halfSize) const
{
    center = m_BoxCenter;
    halfSize = m_BoxHalfSize;
    if (m_ProbePositionMode != 0)
        return;
    float* h[3] = {&halfSize.x, &halfSize.y, &halfSize.z};
    // Widens the box so that the outermost cell centres fall on its faces. With half size 1 and 4
    // cells it becomes 1.333, a cell is 0.667 wide, and the first centre lies at -1.333 + 0.333 =
    // -1. A single cell stays in the middle, and skipping it avoids a division by zero.
    for (int32_t axis = 0; axis < 3; ++axis)
        if (m_Resolution[axis] > 1)
            *h[axis] *= (float)m_Resolution[axis] / (float)(m_Resolution[axis] - 1);
}

void LightProbeProxyVolume::UpdateTextures()
{
    // Four blocks side by side along x, with four floats in each texel. A 4 by 4 by 4 grid needs
    // 1024 floats. Sampling fills three blocks, one for each colour channel; the fourth keeps its
    // zeros.
    const size_t floats = (size_t)4 * m_Resolution[0] * m_Resolution[1] * m_Resolution[2] * 4;
    for (int32_t t = 0; t < 2; ++t)
    {
        // Without a create hook the handle stays 0, so the array size alone decides whether the
        // grid can be kept.
        if (m_Texels[t].size() == floats && (m_Textures[t] != 0 || s_TextureHooks.create == nullptr))
            continue;
        if (m_Textures[t] != 0 && s_TextureHooks.destroy != nullptr)
            s_TextureHooks.destroy(m_Textures[t]);
        m_Textures[t] = s_TextureHooks.create != nullptr
                            ? s_TextureHooks.create(4 * m_Resolution[0], m_Resolution[1], m_Resolution[2])
                            : 0;
        m_Texels[t].assign(floats, 0.0f);
    }
}

// Takes the first tetrahedron that a renderer below this object remembers, as the hint for the
// probe lookups; -1 if none has one.
int32_t LightProbeProxyVolume::FindStartTetrahedron() const
{
    int32_t start = -1;
    if (const Transform* transform = TransformOf(*this))
        ForEachProxyRenderer(*transform,
                             [&](BaseRenderer& renderer)
                             {
                                 if (start == -1)
                                     start = renderer.GetLastLightProbeTetIndex();
                             });
    return start;
}

void LightProbeProxyVolume::ResampleProbes()
{
    // The grid written now is shown from now on; the shown one stays valid until then.
    const uint8_t back = m_FrontTexture == 0 ? 1 : 0;
    // UploadTexture picks its grid by this index, so it must run after the sampling that follows.
    m_FrontTexture = back;
    SampleJobs jobs;
    jobs.context.Init(GetLightmapSettingsPtr(), GetRenderSettingsPtr());
    jobs.start = FindStartTetrahedron();
    // UpdateTextures must have sized this array for the current resolution, since the jobs write
    // without a bounds check.
    jobs.texels = m_Texels[back].data();
    jobs.nativeOrder = DeviceStoresARGBFloatNatively();
    const int32_t nx = m_Resolution[0], ny = m_Resolution[1], nz = m_Resolution[2];
    Vector3f center, halfSize;
    GetSampleBox(center, halfSize);
    const bool local = m_BoundingBoxMode != 1;
    const Matrix4x4f toWorld = GetVolumeToWorldMatrix();
    jobs.cells.reserve((size_t)nx * ny * nz);
    for (int32_t z = 0; z < nz; ++z)
        for (int32_t y = 0; y < ny; ++y)
            for (int32_t x = 0; x < nx; ++x)
            {
                SampleCell cell;
                const Vector3f low = center - halfSize;
                // Positions are cell centres: with 4 cells from -1 to 1, x = 0 gives -0.75 and x =
                // 3 gives 0.75.
                cell.position = Vector3f(low.x + ((float)x + 0.5f) / (float)nx * 2.0f * halfSize.x,
                                         low.y + ((float)y + 0.5f) / (float)ny * 2.0f * halfSize.y,
                                         low.z + ((float)z + 0.5f) / (float)nz * 2.0f * halfSize.z);
                // Modes 0 and 2 lay the grid out in volume space, while the probe lookup is given
                // world positions.
                if (local)
                    cell.position = toWorld.MultiplyPoint3(cell.position);
                // A texture row is 4 * nx texels long. In a 4 by 4 by 4 grid the cell x = 3, y =
                // 2, z = 1 has its row at 64 + 32 = 96, and its second channel lies at 96 + 4 + 3
                // = 103.
                const uint32_t row = (uint32_t)(z * (4 * nx * ny) + y * 4 * nx);
                for (int32_t k = 0; k < 3; ++k)
                    cell.texel[k] = row + (uint32_t)(k * nx + x);
                jobs.cells.push_back(cell);
            }
    // Rounds up, so 100 cells make 2 jobs and 64 make 1.
    const int32_t jobCount = (int32_t)((jobs.cells.size() + kCellsPerJob - 1) / kCellsPerJob);
    JobFence fence;
    ScheduleJobForEach(fence, &SampleProbesJob, &jobs, jobCount);
    // The jobs use the local SampleJobs through a pointer, so this function must not return before
    // they finish.
    WaitForFence(fence);
}

void LightProbeProxyVolume::UploadTexture()
{
    if (m_Textures[m_FrontTexture] != 0 && s_TextureHooks.upload != nullptr)
        s_TextureHooks.upload(m_Textures[m_FrontTexture], m_Texels[m_FrontTexture].data());
}

void LightProbeProxyVolume::UpdateVolume(int32_t index, bool enabled)
{
    m_VolumeIndex = (int16_t)index;
    // Bounds come before resolution, which is derived from the box size. Both are brought up to
    // date even when sampling is off.
    UpdateBounds();
    UpdateResolution();
    // While sampling is off the dirty flag stays set, so the missed work is done on the first
    // enabled update.
    if (enabled && (m_RefreshMode == 1 || m_Dirty))
    {
        UpdateTextures();
        ResampleProbes();
        UploadTexture();
        m_Dirty = false;
    }
}

LightProbeProxyVolumeRenderRecord LightProbeProxyVolume::FillRenderRecord() const
{
    int32_t textureID = 0;
    float texelSizeX = 1.0f;
    const int32_t front = m_Textures[m_FrontTexture];
    // The default record also covers a volume that has not been sampled yet and so has no texture.
    if (front == 0 || s_TextureHooks.describe == nullptr ||
        !s_TextureHooks.describe(front, textureID, texelSizeX))
        return DefaultProxyVolumeRenderRecord();
    LightProbeProxyVolumeRenderRecord record;
    record.textureID = textureID;
    record.texelSizeX = texelSizeX;
    GetSampleBox(record.sampleBoxCenter, record.sampleBoxHalfSize);
    record.worldToVolume = GetWorldToVolumeMatrix();
    record.localSpace = m_BoundingBoxMode == 0 || m_BoundingBoxMode == 2;
    return record;
}

void LightProbeProxyVolumeManager::Create()
{
    if (s_Manager == nullptr)
        s_Manager = new LightProbeProxyVolumeManager();
}

void LightProbeProxyVolumeManager::Destroy()
{
    // The volumes aren't owned; deleting the manager drops just its pointers to them.
    delete s_Manager;
    s_Manager = nullptr;
}

LightProbeProxyVolumeManager* GetLightProbeProxyVolumeManagerPtr()
{
    return s_Manager;
}

void LightProbeProxyVolumeManager::AddVolume(LightProbeProxyVolume& volume)
{
    // A volume that is already registered isn't added twice.
    if (std::find(m_Volumes.begin(), m_Volumes.end(), &volume) == m_Volumes.end())
        m_Volumes.push_back(&volume);
}

void LightProbeProxyVolumeManager::RemoveVolume(LightProbeProxyVolume& volume)
{
    // Later volumes move down one place, so their stored indexes are out of date until the next
    // Update; FindVolumeForRenderer checks for that.
    m_Volumes.erase(std::remove(m_Volumes.begin(), m_Volumes.end(), &volume), m_Volumes.end());
}

bool LightProbeProxyVolumeManager::IsSupported()
{
    // The caps keep no per-format table; four-float textures come with 3D textures on these devices.
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.has3DTextures && caps.shaderLevel >= 40;
}

void LightProbeProxyVolumeManager::BeginFrame()
{
    m_Records.clear();
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    // Without baked probes or device support the volumes keep their bounds current but don't
    // sample.
    m_Enabled = settings != nullptr && settings->HasLightProbes() && IsSupported();
}

void LightProbeProxyVolumeManager::Update()
{
    if (m_Volumes.empty())
    {
        m_Records.clear();
        m_Enabled = false;
        return;
    }
    BeginFrame();
    for (size_t i = 0; i < m_Volumes.size(); ++i)
    {
        m_Volumes[i]->UpdateVolume((int32_t)i, m_Enabled);
        // One record is added per volume in list order, so a volume index also selects its record.
        m_Records.push_back(m_Volumes[i]->FillRenderRecord());
    }
}

int32_t LightProbeProxyVolumeManager::FindVolumeForRenderer(const BaseRenderer& renderer) const
{
    if (!m_Enabled || renderer.GetLightProbeUsage() != 2)
        return -1;
    auto volumeOf = [&](GameObject* gameObject) -> int32_t
    {
        const LightProbeProxyVolume* volume =
            gameObject != nullptr ? gameObject->QueryComponent<LightProbeProxyVolume>() : nullptr;
        // The index counts only if that slot still holds this very volume, which rules out volumes
        // that were removed or have shifted since the last update.
        if (volume == nullptr || volume->GetVolumeIndex() < 0 ||
            volume->GetVolumeIndex() >= GetVolumeCount() ||
            m_Volumes[(size_t)volume->GetVolumeIndex()] != volume)
            return -1;
        return volume->GetVolumeIndex();
    };
    // A volume on the renderer's own game object wins over the override. Only these renderer types
    // are looked up as components through their instance ID.
    if (renderer.GetRendererType() <= kRendererLastComponentType)
    {
        const Object* object = Object::IDToPointer(renderer.GetRendererInstanceID());
        const Torvo::Component* component =
            object != nullptr && object->IsDerivedFromClass(Torvo::Component::kClassID)
                ? static_cast<const Torvo::Component*>(object)
                : nullptr;
        if (component != nullptr)
            if (const int32_t index = volumeOf(component->GetGameObjectPtr()); index >= 0)
                return index;
    }
    // Names a game object, not a volume; if that object has no usable volume the answer is -1.
    if (renderer.m_LightProbeVolumeOverride != 0)
    {
        Object* object = Object::IDToPointer(renderer.m_LightProbeVolumeOverride);
        return volumeOf(dynamic_instanceID_cast<GameObject>(object));
    }
    return -1;
}

void LightProbeProxyVolumeManager::OnLightProbesUpdated()
{
    if (s_Manager == nullptr)
        return;
    // Refresh mode 1 samples on every enabled update anyway, and other modes wait for an explicit
    // SetDirty.
    for (LightProbeProxyVolume* volume : s_Manager->m_Volumes)
        if (volume->GetRefreshMode() == 0)
            volume->SetDirty();
}

void RegisterLightProbeProxyVolumeClassCallbacks()
{
    // Register and Unregister are given the same static function, so the entry added by the first
    // callback is the one the last callback takes away.
    RegisterClassCallbacks(
        LightProbeProxyVolume::kClassID, &LightProbeProxyVolume::RegisterClassInfoStatic,
        [] {
            GetGlobalCallbacks().lightProbesUpdated.Register(
                &LightProbeProxyVolumeManager::OnLightProbesUpdated);
        },
        nullptr,
        [] {
            GetGlobalCallbacks().lightProbesUpdated.Unregister(
                &LightProbeProxyVolumeManager::OnLightProbesUpdated);
        });
}
