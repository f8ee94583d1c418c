// Gathering a canvas's render list: the order of the nodes (pop nodes after the nodes below them, one
// placeholder per nested canvas where its first renderer is met), the absolute depths in draw order, the
// order of nested canvases, and the minimum cell size of the batch sort.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "engine/meshes/Mesh.h"
#include "engine/objects/AddComponent.h"
#include "engine/shaders/Material.h"
#include "engine/ui/canvas/CanvasGroup.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/ui/canvas/Canvas.h"
#include "engine/ui/canvas/CanvasManager.h"
#include "engine/ui/canvas/CanvasRenderer.h"
#include "engine/ui/canvas/tests/CanvasTestSupport.h"

using UI::Canvas;
using UI::CanvasRenderer;

namespace
{
class CanvasRenderListTest : public canvas_test::RectObjectsTest
{
protected:
    void SetUp() override
    {
        m_Root = MakeObject("Root", nullptr);
        m_Canvas = static_cast<Canvas*>(AddComponent(*m_Root, Canvas::kClassID));
    }
    CanvasRenderer* MakeRenderer(const char* name, GameObject* parent)
    {
        return static_cast<CanvasRenderer*>(AddComponent(*MakeObject(name, parent), CanvasRenderer::kClassID));
    }
    Canvas* MakeCanvas(const char* name, GameObject* parent)
    {
        return static_cast<Canvas*>(AddComponent(*MakeObject(name, parent), Canvas::kClassID));
    }
    void Prepare() { UI::GetCanvasManager()->PrepareBatches(); }
    GameObject* m_Root = nullptr;
    Canvas* m_Canvas = nullptr;
};
} // namespace

TEST_F(CanvasRenderListTest, PopNodeFollowsTheNodesBelowItsRenderer)
{
    CanvasRenderer* outer = MakeRenderer("Outer", m_Root);
    CanvasRenderer* inner = MakeRenderer("Inner", &outer->GetGameObject());
    CanvasRenderer* after = MakeRenderer("After", m_Root);
    outer->SetHasPopInstruction(true);
    Prepare();
    EXPECT_EQ(m_Canvas->GetRenderList().GetNodes().size(), 4u);
    EXPECT_EQ(outer->GetMainHandle().nodeIndex, 0);
    EXPECT_EQ(inner->GetMainHandle().nodeIndex, 1);
    EXPECT_EQ(outer->GetPopHandle().nodeIndex, 2);
    EXPECT_EQ(after->GetMainHandle().nodeIndex, 3);
    EXPECT_EQ(after->GetAbsoluteDepth(), 3);
    // Gathered and built in the same preparation.
    EXPECT_EQ(m_Canvas->GetRenderList().flags & UI::kCanvasDirty, 0);
    // The renderers wrote their nodes in the same preparation.
    EXPECT_EQ(outer->GetDirtyMask(), 0);
    EXPECT_EQ(m_Canvas->GetRenderList().GetNodes()[1].ownIndex, 1);
}

// Renderers R1, R2 of the root with a nested canvas holding S between them: depths 0, 1, 2.
TEST_F(CanvasRenderListTest, AbsoluteDepthsCountEveryRendererInDrawOrder)
{
    CanvasRenderer* r1 = MakeRenderer("R1", m_Root);
    Canvas* nested = MakeCanvas("Nested", m_Root);
    CanvasRenderer* s = MakeRenderer("S", &nested->GetGameObject());
    CanvasRenderer* r2 = MakeRenderer("R2", m_Root);
    Canvas* empty = MakeCanvas("Empty", m_Root);
    ASSERT_EQ(nested->GetParentCanvas(), m_Canvas);
    Prepare();
    EXPECT_EQ(r1->GetAbsoluteDepth(), 0);
    EXPECT_EQ(s->GetAbsoluteDepth(), 1);
    EXPECT_EQ(r2->GetAbsoluteDepth(), 2);
    // The root's list: R1, the placeholder, R2; the nested canvas without renderers has none.
    const auto& nodes = m_Canvas->GetRenderList().GetNodes();
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[1].nestedCanvas, 1);
    EXPECT_EQ(nested->GetHierarchyIndex(), 0.0f);
    EXPECT_EQ(empty->GetHierarchyIndex(), -1.0f);
    EXPECT_EQ(m_Canvas->GetNestedCanvases(), (std::vector<Canvas*>{nested, empty}));
    EXPECT_EQ(s->GetCanvas(), nested);
    EXPECT_EQ(nested->GetRenderList().GetNodes().size(), 1u);
}

TEST_F(CanvasRenderListTest, NestedCanvasesAreOrderedBySortingOrderThenByTheWalk)
{
    Canvas* a = MakeCanvas("A", m_Root);
    MakeRenderer("InA", &a->GetGameObject());
    Canvas* b = MakeCanvas("B", m_Root);
    CanvasRenderer* inB = MakeRenderer("InB", &b->GetGameObject());
    Prepare();
    EXPECT_EQ(m_Canvas->GetNestedCanvases(), (std::vector<Canvas*>{a, b}));

    // B sorts first once it overrides sorting with a smaller order: it leaves the nested list.
    b->SetOverrideSorting(true);
    b->SetSortingOrder(-5);
    EXPECT_EQ(m_Canvas->GetNestedCanvases(), std::vector<Canvas*>{a});
    Prepare();
    EXPECT_EQ(inB->GetAbsoluteDepth(), 0);
}

TEST_F(CanvasRenderListTest, MinimumCellSizeFollowsTheLargerSideAndTheBucket)
{
    UI::RectTransform& rect = *m_Root->QueryComponent<UI::RectTransform>();
    struct Case
    {
        float width, height, bucket;
        int32_t cell;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {1024.0f, 768.0f, 0.0f, 102}, // bucket 0 counts as 0.1
        {300.0f, 1200.0f, 0.5f, 600},
        {15.0f, 10.0f, 0.1f, 1},      // below 2
        {nan, nan, 0.1f, 1},          // not a number
        {1e30f, 1.0f, 1.0f, 2147483520},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        rect.SetSizeDelta(Vector2f(c.width, c.height));
        m_Canvas->SetSortingBucketNormalizedSizeInternal(c.bucket);
        EXPECT_EQ(m_Canvas->GetMinimumCellSize(), c.cell);
    }
}

// A (material 1, x 0 to 100), B (material 2, over A), C (material 1, x 200 to 300): depths 0, 1, 0, drawn
// A, C, B in two batches; with the canvas's group alpha at 0 nothing is drawn.
TEST_F(CanvasRenderListTest, TheBuildBatchesElementsThatDoNotOverlap)
{
    m_Canvas->SetRenderModeInternal(UI::kScreenOverlay);
    Material* first = CreateObjectOfClass<Material>();
    Material* second = CreateObjectOfClass<Material>();
    Mesh* quad = canvas_test::MakeSquareMesh(100.0f);
    struct Element
    {
        const char* name;
        Material* material;
        float x;
    };
    const Element elements[] = {{"A", first, 0.0f}, {"B", second, 50.0f}, {"C", first, 200.0f}};
    for (const Element& e : elements)
    {
        CanvasRenderer* renderer = MakeRenderer(e.name, m_Root);
        renderer->GetGameObject().GetTransform()->SetLocalPosition(Vector3f(e.x, 0, 0));
        renderer->SetMesh(quad);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(e.material, 0);
    }
    m_Root->GetTransform()->SetLocalPosition(Vector3f(0, 0, 0));
    Prepare();
    const UI::UIBatchSet& set = m_Canvas->GetBatches();
    ASSERT_EQ(set.batches.size(), 2u);
    EXPECT_EQ(set.batches[0].materialID, static_cast<uint32_t>(first->GetInstanceID()));
    EXPECT_EQ(set.subBatches[set.batches[0].firstSubBatch].vertexCount, 8u);
    EXPECT_EQ(set.batches[1].materialID, static_cast<uint32_t>(second->GetInstanceID()));
    // The shared buffers hold A, C, B in canvas space; C's indices follow A's in one sub-batch.
    ASSERT_EQ(set.vertices.size(), 12u);
    ASSERT_EQ(set.indices.size(), 18u);
    EXPECT_FLOAT_EQ(set.vertices[4].position.x - set.vertices[0].position.x, 200.0f);
    EXPECT_FLOAT_EQ(set.vertices[8].position.x - set.vertices[0].position.x, 50.0f);
    EXPECT_EQ(set.indices[6], 4);
    EXPECT_EQ(set.indices[12], 0);
    EXPECT_GE(set.sheets.size(), set.subBatches.size());

    UI::CanvasGroup* group = static_cast<UI::CanvasGroup*>(AddComponent(*m_Root, UI::CanvasGroup::kClassID));
    group->SetAlpha(0.0f);
    m_Canvas->GetRenderList().flags |= UI::kBatchesDirty;
    Prepare();
    EXPECT_TRUE(m_Canvas->GetBatches().batches.empty());

    for (GameObject* go : m_Objects)
        if (CanvasRenderer* r = go->QueryComponent<CanvasRenderer>())
            r->SetMesh(nullptr);
    DestroyObject(quad);
    DestroyObject(first);
    DestroyObject(second);
}
