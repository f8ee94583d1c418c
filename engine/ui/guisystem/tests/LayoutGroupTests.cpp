// Layout groups on the engine: which children take part, the start offset of the child alignment,
// the horizontal and vertical groups' shares along and across their axis, read from the children's
// world corners after a layout rebuild, and when a group asks to be laid out again.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "engine/textures/screen/ScreenManager.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/ui/Canvas.h"
#include "engine/ui/canvas/Canvas.h"
#include "engine/ui/guisystem/events/UIComponent.h"
#include "engine/ui/guisystem/layout/CanvasScaler.h"
#include "engine/ui/guisystem/layout/GridLayoutGroup.h"
#include "engine/ui/guisystem/layout/LayoutElement.h"
#include "engine/ui/guisystem/layout/LayoutGroup.h"
#include "engine/ui/guisystem/layout/LayoutRebuildTask.h"
#include "engine/ui/guisystem/layout/SizeFitters.h"
#include "engine/ui/guisystem/tests/GuiSystemTestClasses.h"
#include "platform/runtime/ClassBuilder.h"

namespace guisystem_group_tests
{
namespace TE = TorvoEngine;
using guisystem::HorizontalLayoutGroup;
using guisystem::LayoutGroupBase;
using guisystem::LayoutRebuildTask;
using guisystem::VerticalLayoutGroup;
using TE::TextAnchor;

// Fixed sizes on both axes (a text or an image with a known size).
struct FixedSize : guisystem::UIComponent
{
    // These are plain fields that the getters hand back as they are, so writing one asks for no
    // layout pass. Tests fill them before the first pass.
    float minWidth, preferredWidth, flexibleWidth, minHeight, preferredHeight, flexibleHeight;
    void Ctor() { UIComponent::Ctor(); }
    // One empty function serves for both axes: the sizes are stored, so nothing has to be gathered
    // before the getters are read.
    void Compute() {}
    float MinW() { return minWidth; }
    float PrefW() { return preferredWidth; }
    float FlexW() { return flexibleWidth; }
    float MinH() { return minHeight; }
    float PrefH() { return preferredHeight; }
    float FlexH() { return flexibleHeight; }
    // The lowest number among the providers used here. A LayoutElement answers with priority 1 and
    // so wins over this one wherever it has a value set.
    int32_t Priority() { return 0; }
};

// Something that may take its object out of the layout.
struct Excluder : guisystem::UIComponent
{
    bool ignore;
    void Ctor() { UIComponent::Ctor(); }
    bool Ignore() { return ignore; }
};

// Gives its object a layout element of a taller height the first time its rect is resized (a component
// reacting to the group's placement).
struct GrowsWhenPlaced : guisystem::UIComponent
{
    // Set before the element is added, so a resize raised by the calls in Resized returns at once
    // instead of adding a second element.
    bool grown;
    void Ctor() { UIComponent::Ctor(); }
    void Resized()
    {
        if (grown)
            return;
        grown = true;
        auto* element = get_gameObject()->AddComponent<guisystem::LayoutElement>();
        // Only the heights are set. The widths of the new element stay unset, so the object's own
        // width remains in force while its height becomes 30.
        element->set_minHeight(30.0f);
        element->set_preferredHeight(30.0f);
    }
};

// Raises the min width of the layout element on its object's first child the first time its rect is
// resized (a component that answers its group's resize by changing what the group then places).
struct WidensFirstChildWhenResized : guisystem::UIComponent
{
    // Lets the change happen once. It is raised before set_minWidth, so a resize that follows from
    // the new width does not come back in here.
    bool widened;
    void Ctor() { UIComponent::Ctor(); }
    void Resized()
    {
        if (widened)
            return;
        widened = true;
        // Neither the child nor its layout element is checked for null. The object must already
        // have a first child carrying a LayoutElement when its rect is first resized, so this
        // component is added after the children.
        auto* first = rt::As<TE::RectTransform>(get_transform()->GetChild(0));
        first->get_gameObject()->GetComponent<guisystem::LayoutElement>()->set_minWidth(40.0f);
    }
};

// Ties the C++ test classes to the runtime. The strings given to method decide which interface
// member or callback a function answers, not the C++ names: Resized is reached only as
// OnRectTransformDimensionsChange.
void RegisterTestClasses()
{
    rt::Image* image = rt::ImageGetOrCreate("GuiSystemGroupTests.dll");
    // Virtual lets a method fill an interface slot or override a base class method, and final
    // closes it to further overriding.
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual | rt::MethodAttr::Final;
    using F = FixedSize;
    // The interface is what makes a group see this component as a source of sizes. Its nine
    // members are all bound here, with Compute bound twice.
    rt::ClassBuilder<F, guisystem::UIComponent>(image, "GuiSystemTests", "FixedSize")
        .implements<guisystem::ILayoutSizeProvider>()
        .TORVO_RT_FIELD(F, minWidth)
        .TORVO_RT_FIELD(F, preferredWidth)
        .TORVO_RT_FIELD(F, flexibleWidth)
        .TORVO_RT_FIELD(F, minHeight)
        .TORVO_RT_FIELD(F, preferredHeight)
        .TORVO_RT_FIELD(F, flexibleHeight)
        .constructor<&F::Ctor>()
        .method<&F::Compute>("ComputeHorizontalSizes", V)
        .method<&F::Compute>("ComputeVerticalSizes", V)
        .method<&F::MinW>("get_MinWidth", V)
        .method<&F::PrefW>("get_PreferredWidth", V)
        .method<&F::FlexW>("get_FlexibleWidth", V)
        .method<&F::MinH>("get_MinHeight", V)
        .method<&F::PrefH>("get_PreferredHeight", V)
        .method<&F::FlexH>("get_FlexibleHeight", V)
        .method<&F::Priority>("get_LayoutPriority", V);
    rt::ClassBuilder<Excluder, guisystem::UIComponent>(image, "GuiSystemTests", "Excluder")
        .implements<guisystem::ILayoutExcludable>()
        .TORVO_RT_FIELD(Excluder, ignore)
        .constructor<&Excluder::Ctor>()
        .method<&Excluder::Ignore>("get_IgnoreLayout", V);
    // No interface is named: this class and the one after it supply no sizes themselves and only
    // override the resize callback.
    rt::ClassBuilder<GrowsWhenPlaced, guisystem::UIComponent>(image, "GuiSystemTests", "GrowsWhenPlaced")
        .TORVO_RT_FIELD(GrowsWhenPlaced, grown)
        .constructor<&GrowsWhenPlaced::Ctor>()
        .method<&GrowsWhenPlaced::Resized>("OnRectTransformDimensionsChange", V);
    using W = WidensFirstChildWhenResized;
    rt::ClassBuilder<W, guisystem::UIComponent>(image, "GuiSystemTests", "WidensFirstChildWhenResized")
        .TORVO_RT_FIELD(W, widened)
        .constructor<&W::Ctor>()
        .method<&W::Resized>("OnRectTransformDimensionsChange", V);
    // Comes last because it works on the whole image, after each class above has been declared
    // with its fields and methods.
    rt::ImageSetupAll(image);
}

// A child's edge and length on one axis, measured from the group's left (axis 0) or top (axis 1)
// edge, from the world corners of both rects.
struct Span
{
    // On axis 1 the position grows downwards, so a child 30 below the group's top edge has
    // position 30, although world y grows upwards.
    float position, size;
};

// Shared fixture. Tests build a small tree with Make, MakeGroup and MakeLeaf, let the queued
// layout work happen with Run, then compare SpanOf with expected numbers through SpanIs. Each
// object made is remembered and destroyed at the end of the test.
class LayoutGroupTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // Destroys the newest first. A parent has to exist before its children are made, so going
        // backwards reaches children before their parents, and no entry still to be destroyed lies
        // under an object that is already gone.
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
            DestroyObject(*it);
    }
    // Creates an object with a rect transform, remembers it for TearDown and returns its scripting
    // object. The rect comes back through the out parameter; a null parent leaves the object at
    // the root.
    TE::GameObject* Make(TE::RectTransform* parent, TE::RectTransform** rect)
    {
        // The list ends at the null entry, so a new component name has to go in front of it.
        static const char* const kComponents[] = {"RectTransform", nullptr};
        ::GameObject* native = CreateGameObject("Element", kComponents);
        m_made.push_back(native);
        auto* go = reinterpret_cast<TE::GameObject*>(Scripting::GetOrCreateScriptingObject(native));
        *rect = rt::As<TE::RectTransform>(go->get_transform());
        // False keeps the local placement values instead of preserving the world pose, so a new
        // child starts from the same local rect under any parent.
        if (parent != nullptr)
            (*rect)->SetParent(parent, false);
        return go;
    }
    template <class G>
    G* MakeGroup(TE::RectTransform* parent, float width, float height, TE::RectTransform** rect)
    {
        // The rect gets its size before the group component exists. The size delta equals the
        // rect's size while the anchors coincide. Groups nested in another group are made with 0
        // by 0, since the outer group sizes them.
        TE::GameObject* go = Make(parent, rect);
        (*rect)->set_sizeDelta(TE::Vector2{width, height});
        return go->AddComponent<G>();
    }
    FixedSize* MakeLeaf(TE::RectTransform* parent, TE::RectTransform** rect, float min, float preferred,
                        float flexible)
    {
        // Both axes receive the same three numbers. A test that needs them to differ overwrites
        // single fields afterwards, before the first layout pass. The parent may be null, which
        // gives a root rect with its own content.
        FixedSize* f = Make(parent, rect)->AddComponent<FixedSize>();
        f->minWidth = f->minHeight = min;
        f->preferredWidth = f->preferredHeight = preferred;
        f->flexibleWidth = f->flexibleHeight = flexible;
        return f;
    }
    // Measures in world units, so the numbers match layout units only while no rect in the tree is
    // scaled or rotated. The first rect need not be a group or the direct parent; it is just the
    // frame of reference.
    static Span SpanOf(TE::RectTransform* group, TE::RectTransform* child, int axis)
    {
        rt::Array<TE::Vector3>* g = rt::NewArray<TE::Vector3>(4);
        rt::Array<TE::Vector3>* c = rt::NewArray<TE::Vector3>(4);
        group->FillWorldCorners(g);
        child->FillWorldCorners(c);
        // Corners: bottom-left, top-left, top-right, bottom-right.
        if (axis == 0)
            return Span{(*c)[0].x - (*g)[0].x, (*c)[2].x - (*c)[0].x};
        // Reached for any axis other than 0. The subtraction runs from group to child because
        // world y points up: a group top at 50 and a child top at 20 give position 30. The size is
        // top minus bottom.
        return Span{(*g)[1].y - (*c)[1].y, (*c)[1].y - (*c)[0].y};
    }
    // Raises the event before canvases render, on which queued layout rebuilds are carried out. If
    // nothing was queued, nothing moves, and the tests for dirty marking rely on that.
    static void Run() { TE::Canvas::SendWillRenderCanvases(); }
    rt::Frame m_frame;
    std::vector<::GameObject*> m_made;
};

// Returns a result object rather than a bool so that a failure prints both spans. The tolerance is
// 0.001 on each value. A NaN makes the comparison false and therefore counts as a failure.
testing::AssertionResult SpanIs(Span s, float position, float size)
{
    if (std::fabs(s.position - position) <= 1e-3f && std::fabs(s.size - size) <= 1e-3f)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "span " << s.size << " at " << s.position << ", expected " << size << " at " << position;
}

// The row's minimum is 50 + 50 + 10 spacing = 110 and its preferred width is 210. Each case picks
// a width on a different side of these totals, so a different rule shares out the room.
TEST_F(LayoutGroupTest, AHorizontalRowSharesItsWidthByMinPreferredAndFlexibleSizes)
{
    struct Row
    {
        float width;
        bool forceExpand;
        Span a, b;
    };
    // At 300 there are 90 units beyond 210. Without force-expand b takes them all: 100 + 90 = 190,
    // starting at 110. With it each child gets 45, giving 145. At 160 the fraction is (160 - 110)
    // / (210 - 110) = 0.5, so each is 50 + 0.5 * 50 = 75.
    const Row rows[] = {
        {300.0f,
         false,
         {0.0f, 100.0f},
         {110.0f, 190.0f}}, // beyond preferred: the flexible child takes the rest
        {300.0f, true, {0.0f, 145.0f}, {155.0f, 145.0f}}, // both count as flexible 1
        {160.0f, false, {0.0f, 75.0f}, {85.0f, 75.0f}},   // halfway from min to preferred
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "width " << row.width << " force-expand " << row.forceExpand);
        TE::RectTransform *group, *a, *b;
        // Each case builds a fresh root group, so no state carries over. The groups of earlier
        // cases stay alive until TearDown but do not share a parent with this one.
        auto* g = MakeGroup<HorizontalLayoutGroup>(nullptr, row.width, 50.0f, &group);
        g->set_spacing(10.0f);
        g->set_childForceExpandWidth(row.forceExpand);
        MakeLeaf(group, &a, 50.0f, 100.0f, 0.0f);
        MakeLeaf(group, &b, 50.0f, 100.0f, 1.0f);
        Run();
        EXPECT_FLOAT_EQ(g->get_MinWidth(), 110.0f);
        EXPECT_FLOAT_EQ(g->get_PreferredWidth(), 210.0f);
        // Force-expand counts a child as at least flexible 1: a rises from 0 to 1, b stays at 1,
        // and the sum is 2.
        EXPECT_FLOAT_EQ(g->get_FlexibleWidth(), row.forceExpand ? 2.0f : 1.0f);
        EXPECT_TRUE(SpanIs(SpanOf(group, a, 0), row.a.position, row.a.size));
        EXPECT_TRUE(SpanIs(SpanOf(group, b, 0), row.b.position, row.b.size));
    }
}

// The inner height is 100 - 5 - 5 = 90. With force-expand the child fills it from 5. Without, it
// keeps its preferred 40, the surplus is 50, and the middle alignment puts half above: 5 + 25 =
// 30.
TEST_F(LayoutGroupTest, AcrossTheAxisAChildIsSizedAndAlignedWithinThePadding)
{
    for (const bool expand : {false, true})
    {
        SCOPED_TRACE(testing::Message() << "force-expand height " << expand);
        TE::RectTransform *group, *child;
        auto* g = MakeGroup<HorizontalLayoutGroup>(nullptr, 200.0f, 100.0f, &group);
        g->get_padding()->set_top(5);
        g->get_padding()->set_bottom(5);
        g->set_childAlignment(TextAnchor::MiddleLeft);
        g->set_childForceExpandHeight(expand);
        MakeLeaf(group, &child, 20.0f, 40.0f, 0.0f);
        Run();
        if (expand)
            EXPECT_TRUE(SpanIs(SpanOf(group, child, 1), 5.0f, 90.0f));
        else
            EXPECT_TRUE(SpanIs(SpanOf(group, child, 1), 30.0f, 40.0f));
    }
}

// StartOffset is called directly, with no layout pass, and answers from the rect, padding and
// alignment of the moment. Its arguments are the axis and the length the content needs.
TEST_F(LayoutGroupTest, TheStartOffsetPlacesSurplusByTheChildAlignment)
{
    TE::RectTransform* group;
    auto* g = MakeGroup<HorizontalLayoutGroup>(nullptr, 200.0f, 100.0f, &group);
    g->get_padding()->set_left(10);
    g->get_padding()->set_right(30);
    g->set_childAlignment(TextAnchor::MiddleCenter);
    // The room is 200 - 10 - 30 = 160 and the surplus 60. Centred, half of it goes before the
    // content: 10 + 30 = 40.
    EXPECT_FLOAT_EQ(g->StartOffset(0, 100.0f), 40.0f);
    g->set_childAlignment(TextAnchor::LowerRight);
    EXPECT_FLOAT_EQ(g->StartOffset(1, 20.0f), 80.0f) << "lower alignments put all the surplus above";
    // The surplus is 160 - 300 = -140. A right alignment puts all of it in front, even when
    // negative: 10 - 140 = -130, so the content still ends at the right padding.
    EXPECT_FLOAT_EQ(g->StartOffset(0, 300.0f), -130.0f) << "too little room starts before the padding";
    g->set_childAlignment(TextAnchor::UpperLeft);
    // A left alignment takes no share of the surplus, so content that is too long starts at the
    // padding and runs over the far side.
    EXPECT_FLOAT_EQ(g->StartOffset(0, 300.0f), 10.0f);
}

TEST_F(LayoutGroupTest, AnAlignedRowWithoutFlexibleChildrenEndsAtTheRightPadding)
{
    TE::RectTransform *group, *a, *b;
    auto* g = MakeGroup<HorizontalLayoutGroup>(nullptr, 300.0f, 50.0f, &group);
    // With force-expand on, the children would absorb the surplus and the alignment would have
    // nothing left to place.
    g->set_childForceExpandWidth(false);
    g->set_childAlignment(TextAnchor::UpperRight);
    g->get_padding()->set_right(20);
    MakeLeaf(group, &a, 10.0f, 50.0f, 0.0f);
    MakeLeaf(group, &b, 10.0f, 50.0f, 0.0f);
    Run();
    // The room is 300 - 20 = 280 and the children need 100, so the row starts at 180. The second
    // child ends at 230 + 50 = 280, exactly at the padding.
    EXPECT_TRUE(SpanIs(SpanOf(group, a, 0), 180.0f, 50.0f));
    EXPECT_TRUE(SpanIs(SpanOf(group, b, 0), 230.0f, 50.0f));
}

TEST_F(LayoutGroupTest, OnlyActiveRectChildrenThatNoExcluderLetsGoTakePart)
{
    TE::RectTransform *group, *kept, *ignored, *broughtBack, *disabledIgnore, *inactive;
    auto* g = MakeGroup<VerticalLayoutGroup>(nullptr, 100.0f, 100.0f, &group);
    MakeLeaf(group, &kept, 10.0f, 10.0f, 0.0f);
    MakeLeaf(group, &ignored, 10.0f, 10.0f, 0.0f);
    ignored->get_gameObject()->AddComponent<Excluder>()->ignore = true;
    MakeLeaf(group, &broughtBack, 10.0f, 10.0f, 0.0f);
    broughtBack->get_gameObject()->AddComponent<Excluder>()->ignore = true;
    // Two excluders on one object: a single one that does not ask to be ignored is enough to keep
    // the object in the layout.
    broughtBack->get_gameObject()->AddComponent<Excluder>()->ignore = false;
    MakeLeaf(group, &disabledIgnore, 10.0f, 10.0f, 0.0f);
    Excluder* off = disabledIgnore->get_gameObject()->AddComponent<Excluder>();
    off->ignore = true;
    // Disabling the component does not bring its object back. The object is missing from the two
    // children expected below, so an excluder's answer counts whether it is enabled or not.
    off->set_enabled(false);
    MakeLeaf(group, &inactive, 10.0f, 10.0f, 0.0f);
    inactive->get_gameObject()->SetActive(false);
    Run();
    rt::List<TE::RectTransform*>* children = g->get_rectChildren();
    // An assert rather than an expect: the items are read by index next, so a shorter list must
    // end the test here.
    ASSERT_EQ(children->get_Count(), 2);
    EXPECT_EQ(children->get_Item(0), kept);
    EXPECT_EQ(children->get_Item(1), broughtBack);
    // Two children of 10 with no spacing. A total of 30 or more would mean that an excluded or
    // inactive child was still being counted.
    EXPECT_FLOAT_EQ(g->get_PreferredHeight(), 20.0f);
}

// Sizes rise from the leaves: rowA becomes 20 + 30 = 50 wide and max(20, 30) = 30 high. Placement
// then goes down from the outer group, which puts rowB at 30 + 4 spacing = 34.
TEST_F(LayoutGroupTest, NestedGroupsAreSizedBottomUpAndPlacedTopDown)
{
    TE::RectTransform *outer, *rowA, *rowB, *a0, *a1, *b0;
    auto* v = MakeGroup<VerticalLayoutGroup>(nullptr, 300.0f, 200.0f, &outer);
    // Force-expand is off on all three groups. Otherwise the spare room of the 300 by 200 outer
    // rect would stretch the rows and hide the sizes they report.
    v->set_childForceExpandWidth(false);
    v->set_childForceExpandHeight(false);
    v->set_spacing(4.0f);
    for (TE::RectTransform** row : {&rowA, &rowB})
    {
        auto* h = MakeGroup<HorizontalLayoutGroup>(outer, 0.0f, 0.0f, row);
        h->set_childForceExpandWidth(false);
        h->set_childForceExpandHeight(false);
    }
    MakeLeaf(rowA, &a0, 20.0f, 20.0f, 0.0f);
    MakeLeaf(rowA, &a1, 30.0f, 30.0f, 0.0f);
    MakeLeaf(rowB, &b0, 10.0f, 10.0f, 0.0f);
    // Being a root depends on whether the parent carries a group, so it can be asked before any
    // layout pass. The row's answer is false because it sits directly under the outer group.
    EXPECT_TRUE(v->get_IsRootGroup());
    EXPECT_FALSE(rowA->get_gameObject()->GetComponent<HorizontalLayoutGroup>()->get_IsRootGroup());
    Run();
    EXPECT_TRUE(SpanIs(SpanOf(outer, rowA, 1), 0.0f, 30.0f)) << "a row is as tall as its tallest child";
    EXPECT_TRUE(SpanIs(SpanOf(outer, rowB, 1), 34.0f, 10.0f));
    EXPECT_TRUE(SpanIs(SpanOf(outer, rowA, 0), 0.0f, 50.0f)) << "a row is as wide as its children";
    EXPECT_TRUE(SpanIs(SpanOf(rowA, a1, 0), 20.0f, 30.0f));
    EXPECT_TRUE(SpanIs(SpanOf(rowB, b0, 1), 0.0f, 10.0f));
}

TEST_F(LayoutGroupTest, ASetterMarksTheLayoutDirtyOnlyWhenTheValueChanges)
{
    TE::RectTransform *group, *child;
    auto* g = MakeGroup<HorizontalLayoutGroup>(nullptr, 100.0f, 100.0f, &group);
    g->set_childForceExpandWidth(false);
    MakeLeaf(group, &child, 10.0f, 10.0f, 0.0f);
    Run();
    // The reference taken after a clean pass: position 0 and size 10. Later checks compare with it
    // to see whether the group has put the child back.
    const Span before = SpanOf(group, child, 0);
    // Moving the child by hand shows whether the group lays it out again.
    auto moveAway = [&] { child->set_anchoredPosition(TE::Vector2{500.0f, 0.0f}); };
    moveAway();
    // Hands back the very record the group already holds, followed by the spacing it already has.
    // Neither call may queue a rebuild.
    g->set_padding(g->get_padding());
    g->set_spacing(0.0f);
    Run();
    // The group is only 100 wide, so a child beyond 100 cannot have been placed by it and must
    // still be where moveAway left it.
    EXPECT_GT(SpanOf(group, child, 0).position, 100.0f)
        << "the same record and the same spacing change nothing";
    // Records are compared by identity, not by their contents: a new one with the same padding
    // still queues a rebuild.
    g->set_padding(rt::NewObject<TE::RectOffset>());
    Run();
    EXPECT_TRUE(SpanIs(SpanOf(group, child, 0), before.position, before.size))
        << "an equal but other record marks dirty";
    moveAway();
    g->set_childAlignment(TextAnchor::UpperCenter);
    Run();
    // The new alignment both queues the rebuild and shows in its result: (100 - 10) / 2 = 45.
    EXPECT_TRUE(SpanIs(SpanOf(group, child, 0), 45.0f, 10.0f));
}

TEST_F(LayoutGroupTest, TotalsExistForTwoAxesOnly)
{
    TE::RectTransform* group;
    auto* g = MakeGroup<HorizontalLayoutGroup>(nullptr, 100.0f, 100.0f, &group);
    // The order is minimum, preferred, flexible, then the axis. Axis 1 is the vertical one, so the
    // preferred 2 comes back from get_PreferredHeight.
    g->SetAxisTotals(1.0f, 2.0f, 3.0f, 1);
    EXPECT_FLOAT_EQ(g->TotalMinSize(1), 1.0f);
    EXPECT_FLOAT_EQ(g->get_PreferredHeight(), 2.0f);
    EXPECT_FLOAT_EQ(g->TotalFlexibleSize(1), 3.0f);
    // Any axis past 1 has to raise a managed exception instead of reading beyond the stored
    // totals.
    EXPECT_THROW(g->TotalMinSize(2), rt::ManagedException);
}
} // namespace guisystem_group_tests

namespace guisystem_group_tests
{
using guisystem::LayoutElement;

TEST_F(LayoutGroupTest, ALayoutElementOverridesTheSizesOfItsObjectWhereItIsSet)
{
    TE::RectTransform *group, *text, *other;
    auto* g = MakeGroup<HorizontalLayoutGroup>(nullptr, 400.0f, 50.0f, &group);
    g->set_childForceExpandWidth(false);
    MakeLeaf(group, &text, 80.0f, 80.0f, 0.0f);
    MakeLeaf(group, &other, 20.0f, 20.0f, 0.0f);
    // The element starts with its sizes unset, so each question falls through to the FixedSize on
    // the same object.
    auto* element = text->get_gameObject()->AddComponent<LayoutElement>();
    Run();
    EXPECT_TRUE(SpanIs(SpanOf(group, text, 0), 0.0f, 80.0f)) << "a new element changes nothing";
    element->set_minWidth(50.0f);
    element->set_preferredWidth(50.0f);
    Run();
    EXPECT_FLOAT_EQ(guisystem::LayoutSizeQuery::MinWidthOf(text), 50.0f) << "priority 1 beats the text's 80";
    EXPECT_TRUE(SpanIs(SpanOf(group, text, 0), 0.0f, 50.0f));
    EXPECT_TRUE(SpanIs(SpanOf(group, other, 0), 50.0f, 20.0f));
    element->set_minWidth(-1.0f);
    element->set_preferredWidth(-1.0f);
    Run();
    // Both widths must be withdrawn for the old size to return: a preferred width still at 50
    // would go on winning over the 80.
    EXPECT_TRUE(SpanIs(SpanOf(group, text, 0), 0.0f, 80.0f)) << "-1 leaves the text's size in force";

    element->set_ignoreLayout(true);
    Run();
    EXPECT_TRUE(SpanIs(SpanOf(group, other, 0), 0.0f, 20.0f)) << "the others close up";
    // The group no longer touches the excluded object, so it stays at 0 to 80 and the other child,
    // now at 0 to 20, lies over it.
    EXPECT_TRUE(SpanIs(SpanOf(group, text, 0), 0.0f, 80.0f)) << "the excluded object keeps its place";

    // Disabled: stored without a rebuild, and its sizes are no longer consulted.
    element->set_ignoreLayout(false);
    element->set_enabled(false);
    // Carries out whatever the two calls above queued. Without this pass the later one could still
    // have work to do and would move the child for the wrong reason.
    Run();
    other->set_anchoredPosition(TE::Vector2{500.0f, 0.0f});
    element->set_preferredWidth(10.0f);
    Run();
    EXPECT_GT(SpanOf(group, other, 0).position, 100.0f) << "a disabled element queues nothing";
}

// A group looks its children's size providers up once a rebuild; a provider added while the rebuild runs
// (here by the horizontal placement) takes part in the passes after it.
TEST_F(LayoutGroupTest, AnElementAddedDuringTheHorizontalPlacementSizesTheVerticalPass)
{
    TE::RectTransform *group, *leaf, *grower;
    auto* g = MakeGroup<HorizontalLayoutGroup>(nullptr, 200.0f, 100.0f, &group);
    g->set_childForceExpandWidth(false);
    g->set_childForceExpandHeight(false);
    MakeLeaf(group, &leaf, 10.0f, 10.0f, 0.0f);
    // The new rect is wider than 10, so the horizontal placement resizes it and fires Resized.
    // That happens before the vertical sizes are gathered, which is why the added 30 is seen in
    // the same rebuild.
    MakeLeaf(group, &grower, 10.0f, 10.0f, 0.0f)->get_gameObject()->AddComponent<GrowsWhenPlaced>();
    // Rebuilds this tree at once instead of going through the queue, so the checks see the result
    // of this one rebuild and not of a later one that the new element may have queued.
    LayoutRebuildTask::RebuildLayoutNow(group);
    EXPECT_TRUE(SpanIs(SpanOf(group, leaf, 1), 0.0f, 10.0f));
    EXPECT_TRUE(SpanIs(SpanOf(group, grower, 1), 0.0f, 30.0f)) << "the element added when placed";
    EXPECT_TRUE(SpanIs(SpanOf(group, grower, 0), 10.0f, 10.0f));
}

// The row's sizes are summed before its parent places it; the parent's placement makes a component raise a
// child's min width: the row places that child by the new answer.
TEST_F(LayoutGroupTest, AnAnswerChangedBetweenTheTotalsAndThePlacementIsReadAgain)
{
    TE::RectTransform *outer, *row, *first, *second;
    MakeGroup<VerticalLayoutGroup>(nullptr, 300.0f, 100.0f, &outer);
    auto* h = MakeGroup<HorizontalLayoutGroup>(outer, 0.0f, 0.0f, &row);
    h->set_childForceExpandWidth(false);
    auto* element = Make(row, &first)->AddComponent<guisystem::LayoutElement>();
    element->set_minWidth(10.0f);
    element->set_preferredWidth(10.0f);
    MakeLeaf(row, &second, 10.0f, 10.0f, 0.0f);
    // Added last because its callback reaches for the first child and that child's layout element,
    // both of which now exist.
    h->get_gameObject()->AddComponent<WidensFirstChildWhenResized>();
    LayoutRebuildTask::RebuildLayoutNow(outer);
    EXPECT_TRUE(SpanIs(SpanOf(row, first, 0), 0.0f, 40.0f));
    EXPECT_TRUE(SpanIs(SpanOf(row, second, 0), 40.0f, 10.0f));
}

TEST_F(LayoutGroupTest, ALayoutElementMarksDirtyOnlyOnAChange)
{
    TE::RectTransform *group, *child;
    auto* g = MakeGroup<HorizontalLayoutGroup>(nullptr, 400.0f, 50.0f, &group);
    g->set_childForceExpandWidth(false);
    MakeLeaf(group, &child, 10.0f, 10.0f, 0.0f);
    auto* element = child->get_gameObject()->AddComponent<LayoutElement>();
    // A NaN is unequal to itself, so a setter comparing with a plain inequality would take each
    // repeat as a change. This first NaN is a real change, and the pass below clears it before the
    // test proper begins.
    element->set_flexibleHeight(std::nanf(""));
    Run();
    child->set_anchoredPosition(TE::Vector2{500.0f, 0.0f});
    // A value of -1 is what an unset size already holds, so writing it is no change either.
    element->set_minHeight(-1.0f);
    element->set_flexibleHeight(std::nanf(""));
    Run();
    EXPECT_GT(SpanOf(group, child, 0).position, 100.0f) << "the same values (NaN twice) change nothing";
    element->set_minWidth(30.0f);
    Run();
    // The minimum of 30 comes from the element and the preferred 10 from the leaf. The larger one
    // decides, and the child returns to the row's start 30 wide.
    EXPECT_TRUE(SpanIs(SpanOf(group, child, 0), 0.0f, 30.0f));
}
} // namespace guisystem_group_tests

namespace guisystem_group_tests
{
using guisystem::GridAxis;
using guisystem::GridCorner;
using guisystem::GridCountRule;
using guisystem::GridLayoutGroup;

// Adds a grid whose children are bare rects. They report no sizes, so places and totals come from
// the grid's cell settings and the number of children alone.
class GridLayoutTest : public LayoutGroupTest
{
protected:
    // A grid of cells 100 x 100 without spacing or padding, with n children.
    GridLayoutGroup* MakeGrid(float width, float height, int32_t n)
    {
        // A second call in one test replaces m_grid and m_cells, so CellOf then speaks of the new
        // grid. The earlier one lives on until TearDown.
        GridLayoutGroup* g = MakeGroup<GridLayoutGroup>(nullptr, width, height, &m_grid);
        m_cells.clear();
        for (int32_t i = 0; i < n; ++i)
        {
            TE::RectTransform* cell;
            Make(m_grid, &cell);
            m_cells.push_back(cell);
        }
        return g;
    }
    // Column and row of child i, from its place in the grid's rect.
    std::pair<int, int> CellOf(int32_t i)
    {
        const Span x = SpanOf(m_grid, m_cells[i], 0);
        const Span y = SpanOf(m_grid, m_cells[i], 1);
        EXPECT_FLOAT_EQ(x.size, 100.0f);
        EXPECT_FLOAT_EQ(y.size, 100.0f);
        // A position of 200 gives column 2. Rounding absorbs float noise but would also hide a
        // half-cell offset, so this fits only blocks that start on a multiple of 100; tests with a
        // centred block read SpanOf directly.
        return {static_cast<int>(std::lround(x.position / 100.0f)),
                static_cast<int>(std::lround(y.position / 100.0f))};
    }
    TE::RectTransform* m_grid = nullptr;
    std::vector<TE::RectTransform*> m_cells;
};

using Cell = std::pair<int, int>;

TEST_F(GridLayoutTest, FreeColumnsAreTheCellsThatFitTheWidth)
{
    struct Row
    {
        float width;
        int32_t n;
        int columns;
        float height;
    };
    // At width 250 two cells of 100 fit, so 5 children need 3 rows, or 300. At 300 three fit and 2
    // rows do. Four children in two columns fill 2 rows exactly, with no empty extra row.
    const Row rows[] = {{250.0f, 5, 2, 300.0f}, {300.0f, 5, 3, 200.0f}, {250.0f, 4, 2, 200.0f}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "width " << row.width << ", " << row.n << " children");
        GridLayoutGroup* g = MakeGrid(row.width, 1000.0f, row.n);
        Run();
        EXPECT_FLOAT_EQ(g->get_PreferredHeight(), row.height);
        // Children run along the row first, so the index equal to the column count is the first
        // one to wrap, and the one before it closes row 0.
        EXPECT_EQ(CellOf(row.columns), (Cell{0, 1})) << "the first child of the second row";
        EXPECT_EQ(CellOf(row.columns - 1), (Cell{row.columns - 1, 0}));
    }
    GridLayoutGroup* g = MakeGrid(1000.0f, 1000.0f, 10);
    Run();
    // The preferred width comes from the child count, not from the rect, which would hold ten
    // cells: the root of 10 is about 3.16, rounded up to 4 columns of 100.
    EXPECT_FLOAT_EQ(g->get_PreferredWidth(), 400.0f) << "ceil of the square root of 10 columns";
    EXPECT_FLOAT_EQ(g->get_MinWidth(), 100.0f);
}

// Five children in two fixed columns need three rows: the row count is a floating-point ceiling.
TEST_F(GridLayoutTest, FiveChildrenInTwoFixedColumnsTakeThreeRows)
{
    GridLayoutGroup* g = MakeGrid(500.0f, 500.0f, 5);
    g->set_CountRule(GridCountRule::FixedColumns);
    g->set_FixedCount(2);
    Run();
    EXPECT_FLOAT_EQ(g->get_PreferredWidth(), 200.0f);
    EXPECT_FLOAT_EQ(g->get_PreferredHeight(), 300.0f);
    // 5 / 2 = 2.5 rounds up to 3 rows. Integer division would give 2 and leave no row for child 4,
    // which belongs in column 0 of row 2.
    EXPECT_EQ(CellOf(4), (Cell{0, 2}));
    g->set_OriginCorner(GridCorner::TopRight);
    Run();
    // The mirroring happens within the two columns of the block, not across the 500 wide rect:
    // column 0 becomes 1.
    EXPECT_EQ(CellOf(4), (Cell{1, 2})) << "a right-side corner puts the last child at the right";
    EXPECT_EQ(GridLayoutGroup::LinesFor(4, 2), 2) << "a whole quotient stays whole";
    EXPECT_EQ(GridLayoutGroup::LinesFor(5, 0), 5) << "a stored count of 0 counts as 1";
    // The setter raises 0 to 1, while LinesFor guards its divisor on its own. The second guard
    // matters for counts that did not pass through the setter.
    g->set_FixedCount(0);
    EXPECT_EQ(g->get_FixedCount(), 1);
}

TEST_F(GridLayoutTest, AVerticalPrimaryAxisFillsColumnsAndTheCornerMirrors)
{
    GridLayoutGroup* g = MakeGrid(1000.0f, 1000.0f, 7);
    g->set_PrimaryAxis(GridAxis::Vertical);
    g->set_CountRule(GridCountRule::FixedRows);
    g->set_FixedCount(3);
    Run();
    // With three fixed rows child i sits in column i / 3 and row i % 3. Child 6 therefore opens a
    // third column, which makes the preferred width 300.
    EXPECT_EQ(CellOf(0), (Cell{0, 0}));
    EXPECT_EQ(CellOf(2), (Cell{0, 2}));
    EXPECT_EQ(CellOf(3), (Cell{1, 0}));
    EXPECT_EQ(CellOf(6), (Cell{2, 0}));
    EXPECT_FLOAT_EQ(g->get_PreferredWidth(), 300.0f);

    g = MakeGrid(300.0f, 200.0f, 5);
    g->set_OriginCorner(GridCorner::BottomRight);
    Run();
    // Three columns and two rows fit the 300 by 200 rect. Child 0 starts at column 2 of row 1, and
    // the rest run left from there.
    EXPECT_EQ(CellOf(0), (Cell{2, 1})) << "child 0 in the bottom-right cell";
    EXPECT_EQ(CellOf(1), (Cell{1, 1})) << "child 1 to its left";
}

// Fewer children than the cells that fit: the block shrinks to the children and the child alignment
// places it inside the padding.
TEST_F(GridLayoutTest, AShortBlockIsPlacedByTheChildAlignment)
{
    GridLayoutGroup* g = MakeGrid(500.0f, 500.0f, 2);
    g->set_childAlignment(TextAnchor::MiddleCenter);
    Run();
    // Five cells would fit, but only two are used, so the block is 200 wide and 100 high. The
    // vertical offset is (500 - 100) / 2 = 200.
    EXPECT_FLOAT_EQ(SpanOf(m_grid, m_cells[0], 0).position, 150.0f) << "(500 - 2 cells) / 2";
    EXPECT_FLOAT_EQ(SpanOf(m_grid, m_cells[1], 0).position, 250.0f);
    EXPECT_FLOAT_EQ(SpanOf(m_grid, m_cells[0], 1).position, 200.0f) << "one row, centred";
    // Alignment and corner act separately. The alignment puts the block at 300 to 500 across and
    // 400 to 500 down; the corner then decides that child 0 takes its right cell.
    g->set_childAlignment(TextAnchor::LowerRight);
    g->set_OriginCorner(GridCorner::BottomRight);
    Run();
    EXPECT_FLOAT_EQ(SpanOf(m_grid, m_cells[0], 0).position, 400.0f) << "child 0 in the right cell";
    EXPECT_FLOAT_EQ(SpanOf(m_grid, m_cells[1], 0).position, 300.0f);
    EXPECT_FLOAT_EQ(SpanOf(m_grid, m_cells[1], 1).position, 400.0f);
}

// Stored values from bundles: no cell, negative gaps and NaN sizes still give finite rects.
TEST_F(GridLayoutTest, DegenerateCellsGiveFiniteRects)
{
    const TE::Vector2 cells[] = {{0.0f, 0.0f}, {-50.0f, -50.0f}, {std::nanf(""), 100.0f}};
    for (const TE::Vector2 cell : cells)
    {
        SCOPED_TRACE(testing::Message() << "cell " << cell.x << " x " << cell.y);
        GridLayoutGroup* g = MakeGrid(300.0f, 300.0f, 3);
        g->set_CellSize(cell);
        // With the zero cell this gap makes a step of -10 from cell to cell, so a plain division
        // of the width by the step would give a meaningless count.
        g->set_CellSpacing(TE::Vector2{-10.0f, 0.0f});
        Run();
        EXPECT_TRUE(std::isfinite(g->get_PreferredWidth()));
        EXPECT_TRUE(std::isfinite(g->get_PreferredHeight()));
        for (TE::RectTransform* c : m_cells)
        {
            const Span x = SpanOf(m_grid, c, 0);
            // No particular place is expected, only finite numbers: a NaN or infinity written into
            // a rect would spread to everything measured from it.
            EXPECT_TRUE(std::isfinite(x.position) && std::isfinite(x.size));
        }
    }
    // A cell of 5 with a gap of -5 gives a step of 0. Instead of dividing by it, the function
    // answers with the largest int; a NaN cell is treated alike.
    EXPECT_EQ(GridLayoutGroup::CellsThatFit(300.0f, 0.0f, 5.0f, -5.0f), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(GridLayoutGroup::CellsThatFit(300.0f, 0.0f, std::nanf(""), 0.0f),
              std::numeric_limits<int32_t>::max());
    // When the room itself is NaN the answer falls to a single cell, so the grid still has a
    // column to work with.
    EXPECT_EQ(GridLayoutGroup::CellsThatFit(std::nanf(""), 0.0f, 100.0f, 0.0f), 1);
}
} // namespace guisystem_group_tests

namespace guisystem_group_tests
{
using guisystem::AspectFitMode;
using guisystem::AspectRatioFitter;
using guisystem::ContentSizeFitter;
using guisystem::SizeFitMode;

TEST_F(LayoutGroupTest, AnAspectFitterDerivesOneSideOrFitsOrCoversTheParent)
{
    TE::RectTransform *parent, *rect;
    Make(nullptr, &parent)->get_transform();
    parent->set_sizeDelta(TE::Vector2{400.0f, 200.0f});
    auto* fitter = Make(parent, &rect)->AddComponent<AspectRatioFitter>();
    rect->set_sizeDelta(TE::Vector2{300.0f, 10.0f});
    // Both anchors at the centre make the size delta equal to the rect's size, so the width is 300
    // whatever the parent measures.
    rect->set_anchorMin(TE::Vector2{0.5f, 0.5f});
    rect->set_anchorMax(TE::Vector2{0.5f, 0.5f});
    fitter->set_aspectRatio(2.0f);
    fitter->set_aspectMode(AspectFitMode::HeightFromWidth);
    // The ratio is width over height: 300 / 2 = 150 replaces the height of 10.
    EXPECT_FLOAT_EQ(rect->get_rect().height, 150.0f) << "at once, without a layout pass";

    struct Row
    {
        AspectFitMode mode;
        float width, height, deltaX, deltaY;
    };
    // The parent is 400 by 200 and the ratio 1, so the largest square inside is 200 and the
    // smallest one covering it is 400. The anchors span the parent, so the size delta is the
    // difference: 200 - 400 = -200 across when fitting, 400 - 200 = 200 down when covering.
    const Row rows[] = {{AspectFitMode::FitInParent, 200.0f, 200.0f, -200.0f, 0.0f},
                        {AspectFitMode::CoverParent, 400.0f, 400.0f, 0.0f, 200.0f}};
    fitter->set_aspectRatio(1.0f);
    for (const Row& row : rows)
    {
        fitter->set_aspectMode(row.mode);
        EXPECT_FLOAT_EQ(rect->get_rect().width, row.width);
        EXPECT_FLOAT_EQ(rect->get_rect().height, row.height);
        EXPECT_FLOAT_EQ(rect->get_sizeDelta().x, row.deltaX);
        EXPECT_FLOAT_EQ(rect->get_sizeDelta().y, row.deltaY);
    }

    // A stored ratio of 0 or NaN leaves the rect as it is.
    for (const float ratio : {0.0f, -1.0f, std::nanf("")})
    {
        // In the first round the ratio is still 1, so the height is 400 / 1 = 400. The unusable
        // ratios that follow must leave it there.
        fitter->set_aspectMode(AspectFitMode::HeightFromWidth);
        fitter->set_aspectRatio(ratio);
        EXPECT_FLOAT_EQ(rect->get_rect().height, 400.0f) << ratio;
    }
    fitter->set_aspectRatio(4.0f);
    EXPECT_FLOAT_EQ(rect->get_rect().height, 100.0f);
    fitter->set_enabled(false);
    parent->set_sizeDelta(TE::Vector2{800.0f, 200.0f});
    // The anchors still span the parent, so the width follows it to 800 without the fitter. An
    // enabled fitter with ratio 4 would have made the height 200.
    EXPECT_FLOAT_EQ(rect->get_rect().width, 800.0f);
    EXPECT_FLOAT_EQ(rect->get_rect().height, 100.0f) << "a disabled fitter keeps the last size";

    // Without a rect transform parent the parent's size is (0, 0): fitting in it gives a zero size delta.
    TE::RectTransform* root;
    auto* rootFitter = Make(nullptr, &root)->AddComponent<AspectRatioFitter>();
    root->set_sizeDelta(TE::Vector2{120.0f, 60.0f});
    rootFitter->set_aspectMode(AspectFitMode::FitInParent);
    EXPECT_FLOAT_EQ(root->get_sizeDelta().x, 0.0f);
    EXPECT_FLOAT_EQ(root->get_sizeDelta().y, 0.0f);
    // The anchors are stretched even though there is no parent to stretch over; only the size
    // collapses to zero.
    EXPECT_FLOAT_EQ(root->get_anchorMax().x, 1.0f);
}

TEST_F(LayoutGroupTest, AContentFitterTakesTheSizeItsContentReportsInTheLayoutPass)
{
    TE::RectTransform* rect;
    FixedSize* content = MakeLeaf(nullptr, &rect, 30.0f, 120.0f, 0.0f);
    content->preferredHeight = 150.0f;
    auto* fitter = rect->get_gameObject()->AddComponent<ContentSizeFitter>();
    fitter->set_verticalFit(SizeFitMode::Preferred);
    fitter->set_horizontalFit(SizeFitMode::Minimum);
    // Unlike the aspect fitter, this one only queues a rebuild when a mode is set, so the rect
    // still has the height it was created with.
    EXPECT_FLOAT_EQ(rect->get_rect().height, 100.0f) << "nothing before the layout pass";
    Run();
    EXPECT_FLOAT_EQ(rect->get_rect().height, 150.0f);
    EXPECT_FLOAT_EQ(rect->get_rect().width, 30.0f);
    // The callback for this resize queues the rect again, and the next pass restores the fitted
    // size. A size written by hand on a fitted axis therefore does not last.
    rect->set_sizeDelta(TE::Vector2{5.0f, 5.0f});
    Run();
    EXPECT_FLOAT_EQ(rect->get_rect().height, 150.0f) << "its own size change asks for a layout pass";
    fitter->set_horizontalFit(SizeFitMode::Free);
    rect->set_sizeDelta(TE::Vector2{77.0f, 5.0f});
    Run();
    EXPECT_FLOAT_EQ(rect->get_rect().width, 77.0f) << "a free axis is not touched";
}

TEST_F(LayoutGroupTest, AFitterUnderAGroupMakesTheGroupRectFitItsChildren)
{
    TE::RectTransform *group, *a, *b;
    auto* g = MakeGroup<VerticalLayoutGroup>(nullptr, 100.0f, 10.0f, &group);
    g->set_spacing(5.0f);
    auto* fitter = group->get_gameObject()->AddComponent<ContentSizeFitter>();
    fitter->set_verticalFit(SizeFitMode::Preferred);
    MakeLeaf(group, &a, 20.0f, 40.0f, 0.0f);
    MakeLeaf(group, &b, 20.0f, 40.0f, 0.0f);
    Run();
    // The preferred height is 40 + 5 + 40 = 85 in place of the initial 10. The second child at 45
    // shows that the children were placed against the new height, not the old one.
    EXPECT_FLOAT_EQ(group->get_rect().height, 85.0f);
    EXPECT_TRUE(SpanIs(SpanOf(group, b, 1), 45.0f, 40.0f));
}
} // namespace guisystem_group_tests

namespace guisystem_group_tests
{
using guisystem::CanvasScaler;
using guisystem::PhysicalUnit;
using guisystem::ScalerMode;
using guisystem::ScreenFitMode;

// A screen of a set size and density.
class SetScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return width; }
    int32_t GetHeight() const override { return height; }
    float GetDPI() const override { return dpi; }
    // Tests change these fields in mid-run, and a scaler picks the new values up at its next
    // Update. A density of 0 stands for a screen that does not know its own.
    int32_t width = 1600, height = 600;
    float dpi = 0.0f;
};

class CanvasScalerTest : public LayoutGroupTest
{
protected:
    void SetUp() override
    {
        // The previous manager is kept and the test screen installed before the test body makes
        // its canvases, so scalers read these sizes from the start.
        m_old = GetScreenManagerPtr();
        SetScreenManager(&m_screen);
    }
    void TearDown() override
    {
        // The canvases are destroyed while the test screen is still installed. The old manager
        // must be put back afterwards, because m_screen is a member and dies with the fixture.
        LayoutGroupTest::TearDown();
        SetScreenManager(m_old);
    }
    // A root overlay canvas with a scaler beside it.
    CanvasScaler* MakeScaledCanvas(TE::Canvas** canvas, ::GameObject* parent = nullptr)
    {
        static const char* const kComponents[] = {"RectTransform", nullptr};
        ::GameObject* go = CreateGameObject("Canvas", kComponents);
        m_made.push_back(go);
        // The parent is set before the canvas is added, so the canvas is nested from the moment it
        // exists. The new object is already listed in m_made by then.
        if (parent != nullptr)
            go->GetTransform()->SetParent(parent->GetTransform(), kKeepLocalPose);
        auto* native = static_cast<UI::Canvas*>(AddComponent(*go, UI::Canvas::kClassID));
        // The mode is set on the native canvas before the scaler joins it, so the scaler starts on
        // an overlay canvas.
        native->SetRenderModeInternal(static_cast<int32_t>(TE::RenderMode::ScreenSpaceOverlay));
        *canvas = reinterpret_cast<TE::Canvas*>(Scripting::GetOrCreateScriptingObject(native));
        auto* script = reinterpret_cast<TE::GameObject*>(Scripting::GetOrCreateScriptingObject(go));
        return script->AddComponent<CanvasScaler>();
    }
    SetScreen m_screen;
    ScreenManager* m_old = nullptr;
};

TEST_F(CanvasScalerTest, FollowingTheScreenBlendsWidthAndHeightInLogSpaceOrGrowsOrShrinks)
{
    struct Row
    {
        ScreenFitMode mode;
        float blend, scale;
    };
    // The width ratio is 2 and the height ratio 1. Blending takes place between their logarithms:
    // halfway between log2 values 1 and 0 gives 2^0.5 = 1.4142. Blends of 7 and -3 are clamped to
    // 1 and 0. Growing takes the smaller ratio, shrinking the larger.
    const Row rows[] = {{ScreenFitMode::BlendWidthHeight, 0.0f, 2.0f},
                        {ScreenFitMode::BlendWidthHeight, 1.0f, 1.0f},
                        {ScreenFitMode::BlendWidthHeight, 0.5f, 1.4142135f},
                        {ScreenFitMode::BlendWidthHeight, 7.0f, 1.0f},
                        {ScreenFitMode::BlendWidthHeight, -3.0f, 2.0f},
                        {ScreenFitMode::GrowCanvas, 0.0f, 1.0f},
                        {ScreenFitMode::ShrinkCanvas, 0.0f, 2.0f}};
    TE::Canvas* canvas;
    CanvasScaler* scaler = MakeScaledCanvas(&canvas);
    scaler->set_scaleMode(ScalerMode::FollowScreen);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(row.mode) << " blend " << row.blend);
        scaler->set_screenFitMode(row.mode);
        scaler->set_widthHeightBlend(row.blend);
        // Update is called by hand: setting the mode and blend alone is not relied on to reach the
        // canvas.
        scaler->Update();
        EXPECT_NEAR(canvas->get_scaleFactor(), row.scale, 1e-4f);
    }
    // Doubling the height makes both ratios 2, so the halfway blend must give exactly their common
    // value.
    m_screen.height = 1200;
    scaler->set_screenFitMode(ScreenFitMode::BlendWidthHeight);
    scaler->set_widthHeightBlend(0.5f);
    scaler->Update();
    EXPECT_NEAR(canvas->get_scaleFactor(), 2.0f, 1e-5f);
}

TEST_F(CanvasScalerTest, PhysicalUnitsFollowTheScreenDensity)
{
    TE::Canvas* canvas;
    CanvasScaler* scaler = MakeScaledCanvas(&canvas);
    scaler->set_scaleMode(ScalerMode::FixedPhysical);
    m_screen.dpi = 144.0f;
    scaler->Update();
    // There are 72 points to the inch, so 144 / 72 = 2. The reference pixels are rescaled from the
    // 96 dpi default: 100 * 72 / 96 = 75.
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 2.0f) << "points at 144 dpi";
    EXPECT_FLOAT_EQ(canvas->get_referencePixelsPerUnit(), 75.0f);
    m_screen.dpi = 0.0f;
    scaler->set_physicalUnit(PhysicalUnit::Inch);
    scaler->Update();
    // The density of 0 is replaced by 96, and one unit per inch makes the scale 96 / 1. Dividing
    // the zero through would have shrunk the canvas to nothing.
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 96.0f) << "an unknown density uses the fallback";
    EXPECT_FLOAT_EQ(canvas->get_referencePixelsPerUnit(), 100.0f / 96.0f);
    EXPECT_FLOAT_EQ(CanvasScaler::UnitsPerInch(PhysicalUnit::Centimetre), 2.54f);
    EXPECT_FLOAT_EQ(CanvasScaler::UnitsPerInch(PhysicalUnit::Millimetre), 25.4f);
    EXPECT_FLOAT_EQ(CanvasScaler::UnitsPerInch(PhysicalUnit::Pica), 6.0f);
    // A stored number outside the enum counts as one unit per inch, which keeps the scale finite.
    EXPECT_FLOAT_EQ(CanvasScaler::UnitsPerInch(static_cast<PhysicalUnit>(9)), 1.0f);
}

TEST_F(CanvasScalerTest, SettersFloorTheirValuesAndDisablingRestoresTheCanvas)
{
    TE::Canvas* canvas;
    CanvasScaler* scaler = MakeScaledCanvas(&canvas);
    scaler->set_scaleFactor(0.0f);
    EXPECT_FLOAT_EQ(scaler->get_scaleFactor(), 0.01f);
    scaler->set_referenceResolution(TE::Vector2{0.0f, 600.0f});
    // The resolution is later divided into the screen size, so a zero must not be stored. The sign
    // survives the floor: the tiny negative below becomes -0.00001, not a positive value.
    EXPECT_FLOAT_EQ(scaler->get_referenceResolution().x, 0.00001f);
    scaler->set_referenceResolution(TE::Vector2{-0.000001f, 600.0f});
    EXPECT_FLOAT_EQ(scaler->get_referenceResolution().x, -0.00001f);
    scaler->set_scaleFactor(3.0f);
    scaler->Update();
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 3.0f);
    scaler->set_enabled(false);
    // Disabling puts the canvas back to 1 and 100 at once, with no further Update.
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 1.0f);
    EXPECT_FLOAT_EQ(canvas->get_referencePixelsPerUnit(), 100.0f);
}

TEST_F(CanvasScalerTest, NestedCanvasesAreLeftAloneAndWorldCanvasesUseTheDynamicPixels)
{
    TE::Canvas *root, *nested;
    MakeScaledCanvas(&root);
    // At this point the last object made is the root canvas, so the new canvas becomes its child.
    CanvasScaler* inner = MakeScaledCanvas(&nested, m_made.back());
    inner->set_scaleFactor(4.0f);
    inner->Update();
    EXPECT_FALSE(nested->get_isRootCanvas());
    // Update leaves a canvas that is not a root untouched, so the factor of 4 stays in the scaler
    // and does not reach the canvas.
    EXPECT_NE(nested->get_scaleFactor(), 4.0f);

    TE::Canvas* world;
    CanvasScaler* scaler = MakeScaledCanvas(&world);
    // Switches the canvas away from the overlay mode that MakeScaledCanvas gave it. From here the
    // scaler applies the dynamic pixels per unit, 3, and the scale factor of 5 has no effect.
    reinterpret_cast<UI::Canvas*>(world->GetNativePointer())->SetRenderModeInternal(2);
    scaler->set_scaleFactor(5.0f);
    scaler->set_dynamicPixelsPerUnit(3.0f);
    scaler->Update();
    EXPECT_FLOAT_EQ(world->get_scaleFactor(), 3.0f);
}
} // namespace guisystem_group_tests

namespace guisystem_group_tests
{
TEST_F(LayoutGroupTest, NestedGroupsQueueTheOuterRootOnceAndOnlyARootFollowsItsOwnSize)
{
    TE::RectTransform *outer, *inner, *leaf;
    auto* v = MakeGroup<VerticalLayoutGroup>(nullptr, 100.0f, 100.0f, &outer);
    auto* h = MakeGroup<HorizontalLayoutGroup>(outer, 0.0f, 0.0f, &inner);
    MakeLeaf(inner, &leaf, 10.0f, 10.0f, 0.0f);
    Run();
    // Each queued rebuild takes a task out of the pool and gives it back once run, so the free
    // count shows how many are waiting. It is read after a pass, when the queue is empty and a
    // used task has been returned.
    const int32_t freeBefore = LayoutRebuildTask::TaskPool().FreeCount();
    h->set_spacing(3.0f);
    v->set_spacing(4.0f);
    h->set_childAlignment(TextAnchor::LowerRight);
    // Three changes, two on the inner group and one on the outer, all lead to the same outermost
    // group, and a root already queued is not queued twice.
    EXPECT_EQ(LayoutRebuildTask::TaskPool().FreeCount(), freeBefore - 1) << "one entry, for the outer root";
    Run();
    EXPECT_EQ(LayoutRebuildTask::TaskPool().FreeCount(), freeBefore);

    // The callback is invoked directly, so nothing but the group's own answer to a resize can
    // alter the count.
    h->OnRectTransformDimensionsChangeOverride();
    EXPECT_EQ(LayoutRebuildTask::TaskPool().FreeCount(), freeBefore)
        << "an inner group is resized by its parent";
    v->OnRectTransformDimensionsChangeOverride();
    EXPECT_EQ(LayoutRebuildTask::TaskPool().FreeCount(), freeBefore - 1)
        << "a root group follows its own size";
    // Empties the queue again, so the drop by one after the next step can come only from disabling
    // the group.
    Run();
    h->set_enabled(false);
    EXPECT_EQ(LayoutRebuildTask::TaskPool().FreeCount(), freeBefore - 1)
        << "a disabled group still queues its rect";
    // Runs the last entry, so no queued task still refers to these rects when TearDown destroys
    // them.
    Run();
}
} // namespace guisystem_group_tests
