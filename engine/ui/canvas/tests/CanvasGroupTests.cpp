// The canvas group: the kept alpha and its announcement to the objects below, and the group alpha a
// canvas inherits through enabled groups, nested canvases and groups that ignore their parents.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/ui/canvas/Canvas.h"
#include "engine/ui/canvas/CanvasGroup.h"
#include "engine/ui/canvas/tests/CanvasTestSupport.h"

using UI::Canvas;
using UI::CanvasGroup;

namespace
{
class CanvasGroupTest : public canvas_test::RectObjectsTest
{
protected:
    CanvasGroup* AddGroup(GameObject& go, float alpha, bool ignoreParents = false)
    {
        auto* group = static_cast<CanvasGroup*>(AddComponent(go, CanvasGroup::kClassID));
        group->SetAlphaInternal(alpha);
        group->SetFlagsInternal(true, true, ignoreParents);
        return group;
    }
};
} // namespace

TEST_F(CanvasGroupTest, SetAlphaKeepsItInRangeAndAnnouncesEveryRealChange)
{
    GameObject* top = MakeObject("Group", nullptr);
    GameObject* below = MakeObject("Below", top);
    auto* listener = static_cast<canvas_test::GroupListener*>(AddComponent(*below, canvas_test::GroupListener::kClassID));
    CanvasGroup* group = AddGroup(*top, 1.0f);
    listener->calls = 0;

    struct Case
    {
        float set;
        float kept;
        int messages;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 0},                                      // the current value: nothing
        {2.0f, 1.0f, 1},                                      // kept at 1, still announced
        {0.25f, 0.25f, 1},
        {-3.0f, 0.0f, 1},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, 1}, // not a number: 0
        {1.5f, 1.0f, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.set);
        listener->calls = 0;
        group->SetAlpha(c.set);
        EXPECT_EQ(group->GetAlpha(), c.kept);
        EXPECT_EQ(listener->calls, c.messages);
    }

    // A group on an inactive game object announces nothing.
    top->SetActive(false);
    listener->calls = 0;
    group->SetAlpha(0.5f);
    EXPECT_EQ(group->GetAlpha(), 0.5f);
    EXPECT_EQ(listener->calls, 0);

    group->SetAlphaInternal(4.0f);
    group->CheckConsistency();
    EXPECT_EQ(group->GetAlpha(), 1.0f);

    // The hierarchy around an active group: its own re-parenting, a child added below it, and the group
    // being switched off and on are each announced to the objects below.
    top->SetActive(true);
    GameObject* other = MakeObject("Other", nullptr);
    const struct
    {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"re-parented", [&] { top->GetTransform()->SetParent(other->GetTransform()); }},
        {"a child added", [&] { MakeObject("Child", top); }},
        {"disabled", [&] { group->SetEnabled(false); }},
        {"enabled", [&] { group->SetEnabled(true); }},
    };
    for (const auto& c : changes)
    {
        listener->calls = 0;
        c.change();
        EXPECT_GE(listener->calls, 1) << c.name;
    }
    // Both objects are the fixture's roots again, each destroyed once after the test.
    top->GetTransform()->SetParent(nullptr);
}

TEST_F(CanvasGroupTest, InheritedAlphaMultipliesTheEnabledGroupsUpToTheParentCanvas)
{
    GameObject* above = MakeObject("Above", nullptr);
    GameObject* rootObject = MakeObject("Root", above);
    Canvas* root = static_cast<Canvas*>(AddComponent(*rootObject, Canvas::kClassID));
    CanvasGroup* upper = AddGroup(*above, 0.5f);
    CanvasGroup* own = AddGroup(*rootObject, 0.5f);
    EXPECT_FLOAT_EQ(root->GetInheritedGroupAlpha(), 0.25f);

    own->SetFlagsInternal(true, true, true);
    EXPECT_FLOAT_EQ(root->GetInheritedGroupAlpha(), 0.5f);
    own->SetFlagsInternal(true, true, false);

    // A disabled group is skipped although its game object is active.
    upper->SetEnabled(false);
    EXPECT_FLOAT_EQ(root->GetInheritedGroupAlpha(), 0.5f);
    upper->SetEnabled(true);

    // A nested canvas: the parent canvas's alpha times the groups between them.
    GameObject* between = MakeObject("Between", rootObject);
    GameObject* nestedObject = MakeObject("Nested", between);
    Canvas* nested = static_cast<Canvas*>(AddComponent(*nestedObject, Canvas::kClassID));
    ASSERT_EQ(nested->GetParentCanvas(), root);
    AddGroup(*between, 0.5f);
    EXPECT_FLOAT_EQ(nested->GetInheritedGroupAlpha(), 0.125f);
    AddGroup(*nestedObject, 0.5f, true);
    EXPECT_FLOAT_EQ(nested->GetInheritedGroupAlpha(), 0.5f);
}
