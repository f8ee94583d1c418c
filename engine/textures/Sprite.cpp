/*
 * Loads a sprite's fields and render mesh, checks the mesh, and turns its vertex positions into
 * texture coordinates. Transfer reads the data and CheckLoadedMesh trims or empties a bad mesh;
 * AfterLoad then generates the coordinates if the dirty flag is set and the texture has a size on
 * the device. The mesh is reference counted, so code that writes it goes through UnshareData
 * first, which leaves other holders with the old copy. Users sit in a circular list whose head is
 * a member of the sprite, and they are told to drop their pointers before the sprite is destroyed.
 */
#include "engine/textures/Sprite.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/serialize/MathSerializeTraits.h"
#include "engine/serialize/SerializeTraits.h"
#include "engine/textures/StoredMathFields.h"
#include "engine/textures/Texture2D.h"

TORVO_IMPLEMENT_CLASS(Sprite, "Sprite")

namespace
{
// The block is allocated under kMemSprites, so holders drop their reference with Release under
// that same label.
SharedSpriteRenderData* NewSharedSpriteRenderData()
{
    void* block = LabeledAllocate(sizeof(SharedSpriteRenderData), 16, kMemSprites, kAllocateOptionNone,
                                  __FILE__, __LINE__);
    return new (block) SharedSpriteRenderData();
}

// The texture's size on the device, or false when it has none.
bool TextureGPUSize(const Texture2D& texture, float& width, float& height)
{
    width = static_cast<float>(texture.GetGPUWidth());
    height = static_cast<float>(texture.GetGPUHeight());
    // Callers divide by both values, so a zero in either one counts as having no size.
    return width > 0.0f && height > 0.0f;
}

// The size the UV queries divide by: the data size for an unscaled texture, else the device size.
bool UVDivisor(const Texture2D& texture, float& width, float& height)
{
    if (texture.HasUnscaledTexture())
    {
        width = static_cast<float>(texture.GetDataWidth());
        height = static_cast<float>(texture.GetDataHeight());
        return width > 0.0f && height > 0.0f;
    }
    return TextureGPUSize(texture, width, height);
}
} // namespace

template <> struct SerializeTraits<SpriteVertex>
{
    typedef SpriteVertex value_type;
    static const char* GetTypeString() { return "SpriteVertex"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template <class TransferFunction> static void Transfer(SpriteVertex& v, TransferFunction& transfer)
    {
        // Version 2 stores the position alone, so the coordinates of a loaded vertex have to be
        // generated before they are used.
        transfer.SetVersion(2);
        TransferStored<StoredVector3f>(transfer, v.pos, "pos");
        // Version 1 also stored the texture coordinate; it is kept until awake generates it again.
        if constexpr (TransferFunction::IsSafeBinaryReader())
        {
            if (transfer.IsVersion(1))
                transfer.Transfer(v.uv, "uv");
        }
    }
};

SpriteRenderData::SpriteRenderData() : m_Shared(NewSharedSpriteRenderData()) {}

SpriteRenderData::~SpriteRenderData()
{
    if (m_Shared != nullptr)
        m_Shared->Release(kMemSprites);
}

SharedSpriteRenderData* SpriteRenderData::AcquireSharedData()
{
    if (m_Shared == nullptr)
        m_Shared = NewSharedSpriteRenderData();
    return m_Shared;
}

// Gives a mesh that this sprite alone holds. With a count of 1 the current one is returned as it
// is; otherwise the contents are copied and this sprite's reference moves to the copy. A mesh
// pointer fetched earlier may therefore no longer be the sprite's mesh after this call.
SharedSpriteRenderData& SpriteRenderData::UnshareData()
{
    SharedSpriteRenderData* current = AcquireSharedData();
    if (current->GetRefCount() == 1)
        return *current;
    SharedSpriteRenderData* copy = NewSharedSpriteRenderData();
    copy->vertices.assign(current->vertices.begin(), current->vertices.end());
    copy->indices.assign(current->indices.begin(), current->indices.end());
    // Released only after the copy is made, because this could be the last reference if the other
    // holders let go meanwhile.
    current->Release(kMemSprites);
    m_Shared = copy;
    return *copy;
}

// A null next marks a node that is in no list, so unlinking twice is harmless. In the circular
// list a linked node has both neighbours, at least the head, so the ends need no special case.
void SpriteUserNode::Unlink()
{
    if (next == nullptr)
        return;
    prev->next = next;
    next->prev = prev;
    prev = next = nullptr;
}

Sprite::Sprite(MemoryLabel label, CreationRegistration mode) : NamedObject(label, mode)
{
    // An empty list is a head that points to itself; this is also where the loops over the users
    // stop.
    m_Users.prev = m_Users.next = &m_Users;
}

Sprite::~Sprite()
{
    // Any user still linked is cut loose; the renderers clear their own pointers on clean-up.
    while (m_Users.next != &m_Users)
        m_Users.next->Unlink();
    // The head is a node too, and its destructor runs after this body; with next null its Unlink
    // returns at once.
    m_Users.prev = m_Users.next = nullptr;
}

void Sprite::AddUser(SpriteUserNode& node)
{
    // Unlinking first lets a node move over from another sprite's list and keeps a node added
    // twice from appearing twice. The node then goes in at the tail, just before the head.
    node.Unlink();
    node.prev = m_Users.prev;
    node.next = &m_Users;
    m_Users.prev->next = &node;
    m_Users.prev = &node;
}

void Sprite::CleanupBeforeDestroy()
{
    // Each user clears its cached pointer (which unlinks it); a node that stays linked is unlinked here.
    while (m_Users.next != &m_Users)
    {
        // The front is read again on each pass, since a callback may unlink its node.
        SpriteUserNode* node = m_Users.next;
        if (node->clear != nullptr)
            node->clear(node->owner);
        // Only the pointer value is compared, so this holds even if the callback destroyed the
        // node. Removing a node that is still in front guarantees that the loop ends.
        if (m_Users.next == node)
            node->Unlink();
    }
    Super::CleanupBeforeDestroy();
}

void Sprite::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    GenerateTextureCoordinates();
}

void Sprite::GenerateTextureCoordinates()
{
    if (!m_RD.dirty)
        return;
    Texture2D* texture = m_RD.texture.Dereference();
    if (texture == nullptr)
        return;
    float width = 0, height = 0;
    // A texture with no size on the device gives no coordinates yet.
    if (!TextureGPUSize(*texture, width, height))
        return;
    // Renderers may hold the same mesh, so it is made this sprite's own before writing. This comes
    // after the early returns, which avoids a copy when nothing can be generated and leaves the
    // dirty flag set for a later call.
    SharedSpriteRenderData& data = m_RD.UnshareData();
    const float sx = m_RD.uvTransform.x, ox = m_RD.uvTransform.y, sy = m_RD.uvTransform.z,
                oy = m_RD.uvTransform.w;
    const uint32_t rotation = m_RD.GetPackingRotation();
    // The stored rotation has four bits and can reach 15; above 4 the coordinates stay as they
    // are, but the dirty flag is still cleared.
    if (rotation <= 4)
    {
        // The edges of the texture rectangle in texels, used to mirror a coordinate inside it as
        // left + right - x. With offset 0, ox 26, a rect and texture rectangle 32 wide and pivot
        // 0.5, left is 10 and right is 42, so x = 12 mirrors to 40.
        const float left = m_RD.textureRectOffset.x + ox - m_Rect.width * m_Pivot.x;
        const float right = left + m_RD.textureRect.width;
        const float bottom = m_RD.textureRectOffset.y + oy - m_Rect.height * m_Pivot.y;
        const float top = bottom + m_RD.textureRect.height;
        for (SpriteVertex& v : data.vertices)
        {
            // Position to texels: with sx 100 and ox 26, a position of 0.1 gives 36, which is u =
            // 0.28125 on a texture 128 wide.
            const float x = v.pos.x * sx + ox, y = v.pos.y * sy + oy;
            switch (rotation)
            {
            case 0:
                v.uv = Vector2f(x / width, y / height);
                break;
            case 1:
                v.uv = Vector2f((left + right - x) / width, y / height);
                break;
            case 2:
                v.uv = Vector2f(x / width, (bottom + top - y) / height);
                break;
            case 3:
                v.uv = Vector2f((left + right - x) / width, (bottom + top - y) / height);
                break;
            default:
                // Rotation 4 swaps the axes: u comes from the y position and v from the x
                // position, while the scales and offsets stay with the texture axis.
                v.uv = Vector2f((v.pos.y * sx + ox) / width, (v.pos.x * sy + oy) / height);
                break;
            }
        }
    }
    m_RD.dirty = false;
}

AABB Sprite::GetBounds(const Vector2f& position, bool flipX, bool flipY) const
{
    // The test is written as a negated comparison so that NaN, which compares false, is caught
    // too.
    const float p = m_PixelsToUnits;
    // Zero or invalid pixels per unit: an empty box at the position rather than infinities.
    if (!(p > 0.0f) || !std::isfinite(p))
        return AABB(Vector3f(position.x, position.y, 0), Vector3f(0, 0, 0.1f));
    float xMin = -m_Rect.width / 2 / p - m_Offset.x / p + position.x;
    float xMax = m_Rect.width / 2 / p - m_Offset.x / p + position.x;
    float yMin = -m_Rect.height / 2 / p - m_Offset.y / p + position.y;
    float yMax = m_Rect.height / 2 / p - m_Offset.y / p + position.y;
    if (flipX)
    {
        // Mirroring negates both edges and swaps them, so the minimum stays the smaller one: -1.5
        // to 0.5 becomes -0.5 to 1.5. The old minimum is saved because the next line overwrites
        // it.
        const float a = xMin;
        xMin = -xMax;
        xMax = -a;
    }
    if (flipY)
    {
        const float a = yMin;
        yMin = -yMax;
        yMax = -a;
    }
    // The box is built from its centre and half sizes, not from its corners.
    return AABB(Vector3f((xMin + xMax) / 2, (yMin + yMax) / 2, 0),
                Vector3f((xMax - xMin) / 2, (yMax - yMin) / 2, 0.1f));
}

Vector4f Sprite::GetOuterUV() const
{
    const Texture2D* texture = m_RD.texture.Dereference();
    float w = 0, h = 0;
    if (texture == nullptr || !UVDivisor(*texture, w, h))
        return Vector4f(0, 0, 1, 1);
    const UI::Rectf& tr = m_RD.textureRect;
    // For example, a rectangle at x 32 with width 64 on a texture 256 wide spans u from 0.125 to
    // 0.375.
    return Vector4f(tr.x / w, tr.y / h, (tr.x + tr.width) / w, (tr.y + tr.height) / h);
}

Vector4f Sprite::GetInnerUV() const
{
    const Texture2D* texture = m_RD.texture.Dereference();
    float w = 0, h = 0;
    if (texture == nullptr || !UVDivisor(*texture, w, h))
        return Vector4f(0, 0, 1, 1);
    const UI::Rectf& tr = m_RD.textureRect;
    const Vector2f& o = m_RD.textureRectOffset;
    const Vector4f& b = m_Border;
    // Borders are measured from the full rect, but the texture rectangle may be trimmed, so the
    // trimmed margin is taken off each border. With a rect 100 wide, offset 10, and a texture
    // rectangle at x 200 and 80 wide, padRight is 10; borders of 15 put the inner edges at 205 and
    // 275. Nothing is clamped, so a border smaller than its margin lands outside the texture
    // rectangle.
    const float padRight = m_Rect.width - (o.x + tr.width);
    const float padTop = m_Rect.height - (o.y + tr.height);
    return Vector4f((tr.x + b.x - o.x) / w, (tr.y + b.y - o.y) / h, (tr.x + tr.width - (b.z - padRight)) / w,
                    (tr.y + tr.height - (b.w - padTop)) / h);
}

Vector4f Sprite::GetPadding() const
{
    const UI::Rectf& tr = m_RD.textureRect;
    const Vector2f& o = m_RD.textureRectOffset;
    return Vector4f(o.x, o.y, m_Rect.width - (o.x + tr.width), m_Rect.height - (o.y + tr.height));
}

void Sprite::CheckLoadedMesh()
{
    SharedSpriteRenderData& data = m_RD.UnshareData();
    // Whole triangles only: trailing indices that make no triangle are dropped.
    const size_t whole = data.indices.size() - data.indices.size() % 3;
    // For example, 7 indices become 6.
    if (whole != data.indices.size())
        data.indices.resize_uninitialized(whole);
    const size_t vertexCount = data.vertices.size();
    for (uint16_t index : data.indices)
    {
        // With no vertices even index 0 fails, so indices without vertices are dropped as well.
        if (index >= vertexCount)
        {
            TORVO_ERROR_OBJ(
                Format("Sprite '%s' has a render mesh index outside its vertices; its mesh is cleared",
                       GetName()),
                GetInstanceID());
            // Both arrays are emptied together so that no index is left without its vertex. The
            // return must follow, since the loop is walking the array just cleared.
            data.vertices.clear();
            data.indices.clear();
            return;
        }
    }
}

template <class TransferFunction> void Sprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A remap pass is concerned only with object references, so it visits the two textures and
    // skips the plain data and the mesh.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_RD.texture, "texture");
        transfer.Transfer(m_RD.alphaTexture, "alphaTexture");
    }
    else
    {
        TransferStored<StoredRectf>(transfer, m_Rect, "m_Rect");
        transfer.Transfer(m_Offset, "m_Offset");
        TransferStored<StoredVector4f>(transfer, m_Border, "m_Border");
        transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
        transfer.Transfer(m_Pivot, "m_Pivot");
        transfer.Transfer(m_Extrude, "m_Extrude");
        transfer.Transfer(m_IsPolygon, "m_IsPolygon");
        // The bool before this takes a single byte, so the stream is realigned before the render
        // data.
        transfer.Align();
        RenderDataField rd{*this};
        transfer.Transfer(rd, "m_RD");
        transfer.Align();
        // Runs only when reading, and before AfterLoad walks the vertices.
        if constexpr (TransferFunction::IsReading())
            CheckLoadedMesh();
    }
}

template <class TransferFunction> void Sprite::RenderDataField::Transfer(TransferFunction& transfer)
{
    // The dirty flag is not among the stored fields; a new sprite starts with it set, which is why
    // its first AfterLoad generates the coordinates.
    SpriteRenderData& rd = sprite.m_RD;
    transfer.Transfer(rd.texture, "texture");
    transfer.Transfer(rd.alphaTexture, "alphaTexture");
    // Transferring in any direction first makes the render mesh this sprite's own.
    SharedSpriteRenderData& data = rd.UnshareData();
    transfer.Transfer(data.vertices, "vertices");
    transfer.Transfer(data.indices, "indices");
    transfer.Align();
    TransferStored<StoredRectf>(transfer, rd.textureRect, "textureRect");
    transfer.Transfer(rd.textureRectOffset, "textureRectOffset");
    transfer.Transfer(rd.settingsRaw, "settingsRaw");
    TransferStored<StoredVector4f>(transfer, rd.uvTransform, "uvTransform");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(Sprite)

void MarkAllSpritesDirty()
{
    dynamic_array<Object*, alignof(Object*)> objects(kMemTempAlloc);
    Object::FindObjectsOfType(Sprite::kClassID, objects, false);
    // Only the flag is set here; the coordinates change when GenerateTextureCoordinates next runs
    // on each sprite.
    for (Object* object : objects)
        static_cast<Sprite*>(object)->GetRenderData().dirty = true;
}

void RegisterSpriteClassCallbacks()
{
    RegisterClassCallbacks(Sprite::kClassID, &Sprite::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
}
