/*
 * Turns a sprite into the quads of a UI element in four ways: stretched, nine-sliced, tiled or
 * partly filled. A property setter stores its value and marks what depends on it as changed;
 * PopulateVerticesOverride later picks the generator for the current mode, which clears the vertex
 * helper and writes new quads. The generators share DrawingDimensions for the padded,
 * aspect-fitted box, AdjustedBorders for borders that fit the rect, and RadialCut for pie-shaped
 * fills. AcceptsHit goes the other way, mapping a screen point through MapToSprite to a texel and
 * comparing its alpha with a threshold. Everything reads the sprite through ShownSprite, so a live
 * swap sprite affects drawing, layout and hit tests alike.
 */
#include "engine/ui/guisystem/core/Image.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/scripting/api/core/Attributes.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/core/PropertyAssign.h"
#include "engine/ui/guisystem/layout/LayoutInterfaces.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
// Divides, despite what the name suggests: sprite pixels over the pixels-per-unit ratio give local
// units. A 16 pixel border at ratio 2 becomes 8 units.
TE::Vector4 Scaled(TE::Vector4 v, float by)
{
    return TE::Vector4{v.x / by, v.y / by, v.z / by, v.w / by};
}

// A non-negative remainder of a division by 4, so a corner index never leaves the quad.
int64_t Corner(int64_t value)
{
    return ((value % 4) + 4) % 4;
}

// `padding` / `size` on one axis, 0 for an empty sprite (no division by zero).
float Fraction(float padding, float size)
{
    return size != 0.0f ? padding / size : 0.0f;
}

// Sets quad corners 0..3 (bottom-left, top-left, top-right, bottom-right) to the part (x0..x1, y0..y1)
// of the box (a to b), as fractions.
void SetPart(TE::Vector3* quad, float ax, float ay, float bx, float by, float x0, float x1, float y0, float y1)
{
    // Corners 0 and 1 share the left x and corners 0 and 3 the bottom y, the same corner order
    // that AddQuad and RadialCutCorners rely on.
    quad[0].x = quad[1].x = TE::Mathf::Lerp(ax, bx, x0);
    quad[2].x = quad[3].x = TE::Mathf::Lerp(ax, bx, x1);
    quad[0].y = quad[3].y = TE::Mathf::Lerp(ay, by, y0);
    quad[1].y = quad[2].y = TE::Mathf::Lerp(ay, by, y1);
    for (int i = 0; i < 4; ++i)
        quad[i].z = 0.0f;
}

// Adds quads until the mesh is full: tiling stops adding before a mesh would pass the vertex limit.
struct CappedQuads
{
    // Counts the vertices already in the writer too. The division by 4 rounds down, so a quad that
    // would fit only in part is not added.
    explicit CappedQuads(VertexHelper::QuadWriter& w)
        : writer(w), left((VertexHelper::kMaxVertices - w.VertexCount()) / 4)
    {
    }
    bool Full() const { return left <= 0; }
    [[gnu::always_inline]] bool Add(TE::Vector2 p0, TE::Vector2 p1, TE::Vector2 t0, TE::Vector2 t1)
    {
        if (Full())
            return false;
        // A false return means nothing was written, and callers use it to leave their loops.
        writer.AddRect(p0, p1, t0, t1);
        --left;
        return true;
    }

    VertexHelper::QuadWriter& writer;
    int32_t left; // quads that fit under the vertex limit
};

// The tiles of `length` at `step` a tile, for the room a tiled image makes: at least 1, at most a mesh.
int32_t TileCount(float length, float step)
{
    const float n = std::ceil(length / step);
    // The negated test also catches NaN, which would fail a plain n < 1 and then reach the integer
    // cast below. A length of 100 at step 32 gives ceil(3.125) = 4 tiles, the last one clipped
    // when drawn.
    if (!(n >= 1.0f))
        return 1;
    // The comparison is made in float before the cast, since casting an infinite or huge float to
    // int32_t is undefined.
    return n < static_cast<float>(VertexHelper::kMaxVertices) ? static_cast<int32_t>(n)
                                                              : VertexHelper::kMaxVertices;
}

// A radial cut quad (positions and uvs as the cut leaves them) into the writer.
void AddCut(VertexHelper::QuadWriter& writer, const TE::Vector3* positions, const TE::Vector3* uvs)
{
    // Copied because the caller's arrays are scratch space that the next cut overwrites, and the
    // uvs are held there as Vector3 so that one cutting routine serves both.
    const TE::Vector3 xyz[4] = {positions[0], positions[1], positions[2], positions[3]};
    const TE::Vector2 uv[4] = {
        {uvs[0].x, uvs[0].y}, {uvs[1].x, uvs[1].y}, {uvs[2].x, uvs[2].y}, {uvs[3].x, uvs[3].y}};
    writer.Add(xyz, uv);
}

// Whether a sprite border has a side of any width.
bool Bordered(TE::Vector4 b)
{
    return b.x * b.x + b.y * b.y + b.z * b.z + b.w * b.w > 0.0f;
}

// The next tile edge after `from`, or false when stepping by `step` does not move (a step that is not
// finite or too small for the coordinate's precision).
bool NextEdge(float from, float step, float* to)
{
    *to = from + step;
    // With a large coordinate and a tiny step, float addition can return `from` unchanged. The
    // tiling loops would then run forever, so they stop on false.
    return std::isfinite(step) && *to > from;
}
} // namespace

// The defaults draw the whole sprite: stretched, with the centre shown and a fill fraction of 1.
void Image::Ctor()
{
    m_Mode = ImageMode::Stretch;
    m_FillCentre = true;
    m_FillShape = FillShape::Radial360;
    m_FillFraction = 1.0f;
    m_FillClockwise = true;
    MaskAwareGraphic::Ctor();
    // Comes after the base constructor so that whatever it stores in this flag does not win. This
    // class builds its mesh through the vertex helper, in PopulateVerticesOverride.
    set_UsesDirectMeshFill(false);
}

void Image::StaticSetup()
{
    // Only empties the cache; SharedEtc1Material fetches the material on first use.
    s_SharedEtc1Material = nullptr;
}

// --- properties -----------------------------------------------------------------------------------------

void Image::set_SourceSprite(TE::Sprite* value)
{
    // A sprite influences the preferred size, the texture and material as well as the quads, so
    // all is marked changed, not just the geometry. Setting the same sprite again marks nothing.
    if (PropertyAssign::SetReference(m_SourceSprite, value))
        MarkAllChanged();
}

void Image::set_SwapSprite(TE::Sprite* value)
{
    if (PropertyAssign::SetReference(m_SwapSprite, value))
        MarkAllChanged();
}

void Image::set_Mode(ImageMode value)
{
    // The mode picks the generator but not the texture or material, so geometry alone is marked.
    // It also changes which size PreferredWidth and PreferredHeight report, and this setter does
    // not mark layout.
    if (PropertyAssign::SetValue(m_Mode, value))
        MarkGeometryChanged();
}

void Image::set_KeepAspect(bool value)
{
    if (PropertyAssign::SetValue(m_KeepAspect, value))
        MarkGeometryChanged();
}

void Image::set_FillCentre(bool value)
{
    if (PropertyAssign::SetValue(m_FillCentre, value))
        MarkGeometryChanged();
}

// Resets the origin as a side effect, so a caller setting both must set the shape first and the
// origin second.
void Image::set_FillShape(FillShape value)
{
    if (!PropertyAssign::SetValue(m_FillShape, value))
        return;
    MarkGeometryChanged();
    // An origin means something different for each shape: 3 is a valid corner for a radial fill,
    // but a horizontal fill knows only 0 and 1.
    m_FillOrigin = 0;
}

void Image::set_FillFraction(float value)
{
    // Clamped first (NaN stays NaN and, set twice, changes once); a NaN fraction draws nothing.
    if (PropertyAssign::SetValue(m_FillFraction, TE::Mathf::Clamp01(value)))
        MarkGeometryChanged();
}

void Image::set_FillClockwise(bool value)
{
    if (PropertyAssign::SetValue(m_FillClockwise, value))
        MarkGeometryChanged();
}

// Stores the value without a range check. The linear fills treat anything but 1 as 0, and the
// corner arithmetic of the radial fills wraps modulo 4.
void Image::set_FillOrigin(int32_t value)
{
    if (PropertyAssign::SetValue(m_FillOrigin, value))
        MarkGeometryChanged();
}

// --- queries --------------------------------------------------------------------------------------------

TE::Sprite* Image::ShownSprite()
{
    // The swap sprite wins while it is live; once it is cleared or destroyed the source sprite
    // shows again, with no state to restore.
    return IsLive(m_SwapSprite) ? m_SwapSprite : m_SourceSprite;
}

bool Image::HasBorder()
{
    TE::Sprite* sprite = ShownSprite();
    return IsLive(sprite) && Bordered(sprite->get_border());
}

float Image::get_PixelsPerUnit()
{
    TE::Sprite* sprite = ShownSprite();
    // A destroyed sprite is turned into null here because PixelsPerUnitOf tests only for null
    // before it reads from the sprite.
    return PixelsPerUnitOf(IsLive(sprite) ? sprite : nullptr);
}

// Sprite pixels per local unit, as the sprite's density over the canvas's reference density, each
// 100 when its owner is absent. A density of 200 on a canvas with reference 100 gives 2, so 64
// sprite pixels cover 32 units.
float Image::PixelsPerUnitOf(TE::Sprite* sprite)
{
    const float s = sprite != nullptr ? sprite->get_pixelsPerUnit() : 100.0f;
    TE::Canvas* canvas = get_OwnerCanvas();
    const float r = IsLive(canvas) ? canvas->get_referencePixelsPerUnit() : 100.0f;
    return s / r;
}

TE::Material* Image::SharedEtc1Material()
{
    // Liveness is tested on each call, not just null, so a cached material that has been destroyed
    // is fetched again.
    if (!IsLive(s_SharedEtc1Material))
        s_SharedEtc1Material = TE::Canvas::GetETC1SupportedCanvasMaterial();
    return s_SharedEtc1Material;
}

TE::Material* Image::AssignedMaterialOverride()
{
    // An explicitly assigned material wins over the sprite's needs. Only without one does a sprite
    // with a separate alpha texture get the shared material for split alpha, and other sprites the
    // fallback.
    if (IsLive(m_AssignedMaterial))
        return m_AssignedMaterial;
    TE::Sprite* sprite = ShownSprite();
    if (IsLive(sprite) && IsLive(sprite->get_associatedAlphaSplitTexture()))
        return SharedEtc1Material();
    return get_FallbackMaterial();
}

// Looks for a texture in order of preference: the sprite's own, the main texture of the material
// in use, then the shared white texture, so that an image without a sprite draws as a plain tinted
// shape.
TE::Texture* Image::DrawTextureOverride()
{
    TE::Sprite* sprite = ShownSprite();
    if (IsLive(sprite))
        return sprite->get_texture();
    TE::Material* material = get_AssignedMaterial();
    if (IsLive(material))
    {
        TE::Texture* main = material->get_mainTexture();
        if (IsLive(main))
            return main;
    }
    return SharedWhiteTexture();
}

void Image::ApplyMaterialOverride()
{
    // The base pushes the material and main texture first; the code after it deals only with the
    // separate alpha texture.
    Graphic::ApplyMaterialBody();
    if (!HasRenderer())
        return;
    TE::Sprite* sprite = ShownSprite();
    if (!IsLive(sprite))
    {
        // Without a sprite there is no split alpha, so one left from an earlier sprite must be
        // taken off the renderer.
        get_CachedCanvasRenderer()->SetAlphaTexture(nullptr);
        return;
    }
    TE::Texture2D* alpha = sprite->get_associatedAlphaSplitTexture();
    if (IsLive(alpha))
        get_CachedCanvasRenderer()->SetAlphaTexture(alpha);
}

void Image::SnapToNativeSizeOverride()
{
    TE::Sprite* sprite = ShownSprite();
    if (!IsLive(sprite))
        return;
    const TE::Rect pixels = sprite->get_rect();
    const float ppu = get_PixelsPerUnit();
    TE::RectTransform* rect = get_CachedRectTransform();
    // With both anchors at the same point sizeDelta is the element's size itself; with anchors
    // apart it would be added to the distance between them. A 128 x 64 pixel sprite at ratio 2
    // becomes 64 x 32 units.
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta(TE::Vector2{pixels.width / ppu, pixels.height / ppu});
    MarkAllChanged();
}

// Width the layout should give the image, in local units, and 0 without a sprite. Sliced and tiled
// images can grow from their smallest useful size, so they report the sprite's minimum size, while
// the other modes ask for its full width.
float Image::PreferredWidth()
{
    TE::Sprite* sprite = ShownSprite();
    if (!IsLive(sprite))
        return 0.0f;
    if (m_Mode == ImageMode::NineSlice || m_Mode == ImageMode::Tile)
        return TE::SpriteDataUtility::GetMinSize(sprite).x / get_PixelsPerUnit();
    return sprite->get_rect().width / get_PixelsPerUnit();
}

// The vertical twin of PreferredWidth; a change to one normally belongs in the other as well.
float Image::PreferredHeight()
{
    TE::Sprite* sprite = ShownSprite();
    if (!IsLive(sprite))
        return 0.0f;
    if (m_Mode == ImageMode::NineSlice || m_Mode == ImageMode::Tile)
        return TE::SpriteDataUtility::GetMinSize(sprite).y / get_PixelsPerUnit();
    return sprite->get_rect().height / get_PixelsPerUnit();
}

// Stored data bypasses the setters, so their limits are applied here. An origin out of range for
// its shape (0 to 1 for the linear shapes, 0 to 3 for the radial ones) falls back to 0 and is not
// clamped to the nearest valid value.
void Image::OnAfterDeserialize()
{
    if (m_FillOrigin < 0)
        m_FillOrigin = 0;
    else if ((m_FillShape == FillShape::Horizontal || m_FillShape == FillShape::Vertical) && m_FillOrigin > 1)
        m_FillOrigin = 0;
    else if (m_FillOrigin > 3)
        m_FillOrigin = 0;
    m_FillFraction = TE::Mathf::Clamp01(m_FillFraction);
}

// --- hit test -------------------------------------------------------------------------------------------

bool Image::AcceptsHit(TE::Vector2 screenPoint, TE::Camera* eventCamera)
{
    const float t = m_HitAlphaThreshold;
    if (t <= 0.0f)
        return true;
    // Alpha does not exceed 1, so no pixel could reach such a threshold.
    if (t > 1.0f)
        return false;
    TE::Sprite* sprite = ShownSprite();
    if (!IsLive(sprite))
        return true;
    TE::Vector2 local{};
    TE::RectTransform* rect = get_CachedRectTransform();
    if (!TE::RectTransformUtility::ScreenToLocalInRectPlane(rect, screenPoint, eventCamera, &local))
        return false;
    const TE::Rect r = get_PixelAdjustedRect();
    const TE::Vector2 pivot = rect->get_pivot();
    // The converted point is relative to the pivot; adding pivot times size makes it relative to
    // the rect's lower left corner, as MapToSprite expects. With pivot 0.5 and width 200, x = -30
    // becomes 70.
    local.x += pivot.x * r.width;
    local.y += pivot.y * r.height;
    local = MapToSprite(local, r);
    const TE::Rect tr = sprite->get_textureRect();
    TE::Texture2D* texture = sprite->get_texture();
    if (!IsLive(texture)) // no pixels to test: as without a sprite
        return true;
    // From here the position is a fraction of the sprite's part of the texture, then a uv over the
    // whole texture. For a part starting at x 64 and 32 wide in a 256 wide texture, fraction 0.5
    // gives 80 / 256 = 0.3125.
    const float nx = local.x / tr.width, ny = local.y / tr.height;
    const float u = TE::Mathf::Lerp(tr.x, tr.x + tr.width, nx) / static_cast<float>(texture->get_width());
    const float v = TE::Mathf::Lerp(tr.y, tr.y + tr.height, ny) / static_cast<float>(texture->get_height());
    try
    {
        return texture->GetPixelBilinear(u, v).a >= t;
    }
    catch (const rt::ManagedException& e)
    {
        // Only the engine's own exception is taken as an unreadable texture; others are thrown on
        // unchanged.
        auto* unreadable = rt::As<rt::TorvoException>(e.Get());
        if (unreadable == nullptr)
            throw;
        const std::string message =
            std::string(kUnreadableLead) + rt::StringToUtf8(unreadable->get_Message()) + kUnreadableClose;
        TE::Debug::LogError(rt::StringNew(message.c_str()), this);
        // After logging, the hit counts, so an image whose pixels cannot be read still reacts over
        // its whole rect.
        return true;
    }
}

// Inverts the layout the generators produce: takes a point measured from the rect's lower left
// corner and returns the sprite position drawn there. Calls ShownSprite without a check, so the
// caller must have made sure that a sprite is live.
TE::Vector2 Image::MapToSprite(TE::Vector2 local, TE::Rect r)
{
    const TE::Rect sr = ShownSprite()->get_rect();
    // These modes scale the whole sprite evenly: x = 50 in a 200 wide rect showing a 100 pixel
    // sprite maps to 25.
    if (m_Mode == ImageMode::Stretch || m_Mode == ImageMode::Fill)
        return TE::Vector2{local.x * sr.width / r.width, local.y * sr.height / r.height};
    const TE::Vector4 b = ShownSprite()->get_border();
    const TE::Vector4 a = AdjustedBorders(Scaled(b, get_PixelsPerUnit()), r);
    const float bLow[2] = {b.x, b.y}, bHigh[2] = {b.z, b.w};
    const float aLow[2] = {a.x, a.y}, aHigh[2] = {a.z, a.w};
    const float sizeR[2] = {r.width, r.height}, sizeS[2] = {sr.width, sr.height};
    float p[2] = {local.x, local.y};
    // Each axis is handled alone, since a point may lie in a border on one and in the middle on
    // the other. The examples below use a 200 wide rect, a 64 pixel sprite, borders of 16 and
    // ratio 1.
    for (int i = 0; i < 2; ++i)
    {
        if (p[i] <= aLow[i])
            continue;
        if (sizeR[i] - p[i] <= aHigh[i])
        {
            // Keeps the distance to the far edge: 195 becomes 195 - 136 = 59, which is 5 short of
            // the end in both rect and sprite.
            p[i] -= sizeR[i] - sizeS[i];
            continue;
        }
        if (m_Mode == ImageMode::NineSlice)
        {
            // The stretched middle maps by proportion: 100 lies halfway between 16 and 184, so it
            // lands halfway between 16 and 48, at 32.
            const float f = TE::Mathf::InverseLerp(aLow[i], sizeR[i] - aHigh[i], p[i]);
            p[i] = TE::Mathf::Lerp(bLow[i], sizeS[i] - bHigh[i], f);
        }
        else
        {
            // The repeated middle wraps by the width between the borders: 100 - 16 = 84, repeated
            // over 32 leaves 20, and adding the border back gives 36.
            p[i] -= aLow[i];
            p[i] = TE::Mathf::Repeat(p[i], sizeS[i] - bLow[i] - bHigh[i]);
            p[i] += bLow[i];
        }
    }
    return TE::Vector2{p[0], p[1]};
}

// --- mesh -----------------------------------------------------------------------------------------------

void Image::PopulateVerticesOverride(VertexHelper* vh)
{
    TE::Sprite* sprite = ShownSprite();
    if (!IsLive(sprite))
    {
        Graphic::PopulateVerticesBody(vh);
        return;
    }
    switch (m_Mode)
    {
    case ImageMode::Stretch: GenerateStretched(vh, sprite, m_KeepAspect); break;
    case ImageMode::NineSlice: GenerateNineSlice(vh, sprite); break;
    case ImageMode::Tile: GenerateTiled(vh, sprite); break;
    case ImageMode::Fill: GenerateFilled(vh, sprite, m_KeepAspect); break;
    // The generators clear the helper themselves, so this branch must do so as well, or vertices
    // already in it would remain.
    default: vh->Clear(); break; // a stored mode this image does not know draws nothing
    }
}

// Returns the box to draw as x0, y0, x1, y1 (not as a position and size), inset by the transparent
// padding trimmed from the sprite.
TE::Vector4 Image::DrawingDimensions(TE::Sprite* sprite, bool keepAspect)
{
    const TE::Vector4 p = TE::SpriteDataUtility::GetPadding(sprite);
    const TE::Vector2 s = sprite->get_rect().get_size();
    TE::Rect r = get_PixelAdjustedRect();
    const float W = TE::Mathf::Round(s.x), H = TE::Mathf::Round(s.y);
    // Padding as fractions of the sprite's size: 100 pixels wide with 10 padded on the left and 20
    // on the right gives 0.1 and 0.8. An empty axis gives 0 and 1, the full rect.
    const TE::Vector4 f{Fraction(p.x, W), Fraction(p.y, H), W != 0.0f ? (W - p.z) / W : 1.0f,
                        H != 0.0f ? (H - p.w) / H : 1.0f};
    if (keepAspect && s.x * s.x + s.y * s.y > 0.0f)
    {
        const float spriteAspect = s.x / s.y;
        const float rectAspect = r.width / r.height;
        const TE::Vector2 pivot = get_CachedRectTransform()->get_pivot();
        // Shrinks the axis that has room to spare and shares the gap out by the pivot. A 100 x 50
        // sprite in a 100 x 100 rect with pivot 0.5 gets height 50 and moves up by 25. This must
        // come before the padding fractions are applied, as they refer to the fitted box.
        if (spriteAspect > rectAspect)
        {
            const float old = r.height;
            r.height = r.width * (1.0f / spriteAspect);
            r.y += (old - r.height) * pivot.y;
        }
        else
        {
            const float old = r.width;
            r.width = r.height * spriteAspect;
            r.x += (old - r.width) * pivot.x;
        }
    }
    return TE::Vector4{r.x + r.width * f.x, r.y + r.height * f.y, r.x + r.width * f.z, r.y + r.height * f.w};
}

void Image::GenerateStretched(VertexHelper* vh, TE::Sprite* sprite, bool keepAspect)
{
    const TE::Vector4 v = DrawingDimensions(sprite, keepAspect);
    const TE::Vector4 o = TE::SpriteDataUtility::GetOuterUV(sprite);
    const TE::Color32 c = TE::Color::ToColor32(get_TintColor());
    vh->Clear();
    AddQuad(vh, TE::Vector2{v.x, v.y}, TE::Vector2{v.z, v.w}, c, TE::Vector2{o.x, o.y},
            TE::Vector2{o.z, o.w});
}

void Image::GenerateNineSlice(VertexHelper* vh, TE::Sprite* sprite)
{
    const TE::Vector4 b = sprite->get_border();
    // Without borders the nine parts would collapse into the middle one, so a single quad is
    // drawn, without keeping the aspect.
    if (!Bordered(b))
    {
        GenerateStretched(vh, sprite, false);
        return;
    }
    const TE::Vector4 o = TE::SpriteDataUtility::GetOuterUV(sprite);
    const TE::Vector4 n = TE::SpriteDataUtility::GetInnerUV(sprite);
    const TE::Vector4 p = TE::SpriteDataUtility::GetPadding(sprite);
    const TE::Rect r = get_PixelAdjustedRect();
    const float ppu = PixelsPerUnitOf(sprite);
    // From here `a` holds the drawn border widths, possibly shrunk to fit the rect, while the uvs
    // keep the sprite's full borders. A border that is too large is therefore squeezed, not
    // cropped.
    const TE::Vector4 a = AdjustedBorders(Scaled(b, ppu), r);
    const TE::Vector4 q = Scaled(p, ppu);
    // Entries 0 to 3 are the grid lines on both axes, from low to high: outer edge inset by
    // padding, inner edge, inner edge, outer edge. They start out relative to the rect's corner,
    // and the loop below adds its position.
    VertScratch[0] = TE::Vector2{q.x, q.y};
    VertScratch[3] = TE::Vector2{r.width - q.z, r.height - q.w};
    VertScratch[1] = TE::Vector2{a.x, a.y};
    VertScratch[2] = TE::Vector2{r.width - a.z, r.height - a.w};
    for (TE::Vector2& v : VertScratch)
    {
        v.x += r.x;
        v.y += r.y;
    }
    UVScratch[0] = TE::Vector2{o.x, o.y};
    UVScratch[1] = TE::Vector2{n.x, n.y};
    UVScratch[2] = TE::Vector2{n.z, n.w};
    UVScratch[3] = TE::Vector2{o.z, o.w};
    const TE::Color32 c = TE::Color::ToColor32(get_TintColor());
    vh->Clear();
    VertexHelper::QuadWriter quads(vh, c, 9);
    // Cell (x, y) spans grid lines x to x + 1 and y to y + 1, with positions and uvs taken from
    // the same indices. That is why the two scratch arrays must keep the same order.
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
        {
            if (!m_FillCentre && x == 1 && y == 1)
                continue;
            quads.AddRect(TE::Vector2{VertScratch[x].x, VertScratch[y].y},
                          TE::Vector2{VertScratch[x + 1].x, VertScratch[y + 1].y},
                          TE::Vector2{UVScratch[x].x, UVScratch[y].y},
                          TE::Vector2{UVScratch[x + 1].x, UVScratch[y + 1].y});
        }
}

// Repeats the sprite's middle over the area inside the borders, then repeats the edge strips along
// the sides and adds the four corners. Coordinates stay relative to the rect's corner until `at`
// adds its position.
void Image::GenerateTiled(VertexHelper* vh, TE::Sprite* sprite)
{
    const TE::Vector4 o = TE::SpriteDataUtility::GetOuterUV(sprite);
    const TE::Vector4 n = TE::SpriteDataUtility::GetInnerUV(sprite);
    const TE::Vector4 b = sprite->get_border();
    const TE::Vector2 s = sprite->get_rect().get_size();
    const TE::Rect r = get_PixelAdjustedRect();
    const float ppu = PixelsPerUnitOf(sprite);
    const bool bordered = Bordered(b);
    float tw = (s.x - b.x - b.z) / ppu;
    float th = (s.y - b.y - b.w) / ppu;
    const TE::Vector4 a = AdjustedBorders(Scaled(b, ppu), r);
    const TE::Vector2 uMin{n.x, n.y}, uMax{n.z, n.w};
    const float xMin = a.x, xMax = r.width - a.z, yMin = a.y, yMax = r.height - a.w;
    vh->Clear();
    // Borders that use up the whole sprite leave no middle to repeat, so one tile spans the entire
    // inner area instead of a step that could not advance.
    if (tw <= 0.0f)
        tw = xMax - xMin;
    if (th <= 0.0f)
        th = yMax - yMin;
    const TE::Vector2 pos = r.get_position();
    const int64_t columns = TileCount(xMax - xMin, tw), rows = TileCount(yMax - yMin, th);
    // Two strips run along the columns, two along the rows, and there are four corners: 4 columns
    // and 3 rows with a border make 12 + 14 + 4 = 30 quads. It is worked out in 64 bits and
    // clamped before the narrowing cast.
    const int64_t expected = (m_FillCentre ? columns * rows : 0) + (bordered ? 2 * (columns + rows) + 4 : 0);
    VertexHelper::QuadWriter writer(
        vh, TE::Color::ToColor32(get_TintColor()),
        static_cast<int32_t>(std::min<int64_t>(expected, VertexHelper::kMaxVertices)));
    CappedQuads quads(writer);
    auto at = [&](float x, float y) { return TE::Vector2{x + pos.x, y + pos.y}; };
    // The clipped end of a tile row or column and the uv it reaches there.
    auto clip = [](float from, float to, float end, float uLow, float uHigh, float* edge)
    {
        if (to <= end)
        {
            *edge = to;
            return uHigh;
        }
        *edge = end;
        // Cuts the uv in the same proportion as the tile, so the last tile is cropped and not
        // squashed. A tile from 80 to 112 with the area ending at 100 keeps 20 / 32 of its uv:
        // over 0.25 to 0.75 it stops at 0.5625.
        return uLow + (uHigh - uLow) * (end - from) / (to - from);
    };

    if (m_FillCentre)
    {
        float y2 = 0.0f;
        // The next row starts at the clipped edge y2, so a clipped row ends exactly on yMax and
        // the loop stops. The Full test is needed because the break on a failed Add leaves only
        // the inner loop.
        for (float y1 = yMin; y1 < yMax && !quads.Full(); y1 = y2)
        {
            float next = 0.0f;
            if (!NextEdge(y1, th, &next))
                break;
            const float cy = clip(y1, next, yMax, uMin.y, uMax.y, &y2);
            float x2 = 0.0f;
            for (float x1 = xMin; x1 < xMax; x1 = x2)
            {
                if (!NextEdge(x1, tw, &next))
                    break;
                const float cx = clip(x1, next, xMax, uMin.x, uMax.x, &x2);
                if (!quads.Add(at(x1, y1), at(x2, y2), uMin, TE::Vector2{cx, cy}))
                    break;
            }
        }
    }
    // The centre is written first, so if the mesh fills up it is the borders and corners that are
    // missing.
    if (!bordered)
        return;
    {
        float y2 = 0.0f;
        for (float y1 = yMin; y1 < yMax; y1 = y2)
        {
            float next = 0.0f;
            if (!NextEdge(y1, th, &next))
                break;
            const float cy = clip(y1, next, yMax, uMin.y, uMax.y, &y2);
            // Left and right strips go out together, with the row's clipped uv, and so line up
            // with the centre tiles beside them.
            if (!quads.Add(at(0, y1), at(xMin, y2), TE::Vector2{o.x, uMin.y}, TE::Vector2{uMin.x, cy}) ||
                !quads.Add(at(xMax, y1), at(r.width, y2), TE::Vector2{uMax.x, uMin.y}, TE::Vector2{o.z, cy}))
                break;
        }
    }
    {
        float x2 = 0.0f;
        for (float x1 = xMin; x1 < xMax; x1 = x2)
        {
            float next = 0.0f;
            if (!NextEdge(x1, tw, &next))
                break;
            const float cx = clip(x1, next, xMax, uMin.x, uMax.x, &x2);
            if (!quads.Add(at(x1, 0), at(x2, yMin), TE::Vector2{uMin.x, o.y}, TE::Vector2{cx, uMin.y}) ||
                !quads.Add(at(x1, yMax), at(x2, r.height), TE::Vector2{uMin.x, uMax.y}, TE::Vector2{cx, o.w}))
                break;
        }
    }
    // Corners are drawn once at the adjusted border size. Add does nothing when the mesh is full,
    // so its result can be ignored here.
    quads.Add(at(0, 0), at(xMin, yMin), TE::Vector2{o.x, o.y}, uMin);
    quads.Add(at(xMax, 0), at(r.width, yMin), TE::Vector2{uMax.x, o.y}, TE::Vector2{o.z, uMin.y});
    quads.Add(at(0, yMax), at(xMin, r.height), TE::Vector2{o.x, uMax.y}, TE::Vector2{uMin.x, o.w});
    quads.Add(at(xMax, yMax), at(r.width, r.height), uMax, TE::Vector2{o.z, o.w});
}

// Draws only the part of the sprite given by the fill fraction. Linear fills crop one quad, while
// radial fills split the box into one, two or four parts and cut each around a common point.
void Image::GenerateFilled(VertexHelper* vh, TE::Sprite* sprite, bool keepAspect)
{
    vh->Clear();
    if (!(m_FillFraction >= 0.001f)) // NaN draws nothing too
        return;
    TE::Vector4 v = DrawingDimensions(sprite, keepAspect);
    const TE::Vector4 o = TE::SpriteDataUtility::GetOuterUV(sprite);
    float tx0 = o.x, ty0 = o.y, tx1 = o.z, ty1 = o.w;
    const float f = m_FillFraction;
    const TE::Color32 c = TE::Color::ToColor32(get_TintColor());

    if (m_FillShape == FillShape::Horizontal || m_FillShape == FillShape::Vertical)
    {
        const bool horizontal = m_FillShape == FillShape::Horizontal;
        // References choose the axis once, so the cropping below writes straight into the box and
        // uv bounds that the quad is built from.
        float& low = horizontal ? v.x : v.y;
        float& high = horizontal ? v.z : v.w;
        float& t0 = horizontal ? tx0 : ty0;
        float& t1 = horizontal ? tx1 : ty1;
        const float w = (t1 - t0) * f;
        // Origin 1 keeps the high end. At fraction 0.25 over a box from 0 to 200 with uv 0 to 1,
        // it keeps 150 to 200 and uv 0.75 to 1; otherwise 0 to 50 and uv 0 to 0.25 remain.
        if (m_FillOrigin == 1)
        {
            low = high - (high - low) * f;
            t0 = t1 - w;
        }
        else
        {
            high = low + (high - low) * f;
            t1 = t0 + w;
        }
    }
    QuadXY[0] = TE::Vector3{v.x, v.y, 0.0f};
    QuadXY[1] = TE::Vector3{v.x, v.w, 0.0f};
    QuadXY[2] = TE::Vector3{v.z, v.w, 0.0f};
    QuadXY[3] = TE::Vector3{v.z, v.y, 0.0f};
    QuadUV[0] = TE::Vector3{tx0, ty0, 0.0f};
    QuadUV[1] = TE::Vector3{tx0, ty1, 0.0f};
    QuadUV[2] = TE::Vector3{tx1, ty1, 0.0f};
    QuadUV[3] = TE::Vector3{tx1, ty0, 0.0f};

    const bool radial = m_FillShape == FillShape::Radial90 || m_FillShape == FillShape::Radial180 ||
                        m_FillShape == FillShape::Radial360;
    if (f >= 1.0f || !radial)
    {
        // A full radial fill needs no cut, and a linear one is already cropped. A stored shape
        // outside the known range draws nothing.
        if (static_cast<int32_t>(m_FillShape) >= 0 && static_cast<int32_t>(m_FillShape) <= 4)
            AddQuad(vh, QuadXY, c, QuadUV);
        return;
    }
    const int64_t origin = m_FillOrigin;
    // Resets the scratch quad to a part of the box before a cut, which is needed because RadialCut
    // edits the arrays in place.
    auto part = [&](float x0, float x1, float y0, float y1)
    {
        SetPart(QuadXY, v.x, v.y, v.z, v.w, x0, x1, y0, y1);
        SetPart(QuadUV, tx0, ty0, tx1, ty1, x0, x1, y0, y1);
    };
    if (m_FillShape == FillShape::Radial90)
    {
        if (RadialCut(QuadXY, QuadUV, f, m_FillClockwise, origin))
            AddQuad(vh, QuadXY, c, QuadUV);
        return;
    }
    if (m_FillShape == FillShape::Radial180)
    {
        for (int side = 0; side < 2; ++side)
        {
            // Origins 0 and 2 split the box into left and right halves, 1 and 3 into top and
            // bottom. `even` swaps the halves for the opposite origins, so that side 0 remains the
            // one a clockwise fill starts with.
            const int even = origin > 1 ? 1 : 0;
            if (origin == 0 || origin == 2)
                side == even ? part(0.0f, 0.5f, 0.0f, 1.0f) : part(0.5f, 1.0f, 0.0f, 1.0f);
            else
                side == even ? part(0.0f, 1.0f, 0.5f, 1.0f) : part(0.0f, 1.0f, 0.0f, 0.5f);
            // Each half covers 0.5 of the fraction: at 0.75 clockwise, side 0 gets 1 and side 1
            // gets 0.5. Counterclockwise the halves fill in the opposite order.
            const float amount = TE::Mathf::Clamp01(m_FillClockwise ? f * 2.0f - static_cast<float>(side)
                                                                    : f * 2.0f - static_cast<float>(1 - side));
            // Picks the corner of this half that lies at the middle of the origin's edge. For
            // origin 0 that is corner 3 of the left half and corner 0 of the right, both at the
            // bottom centre.
            if (RadialCut(QuadXY, QuadUV, amount, m_FillClockwise, Corner(side + origin + 3)))
                AddQuad(vh, QuadXY, c, QuadUV);
        }
        return;
    }
    VertexHelper::QuadWriter quads(vh, c, 4);
    for (int corner = 0; corner < 4; ++corner)
    {
        const float x0 = corner < 2 ? 0.0f : 0.5f;
        const float y0 = corner == 0 || corner == 3 ? 0.0f : 0.5f;
        part(x0, x0 + 0.5f, y0, y0 + 0.5f);
        // The quarter's place in the filling order, shifted by the origin. At fraction 0.6
        // clockwise the amounts for places 0 to 3 are 1, 1, 0.4 and 0, and the last adds no quad.
        const int64_t k = Corner(corner + origin);
        const float amount = TE::Mathf::Clamp01(m_FillClockwise ? f * 4.0f - static_cast<float>(k)
                                                                : f * 4.0f - static_cast<float>(3 - k));
        // The corner opposite the quarter's own outer corner is the centre of the box, so all four
        // cuts turn around the same point.
        if (RadialCut(QuadXY, QuadUV, amount, m_FillClockwise, Corner(corner + 2)))
            AddCut(quads, QuadXY, QuadUV);
    }
}

// Shrinks borders that together exceed the rect, in proportion and separately on each axis.
// Borders of 16 and 16 in a width of 20 are scaled by 0.625 to 10 each, leaving a middle of zero
// width rather than overlapping edges. `border` is a copy, so the caller's value is unchanged.
TE::Vector4 Image::AdjustedBorders(TE::Vector4 border, TE::Rect rect)
{
    float* low[2] = {&border.x, &border.y};
    float* high[2] = {&border.z, &border.w};
    const float size[2] = {rect.width, rect.height};
    for (int i = 0; i < 2; ++i)
    {
        const float combined = *low[i] + *high[i];
        if (size[i] < combined && combined != 0.0f)
        {
            const float by = size[i] / combined;
            *low[i] *= by;
            *high[i] *= by;
        }
    }
    return border;
}

void Image::AddQuad(VertexHelper* vh, TE::Vector2 p0, TE::Vector2 p1, TE::Color32 c, TE::Vector2 t0, TE::Vector2 t1)
{
    const TE::Vector3 xyz[4] = {
        {p0.x, p0.y, 0.0f}, {p0.x, p1.y, 0.0f}, {p1.x, p1.y, 0.0f}, {p1.x, p0.y, 0.0f}};
    const TE::Vector2 uv[4] = {{t0.x, t0.y}, {t0.x, t1.y}, {t1.x, t1.y}, {t1.x, t0.y}};
    vh->AppendQuad(xyz, c, uv);
}

void Image::AddQuad(VertexHelper* vh, const TE::Vector3* positions, TE::Color32 c, const TE::Vector3* uvs)
{
    const TE::Vector3 xyz[4] = {positions[0], positions[1], positions[2], positions[3]};
    const TE::Vector2 uv[4] = {
        {uvs[0].x, uvs[0].y}, {uvs[1].x, uvs[1].y}, {uvs[2].x, uvs[2].y}, {uvs[3].x, uvs[3].y}};
    vh->AppendQuad(xyz, c, uv);
}

// Cuts a quad in place to the wedge of a quarter turn around `corner`, applying the same cut to
// positions and uvs so the picture does not distort. Returns false when nothing is left to draw,
// and then the arrays are untouched.
bool Image::RadialCut(TE::Vector3* xy, TE::Vector3* uv, float fill, bool invert, int64_t corner)
{
    if (!(fill >= 0.001f))
        return false;
    corner = Corner(corner);
    // Neighbouring corners are mirror images of each other, so the same turning direction sweeps
    // from the opposite side at odd corners.
    if ((corner & 1) == 1)
        invert = !invert;
    if (!invert && fill > 0.999f)
        return true;
    float a = TE::Mathf::Clamp01(fill);
    // An inverted cut keeps the part beyond the ray, so the angle is measured from the other side:
    // a fill of 1/3 puts the ray at 60 degrees and keeps the 30 beyond it.
    if (invert)
        a = 1.0f - a;
    const float angle = a * 1.5707964f;
    const float c = std::cos(angle), s = std::sin(angle);
    RadialCutCorners(xy, c, s, invert, corner);
    RadialCutCorners(uv, c, s, invert, corner);
    return true;
}

// Moves up to three corners so that the quad ends at a ray from p[i0]. For corner 0 of a unit
// square, not inverted, at 30 degrees: s / c is 0.577, p[i1] and p[i2] both move to (1, 0.577),
// and the quad becomes a triangle.
void Image::RadialCutCorners(TE::Vector3* p, float c, float s, bool invert, int64_t corner)
{
    corner = Corner(corner);
    const int64_t i0 = corner, i1 = Corner(corner + 1), i2 = Corner(corner + 2), i3 = Corner(corner + 3);
    using TE::Mathf;
    if ((corner & 1) == 1)
    {
        // Dividing by the larger of the two puts the ray's end on the square's border and cannot
        // divide by zero. The smaller one then tells how far along that side it is.
        if (s > c)
        {
            c /= s;
            s = 1.0f;
            if (invert)
            {
                p[i1].x = Mathf::Lerp(p[i0].x, p[i2].x, c);
                p[i2].x = p[i1].x;
            }
        }
        else if (c > s)
        {
            s /= c;
            c = 1.0f;
            if (!invert)
            {
                p[i2].y = Mathf::Lerp(p[i0].y, p[i2].y, s);
                p[i3].y = p[i2].y;
            }
        }
        else
            c = s = 1.0f;
        // Reads the axis of p[i2] that the branch above left alone, so the interpolation still
        // uses the uncut extent.
        if (!invert)
            p[i3].x = Mathf::Lerp(p[i0].x, p[i2].x, c);
        else
            p[i1].y = Mathf::Lerp(p[i0].y, p[i2].y, s);
        return;
    }
    // Even corners: the same steps as above with the roles of the axes exchanged. At 60 degrees,
    // not inverted, from corner 0, only p[i1] moves, to (0.577, 1), and p[i2] stays at the far
    // corner.
    if (c > s)
    {
        s /= c;
        c = 1.0f;
        if (!invert)
        {
            p[i1].y = Mathf::Lerp(p[i0].y, p[i2].y, s);
            p[i2].y = p[i1].y;
        }
    }
    else if (s > c)
    {
        c /= s;
        s = 1.0f;
        if (invert)
        {
            p[i2].x = Mathf::Lerp(p[i0].x, p[i2].x, c);
            p[i3].x = p[i2].x;
        }
    }
    else
        c = s = 1.0f;
    if (invert)
        p[i3].y = Mathf::Lerp(p[i0].y, p[i2].y, s);
    else
        p[i1].x = Mathf::Lerp(p[i0].x, p[i2].x, c);
}

// --- registration ---------------------------------------------------------------------------------------

void RegisterImageClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    ClassBuilder<ImageMode>(image, kNamespace, "ImageMode")
        .value("Stretch", ImageMode::Stretch)
        .value("NineSlice", ImageMode::NineSlice)
        .value("Tile", ImageMode::Tile)
        .value("Fill", ImageMode::Fill);
    ClassBuilder<FillShape>(image, kNamespace, "FillShape")
        .value("Horizontal", FillShape::Horizontal)
        .value("Vertical", FillShape::Vertical)
        .value("Radial90", FillShape::Radial90)
        .value("Radial180", FillShape::Radial180)
        .value("Radial360", FillShape::Radial360);

    using I = Image;
    // Fields with this attribute and SerializeField are stored with the component. The swap sprite
    // and the hit threshold are marked NotSerialized, so they last only as long as the object.
    constexpr uint32_t Stored = FieldAttr::Private;
    ClassBuilder<I, MaskAwareGraphic>(image, kNamespace, "Image", TypeAttr::Public)
        .attribute(Attr<TE::ComponentMenuAttribute>(
            []() -> Object* {
                return NewObject<TE::ComponentMenuAttribute>(StringNew(I::kComponentMenu), I::kComponentMenuOrder);
            }))
        .implements<TE::ISerializationCallbackReceiver>()
        .implements<ILayoutSizeProvider>()
        .implements<TE::IHitFilter>()
        .TORVO_RT_FIELD(I, m_SourceSprite, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(I, m_SwapSprite, FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(I, m_Mode, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(I, m_KeepAspect, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(I, m_FillCentre, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(I, m_FillShape, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(I, m_FillFraction, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(I, m_FillClockwise, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(I, m_FillOrigin, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(I, m_HitAlphaThreshold, FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_STATIC_FIELD(I, s_SharedEtc1Material, FieldAttr::Private)
        .constructor<&I::Ctor>(MethodAttr::Family)
        .TORVO_RT_METHOD(I, get_SourceSprite)
        .TORVO_RT_METHOD(I, set_SourceSprite)
        .TORVO_RT_METHOD(I, get_SwapSprite)
        .TORVO_RT_METHOD(I, set_SwapSprite)
        .TORVO_RT_METHOD(I, get_Mode)
        .TORVO_RT_METHOD(I, set_Mode)
        .TORVO_RT_METHOD(I, get_KeepAspect)
        .TORVO_RT_METHOD(I, set_KeepAspect)
        .TORVO_RT_METHOD(I, get_FillCentre)
        .TORVO_RT_METHOD(I, set_FillCentre)
        .TORVO_RT_METHOD(I, get_FillShape)
        .TORVO_RT_METHOD(I, set_FillShape)
        .TORVO_RT_METHOD(I, get_FillFraction)
        .TORVO_RT_METHOD(I, set_FillFraction)
        .TORVO_RT_METHOD(I, get_FillClockwise)
        .TORVO_RT_METHOD(I, set_FillClockwise)
        .TORVO_RT_METHOD(I, get_FillOrigin)
        .TORVO_RT_METHOD(I, set_FillOrigin)
        .TORVO_RT_METHOD(I, get_alphaHitTestMinimumThreshold)
        .TORVO_RT_METHOD(I, set_alphaHitTestMinimumThreshold)
        .TORVO_RT_METHOD(I, get_eventAlphaThreshold, MethodAttr::Public,
            {Attr<ObsoleteAttribute>(&ObsoleteWith<I::kEventAlphaThresholdObsolete>)})
        .TORVO_RT_METHOD(I, set_eventAlphaThreshold, MethodAttr::Public,
            {Attr<ObsoleteAttribute>(&ObsoleteWith<I::kEventAlphaThresholdObsolete>)})
        .method<&I::ShownSprite>("get_ShownSprite")
        .method<&I::HasBorder>("get_HasBorder")
        .TORVO_RT_METHOD(I, get_PixelsPerUnit)
        .method<&I::SharedEtc1Material>("get_SharedEtc1Material", S)
        .method<&I::AssignedMaterialOverride>("get_AssignedMaterial", V)
        .method<&I::DrawTextureOverride>("get_DrawTexture", V)
        .method<&I::ApplyMaterialOverride>("ApplyMaterial", MethodAttr::Family | MethodAttr::Virtual)
        .method<&I::SnapToNativeSizeOverride>("SnapToNativeSize", V)
        .method<&I::PopulateVerticesOverride>("OnPopulateMesh", MethodAttr::Family | MethodAttr::Virtual)
        .method<&I::ComputeSizes>("ComputeHorizontalSizes", V)
        .method<&I::ComputeSizes>("ComputeVerticalSizes", V)
        .method<&I::ZeroSize>("get_MinWidth", V)
        .method<&I::PreferredWidth>("get_PreferredWidth", V)
        .method<&I::NoFlexibleSize>("get_FlexibleWidth", V)
        .method<&I::ZeroSize>("get_MinHeight", V)
        .method<&I::PreferredHeight>("get_PreferredHeight", V)
        .method<&I::NoFlexibleSize>("get_FlexibleHeight", V)
        .method<&I::LayoutPriority>("get_LayoutPriority", V)
        .TORVO_RT_METHOD(I, OnBeforeSerialize, V)
        .TORVO_RT_METHOD(I, OnAfterDeserialize, V)
        .TORVO_RT_METHOD(I, AcceptsHit, V)
        .TORVO_RT_METHOD(I, MapToSprite, MethodAttr::Private)
        .method<&I::DrawingDimensions>("GetDrawingDimensions", MethodAttr::Private)
        .method<&I::AdjustedBorders>("GetAdjustedBorders", MethodAttr::Private | MethodAttr::Static);
}
} // namespace guisystem
