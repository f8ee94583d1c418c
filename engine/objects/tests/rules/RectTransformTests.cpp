/*
 * Checks the layout arithmetic of RectTransform: rects, local positions and anchored positions
 * after setter calls, reparenting, cloning and component replacement. The fixture builds game
 * objects that each carry a RectTransform and a HookComponent, and the hook's message callback
 * counts dimension changes in a map shared by the whole test program. Tests that look at those
 * counts clear the map after their setup, because building the hierarchy may already send
 * messages. Objects recorded in the fixture are destroyed after each test, and the deletion thread
 * is waited for before the next one starts.
 */
#include <gtest/gtest.h>

#include "engine/objects/AddComponent.h"
#include "engine/objects/BatchDelete.h"
#include "engine/objects/CloneObject.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/tests/rules/RulesTestSupport.h"
#include "engine/objects/transform/RectTransform.h"

using namespace rules_test;
using UI::Rectf;
using UI::RectTransform;

namespace
{
// Compares field by field with gtest's float tolerance of 4 units in the last place; the checks
// are non-fatal, so one failure still shows the other fields.
void ExpectRect(const Rectf& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, w);
    EXPECT_FLOAT_EQ(r.height, h);
}

class RectTransformTest : public ::testing::Test
{
protected:
    // The HookComponent gives the object a receiver for the dimension-change message; without it
    // ChangesOf would stay 0. A null parent makes a root. With a parent, the local pose is kept,
    // so the rect is placed relative to its new father.
    RectTransform* MakeRect(const char* name, RectTransform* parent)
    {
        GameObject* gameObject = MakeEmptyGameObject(name);
        RectTransform* rect = static_cast<RectTransform*>(AddComponent(*gameObject, kClassRectTransform));
        AddComponent(*gameObject, HookComponent::kClassID);
        if (parent != nullptr)
            rect->SetParent(parent, kKeepLocalPose);
        m_Made.push_back(gameObject);
        return rect;
    }
    void TearDown() override
    {
        // Newest first: a child is made after its father, so it is detached and destroyed before
        // him.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object::IDToPointer((*it)->GetInstanceID()) == *it)
            {
                (*it)->GetTransform()->SetParent(nullptr);
                DestroyObject(*it);
            }
        // The counts are cleared last, so messages caused by detaching and destroying do not reach
        // the next test.
        WaitForBatchDeleteIdle();
        DimensionChanges().clear();
    }
    // An ID without an entry is inserted with 0 by operator[], so a rect that got no message reads
    // as 0.
    int32_t ChangesOf(RectTransform* rect) { return DimensionChanges()[rect->GetGameObjectInstanceID()]; }

    // Game objects to destroy in TearDown. MakeRect adds its own; a test that creates or clones a
    // root by other means has to add it by hand.
    std::vector<GameObject*> m_Made;
};
} // namespace

TEST_F(RectTransformTest, RootWithInitialValues)
{
    RectTransform* rect = MakeRect("Root", nullptr);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->GetClassID(), kClassRectTransform);
    // The rect is relative to the pivot: with size 100 and a centred pivot, x = -0.5 * 100 = -50.
    ExpectRect(rect->GetRect(), -50, -50, 100, 100);
    EXPECT_EQ(rect->GetLocalPosition(), Vector3f(0, 0, 0));
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(100, 100));
}

TEST_F(RectTransformTest, LayoutTable)
{
    RectTransform* father = MakeRect("Father", nullptr);
    father->SetPivot(Vector2f(0, 0));
    father->SetSizeDelta(Vector2f(200, 100));
    ExpectRect(father->GetRect(), 0, 0, 200, 100);

    // Size is the anchor span times the father's size plus sizeDelta, the rect starts at -pivot *
    // size, and local is the anchor point taken at the pivot plus the anchored position. Third
    // row: width 1 * 200 - 20 = 180, x = -0.5 * 180 = -90. Fifth row: both anchors at the lower
    // right corner (200, 0), moved by (-5, 5), give (195, 5). Last row: stretched in x only, so
    // the width is 200 and the height is sizeDelta's 50.
    struct Case
    {
        Vector2f anchorMin, anchorMax, sizeDelta, pivot, anchored;
        Rectf rect;
        Vector3f local;
    };
    const Case cases[] = {
        {{0, 0}, {1, 1}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {-100, -50, 200, 100}, {100, 50, 0}},
        {{0, 0}, {1, 1}, {0, 0}, {0.5f, 0.5f}, {10, -5}, {-100, -50, 200, 100}, {110, 45, 0}},
        {{0, 0}, {1, 1}, {-20, -10}, {0.5f, 0.5f}, {0, 0}, {-90, -45, 180, 90}, {100, 50, 0}},
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {40, 20}, {0, 1}, {0, 0}, {0, -20, 40, 20}, {100, 50, 0}},
        {{1, 0}, {1, 0}, {30, 30}, {1, 0}, {-5, 5}, {-30, 0, 30, 30}, {195, 5, 0}},
        {{0, 0.5f}, {1, 0.5f}, {0, 50}, {0, 0}, {0, 0}, {0, 0, 200, 50}, {0, 50, 0}},
    };
    for (const Case& c : cases)
    {
        RectTransform* child = MakeRect("Child", father);
        child->SetAnchorMin(c.anchorMin);
        child->SetAnchorMax(c.anchorMax);
        child->SetSizeDelta(c.sizeDelta);
        child->SetPivot(c.pivot);
        child->SetAnchoredPosition(c.anchored);
        ExpectRect(child->GetRect(), c.rect.x, c.rect.y, c.rect.width, c.rect.height);
        EXPECT_EQ(child->GetLocalPosition(), c.local);
    }
}

TEST_F(RectTransformTest, SettersIgnoreValuesWithinTolerance)
{
    // Near 1 the limit lies between 0.00007 and 0.0001.
    EXPECT_TRUE(UI::LayoutValuesApproximatelyEqual(Vector2f(1, 1), Vector2f(1.00007f, 1)));
    EXPECT_FALSE(UI::LayoutValuesApproximatelyEqual(Vector2f(1, 1), Vector2f(1.0001f, 1)));
    // Large magnitudes: 1e-6 of the value.
    EXPECT_TRUE(UI::LayoutValuesApproximatelyEqual(Vector2f(1000, 0), Vector2f(1000.0009f, 0)));
    // At 1000 the limit is about 0.001: a difference of 0.0009 counts as equal, 0.002 does not.
    EXPECT_FALSE(UI::LayoutValuesApproximatelyEqual(Vector2f(1000, 0), Vector2f(1000.002f, 0)));

    RectTransform* rect = MakeRect("Root", nullptr);
    rect->SetAnchoredPosition(Vector2f(3, 4));
    DimensionChanges().clear();
    // 0.00005 away from 3 is within the tolerance, so the stored value stays exactly 3 and no
    // message goes out.
    rect->SetAnchoredPosition(Vector2f(3.00005f, 4));
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(3, 4));
    EXPECT_EQ(ChangesOf(rect), 0);
}

TEST_F(RectTransformTest, FatherChangesReachChildrenAndNotifyTwice)
{
    RectTransform* father = MakeRect("Father", nullptr);
    RectTransform* stretched = MakeRect("Stretched", father);
    stretched->SetAnchorMin(Vector2f(0, 0));
    stretched->SetAnchorMax(Vector2f(1, 1));
    RectTransform* fixed = MakeRect("Fixed", father);
    DimensionChanges().clear();

    father->SetSizeDelta(Vector2f(300, 100));
    // The father is told twice for one size change, the stretched child once. The fixed child's
    // size does not depend on the father, so it hears nothing.
    EXPECT_EQ(ChangesOf(father), 2);
    EXPECT_EQ(ChangesOf(stretched), 1);
    EXPECT_EQ(ChangesOf(fixed), 0);
    // Stretched anchors add the father's size to the default sizeDelta of 100: 300 + 100 = 400
    // wide and 100 + 100 = 200 high, with the centred pivot at (-200, -100).
    ExpectRect(stretched->GetRect(), -200, -100, 400, 200);
    ExpectRect(fixed->GetRect(), -50, -50, 100, 100);
}

TEST_F(RectTransformTest, LocalMovesFoldIntoTheAnchoredPosition)
{
    RectTransform* father = MakeRect("Father", nullptr);
    RectTransform* child = MakeRect("Child", father);
    child->SetAnchoredPosition(Vector2f(1, 2));
    const Rectf before = child->GetRect();
    const Vector3f local = child->GetLocalPosition();
    // Moving the local position by 10 must show up as anchored x 1 + 10 = 11. The rect is relative
    // to the pivot, so it does not move.
    child->SetLocalPosition(Vector3f(local.x + 10, local.y, local.z));
    EXPECT_EQ(child->GetAnchoredPosition(), Vector2f(11, 2));
    ExpectRect(child->GetRect(), before.x, before.y, before.width, before.height);
}

TEST_F(RectTransformTest, ReparentAndCloneUnderAParentKeepSizeAndWorldPosition)
{
    RectTransform* small = MakeRect("Small", nullptr);
    RectTransform* large = MakeRect("Large", nullptr);
    large->SetSizeDelta(Vector2f(500, 300));
    large->SetAnchoredPosition(Vector2f(40, 30));
    RectTransform* child = MakeRect("Child", small);
    child->SetAnchorMin(Vector2f(0, 0));
    child->SetAnchorMax(Vector2f(1, 1));
    child->SetSizeDelta(Vector2f(-20, -20));
    child->SetAnchoredPosition(Vector2f(5, 5));
    const Rectf before = child->GetRect();
    const Vector3f world = child->GetPosition();
    // Under the small father the child is 100 - 20 = 80 wide. If its anchors stay stretched under
    // the 500 wide father, its sizeDelta has to become -420 to keep that width. Positions are
    // recomputed in floats on the way, hence the 1e-3 margin.
    auto expectKept = [&](RectTransform& rect)
    {
        const Rectf after = rect.GetRect();
        EXPECT_NEAR(after.width, before.width, 1e-3f);
        EXPECT_NEAR(after.height, before.height, 1e-3f);
        const Vector3f now = rect.GetPosition();
        EXPECT_NEAR(now.x, world.x, 1e-3f);
        EXPECT_NEAR(now.y, world.y, 1e-3f);
        EXPECT_NEAR(now.z, world.z, 1e-3f);
    };

    // A clone placed under the large father with its world pose kept, then the child itself moved there.
    GameObject* clone = static_cast<GameObject*>(CloneObjectWithParent(child->GetGameObject(), *large, true));
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->GetTransform()->GetClassID(), kClassRectTransform);
    expectKept(*static_cast<RectTransform*>(clone->GetTransform()));
    // Moved only after the clone was taken, so the clone starts from the child's pose under the
    // small father.
    ASSERT_TRUE(child->SetParent(large, kKeepWorldPose));
    expectKept(*child);
}

TEST_F(RectTransformTest, RectTransformReplacesAPlainTransform)
{
    GameObject* gameObject = MakeEmptyGameObject("Panel");
    m_Made.push_back(gameObject);
    AddComponent(*gameObject, kClassTransform);
    Torvo::Component* rect = AddComponent(*gameObject, kClassRectTransform);
    ASSERT_NE(rect, nullptr);
    // A count of 1 shows that the plain transform was replaced, not joined by a second one.
    EXPECT_EQ(gameObject->GetComponentCount(), 1);
    EXPECT_EQ(gameObject->GetTransformComponent(), rect);
}

TEST_F(RectTransformTest, ClonesCarryTheLayout)
{
    RectTransform* father = MakeRect("Father", nullptr);
    RectTransform* child = MakeRect("Child", father);
    child->SetSizeDelta(Vector2f(30, 40));
    child->SetPivot(Vector2f(0, 1));
    GameObject* clone = static_cast<GameObject*>(CloneObject(father->GetGameObject()));
    ASSERT_NE(clone, nullptr);
    m_Made.push_back(clone);
    ASSERT_EQ(clone->GetTransform()->GetChildCount(), 1);
    RectTransform* childClone = static_cast<RectTransform*>(&clone->GetTransform()->GetChild(0));
    ASSERT_EQ(childClone->GetClassID(), kClassRectTransform);
    EXPECT_EQ(childClone->GetSizeDelta(), Vector2f(30, 40));
    EXPECT_EQ(childClone->GetPivot(), Vector2f(0, 1));
    // Pivot (0, 1) is the top left corner, so a height of 40 puts the rect's lower edge at -40.
    ExpectRect(childClone->GetRect(), 0, -40, 30, 40);
}

TEST_F(RectTransformTest, CannotBeDestroyedAlone)
{
    RectTransform* rect = MakeRect("Panel", nullptr);
    LogCapture log;
    // Skipping the dependency check does not lift the ban: the call logs one error and leaves the
    // component in place.
    DestroyObject(rect, kDestroyObjectSkipDependencyCheck);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "Can't destroy RectTransform component of 'Panel'. If you want to destroy the game object, "
              "please call "
              "'Destroy' on the game object instead. Destroying the RectTransform component is not allowed.");
    EXPECT_EQ(rect->GetGameObject().GetTransformComponent(), rect);
}
