// The top bar on the player's engine: made from the game data's prefab on first use with every entry
// hidden and enabled, a second bar destroying itself, a fresh bar after the first is gone; taking an
// entry over and giving it back; the two groups' layout (the bar stays without a camera); an entry
// that follows the activation manager's conditions and records the state it really took.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/objects/BehaviourManager.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "game/ui/GameData.h"
#include "game/ui/screens/ConditionalActivationManager.h"
#include "game/ui/screens/TopBar.h"
#include "game/vehicle/tests/PhysicsRunWorld.h"

namespace
{
namespace TE = TorvoEngine;
using Bar = game::ObjectRegistry;

class TopBarRun : public testing::Test
{
protected:
    void SetUp() override
    {
        m_world.emplace();
        m_world->time->ResetTime(true);
        m_templates = Make("Templates");
        m_templates->SetActive(false);
        m_data = Make("Data")->AddComponent<GameData>();
        GameBehaviour::s_gameData = m_data;
        GameBehaviour::s_mainCamera = nullptr;
    }
    void TearDown() override
    {
        if (TE::Object::op_Implicit(Bar::s_instance))
            m_made.push_back(Bar::s_instance->get_gameObject());
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
            if (TE::Object::op_Implicit(*it))
                TE::Object::DestroyImmediate(*it);
        Bar::s_instance = nullptr;
        Singleton<ConditionalActivationManager>::s_instance = nullptr;
        Singleton<GameData>::s_instance = nullptr;
        GameBehaviour::s_gameData = nullptr;
        GameBehaviour::s_mainCamera = nullptr;
        m_world.reset();
    }
    void Step()
    {
        game_test::StepScriptsAndPhysics(m_world->clock);
        GetBehaviourManager().Run();
    }
    TE::GameObject* Make(const char* name, TE::Transform* parent = nullptr)
    {
        m_made.push_back(rt::NewObject<TE::GameObject>(rt::StringNew(name)));
        if (parent != nullptr)
            m_made.back()->get_transform()->SetParent(parent, false);
        return m_made.back();
    }
    // An entry under the group with its content child and a collider.
    RegistryEntry* Entry(TE::Transform* group, const char* name, float left, float right)
    {
        TE::GameObject* o = Make(name, group);
        o->AddComponent<TE::BoxCollider>();
        auto* entry = o->AddComponent<RegistryEntry>();
        entry->m_content = Make("Content", o->get_transform());
        entry->m_leftExtent = left;
        entry->m_rightExtent = right;
        entry->m_enabled = true;
        return entry;
    }
    // The bar prefab: entries 0 and 1 in the left group, 2 and 3 in the right; kept under an inactive
    // parent so that only its copies wake. With a gap, an inactive entry sits between the left two.
    TE::GameObject* Prefab(bool gap = false)
    {
        TE::GameObject* root = Make("TopBar", m_templates->get_transform());
        TE::Transform* left = Make(Bar::kLeftGroupName, root->get_transform())->get_transform();
        TE::Transform* right = Make(Bar::kRightGroupName, root->get_transform())->get_transform();
        auto* bar = root->AddComponent<Bar>();
        bar->m_entries = rt::NewArray<RegistryEntry*>(4);
        (*bar->m_entries)[0] = Entry(left, "Coins", 1, 1);
        if (gap)
            Entry(left, "Gap", 5, 5)->get_gameObject()->SetActive(false);
        (*bar->m_entries)[1] = Entry(left, "Gems", 0.5f, 2);
        (*bar->m_entries)[2] = Entry(right, "Pause", 1, 1);
        (*bar->m_entries)[3] = Entry(right, "Menu", 0.5f, 2);
        m_data->m_topBarPrefab = root;
        return root;
    }
    static float Y(RegistryEntry* e) { return e->get_transform()->get_localPosition().y; }
    static float X(RegistryEntry* e) { return e->get_transform()->get_localPosition().x; }
    static bool ContentOn(RegistryEntry* e) { return e->m_content->get_activeSelf(); }
    static bool ColliderOn(RegistryEntry* e) { return e->GetComponent<TE::BoxCollider>()->get_enabled(); }

    std::optional<game_test::PhysicsRunWorld> m_world;
    std::vector<TE::GameObject*> m_made;
    TE::GameObject* m_templates = nullptr;
    GameData* m_data = nullptr;
};

TEST_F(TopBarRun, FirstUseMakesTheBarWithEveryEntryHiddenAndEnabledAndOnlyOneBarLives)
{
    EXPECT_EQ(Bar::get_Instance(), nullptr) << "no prefab in the game data";
    TE::GameObject* prefab = Prefab();
    Bar* bar = Bar::get_Instance();
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(bar->get_gameObject(), prefab);
    EXPECT_EQ(Bar::get_Instance(), bar);
    for (int32_t i = 0; i < Bar::kEntryCount; ++i)
    {
        RegistryEntry* e = (*bar->m_entries)[i];
        EXPECT_NE(e->get_transform()->get_parent()->get_parent(), prefab->get_transform()) << "the copy's";
        EXPECT_FLOAT_EQ(Y(e), RegistryEntry::kHiddenRise) << i;
        EXPECT_TRUE(ContentOn(e)) << i;
        EXPECT_TRUE(ColliderOn(e)) << i;
        EXPECT_FALSE(bar->GetEntryShown(i));
        EXPECT_TRUE(bar->GetEntryEnabled(i));
    }

    auto* second = rt::As<TE::GameObject>(TE::Object::Instantiate(prefab));
    second->get_transform()->SetParent(nullptr);
    m_made.push_back(second);
    Step();
    EXPECT_FALSE(TE::Object::op_Implicit(second)) << "a second bar destroys itself";
    EXPECT_EQ(Bar::get_Instance(), bar);

    TE::Object::DestroyImmediate(bar->get_gameObject());
    Bar* fresh = Bar::get_Instance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(TE::Object::op_Implicit(fresh));
    EXPECT_FALSE(fresh->GetEntryShown(0));
}

TEST_F(TopBarRun, ATakenEntryShowsTheOverrideAndGetsBackTheLastStateAskedMeanwhile)
{
    Prefab();
    Bar* bar = Bar::get_Instance();
    RegistryEntry* coins = (*bar->m_entries)[0];
    bar->ActivateEntry(0, true, true);
    ASSERT_FLOAT_EQ(Y(coins), 0.0f);

    bar->OverrideEntry(0, true, false, true);
    EXPECT_FLOAT_EQ(Y(coins), 0.0f);
    EXPECT_FALSE(ContentOn(coins));
    EXPECT_FALSE(ColliderOn(coins));
    bar->ActivateEntry(0, false, true);
    EXPECT_FLOAT_EQ(Y(coins), 0.0f) << "nothing visible changes while taken";
    EXPECT_FALSE(ContentOn(coins));
    EXPECT_FALSE(bar->GetEntryShown(0)) << "the getters answer the state to give back";
    EXPECT_TRUE(bar->GetEntryEnabled(0));
    bar->OverrideEntry(0, true, true, false);
    EXPECT_FALSE(ContentOn(coins)) << "a second override changes nothing";
    EXPECT_FALSE(bar->GetEntryShown(0)) << "not even the saved state";
    bar->ReleaseEntry(0);
    EXPECT_FLOAT_EQ(Y(coins), RegistryEntry::kHiddenRise);
    EXPECT_TRUE(ContentOn(coins));
    EXPECT_TRUE(ColliderOn(coins));
    bar->ReleaseEntry(0);
    EXPECT_FLOAT_EQ(Y(coins), RegistryEntry::kHiddenRise) << "a release of a free entry does nothing";

    // Without keeping the current state the override's own state comes back.
    RegistryEntry* gems = (*bar->m_entries)[1];
    bar->OverrideEntry(1, true, false, false);
    bar->ReleaseEntry(1);
    EXPECT_FLOAT_EQ(Y(gems), 0.0f);
    EXPECT_FALSE(ContentOn(gems));

    // A missing entry: the calls do nothing and the getters answer false.
    TE::Object::DestroyImmediate((*bar->m_entries)[3]->get_gameObject());
    bar->ActivateEntry(3, true, true);
    EXPECT_FALSE(bar->GetEntryShown(3));
    EXPECT_FALSE(bar->GetEntryEnabled(3));
}

TEST_F(TopBarRun, TheGroupsLayOutTheirActiveEntriesFromEachEdgeAndWithoutACameraTheBarStays)
{
    Prefab(true); // the inactive child between the two left entries takes no room
    Bar* bar = Bar::get_Instance();
    bar->get_transform()->set_position(TE::Vector3{7, 7, 7});
    bar->LayoutEntries();
    EXPECT_FLOAT_EQ(X((*bar->m_entries)[0]), 1.0f);
    EXPECT_FLOAT_EQ(X((*bar->m_entries)[1]), 2.5f);
    EXPECT_FLOAT_EQ(X((*bar->m_entries)[2]), -3.5f);
    EXPECT_FLOAT_EQ(X((*bar->m_entries)[3]), -2.0f);
    EXPECT_FLOAT_EQ(Y((*bar->m_entries)[1]), RegistryEntry::kHiddenRise) << "the layout keeps the rise";
    EXPECT_EQ(bar->get_transform()->get_position().x, 7.0f) << "no camera: the bar stays";
    Step(); // the bar's own update lays out again: nothing moves
    EXPECT_FLOAT_EQ(X((*bar->m_entries)[1]), 2.5f);
}

TEST_F(TopBarRun, AnEntryFollowsItsConditionsAndComesBackAfterACallHidItWhileTheyHold)
{
    Prefab();
    auto* board = Make("Board")->AddComponent<ConditionalActivationManager>();
    Bar* bar = Bar::get_Instance();
    RegistryEntry* entry = (*bar->m_entries)[1];
    auto* rule = entry->get_gameObject()->AddComponent<RegistryEntryVisibility>();
    rule->m_entryIndex = 1;
    rule->m_shownBinding->m_showStates->Add(20);
    rule->m_enabledBinding->m_showStates->Add(0); // always
    rule->m_enabledBinding->m_hideStates->Add(21);
    Step(); // the rule starts and registers both bindings
    EXPECT_EQ(board->get_ListenerCount(), 2);
    EXPECT_FALSE(bar->GetEntryShown(1));
    EXPECT_TRUE(bar->GetEntryEnabled(1));

    board->SetCondition(20, true);
    EXPECT_TRUE(bar->GetEntryShown(1));
    EXPECT_FLOAT_EQ(Y(entry), 0.0f);
    board->SetCondition(21, true);
    EXPECT_FALSE(bar->GetEntryEnabled(1));
    EXPECT_FALSE(ContentOn(entry));
    EXPECT_TRUE(bar->GetEntryShown(1)) << "the enabled rule keeps the shown flag";
    board->SetCondition(21, false);
    EXPECT_TRUE(ContentOn(entry));

    // A screen hides the entry while its condition holds: the entry tells the board what it took, so
    // the next evaluation shows it again.
    bar->ActivateEntry(1, false, true);
    EXPECT_FLOAT_EQ(Y(entry), RegistryEntry::kHiddenRise);
    board->SetCondition(5, true);
    EXPECT_FLOAT_EQ(Y(entry), 0.0f);

    board->SetCondition(20, false);
    EXPECT_FALSE(bar->GetEntryShown(1));
    TE::Object::DestroyImmediate(bar->get_gameObject());
    EXPECT_EQ(board->get_ListenerCount(), 0) << "a destroyed rule leaves the board";
}
} // namespace
