/*
 * Turns sprite renderers into render nodes and draws them by writing tinted, mirrored geometry on
 * the fly. Setters and loading keep a cached sprite pointer, the bounds and a property sheet in
 * step with the sprite reference. Node preparation, on the main thread or on a worker, copies
 * flips and colour and takes a counted reference to the sprite's mesh, so drawing reads the node
 * and not the renderer. DrawNode writes one sprite in its local space, while DrawBatch splits a
 * run into jobs that write world-space vertices. References are given back by the node's release
 * callback and by each job record when it is freed.
 */
#include "engine/meshes/SpriteRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <typeinfo>

#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/SharedRendererScene.h"
#include "engine/camera/StoredFields.h"
#include "engine/core/math/Color.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/meshes/BatchVertexTransform.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ShaderHost.h"
#include "engine/shaders/ShaderPropertySheet.h"
#include "engine/textures/Texture2D.h"

TORVO_IMPLEMENT_CLASS(SpriteRenderer, "SpriteRenderer")

namespace
{
constexpr uint32_t kNormalBit = 1u << kShaderChannelNormal;
constexpr uint32_t kTangentBit = 1u << kShaderChannelTangent;
// Indexed like the format table in SpriteVertexFormat: odd entries add 0x02 to 0x0D, and entries 2
// and 3 add 0x80. The drawing code tests the normal and tangent bits of these masks to choose the
// stride and the attributes written, so the two tables have to keep the same order.
constexpr uint32_t kSpriteFormatMasks[4] = {0x0D, 0x0F, 0x8D, 0x8F};

StaticVertexFormat& SpriteVertexFormat(uint32_t index)
{
    StaticVertexFormat* formats[4] = {&kPositionColorUV0VertexFormat, &kPositionNormalColorUV0VertexFormat,
                                      &kPositionColorUV0TangentVertexFormat,
                                      &kPositionNormalColorUV0TangentVertexFormat};
    // The mask keeps the index within 0 to 3, so 5 reads entry 1 and not past the table.
    return *formats[index & 3u];
}

bool IsLinearFrame()
{
    Tintwork::ShaderHost* host = Tintwork::GetShaderHost();
    // Without a shader host the frame counts as gamma, and colours are packed unconverted.
    return host != nullptr && host->IsLinearColorSpace();
}

uint8_t PackChannel(float c)
{
    const float clamped = std::clamp(c, 0.0f, 1.0f);
    // Adding 0.5 before the truncating cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and
    // 1.0 gives 255.5, cut to 255. The clamp comes first because a larger value would not fit the
    // byte.
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

// The vertex matrix of a sprite: the world matrix mirrored on x and y as the flips ask.
Matrix4x4f FlippedMatrix(const Matrix4x4f& world, bool flipX, bool flipY)
{
    // Negating a whole column is the same as scaling by -1 on that axis before the world matrix.
    // The mirror therefore runs through the sprite's own origin, and the translation column stays
    // as it was.
    Matrix4x4f m = world;
    if (flipX)
        for (int r = 0; r < 4; ++r)
            m.Get(r, 0) = -m.Get(r, 0);
    if (flipY)
        for (int r = 0; r < 4; ++r)
            m.Get(r, 1) = -m.Get(r, 1);
    return m;
}

// Writes one sprite's vertices and its indices plus a vertex base.
void WriteSpriteGeometry(const SharedSpriteRenderData& data, const Matrix4x4f& matrix, uint32_t color,
                         uint32_t channelMask, uint32_t firstVertex, uint8_t*& vertices, uint16_t*& indices)
{
    // Both cursors are passed by reference and moved on to the end of what was written, so calling
    // this again appends the next sprite directly behind the last one.
    vertices = WriteSpriteVertices(data.vertices.begin(), data.vertices.end(), vertices, matrix, color,
                                   (channelMask & kNormalBit) != 0, (channelMask & kTangentBit) != 0);
    indices = WriteSpriteIndices(data.indices.begin(), data.indices.end(), indices, firstVertex);
}

// One job of a batch chunk: up to 64 sprites, each with its own reference to its render mesh.
struct SpriteBatchEntry
{
    // Counted: DrawBatch adds the reference when it fills the entry, and FreeBatchJob drops it.
    SharedSpriteRenderData* renderData;
    ColorRGBAf color;
    // Holds the mask of the chosen sprite format, not the pass's own mask, so the attributes
    // written add up to the chunk's stride.
    uint32_t channelMask;
    Matrix4x4f matrix;
};

struct SpriteBatchJob
{
    SpriteBatchEntry entries[kSpritesPerBatchJob];
    // Where the job's vertices start within its chunk. Indices are relative to the chunk, so each
    // sprite's indices are raised by this base plus the vertices of the sprites before it in the
    // job.
    uint32_t firstVertex;
    uint32_t spriteCount;
    bool linear;
};

// Starts an empty record in temporary job memory. No constructor runs, so the entries hold garbage
// until DrawBatch fills them, and only the first spriteCount of them may be read.
SpriteBatchJob* NewBatchJob(uint32_t firstVertex)
{
    void* block = LabeledAllocate(sizeof(SpriteBatchJob), 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__,
                                  __LINE__);
    SpriteBatchJob* job = static_cast<SpriteBatchJob*>(block);
    job->firstVertex = firstVertex;
    job->spriteCount = 0;
    // The colour space is read while the batch is recorded and carried in the job, so the worker
    // does not ask the shader host.
    job->linear = IsLinearFrame();
    return job;
}

// Must run exactly once for each record: at the end of the job that used it, or in DrawBatch when
// no chunk was given. A second run would release the meshes twice.
void FreeBatchJob(SpriteBatchJob* job)
{
    for (uint32_t i = 0; i < job->spriteCount; ++i)
        job->entries[i].renderData->Release(kMemSprites);
    LabeledFree(job, kMemTempJobAlloc);
}

// On a worker: writes the job's sprites into the part of the chunk the device mapped for it.
void BuildBatchGeometryJob(GeometryJobData* data)
{
    SpriteBatchJob* job = static_cast<SpriteBatchJob*>(data->userData);
    // Without mapped memory nothing is written, but the record is still freed below; otherwise its
    // mesh references would leak.
    if (data->vertexData != nullptr && data->indexData != nullptr)
    {
        uint8_t* vertices = static_cast<uint8_t*>(data->vertexData);
        uint16_t* indices = static_cast<uint16_t*>(data->indexData);
        uint32_t firstVertex = job->firstVertex;
        for (uint32_t i = 0; i < job->spriteCount; ++i)
        {
            const SpriteBatchEntry& entry = job->entries[i];
            WriteSpriteGeometry(*entry.renderData, entry.matrix, PackSpriteColor(entry.color, job->linear),
                                entry.channelMask, firstVertex, vertices, indices);
            // Example: a job that starts at vertex 256 with sprites of 4 vertices each uses the
            // bases 256, 260, 264 and so on.
            firstVertex += static_cast<uint32_t>(entry.renderData->vertices.size());
        }
    }
    FreeBatchJob(job);
}

SpriteRenderer* AsSpriteRenderer(BaseRenderer& base)
{
    // Compares the exact type, so an object of a class derived from SpriteRenderer also gives null
    // here, unlike with dynamic_cast.
    return typeid(base) == typeid(SpriteRenderer) ? static_cast<SpriteRenderer*>(&base) : nullptr;
}

void ApplyPropertyBlock(const RenderNode& node)
{
    if (node.propertyBlock != nullptr)
        GetGfxDevice().SetShaderPropertiesCopied(*node.propertyBlock);
}

void DrawSpriteChunk(DynamicVBO& vbo, const DynamicVBOChunk& chunk, uint32_t formatIndex,
                     uint32_t vertexCount, uint32_t indexCount, const ShaderChannelsRecord& pass)
{
    const MeshVertexFormat* format = SpriteVertexFormat(formatIndex).GetFormat();
    if (format == nullptr)
        return;
    DynamicVBODrawParams params;
    params.topology = kPrimitiveTriangles;
    // The stride has to equal the one the chunk was requested with. Both come from the same format
    // mask, which is why callers pass the format index and not a stride.
    params.stride = SpriteOutputVertexSize((SpriteVertexFormatMask(formatIndex) & kNormalBit) != 0,
                                           (SpriteVertexFormatMask(formatIndex) & kTangentBit) != 0);
    params.vertexCount = vertexCount;
    params.indexCount = indexCount;
    // The format tells which channels the vertices hold, while the vertex declaration is looked up
    // for the channels this pass reads.
    vbo.DrawChunk(chunk, params, format->GetAvailableChannels(),
                  format->GetVertexDeclaration(pass.channelMask), nullptr, 0);
}
} // namespace

uint32_t SpriteVertexFormatIndex(uint32_t passChannelMask)
{
    return ((passChannelMask & kTangentBit) != 0 ? 2u : 0u) + ((passChannelMask & kNormalBit) != 0 ? 1u : 0u);
}

uint32_t SpriteVertexFormatMask(uint32_t index)
{
    return kSpriteFormatMasks[index & 3u];
}

uint32_t PackSpriteColor(const ColorRGBAf& color, bool linear)
{
    float r = color.r, g = color.g, b = color.b;
    // Alpha is left out of the conversion, since it is coverage and not a colour intensity.
    if (linear)
    {
        r = GammaToLinearSpace(r);
        g = GammaToLinearSpace(g);
        b = GammaToLinearSpace(b);
    }
    const uint8_t bytes[4] = {PackChannel(r), PackChannel(g), PackChannel(b), PackChannel(color.a)};
    uint32_t packed;
    // Copying bytes, not shifting, keeps r, g, b, a in this memory order on any byte order. In a
    // gamma frame the colour (1, 0.5, 0, 1) is stored as 255, 128, 0, 255.
    std::memcpy(&packed, bytes, 4);
    return packed;
}

void SetSpriteTextureProperties(ShaderPropertySheet& sheet, const SpriteRenderData& renderData)
{
    static const FastPropertyName kMainTex("_MainTex"), kMainTexTexelSize("_MainTex_TexelSize"),
        kAlphaTex("_AlphaTex");
    const Texture2D* texture = renderData.texture.Dereference();
    // A sprite whose texture does not resolve still writes the main slot, with texture 0 and a
    // zero texel size, so no value of an earlier sprite stays there.
    float texel[4] = {0, 0, 0, 0};
    uint32_t id = 0;
    if (texture != nullptr)
    {
        id = texture->GetTextureID().m_ID;
        texel[0] = texture->GetTexelSizeX();
        texel[1] = texture->GetTexelSizeY();
        texel[2] = static_cast<float>(texture->GetDataWidth());
        texel[3] = static_cast<float>(texture->GetDataHeight());
    }
    sheet.SetTextureID(kMainTex, id, 2);
    sheet.SetVector(kMainTexTexelSize, texel);
    // Tests the stored ID, not the loaded object: a reference that is set but does not resolve
    // writes texture 0. UpdateExternalAlphaKeyword chooses the keyword by the same test, so the
    // two agree.
    if (renderData.alphaTexture.GetInstanceID() != 0)
    {
        const Texture2D* alpha = renderData.alphaTexture.Dereference();
        sheet.SetTextureID(kAlphaTex, alpha != nullptr ? alpha->GetTextureID().m_ID : 0u, 2);
    }
}

SpriteRenderer::SpriteRenderer(MemoryLabel label, CreationRegistration mode)
    : Renderer(label, mode, kRendererSprite)
{
    // No shadows and no probes for sprites.
    SetCastShadows(0);
    SetReceiveShadows(false);
    SetLightProbeUsage(0);
    // Clears the two-bit reflection probe field and leaves the other flags alone.
    SetRendererFlags(GetFlags() & ~(3u << kRendererReflectionProbeUsageShift));
    m_SpriteNode.owner = this;
    // A captureless lambda serves as a plain function pointer; the owner argument leads the
    // sprite's call back to this renderer.
    m_SpriteNode.clear = [](void* owner) { static_cast<SpriteRenderer*>(owner)->ClearCachedSprite(); };
}

SpriteRenderer::~SpriteRenderer()
{
    // Has to come before the members go away, because the sprite's user list links to this node
    // inside the renderer.
    m_SpriteNode.Unlink();
    // The sheet this renderer made is released here, also where no materials module installed the deleter.
    if (s_DeleteCustomProperties == nullptr)
    {
        delete m_CustomProperties;
        // Cleared so that the SetCustomProperties call below does not meet the deleted sheet.
        m_CustomProperties = nullptr;
    }
    SetCustomProperties(nullptr);
}

template <class TransferFunction> void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Sprite, "m_Sprite");
    // A remap pass is only concerned with object references, and colour and flips hold none, so it
    // stops after the sprite.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        StoredColor color{m_Color};
        transfer.Transfer(color, "m_Color");
        // The order of these calls and the alignment steps define the stored layout. The two flips
        // are written back to back and padded once after the second, so a field put between them
        // would shift existing data.
        transfer.Align();
        transfer.Transfer(m_FlipX, "m_FlipX");
        transfer.Transfer(m_FlipY, "m_FlipY");
        transfer.Align();
    }
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(SpriteRenderer)

void SpriteRenderer::AfterLoad(int32_t awakeMode)
{
    // Loading writes the fields directly and bypasses the setters, so the state derived from them
    // is rebuilt here: bounds, property sheet with keyword, and cached sprite.
    Renderer::AfterLoad(awakeMode);
    MarkBoundsDirty();
    UpdateExternalAlphaKeyword();
    UpdateCachedSprite();
}

void SpriteRenderer::Reset()
{
    Renderer::Reset();
    // One slot is also the most AddAsRenderNode accepts. Without graphics settings the slot is
    // left without the default material.
    SetMaterialCount(1);
    if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
        SetMaterial(settings->GetSpritesDefaultMaterial().GetInstanceID(), 0);
}

void SpriteRenderer::CleanupBeforeDestroy()
{
    // Leaves the sprite's user list before the base class tears down, so a sprite destroyed later
    // does not call back into this renderer.
    m_SpriteNode.Unlink();
    m_CachedSprite = nullptr;
    Renderer::CleanupBeforeDestroy();
}

void SpriteRenderer::SetSprite(int32_t spriteInstanceID)
{
    // Instance IDs are compared, so setting the same sprite again costs nothing. The new ID must
    // be stored before the two updates below, as both look the sprite up through m_Sprite.
    if (m_Sprite.GetInstanceID() == spriteInstanceID)
        return;
    m_Sprite.SetInstanceID(spriteInstanceID);
    MarkBoundsDirty();
    UpdateExternalAlphaKeyword();
    UpdateCachedSprite();
}

void SpriteRenderer::SetFlipX(bool flip)
{
    if (m_FlipX != flip)
    {
        m_FlipX = flip;
        // Only the bounds depend on the flip here; the mirroring itself is applied to the vertices
        // from the flags copied into each node.
        MarkBoundsDirty();
    }
}

void SpriteRenderer::SetFlipY(bool flip)
{
    if (m_FlipY != flip)
    {
        m_FlipY = flip;
        MarkBoundsDirty();
    }
}

void SpriteRenderer::UpdateCachedSprite()
{
    Sprite* sprite = m_Sprite.Dereference();
    // An unchanged pointer means the node is already in the right list, or in none when both are
    // null.
    if (sprite == m_CachedSprite)
        return;
    m_CachedSprite = sprite;
    MarkTransformDirty();
    MarkBoundsDirty();
    // The node can sit in one sprite's list at a time, so it leaves the old one before joining the
    // new one.
    m_SpriteNode.Unlink();
    if (sprite != nullptr)
        sprite->AddUser(m_SpriteNode);
}

void SpriteRenderer::ClearCachedSprite()
{
    // m_Sprite keeps its instance ID, so a later UpdateCachedSprite can look the sprite up again.
    m_CachedSprite = nullptr;
    m_SpriteNode.Unlink();
    MarkBoundsDirty();
}

void SpriteRenderer::UpdateExternalAlphaKeyword()
{
    Sprite* sprite = m_Sprite.Dereference();
    // Without a sprite, the sheet and the keywords stay as they were.
    if (sprite == nullptr)
        return;
    ShaderPropertySheet* sheet = GetCustomProperties();
    // The sheet is made on first need and then reused for later sprites; the renderer owns it
    // until its destructor.
    if (sheet == nullptr)
    {
        sheet = new ShaderPropertySheet();
        SetCustomProperties(sheet);
    }
    SetSpriteTextureProperties(*sheet, sprite->GetRenderData());
    // The hashes cover the sheet's contents, so they are computed after the last property is
    // written.
    sheet->ComputeHashes();
    const bool externalAlpha = sprite->GetRenderData().alphaTexture.GetInstanceID() != 0;
    for (int32_t i = 0; i < GetMaterialCount(); ++i)
    {
        Material* material =
            static_cast<Material*>(DereferencePPtrOfClass(GetMaterialID(i), Material::kClassID));
        if (material == nullptr)
            continue;
        if (externalAlpha)
            material->EnableKeyword("ETC1_EXTERNAL_ALPHA");
        else
            material->DisableKeyword("ETC1_EXTERNAL_ALPHA");
    }
}

void SpriteRenderer::UpdateLocalAABB()
{
    if (m_CachedSprite == nullptr)
    {
        m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        return;
    }
    m_LocalAABB = m_CachedSprite->GetBounds(Vector2f(0, 0), m_FlipX, m_FlipY);
}

void SpriteRenderer::UpdateTransformInfo()
{
    // Read before the matrix update, so it tells whether the transform was dirty on entry.
    const bool transformDirty = IsTransformDirty();
    UpdateWorldMatrixIfTransformDirty();
    // Replaces the low three bits of the type with 2 and keeps the higher ones: 13 (binary 1101)
    // becomes 10 (binary 1010).
    if (transformDirty)
        m_Data.m_TransformType = (m_Data.m_TransformType & ~7) | 2;
    if (IsBoundsDirty())
        UpdateLocalAABB();
    TransformAABB(m_Data.m_LocalAABB, m_Data.m_WorldMatrix, m_Data.m_WorldAABB);
}

SharedSpriteRenderData* SpriteRenderer::AcquireRenderData() const
{
    if (m_CachedSprite == nullptr)
        return nullptr;
    SharedSpriteRenderData* data = m_CachedSprite->GetRenderData().AcquireSharedData();
    if (data->vertices.empty() || data->indices.empty())
        return nullptr;
    // This reference belongs to the caller, who has to release it. For render nodes
    // ReleaseNodeData does so.
    data->AddRef();
    return data;
}

void SpriteRenderer::FillSpriteNode(RenderNode& node, RenderNodePageBlock& pages)
{
    // The record is built in the node pages and no destructor runs for it, so its mesh reference
    // has to be dropped through the release callback set below. Flips and colour are copies: later
    // changes to the renderer do not reach a node already filled.
    SpriteNodeData* data = new (pages.Allocate(sizeof(SpriteNodeData))) SpriteNodeData();
    data->renderData = AcquireRenderData();
    data->flipX = m_FlipX ? 1 : 0;
    data->flipY = m_FlipY ? 1 : 0;
    data->color = m_Color;
    node.nodeData = data;
    node.nodeFlags = 1;
    node.drawOne = &SpriteRenderer::DrawNode;
    node.drawMotionVectors = nullptr;
    node.drawMany = &SpriteRenderer::DrawBatch;
    node.release = &SpriteRenderer::ReleaseNodeData;
}

int32_t SpriteRenderer::AddAsRenderNode(RenderNode* nodes, const RenderNodeArguments& arguments)
{
    if (GetMaterialCount() > 1)
    {
        ReportLogEntry(
            Format("%s has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to "
                   "reset the SpriteRenderer's material list.",
                   GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetName() : ""),
            __LINE__, kLogModeWarning, GetInstanceID());
        return -1;
    }
    // Checked before the base class adds the node, so a sprite that cannot be drawn leaves no
    // half-filled node behind.
    if (m_CachedSprite == nullptr || arguments.pageBlock == nullptr)
        return -1;
    const int32_t index = Renderer::AddAsRenderNode(nodes, arguments);
    if (index < 0)
        return index;
    nodes[index].DisableProbes();
    FillSpriteNode(nodes[index], *arguments.pageBlock);
    return index;
}

int32_t SpriteRenderer::PrepareRenderNodes(BaseRenderer& base, float lodFade, RenderNode* nodes,
                                           int32_t nodeIndex, RenderNodePageBlock& pages, void*)
{
    SpriteRenderer* renderer = AsSpriteRenderer(base);
    if (renderer == nullptr || renderer->m_CachedSprite == nullptr)
        return -1;
    // Bounds and matrices are refreshed before FillRenderNode copies them into the node. Returning
    // -1 above leaves the node slot untouched.
    renderer->RefreshIfStale();
    RenderNode& node = nodes[nodeIndex];
    renderer->FillRenderNode(node, lodFade);
    node.DisableProbes();
    renderer->FillMaterials(node, pages);
    renderer->FillSpriteNode(node, pages);
    return nodeIndex;
}

int32_t SpriteRenderer::PrepareRenderNodesJob(RenderNodeJobContext& context, BaseRenderer& base,
                                              float lodFade, RenderNode* nodes, int32_t nodeIndex,
                                              RenderNodePageBlock& pages, void*)
{
    SpriteRenderer* renderer = AsSpriteRenderer(base);
    // A renderer without a sprite has nothing to draw and is not deferred. This test also makes
    // the m_CachedSprite access in the next condition valid.
    if (renderer != nullptr && renderer->m_CachedSprite == nullptr)
        return -1;
    // Pending texture coordinates and stale transforms are written on the main thread.
    if (renderer == nullptr || renderer->m_CachedSprite->GetRenderData().IsDirty() ||
        renderer->IsTransformInfoStale())
    {
        RenderNodeQueueBuild::DeferToMainThread(context);
        return -1;
    }
    RenderNode& node = nodes[nodeIndex];
    renderer->FillRenderNode(node, lodFade);
    node.DisableProbes();
    if (!renderer->FillMaterialsFromJob(node, pages))
    {
        // Undoes the partial fill: the property sheet the node holds is given back first, because
        // resetting the node loses the pointer. The main thread then prepares this renderer from
        // the start.
        if (node.rendererData.m_CustomProperties != nullptr)
            if (const RenderNodeMaterialHooks& hooks = GetRenderNodeMaterialHooks();
                hooks.releasePropertySheet)
                hooks.releasePropertySheet(node.rendererData.m_CustomProperties);
        node = RenderNode();
        RenderNodeQueueBuild::DeferToMainThread(context);
        return -1;
    }
    // Comes last, so the failure path above never has a mesh reference to release.
    renderer->FillSpriteNode(node, pages);
    return nodeIndex;
}

void SpriteRenderer::ReleaseNodeData(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue[nodeIndex];
    if (auto* data = static_cast<SpriteNodeData*>(node.nodeData))
    {
        if (data->renderData != nullptr)
            data->renderData->Release(kMemSprites);
        // Nulling the pointer makes a second release do nothing and lets the draw functions skip
        // the node. The record's memory stays with the pages.
        data->renderData = nullptr;
    }
}

void SpriteRenderer::DrawNode(const RenderNodeQueue& queue, uint32_t nodeIndex,
                              const ShaderChannelsRecord& pass, int32_t)
{
    const RenderNode& node = queue[nodeIndex];
    const auto* data = static_cast<const SpriteNodeData*>(node.nodeData);
    if (data == nullptr || data->renderData == nullptr || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr)
        return;
    const SharedSpriteRenderData& mesh = *data->renderData;
    const uint32_t formatIndex = SpriteVertexFormatIndex(pass.channelMask);
    const uint32_t mask = SpriteVertexFormatMask(formatIndex);
    const uint32_t stride = SpriteOutputVertexSize((mask & kNormalBit) != 0, (mask & kTangentBit) != 0);
    const uint32_t vertexCount = static_cast<uint32_t>(mesh.vertices.size());
    const uint32_t indexCount = static_cast<uint32_t>(mesh.indices.size());
    DynamicVBOChunk chunk;
    if (!vbo->GetChunk(stride, vertexCount, indexCount, kPrimitiveTriangles, &chunk))
        return;
    // Only the mirror is applied here and the vertices stay in the sprite's local space, whereas
    // DrawBatch uses the node's world matrix.
    Matrix4x4f matrix(Matrix4x4f::kIdentity);
    matrix = FlippedMatrix(matrix, data->flipX != 0, data->flipY != 0);
    uint8_t* vertices = static_cast<uint8_t*>(chunk.vertices);
    uint16_t* indices = chunk.indices;
    // The local pointers are copies that the writer moves on. The chunk has the sprite to itself,
    // so its indices start from base 0.
    if (vertices != nullptr && indices != nullptr)
        WriteSpriteGeometry(mesh, matrix, PackSpriteColor(data->color, IsLinearFrame()), mask, 0, vertices,
                            indices);
    vbo->ReleaseChunk(chunk, vertexCount, indexCount);
    ApplyPropertyBlock(node);
    DrawSpriteChunk(*vbo, chunk, formatIndex, vertexCount, indexCount, pass);
}

void SpriteRenderer::DrawBatch(const RenderNodeQueue& queue, const NodeBatch& batch,
                               const ShaderChannelsRecord& pass)
{
    if (batch.count == 0 || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr)
        return;
    // The vertices are written in world space.
    SetupObjectMatrix(Matrix4x4f(Matrix4x4f::kIdentity), 0);
    const uint32_t formatIndex = SpriteVertexFormatIndex(pass.channelMask);
    const uint32_t mask = SpriteVertexFormatMask(formatIndex);
    const uint32_t stride = SpriteOutputVertexSize((mask & kNormalBit) != 0, (mask & kTangentBit) != 0);
    GeometryJobInstruction jobs[kSpriteBatchJobsPerChunk];
    uint32_t next = 0;
    // Each turn fills and draws one chunk. A chunk ends at 32,767 vertices or 128 jobs. With
    // 4-vertex sprites the vertices run out first: 8,191 sprites take 32,764, and one more would
    // need 32,768. With 3-vertex sprites the jobs do: 128 * 64 = 8,192 sprites take 24,576
    // vertices.
    while (next < batch.count)
    {
        uint32_t jobCount = 0, vertexTotal = 0, indexTotal = 0;
        uint32_t jobVertices = 0, jobIndices = 0;
        SpriteBatchJob* open = nullptr;
        const RenderNode* first = nullptr;
        // Turns the open record into a job instruction with its sizes in bytes and resets the
        // per-job counts. For 64 sprites of 4 vertices and 6 indices that is 256 vertices and 384
        // indices, so 768 index bytes.
        auto closeJob = [&]
        {
            GeometryJobInstruction& job = jobs[jobCount++];
            job = GeometryJobInstruction();
            job.data.userData = open;
            job.data.vertexStride = stride;
            job.vertexSize = static_cast<size_t>(jobVertices) * stride;
            job.indexSize = static_cast<size_t>(jobIndices) * 2;
            job.vertexCount = jobVertices;
            job.indexCount = jobIndices;
            open = nullptr;
            jobVertices = jobIndices = 0;
        };
        for (; next < batch.count; ++next)
        {
            const RenderNode& node = queue[batch.entries[next].nodeIndex];
            const auto* data = static_cast<const SpriteNodeData*>(node.nodeData);
            if (data == nullptr || data->renderData == nullptr)
                continue;
            const uint32_t vertices = static_cast<uint32_t>(data->renderData->vertices.size());
            const uint32_t indices = static_cast<uint32_t>(data->renderData->indices.size());
            // A sprite no chunk can hold is left out rather than starting empty chunks forever.
            if (vertices > kSpriteChunkMaxVertices)
            {
                ReportLogEntry(
                    Format("A sprite of %u vertices is more than a sprite batch can hold (%u); it is not "
                           "drawn",
                           vertices, kSpriteChunkMaxVertices),
                    __LINE__, kLogModeError, node.instanceID);
                continue;
            }
            // Leaves next on this sprite, so it opens the following chunk. It is sure to fit
            // there, because a sprite larger than a whole chunk was skipped above.
            if (vertexTotal + vertices > kSpriteChunkMaxVertices)
                break;
            if (first == nullptr)
                first = &node;
            // The vertices recorded so far are the new job's base: after one full job of 4-vertex
            // sprites, the next starts at 256.
            if (open == nullptr)
                open = NewBatchJob(vertexTotal);
            SpriteBatchEntry& entry = open->entries[open->spriteCount++];
            entry.renderData = data->renderData;
            // The job needs its own reference because it releases the mesh when it finishes,
            // independently of the node.
            entry.renderData->AddRef();
            entry.color = data->color;
            entry.channelMask = mask;
            entry.matrix = FlippedMatrix(node.worldMatrix, data->flipX != 0, data->flipY != 0);
            vertexTotal += vertices;
            indexTotal += indices;
            jobVertices += vertices;
            jobIndices += indices;
            if (open->spriteCount == kSpritesPerBatchJob)
                closeJob();
            if (jobCount == kSpriteBatchJobsPerChunk)
            {
                // The break skips the loop's own increment; without this step the sprite just
                // recorded would be drawn again in the next chunk.
                ++next;
                break;
            }
        }
        // Closes a job with fewer than 64 sprites. The array cannot overflow: when 128 jobs are
        // reached, the last has just been closed and none is open.
        if (open != nullptr)
            closeJob();
        // Happens when all the remaining nodes were skipped; next has then reached the count and
        // the loop ends.
        if (jobCount == 0)
            continue;
        DynamicVBOChunk chunk;
        device.ScheduleDynamicVBOGeometryJobs(&BuildBatchGeometryJob, jobs, static_cast<int32_t>(jobCount),
                                              kPrimitiveTriangles, &chunk);
        if (chunk.chunkId == 0xFFFFFFFFu)
        {
            // No chunk: no job ran, so their records are freed here and nothing is drawn.
            for (uint32_t i = 0; i < jobCount; ++i)
                FreeBatchJob(static_cast<SpriteBatchJob*>(jobs[i].data.userData));
            // The position has already moved past these sprites, so the loop goes on with the rest
            // and does not retry them.
            continue;
        }
        // Has to come before the draw, which reads what the workers write. The job records may
        // already be freed at this point and must not be touched.
        for (uint32_t i = 0; i < jobCount; ++i)
            device.EndGeometryJob(jobs[i].fence);
        if (first != nullptr)
            ApplyPropertyBlock(*first);
        // One draw covers the whole chunk, so the property block of its first recorded sprite
        // applies to all of it.
        DrawSpriteChunk(*vbo, chunk, formatIndex, vertexTotal, indexTotal, pass);
    }
}

void SpriteRendererAnimationBinding::SetReferenceValue(const Kinemor::BoundValue& bound,
                                                       int32_t instanceID) const
{
    // A target that is gone or is no sprite renderer is ignored. Going through SetSprite keeps
    // bounds, textures and cached sprite in step with the animated value.
    if (SpriteRenderer* renderer = dynamic_instanceID_cast<SpriteRenderer>(bound.targetObject))
        renderer->SetSprite(instanceID);
}

int32_t SpriteRendererAnimationBinding::GetReferenceValue(const Kinemor::BoundValue& bound) const
{
    SpriteRenderer* renderer = dynamic_instanceID_cast<SpriteRenderer>(bound.targetObject);
    return renderer != nullptr ? renderer->GetSpriteID() : 0;
}

bool SpriteRendererAnimationBinding::GenerateBinding(const char* attribute, bool isReference,
                                                     Kinemor::BindingRecord& binding) const
{
    if (!isReference || attribute == nullptr || std::strcmp(attribute, "m_Sprite") != 0)
        return false;
    // One property can be bound, so its attribute number is 0. When the result is false the record
    // is left unchanged.
    binding.attribute = 0;
    return true;
}

namespace
{
SpriteRendererAnimationBinding* s_SpriteBinding = nullptr;

void RegisterSpriteRendererAnimationBinding()
{
    Kinemor::KinemorAnimation* animation = Kinemor::GetKinemorAnimation();
    // Does nothing without an animation module, and a repeated call does not create a second
    // binding.
    if (animation == nullptr || s_SpriteBinding != nullptr)
        return;
    void* memory =
        LabeledAllocate(sizeof(SpriteRendererAnimationBinding), alignof(SpriteRendererAnimationBinding),
                        kMemAnimation, 0, __FILE__, __LINE__);
    s_SpriteBinding = new (memory) SpriteRendererAnimationBinding();
    animation->RegisterBinding(SpriteRenderer::kClassID, SpriteRendererAnimationBinding::kBindingKind,
                               s_SpriteBinding);
}

void FreeSpriteRendererAnimationBinding()
{
    if (s_SpriteBinding == nullptr)
        return;
    // The object was made with placement new, so its destructor is called by hand before the
    // memory goes back under the label it was allocated with. Clearing the pointer allows a new
    // registration.
    s_SpriteBinding->~SpriteRendererAnimationBinding();
    LabeledFree(s_SpriteBinding, kMemAnimation);
    s_SpriteBinding = nullptr;
}
} // namespace

namespace
{
// What a rectangle transform's defaults need of the sprite renderer beside it: the sprite's rectangle,
// pixels per unit and unflipped bounds.
bool QuerySpriteSizing(Torvo::Component& component, UI::SpriteSizingInfo& info)
{
    SpriteRenderer* renderer = dynamic_instanceID_cast<SpriteRenderer>(&component);
    Sprite* sprite = renderer != nullptr ? renderer->GetSprite() : nullptr;
    // On false the info is left unwritten, so the caller has to check the result before reading
    // it.
    if (sprite == nullptr)
        return false;
    info.rectWidth = sprite->m_Rect.width;
    info.rectHeight = sprite->m_Rect.height;
    info.pixelsPerUnit = sprite->m_PixelsToUnits;
    const AABB bounds = sprite->GetBounds();
    info.boundsCenter = bounds.GetCenter();
    info.boundsExtent = bounds.GetExtent();
    return true;
}
} // namespace

void RegisterSpriteRendererClass()
{
    // The first lambda installs the animation binding, the sizing query and the node callbacks.
    // The second takes back the same three, so anything added to one needs its counterpart in the
    // other.
    RegisterClassCallbacks(
        SpriteRenderer::kClassID, &SpriteRenderer::RegisterClassInfoStatic,
        []
        {
            RegisterSpriteRendererAnimationBinding();
            UI::SetSpriteSizingQuery(&QuerySpriteSizing);
            RegisterRenderNodeCallbacks(kRendererSprite, &SpriteRenderer::PrepareRenderNodes,
                                        &SpriteRenderer::PrepareRenderNodesJob, nullptr, nullptr);
        },
        nullptr,
        []
        {
            FreeSpriteRendererAnimationBinding();
            UI::SetSpriteSizingQuery(nullptr);
            RegisterRenderNodeCallbacks(kRendererSprite, nullptr, nullptr, nullptr, nullptr);
        });
}
