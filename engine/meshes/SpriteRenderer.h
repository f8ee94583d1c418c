#pragma once
// Draws one sprite at its game object's transform, tinted and optionally mirrored. Sprites have no device
// buffers: each draw writes the sprite's vertices and indices into the dynamic vertex buffer, and a run of
// sprite nodes the render loop batches is written by jobs of 64 sprites into chunks of at most 32,767
// vertices, one draw per chunk.
#include <cstdint>
#include <string>

#include "engine/camera/RenderNode.h"
#include "engine/core/math/Color.h"
#include "engine/meshes/Renderer.h"
#include "engine/objects/PPtr.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/textures/Sprite.h"

class ShaderPropertySheet;

// The per-node draw record: a counted reference to the sprite's render mesh (or null), flips and colour.
struct SpriteNodeData
{
    SharedSpriteRenderData* renderData = nullptr;
    uint8_t flipX = 0;
    uint8_t flipY = 0;
    ColorRGBAf color{1, 1, 1, 1};
};

// Sprite batches: sprites per job, jobs per chunk and vertices per chunk.
constexpr uint32_t kSpritesPerBatchJob = 64;
constexpr uint32_t kSpriteBatchJobsPerChunk = 128;
constexpr uint32_t kSpriteChunkMaxVertices = 0x7FFF;

// The four sprite vertex layouts by pass: index (reads tangent ? 2 : 0) + (reads normal ? 1 : 0).
uint32_t SpriteVertexFormatIndex(uint32_t passChannelMask);
uint32_t SpriteVertexFormatMask(uint32_t index);
// The tint as it is written: gamma to linear in a linear frame (power 2.2 above 1), then packed to bytes
// r, g, b, a (clamped, times 255, plus 0.5, truncated).
uint32_t PackSpriteColor(const ColorRGBAf& color, bool linear);
// The texture slots of a sprite: "_MainTex" with its texel size in "_MainTex_TexelSize", and "_AlphaTex"
// when the sprite has a separate alpha texture.
void SetSpriteTextureProperties(ShaderPropertySheet& sheet, const SpriteRenderData& renderData);

class SpriteRenderer : public Renderer
{
    TORVO_DECLARE_CLASS(SpriteRenderer, Renderer, 212)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    SpriteRenderer(MemoryLabel label, CreationRegistration mode);
    ~SpriteRenderer() override;

    void AfterLoad(int32_t awakeMode) override;
    void Reset() override;
    void CleanupBeforeDestroy() override;

    // The sprite by instance ID; a change dirties the bounds, refreshes the alpha keyword and the cached
    // sprite.
    void SetSprite(int32_t spriteInstanceID);
    int32_t GetSpriteID() const { return m_Sprite.GetInstanceID(); }
    Sprite* GetSprite() const { return m_Sprite.Dereference(); }
    Sprite* GetCachedSprite() const { return m_CachedSprite; }
    void UpdateCachedSprite();
    // Called by the sprite for every user when it is destroyed.
    void ClearCachedSprite();
    // The renderer's own sheet gets the sprite's textures, and every material the "ETC1_EXTERNAL_ALPHA"
    // keyword when the sprite has a separate alpha texture (off otherwise).
    void UpdateExternalAlphaKeyword();

    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    bool GetFlipX() const { return m_FlipX; }
    bool GetFlipY() const { return m_FlipY; }
    void SetFlipX(bool flip);
    void SetFlipY(bool flip);

    void UpdateLocalAABB() override;
    // The cached sprite's render mesh with one reference added; null without a sprite or with an empty mesh.
    SharedSpriteRenderData* AcquireRenderData() const;
    int32_t AddAsRenderNode(RenderNode* nodes, const RenderNodeArguments& arguments) override;

    // The node fill of renderer type 3 on the main thread and on job workers.
    static int32_t PrepareRenderNodes(BaseRenderer& renderer, float lodFade, RenderNode* nodes,
                                      int32_t nodeIndex, RenderNodePageBlock& pages, void* typeData);
    static int32_t PrepareRenderNodesJob(struct RenderNodeJobContext& context, BaseRenderer& renderer,
                                         float lodFade, RenderNode* nodes, int32_t nodeIndex,
                                         RenderNodePageBlock& pages, void* typeData);
    static void DrawNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const ShaderChannelsRecord& pass,
                         int32_t subMeshIndex);
    static void DrawBatch(const RenderNodeQueue& queue, const NodeBatch& batch,
                          const ShaderChannelsRecord& pass);
    static void ReleaseNodeData(RenderNodeQueue& queue, uint32_t nodeIndex);

protected:
    // The transform type always carries the non-uniform-scale mark and never the mirror mark, so the
    // face culling of a flipped sprite stays as it is.
    void UpdateTransformInfo() override;

private:
    void FillSpriteNode(RenderNode& node, RenderNodePageBlock& pages);

    PPtr<Sprite> m_Sprite;
    ColorRGBAf m_Color{1, 1, 1, 1};
    bool m_FlipX = false;
    bool m_FlipY = false;
    Sprite* m_CachedSprite = nullptr;
    SpriteUserNode m_SpriteNode;
};

// The animation binding of a sprite renderer's sprite: object-reference curves of "m_Sprite" only.
class SpriteRendererAnimationBinding : public Kinemor::IAnimationBinding
{
public:
    float GetFloatValue(const Kinemor::BoundValue&) const override { return 0.0f; }
    void SetFloatValue(const Kinemor::BoundValue&, float) const override {}
    void SetReferenceValue(const Kinemor::BoundValue& bound, int32_t instanceID) const override;
    int32_t GetReferenceValue(const Kinemor::BoundValue& bound) const override;
    bool GenerateBinding(const char* attribute, bool isReference,
                         Kinemor::BindingRecord& binding) const override;
    // The type of the bound value: the Sprite class.
    int32_t GetValueType(const Kinemor::BindingRecord&) const override { return 213; }
    std::string GetAttributeName(Object*, const char*) const override { return std::string(); }
    std::string GetPropertyPath(const Kinemor::BindingRecord&) const override { return "m_Sprite"; }

    static constexpr int32_t kBindingKind = 23;
};

void RegisterSpriteRendererClass();
