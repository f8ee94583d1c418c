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
#include "engine/scripting/api/ui/Canvas.h"
#include "engine/ui/canvas/Canvas.h"
#include "engine/ui/canvas/CanvasGroup.h"
#include "engine/ui/canvas/CanvasRenderer.h"

namespace canvas_script_tests
{
namespace TE = TorvoEngine;
using bindtest::Raised;

class CanvasScriptTest : public testing::Test
{
protected:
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
    root->set_sortingOrder(70000);
    EXPECT_EQ(root->get_sortingOrder(), 4464);
    root->set_scaleFactor(0.0f);
    EXPECT_FLOAT_EQ(root->get_scaleFactor(), 0.0001f);
    root->set_overrideSorting(true);
    EXPECT_FALSE(root->get_overrideSorting());
    EXPECT_EQ(root->get_renderOrder(), 0);

    TE::Canvas* nested = Make<TE::Canvas>("Nested", UI::Canvas::kClassID, m_Made.front());
    EXPECT_FALSE(nested->get_isRootCanvas());
    EXPECT_EQ(nested->get_rootCanvas(), root);
    EXPECT_EQ(nested->get_renderOrder(), 1);
    nested->set_sortingOrder(3);
    EXPECT_EQ(nested->get_sortingOrder(), 4464);

    TE::CanvasGroup* group = Make<TE::CanvasGroup>("Group", UI::CanvasGroup::kClassID);
    group->set_alpha(1.5f);
    EXPECT_EQ(group->get_alpha(), 1.0f);
    EXPECT_TRUE(group->get_interactable());
    EXPECT_TRUE(group->get_blocksRaycasts());
    EXPECT_FALSE(group->get_ignoreParentGroups());
}

TEST_F(CanvasScriptTest, RendererChecksItsMaterialIndexAndKeepsItsColour)
{
    objects_test::LogCapture log;
    TE::CanvasRenderer* renderer = Make<TE::CanvasRenderer>("Element", UI::CanvasRenderer::kClassID);
    renderer->set_materialCount(-2);
    EXPECT_EQ(renderer->get_materialCount(), 0);
    renderer->set_materialCount(1);
    renderer->SetMaterial(nullptr, 1);
    EXPECT_EQ(log.CountExact("Failed setting material. Index is out of bounds."), 1u);
    renderer->SetColor(TE::Color{0.25f, 0.5f, 0.75f, 1.0f});
    EXPECT_EQ(renderer->GetColor().g, 0.5f);
    renderer->set_cull(true);
    EXPECT_TRUE(renderer->get_cull());
    EXPECT_EQ(renderer->get_absoluteDepth(), -1);

    DestroyObject(m_Made.back());
    m_Made.pop_back();
    EXPECT_EQ(Raised([&] { renderer->get_materialCount(); }), "NullReferenceException: ");
}
} // namespace canvas_script_tests
