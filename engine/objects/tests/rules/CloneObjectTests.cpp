/*
 * Checks cloning of game objects, components and plain assets against a fixed three-level
 * hierarchy. SetUp builds Root, Child and Grandchild anew for a test, with links that point down,
 * up and outside the hierarchy, so a clone shows which references are remapped and which stay. The
 * tests clone from different starting points, walk the result with OnlyChild and destroy what they
 * made, since TearDown knows just the sources. The last test damages the hierarchy, expects a
 * refusal and repairs it before the next case runs.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/utilities/RunFailure.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/BatchDelete.h"
#include "engine/objects/CloneObject.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/tests/rules/RulesTestSupport.h"
#include "engine/objects/transform/Transform.h"

using namespace rules_test;

namespace
{
// The transform has to be added before the parenting step, which goes through GetTransform() on
// both sides; a given parent therefore needs its own transform already. Because of kKeepLocalPose,
// positions that SetUp assigns later are plain offsets from the parent.
GameObject* MakeNode(const char* name, GameObject* parent)
{
    GameObject* gameObject = MakeEmptyGameObject(name);
    AddComponent(*gameObject, kClassTransform);
    if (parent != nullptr)
        gameObject->GetTransform()->SetParent(parent->GetTransform(), kKeepLocalPose);
    return gameObject;
}

LinkComponent* AddLink(GameObject& gameObject, Object* target, int32_t value)
{
    LinkComponent* link = static_cast<LinkComponent*>(AddComponent(gameObject, LinkComponent::kClassID));
    link->m_Target = target;
    link->m_Value = value;
    // Drops the modes recorded while the component was being added, so the source starts with an
    // empty list and a mode seen on a clone can't be mistaken for one from this setup.
    link->m_AwakeModes.clear();
    return link;
}

class CloneObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Asset = CreateObjectOfClass<PlainAsset>();
        m_Root = MakeNode("Root", nullptr);
        m_Child = MakeNode("Child", m_Root);
        m_Grandchild = MakeNode("Grandchild", m_Child);
        // Local offsets add up along the chain: Root at (1, 2, 3) plus Child at (0, 10, 0) puts
        // both Child and Grandchild at world (1, 12, 3), as Grandchild has no offset of its own.
        // The position checks in the tests rest on these numbers.
        m_Root->GetTransform()->SetLocalPosition(Vector3f(1, 2, 3));
        m_Child->GetTransform()->SetLocalPosition(Vector3f(0, 10, 0));
        // The three links cover the three kinds of reference: down to a game object, out to an
        // asset that is not in the hierarchy, and up to a component rather than a game object. The
        // distinct values 7, 8 and 9 tell the links apart.
        m_RootLink = AddLink(*m_Root, m_Grandchild, 7);
        m_ChildLink = AddLink(*m_Child, m_Asset, 8);
        m_GrandchildLink = AddLink(*m_Grandchild, m_RootLink, 9);
    }
    void TearDown() override
    {
        // Destroying the root takes its descendants and their links along, so just the asset is
        // left to destroy. The wait keeps deletion work from running on into the next test.
        DestroyObject(m_Root);
        DestroyObject(m_Asset);
        WaitForBatchDeleteIdle();
    }

    PlainAsset* m_Asset = nullptr;
    GameObject* m_Root = nullptr;
    GameObject* m_Child = nullptr;
    GameObject* m_Grandchild = nullptr;
    LinkComponent* m_RootLink = nullptr;
    LinkComponent* m_ChildLink = nullptr;
    LinkComponent* m_GrandchildLink = nullptr;
};

Transform& OnlyChild(Transform& transform)
{
    // A fatal ASSERT can't be used in a function that returns a value, so a wrong count is
    // recorded and the function still goes on to child 0.
    EXPECT_EQ(transform.GetChildCount(), 1);
    return transform.GetChild(0);
}
} // namespace

TEST_F(CloneObjectTest, HierarchyIsCopiedWithInternalReferencesRemapped)
{
    GameObject* clone = static_cast<GameObject*>(CloneObject(*m_Root));
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone, m_Root);
    EXPECT_STREQ(clone->GetName(), "Root(Clone)");
    EXPECT_STREQ(m_Root->GetName(), "Root");

    Transform& childTransform = OnlyChild(*clone->GetTransform());
    Transform& grandchildTransform = OnlyChild(childTransform);
    GameObject& child = childTransform.GetGameObject();
    GameObject& grandchild = grandchildTransform.GetGameObject();
    EXPECT_STREQ(child.GetName(), "Child");
    EXPECT_STREQ(grandchild.GetName(), "Grandchild");
    EXPECT_NE(&child, m_Child);
    EXPECT_EQ(clone->GetTransform()->GetParent(), nullptr);
    EXPECT_EQ(grandchildTransform.GetParent(), &childTransform);

    LinkComponent* rootLink = clone->QueryComponent<LinkComponent>();
    LinkComponent* childLink = child.QueryComponent<LinkComponent>();
    LinkComponent* grandchildLink = grandchild.QueryComponent<LinkComponent>();
    // Fatal, because the lines below dereference all three links.
    ASSERT_TRUE(rootLink && childLink && grandchildLink);
    EXPECT_EQ(rootLink->GetGameObjectPtr(), clone);
    EXPECT_EQ(rootLink->m_Value, 7);
    // The source link held m_Grandchild, so the clone must hold the cloned grandchild instead. The
    // asset was not cloned and keeps its identity, while the upward link must land on the cloned
    // component, not on its game object.
    EXPECT_EQ(static_cast<Object*>(rootLink->m_Target), &grandchild);
    EXPECT_EQ(static_cast<Object*>(childLink->m_Target), m_Asset);
    EXPECT_EQ(static_cast<Object*>(grandchildLink->m_Target), rootLink);
    // Sources untouched.
    EXPECT_EQ(static_cast<Object*>(m_RootLink->m_Target), m_Grandchild);

    // Poses come along; the clones are woken once with mode 4.
    EXPECT_EQ(grandchildTransform.GetPosition(), Vector3f(1, 12, 3));
    EXPECT_EQ(rootLink->m_AwakeModes, std::vector<int32_t>{kInstantiateOrCreateFromCodeAwakeFromLoad});
    DestroyObject(clone);
}

TEST_F(CloneObjectTest, CloningAComponentClonesItsSubtreeOnly)
{
    // Cloning starts from a component, yet its game object and that object's children are copied
    // too. The result is the matching component in the copy, so the "(Clone)" suffix and the
    // missing parent are looked up on its owner.
    Object* clone = CloneObject(*m_ChildLink);
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->GetClassID(), LinkComponent::kClassID);
    LinkComponent* link = static_cast<LinkComponent*>(clone);
    GameObject& owner = link->GetGameObject();
    EXPECT_STREQ(owner.GetName(), "Child(Clone)");
    EXPECT_EQ(owner.GetTransform()->GetParent(), nullptr);
    EXPECT_EQ(owner.GetTransform()->GetChildCount(), 1);
    // The grandchild's reference to the root's link points outside the cloned set: unchanged.
    LinkComponent* grandchildLink =
        OnlyChild(*owner.GetTransform()).GetGameObject().QueryComponent<LinkComponent>();
    EXPECT_EQ(static_cast<Object*>(grandchildLink->m_Target), m_RootLink);
    // Destroys the owner rather than the returned link, which would leave the cloned game objects
    // behind.
    DestroyObject(&owner);
}

TEST_F(CloneObjectTest, HiddenAssetsAndSingleObjects)
{
    // The flag is set on the source just to show that it is not carried over: the clone's flags
    // must be 0. The clone also gets its own instance ID, below zero.
    m_Asset->SetHideFlags(0x1);
    Object* clone = CloneObject(*m_Asset);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetClassID(), PlainAsset::kClassID);
    EXPECT_NE(clone->GetInstanceID(), m_Asset->GetInstanceID());
    EXPECT_LT(clone->GetInstanceID(), 0);
    EXPECT_EQ(clone->GetHideFlags(), 0u);
    DestroyObject(clone);
}

TEST_F(CloneObjectTest, UnderAParent)
{
    GameObject* holder = MakeNode("Holder", nullptr);
    holder->GetTransform()->SetLocalPosition(Vector3f(100, 0, 0));

    // With true, the world position is kept: Child stands at (1, 12, 3), so under a holder at
    // (100, 0, 0) the clone's local position has to become (-99, 12, 3).
    Object* kept = CloneObjectWithParent(*m_Child, *holder->GetTransform(), true);
    ASSERT_NE(kept, nullptr);
    Transform* keptTransform = static_cast<GameObject*>(kept)->GetTransform();
    EXPECT_EQ(keptTransform->GetParent(), holder->GetTransform());
    EXPECT_EQ(keptTransform->GetPosition(), m_Child->GetTransform()->GetPosition());

    // The position given here is in world space even though a parent is passed: (5, 5, 5) is
    // reached despite the holder's offset of 100.
    Object* placed = InstantiateObjectWithParent(*m_Child, *holder->GetTransform(), Vector3f(5, 5, 5),
                                                 Quaternionf::identity);
    Transform* placedTransform = static_cast<GameObject*>(placed)->GetTransform();
    EXPECT_EQ(holder->GetTransform()->GetChildCount(), 2);
    EXPECT_EQ(placedTransform->GetPosition(), Vector3f(5, 5, 5));
    // The grandchild clone follows its own root clone.
    EXPECT_EQ(OnlyChild(*placedTransform).GetPosition(), Vector3f(5, 5, 5));

    Object* free = InstantiateObject(*m_Root, Vector3f(0, -1, 0), Quaternionf::identity);
    EXPECT_EQ(static_cast<GameObject*>(free)->GetTransform()->GetPosition(), Vector3f(0, -1, 0));
    // This clone has no parent and must be destroyed by itself; the other two go with the holder.
    DestroyObject(free);
    DestroyObject(holder);
}

namespace
{
// A hierarchy damaged data left uncopyable (a transform of it without a game object, a game object listing
// a component that did not load) is refused whole: no clone, one error line naming it, and the run fails;
// the copy never reads through the missing object.
TEST_F(CloneObjectTest, AHierarchyWithAMissingObjectIsRefusedAndFailsTheRun)
{
    struct Case
    {
        const char* name;
        // Each repair undoes exactly its own damage. Without it the next case would start from a
        // broken hierarchy, and so would TearDown.
        std::function<void()> damage, repair;
        const char* says;
    };
    const Case cases[] = {
        {"a transform without its game object",
         [this] { m_Grandchild->GetTransform()->SetGameObjectInternal(nullptr); },
         [this] { m_Grandchild->GetTransform()->SetGameObjectInternal(m_Grandchild); },
         "has no game object"},
        {"a component entry that did not load",
         [this]
         { m_Child->GetComponentContainerInternal().push_back(GameObject::ComponentPair{LinkComponent::kClassID, nullptr}); },
         [this] { m_Child->GetComponentContainerInternal().pop_back(); },
         "its game object 'Child' lists a component that did not load"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClearRunFailure();
        // The damage changes pointers and list entries but creates no objects, so an equal count
        // afterwards shows that the refused clone left nothing half-built behind.
        const size_t before = Object::GetLoadedObjectCount();
        c.damage();
        {
            LogCapture log;
            EXPECT_EQ(CloneObject(*m_Root), nullptr);
            EXPECT_EQ(log.Count(c.says), 1u);
        }
        EXPECT_TRUE(HasRunFailure());
        EXPECT_NE(GetRunFailure().find(c.says), std::string::npos) << GetRunFailure();
        EXPECT_EQ(Object::GetLoadedObjectCount(), before);
        c.repair();
    }
    // The failure state is global to the run, so the failure provoked on purpose must not remain
    // set after this test.
    ClearRunFailure();
}
} // namespace
