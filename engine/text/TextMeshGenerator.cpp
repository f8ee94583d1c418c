// The generator cache: a linear list of laid-out texts, matched on cheap integer and float keys before the
// text itself, each with a hidden mesh of 24-byte vertices (position, colour, uv0).
#include "engine/text/TextMeshGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/core/math/AABB.h"
#include "engine/core/math/FloatConversion.h"
#include "engine/core/memory/LabeledNew.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDeviceTypes.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/SharedMeshData.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/PlayerInterface.h"
#include "engine/shaders/Material.h"
#include "engine/text/Font.h"
#include "engine/text/FontResources.h"
#include "engine/text/TextLayout.h"
#include "engine/text/TextRenderingModule.h"

namespace TextRenderingPrivate
{
namespace
{
// As a lookup argument this matches a generator of whatever anchor and alignment; it is never
// stored, since a miss stores anchor 0 instead.
constexpr int32_t kAnyAnchor = 9;
// Asks for the alignment to be taken from the anchor's column; see the modulo in
// GetTextMeshGenerator.
constexpr int32_t kAutomaticAlignment = 3;
constexpr int32_t kUnusedFrames = 5;
// Includes the 32 bit defined below, so a generator's mesh also survives the unloading of unused
// assets.
constexpr uint32_t kTextMeshHideFlags = 61;
// Hide flag that keeps an object through the unloading of unused assets.
constexpr uint32_t kHideFlagDontUnload = 32;
constexpr uint32_t kTextVertexChannels =
    (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
// A multiple of four, so the cut falls between character quads, and low enough for each remaining
// vertex to be reached by a 16-bit index.
constexpr int32_t kMaxMeshVertices = 65532;
constexpr size_t kStackScratchBytes = 2000;
const char* const kOverrideWarning = "Font size and style overrides are only supported for dynamic fonts.";

// The cache lives as long as the process: a process that ends without the text module's clean-up (a test
// program, an aborted run) keeps its generators reachable to the end instead of dropping the list first.
std::vector<TextMeshGenerator*>& Generators()
{
    static std::vector<TextMeshGenerator*>* const s_Generators = new std::vector<TextMeshGenerator*>();
    return *s_Generators;
}

int32_t CurrentGeneratorFrame()
{
    return GetPlayerServices().GetFrameCount();
}

// Adds the bit to the flags already set instead of replacing them. Null is accepted because a
// font's texture or material reference may not resolve.
void Pin(Object* object)
{
    if (object != nullptr)
        object->SetHideFlags(object->GetHideFlags() | kHideFlagDontUnload);
}

float PixelRound(float v, bool pixelCorrect)
{
    return pixelCorrect ? std::trunc(v + 0.5f) : v;
}
} // namespace

Font* GetPinnedBuiltinFont()
{
    // Holds a reference that is resolved again on each call, not a raw pointer, so a font that no
    // longer resolves is fetched and pinned anew. A failed fetch is not remembered, and the next
    // call tries again.
    static PPtr<Font> s_Font;
    Font* font = s_Font;
    if (font == nullptr)
    {
        font = GetBuiltinDefaultFont();
        if (font == nullptr)
            return nullptr;
        s_Font = PPtr<Font>(font);
        Pin(font);
        Pin(static_cast<Texture*>(font->m_Texture));
        Pin(static_cast<Material*>(font->m_DefaultMaterial));
    }
    return font;
}

// The generator owns its mesh, so pointers obtained from GetMesh end with the generator, at the
// latest when the cache drops it.
TextMeshGenerator::~TextMeshGenerator()
{
    if (m_Mesh != nullptr)
        DestroyObject(m_Mesh);
}

// Lays out the text from the key fields and writes bounds, cursor positions and mesh. The key must
// be filled in first. A font that no longer resolves still yields a mesh, with no vertices and one
// empty submesh.
void TextMeshGenerator::Generate()
{
    Font* font = dynamic_instanceID_cast<Font>(Object::IDToPointer(m_Font));
    const int32_t n = (int32_t)m_Text.size();
    // Four vertices for each UTF-16 unit plus one spare quad, so the buffer is never empty, even
    // for an empty text.
    std::vector<UIVertex> vertices((size_t)n * 4 + 4);
    int32_t vertexCount = 0;
    int32_t materials = 1;
    m_BoundsX = m_BoundsY = m_BoundsWidth = m_BoundsHeight = 0;
    m_CursorPositions.clear();

    // The material-0 index list starts on the stack for short texts.
    const size_t scratchCount = 6 * (size_t)std::min(n, kTextLayoutMaxCharacters);
    alignas(16) uint16_t stackScratch[(kStackScratchBytes - 16) / sizeof(uint16_t)];
    std::vector<uint16_t> heapScratch;
    uint16_t* scratch = stackScratch;
    // Six indices per character at two bytes each: 165 characters need 1980 bytes, and 1980 + 15
    // stays below 2000, so the stack serves; 166 need 1992, and 2007 moves them to the heap.
    if (scratchCount * sizeof(uint16_t) + 15 >= kStackScratchBytes)
    {
        heapScratch.resize(scratchCount);
        scratch = heapScratch.data();
    }

    std::vector<uint16_t> indices[kTextLayoutMaxMaterials];
    if (font != nullptr)
    {
        TextLayoutSettings settings;
        settings.color = m_Color.AsUInt32();
        settings.fontSize = m_FontSize;
        settings.width = m_WrapWidth;
        // No limit on height: only the wrap width constrains the block, and placing it in a
        // rectangle is left to GetTextOffset.
        settings.height = FLT_MAX;
        settings.richText = m_RichText;
        settings.style = m_FontStyle;
        settings.lineSpacing = m_LineSpacing;
        settings.pixelScale = m_PixelScale;
        settings.alignment = m_Alignment;
        settings.tabSize = FloatToIntSaturated(m_TabSize);
        settings.pixelCorrect = m_PixelCorrect;
        TextLayout layout(m_Text.data(), n, *font, settings, vertices.data(), (int32_t)vertices.size());
        layout.UseMaterial0Scratch(scratch, (int32_t)scratchCount);
        layout.Prepare();
        layout.Layout();
        layout.GetBounds(m_BoundsX, m_BoundsY, m_BoundsWidth, m_BoundsHeight);
        vertexCount = std::min(layout.GetVertexCount(), kMaxMeshVertices);
        materials = layout.GetMaterialCount();
        for (int32_t m = 0; m < materials; ++m)
        {
            int32_t count = 0;
            const uint16_t* list = layout.GetIndices(m, count);
            // Copied because the layout object ends with this block, while the lists are needed
            // later, when the submeshes are built.
            indices[m].assign(list, list + count);
        }
        m_CursorPositions = layout.GetCursorPositions();
    }

    // The mesh is created on the first run and emptied for reuse on later ones. If creation fails,
    // the bounds and cursor positions computed above remain usable, but GetMesh returns null.
    if (m_Mesh == nullptr)
    {
        m_Mesh = CreateObjectOfClass<Mesh>();
        if (m_Mesh == nullptr)
            return;
        m_Mesh->Reset();
        m_Mesh->AfterLoad(4);
        m_Mesh->SetHideFlags(kTextMeshHideFlags);
    }
    else
        m_Mesh->ClearMeshData();
    // Sizing comes before the channel pointers are fetched, because they point into the storage
    // that this call lays out.
    m_Mesh->ResizeVertices((uint32_t)vertexCount, kTextVertexChannels);
    StridedPointer positions = m_Mesh->GetChannelBegin(kShaderChannelVertex, kChannelFormatFloat, 3);
    StridedPointer colors = m_Mesh->GetChannelBegin(kShaderChannelColor, kChannelFormatColor, 4);
    StridedPointer uvs = m_Mesh->GetChannelBegin(kShaderChannelTexCoord0, kChannelFormatFloat, 2);
    for (int32_t v = 0; v < vertexCount; ++v)
    {
        const UIVertex& vertex = vertices[(size_t)v];
        if (positions.data != nullptr)
            std::memcpy(positions.data + (size_t)v * positions.stride, &vertex.position, sizeof(Vector3f));
        if (colors.data != nullptr)
            std::memcpy(colors.data + (size_t)v * colors.stride, &vertex.color, 4);
        if (uvs.data != nullptr)
            std::memcpy(uvs.data + (size_t)v * uvs.stride, &vertex.uv0, sizeof(Vector2f));
    }
    SharedMeshData& data = m_Mesh->GetWritableSharedData();
    data.m_IndexBuffer.clear();
    data.m_SubMeshes.clear();
    for (int32_t m = 0; m < materials; ++m)
    {
        // A submesh is added for each material even when its index list is empty, so that submesh
        // numbers keep matching material numbers.
        SubMesh sub;
        // An offset in bytes, not in indices: after a first submesh of 6 indices the second one
        // starts at 12.
        sub.firstByte = (uint32_t)data.m_IndexBuffer.size();
        // Indices never reach past the vertices the mesh keeps.
        for (uint16_t index : indices[m])
            if ((int32_t)index < vertexCount)
            {
                const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&index);
                data.m_IndexBuffer.push_back(bytes[0]);
                data.m_IndexBuffer.push_back(bytes[1]);
                ++sub.indexCount;
            }
        data.m_SubMeshes.push_back(sub);
    }
    // Runs after the index buffer is complete, since a submesh's vertex range is derived from its
    // indices.
    for (uint32_t s = 0; s < m_Mesh->GetSubMeshCount(); ++s)
        m_Mesh->RecalculateSubMeshVertexRange(s);
    m_Mesh->SetChannelsDirty(kTextVertexChannels, true);
    // The box takes a centre and half sizes: x 10 with width 40 becomes centre 30 and extent 20.
    // Depth is zero because the text is flat.
    m_Mesh->SetBounds(AABB(Vector3f(m_BoundsX + m_BoundsWidth / 2, m_BoundsY + m_BoundsHeight / 2, 0),
                           Vector3f(m_BoundsWidth / 2, m_BoundsHeight / 2, 0)));
    m_Mesh->UploadMeshData(false);
}

// Anchors 0 to 8 run row by row, left to right, from the rectangle's y to y + height. Only the
// block's height enters the sum: with y 10, height 40 and a block 20 high, the middle row gives
// (20 + 40 - 20) / 2 = 20. The x is the rectangle's left, middle or right, with no block width
// subtracted. Other anchors give (0, 0), not the rectangle's corner.
Vector2f TextMeshGenerator::GetTextOffset(const TextRect& r) const
{
    const float h = m_BoundsHeight;
    float x = 0, y = 0;
    switch (m_Anchor)
    {
    case 0:
        x = r.x, y = r.y;
        break;
    case 1:
        x = r.x + r.width / 2, y = r.y;
        break;
    case 2:
        x = r.x + r.width, y = r.y;
        break;
    case 3:
        x = r.x, y = (2 * r.y + r.height - h) / 2;
        break;
    case 4:
        x = r.x + r.width / 2, y = (2 * r.y + r.height - h) / 2;
        break;
    case 5:
        x = r.x + r.width, y = (2 * r.y + r.height - h) / 2;
        break;
    case 6:
        x = r.x, y = r.y + r.height - h;
        break;
    case 7:
        x = (2 * r.x + r.width) / 2, y = r.y + r.height - h;
        break;
    case 8:
        x = r.x + r.width, y = r.y + r.height - h;
        break;
    default:
        break;
    }
    return Vector2f(PixelRound(x, m_PixelCorrect), PixelRound(y, m_PixelCorrect));
}

// Out-of-range indices are clamped, not rejected: negative ones go to the first cursor and large
// ones to the last stored. With no stored positions the result is the block's origin.
Vector2f TextMeshGenerator::GetCursorPosition(const TextRect& rect, int32_t index) const
{
    const Vector2f offset = GetTextOffset(rect);
    if (m_CursorPositions.empty())
        return offset;
    int32_t i = std::max(index, 0);
    i = std::min(i, (int32_t)m_Text.size());
    // Four vertices per character must stay within 16 bits: index 16382 gives 65532 and passes,
    // while 16383 gives 65536 and is replaced by the layout's character limit.
    if (4 * (int64_t)i + 4 > 65535)
        i = kTextLayoutMaxCharacters;
    // The stored positions end where the layout stopped.
    i = std::min(i, (int32_t)m_CursorPositions.size() - 1);
    const Vector2f p = m_CursorPositions[(size_t)i];
    return Vector2f(p.x + offset.x, p.y + offset.y);
}

// Binary search over the cursor positions, first by line and then by x within the line. It relies
// on them being in text order, with y growing from line to line and x growing along a line.
int32_t TextMeshGenerator::GetCursorIndex(const TextRect& rect, Vector2f point) const
{
    const Vector2f offset = GetTextOffset(rect);
    // Moves the point into the block's own space, the space in which the cursor positions are
    // stored.
    const Vector2f q(point.x - offset.x, point.y - offset.y);
    float L = 0;
    if (Font* font = dynamic_instanceID_cast<Font>(Object::IDToPointer(m_Font)))
    {
        L = font->m_LineSpacing;
        // Scales the font's line height to the requested size: spacing 18 at font size 16 becomes
        // 36 for size 32. A size of 0 on either side keeps the font's own value and avoids
        // dividing by zero.
        if (m_FontSize != 0 && font->m_FontSize != 0)
            L = (float)std::min(m_FontSize, kMaxFontSize) * font->m_LineSpacing / (float)font->m_FontSize;
    }
    if (m_PixelCorrect)
        L = std::trunc(L + 0.5f);
    const int32_t last = (int32_t)m_CursorPositions.size() - 1;
    int32_t lo = 0, hi = last;
    while (true)
    {
        // The range has run out, so the point lies outside the text or between candidates. An
        // empty position list also ends here at once, with hi at -1, and gives 0.
        if (hi < lo)
            return std::max(hi, 0);
        const int32_t mid = (lo + hi) / 2;
        const Vector2f p = m_CursorPositions[(size_t)mid];
        if (p.y <= q.y - L)
            lo = mid + 1;
        else if (q.y < p.y)
            hi = mid - 1;
        else
        {
            const Vector2f& nextP = m_CursorPositions[(size_t)(mid == last ? mid : mid + 1)];
            // The boundary between two cursors is the midpoint of their x values. With cursors at
            // 0, 10 and 20, x 14 picks the second, as it lies between 5 and 15, while 16 moves on
            // to the third. A neighbour on another line is replaced by a far-off x, so a point
            // beyond a line's end stays on that line.
            const float nextX = nextP.y == p.y ? nextP.x : 10000.0f;
            if ((p.x + nextX) / 2 < q.x)
            {
                lo = mid + 1;
                continue;
            }
            const Vector2f& prevP = m_CursorPositions[(size_t)(mid == 0 ? 0 : mid - 1)];
            const float prevX = prevP.y == p.y ? prevP.x : -10000.0f;
            if ((p.x + prevX) / 2 <= q.x)
                return mid;
            hi = mid - 1;
        }
    }
}

// Normalises the arguments, then searches the cache, and only on a miss lays out a new generator.
// The reference stays valid while the list grows, because the list holds pointers, but it ends
// when the generator is collected or all are destroyed, so it should not be kept across frames.
TextMeshGenerator& GetTextMeshGenerator(const uint16_t* text, int32_t length, Font* font, int32_t anchor,
                                        int32_t alignment, bool richText, bool pixelCorrect,
                                        ColorRGBA32 color, int32_t fontSize, float wrapWidth, float tabSize,
                                        float lineSpacing, float pixelScale, int32_t fontStyle)
{
    if (font == nullptr)
        font = GetPinnedBuiltinFont();
    const int32_t fontID = font != nullptr ? font->GetInstanceID() : 0;
    bool overridden = false;
    // Size and style are zeroed before the search, so requests that differ only in these share one
    // generator when the font is not dynamic.
    if (font == nullptr || !font->IsDynamic())
    {
        overridden = fontSize != 0 || fontStyle != 0;
        fontSize = 0;
        fontStyle = 0;
    }
    fontSize = std::min(fontSize, kMaxFontSize);
    // Columns repeat every three anchors, so anchor 5 gives alignment 2. Resolving this before the
    // search lets automatic and explicit requests for the same alignment share an entry.
    if (anchor >= 0 && anchor <= 8 && alignment == kAutomaticAlignment)
        alignment = anchor % 3;
    length = std::max(length, 0);

    const int32_t frame = CurrentGeneratorFrame();
    for (TextMeshGenerator* g : Generators())
    {
        if (g->m_Font != fontID)
            continue;
        if (anchor != kAnyAnchor && (g->m_Anchor != anchor || g->m_Alignment != alignment))
            continue;
        if (g->m_WrapWidth != wrapWidth || g->m_TabSize != tabSize || g->m_LineSpacing != lineSpacing ||
            g->m_FontSize != fontSize || g->m_PixelScale != pixelScale || g->m_FontStyle != fontStyle ||
            g->m_RichText != richText || g->m_PixelCorrect != pixelCorrect || g->m_Color != color)
            continue;
        if ((int32_t)g->m_Text.size() != length ||
            (length != 0 && std::memcmp(g->m_Text.data(), text, (size_t)length * 2) != 0))
            continue;
        // Refreshing the frame on each hit is what keeps a text in use from being collected.
        g->m_LastUsedFrame = frame;
        return *g;
    }

    // Reached only on a miss, so a text drawn each frame from the cache does not repeat the
    // warning.
    if (overridden)
        TORVO_WARNING(kOverrideWarning);
    TextMeshGenerator* g = LabeledNew<TextMeshGenerator>(kMemFont);
    g->m_Font = fontID;
    g->m_Anchor = anchor == kAnyAnchor ? 0 : anchor;
    g->m_Alignment = alignment;
    g->m_PixelCorrect = pixelCorrect;
    g->m_WrapWidth = wrapWidth;
    g->m_LineSpacing = lineSpacing;
    g->m_TabSize = tabSize;
    g->m_RichText = richText;
    g->m_FontSize = fontSize;
    g->m_PixelScale = pixelScale;
    g->m_FontStyle = fontStyle;
    g->m_Color = color;
    if (length != 0)
        g->m_Text.assign(text, text + length);
    g->Generate();
    g->m_LastUsedFrame = frame;
    Generators().push_back(g);
    return *g;
}

void DestroyAllTextMeshGenerators()
{
    std::vector<TextMeshGenerator*>& list = Generators();
    while (!list.empty())
    {
        // Taken off the list before deletion, so the list never holds a pointer to a deleted
        // generator.
        TextMeshGenerator* g = list.back();
        list.pop_back();
        LabeledDelete(g, kMemFont);
    }
}

size_t GetTextMeshGeneratorCount()
{
    return Generators().size();
}
} // namespace TextRenderingPrivate

void GarbageCollectTextMeshGenerators()
{
    using namespace TextRenderingPrivate;
    std::vector<TextMeshGenerator*>& list = Generators();
    const int32_t frame = CurrentGeneratorFrame();
    // Walks backwards so that erasing an entry shifts only those already visited.
    for (size_t i = list.size(); i-- > 0;)
    {
        TextMeshGenerator* g = list[i];
        // The difference is taken in 64 bits so that it cannot overflow. A text last used in frame
        // 10 survives frame 15 and is destroyed in frame 16.
        if ((int64_t)frame - g->m_LastUsedFrame > kUnusedFrames)
        {
            list.erase(list.begin() + (std::ptrdiff_t)i);
            LabeledDelete(g, kMemFont);
        }
    }
}
