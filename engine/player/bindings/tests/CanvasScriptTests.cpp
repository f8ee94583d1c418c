// The script-side canvas, canvas group and canvas renderer on the engine's native canvas classes: the
// values the script setters keep, the order a canvas reports, the material list's index check, and the
// null-reference error of a destroyed receiver.
#include <gtest/gtest.h>

#include <vector>

#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/text/Text.h"
#include "engine/shaders/Material.h"
#include "engine/scripting/api/ui/Canvas.h"
#include "engine/ui/canvas/Canvas.h"
#include "engine/ui/canvas/CanvasGroup.h"
#include "engine/ui/canvas/CanvasRenderer.h"
#include "engine/ui/canvas/CanvasManager.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"

namespace canvas_script_tests
{
namespace TE = TorvoEngine;
using bindtest::Raised;

// Drives the script wrappers of the canvas classes over real native components and reads back what
// the setters kept. The fixture creates an object with a RectTransform, parents it if asked, then
// adds the component and hands out its script wrapper. Objects are remembered in creation order
// and destroyed in reverse, and tests use the first or last entry to reach a particular one. The
// event test goes through the canvas manager, while the vertex stream test needs no game objects
// and works on runtime lists alone.
class CanvasScriptTest : public testing::Test
{
protected:
    // Script and classID must name the same class, since the cast checks nothing. The parent is
    // attached before the component is added, so a nested canvas already has its place in the
    // hierarchy when it is created.
    template <class Script> Script* Make(const char* name, int32_t classID, ::GameObject* parent = nullptr)
    {
        static const char* const kComponents[] = {"RectTransform", nullptr};
        ::GameObject* go = CreateGameObject(name, kComponents);
        if (parent != nullptr)
            go->GetTransform()->SetParent(parent->GetTransform(), kKeepLocalPose);
        m_Made.push_back(go);
        return reinterpret_cast<Script*>(Scripting::GetOrCreateScriptingObject(AddComponent(*go, classID)));
    }
    void TearDown() override
    {
        // Children are made after their parents, so reverse order destroys them first. The list
        // holds raw pointers: a test that destroys an object itself must also remove its entry.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            DestroyObject(*it);
    }
    rt::Frame m_Frame;
    std::vector<::GameObject*> m_Made;
};

TEST_F(CanvasScriptTest, CanvasSettersKeepTheirCorrectedValues)
{
    TE::Canvas* root = Make<TE::Canvas>("Root", UI::Canvas::kClassID);
    EXPECT_EQ(root->get_renderMode(), TE::RenderMode::WorldSpace);
    EXPECT_TRUE(root->get_isRootCanvas());
    EXPECT_EQ(root->get_rootCanvas(), root);
    // The order is kept in 16 bits, so 70000 wraps to 70000 - 65536 = 4464.
    root->set_sortingOrder(70000);
    EXPECT_EQ(root->get_sortingOrder(), 4464);
    // Zero is raised to a small positive floor instead of being stored.
    root->set_scaleFactor(0.0f);
    EXPECT_FLOAT_EQ(root->get_scaleFactor(), 0.0001f);
    // A root canvas has no outer canvas to override, and the flag reads back false even after
    // being set.
    root->set_overrideSorting(true);
    EXPECT_FALSE(root->get_overrideSorting());
    EXPECT_EQ(root->get_renderOrder(), 0);

    // The first entry is the game object of "Root", so this canvas sits beneath it.
    TE::Canvas* nested = Make<TE::Canvas>("Nested", UI::Canvas::kClassID, m_Made.front());
    EXPECT_FALSE(nested->get_isRootCanvas());
    EXPECT_EQ(nested->get_rootCanvas(), root);
    EXPECT_EQ(nested->get_renderOrder(), 1);
    // Without its own sorting override the nested canvas reports the root's order, 4464, and not
    // the 3 just set.
    nested->set_sortingOrder(3);
    EXPECT_EQ(nested->get_sortingOrder(), 4464);

    TE::CanvasGroup* group = Make<TE::CanvasGroup>("Group", UI::CanvasGroup::kClassID);
    // Alpha above 1 is clamped to 1.
    group->set_alpha(1.5f);
    EXPECT_EQ(group->get_alpha(), 1.0f);
    EXPECT_TRUE(group->get_interactable());
    EXPECT_TRUE(group->get_blocksRaycasts());
    EXPECT_FALSE(group->get_ignoreParentGroups());
}

int g_WillRenderCalls = 0;
void CountWillRender()
{
    ++g_WillRenderCalls;
}

// Every batch preparation (slot 40) first sends the script side's before-render event, canvases or not.
TEST_F(CanvasScriptTest, BatchPreparationSendsWillRenderCanvases)
{
    auto* handler = rt::NewDelegate<TE::WillRenderCanvases, &CountWillRender>();
    // The event is static and the same handler is needed to unsubscribe; left in place it would go
    // on counting in later tests.
    TE::Canvas::add_willRenderCanvases(handler);
    g_WillRenderCalls = 0;
    UI::GetCanvasManager()->PrepareBatches();
    UI::GetCanvasManager()->PrepareBatches();
    EXPECT_EQ(g_WillRenderCalls, 2);
    TE::Canvas::remove_willRenderCanvases(handler);
    UI::GetCanvasManager()->PrepareBatches();
    // The third preparation ran after the handler was removed, so the count stays at 2.
    EXPECT_EQ(g_WillRenderCalls, 2);
}

// Without the UI shaders loaded the materials fall back to the error shader; each is made once.
TEST_F(CanvasScriptTest, DefaultMaterialsAreNamedAndKept)
{
    TE::Material* standard = TE::Canvas::GetDefaultCanvasMaterial();
    TE::Material* etc1 = TE::Canvas::GetETC1SupportedCanvasMaterial();
    ASSERT_NE(standard, nullptr);
    ASSERT_NE(etc1, nullptr);
    // A second request must return the same script object, not a new material; the two kinds must
    // still be distinct.
    EXPECT_EQ(TE::Canvas::GetDefaultCanvasMaterial(), standard);
    EXPECT_NE(standard, etc1);
    EXPECT_STREQ(UI::GetDefaultCanvasMaterial()->GetName(), "Default UI Material");
    EXPECT_STREQ(UI::GetETC1SupportedCanvasMaterial()->GetName(), "ETC1 Supported UI Material");
}

TEST_F(CanvasScriptTest, RendererChecksItsMaterialIndexAndKeepsItsColour)
{
    // The capture has to exist before the failing call, because the bad index is reported through
    // the log and not as an exception.
    objects_test::LogCapture log;
    TE::CanvasRenderer* renderer = Make<TE::CanvasRenderer>("Element", UI::CanvasRenderer::kClassID);
    // A negative count is stored as 0.
    renderer->set_materialCount(-2);
    EXPECT_EQ(renderer->get_materialCount(), 0);
    renderer->set_materialCount(1);
    // With one material the only valid index is 0, so 1 is the first value out of range.
    renderer->SetMaterial(nullptr, 1);
    EXPECT_EQ(log.CountExact("Failed setting material. Index is out of bounds."), 1u);
    renderer->SetColor(TE::Color{0.25f, 0.5f, 0.75f, 1.0f});
    EXPECT_EQ(renderer->GetColor().g, 0.5f);
    renderer->set_cull(true);
    EXPECT_TRUE(renderer->get_cull());
    // The element has no parent and so no canvas above it, and its depth reads -1.
    EXPECT_EQ(renderer->get_absoluteDepth(), -1);

    // Destroys the native side while the script wrapper is still held. The entry is popped so that
    // teardown does not destroy the object a second time.
    DestroyObject(m_Made.back());
    m_Made.pop_back();
    EXPECT_EQ(Raised([&] { renderer->get_materialCount(); }), "NullReferenceException: ");
}

// The streams of four vertices and the records of two triangles over them: shared vertices repeat.
TEST_F(CanvasScriptTest, VertexStreamsSplitAndExpandByIndex)
{
    auto* vertices = rt::NewObject<rt::List<TE::UIVertex>>();
    for (int i = 0; i < 4; ++i)
    {
        TE::UIVertex v{};
        // Each field is derived from i so that a mixed-up stream or index shows. Vertex 3, for
        // example, gets position (3, 6, 0), red 30, uv0.x 0.75 and tangent.w 3.
        v.position = TE::Vector3{float(i), float(i * 2), 0.0f};
        v.color = TE::Color32{uint8_t(i * 10), 0, 0, 255};
        v.uv0 = TE::Vector2{float(i) * 0.25f, 1.0f};
        v.tangent = TE::Vector4{0, 0, 0, float(i)};
        vertices->Add(v);
    }
    auto* positions = rt::NewObject<rt::List<TE::Vector3>>();
    auto* colors = rt::NewObject<rt::List<TE::Color32>>();
    auto* uv0 = rt::NewObject<rt::List<TE::Vector2>>();
    auto* uv1 = rt::NewObject<rt::List<TE::Vector2>>();
    auto* normals = rt::NewObject<rt::List<TE::Vector3>>();
    // A longer backing array stays in place; only the count changes.
    auto* tangents = rt::NewObject<rt::List<TE::Vector4>>(16);
    rt::Array<TE::Vector4>* tangentStorage = tangents->m_items;
    auto* indices = rt::NewObject<rt::List<int32_t>>();
    // The version counter is expected to rise by exactly one for the whole split, not once per
    // vertex.
    const int32_t version = positions->m_version;
    TE::CanvasRenderer::SplitUIVertexStreams(vertices, positions, colors, uv0, uv1, normals, tangents, indices);
    EXPECT_EQ(positions->m_size, 4);
    EXPECT_EQ(positions->m_version, version + 1);
    EXPECT_EQ(tangents->m_items, tangentStorage);
    EXPECT_EQ(tangents->m_size, 4);
    EXPECT_EQ(positions->get_Item(3).y, 6.0f);
    EXPECT_EQ(colors->get_Item(2).r, 20);
    EXPECT_EQ(indices->m_size, 4);
    // The split numbers the vertices in sequence, 0 to 3, one index for each.
    EXPECT_EQ(indices->get_Item(3), 3);

    auto* triangles = rt::NewObject<rt::List<int32_t>>();
    for (int32_t i : {0, 1, 2, 2, 3, 0})
        triangles->Add(i);
    auto* records = rt::NewObject<rt::List<TE::UIVertex>>();
    TE::CanvasRenderer::CreateUIVertexStream(records, positions, colors, uv0, uv1, normals, tangents, triangles);
    ASSERT_EQ(records->m_size, 6);
    // The index list 0, 1, 2, 2, 3, 0 puts vertex 2 in records 2 and 3 and vertex 0 in records 0
    // and 5. Record 4 is vertex 3, hence 3 * 0.25 = 0.75 below.
    EXPECT_EQ(records->get_Item(2).position.x, records->get_Item(3).position.x);
    EXPECT_EQ(records->get_Item(0).tangent.w, records->get_Item(5).tangent.w);
    EXPECT_EQ(records->get_Item(4).uv0.x, 0.75f);

    // An index past the streams raises the script index error and leaves the vertex list as it was.
    triangles->Add(9);
    const int32_t recordsVersion = records->m_version;
    // rfind with position 0 can match only at the start and then returns 0, so this checks the
    // exception type and leaves the message open.
    EXPECT_EQ(Raised([&] {
                  TE::CanvasRenderer::CreateUIVertexStream(records, positions, colors, uv0, uv1, normals, tangents,
                                                           triangles);
              }).rfind("IndexOutOfRangeException", 0),
              0u);
    // The bad index comes after six good ones, yet size and version are both unchanged, so the
    // call must not have begun rewriting the list.
    EXPECT_EQ(records->m_size, 6);
    EXPECT_EQ(records->m_version, recordsVersion);

    // An empty vertex list empties every stream.
    auto* none = rt::NewObject<rt::List<TE::UIVertex>>();
    // The lists still hold four entries from the first split, so a count of 0 shows that they are
    // emptied and not just left alone.
    TE::CanvasRenderer::SplitUIVertexStreams(none, positions, colors, uv0, uv1, normals, tangents, indices);
    EXPECT_EQ(positions->m_size, 0);
    EXPECT_EQ(indices->m_size, 0);
}
} // namespace canvas_script_tests
