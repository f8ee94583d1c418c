// The canvas renderer: which calls mark which dirty bits and put the renderer into its canvas's changed
// set, the corrected material lists, the vertex and index totals it adds to its canvas, and what the
// sync writes into its node.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/meshes/Mesh.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/Material.h"
#include "engine/ui/canvas/Canvas.h"
#include "engine/ui/canvas/CanvasManager.h"
#include "engine/ui/canvas/CanvasRenderer.h"

using UI::Canvas;
using UI::CanvasRenderer;
using objects_test::LogCapture;

namespace
{
// Puts one renderer below one canvas and checks it from two sides: the pending state that setters
// leave on the renderer, and the result in the node and the canvas's render list after a flush.
// Setters run first, then Flush() hands the pending changes over, and only then are Node() and the
// totals worth reading. Changed() and the dirty mask are read before that flush, because it resets
// both. SetUp ends with a flush, so each test starts with an empty mask.
class CanvasRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* const names[] = {"RectTransform", nullptr};
        m_CanvasObject = CreateGameObject("Canvas", names);
        m_Canvas = static_cast<Canvas*>(AddComponent(*m_CanvasObject, Canvas::kClassID));
        m_ElementObject = CreateGameObject("Element", names);
        m_ElementObject->GetTransform()->SetParent(m_CanvasObject->GetTransform(), kKeepLocalPose);
        m_Renderer = static_cast<CanvasRenderer*>(AddComponent(*m_ElementObject, CanvasRenderer::kClassID));
        m_Renderer->AttachToCanvas(*m_Canvas, false);
        // Attaching may leave pending changes behind; without this flush they would mix with the
        // bits a test expects from its own calls.
        UI::GetCanvasManager()->FlushChangedRenderers(m_Canvas);
    }
    void TearDown() override
    {
        // The element goes before the canvas it sits under, and the assets go last, so no mesh or
        // material is destroyed while the renderer still holds it.
        DestroyObject(m_ElementObject);
        DestroyObject(m_CanvasObject);
        for (Object* o : m_Assets)
            DestroyObject(o);
    }
    // A mesh whose sub-meshes have these vertex and index counts.
    Mesh* MakeMesh(const std::vector<uint32_t>& counts)
    {
        Mesh* mesh = CreateObjectOfClass<Mesh>();
        mesh->SetName("Quads");
        SharedMeshData& data = mesh->GetWritableSharedData();
        // Drops any sub-mesh already present, so the list matches counts one to one.
        data.m_SubMeshes.clear();
        for (uint32_t count : counts)
        {
            SubMesh subMesh;
            subMesh.vertexCount = count;
            // Six indices for every four vertices, as for quads of two triangles: 4 gives 6, 12
            // gives 18. The division is in integers, so a count of 1 gives 1.
            subMesh.indexCount = count * 3 / 2;
            data.m_SubMeshes.push_back(subMesh);
        }
        // Hands ownership to the fixture: TearDown destroys the mesh, also when a test stops at a
        // failed assertion.
        m_Assets.push_back(mesh);
        return mesh;
    }
    Material* MakeMaterial()
    {
        Material* material = CreateObjectOfClass<Material>();
        m_Assets.push_back(material);
        return material;
    }
    bool Changed() const { return UI::GetCanvasManager()->IsRendererChanged(m_Canvas, m_Renderer); }
    void Flush() { UI::GetCanvasManager()->FlushChangedRenderers(m_Canvas); }
    // Looks the node up through the handle on every call, so a test reads the current node. It
    // needs the renderer to be attached, which SetUp does.
    UI::CanvasRenderNode& Node() { return *m_Renderer->GetMainHandle().GetNode(); }

    GameObject* m_CanvasObject = nullptr;
    GameObject* m_ElementObject = nullptr;
    Canvas* m_Canvas = nullptr;
    CanvasRenderer* m_Renderer = nullptr;
    std::vector<Object*> m_Assets;
};
} // namespace

TEST_F(CanvasRendererTest, EachCallMarksItsBitsAndJoinsTheChangedSet)
{
    ASSERT_EQ(m_Renderer->GetDirtyMask(), 0);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float rect[4] = {1.0f, 2.0f, 30.0f, 40.0f};
    Material* material = MakeMaterial();
    struct Case
    {
        const char* name;
        std::function<void()> call;
        uint16_t mask;
    };
    // The order matters, since each case starts from the state the earlier ones left: index 1 is
    // valid only after the count became 2, and the "same" and "unchanged" cases need the call
    // before them. Every nonzero mask holds 0x800 plus the bits of its call, so the colour's 0x840
    // is 0x800 | 0x40. For the clear, 0xC6D already contains 0x808.
    const Case cases[] = {
        {"the same colour still marks", [&] { m_Renderer->SetColor(white); }, 0x840},
        {"set mesh", [&] { m_Renderer->SetMesh(nullptr); }, 0x825},
        {"material count", [&] { m_Renderer->SetMaterialCount(2); }, 0x808},
        {"unchanged material count", [&] { m_Renderer->SetMaterialCount(2); }, 0},
        {"material", [&] { m_Renderer->SetMaterial(material, 1); }, 0x808},
        {"the same material", [&] { m_Renderer->SetMaterial(material, 1); }, 0},
        {"cull", [&] { m_Renderer->SetCull(true); }, 0xA00},
        {"unchanged cull", [&] { m_Renderer->SetCull(true); }, 0},
        {"clip", [&] { m_Renderer->EnableRectClipping(rect); }, 0x810},
        {"the same clip", [&] { m_Renderer->EnableRectClipping(rect); }, 0},
        {"no clip", [&] { m_Renderer->DisableRectClipping(); }, 0x810},
        {"no clip again", [&] { m_Renderer->DisableRectClipping(); }, 0},
        {"clear", [&] { m_Renderer->Clear(); }, 0xC6D | 0x808},
        {"group changed", [&] { m_Renderer->HandleCanvasGroupChanged(); }, 0x880},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Resets the mask and the changed set but keeps the renderer's values, so the mask checked
        // below comes from this case's call alone.
        Flush();
        ASSERT_FALSE(Changed());
        c.call();
        EXPECT_EQ(m_Renderer->GetDirtyMask(), c.mask);
        // Membership follows the mask: a call that marks nothing must not queue the renderer
        // either.
        EXPECT_EQ(Changed(), c.mask != 0);
    }
}

TEST_F(CanvasRendererTest, MaterialListsRefuseIndicesOutsideAndNegativeCounts)
{
    LogCapture log;
    Material* material = MakeMaterial();
    m_Renderer->SetMaterialCount(-4);
    EXPECT_EQ(m_Renderer->GetMaterialCount(), 0);
    m_Renderer->SetMaterialCount(2);
    // With a count of 2 the valid indices are 0 and 1, so 2 is the first one past the end.
    for (int32_t index : {2, -1, 1000})
        EXPECT_FALSE(m_Renderer->SetMaterial(material, index)) << index;
    EXPECT_EQ(log.CountExact("Failed setting material. Index is out of bounds."), 3u);
    // The refused calls left both slots unassigned, which reads as ID 0.
    EXPECT_EQ(m_Renderer->GetMaterialID(0), 0);
    EXPECT_EQ(m_Renderer->GetMaterialID(1), 0);
    // No pop material count was set, so even index 0 is outside. The pop list logs the same
    // message, which raises the running count from 3 to 4.
    EXPECT_FALSE(m_Renderer->SetPopMaterial(material, 0));
    EXPECT_EQ(log.CountExact("Failed setting material. Index is out of bounds."), 4u);
    m_Renderer->SetPopMaterialCount(-1);
    EXPECT_EQ(m_Renderer->GetPopMaterialCount(), 0);
}

TEST_F(CanvasRendererTest, SyncWritesRangesCountsAndColourIntoTheNode)
{
    LogCapture log;
    Mesh* mesh = MakeMesh({4, 8, 12});
    m_Renderer->SetMesh(mesh);
    m_Renderer->SetMaterialCount(1);
    m_Renderer->SetMaterial(MakeMaterial(), 0);
    const float red[4] = {1.0f, 0.0f, 0.0f, 0.5f};
    m_Renderer->SetColor(red);
    Flush();
    EXPECT_EQ(m_Renderer->GetDirtyMask(), 0);
    // One material limits the drawn ranges to one, yet all three sub-mesh ranges are copied, as
    // the next check on ranges[2] shows.
    EXPECT_EQ(Node().rangeCount, 1);
    EXPECT_EQ(Node().ranges[2].vertexCount, 12u);
    EXPECT_EQ(Node().color[3], 0.5f);
    // The materials are written last: their state wins over the colour's.
    EXPECT_EQ(Node().changeState, UI::kNodeChanged);
    EXPECT_NE(Node().meshData, nullptr);
    // The totals ignore the material count and add up all sub-meshes: 4 + 8 + 12 = 24 vertices and
    // 6 + 12 + 18 = 36 indices.
    EXPECT_EQ(m_Canvas->GetRenderList().vertexTotal, 24);
    EXPECT_EQ(m_Canvas->GetRenderList().indexTotal, 36);
    EXPECT_EQ(m_Canvas->GetRenderList().flags & UI::kBatchesDirty, UI::kBatchesDirty);

    // No materials: the node draws nothing.
    m_Renderer->SetMaterialCount(0);
    Flush();
    EXPECT_EQ(Node().rangeCount, 0);

    // A pop instruction doubles the contribution; culling takes it away.
    m_Renderer->SetHasPopInstruction(true);
    m_Renderer->SetMesh(mesh);
    Flush();
    // 2 * 24, although the material count is still 0 and the node draws no range.
    EXPECT_EQ(m_Canvas->GetRenderList().vertexTotal, 48);
    m_Renderer->SetCull(true);
    Flush();
    EXPECT_EQ(m_Canvas->GetRenderList().vertexTotal, 0);
    EXPECT_EQ(m_Canvas->GetRenderList().indexTotal, 0);
    EXPECT_EQ(Node().cull, 1);

    // Nine sub-meshes: one warning per SetMesh, eight ranges reach the node.
    m_Renderer->SetCull(false);
    m_Renderer->SetHasPopInstruction(false);
    m_Renderer->SetMaterialCount(9);
    m_Renderer->SetMesh(MakeMesh({1, 1, 1, 1, 1, 1, 1, 1, 1}));
    Flush();
    EXPECT_EQ(log.Count("has more than the 8 submeshes. Extra submeshes will be ignored."), 1u);
    EXPECT_NE(log.Find("Mesh 'Quads' has more than the 8 submeshes."), nullptr);
    EXPECT_EQ(Node().rangeCount, 8);
    // The renderer itself keeps all nine ranges; the limit of 8 applies to the node and to the
    // totals, so the ninth sub-mesh's vertex is left out of the 8 below.
    EXPECT_EQ(m_Renderer->GetSubMeshRangeCount(), 9u);
    EXPECT_EQ(m_Canvas->GetRenderList().vertexTotal, 8);
}

TEST_F(CanvasRendererTest, InactiveObjectKeepsItsMaskUntilCleared)
{
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    m_Renderer->SetColor(blue);
    m_ElementObject->SetActive(false);
    m_Renderer->SyncToCanvas();
    // Syncing while inactive neither writes the node nor drops the pending colour bits.
    EXPECT_EQ(m_Renderer->GetDirtyMask(), 0x840);
    EXPECT_EQ(Node().color[2], 1.0f);
    // Red tells the two colours apart: the node still holds white, where blue would have written
    // 0. The blue component is 1 in both.
    EXPECT_EQ(Node().color[0], 1.0f);
    m_Renderer->Clear();
    m_Renderer->SyncToCanvas();
    // After Clear() the same sync empties the mask, even though the object is still inactive.
    EXPECT_EQ(m_Renderer->GetDirtyMask(), 0);
    EXPECT_EQ(Node().color[0], 1.0f);
    m_ElementObject->SetActive(true);
}
