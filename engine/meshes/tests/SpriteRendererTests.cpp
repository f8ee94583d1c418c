// Sprite renderers: the tint as written, the vertex layouts by pass, single draws and batches into the
// dynamic vertex buffer of a recording device (chunks of at most 32,767 vertices, a sprite too large for
// any chunk skipped with an error), and the renderer component: its bounds with flips, the material-count
// refusal, the sprite's users list and the stored record.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera/RenderNode.h"
#include "engine/gfx/tests/GfxTestDevice.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/meshes/SpriteRenderer.h"
#include "engine/meshes/tests/RecordStreams.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "platform/testsupport/KeptCorpus.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"

// Checks PackSpriteColor channel by channel. In a linear frame the colour channels go through the
// sRGB-to-linear curve and alpha does not: 0.5 becomes about 0.214, times 255 is 54.6, stored as
// 55, while alpha 0.5 is stored as 128. A value of 0.04 lies on the straight part of the curve:
// 0.04 / 12.92 * 255 is about 0.79, stored as 1. Inputs outside 0 to 1 are clamped, so 1.5 gives
// 255 and -0.5 gives 0.
TEST(SpriteRendererColor, TintsAreWrittenAsBytes)
{
    struct Case
    {
        const char* name;
        ColorRGBAf color;
        bool linear;
        uint8_t bytes[4];
    };
    const Case cases[] = {
        {"half grey, linear frame", {0.5f, 0.5f, 0.5f, 0.5f}, true, {55, 55, 55, 128}},
        {"half grey, gamma frame", {0.5f, 0.5f, 0.5f, 0.5f}, false, {128, 128, 128, 128}},
        {"dark and white, linear", {0.04f, 1.0f, 0.0f, 1.0f}, true, {1, 255, 0, 255}},
        {"above one and below zero", {1.5f, -0.5f, 2.0f, 1.2f}, true, {255, 0, 255, 255}},
    };
    for (const Case& c : cases)
    {
        const uint32_t packed = PackSpriteColor(c.color, c.linear);
        uint8_t bytes[4];
        // Copying the packed value out as bytes checks the order in memory, red first and alpha
        // last, which is how the vertex stream holds it.
        std::memcpy(bytes, &packed, 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(bytes[i], c.bytes[i]) << c.name << ", channel " << i;
    }
}

// Bit 0x02 of the pass mask adds 1 to the layout index and bit 0x80 adds 2, so 0x8F gives 3. The
// last case asks for 0x01 alone and still gets layout 0 with mask 0x0D: a pass that needs fewer
// channels receives the full base layout.
TEST(SpriteRendererColor, VertexLayoutsByPass)
{
    const struct
    {
        uint32_t passMask, index, formatMask;
    } cases[] = {{0x0D, 0, 0x0D}, {0x0F, 1, 0x0F}, {0x8D, 2, 0x8D}, {0x8F, 3, 0x8F}, {0x01, 0, 0x0D}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(SpriteVertexFormatIndex(c.passMask), c.index) << c.passMask;
        EXPECT_EQ(SpriteVertexFormatMask(c.index), c.formatMask) << c.passMask;
    }
}

namespace
{
class SpriteDrawTest : public ::testing::Test
{
protected:
    // The globals are reset before the recording device is installed, so nothing set by an earlier
    // test carries over. The dynamic vertex buffer is requested up front because Draws() goes
    // through the device's vbo pointer even in a test where nothing is drawn.
    void SetUp() override
    {
        ResetGfxDeviceGlobalsForTests();
        m_Device = std::make_unique<gfx_test::TestDevice>();
        SetGfxDevice(m_Device.get());
        m_Device->GetDynamicVBO();
        ResolveStaticVertexFormats();
    }
    // The nodes go first, then the fixture gives up the reference it has held on each mesh since
    // Mesh() made it. The global device pointer is cleared before the device is destroyed, so it
    // never points at a dead object.
    void TearDown() override
    {
        m_Queue.reset();
        for (SharedSpriteRenderData* data : m_Meshes)
            data->Release(kMemSprites);
        SetGfxDevice(nullptr);
        m_Device.reset();
        ResetGfxDeviceGlobalsForTests();
    }
    // A sprite mesh of `vertices` vertices in a fan of triangles (three indices per vertex past the second).
    SharedSpriteRenderData* Mesh(uint32_t vertices)
    {
        // The block is allocated under kMemSprites because the references are released with that
        // same label; the two must stay in step.
        void* block = LabeledAllocate(sizeof(SharedSpriteRenderData), 16, kMemSprites, 0, __FILE__, __LINE__);
        auto* data = new (block) SharedSpriteRenderData();
        // Each vertex has its own number as x, so a test can tell from a written position which
        // vertex it came from.
        for (uint32_t v = 0; v < vertices; ++v)
            data->vertices.push_back(SpriteVertex{{float(v), 1, 0}, {0.5f, 0.25f}});
        // Vertex v closes the triangle (0, v - 1, v), so a mesh of n vertices has (n - 2) * 3
        // indices: 3 for three vertices, 2,994 for a thousand. The indices are 16-bit, so a mesh
        // here must not pass 65,536 vertices.
        for (uint32_t v = 2; v < vertices; ++v)
            for (uint32_t i : {0u, v - 1, v})
                data->indices.push_back(static_cast<uint16_t>(i));
        // The fixture keeps the creation reference; callers must not release the returned pointer.
        m_Meshes.push_back(data);
        return data;
    }
    // Adds a node drawing the mesh at x = offset (each node holds its own reference).
    uint32_t AddNode(SharedSpriteRenderData* mesh, float offset, ColorRGBAf color = {1, 1, 1, 1})
    {
        if (!m_Queue)
            m_Queue = std::make_unique<RenderNodeQueue>();
        // One page block is requested on the first call and reused for later nodes. It comes from
        // m_Queue, so m_Pages must not be used once the queue is gone.
        RenderNodePageBlock& pages = m_Pages != nullptr ? *m_Pages : *(m_Pages = &m_Queue->AddPageBlock());
        RenderNode node;
        node.worldMatrix.SetTranslate(Vector3f(offset, 0, 0));
        // The node data is constructed inside page memory, so it must not be deleted on its own.
        // The AddRef below is balanced by ReleaseNodeData, which is set as the node's release
        // function.
        auto* data = new (pages.Allocate(sizeof(SpriteNodeData))) SpriteNodeData();
        mesh->AddRef();
        data->renderData = mesh;
        data->color = color;
        node.nodeData = data;
        node.release = &SpriteRenderer::ReleaseNodeData;
        return m_Queue->Add(node);
    }
    // Puts every node of the queue into one batch, in the order they were added. The queue must
    // already exist, and the entries vector has to outlive the DrawBatch call because the batch
    // only points into it.
    void DrawAll(uint32_t passMask)
    {
        std::vector<NodeBatchEntry> entries;
        for (uint32_t i = 0; i < m_Queue->size(); ++i)
            entries.push_back(NodeBatchEntry{i, 0});
        NodeBatch batch;
        batch.entries = entries.data();
        batch.count = static_cast<uint32_t>(entries.size());
        ShaderChannelsRecord pass;
        pass.channelMask = passMask;
        SpriteRenderer::DrawBatch(*m_Queue, batch, pass);
    }
    std::vector<gfx_test::MemoryDynamicVBO::Draw>& Draws() { return m_Device->vbo->draws; }

    std::unique_ptr<gfx_test::TestDevice> m_Device;
    std::unique_ptr<RenderNodeQueue> m_Queue;
    RenderNodePageBlock* m_Pages = nullptr;
    std::vector<SharedSpriteRenderData*> m_Meshes;
};
} // namespace

// Thirty-two sprites fill 32,000 vertices; a thirty-third would make 33,000, over the chunk limit
// of 32,767, so the remaining eight go into a second draw. A sprite is never split between chunks.
TEST_F(SpriteDrawTest, FortySpritesOfAThousandVerticesDrawInTwoChunks)
{
    SharedSpriteRenderData* mesh = Mesh(1000);
    for (int i = 0; i < 40; ++i)
        AddNode(mesh, float(i));
    DrawAll(0x0D);
    ASSERT_EQ(Draws().size(), 2u);
    EXPECT_EQ(Draws()[0].params.vertexCount, 32000u);
    EXPECT_EQ(Draws()[1].params.vertexCount, 8000u);
    EXPECT_EQ(Draws()[0].params.indexCount, 32u * 998 * 3);
    // The 24 bytes are a 12-byte position, a 4-byte colour and an 8-byte texture coordinate.
    EXPECT_EQ(Draws()[0].params.stride, 24u);
    // The second sprite's indices start at its first vertex in the chunk, and its vertices are in world
    // space: x of its vertex 3 is 3 + 1.
    const auto& first = Draws()[0];
    // The first sprite takes 998 * 3 = 2,994 indices, so this entry is the second sprite's first.
    // Its local index 0 has been raised by the 1,000 vertices ahead of it.
    EXPECT_EQ(first.indices[998 * 3], 1000u);
    float x;
    std::memcpy(&x, first.vertices.data() + (1000 + 3) * 24, 4);
    EXPECT_EQ(x, 4.0f);
}

// The oversized sprite sits between two small ones on purpose. A single draw of 100 + 100 vertices
// shows that skipping it neither ends the open chunk nor leaves any of its vertices there.
TEST_F(SpriteDrawTest, ASpriteNoChunkCanHoldIsSkippedAndTheRestDraw)
{
    SharedSpriteRenderData* small = Mesh(100);
    SharedSpriteRenderData* huge = Mesh(40000);
    AddNode(small, 0);
    AddNode(huge, 1);
    AddNode(small, 2);
    objects_test::LogCapture log;
    DrawAll(0x0D);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].params.vertexCount, 200u);
    EXPECT_EQ(log.Count("A sprite of 40000 vertices is more than a sprite batch can hold"), 1u);
}

TEST_F(SpriteDrawTest, ASingleSpriteIsWrittenWithItsTintAndFlip)
{
    SharedSpriteRenderData* mesh = Mesh(3);
    const uint32_t index = AddNode(mesh, 0, {0.5f, 0.5f, 0.5f, 0.5f});
    // The flip is set on the node's own data, since this fixture has no renderer component to copy
    // it from.
    static_cast<SpriteNodeData*>((*m_Queue)[index].nodeData)->flipX = 1;
    ShaderChannelsRecord pass;
    pass.channelMask = 0x0F; // with normals: 36-byte vertices
    SpriteRenderer::DrawNode(*m_Queue, index, pass, 0);
    ASSERT_EQ(Draws().size(), 1u);
    const auto& draw = Draws()[0];
    EXPECT_EQ(draw.params.stride, 36u);
    EXPECT_EQ(draw.params.vertexCount, 3u);
    EXPECT_EQ(draw.params.indexCount, 3u);
    float x;
    // The third vertex has x = 2 in the mesh and the node is not moved, so the flip alone turns it
    // into -2.
    std::memcpy(&x, draw.vertices.data() + 2 * 36, 4);
    EXPECT_EQ(x, -2.0f) << "mirrored on x";
    uint8_t color[4];
    // With normals the colour follows 12 bytes of position and 12 of normal, hence offset 24. Only
    // alpha is compared, because its value does not depend on the frame's colour space.
    std::memcpy(color, draw.vertices.data() + 24, 4);
    EXPECT_EQ(color[3], 128);
}

// The node data is left as constructed, with no mesh set, and goes through both the single draw
// and the batch. The queue is built by hand because AddNode takes a reference on its mesh and so
// needs one.
TEST_F(SpriteDrawTest, ANodeWithoutAMeshDrawsNothing)
{
    RenderNode node;
    m_Queue = std::make_unique<RenderNodeQueue>();
    auto* data = new (m_Queue->AddPageBlock().Allocate(sizeof(SpriteNodeData))) SpriteNodeData();
    node.nodeData = data;
    const uint32_t index = m_Queue->Add(node);
    ShaderChannelsRecord pass;
    pass.channelMask = 0x0D;
    SpriteRenderer::DrawNode(*m_Queue, index, pass, 0);
    DrawAll(0x0D);
    EXPECT_TRUE(Draws().empty());
}

namespace
{
const char* const kSpriteObject[] = {"Transform", "SpriteRenderer", nullptr};

// The rectangle and offset are what the bounds checks rely on: at 100 pixels per unit the 50-pixel
// offset puts the centre at x = -0.5. The vertices are given no positions of their own. The caller
// owns the sprite and has to destroy it.
Sprite* MakeSprite()
{
    Sprite* sprite = CreateObjectOfClass<Sprite>();
    sprite->m_Rect = {0, 0, 200, 100};
    sprite->m_Offset = Vector2f(50, 0);
    SharedSpriteRenderData& data = sprite->GetRenderData().UnshareData();
    data.vertices.resize_initialized(3);
    for (uint16_t i : {0, 1, 2})
        data.indices.push_back(i);
    return sprite;
}
} // namespace

// The centre moves from -0.5 to 0.5 when the flip mirrors it about the pivot. The test calls
// UpdateLocalAABB after each change before reading the box.
TEST(SpriteRendererComponent, BoundsFollowTheSpriteAndItsFlip)
{
    GameObject* object = CreateGameObject("Flipped", kSpriteObject);
    SpriteRenderer* renderer = object->QueryComponent<SpriteRenderer>();
    ASSERT_NE(renderer, nullptr);
    Sprite* sprite = MakeSprite();
    renderer->SetSprite(sprite->GetInstanceID());
    EXPECT_EQ(renderer->GetCachedSprite(), sprite);
    EXPECT_EQ(renderer->GetCastShadows(), 0u);
    EXPECT_EQ(renderer->GetLightProbeUsage(), 0u);
    renderer->UpdateLocalAABB();
    EXPECT_FLOAT_EQ(renderer->GetRendererData().m_LocalAABB.GetCenter().x, -0.5f);
    renderer->SetFlipX(true);
    renderer->UpdateLocalAABB();
    EXPECT_FLOAT_EQ(renderer->GetRendererData().m_LocalAABB.GetCenter().x, 0.5f);
    SharedSpriteRenderData* held = renderer->AcquireRenderData();
    ASSERT_NE(held, nullptr);
    // One reference belongs to the sprite and one to the caller. AcquireRenderData adds the
    // second, so whoever calls it must release it, and must also handle the null it returns once
    // the sprite is gone.
    EXPECT_EQ(held->GetRefCount(), 2);
    held->Release(kMemSprites);

    // Destroying the sprite clears the renderer's cached pointer.
    DestroyObject(sprite);
    EXPECT_EQ(renderer->GetCachedSprite(), nullptr);
    EXPECT_EQ(renderer->AcquireRenderData(), nullptr);
    DestroyObject(object);
}

// A valid sprite is assigned first, so the material count is the only reason left for the -1. The
// refusal is logged on each attempt, not just the first, and the message starts with the game
// object's name.
TEST(SpriteRendererComponent, TwoMaterialsAreRefusedWithAWarning)
{
    GameObject* object = CreateGameObject("Two", kSpriteObject);
    SpriteRenderer* renderer = object->QueryComponent<SpriteRenderer>();
    Sprite* sprite = MakeSprite();
    renderer->SetSprite(sprite->GetInstanceID());
    renderer->SetMaterialCount(2);
    RenderNodeQueue queue;
    RenderNodeArguments arguments;
    arguments.pageBlock = &queue.AddPageBlock();
    RenderNode nodes[1];
    objects_test::LogCapture log;
    EXPECT_EQ(renderer->AddAsRenderNode(nodes, arguments), -1);
    EXPECT_EQ(renderer->AddAsRenderNode(nodes, arguments), -1);
    EXPECT_EQ(
        log.CountExact("Two has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to "
                       "reset the SpriteRenderer's material list."),
        2u);
    DestroyObject(object);
    DestroyObject(sprite);
}

// The read must consume exactly as many bytes as were written. The sprite is stored by instance
// ID, so it has to stay alive until the second renderer has looked it up. Only one flip is set,
// which would expose the two flags being swapped.
TEST(SpriteRendererComponent, TheStoredRecordRoundTrips)
{
    GameObject* object = CreateGameObject("Stored", kSpriteObject);
    SpriteRenderer* renderer = object->QueryComponent<SpriteRenderer>();
    Sprite* sprite = MakeSprite();
    renderer->SetSprite(sprite->GetInstanceID());
    renderer->SetColor({0.25f, 0.5f, 0.75f, 1});
    renderer->SetFlipY(true);
    const dynamic_array<uint8_t> bytes = record_streams::WriteRecord(*renderer);
    GameObject* other = CreateGameObject("Read", kSpriteObject);
    SpriteRenderer* read = other->QueryComponent<SpriteRenderer>();
    EXPECT_EQ(record_streams::ReadRecord(*read, bytes), bytes.size());
    // AfterLoad completes the load; the cached sprite pointer is checked only after it has run.
    read->AfterLoad(0);
    EXPECT_EQ(read->GetSpriteID(), sprite->GetInstanceID());
    EXPECT_EQ(read->GetCachedSprite(), sprite);
    EXPECT_EQ(read->GetColor().b, 0.75f);
    EXPECT_TRUE(read->GetFlipY());
    EXPECT_FALSE(read->GetFlipX());
    DestroyObject(object);
    DestroyObject(other);
    DestroyObject(sprite);
}

// The sprite-renderer entries of the sprite records corpus (see SpriteTest.SpriteRecordCorpus).
TEST(SpriteRendererComponent, SpriteRecordCorpus)
{
    // Without a game object, so that no instance ID of this run is written.
    SpriteRenderer* renderer = CreateObjectOfClass<SpriteRenderer>();
    renderer->SetColor({0.5f, 0.25f, 1, 0.75f});
    renderer->SetFlipX(true);
    const dynamic_array<uint8_t> bytes = record_streams::WriteRecord(*renderer);
    for (const auto& [name, mode] :
         {std::pair<const char*, uint8_t>{"renderer_stream", 4}, {"renderer_typetree", 6}})
    {
        // An entry is one mode byte followed by the record, so the two entries differ only in that
        // first byte. The parentheses matter: braces would make a vector of two elements, 1 and
        // the mode.
        std::vector<uint8_t> entry(1, mode);
        entry.insert(entry.end(), bytes.begin(), bytes.end());
        KeepCorpusEntry("TORVO_SPRITE_RECORDS_CORPUS", KeptCorpusFolder(__FILE__, 3, "sprite_records"), name,
                        entry);
    }
    DestroyObject(renderer);
}

// The binding accepts only the sprite reference: the same name is refused for float curves, and a
// colour channel is refused even as a reference. Values pass through it as instance IDs, and
// setting one also updates the renderer's cached sprite. Reading the binding as a float gives 0.
TEST(SpriteRendererComponent, TheAnimationBindingSwapsTheSprite)
{
    GameObject* object = CreateGameObject("Animated", kSpriteObject);
    SpriteRenderer* renderer = object->QueryComponent<SpriteRenderer>();
    Sprite* first = MakeSprite();
    Sprite* second = MakeSprite();
    renderer->SetSprite(first->GetInstanceID());
    SpriteRendererAnimationBinding binding;
    Kinemor::BindingRecord record;
    EXPECT_FALSE(binding.GenerateBinding("m_Sprite", false, record)) << "float curves";
    EXPECT_FALSE(binding.GenerateBinding("m_Color.r", true, record));
    ASSERT_TRUE(binding.GenerateBinding("m_Sprite", true, record));
    EXPECT_EQ(binding.GetValueType(record), 213);
    Kinemor::BoundValue bound;
    bound.targetObject = renderer;
    EXPECT_EQ(binding.GetReferenceValue(bound), first->GetInstanceID());
    binding.SetReferenceValue(bound, second->GetInstanceID());
    EXPECT_EQ(renderer->GetCachedSprite(), second);
    EXPECT_EQ(binding.GetFloatValue(bound), 0.0f);
    DestroyObject(object);
    DestroyObject(first);
    DestroyObject(second);
}

// The query reports the rectangle in pixels but the bounds centre in units, so the 50-pixel offset
// appears as -50 / 100 = -0.5. With the sprite set to ID 0 it returns false, and callers must then
// not rely on the info.
TEST(SpriteRendererComponent, ARectTransformTakesItsSizeFromTheSprite)
{
    GameObject* object = CreateGameObject("Sized", kSpriteObject);
    SpriteRenderer* renderer = object->QueryComponent<SpriteRenderer>();
    Sprite* sprite = MakeSprite(); // 200 x 100 pixels at 100 per unit, pivot offset (50, 0)
    renderer->SetSprite(sprite->GetInstanceID());
    UI::SpriteSizingInfo info;
    // This has to be an ASSERT, since the next line calls through the pointer.
    ASSERT_NE(UI::GetSpriteSizingQuery(), nullptr) << "installed by the sprite renderer class";
    ASSERT_TRUE(UI::GetSpriteSizingQuery()(*renderer, info));
    EXPECT_EQ(info.rectWidth, 200.0f);
    EXPECT_EQ(info.pixelsPerUnit, 100.0f);
    EXPECT_FLOAT_EQ(info.boundsCenter.x, -0.5f);
    renderer->SetSprite(0);
    EXPECT_FALSE(UI::GetSpriteSizingQuery()(*renderer, info));
    DestroyObject(object);
    DestroyObject(sprite);
}
