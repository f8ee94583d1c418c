/*
 * Draws an emitter's particles in separate stages. An emitter update calls MarkBoundsDirty, which
 * queues the renderer; UpdateSceneRegistration then shows or hides it and marks the bounds, and
 * UpdateTransformInfo works out both boxes from the emitter's info. For a camera, AddAsRenderNode
 * copies the particles, UV rects and camera values into node data, so DrawLegacyParticles needs
 * neither emitter nor renderer. ReleaseLegacyParticleNodeData must run once the node is done, as
 * the particle copy is an allocation of its own.
 */
#include "engine/particles/legacy/LegacyParticleRenderer.h"

#include "engine/camera/Camera.h"
#include "engine/camera/RenderManager.h"
#include "engine/camera/RenderNode.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/legacy/LegacyParticles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

TORVO_IMPLEMENT_CLASS(ParticleRenderer, "ParticleRenderer")

namespace
{
// Half the diagonal of a unit square: the margin a particle of size s adds around its centre.
constexpr float kHalfDiagonal = 0.70710677f;
} // namespace

template <class TransferFunction> void LegacyUVAnimation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(xTile, "x Tile", kMetaFlagSetting);
    transfer.Transfer(yTile, "y Tile", kMetaFlagSetting);
    transfer.Transfer(cycles, "cycles", kMetaFlagSetting);
}

ParticleRenderer::ParticleRenderer(MemoryLabel label, CreationRegistration mode)
    : Renderer(label, mode, kRendererParticle), m_UVRects(kMemParticles)
{
    SetRenderable(false);
}

ParticleRenderer::~ParticleRenderer() = default;

template <class TransferFunction> void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(cameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(renderMode, "m_StretchParticles", kMetaFlagSetting);
    transfer.Transfer(lengthScale, "m_LengthScale", kMetaFlagSetting);
    transfer.Transfer(velocityScale, "m_VelocityScale");
    transfer.Transfer(maxParticleSize, "m_MaxParticleSize");
    if constexpr (TransferFunction::IsSafeBinaryReader())
    {
        // The older layout kept only a count of tiles side by side.
        if (!transfer.IsCurrentVersion())
        {
            // Older data has no "UV Animation" block, so the reader returns before asking for it;
            // yTile and cycles keep the values they had.
            transfer.Transfer(uvAnimation.xTile, "m_AnimatedTextureCount");
            return;
        }
    }
    transfer.Transfer(uvAnimation, "UV Animation");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(ParticleRenderer)

void ParticleRenderer::AfterLoad(int32_t awakeMode)
{
    Renderer::AfterLoad(awakeMode);
    // The rects are not stored, so they are derived again from the tile counts just read.
    RebuildUVRects();
}

void ParticleRenderer::CheckConsistency()
{
    Renderer::CheckConsistency();
    // Written as a negated test so that NaN also ends up as 0; a plain `<= 0` would let NaN
    // through.
    if (!(maxParticleSize > 0.0f))
        maxParticleSize = 0.0f;
    if (uvAnimation.xTile < 2)
        uvAnimation.xTile = 1;
    if (uvAnimation.yTile < 2)
        uvAnimation.yTile = 1;
    if (!(uvAnimation.cycles > 0.0f))
        uvAnimation.cycles = 0.0f;
}

void ParticleRenderer::Reset()
{
    Renderer::Reset();
    SetDefaults();
}

void ParticleRenderer::SetDefaults()
{
    cameraVelocityScale = 0.0f;
    renderMode = LegacyParticleRenderMode::Billboard;
    lengthScale = 2.0f;
    velocityScale = 0.0f;
    maxParticleSize = 0.25f;
    uvAnimation = LegacyUVAnimation();
}

void ParticleRenderer::RebuildUVRects()
{
    // Both counts are raised to 1 before they are multiplied, since two negative counts would give
    // a positive product. The product is taken in 64 bits because 65536 × 65536 overflows an
    // int32.
    uvAnimation.xTile = std::max(uvAnimation.xTile, 1);
    uvAnimation.yTile = std::max(uvAnimation.yTile, 1);
    // Stored tile counts are not limited: a grid past the cap would ask for gigabytes, so it draws the
    // whole texture instead.
    if (int64_t(uvAnimation.xTile) * int64_t(uvAnimation.yTile) > kLegacyMaxUVRects)
    {
        m_UVRects.clear();
        return;
    }
    BuildLegacyUVRects(uvAnimation.xTile, uvAnimation.yTile, m_UVRects);
}

// Example: 16 rects over 1.5 cycles give 24 frames, and 3 rects over 0.5 cycles give 1.5, cut to
// 1.
int32_t LegacyTotalFrames(int32_t rectCount, float cycles)
{
    const float total = float(rectCount) * cycles;
    // Truncated; a product past the int32 range (or NaN) saturates instead of overflowing the conversion.
    if (!(total > 0.0f))
        return 0;
    // 2147483520 is the largest float below 2^31, so anything smaller converts without overflow.
    return total >= 2147483520.0f ? 2147483520 : int32_t(total);
}

ParticleEmitter* ParticleRenderer::GetEmitter() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<ParticleEmitter>() : nullptr;
}

void ParticleRenderer::MarkBoundsDirty()
{
    SetPendingSceneUpdate(true);
}

// An emitter without particles hides the renderer and leaves the bounds unmarked; with no emitter
// at all the renderable state stays as it was.
void ParticleRenderer::UpdateSceneRegistration()
{
    if (const ParticleEmitter* emitter = GetEmitter())
    {
        const bool any = !emitter->GetParticles().empty();
        SetRenderable(any);
        if (any)
            Renderer::MarkBoundsDirty();
    }
    // The registration below settles the scene membership now; a renderer left linked here would sit in the
    // deferred list and miss the emitter's next request.
    SetPendingSceneUpdate(false);
    Renderer::UpdateSceneRegistration();
}

void ParticleRenderer::AddTailsToBounds(const ParticleEmitter& emitter, Vector3f& boundsMin,
                                        Vector3f& boundsMax) const
{
    for (const LegacyParticle& p : emitter.GetParticles())
    {
        const float speed2 = SqrMagnitude(p.velocity);
        // Nearly still particles have no direction to stretch along, and the division by speed
        // below would blow up; NaN speeds are skipped too.
        if (!(speed2 > 1e-5f))
            continue;
        // The tail lies speed × velocityScale + lengthScale × size behind the particle. With
        // velocity (4, 0, 0), size 0.5, length scale 2 and velocity scale 0.1, k is 0.1 + 1 / 4 =
        // 0.35 and the tail sits 1.4 back in x.
        const float k = velocityScale + lengthScale * p.size / std::sqrt(speed2);
        const Vector3f tail = p.position - p.velocity * k;
        boundsMin = Vector3f(std::min(boundsMin.x, tail.x), std::min(boundsMin.y, tail.y),
                             std::min(boundsMin.z, tail.z));
        boundsMax = Vector3f(std::max(boundsMax.x, tail.x), std::max(boundsMax.y, tail.y),
                             std::max(boundsMax.z, tail.z));
    }
}

void ParticleRenderer::UpdateTransformInfo()
{
    UpdateWorldMatrixIfTransformDirty();
    if (!IsBoundsDirty())
        return;
    const ParticleEmitter* emitter = GetEmitter();
    // With no particle left the emitter's bounds may still be the inverted infinities of
    // ResetBounds, whose midpoint would be NaN, so an empty emitter gets a zero box.
    if (emitter == nullptr || emitter->GetParticles().empty())
    {
        m_Data.m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        m_Data.m_WorldAABB = m_Data.m_LocalAABB;
        return;
    }
    const LegacyParticleEmitterInfo& info = emitter->GetInfo();
    Vector3f lo = info.boundsMin, hi = info.boundsMax;
    // Tails come before the margin so that their ends are widened by it as well; the heads are
    // already inside the emitter's bounds.
    if (renderMode == LegacyParticleRenderMode::Stretch)
        AddTailsToBounds(*emitter, lo, hi);
    // The bounds hold particle centres. A square of size 2 that turns freely reaches 2 × 0.7071 =
    // 1.414 from its centre, so each side moves out by that.
    const float margin = info.maxParticleSize * kHalfDiagonal;
    lo -= Vector3f(margin, margin, margin);
    hi += Vector3f(margin, margin, margin);
    const AABB box((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    Vector3f position(0, 0, 0);
    Quaternionf rotation(0, 0, 0, 1);
    if (const Transform* transform = GetTransformForRendering())
    {
        position = transform->GetPosition();
        rotation = transform->GetRotation();
    }
    // The bounds are in the space the particles are simulated in: one box is taken as it is and
    // the other derived from the transform's position and rotation, with no scale.
    if (info.useWorldSpace)
    {
        m_Data.m_WorldAABB = box;
        InverseTransformAABB(box, position, rotation, m_Data.m_LocalAABB);
    }
    else
    {
        m_Data.m_LocalAABB = box;
        TransformAABB(box, position, rotation, m_Data.m_WorldAABB);
    }
}

int32_t ParticleRenderer::AddAsRenderNode(RenderNode* nodes, const RenderNodeArguments& arguments)
{
    const ParticleEmitter* emitter = GetEmitter();
    if (emitter == nullptr || emitter->GetParticles().empty())
        return -1;
    const int32_t index = Renderer::AddAsRenderNode(nodes, arguments);
    // Without a page block there is nowhere to put node data, so the node is returned as the base
    // class filled it.
    if (index < 0 || arguments.pageBlock == nullptr)
        return index;
    RenderNode& node = nodes[index];
    RenderNodePageBlock& pages = *arguments.pageBlock;

    const LegacyParticleArray& particles = emitter->GetParticles();
    const size_t particleBytes = particles.size() * sizeof(LegacyParticle);
    // This copy has its own allocation and is freed by the node's release callback; the rects and
    // the node data live in the page block and are not freed there.
    auto* particleCopy =
        static_cast<LegacyParticle*>(TORVO_MALLOC_ALIGNED(kMemTempJobAlloc, particleBytes, 16));
    std::memcpy(particleCopy, particles.data(), particleBytes);
    LegacyUVRect* rectCopy = nullptr;
    if (!m_UVRects.empty())
    {
        rectCopy = static_cast<LegacyUVRect*>(pages.Allocate(m_UVRects.size() * sizeof(LegacyUVRect)));
        std::memcpy(rectCopy, m_UVRects.data(), m_UVRects.size() * sizeof(LegacyUVRect));
    }

    // Constructed in place so that the member defaults hold when there is no camera: an identity
    // view and size factors of 0.
    auto* data = new (pages.Allocate(sizeof(LegacyParticleRenderNodeData))) LegacyParticleRenderNodeData();
    node.nodeData = data;
    node.drawOne = &DrawLegacyParticles;
    node.drawMany = nullptr;
    node.release = &ReleaseLegacyParticleNodeData;

    Vector3f position(0, 0, 0);
    Quaternionf rotation(0, 0, 0, 1);
    if (const Transform* transform = GetTransformForRendering())
    {
        position = transform->GetPosition();
        rotation = transform->GetRotation();
    }
    data->particleToWorld.SetTR(position, rotation);
    Camera* camera = GetRenderManager() != nullptr ? GetRenderManager()->GetCurrentCamera() : nullptr;
    if (camera != nullptr)
    {
        const float viewWidth = camera->GetFarPlaneWorldWidth();
        data->worldToCamera = camera->GetWorldToCameraMatrix();
        const Vector3f velocity = camera->GetVelocity();
        // The velocity is brought into the particles' space: local particles need it turned by the
        // inverse of this object's rotation.
        data->cameraVelocity =
            emitter->GetInfo().useWorldSpace ? velocity : RotateVectorByQuat(Inverse(rotation), velocity);
        const Transform* cameraTransform = camera->GetGameObject().QueryComponent<Transform>();
        if (cameraTransform != nullptr)
            data->cameraRotation = cameraTransform->GetRotation();
        if (camera->GetOrthographic())
        {
            data->sizeFactorA = 0.0f;
            data->sizeFactorB = viewWidth * maxParticleSize;
        }
        else
        {
            // The view narrows in proportion to depth, and z is negative in front of the camera,
            // hence the minus. With a far plane at 100 that is 200 wide and a limit of 0.25, A is
            // -0.5: at z = -10 the view is 20 wide and the largest size is 5.
            data->sizeFactorA = -(viewWidth * maxParticleSize) / camera->GetFar();
            data->sizeFactorB = 0.0f;
        }
    }
    data->cameraVelocityScale = cameraVelocityScale;
    data->velocityScale = velocityScale;
    data->lengthScale = lengthScale;
    data->renderMode = renderMode;
    data->totalFrames = LegacyTotalFrames(int32_t(m_UVRects.size()), uvAnimation.cycles);
    data->worldSpace = emitter->GetInfo().useWorldSpace;
    data->particles = particleCopy;
    data->particleCount = int32_t(particles.size());
    data->rects = rectCopy;
    data->rectCount = int32_t(m_UVRects.size());
    return index;
}

void DrawLegacyParticles(const RenderNodeQueue& queue, uint32_t nodeIndex,
                         const ShaderChannelsRecord& channels, int32_t)
{
    const RenderNode& node = queue[nodeIndex];
    const auto* data = static_cast<const LegacyParticleRenderNodeData*>(node.nodeData);
    if (data == nullptr || data->particleCount <= 0 || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    const MeshVertexFormat* format = kPositionNormalColorUV0VertexFormat.GetFormat();
    if (vbo == nullptr || format == nullptr)
        return;
    const uint32_t vertexCount = 4u * uint32_t(data->particleCount);
    DynamicVBOChunk chunk;
    if (!vbo->GetChunk(sizeof(LegacyParticleVertex), vertexCount, 0, kPrimitiveQuads, &chunk) ||
        chunk.vertices == nullptr)
        return;
    LegacyParticleRenderNodeData geometry = *data;
    if (geometry.rectCount < 1)
        geometry.rects = nullptr;
    GenerateLegacyParticleGeometry(static_cast<LegacyParticleVertex*>(chunk.vertices), geometry);
    vbo->ReleaseChunk(chunk, vertexCount, 0);
    // The vertices are in world space already.
    SetupObjectMatrix(Matrix4x4f(Matrix4x4f::kIdentity), 0);
    if (node.propertyBlock != nullptr)
        device.SetShaderPropertiesCopied(*node.propertyBlock);
    DynamicVBODrawParams params;
    params.topology = kPrimitiveQuads;
    params.stride = sizeof(LegacyParticleVertex);
    params.vertexCount = vertexCount;
    vbo->DrawChunk(chunk, params, channels, format->GetAvailableChannels(),
                   format->GetVertexDeclaration(channels.channelMask), nullptr, 0);
}

void ReleaseLegacyParticleNodeData(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue[nodeIndex];
    auto* data = static_cast<LegacyParticleRenderNodeData*>(node.nodeData);
    // Clearing the pointer below makes a second call return here instead of freeing twice; a node
    // without data is skipped as well.
    if (data == nullptr || data->particles == nullptr)
        return;
    TORVO_FREE(kMemTempJobAlloc, const_cast<LegacyParticle*>(data->particles));
    data->particles = nullptr;
    data->particleCount = 0;
}

void RegisterLegacyParticleRendererClass()
{
    RegisterClassCallbacks(ParticleRenderer::kClassID, &ParticleRenderer::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
}
