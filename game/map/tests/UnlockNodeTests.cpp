// The unlock node of a selection map: its two groups switched with every renderer and collider below
// them (inactive objects included), a node without a before group, the reveal's material choice by name,
// the decoration copies and the part's picture placed under the reveal's stage, and its two timed steps:
// the cover hidden once 2.8 s have passed, the burst once 3.8 s have, neither before.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/ResourceIndexer.h"
#include "game/map/UnlockNode.h"
#include "game/ui/GameData.h"
#include "game/vehicle/parts/BasePart.h"

namespace unlock_node_tests
{
namespace TE = TorvoEngine;
using Id = TE::icall::Id;

// What the node switched, by the object of each renderer and collider (absent: never switched), and
// the materials its renderers hold.
std::map<gametest::NativeObject*, bool> g_rendererOn, g_colliderOn;
std::map<gametest::NativeObject*, TE::Material*> g_shared, g_given;

class UnlockNodeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_rendererOn.clear();
        g_colliderOn.clear();
        g_shared.clear();
        g_given.clear();
        gametest::ReplaceBody<Id::Renderer_set_enabled>(
            [](TE::Renderer* r, bool on) { g_rendererOn[gametest::NativeOf(r->get_gameObject())] = on; });
        gametest::ReplaceBody<Id::Collider_set_enabled>(
            [](TE::Collider* c, int32_t on) { g_colliderOn[gametest::NativeOf(c->get_gameObject())] = on != 0; });
        gametest::ReplaceBody<Id::Renderer_get_sharedMaterial>(
            [](TE::Renderer* r) { return g_shared[gametest::NativeOf(r->get_gameObject())]; });
        gametest::ReplaceBody<Id::Renderer_set_material>(
            [](TE::Renderer* r, TE::Material* m) { g_given[gametest::NativeOf(r->get_gameObject())] = m; });
        // The test engine keeps world poses only: local ones go nowhere.
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>([](TE::Transform*, TE::Vector3*) {});
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>([](TE::Transform*, TE::Vector3*) {});
    }
    void TearDown() override
    {
        ResourceIndexer::s_instance = nullptr;
        gametest::PutBackBodies();
    }
    static TE::GameObject* Object(const char* name, TE::GameObject* parent = nullptr)
    {
        auto* go = rt::NewObject<TE::GameObject>(rt::StringNew(name));
        if (parent != nullptr)
            go->get_transform()->set_parent(parent->get_transform());
        return go;
    }
    // An object with a renderer and a collider.
    static TE::GameObject* Solid(const char* name, TE::GameObject* parent)
    {
        TE::GameObject* go = Object(name, parent);
        go->AddComponent<TE::Renderer>();
        go->AddComponent<TE::BoxCollider>();
        return go;
    }
    static TE::Material* Material(const char* name)
    {
        return static_cast<TE::Material*>(gametest::CreateAsset(rt::ClassOf<TE::Material>(), name));
    }
    static bool RendererOn(TE::GameObject* go) { return g_rendererOn.at(gametest::NativeOf(go)); }
    static bool ColliderOn(TE::GameObject* go) { return g_colliderOn.at(gametest::NativeOf(go)); }
    // A node: its "Locked" group (unless left out) holds a solid and an inactive solid child; its
    // "Unlocked" group holds the reveal's holder with its stage, its cover and its burst.
    UnlockNode* MakeNode(bool withBefore)
    {
        m_node = gametest::Create<UnlockNode>();
        TE::GameObject* self = m_node->get_gameObject();
        if (withBefore)
        {
            m_before = Solid(UnlockNode::kBeforeGroupName, self);
            m_hiddenChild = Solid("Dim", m_before);
            m_hiddenChild->SetActive(false);
        }
        m_after = Solid(UnlockNode::kAfterGroupName, self);
        TE::GameObject* holder = Object(UnlockNode::kRevealHolderName, m_after);
        m_stage = Object(UnlockNode::kRevealRootName, holder);
        m_cover = Solid(UnlockNode::kHiddenPieceName, holder);
        m_burst = Object(UnlockNode::kBurstName, holder);
        m_burst->AddComponent<TE::ParticleSystem>();
        m_node->Awake();
        return m_node;
    }
    UnlockNode* m_node = nullptr;
    TE::GameObject *m_before = nullptr, *m_hiddenChild = nullptr, *m_after = nullptr;
    TE::GameObject *m_stage = nullptr, *m_cover = nullptr, *m_burst = nullptr;
};

TEST_F(UnlockNodeTest, TheGroupsSwitchEveryRendererAndColliderBelowThemInactiveOnesIncluded)
{
    UnlockNode* node = MakeNode(true);
    EXPECT_TRUE(node->HasBeforeGroup());
    EXPECT_FALSE(RendererOn(m_before)) << "both groups off after the wake-up";
    EXPECT_FALSE(RendererOn(m_after));
    node->ShowBefore();
    for (TE::GameObject* go : {m_before, m_hiddenChild})
    {
        EXPECT_TRUE(RendererOn(go));
        EXPECT_TRUE(ColliderOn(go));
    }
    EXPECT_FALSE(RendererOn(m_cover));
    node->ShowAfter();
    EXPECT_FALSE(RendererOn(m_hiddenChild)) << "the inactive child is switched too";
    EXPECT_FALSE(ColliderOn(m_hiddenChild));
    EXPECT_TRUE(RendererOn(m_after));
    EXPECT_TRUE(ColliderOn(m_cover));
    node->HideAll();
    EXPECT_FALSE(RendererOn(m_before));
    EXPECT_FALSE(RendererOn(m_cover));
}

TEST_F(UnlockNodeTest, ANodeWithoutABeforeGroupShowsAndHidesOnlyItsAfterGroup)
{
    UnlockNode* node = MakeNode(false);
    EXPECT_FALSE(node->HasBeforeGroup());
    node->ShowAfter();
    EXPECT_TRUE(RendererOn(m_after));
    node->HideAll();
    EXPECT_FALSE(RendererOn(m_after));
    node->ShowBefore(); // nothing to show: the after group goes off
    EXPECT_FALSE(RendererOn(m_after));
}

TEST_F(UnlockNodeTest, ARevealObjectTakesTheAlternateMaterialByItsName)
{
    auto* indexer = gametest::Create<ResourceIndexer>();
    ResourceIndexer::s_instance = indexer;
    TE::Material* first = Material("first");
    TE::Material* second = Material("second");
    indexer->m_alternateMaterials = rt::NewList<TE::Material*>();
    indexer->m_alternateMaterials->Add(first);
    indexer->m_alternateMaterials->Add(second);
    const struct
    {
        const char* name;
        TE::Material* wanted;
    } cases[] = {
        {"RevealGlow", second},
        {"Reveal", second},
        {"PlainGlow", first},
        {"glowReveal", first},
        {nullptr, first}, // no material at all
    };
    for (const auto& c : cases)
    {
        TE::GameObject* go = Object("Copy");
        auto* renderer = go->AddComponent<TE::Renderer>();
        g_shared[gametest::NativeOf(go)] = c.name != nullptr ? Material(c.name) : nullptr;
        EXPECT_EQ(UnlockNode::RevealMaterial(renderer), c.wanted) << (c.name != nullptr ? c.name : "none");
    }
}

TEST_F(UnlockNodeTest, ARevealPlacesItsPiecesAtOnceThenHidesTheCoverAndPlaysTheBurstOnTime)
{
    UnlockNode* node = MakeNode(true);
    node->m_decorationPrefab = Object("Sparkle");
    auto* data = gametest::Create<GameData>();
    node->m_gameData = data;
    auto* part = gametest::Create<BasePart>();
    part->m_partType = 7;
    Object("Picture", part->get_gameObject());
    data->m_partPrefabs = rt::NewList<BasePart*>();
    data->m_partPrefabs->Add(part);

    const int clonesBefore = gametest::Engine().clones;
    node->RevealPart(7);
    EXPECT_EQ(gametest::Engine().clones - clonesBefore, 4) << "three decoration copies and the picture";
    TE::Transform* stage = m_stage->get_transform();
    ASSERT_EQ(stage->get_childCount(), 4);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(rt::StringToUtf8(stage->GetChild(i)->get_gameObject()->get_name()), "Sparkle(Clone)");
    EXPECT_EQ(rt::StringToUtf8(stage->GetChild(3)->get_gameObject()->get_name()), "Picture(Clone)");

    // Frames of a quarter second: the steps fall due in the frames that reach 3.0 s and 4.0 s.
    gametest::Engine().deltaTime = 0.25f;
    auto* burst = m_burst->GetComponent<TE::ParticleSystem>();
    g_rendererOn.erase(gametest::NativeOf(m_cover));
    for (int frame = 1; frame <= 20; ++frame)
    {
        node->Update();
        EXPECT_EQ(g_rendererOn.count(gametest::NativeOf(m_cover)) == 1, frame >= 12) << "frame " << frame;
        EXPECT_EQ(gametest::NativeOf(burst)->playing, frame >= 16) << "frame " << frame;
    }
    EXPECT_FALSE(RendererOn(m_cover));
    EXPECT_FALSE(node->m_stepOneRunning);
    EXPECT_FALSE(node->m_stepTwoRunning);
}
} // namespace unlock_node_tests
