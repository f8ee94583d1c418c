/*
 * Draws textures as pixel-aligned quads or nine-slice grids through the dynamic vertex buffer,
 * both for elements placed by a transform and for direct DrawGUITexture calls. Each path fills
 * vertices, puts the texture and its UV scale in a property sheet and ends in DrawGUIChunk; unless
 * a direct caller brings its own material, they share one that is made on demand. An element keeps
 * its sheet and rebuilds it when the texture's size or mip limit changes, while a direct call
 * builds a temporary one. The element loads its own pixel projection, whereas direct calls draw
 * with the device's current matrices.
 */
#include "engine/text/GUITexture.h"

#include <cmath>
#include <cstring>

#include "engine/camera/StoredFields.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderRuntime.h"

TORVO_IMPLEMENT_CLASS(GUITexture, "GUITexture")

using TextRenderingPrivate::TextRect;

namespace
{
constexpr uint32_t kGUIVertexChannels =
    (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);

// Resolved by the graphics start-up (static formats only).
const StaticVertexFormat s_GUIVertexFormat(kGUIVertexChannels);

// Copied byte for byte into the vertex buffer, so the member order and size must agree with
// s_GUIVertexFormat: 12 bytes of position, 4 of colour and 8 of UV.
struct GUIVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(GUIVertex) == 24, "GUI vertices are 24 bytes");

// The 4 x 4 grid's nine cells, two triangles each.
struct NineSliceIndices
{
    uint16_t values[54];
    NineSliceIndices()
    {
        int32_t n = 0;
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t c = 0; c < 3; ++c)
            {
                // The first corner of the cell in row r, column c. The centre cell has f = 5 and
                // gives the triangles 5, 9, 6 and 6, 9, 10.
                const uint16_t f = (uint16_t)(4 * r + c);
                const uint16_t cell[6] = {f, (uint16_t)(f + 4), (uint16_t)(f + 1), (uint16_t)(f + 1), (uint16_t)(f + 4),
                                          (uint16_t)(f + 5)};
                for (uint16_t index : cell)
                    values[n++] = index;
            }
    }
};
const NineSliceIndices kNineSlice;

// An instance ID and not a pointer, so a material destroyed elsewhere shows up as a failed lookup
// and GetGUIMaterial makes a new one.
int32_t s_GUIMaterialID = 0;

// Halves go up for negative values too: 2.5 gives 3 and -0.5 gives 0. Callers round edges, not
// sizes, so rectangles that share an edge leave no gap or overlap.
float RoundEdge(float value)
{
    return std::floor(value + 0.5f);
}

const FastPropertyName& MainTexName()
{
    static const FastPropertyName s_Name("_MainTex");
    return s_Name;
}

// The mip limit a texture is drawn with: the global one for a texture with mipmaps, else 0.
int32_t MipLimitOf(const Texture& texture)
{
    return texture.HasMipMap() ? GetMasterTextureLimit() : 0;
}

// "_MainTex" and its scale: a non-power-of-two 2D texture the device had to make larger is drawn from
// the part that holds the image.
void SetMainTexture(ShaderPropertySheet& sheet, const Texture& texture)
{
    sheet.SetTexture(MainTexName(), texture.GetTextureID().m_ID, texture.GetDimension());
    float scale[2] = {1.0f, 1.0f};
    const float offset[2] = {0.0f, 0.0f};
    const int32_t w = texture.GetDataWidth(), h = texture.GetDataHeight();
    const int32_t gw = texture.GetGPUWidth(), gh = texture.GetGPUHeight();
    // Clearing the lowest set bit leaves zero just for powers of two (and for zero): 256 & 255 is
    // 0, while 300 & 299 is 296.
    const bool powerOfTwo = (w & (w - 1)) == 0 && (h & (h - 1)) == 0;
    // A 300 x 200 image held in a 512 x 256 GPU texture gets the scale 0.586 x 0.781, so UV 1
    // lands on the image's edge and not in the padding.
    if (texture.GetDimension() == 2 && !powerOfTwo && (gw != w || gh != h))
    {
        const int32_t limit = MipLimitOf(texture);
        // Both sizes are shifted to the mip level that is drawn, where the image's size is rounded
        // down: 5 texels in 8 at limit 1 give 2 / 4. A GPU size that shifts to 0 keeps scale 1 and
        // avoids dividing by zero.
        if ((gw >> limit) >= 1)
            scale[0] = (float)(w >> limit) / (float)(gw >> limit);
        if ((gh >> limit) >= 1)
            scale[1] = (float)(h >> limit) / (float)(gh >> limit);
    }
    sheet.SetTextureScaleOffset(MainTexName(), scale, offset);
}

// Fills and draws a chunk of the dynamic vertex buffer through every pass of the material, the sheet
// (when given) over the material's values.
void DrawGUIChunk(const GUIVertex* vertices, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                  Material& material, const ShaderPropertySheet* sheet)
{
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    const StaticVertexFormat& format = s_GUIVertexFormat;
    const MeshVertexFormat* vertexFormat = format.GetFormat();
    // Without a vertex buffer or a resolved format the draw is dropped silently.
    if (vbo == nullptr || vertexFormat == nullptr)
        return;
    DynamicVBOChunk chunk;
    if (!vbo->GetChunk(sizeof(GUIVertex), vertexCount, indexCount, kPrimitiveTriangles, &chunk))
        return;
    if (chunk.vertices != nullptr)
        std::memcpy(chunk.vertices, vertices, sizeof(GUIVertex) * vertexCount);
    if (chunk.indices != nullptr)
        std::memcpy(chunk.indices, indices, sizeof(uint16_t) * indexCount);
    // The chunk is filled and handed back before any drawing; the passes below then all reuse the
    // same data.
    vbo->ReleaseChunk(chunk, vertexCount, indexCount);
    DynamicVBODrawParams params;
    params.stride = sizeof(GUIVertex);
    for (int32_t pass = 0; pass < material.GetPassCount(); ++pass)
    {
        if (material.SetPass(pass, GetGlobalShaderState()) == nullptr)
            continue;
        // Applied after SetPass in every pass, because setting the pass brings in the material's
        // own values, which the sheet has to override.
        if (sheet != nullptr)
            device.SetShaderPropertiesCopied(*sheet);
        vbo->DrawChunk(chunk, params, format.GetMask(), vertexFormat->GetVertexDeclaration(format.GetMask()),
                       nullptr, 0);
    }
}

// Vertex 4 * row + column matches the numbering in NineSliceIndices. Callers pass the visually
// lowest edge as row 0, so one index array and winding serve both y directions.
void FillGrid(GUIVertex (&grid)[16], const float xs[4], const float us[4], const float ys[4], const float vs[4],
              ColorRGBA32 color)
{
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t column = 0; column < 4; ++column)
            grid[4 * row + column] = GUIVertex{xs[column], ys[row], 0.0f, color, us[column], vs[row]};
}
} // namespace

// The property sheet and cached sizes are not transferred; AfterLoad derives them again from the
// loaded texture.
template <class TransferFunction> void GUITexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture", kMetaFlagSetting);
    StoredColor color{m_Color};
    transfer.Transfer(color, "m_Color", kMetaFlagSetting);
    StoredRect inset{m_PixelInset};
    transfer.Transfer(inset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(GUITexture)

void GUITexture::Reset()
{
    Super::Reset();
    // The texture is not reset, so the sheet built for it remains valid.
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
    m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    m_PixelInset = Rectf{0, 0, 0, 0};
}

void GUITexture::AfterLoad(int32_t mode)
{
    Super::AfterLoad(mode);
    BuildPropertySheet();
}

Texture* GUITexture::GetTexture() const
{
    return m_Texture;
}

void GUITexture::SetTexture(Texture* texture)
{
    m_Texture = texture;
    // Needed at once: RenderGUIElement compares just the size and mip limit, so a new texture of
    // the same size would otherwise be drawn with the old one's sheet.
    BuildPropertySheet();
}

// Borders are read at draw time and are not part of the sheet, so no rebuild is needed.
void GUITexture::SetBorders(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    m_LeftBorder = left;
    m_RightBorder = right;
    m_TopBorder = top;
    m_BottomBorder = bottom;
}

Material* GUITexture::GetGUIMaterial()
{
    if (Material* cached = dynamic_instanceID_cast<Material>(Object::IDToPointer(s_GUIMaterialID)))
        return cached;
    // Cleared before the shader lookup, so a failure leaves no stale ID and the next call tries
    // again.
    s_GUIMaterialID = 0;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-GUITexture") : nullptr;
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, 61);
    s_GUIMaterialID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// A GetGUIMaterial call after this makes a fresh material, which then needs forgetting again.
void GUITexture::ForgetGUIMaterial()
{
    // The material is kept loaded, so the engine's object clean-up leaves it: it goes with the class.
    if (Material* material = dynamic_instanceID_cast<Material>(Object::IDToPointer(s_GUIMaterialID)))
        Object::DeleteInstance(material);
    s_GUIMaterialID = 0;
}

void GUITexture::BuildPropertySheet()
{
    // The result is not used; the call makes the shared material exist before the first draw.
    GetGUIMaterial();
    Texture* texture = GetTexture();
    // The old sheet and cached sizes stay in place, which does no harm to drawing since
    // RenderGUIElement returns early without a texture.
    if (texture == nullptr)
        return;
    m_Sheet.Clear();
    SetMainTexture(m_Sheet, *texture);
    m_CachedWidth = texture->GetDataWidth();
    m_CachedHeight = texture->GetDataHeight();
    m_CachedMipLimit = MipLimitOf(*texture);
}

// The scale gives a size in viewport fractions around the position, and the inset adds pixels.
// With position 0.5, scale 0.2, width 800, inset x 10 and inset width 20, the left edge is 330,
// the right edge 510 and the width 180. At scale 0 the inset alone sets the size. The result is
// not rounded.
TextRect GUITexture::GetCameraScreenRect(const TextRect& camera)
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    const Vector3f p = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    const Vector3f s = transform != nullptr ? transform->GetWorldScale() : Vector3f(1, 1, 1);
    const float W = camera.width, H = camera.height;
    const Rectf& inset = m_PixelInset;
    TextRect r;
    r.x = (p.x - s.x / 2) * W + inset.x;
    r.y = (p.y - s.y / 2) * H + inset.y;
    r.width = (p.x + s.x / 2) * W + inset.x + inset.width - r.x;
    r.height = (p.y + s.y / 2) * H + inset.y + inset.height - r.y;
    return r;
}

void GUITexture::RenderGUIElement(const TextRect& camera)
{
    Texture* texture = GetTexture();
    if (texture == nullptr || !IsGfxDevice())
        return;
    // A texture can change size, or the global mip limit can move, without a SetTexture call, so
    // the sheet is checked at every draw.
    if (texture->GetDataWidth() != m_CachedWidth || texture->GetDataHeight() != m_CachedHeight ||
        MipLimitOf(*texture) != m_CachedMipLimit)
        BuildPropertySheet();
    Material* material = GetGUIMaterial();
    if (material == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // Must come before the projection is loaded, so that the matrices it takes are the caller's.
    SavedDeviceMatrices saved(device);
    LoadPixelOrthoProjection(Rectf{0, 0, camera.width, camera.height}, device, true, false);

    const TextRect r = GetCameraScreenRect(camera);
    const ColorRGBA32 color = ColorRGBA32::FromColorRGBA(m_Color);
    // An x of 10.4 and width of 20.3 give the edges 10 and 31, so the drawn width can differ
    // slightly from the rounded width.
    const float left = RoundEdge(r.x), right = RoundEdge(r.x + r.width);
    const float bottom = RoundEdge(r.y), top = RoundEdge(r.y + r.height);
    const float w = (float)texture->GetDataWidth(), h = (float)texture->GetDataHeight();
    // Borders take as many pixels as texels and the middle column stretches. A 64-texel width with
    // borders of 16 drawn from 100 to 300 gives x = 100, 116, 284, 300 and u = 0, 0.25, 0.75, 1.
    // The rows below work the same way from the bottom up. Zero borders just make the outer cells
    // empty.
    const float xs[4] = {left, left + m_LeftBorder, right - m_RightBorder, right};
    const float us[4] = {0.0f, m_LeftBorder / w, 1.0f - m_RightBorder / w, 1.0f};
    const float ys[4] = {bottom, bottom + m_BottomBorder, top - m_TopBorder, top};
    const float vs[4] = {0.0f, m_BottomBorder / h, 1.0f - m_TopBorder / h, 1.0f};
    GUIVertex grid[16];
    FillGrid(grid, xs, us, ys, vs, color);
    DrawGUIChunk(grid, 16, kNineSlice.values, 54, *material, &m_Sheet);
}

void DrawGUITexture(const Rectf& screen, Texture* texture, const Rectf& source, int32_t left, int32_t right,
                    int32_t top, int32_t bottom, ColorRGBA32 color, float borderScale, Material* material)
{
    Material* gui = GUITexture::GetGUIMaterial();
    if (texture == nullptr)
    {
        TORVO_ERROR("DrawGUITexture: texture is null");
        return;
    }
    if (material == nullptr)
        material = gui;
    if (material == nullptr || !IsGfxDevice())
        return;
    const float x0 = RoundEdge(screen.x), x1 = RoundEdge(screen.x + screen.width);
    const float y0 = RoundEdge(screen.y), y1 = RoundEdge(screen.y + screen.height);
    // Screen y grows downwards: the top edge y0 takes the top of the source rectangle.
    ShaderPropertySheet sheet;
    SetMainTexture(sheet, *texture);
    // Without borders a single quad does the work of the sixteen-vertex grid.
    if (left == 0 && right == 0 && top == 0 && bottom == 0)
    {
        const GUIVertex quad[4] = {
            {x0, y1, 0.0f, color, source.x, source.y},
            {x1, y1, 0.0f, color, source.x + source.width, source.y},
            {x0, y0, 0.0f, color, source.x, source.y + source.height},
            {x1, y0, 0.0f, color, source.x + source.width, source.y + source.height},
        };
        // Vertices 0 and 1 are the bottom corners and 2 and 3 the top ones; the winding is the
        // same as in a nine-slice cell.
        const uint16_t indices[6] = {0, 2, 1, 1, 2, 3};
        DrawGUIChunk(quad, 4, indices, 6, *material, &sheet);
        return;
    }
    const float w = (float)texture->GetDataWidth(), h = (float)texture->GetDataHeight();
    const float k = borderScale;
    // Rows run from the visual bottom, y1, up to y0. For y0 = 0, y1 = 100, bottom 10 and top 20
    // they are 100, 90, 20, 0.
    const float ys[4] = {y1, y1 - bottom, y0 + top, y0};
    // On screen a border keeps its own size in pixels; borderScale only changes how many texels it
    // shows. A 10-pixel border at scale 2 on a texture 100 high covers 0.2 in v.
    const float vs[4] = {source.y, source.y + bottom * k / h, source.y + source.height - top * k / h,
                         source.y + source.height};
    const float xs[4] = {x0, x0 + left, x1 - right, x1};
    const float us[4] = {source.x, source.x + left * k / w, source.x + source.width - right * k / w,
                         source.x + source.width};
    GUIVertex grid[16];
    FillGrid(grid, xs, us, ys, vs, color);
    DrawGUIChunk(grid, 16, kNineSlice.values, 54, *material, &sheet);
}

void DrawGUITexture(const Rectf& screen, Texture* texture, ColorRGBA32 color, Material* material)
{
    // The full UV square with zero borders takes the single-quad path, where the border scale has
    // no effect.
    DrawGUITexture(screen, texture, Rectf{0, 0, 1, 1}, 0, 0, 0, 0, color, 1.0f, material);
}

void DrawGUITexture(const Rectf& screen, Texture* texture, int32_t left, int32_t right, int32_t top,
                    int32_t bottom, ColorRGBA32 color, Material* material)
{
    DrawGUITexture(screen, texture, Rectf{0, 0, 1, 1}, left, right, top, bottom, color, 1.0f, material);
}
