// The render-loop context and the driver's list building: which nodes and material slots become
// entries, the opaque/transparent split at queue 2501, the mesh sort key and the sort distances of
// orthographic and perspective cameras.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/CullingTypes.h"
#include "engine/camera/SharedRendererScene.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/DestroyObject.h"
#include "engine/renderloops/DepthPass.h"
#include "engine/renderloops/ForwardRenderLoop.h"
#include "engine/renderloops/RenderLoopContext.h"
#include "engine/renderloops/RenderLoopDriver.h"
#include "engine/renderloops/Skybox.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"

namespace
{
// Builds render-object lists from hand-made scene nodes and checks each entry, without a device
// until the second fixture installs a null one. SetUp makes camera, shader, scene, loop and
// context in that order, as the context needs the camera, the scene and the loop. A test first
// calls AddNode, which parks material slots in the fixture's vectors, then either Build, which
// sets the sorting inputs and fills the lists, or RenderLoopDriver, which builds them itself. The
// nodes point into the fixture, so its vectors must neither move nor shrink while the scene is in
// use.
class RenderLoopLists : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Camera = CreateObjectOfClass<Camera>();
        m_Shader = CreateObjectOfClass<Shader>();
        // Placement new in memory from the temp job label rules out a delete expression on the
        // scene; TearDown gives up the fixture's reference with Release instead.
        void* memory = TORVO_MALLOC(kMemTempJobAlloc, sizeof(SharedRendererScene));
        m_Scene = new (memory) SharedRendererScene();
        m_Holder = CreateRenderLoop(*m_Camera);
        m_Context = CreateRenderLoopContext(*m_Camera, *m_Scene, *m_Holder);
        // Nodes keep raw pointers into both vectors. Within 64 slots per test, push_back never
        // reallocates; one more could move the storage and leave earlier nodes pointing at freed
        // memory.
        m_Materials.reserve(64);
        m_SubMeshes.reserve(64);
    }
    void TearDown() override
    {
        DestroyRenderLoop(m_Holder);
        m_Scene->Release();
        DestroyObject(m_Shader);
        DestroyObject(m_Camera);
    }

    // A node at `centre` with one material slot per queue (sub-mesh i for slot i).
    uint32_t AddNode(const Vector3f& centre, std::vector<int32_t> queues, uint32_t flags = 0,
                     int32_t meshValue = 0)
    {
        RenderNode node;
        node.rendererData.m_WorldAABB = AABB(centre, Vector3f(0.5f, 0.5f, 0.5f));
        node.rendererData.m_RendererFlags = flags;
        node.meshValue = meshValue;
        node.materialCount = static_cast<int32_t>(queues.size());
        // The index is taken before the pushes, so it marks this node's first slot: after a node
        // with two slots, the next one starts at 2.
        const size_t first = m_Materials.size();
        for (size_t i = 0; i < queues.size(); ++i)
        {
            // Each slot points to the one shared material, so the shader and owner that are set
            // later, just before the lists are built, still reach nodes added earlier.
            m_Materials.push_back(RenderNodeMaterial{&m_SharedMaterial, queues[i]});
            // Sub-mesh numbers start at 3, so a mix-up between slot and sub-mesh shows: slot 2 has
            // sub-mesh 5.
            m_SubMeshes.push_back(static_cast<int32_t>(i) + 3);
        }
        // A node without slots gets null pointers, since indexing at first would then be out of
        // range.
        node.materials = queues.empty() ? nullptr : &m_Materials[first];
        node.subMeshIndices = queues.empty() ? nullptr : &m_SubMeshes[first];
        return m_Scene->m_Nodes.Add(node);
    }

    // Overwrites the sorting inputs in the context directly, so the camera object's own settings
    // and transform play no part in the expected distances.
    void Build(bool orthographic, const Vector3f& cameraPosition = Vector3f(0, 0, 0))
    {
        m_Context->m_OrthoSort = orthographic;
        m_Context->m_CameraPosition = cameraPosition;
        // Looking along +z from the camera position: view z = position.z - z (the camera looks down -z).
        Matrix4x4f view(Matrix4x4f::kIdentity);
        // With the camera at z = -2, a node at z = 10 gets view z = -2 - 10 = -12, that is 12
        // units in front.
        view.Get(2, 2) = -1.0f;
        view.Get(2, 3) = cameraPosition.z;
        m_Context->m_WorldToCamera = view;
        m_SharedMaterial.shader = m_Shader;
        m_SharedMaterial.ownerID = 77;
        BuildRenderObjectLists(*m_Context, ReplacementSettings());
    }

    Camera* m_Camera = nullptr;
    Shader* m_Shader = nullptr;
    SharedRendererScene* m_Scene = nullptr;
    RenderLoop* m_Holder = nullptr;
    RenderLoopContext* m_Context = nullptr;
    SharedMaterialData m_SharedMaterial;
    std::vector<RenderNodeMaterial> m_Materials;
    std::vector<int32_t> m_SubMeshes;
};
} // namespace

TEST_F(RenderLoopLists, ShadowsOnlyNodesAndNodesWithoutMaterialsAreInNeitherList)
{
    // The shadow-casting mode sits in the renderer flags above a shift: mode 3 keeps the node out
    // of both lists, while mode 1 on the last node does not.
    AddNode(Vector3f(0, 0, 5), {2000}, 3u << kRendererCastShadowsShift); // shadows only
    AddNode(Vector3f(0, 0, 5), {});                                      // no material slots
    const uint32_t casting = AddNode(Vector3f(0, 0, 5), {3000}, 1u << kRendererCastShadowsShift);
    Build(true);
    EXPECT_TRUE(m_Context->m_Opaque.empty());
    ASSERT_EQ(1u, m_Context->m_Transparent.size());
    EXPECT_EQ(casting, m_Context->m_Transparent[0].nodeIndex);
}

TEST_F(RenderLoopLists, OneEntryPerSlotSplitAtQueue2501)
{
    // Queue 2500 is the last opaque one and 2501 the first transparent one, so these slots test
    // both sides of the border.
    const uint32_t node = AddNode(Vector3f(1, 2, 5), {2000, 2500, 2501}, 0, 0x1234);
    Build(true);
    ASSERT_EQ(2u, m_Context->m_Opaque.size());
    ASSERT_EQ(1u, m_Context->m_Transparent.size());
    const RenderObjectEntry* entries[3] = {&m_Context->m_Opaque[0], &m_Context->m_Opaque[1],
                                           &m_Context->m_Transparent[0]};
    const int16_t queues[3] = {2000, 2500, 2501};
    for (int32_t slot = 0; slot < 3; ++slot)
    {
        SCOPED_TRACE(slot);
        const RenderObjectEntry& e = *entries[slot];
        EXPECT_EQ(node, e.nodeIndex);
        EXPECT_EQ(queues[slot], e.queue);
        EXPECT_EQ(slot, e.materialSlot);
        EXPECT_EQ(slot + 3, e.subMeshIndex);
        EXPECT_EQ(-1, e.subShaderIndex);
        EXPECT_EQ(m_Shader, e.shader);
        EXPECT_EQ(77, e.materialInstanceID);
        // The mesh value fills the upper 16 bits and the sub-mesh index the lower: slot 0 gives
        // 0x12340003 and slot 2 gives 0x12340005.
        EXPECT_EQ((0x1234u << 16) | static_cast<uint32_t>(slot + 3), e.meshSortKey);
    }
}

TEST_F(RenderLoopLists, OrthographicCamerasSortByDepthPerspectiveByDistance)
{
    // Same depth, different distance from the camera position; and a deeper one on the axis.
    AddNode(Vector3f(0, 0, 10), {3000});
    // Seen from z = -2, this node has the same depth of 12 as the first but lies 8 units to the
    // side, so only a distance-based sort tells them apart.
    AddNode(Vector3f(8, 0, 10), {3000});
    AddNode(Vector3f(0, 0, 12), {3000});
    const Vector3f position(0, 0, -2);
    Build(true, position);
    ASSERT_EQ(3u, m_Context->m_Transparent.size());
    const auto& ortho = m_Context->m_Transparent;
    // The orthographic key is the view-space z itself, negative in front of the camera, while
    // viewDepth holds the same depth as a positive number.
    EXPECT_FLOAT_EQ(-12.0f, ortho[0].sortDistance);
    EXPECT_FLOAT_EQ(ortho[0].sortDistance, ortho[1].sortDistance);
    EXPECT_FLOAT_EQ(-14.0f, ortho[2].sortDistance);
    EXPECT_FLOAT_EQ(12.0f, ortho[0].viewDepth);

    // The second build has to replace the entries, not append to them, or index 0 would still hold
    // -12. Both references name the same list, so the orthographic checks must come before this
    // call.
    Build(false, position);
    const auto& perspective = m_Context->m_Transparent;
    EXPECT_FLOAT_EQ(-144.0f, perspective[0].sortDistance);
    // The perspective key is the negated squared distance: 12 * 12 + 8 * 8 = 208. No square root
    // is taken, as the order stays the same without it.
    EXPECT_FLOAT_EQ(-(144.0f + 64.0f), perspective[1].sortDistance);
    EXPECT_FLOAT_EQ(-196.0f, perspective[2].sortDistance);
    EXPECT_FLOAT_EQ(12.0f, perspective[1].viewDepth);
}

TEST_F(RenderLoopLists, ContextHoldsTheSceneAndIsReplacedAndReleased)
{
    // One reference belongs to the fixture and one to the context.
    EXPECT_EQ(2, m_Scene->GetRefCount());
    EXPECT_EQ(-1, m_Context->m_DepthIndex);
    EXPECT_EQ(-1, m_Context->m_MotionVectorIndex);
    EXPECT_EQ(&m_Scene->m_Nodes, m_Context->m_Nodes);
    EXPECT_EQ(m_Holder, m_Context->m_Holder);
    RenderLoopContext* second = CreateRenderLoopContext(*m_Camera, *m_Scene, *m_Holder);
    EXPECT_EQ(second, m_Holder->m_Context);
    // The count stays at 2 because the replaced context drops its reference as the new one takes
    // its own. From here on m_Context is stale and must not be read.
    EXPECT_EQ(2, m_Scene->GetRefCount());
    // The table: slot 1 stands for the active target and is never stored.
    auto* fake = reinterpret_cast<RenderTexture*>(second);
    // The fake pointer is only a marker to store and compare, never a texture to use. Slots 1 and
    // 16 both read back as null after being set, as does slot 5, which was never set.
    second->SetBuiltinRT(1, fake);
    second->SetBuiltinRT(16, fake);
    EXPECT_EQ(nullptr, second->GetBuiltinRT(1));
    EXPECT_EQ(nullptr, second->GetBuiltinRT(16));
    EXPECT_EQ(nullptr, second->GetBuiltinRT(5));
    ReleaseRenderLoopContext(*m_Holder);
    EXPECT_EQ(nullptr, m_Holder->m_Context);
    EXPECT_EQ(1, m_Scene->GetRefCount());
    // Nothing may use the released context; the one remaining scene reference is for TearDown to
    // release.
    m_Context = nullptr;
}

// The sky's projection: infinite far plane, near a hundred times closer; an orthographic camera starts
// from identity, so its last element stays 1.
TEST_F(RenderLoopLists, SkyboxProjectionHasAnInfiniteFarPlaneAndStartsFromIdentityWhenOrthographic)
{
    m_Camera->SetNear(0.5f);
    for (bool orthographic : {false, true})
    {
        SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
        m_Camera->SetOrthographic(orthographic);
        const Matrix4x4f base = orthographic ? Matrix4x4f(Matrix4x4f::kIdentity)
                                             : Matrix4x4f(m_Camera->GetNonObliqueProjectionMatrix());
        const Matrix4x4f sky = GetSkyboxProjection(*m_Camera);
        EXPECT_FLOAT_EQ(-0.999999f, sky.Get(2, 2));
        // The near plane of 0.5 is scaled to 0.005, so the element is about -0.01 in both modes.
        EXPECT_FLOAT_EQ(-1.999999f * 0.005f, sky.Get(2, 3));
        EXPECT_FLOAT_EQ(-1.0f, sky.Get(3, 2));
        EXPECT_FLOAT_EQ(orthographic ? 1.0f : 0.0f, sky.Get(3, 3));
        EXPECT_FLOAT_EQ(base.Get(0, 0), sky.Get(0, 0));
        EXPECT_FLOAT_EQ(base.Get(1, 1), sky.Get(1, 1));
    }
}

namespace
{
// The driver and the forward loop over the null device.
class RenderLoopDriverOnNullDevice : public RenderLoopLists
{
protected:
    void SetUp() override
    {
        RenderLoopLists::SetUp();
        m_Device.reset(CreateNullGfxDevice());
        SetGfxDevice(m_Device.get());
    }
    void TearDown() override
    {
        // The global device is cleared before its owner destroys it, so the base TearDown can't
        // reach a dead device.
        SetGfxDevice(nullptr);
        m_Device.reset();
        RenderLoopLists::TearDown();
    }
    std::unique_ptr<GfxDevice> m_Device;
};
} // namespace

TEST_F(RenderLoopDriverOnNullDevice, AnEmptyListStillMakesOneChunk)
{
    CameraCullingData culling;
    const dynamic_array<RenderObjectEntry> none(kMemTempJobAlloc);
    for (bool opaque : {true, false})
    {
        // With no entries there is nothing to draw, yet the stats report one chunk for opaque and
        // transparent alike.
        const ForwardPassStats stats = RenderForward(*m_Context, none, culling, opaque, false, opaque, 0);
        EXPECT_EQ(0u, stats.passEntries);
        EXPECT_EQ(1u, stats.chunks);
    }
}

TEST_F(RenderLoopDriverOnNullDevice, PutsTheWireframeFlagBackAndFillsBothLists)
{
    AddNode(Vector3f(0, 0, 5), {2000, 3000});
    // Build isn't called here, so the shader has to be set by hand before the driver makes its
    // lists.
    m_SharedMaterial.shader = m_Shader;
    m_Device->SetWireframe(true);
    CameraCullingData culling;
    RenderLoopDriver(*m_Holder, 1, culling, nullptr);
    EXPECT_TRUE(m_Device->GetWireframe());
    EXPECT_EQ(1u, m_Context->m_Opaque.size());
    EXPECT_EQ(1u, m_Context->m_Transparent.size());
    // Running again with the opposite state rules out a driver that merely leaves wireframe on at
    // the end.
    m_Device->SetWireframe(false);
    RenderLoopDriver(*m_Holder, 1, culling, nullptr);
    EXPECT_FALSE(m_Device->GetWireframe());
}

// The loops' depth step runs the depth pass only for a camera asking for depth, with a depth texture and
// option bit 0 clear, and the depth-normals pass only with the built-in depth-normals shader set.
TEST_F(RenderLoopDriverOnNullDevice, DepthTexturesForTheLoopFollowModeOptionsAndTextures)
{
    AddNode(Vector3f(0, 0, 5), {2000});
    m_SharedMaterial.shader = m_Shader;
    CameraCullingData culling;
    // This run is needed only to fill the opaque list that the cases below pass to the depth step.
    RenderLoopDriver(*m_Holder, 1, culling, nullptr);
    ASSERT_EQ(1u, m_Context->m_Opaque.size());
    RenderTexture* depth = CreateObjectOfClass<RenderTexture>();
    depth->SetWidth(8);
    depth->SetHeight(8);
    depth->SetColorFormat(1);
    RenderTexture* normals = CreateObjectOfClass<RenderTexture>();
    normals->SetWidth(8);
    normals->SetHeight(8);
    GlobalShaderState state;
    const RenderPassContext pass{&state, false};
    struct Case
    {
        const char* name;
        uint32_t mode;
        bool withList;
        bool withDepth;
        uint32_t options;
        int32_t passes;
    };
    // The first case is the one that renders; each later case changes a single input from it, so a
    // wrong count points to that input.
    const Case cases[] = {
        {"depth", kDepthTextureDepth, true, true, 0, 1},
        {"no list", kDepthTextureDepth, false, true, 0, 0},
        {"mode 0", 0, true, true, 0, 0},
        {"skip depth", kDepthTextureDepth, true, true, 1, 0},
        {"no depth texture", kDepthTextureDepth, true, false, 0, 0},
        {"depth-normals without its shader", kDepthTextureDepthNormals, true, true, 0, 0},
    };
    for (const Case& c : cases)
    {
        m_Camera->SetDepthTextureMode(c.mode);
        EXPECT_EQ(c.passes, RenderDepthTexturesForLoop(*m_Context, c.withDepth ? depth : nullptr, normals,
                                                        m_Context->m_Opaque.data(),
                                                        c.withList ? m_Context->m_Opaque.size() : 0, true,
                                                        c.options, false, pass))
            << c.name;
    }
    // No render texture may stay active when the two textures are destroyed.
    RenderTexture::SetActive(nullptr);
    DestroyObject(normals);
    DestroyObject(depth);
}
