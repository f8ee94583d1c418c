// Sprites: texture coordinates by packing rotation, bounds with flips, the UV and padding queries, the
// render mesh shared with renderers (copy on write, users cleared on destruction), the stored record in
// the plain and type-tree readers (version-1 vertices keep their uv), and the load check of the mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/gfx/GfxDevice.h"
#include "engine/objects/DestroyObject.h"
#include "platform/testsupport/KeptCorpus.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/serialize/MathSerializeTraits.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTreeWriter.h"
#include "engine/textures/Sprite.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"
#include "engine/textures/tests/PixelTestSupport.h"

namespace
{
// Builds sprites and textures on a recording graphics device and checks the state that loading,
// queries and outline tracing leave behind. A test makes a texture if it needs one, passes it to
// MakeSprite, changes some fields and then triggers one step: AfterLoad for texture coordinates,
// ReadObject for stored bytes, or GenerateOutline for contours. MakeSprite does not call
// AfterLoad, so a new sprite still holds the marker coordinates (9, 9). The mesh is read through
// AcquireSharedData and changed through UnshareData. Objects listed in m_Objects are destroyed in
// TearDown, so a test that destroys one itself must first take it off the list.
class SpriteTest : public ::testing::Test
{
protected:
    void SetUp() override { SetGfxDevice(&m_Device); }
    void TearDown() override
    {
        // Objects go in reverse order of creation, so a sprite is destroyed before the texture it
        // was built on. This also happens while m_Device is still the current device.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObject(*it);
        // The limit is global state that outlives a test; ReloadingTexturesMarksEverySpritePending
        // raises it to 1, and later tests would inherit that value.
        SetMasterTextureLimit(0, false);
        // m_Device is a member of the fixture and dies with it, so the global pointer must be
        // cleared before that.
        SetGfxDevice(nullptr);
    }
    // A width of 0 or less skips InitTexture and yields a texture object without a size. Otherwise
    // the texture is RGBA32, four bytes a pixel.
    Texture2D* MakeTexture(int32_t width, int32_t height)
    {
        Texture2D* t = CreateObjectOfClass<Texture2D>();
        t->Reset();
        // Registered before InitTexture, so the texture is destroyed in TearDown even when its
        // initialisation fails.
        m_Objects.push_back(t);
        if (width > 0)
        {
            EXPECT_TRUE(t->InitTexture(width, height, kTexFormatRGBA32));
        }
        return t;
    }
    // A 100 x 50 pixel sprite at 100 pixels per unit with its pivot in the middle: a quad of two triangles
    // from (-0.5, -0.25) to (0.5, 0.25), at the bottom-left of its texture.
    Sprite* MakeSprite(Texture2D* texture)
    {
        Sprite* s = CreateObjectOfClass<Sprite>();
        m_Objects.push_back(s);
        s->m_Rect = {0, 0, 100, 50};
        s->m_Pivot = Vector2f(0.5f, 0.5f);
        SpriteRenderData& rd = s->GetRenderData();
        rd.texture = texture;
        rd.textureRect = {0, 0, 100, 50};
        // Laid out as scale x, offset x, scale y, offset y, in texture pixels. The scales are the
        // 100 pixels per unit and the offsets are the pivot in pixels: 0.5 * 100 = 50 and 0.5 * 50
        // = 25. The corner x = -0.5 thus lands on pixel -0.5 * 100 + 50 = 0.
        rd.uvTransform = Vector4f(100, 50, 100, 25);
        // UnshareData gives the sprite a mesh of its own, so filling it cannot alter one that
        // somebody else holds.
        SharedSpriteRenderData& data = rd.UnshareData();
        const Vector3f corners[] = {
            {-0.5f, -0.25f, 0}, {0.5f, -0.25f, 0}, {0.5f, 0.25f, 0}, {-0.5f, 0.25f, 0}};
        // The uv (9, 9) is a marker no computed coordinate in these tests reaches, so a test can
        // tell whether the coordinates were written.
        for (const Vector3f& c : corners)
            data.vertices.push_back(SpriteVertex{c, Vector2f(9, 9)});
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            data.indices.push_back(i);
        return s;
    }
    // Must outlive the objects in m_Objects, which are created and destroyed while it is the
    // current device.
    pixels_test::RecordingTextureDevice m_Device;
    std::vector<Object*> m_Objects;
};

// Looks the mesh up anew on each call, so it sees the current one even after an unshare or a load
// has replaced it.
Vector2f UV(Sprite& s, size_t vertex)
{
    return s.GetRenderData().AcquireSharedData()->vertices[vertex].uv;
}

void ExpectUV(Vector2f got, float u, float v, const std::string& what)
{
    EXPECT_NEAR(got.x, u, 1e-6f) << what;
    EXPECT_NEAR(got.y, v, 1e-6f) << what;
}
} // namespace

TEST_F(SpriteTest, TextureCoordinatesFollowThePackingRotation)
{
    // On a 200 x 100 texture; the corners are bottom-left, bottom-right, top-right, top-left.
    struct Case
    {
        // Shifted into the packing rotation bits of settingsRaw, next to the packed bit.
        uint32_t rotation;
        Vector2f bottomLeft, topRight;
    };
    // Worked from uvTransform (100, 50, 100, 25) and the 200 x 100 texture. Rotation 0, top-right
    // corner (0.5, 0.25): u = (0.5 * 100 + 50) / 200 = 0.5 and v = (0.25 * 100 + 25) / 100 = 0.5.
    // Rotation 4 swaps x and y first, so bottom-left gives u = (-0.25 * 100 + 50) / 200 = 0.125
    // and v = (-0.5 * 100 + 25) / 100 = -0.25. The result is not clamped to 0..1.
    const Case cases[] = {
        {0, {0, 0}, {0.5f, 0.5f}},
        {1, {0.5f, 0}, {0, 0.5f}}, // mirrored horizontally: the leftmost vertex gets the largest u
        {2, {0, 0.5f}, {0.5f, 0}},
        {3, {0.5f, 0.5f}, {0, 0}},
        {4, {0.125f, -0.25f}, {0.375f, 0.75f}}, // transposed: u follows the vertex's y
        {15, {0, 0}, {0, 0}},                   // no coordinates: they keep what they held (zero here)
    };
    Texture2D* texture = MakeTexture(200, 100);
    for (const Case& c : cases)
    {
        const std::string what = "rotation " + std::to_string(c.rotation);
        Sprite* s = MakeSprite(texture);
        // Replaces the (9, 9) markers, because rotation 15 writes no coordinates and its case
        // expects zeros to survive.
        for (SpriteVertex& v : s->GetRenderData().UnshareData().vertices)
            v.uv = Vector2f(0, 0);
        s->GetRenderData().settingsRaw =
            kSpritePackedBit | (c.rotation << kSpritePackingRotationShift) | 0x100;
        // Computes the coordinates and clears the dirty state. Rotation 15 clears it too, although
        // nothing is written to the vertices.
        s->AfterLoad(0);
        EXPECT_FALSE(s->GetRenderData().IsDirty()) << what;
        ExpectUV(UV(*s, 0), c.bottomLeft.x, c.bottomLeft.y, what + " bottom-left");
        ExpectUV(UV(*s, 2), c.topRight.x, c.topRight.y, what + " top-right");
        EXPECT_EQ(s->GetRenderData().settingsRaw & 0x100u, 0x100u) << "other bits are carried";
    }
}

TEST_F(SpriteTest, WithoutAUsableTextureCoordinatesStayPending)
{
    for (bool hasTexture : {false, true})
    {
        // A texture that never got a size has none on the device either.
        Sprite* s = MakeSprite(hasTexture ? MakeTexture(0, 0) : nullptr);
        // With no texture size to divide by, the pixel positions cannot be turned into
        // coordinates. The sprite therefore stays dirty, and the (9, 9) markers remain for a later
        // attempt.
        s->AfterLoad(0);
        EXPECT_TRUE(s->GetRenderData().IsDirty()) << hasTexture;
        ExpectUV(UV(*s, 0), 9, 9, "untouched");
        // The queries must still answer while the coordinates are pending. They fall back to the
        // unit rectangle instead of dividing by a zero texture size, which is why finiteness is
        // checked as well.
        const Vector4f outer = s->GetOuterUV(), inner = s->GetInnerUV();
        EXPECT_EQ(outer.x, 0.0f);
        EXPECT_EQ(outer.w, 1.0f);
        EXPECT_EQ(inner.z, 1.0f);
        EXPECT_TRUE(std::isfinite(inner.x));
    }
}

TEST_F(SpriteTest, UVQueriesAndPadding)
{
    Texture2D* texture = MakeTexture(200, 100);
    Sprite* s = MakeSprite(texture);
    // The sprite occupies 80 x 40 of its 100 x 50 rectangle, trimmed by 5 left and 4 below, at (20, 10).
    SpriteRenderData& rd = s->GetRenderData();
    // Only the fields read by the queries change here; the mesh is left alone and AfterLoad is not
    // needed. Outer UV is this rectangle over the texture size: 20 / 200 = 0.1, 10 / 100 = 0.1,
    // (20 + 80) / 200 = 0.5 and (10 + 40) / 100 = 0.5.
    rd.textureRect = {20, 10, 80, 40};
    rd.textureRectOffset = Vector2f(5, 4);
    // Border and padding share the order left, bottom, right, top, so they can be subtracted
    // component by component below.
    s->m_Border = Vector4f(10, 8, 12, 6);
    const Vector4f outer = s->GetOuterUV();
    EXPECT_FLOAT_EQ(outer.x, 0.1f);
    EXPECT_FLOAT_EQ(outer.y, 0.1f);
    EXPECT_FLOAT_EQ(outer.z, 0.5f);
    EXPECT_FLOAT_EQ(outer.w, 0.5f);
    const Vector4f padding = s->GetPadding();
    EXPECT_EQ(padding.x, 5.0f);
    EXPECT_EQ(padding.y, 4.0f);
    // Right and top padding are what remains of the full rectangle: 100 - 80 - 5 = 15 and 50 - 40
    // - 4 = 6.
    EXPECT_EQ(padding.z, 15.0f);
    EXPECT_EQ(padding.w, 6.0f);
    const Vector4f inner = s->GetInnerUV();
    // A border is measured from the untrimmed rectangle, so the trimmed part comes off first: 10 -
    // 5 = 5 pixels inside the left edge at 20 gives 25 / 200 = 0.125.
    EXPECT_FLOAT_EQ(inner.x, (20 + 10 - 5) / 200.0f);
    EXPECT_FLOAT_EQ(inner.y, (10 + 8 - 4) / 100.0f);
    // The right border of 12 is smaller than the 15 trimmed pixels, so the inner edge lies 3
    // pixels outside the trimmed rectangle: 103 / 200 = 0.515, past the outer 0.5. The difference
    // is deliberately not clamped to zero in this expectation.
    EXPECT_FLOAT_EQ(inner.z, (100 - (12 - 15)) / 200.0f);
    EXPECT_FLOAT_EQ(inner.w, (50 - (6 - 6)) / 100.0f);
}

TEST_F(SpriteTest, BoundsWithFlipsAndOffsets)
{
    struct Case
    {
        const char* name;
        float pixelsToUnits;
        Vector2f offset, position;
        bool flipX, flipY;
        Vector3f center, extent;
    };
    // Half the rectangle over pixels per unit gives the extent: 200 / 100 / 2 = 1. The offset
    // moves the centre the opposite way, -50 / 100 = -0.5. A flip negates the centre with the
    // position already in it: -25 / 50 + 2 = 1.5 becomes -1.5 in the fourth case. With 0 pixels
    // per unit there is no division; the centre is the position and the extent is flat in x and y.
    // Depth keeps the extent 0.1 throughout.
    const Case cases[] = {
        {"centred", 100, {0, 0}, {0, 0}, false, false, {0, 0, 0}, {1, 0.5f, 0.1f}},
        {"offset", 100, {50, 0}, {0, 0}, false, false, {-0.5f, 0, 0}, {1, 0.5f, 0.1f}},
        {"offset, flipped in x", 100, {50, 0}, {0, 0}, true, false, {0.5f, 0, 0}, {1, 0.5f, 0.1f}},
        {"offset in y, flipped in y, moved", 50, {0, 25}, {1, 2}, false, true, {1, -1.5f, 0}, {2, 1, 0.1f}},
        {"no pixels per unit", 0, {50, 0}, {3, 4}, false, false, {3, 4, 0}, {0, 0, 0.1f}},
    };
    for (const Case& c : cases)
    {
        // Bounds come from the rectangle, offset and scale set below, so no texture is needed, and
        // the mesh keeps its 100 x 50 size without affecting the result.
        Sprite* s = MakeSprite(nullptr);
        s->m_Rect = {0, 0, 200, 100};
        s->m_PixelsToUnits = c.pixelsToUnits;
        s->m_Offset = c.offset;
        const AABB box = s->GetBounds(c.position, c.flipX, c.flipY);
        EXPECT_NEAR(box.GetCenter().x, c.center.x, 1e-6f) << c.name;
        EXPECT_NEAR(box.GetCenter().y, c.center.y, 1e-6f) << c.name;
        EXPECT_EQ(box.GetCenter().z, 0.0f) << c.name;
        EXPECT_NEAR(box.GetExtent().x, c.extent.x, 1e-6f) << c.name;
        EXPECT_NEAR(box.GetExtent().y, c.extent.y, 1e-6f) << c.name;
        EXPECT_FLOAT_EQ(box.GetExtent().z, 0.1f) << c.name;
    }
}

namespace
{
// Serializes into memory through the plain streamed format. EndWriting has to come before the
// bytes are used, since the cached writer may still hold data until then.
dynamic_array<uint8_t> WriteObject(Object& o)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(0);
    writer.GetCachedWriter().BeginWriting(&cache);
    o.TransferStreamWrite(writer);
    EXPECT_TRUE(writer.GetCachedWriter().EndWriting());
    return bytes;
}

// Reads what WriteObject produced, in the same plain format, so both sides must transfer the same
// fields in the same order. AfterLoad is not called: the caller sees the object as the reader left
// it, with the load check of the mesh already applied.
void ReadObject(Object& o, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader(0, kMemDefault);
    reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
    o.TransferStreamRead(reader);
    reader.GetCachedReader().EndReading();
}
} // namespace

TEST_F(SpriteTest, LoadingIntoASharedMeshLeavesTheRenderersCopy)
{
    Texture2D* texture = MakeTexture(200, 100);
    Sprite* source = MakeSprite(texture);
    // Makes the stored mesh differ from the target's, whose first vertex is at x = -0.5, so the
    // checks can tell the two apart.
    source->GetRenderData().UnshareData().vertices[0].pos = Vector3f(-7, -7, 0);
    const dynamic_array<uint8_t> bytes = WriteObject(*source);

    Sprite* target = MakeSprite(texture);
    SharedSpriteRenderData* held = target->GetRenderData().AcquireSharedData();
    // AcquireSharedData adds no reference of its own. With this one the count is 2, which forces
    // the load to give the target a new mesh instead of overwriting the held one.
    held->AddRef(); // a renderer's reference
    ReadObject(*target, bytes);
    EXPECT_EQ(held->vertices[0].pos.x, -0.5f) << "the renderer keeps drawing the old mesh";
    EXPECT_NE(target->GetRenderData().AcquireSharedData(), held);
    EXPECT_EQ(target->GetRenderData().AcquireSharedData()->vertices[0].pos.x, -7.0f);
    // The target has dropped its reference, so only the one added above remains.
    EXPECT_EQ(held->GetRefCount(), 1);
    // Gives back the last reference, which the test owns and TearDown knows nothing of.
    held->Release(kMemSprites);
}

TEST_F(SpriteTest, AWrittenRecordStoresPositionsOnly)
{
    Sprite* s = MakeSprite(MakeTexture(200, 100));
    const size_t fourVertices = WriteObject(*s).size();
    // The index list keeps its six entries, so the size difference comes from the vertices alone:
    // 2 * 3 floats * 4 bytes = 24. Storing the uv as well would make it 40.
    s->GetRenderData().UnshareData().vertices.push_back(SpriteVertex{});
    s->GetRenderData().UnshareData().vertices.push_back(SpriteVertex{});
    EXPECT_EQ(WriteObject(*s).size(), fourVertices + 24) << "12 bytes a vertex";

    // Starts with four vertices and no texture, so six vertices afterwards show that reading
    // replaces the arrays instead of appending to them.
    Sprite* copy = MakeSprite(nullptr);
    ReadObject(*copy, WriteObject(*s));
    EXPECT_EQ(copy->GetRenderData().AcquireSharedData()->vertices.size(), 6u);
    EXPECT_EQ(copy->GetRenderData().AcquireSharedData()->indices.size(), 6u);
    EXPECT_EQ(copy->GetRenderData().uvTransform.x, 100.0f);
    EXPECT_EQ(copy->m_Rect.width, 100.0f);
    // The texture reference is compared by instance ID, which was null in the copy before the
    // read.
    EXPECT_EQ(copy->GetRenderData().texture.GetInstanceID(), s->GetRenderData().texture.GetInstanceID());
}

TEST_F(SpriteTest, TheLoadCheckKeepsWholeTrianglesAndRefusesStrayIndices)
{
    struct Case
    {
        const char* name;
        std::vector<uint16_t> indices;
        size_t keptIndices, keptVertices;
        bool error;
    };
    // Seven indices are cut to the six of two whole triangles, without a message. With four
    // vertices the largest valid index is 3, so a 4 clears vertices and indices together and is
    // reported.
    const Case cases[] = {
        {"sound", {0, 1, 2, 0, 2, 3}, 6, 4, false},
        {"a partial triangle", {0, 1, 2, 0, 2, 3, 1}, 6, 4, false},
        {"an index past the vertices", {0, 1, 2, 0, 2, 4}, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        Sprite* s = MakeSprite(nullptr);
        // Only the source gets this name; the message below quotes it because the name travels in
        // the record.
        s->SetName("Bad");
        dynamic_array<uint16_t>& indices = s->GetRenderData().UnshareData().indices;
        indices.assign(c.indices.data(), c.indices.data() + c.indices.size());
        const dynamic_array<uint8_t> bytes = WriteObject(*s);
        Sprite* loaded = MakeSprite(nullptr);
        // Opened after the record is written and before it is read, so it covers the load and
        // starts empty for each case.
        objects_test::LogCapture log;
        ReadObject(*loaded, bytes);
        const SharedSpriteRenderData& data = *loaded->GetRenderData().AcquireSharedData();
        EXPECT_EQ(data.indices.size(), c.keptIndices) << c.name;
        EXPECT_EQ(data.vertices.size(), c.keptVertices) << c.name;
        EXPECT_EQ(
            log.CountExact("Sprite 'Bad' has a render mesh index outside its vertices; its mesh is cleared"),
            c.error ? 1u : 0u)
            << c.name;
    }
}

namespace
{
// A record whose vertices are of the older "SpriteVertex" version 1, with a stored uv.
struct OldVertex
{
    Vector3f pos{0, 0, 0};
    Vector2f uv{0, 0};
};
} // namespace

template <> struct SerializeTraits<OldVertex>
{
    typedef OldVertex value_type;
    // The type name stored in the tree is that of the current vertex type, so the reader treats
    // these entries as an older version of it.
    static const char* GetTypeString() { return "SpriteVertex"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return false; }
    struct Pos
    {
        // Refers to the vertex's own position, so a transfer acts on that vertex and not on a
        // copy.
        Vector3f& v;
        static const char* GetTypeString() { return "Vector3f"; }
        static constexpr bool MightContainPPtr() { return false; }
        template <class T> void Transfer(T& transfer)
        {
            transfer.Transfer(v.x, "x");
            transfer.Transfer(v.y, "y");
            transfer.Transfer(v.z, "z");
        }
    };
    template <class T> static void Transfer(OldVertex& v, T& transfer)
    {
        // Puts version 1 into the generated type tree; this is what lets the reader tell these
        // vertices, with a stored uv, from newer ones.
        transfer.SetVersion(1);
        Pos pos{v.pos};
        transfer.Transfer(pos, "pos");
        transfer.Transfer(v.uv, "uv");
    }
};

namespace
{
struct OldSprite
{
    std::string m_Name = "Old";
    std::vector<OldVertex> vertices;
    std::vector<uint16_t> indices;
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(indices, "indices");
        transfer.Align();
    }
};

// Only m_RD's arrays are given: a type-tree reader leaves the missing fields as they are.
struct OldRecord
{
    OldSprite rd;
    // Together with the field name "m_RD" in OldSpriteRoot, this type name lets the reader match
    // the record to the sprite's render data.
    static const char* GetTypeString() { return "SpriteRenderData"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(rd.vertices, "vertices");
        transfer.Transfer(rd.indices, "indices");
        transfer.Align();
    }
};

struct OldSpriteRoot
{
    std::string m_Name = "Old";
    OldRecord record;
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(record, "m_RD");
    }
};
} // namespace

TEST_F(SpriteTest, AVersionOneVertexKeepsItsStoredUVUntilAwake)
{
    OldSpriteRoot stored;
    stored.record.rd.vertices = {
        {{0, 0, 0}, {0.25f, 0.75f}}, {{1, 0, 0}, {0.5f, 0.75f}}, {{0, 1, 0}, {0.25f, 1}}};
    // The three indices form one whole triangle within the three vertices, so the load check
    // leaves the mesh alone.
    stored.record.rd.indices = {0, 1, 2};
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter cache(bytes);
        StreamedBinaryWriter writer;
        writer.GetCachedWriter().BeginWriting(&cache);
        stored.Transfer(writer);
        // A fatal check: the type-tree read below would make no sense on incomplete bytes.
        ASSERT_TRUE(writer.GetCachedWriter().EndWriting());
    }
    TypeTree tree;
    // Generated from the same Transfer functions that wrote the bytes, so the tree describes their
    // layout exactly. The reader finds fields by name in it, and names or order must not be
    // changed on one side only.
    GenerateTypeTree(stored, "Sprite", tree);
    Sprite* s = MakeSprite(nullptr);
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, static_cast<int32_t>(bytes.size()), &cache);
    s->TransferSafeRead(reader);
    reader.EndReading();
    // AfterLoad is left out on purpose of the check, since it may compute new coordinates over the
    // stored ones.
    const SharedSpriteRenderData& data = *s->GetRenderData().AcquireSharedData();
    ASSERT_EQ(data.vertices.size(), 3u);
    ExpectUV(data.vertices[1].uv, 0.5f, 0.75f, "stored uv");
    EXPECT_EQ(data.vertices[1].pos.x, 1.0f);
}

TEST_F(SpriteTest, DestroyingASpriteClearsEveryUser)
{
    Sprite* s = MakeSprite(nullptr);
    // Stands for a renderer that caches a sprite pointer and must learn when the sprite goes away.
    struct User
    {
        SpriteUserNode node;
        Sprite* cached = nullptr;
    } users[2];
    for (User& u : users)
    {
        u.cached = s;
        u.node.owner = &u;
        // The lambda captures nothing and gets its user through owner, which must therefore be set
        // to the same object. It also has to unlink its node, which the checks after the
        // destruction rely on.
        u.node.clear = [](void* owner)
        {
            User& user = *static_cast<User*>(owner);
            user.cached = nullptr;
            user.node.Unlink();
        };
        s->AddUser(u.node);
    }
    EXPECT_TRUE(s->HasUsers());
    // The test destroys the sprite itself; left in the list, it would be destroyed a second time
    // in TearDown.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), s));
    DestroyObject(s);
    for (User& u : users)
    {
        EXPECT_EQ(u.cached, nullptr);
        EXPECT_FALSE(u.node.IsLinked());
    }
}

TEST_F(SpriteTest, ReloadingTexturesMarksEverySpritePending)
{
    Sprite* s = MakeSprite(MakeTexture(200, 100));
    s->AfterLoad(0);
    ASSERT_FALSE(s->GetRenderData().IsDirty());
    // Changing the limit with the second argument true marks the sprite dirty without any call on
    // the sprite itself. The next AfterLoad computes the coordinates again.
    SetMasterTextureLimit(1, true);
    EXPECT_TRUE(s->GetRenderData().IsDirty());
    s->AfterLoad(0);
    EXPECT_FALSE(s->GetRenderData().IsDirty());
}

namespace
{
// An entry is one mode byte followed by the record. The mode selects the reader, so the same
// record can serve for more than one.
void SpriteCorpusEntry(const std::string& name, uint8_t mode, const dynamic_array<uint8_t>& bytes)
{
    std::vector<uint8_t> entry(1, mode);
    entry.insert(entry.end(), bytes.begin(), bytes.end());
    KeepCorpusEntry("TORVO_SPRITE_RECORDS_CORPUS", KeptCorpusFolder(__FILE__, 3, "sprite_records"), name, entry);
}
} // namespace

// The fuzz corpus of the sprite record readers: a sprite for the streamed and the type-tree reader, and
// the malformed meshes of the load check. It must equal the kept corpus; with TORVO_SPRITE_RECORDS_CORPUS
// naming a folder it is written there instead.
TEST_F(SpriteTest, SpriteRecordCorpus)
{
    Sprite* s = MakeSprite(nullptr);
    s->SetName("Corpus");
    s->m_Border = Vector4f(1, 2, 3, 4);
    s->GetRenderData().settingsRaw = kSpritePackedBit | (4u << kSpritePackingRotationShift);
    SpriteCorpusEntry("sprite_stream", 0, WriteObject(*s));
    SpriteCorpusEntry("sprite_typetree", 2, WriteObject(*s));
    // Leaves seven indices, two triangles and one over. The entries build on each other from here,
    // so their order determines the stored bytes.
    s->GetRenderData().UnshareData().indices.push_back(1);
    SpriteCorpusEntry("sprite_partial_triangle", 0, WriteObject(*s));
    // Turns the extra index into 40, past the four vertices. The two pushes that follow complete
    // the third triangle, so the bad index sits in a whole triangle and not in a dropped
    // remainder.
    s->GetRenderData().UnshareData().indices.back() = 40;
    s->GetRenderData().UnshareData().indices.push_back(0);
    s->GetRenderData().UnshareData().indices.push_back(1);
    SpriteCorpusEntry("sprite_bad_index", 0, WriteObject(*s));
}

namespace
{
// Alpha of a generated shape at pixel (x, y) of a 64 x 64 texture.
using Shape = bool (*)(int x, int y);
bool Disc(int x, int y)
{
    // The added 0.5 samples at the pixel's centre. The disc has a radius of 20 pixels around (32,
    // 32), or 0.2 units at 100 pixels per unit.
    const float dx = x + 0.5f - 32, dy = y + 0.5f - 32;
    return dx * dx + dy * dy < 20 * 20;
}
bool TwoBlobs(int x, int y)
{
    // Radius 9 around x = 16 and x = 48 leaves a gap of 14 pixels between the blobs, so growing
    // each by one pixel cannot join them.
    const auto blob = [](float dx, float dy) { return dx * dx + dy * dy < 9 * 9; };
    return blob(x + 0.5f - 16, y + 0.5f - 32) || blob(x + 0.5f - 48, y + 0.5f - 32);
}
bool Ring(int x, int y)
{
    const float dx = x + 0.5f - 32, dy = y + 0.5f - 32, d = dx * dx + dy * dy;
    // The band between radius 12 and 26 has an outer and an inner contour, hence the two expected
    // paths.
    return d < 26 * 26 && d > 12 * 12;
}
bool Full(int, int)
{
    return true;
}

void Paint(Texture2D& texture, Shape shape)
{
    std::vector<ColorRGBA32> pixels(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            pixels[y * 64 + x] = ColorRGBA32(255, 255, 255, shape(x, y) ? 255 : 0);
    // A fatal check ends only Paint, not the calling test, although the failure is still recorded.
    ASSERT_TRUE(texture.SetPixels32(0, pixels.data(), 64 * 64));
}

struct Extent
{
    // The limits start inverted, so the first point sets both minimum and maximum. Without points
    // they stay that way.
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    size_t points = 0;
};
Extent Measure(const std::vector<std::vector<Vector2f>>& paths)
{
    Extent e;
    for (const auto& path : paths)
        for (const Vector2f& p : path)
        {
            e.minX = std::min(e.minX, p.x);
            e.maxX = std::max(e.maxX, p.x);
            e.minY = std::min(e.minY, p.y);
            e.maxY = std::max(e.maxY, p.y);
            ++e.points;
        }
    return e;
}
} // namespace

TEST_F(SpriteTest, OutlinesOfGeneratedShapes)
{
    // The 64 x 64 texture as one sprite at 100 pixels per unit with its pivot in the middle: points lie
    // within +-0.32, with the shape's extent (plus the one-pixel growth of extrude 0) around it.
    struct Case
    {
        const char* name;
        Shape shape;
        size_t paths;
        float halfWidth; // in units, within 0.02
    };
    // The half width is the shape's reach in pixels plus one, over 100: disc 21, blobs 57 - 32 + 1
    // = 26, ring 27. The full square already reaches the texture's edge at 32 and cannot grow.
    const Case cases[] = {
        {"alpha disc", Disc, 1, 0.21f},
        {"two blobs", TwoBlobs, 2, 0.26f},
        {"a ring with a hole", Ring, 2, 0.27f},
        {"fully opaque", Full, 1, 0.32f},
    };
    for (const Case& c : cases)
    {
        Texture2D* texture = MakeTexture(64, 64);
        Paint(*texture, c.shape);
        Sprite* s = MakeSprite(texture);
        s->m_Rect = {0, 0, 64, 64};
        std::vector<std::vector<Vector2f>> paths;
        GenerateOutline(*s, 200, true, paths, 0, 0.25f);
        EXPECT_EQ(paths.size(), c.paths) << c.name;
        const Extent e = Measure(paths);
        EXPECT_GE(e.minX, -0.32f - 1e-5f) << c.name;
        EXPECT_LE(e.maxX, 0.32f + 1e-5f) << c.name;
        EXPECT_GE(e.minY, -0.32f - 1e-5f) << c.name;
        EXPECT_LE(e.maxY, 0.32f + 1e-5f) << c.name;
        // This check also catches an empty result: the inverted limits would pass the four
        // comparisons above, but give a half width of about -1e9.
        EXPECT_NEAR((e.maxX - e.minX) / 2, c.halfWidth, 0.02f) << c.name;
    }
}

TEST_F(SpriteTest, OutlineRectanglesAreClippedToTheTextureOrRejected)
{
    struct Case
    {
        const char* name;
        UI::Rectf rect;
        bool traced;
    };
    // Right edges are 64, 65 and 66 on a texture 64 wide. An overhang of one pixel is clipped
    // away, while two are refused. A negative start is refused even at half a pixel.
    const Case cases[] = {
        {"inside", {0, 0, 64, 64}, true},
        {"one pixel past the right edge", {1, 0, 64, 64}, true},
        {"two pixels past the right edge", {2, 0, 64, 64}, false},
        {"starting at -0.5", {-0.5f, 0, 32, 32}, false},
    };
    Texture2D* texture = MakeTexture(64, 64);
    Paint(*texture, Full);
    for (const Case& c : cases)
    {
        Sprite* s = MakeSprite(texture);
        s->m_Rect = c.rect;
        // Three empty paths serve as a marker: a traced outline replaces them with one, a rejected
        // rectangle leaves all three.
        std::vector<std::vector<Vector2f>> paths(3);
        GenerateOutline(*s, 0, true, paths, -1, 0.5f);
        EXPECT_EQ(paths.size(), c.traced ? 1u : 3u) << c.name << ": a rejected rectangle leaves the paths";
    }
}

TEST_F(SpriteTest, AnUnreadableTextureReportsAndLeavesThePaths)
{
    Texture2D* texture = MakeTexture(64, 64);
    Paint(*texture, Full);
    // This call with the second argument true makes the pixels unreadable, which the outline call
    // then reports.
    texture->Apply(false, true);
    Sprite* s = MakeSprite(texture);
    s->m_Rect = {0, 0, 64, 64};
    std::vector<std::vector<Vector2f>> paths(2);
    objects_test::LogCapture log;
    GenerateOutline(*s, 0, true, paths, 0, 0.5f);
    EXPECT_EQ(paths.size(), 2u);
    EXPECT_EQ(log.CountExact("Sprite outline generation failed - could not read texture pixel data. Did you forget "
                             "to make the texture readable?"),
              1u);
    // No texture at all: silently nothing.
    Sprite* none = MakeSprite(nullptr);
    GenerateOutline(*none, 0, true, paths, 0, 0.5f);
    EXPECT_EQ(paths.size(), 2u);
}

TEST_F(SpriteTest, APolygonSpritesOutlineIsItsMeshBoundary)
{
    // Two separate quads: one path through both boundaries, eight points, whatever the tracer settings.
    Sprite* s = MakeSprite(nullptr);
    // The outline now comes from the mesh, so a missing texture does not matter; without this flag
    // the sprite would give no outline, as in the previous test.
    s->m_IsPolygon = true;
    SharedSpriteRenderData& data = s->GetRenderData().UnshareData();
    data.vertices.clear();
    data.indices.clear();
    for (float ox : {0.0f, 5.0f})
    {
        // Taken before the quad's vertices are added: 0 for the first and 4 for the second, whose
        // indices become 4, 5, 6, 4, 6, 7. The quads share no vertex.
        const uint16_t base = static_cast<uint16_t>(data.vertices.size());
        for (const Vector3f& c : {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)})
            data.vertices.push_back(SpriteVertex{Vector3f(c.x + ox, c.y, 0), Vector2f(0, 0)});
        // The edge from 0 to 2 belongs to both triangles and is therefore inside. Each quad keeps
        // its four outer edges, which gives the eight points expected below.
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            data.indices.push_back(static_cast<uint16_t>(base + i));
    }
    for (int32_t tolerance : {0, 255})
    {
        // Four paths beforehand and one afterwards show that old contents are discarded.
        std::vector<std::vector<Vector2f>> paths(4);
        GenerateOutline(*s, tolerance, tolerance == 0, paths, 40, -1);
        ASSERT_EQ(paths.size(), 1u);
        ASSERT_EQ(paths[0].size(), 8u);
        // Chained: the first four points go round the first quad.
        const Extent first = Measure({std::vector<Vector2f>(paths[0].begin(), paths[0].begin() + 4)});
        EXPECT_EQ(first.maxX, 1.0f);
        EXPECT_EQ(Measure(paths).maxX, 6.0f);
    }
}
