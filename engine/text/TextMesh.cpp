/*
 * Turns a component's text and settings into a mesh shown by the MeshRenderer on the same game
 * object. ApplyToMesh does the work: it converts the text to UTF-16, has the shared generator lay
 * it out and copies the result, scaled and anchored, into a mesh this component owns. Setters
 * store a changed value and rebuild at once. SetupRenderer connects mesh and renderer and fills in
 * a missing material; it runs when a component is added and, for active objects, after loading.
 * GetMesh creates the mesh on first use and CleanupBeforeDestroy destroys it.
 */
#include "engine/text/TextMesh.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/math/AABB.h"
#include "engine/core/math/Gradient.h"
#include "engine/core/utilities/UnicodeConversion.h"
#include "engine/gfx/GfxDeviceTypes.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/meshes/SharedMeshData.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/shaders/Material.h"
#include "engine/text/Font.h"
#include "engine/text/TextMeshGenerator.h"

namespace TextRenderingPrivate
{
TORVO_IMPLEMENT_CLASS(TextMesh, "TextMesh")

namespace
{
constexpr uint32_t kOwnMeshHideFlags = 61;
// CopyPlaced uses this mask both to lay out the vertices and to mark them dirty, so a channel
// added to the copy has to be added here too.
constexpr uint32_t kTextMeshChannels =
    (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);

MeshRenderer* FindMeshRenderer(const TextMesh& textMesh)
{
    GameObject* gameObject = textMesh.GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    return static_cast<MeshRenderer*>(gameObject->QueryComponentExactClass(MeshRenderer::kClassID));
}

bool IsActiveInHierarchy(const TextMesh& textMesh)
{
    GameObject* gameObject = textMesh.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

// The unchecked cast relies on PostInitializeClass registering this callback under TextMesh's own
// class ID.
void OnDidAddComponent(Object* receiver, int32_t, MessageData&)
{
    static_cast<TextMesh*>(receiver)->SetupRenderer();
}

// The generator's mesh into the own mesh: positions through (x, y) -> (s (x + ox), s (oy - y), z), colours,
// uvs and the sub-meshes as they are.
void CopyPlaced(const Mesh& from, Mesh& to, float s, float ox, float oy, float z)
{
    const uint32_t count = from.GetVertexCount();
    std::vector<Vector3f> positions(count);
    std::vector<uint8_t> colors((size_t)count * 4);
    std::vector<float> uvs((size_t)count * 2);
    // An empty source skips the extraction, but the target is still cleared below, so the previous
    // text disappears.
    if (count != 0)
    {
        from.ExtractVertices(positions.data());
        from.ExtractColors32(colors.data());
        from.ExtractUVs(0, 2, uvs.data());
    }
    to.ClearMeshData();
    to.ResizeVertices(count, kTextMeshChannels);
    StridedPointer p = to.GetChannelBegin(kShaderChannelVertex, kChannelFormatFloat, 3);
    StridedPointer c = to.GetChannelBegin(kShaderChannelColor, kChannelFormatColor, 4);
    StridedPointer t = to.GetChannelBegin(kShaderChannelTexCoord0, kChannelFormatFloat, 2);
    for (uint32_t v = 0; v < count; ++v)
    {
        // Flips y from downwards to upwards: with s = 2, ox = -5, oy = 3 and z = 1, the point (10,
        // 4) becomes (10, -2, 1). The source's own z is dropped.
        const Vector3f placed(s * (positions[v].x + ox), s * (oy - positions[v].y), z);
        if (p.data != nullptr)
            std::memcpy(p.data + (size_t)v * p.stride, &placed, sizeof(placed));
        if (c.data != nullptr)
            std::memcpy(c.data + (size_t)v * c.stride, &colors[(size_t)v * 4], 4);
        if (t.data != nullptr)
            std::memcpy(t.data + (size_t)v * t.stride, &uvs[(size_t)v * 2], 2 * sizeof(float));
    }
    SharedMeshData& data = to.GetWritableSharedData();
    // Vertices are copied one to one in the same order, so the indices and sub-mesh ranges stay
    // valid unchanged.
    data.m_IndexBuffer.assign(from.GetSharedData().m_IndexBuffer.begin(),
                              from.GetSharedData().m_IndexBuffer.end());
    data.m_SubMeshes.assign(from.GetSharedData().m_SubMeshes.begin(), from.GetSharedData().m_SubMeshes.end());
    to.SetChannelsDirty(kTextMeshChannels, true);
    const AABB& box = from.GetBounds();
    // The bounds go through the same mapping as the vertices. The extent takes the absolute scale,
    // since a negative character size would otherwise make it negative; its depth is 0 because all
    // vertices share one z.
    const Vector3f center(s * (box.GetCenter().x + ox), s * (oy - box.GetCenter().y), z);
    const Vector3f extent(std::fabs(s) * box.GetExtent().x, std::fabs(s) * box.GetExtent().y, 0);
    to.SetBounds(AABB(center, extent));
    to.UploadMeshData(false);
}
} // namespace

TextMesh::TextMesh(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}

TextMesh::~TextMesh() = default;

template <class TransferFunction> void TextMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_RichText, "m_RichText");
    // Pads the stream after the single bool, so the font reference starts aligned; it has to stay
    // between the two.
    transfer.Align();
    transfer.Transfer(m_Font, "m_Font");
    // The colour's four bytes keep their order in either byte order.
    gradient_detail::ColorKeyProxy color{m_Color};
    transfer.Transfer(color, "m_Color");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(TextMesh)

void TextMesh::Reset()
{
    Super::Reset();
    // Only these settings return to defaults here; text, font, colour, font size, font style and
    // the rich-text flag are not touched.
    m_OffsetZ = 0;
    m_CharacterSize = 1;
    m_Anchor = 0;
    m_Alignment = 0;
    m_LineSpacing = 1;
    m_TabSize = 4;
}

void TextMesh::CleanupBeforeDestroy()
{
    if (m_Mesh != nullptr)
    {
        // The member is cleared before the mesh is destroyed, so code reached from the destruction
        // cannot find a dying mesh through it.
        Mesh* mesh = m_Mesh;
        m_Mesh = nullptr;
        DestroyObject(mesh);
    }
    Super::CleanupBeforeDestroy();
}

void TextMesh::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    // An inactive object builds nothing on load; its mesh is made when a setter or
    // ApplyAllTextMeshes calls ApplyToMesh.
    if (IsActiveInHierarchy(*this))
    {
        SetupRenderer();
        ApplyToMesh();
    }
}

// An unset or unresolved font falls back to the built-in one. Callers still test the result for
// null.
Font* TextMesh::GetFont() const
{
    if (Font* font = m_Font)
        return font;
    return GetPinnedBuiltinFont();
}

// The mesh belongs to this component and is reused by later rebuilds. When creation fails the
// member stays null, so the next call tries again.
Mesh* TextMesh::GetMesh()
{
    if (m_Mesh == nullptr)
    {
        m_Mesh = CreateObjectOfClass<Mesh>();
        // Null in a process that has not registered the mesh class.
        if (m_Mesh == nullptr)
            return nullptr;
        m_Mesh->Reset();
        m_Mesh->AfterLoad(4);
        m_Mesh->SetHideFlags(kOwnMeshHideFlags);
    }
    return m_Mesh;
}

void TextMesh::SetupRenderer()
{
    if (!IsActiveInHierarchy(*this))
        return;
    MeshRenderer* renderer = FindMeshRenderer(*this);
    if (renderer == nullptr)
        return;
    Mesh* mesh = GetMesh();
    if (mesh == nullptr)
        return;
    renderer->SetSharedMeshID(mesh->GetInstanceID());
    // Slot 0 gets the font's material only when its reference resolves to nothing, so a material
    // chosen by the user stays. A renderer without slots is left as it is.
    if (renderer->GetMaterialCount() > 0)
    {
        PPtr<Material> first;
        first.SetInstanceID(renderer->GetMaterialID(0));
        if (static_cast<Material*>(first) == nullptr)
            if (Font* font = GetFont())
                renderer->SetMaterial(font->m_DefaultMaterial.GetInstanceID(), 0);
    }
}

void TextMesh::ApplyToMesh()
{
    Mesh* mesh = GetMesh();
    if (mesh == nullptr)
        return;
    // UTF-16 never needs more units than UTF-8 has bytes: three bytes give one unit, four give
    // two. The extra element keeps the buffer non-empty for an empty text.
    std::vector<uint16_t> text(m_Text.size() + 1);
    size_t units = 0;
    ConvertUTF8toUTF16(m_Text.c_str(), m_Text.size(), text.data(), &units);
    Font* font = GetFont();
    TextMeshGenerator& generator =
        GetTextMeshGenerator(text.data(), (int32_t)units, font, m_Anchor, m_Alignment, m_RichText, false,
                             m_Color, m_FontSize, 0, m_TabSize, m_LineSpacing, 1, m_FontStyle);
    const float w = generator.m_BoundsWidth, h = generator.m_BoundsHeight;
    Vector2f offset = generator.GetTextOffset(TextRect{0, 0, -w, 2 * h});
    // In the layout's coordinates a centred block runs from -w / 2 to w / 2 and a right-aligned
    // one from -w to 0. Adding w / 2 or w brings the left edge to 0, as with left alignment.
    if (m_Alignment == 1)
        offset.x += w / 2;
    else if (m_Alignment == 2)
        offset.x += w;
    const float s = (font != nullptr ? font->m_PixelScale : 1.0f) * m_CharacterSize;
    ++m_RebuildCount;
    // When the generator has no mesh, the own mesh keeps its earlier contents.
    if (Mesh* source = generator.GetMesh())
        CopyPlaced(*source, *mesh, s, offset.x, offset.y, m_OffsetZ);
    // Connected again on each rebuild, which also reaches a renderer that was added after
    // SetupRenderer ran.
    if (MeshRenderer* renderer = FindMeshRenderer(*this))
        renderer->SetSharedMeshID(mesh->GetInstanceID());
}

void TextMesh::SetText(const char* text, size_t length)
{
    // The length is in bytes. Equal text returns without a rebuild, and the test for 0 keeps
    // memcmp away from the pointer of an empty text.
    if (m_Text.size() == length && (length == 0 || std::memcmp(m_Text.c_str(), text, length) == 0))
        return;
    m_Text.assign(text, length);
    ApplyToMesh();
}

void TextMesh::SetFont(int32_t fontInstanceID)
{
    // Compares IDs and not resolved fonts, so an ID whose font is not loaded still counts as a
    // change.
    if (m_Font.GetInstanceID() == fontInstanceID)
        return;
    m_Font.SetInstanceID(fontInstanceID);
    ApplyToMesh();
}

void TextMesh::SetAlignment(int32_t alignment)
{
    // The cast matches the 16-bit field: 65537 is stored as 1 and therefore has to compare as 1.
    // The range is not checked here.
    if (m_Alignment == (int16_t)alignment)
        return;
    m_Alignment = (int16_t)alignment;
    ApplyToMesh();
}

void TextMesh::SetOffsetZ(float offset)
{
    // An exact comparison: a NaN never equals itself, so setting it rebuilds every time.
    if (m_OffsetZ == offset)
        return;
    m_OffsetZ = offset;
    ApplyToMesh();
}

void TextMesh::SetAnchor(int32_t anchor)
{
    if (m_Anchor == (int16_t)anchor)
        return;
    m_Anchor = (int16_t)anchor;
    ApplyToMesh();
}

void TextMesh::SetCharacterSize(float size)
{
    if (m_CharacterSize == size)
        return;
    m_CharacterSize = size;
    ApplyToMesh();
}

void TextMesh::SetLineSpacing(float spacing)
{
    if (m_LineSpacing == spacing)
        return;
    m_LineSpacing = spacing;
    ApplyToMesh();
}

void TextMesh::SetColor(ColorRGBA32 color)
{
    if (m_Color == color)
        return;
    m_Color = color;
    ApplyToMesh();
}

// Message IDs exist once the message registry is made, after the class initialisers.
void TextMesh::PostInitializeClass()
{
    RegisterMessageCallback(kClassID, kOnDidAddComponent, &OnDidAddComponent, Torvo::Component::kClassID);
}

// Collects the components first and rebuilds afterwards, because ApplyToMesh may create Mesh
// objects while the list is walked. There is no test for active objects here.
void ApplyAllTextMeshes()
{
    dynamic_array<Object*, alignof(Object*)> meshes(kMemTempAlloc);
    Object::FindObjectsOfType(TextMesh::kClassID, meshes, false);
    for (Object* object : meshes)
        static_cast<TextMesh*>(object)->ApplyToMesh();
}
} // namespace TextRenderingPrivate
