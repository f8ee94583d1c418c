#include <gtest/gtest.h>

#include "engine/objects/tests/behaviours/BehavioursTestSupport.h"
#include "engine/objects/transform/Transform.h"

using namespace behaviours_test;

namespace
{
class BehaviourTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Calls().clear();
        m_Root = MakeGameObject("Root");
    }
    void TearDown() override
    {
        DestroyHierarchy(m_Root);
        Calls().clear();
    }
    std::vector<std::string> RunUpdate()
    {
        Calls().clear();
        GetBehaviourManager().Run();
        std::vector<std::string> result = Calls();
        Calls().clear();
        return result;
    }
    GameObject* m_Root = nullptr;
};

typedef std::vector<std::string> Names;

TEST_F(BehaviourTest, GroupsRunInAscendingOrderMembersInJoinOrder)
{
    AddBehaviour(*m_Root, "a10", 10);
    AddBehaviour(*m_Root, "b-5", -5);
    AddBehaviour(*m_Root, "c10", 10);
    AddBehaviour(*m_Root, "d0", 0);
    const Names expected = {"b-5.Update", "d0.Update", "a10.Update", "c10.Update"};
    EXPECT_EQ(RunUpdate(), expected);
    // The order survives passes.
    EXPECT_EQ(RunUpdate(), expected);

    Calls().clear();
    GetFixedBehaviourManager().Run();
    GetLateBehaviourManager().Run();
    GetUpdateManager().Run(); // nobody joins it
    EXPECT_EQ(Calls(), (Names{"b-5.FixedUpdate", "d0.FixedUpdate", "a10.FixedUpdate", "c10.FixedUpdate",
                              "b-5.LateUpdate", "d0.LateUpdate", "a10.LateUpdate", "c10.LateUpdate"}));
}

TEST_F(BehaviourTest, DisablingItselfMidPassStopsOnlyItself)
{
    AddBehaviour(*m_Root, "a", 0);
    RecordingBehaviour* b = AddBehaviour(*m_Root, "b", 0);
    AddBehaviour(*m_Root, "c", 0);
    b->m_OnUpdate = [](RecordingBehaviour& self) { self.SetEnabled(false); };
    EXPECT_EQ(RunUpdate(), (Names{"a.Update", "b.Update", "c.Update"}));
    EXPECT_FALSE(b->IsAddedToManager());
    EXPECT_EQ(RunUpdate(), (Names{"a.Update", "c.Update"}));
    // Re-enabled, it joins at the end of its group.
    b->m_OnUpdate = nullptr;
    b->SetEnabled(true);
    EXPECT_EQ(RunUpdate(), (Names{"a.Update", "c.Update", "b.Update"}));
}

TEST_F(BehaviourTest, DisablingALaterMemberMidPassSkipsIt)
{
    RecordingBehaviour* a = AddBehaviour(*m_Root, "a", 0);
    RecordingBehaviour* b = AddBehaviour(*m_Root, "b", 0);
    RecordingBehaviour* later = AddBehaviour(*m_Root, "later", 5);
    AddBehaviour(*m_Root, "c", 0);
    a->m_OnUpdate = [&](RecordingBehaviour&)
    {
        b->SetEnabled(false);
        later->SetEnabled(false);
    };
    EXPECT_EQ(RunUpdate(), (Names{"a.Update", "c.Update"}));
}

TEST_F(BehaviourTest, EnabledDuringPassFirstRunsInNextPass)
{
    RecordingBehaviour* early = AddBehaviour(*m_Root, "early", -10);
    RecordingBehaviour* trigger = AddBehaviour(*m_Root, "trigger", 0);
    RecordingBehaviour* late = AddBehaviour(*m_Root, "late", 10);
    RecordingBehaviour* same = AddBehaviour(*m_Root, "same", 0);
    early->SetEnabled(false);
    late->SetEnabled(false);
    same->SetEnabled(false);
    trigger->m_OnUpdate = [&](RecordingBehaviour& self)
    {
        early->SetEnabled(true); // group already visited
        late->SetEnabled(true);  // group not visited yet
        same->SetEnabled(true);  // the running group
        self.m_OnUpdate = nullptr;
    };
    EXPECT_EQ(RunUpdate(), (Names{"trigger.Update"}));
    EXPECT_EQ(RunUpdate(), (Names{"early.Update", "trigger.Update", "same.Update", "late.Update"}));
}

TEST_F(BehaviourTest, DestroyingTheNextMemberDuringPassDoesNotDisturbIt)
{
    RecordingBehaviour* a = AddBehaviour(*m_Root, "a", 0);
    RecordingBehaviour* b = AddBehaviour(*m_Root, "b", 0);
    AddBehaviour(*m_Root, "c", 0);
    a->m_OnUpdate = [&](RecordingBehaviour&) { DestroyComponent(b); };
    EXPECT_EQ(RunUpdate(), (Names{"a.Update", "c.Update"}));
    a->m_OnUpdate = [](RecordingBehaviour& self) { DestroyComponent(&self); };
    EXPECT_EQ(RunUpdate(), (Names{"a.Update", "c.Update"}));
    EXPECT_EQ(RunUpdate(), (Names{"c.Update"}));
}

TEST_F(BehaviourTest, MembersLeavingAheadOfThePassAreSkippedWhereverTheyStand)
{
    RecordingBehaviour* a = AddBehaviour(*m_Root, "a", 0);
    RecordingBehaviour* b = AddBehaviour(*m_Root, "b", 0);
    RecordingBehaviour* c = AddBehaviour(*m_Root, "c", 0);
    AddBehaviour(*m_Root, "d", 0);
    RecordingBehaviour* e = AddBehaviour(*m_Root, "e", 0);
    // The next two members leave, then the last one leaves and joins again (at the next pass).
    a->m_OnUpdate = [&](RecordingBehaviour& self)
    {
        b->SetEnabled(false);
        DestroyComponent(c);
        e->SetEnabled(false);
        e->SetEnabled(true);
        self.m_OnUpdate = nullptr;
    };
    EXPECT_EQ(RunUpdate(), (Names{"a.Update", "d.Update"}));
    EXPECT_EQ(RunUpdate(), (Names{"a.Update", "d.Update", "e.Update"}));
}

// A pass started from inside a member's Update visits every member once, the outer pass then goes on
// with the members it had not reached, and the order of the group afterwards is the order the two
// passes left it in.
TEST_F(BehaviourTest, PassStartedInsideAPassVisitsEachMemberOncePerPass)
{
    AddBehaviour(*m_Root, "a", 0);
    RecordingBehaviour* b = AddBehaviour(*m_Root, "b", 0);
    AddBehaviour(*m_Root, "c", 0);
    RecordingBehaviour* d = AddBehaviour(*m_Root, "d", 0);
    AddBehaviour(*m_Root, "late", 5);
    RecordingBehaviour* x = AddBehaviour(*m_Root, "x", 0);
    x->SetEnabled(false);
    RecordingBehaviour* inner = AddBehaviour(*m_Root, "inner", -5);
    bool nested = false;
    inner->m_OnUpdate = [&](RecordingBehaviour&)
    {
        // Leaving from the inner pass: the outer one does not reach it either.
        if (nested)
            d->SetEnabled(false);
    };
    b->m_OnUpdate = [&](RecordingBehaviour& self)
    {
        self.m_OnUpdate = nullptr;
        x->SetEnabled(true); // joins: the inner pass is the next pass
        nested = true;
        GetBehaviourManager().Run();
        nested = false;
    };
    EXPECT_EQ(RunUpdate(), (Names{"inner.Update", "a.Update", "b.Update", "inner.Update", "a.Update",
                                  "b.Update", "x.Update", "late.Update", "c.Update", "late.Update"}));
    EXPECT_EQ(RunUpdate(),
              (Names{"inner.Update", "a.Update", "b.Update", "x.Update", "c.Update", "late.Update"}));
}

TEST_F(BehaviourTest, EnabledStateFollowsSwitchAndActivity)
{
    GameObject* child = MakeGameObject("Child");
    child->GetTransform()->SetParent(m_Root->GetTransform());
    RecordingBehaviour* b = AddBehaviour(*child, "b", 0);
    EXPECT_TRUE(b->GetEnabled());
    EXPECT_TRUE(b->IsAddedToManager());

    // Enabling an enabled behaviour changes nothing (it keeps its place).
    AddBehaviour(*m_Root, "r", 0);
    b->SetEnabled(true);
    EXPECT_EQ(RunUpdate(), (Names{"b.Update", "r.Update"}));

    // Deactivating the parent takes it out; disabling it then changes only the switch.
    m_Root->SetActive(false);
    EXPECT_FALSE(b->IsAddedToManager());
    b->SetEnabled(false);
    EXPECT_FALSE(b->GetEnabled());
    EXPECT_FALSE(b->IsAddedToManager());
    EXPECT_EQ(RunUpdate(), Names{});

    // Activation with the switch off keeps it out; switching on joins.
    m_Root->SetActive(true);
    EXPECT_FALSE(b->IsAddedToManager());
    b->SetEnabled(true);
    EXPECT_TRUE(b->IsAddedToManager());
    EXPECT_EQ(RunUpdate(), (Names{"r.Update", "b.Update"}));
}

TEST_F(BehaviourTest, NewBehaviourOnInactiveObjectIsNotAdded)
{
    GameObject* inactive = MakeGameObject("Inactive", false);
    RecordingBehaviour* b = AddBehaviour(*inactive, "b", 0);
    EXPECT_TRUE(b->GetEnabled());
    EXPECT_FALSE(b->IsAddedToManager());
    EXPECT_EQ(RunUpdate(), Names{});
    inactive->SetActive(true);
    EXPECT_TRUE(b->IsAddedToManager());
    EXPECT_EQ(RunUpdate(), (Names{"b.Update"}));
    DestroyHierarchy(inactive);
}
} // namespace
