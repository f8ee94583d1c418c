// Rect transform layout values through their slots: stored values read back, the rectangle recomputed
// from the anchors while it is still all zero, and the null receiver.
#include <gtest/gtest.h>

#include <string>

#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Vector2.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"

namespace rect_transform_binding_tests
{
namespace TE = TorvoEngine;
using TE::icall::Call;
using TE::icall::Id;

// Works on two sides of one component: the native rect from the game object and its script
// wrapper. Writes go through the wrapper's slots, and one native read near the end shows that they
// landed in the engine's component.
TEST(RectTransformBindings, LayoutValuesRoundTripAndTheRectFollowsTheSize)
{
    rt::Frame frame;
    static const char* const kComponents[] = {"RectTransform", nullptr};
    ::GameObject* panel = CreateGameObject("Panel", kComponents);
    UI::RectTransform* rect = panel->QueryComponent<UI::RectTransform>();
    ASSERT_NE(rect, nullptr);
    auto* self = reinterpret_cast<TE::RectTransform*>(Scripting::GetOrCreateScriptingObject(rect));
    ASSERT_NE(self, nullptr);

    // With the centred pivot a new rect has, the rectangle starts at minus pivot times size: -0.5
    // * 100 = -50 on x and -0.5 * 50 = -25 on y. It is measured from the pivot, not from the
    // parent.
    TE::Vector2 size{100, 50};
    Call<Id::RectTransform_INTERNAL_set_sizeDelta>(self, &size);
    TE::Rect r{};
    Call<Id::RectTransform_INTERNAL_get_rect>(self, &r);
    EXPECT_EQ(r.x, -50.0f);
    EXPECT_EQ(r.y, -25.0f);
    EXPECT_EQ(r.width, 100.0f);
    EXPECT_EQ(r.height, 50.0f);

    // Each row pairs a setter with its getter and one value. The two components of a value always
    // differ, so an accessor that swapped x and y or wrote one of them twice would show.
    const struct
    {
        Id set, get;
        TE::Vector2 value;
    } values[] = {
        {Id::RectTransform_INTERNAL_set_anchorMin, Id::RectTransform_INTERNAL_get_anchorMin, {0.25f, 0.5f}},
        {Id::RectTransform_INTERNAL_set_anchorMax, Id::RectTransform_INTERNAL_get_anchorMax, {0.75f, 1.0f}},
        {Id::RectTransform_INTERNAL_set_anchoredPosition, Id::RectTransform_INTERNAL_get_anchoredPosition, {3, -4}},
        {Id::RectTransform_INTERNAL_set_sizeDelta, Id::RectTransform_INTERNAL_get_sizeDelta, {20, 10}},
        {Id::RectTransform_INTERNAL_set_pivot, Id::RectTransform_INTERNAL_get_pivot, {0, 1}},
    };
    using Accessor = void (*)(TE::RectTransform*, TE::Vector2*);
    // The slots are looked up at run time because the Id comes from the table, while Call needs it
    // as a template argument. Setters and getters share one signature, a receiver and a pointer to
    // a Vector2, which is what lets a single Accessor type serve both. A row whose slot has
    // another signature must not be added here.
    for (const auto& v : values)
    {
        TE::Vector2 in = v.value;
        reinterpret_cast<Accessor>(const_cast<void*>(TE::icall::ResolveSlot(v.set)))(self, &in);
        // Starts from a value no row uses, so a getter that writes nothing fails instead of
        // passing on leftovers.
        TE::Vector2 out{-9, -9};
        reinterpret_cast<Accessor>(const_cast<void*>(TE::icall::ResolveSlot(v.get)))(self, &out);
        EXPECT_EQ(out.x, v.value.x) << TE::icall::Name(v.get);
        EXPECT_EQ(out.y, v.value.y) << TE::icall::Name(v.get);
    }
    // Read from the native component, not through a slot: the last row stored the pivot {0, 1}, so
    // a pair of slots that merely agreed with each other would not pass.
    EXPECT_EQ(rect->GetPivot().y, 1.0f);

    // The wrapper outlives the panel. From here self has no engine object behind it, and the
    // getter has to raise instead of reading through it. The comparison is exact, so the
    // exception's message must be empty.
    DestroyObject(panel);
    TE::Vector2 out{};
    EXPECT_EQ(bindtest::Raised([&] { Call<Id::RectTransform_INTERNAL_get_pivot>(self, &out); }),
              "NullReferenceException: ");
}
} // namespace rect_transform_binding_tests

// The script-side rect transform over the engine's: corners, edge placement, resizing within the anchors,
// the parent's size, the layout flips and the driven-properties callback the engine sends by name.
#include "engine/camera/Camera.h"
#include "engine/camera/RenderManager.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/ui/RectTransform.h"
#include "platform/runtime/ClassBuilder.h"

namespace rect_transform_script_tests
{
namespace TE = TorvoEngine;

// Owns the game objects its tests make. MakeRect records each one in m_Made and hands back the
// script wrapper, so tests work on wrappers while clean-up works on the native objects.
class RectTransformScriptTest : public testing::Test
{
protected:
    // Returns a rect with no parent, the given size and otherwise default layout. The new object
    // is the last entry of m_Made afterwards, and some tests rely on that to reach the native side
    // of the rect they just made.
    TE::RectTransform* MakeRect(const char* name, TE::Vector2 size)
    {
        static const char* const kComponents[] = {"RectTransform", nullptr};
        ::GameObject* go = CreateGameObject(name, kComponents);
        m_Made.push_back(go);
        auto* rect = reinterpret_cast<TE::RectTransform*>(
            Scripting::GetOrCreateScriptingObject(go->QueryComponent<UI::RectTransform>()));
        // The cast above checks nothing, so the wrapper's runtime class is compared here. A
        // wrapper made as a plain Transform would otherwise be used as a rect transform.
        EXPECT_EQ(rt::ObjectGetClass(rect), rt::ClassOf<TE::RectTransform>());
        rect->set_sizeDelta(size);
        return rect;
    }
    void TearDown() override
    {
        // Destroys in reverse order of making. The tests make a parent before its children, so the
        // children go first and no entry is visited after its parent has been destroyed. A test
        // that destroys an object itself has to take it out of m_Made, or it would be destroyed
        // twice.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            DestroyObject(*it);
    }
    rt::Frame m_Frame;
    std::vector<::GameObject*> m_Made;
};

// Allows the few units of rounding that EXPECT_FLOAT_EQ does, for results such as 1 - 0.3 that
// need not equal the written literal bit for bit.
void ExpectVector2(TE::Vector2 actual, TE::Vector2 expected, const char* what)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
    EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
}

// Exact comparison, for two code paths that must compute the same floats and not merely close
// ones.
void ExpectSame(TE::Vector2 actual, TE::Vector2 expected, const std::string& what)
{
    EXPECT_EQ(actual.x, expected.x) << what;
    EXPECT_EQ(actual.y, expected.y) << what;
}

TEST_F(RectTransformScriptTest, CornersFollowTheRectInLocalAndWorldSpace)
{
    TE::RectTransform* rect = MakeRect("Panel", TE::Vector2{100, 50});
    rt::Array<TE::Vector3>* corners = rt::NewArray<TE::Vector3>(4);
    rect->FillLocalCorners(corners);
    // The order is part of the contract: bottom left, top left, top right, bottom right, that is
    // clockwise from the lower left corner.
    const TE::Vector3 local[] = {{-50, -25, 0}, {-50, 25, 0}, {50, 25, 0}, {50, -25, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(corners->Data()[i].x, local[i].x) << i;
        EXPECT_EQ(corners->Data()[i].y, local[i].y) << i;
        EXPECT_EQ(corners->Data()[i].z, 0.0f) << i;
    }
    // World corners add the position when there is no rotation or scale: corner 2 is (50, 25, 0)
    // locally, so it lands at (60, 45, 30).
    rect->set_position(TE::Vector3{10, 20, 30});
    rect->FillWorldCorners(corners);
    EXPECT_FLOAT_EQ(corners->Data()[2].x, 60.0f);
    EXPECT_FLOAT_EQ(corners->Data()[2].y, 45.0f);
    EXPECT_FLOAT_EQ(corners->Data()[2].z, 30.0f);

    // Arrays that are too short or null are reported in the log and do not raise. The capture has
    // to exist before the calls to see the messages.
    objects_test::LogCapture log;
    rt::Array<TE::Vector3>* shortArray = rt::NewArray<TE::Vector3>(3);
    // A marker in the first element: had the corners been written before the length check, it
    // would have become -50.
    shortArray->Data()[0] = TE::Vector3{7, 7, 7};
    rect->FillLocalCorners(shortArray);
    rect->FillWorldCorners(nullptr);
    EXPECT_EQ(log.Count("FillLocalCorners needs an array of at least 4 elements."), 1u);
    EXPECT_EQ(log.Count("FillWorldCorners needs an array of at least 4 elements."), 1u);
    EXPECT_EQ(shortArray->Data()[0].x, 7.0f);
}

// The layout operations as a table: each starts from a child of a 400 x 300 parent with centred pivots.
TEST_F(RectTransformScriptTest, LayoutOperationsAsATable)
{
    // The last five fields are the whole layout expected after the operation, so an operation that
    // disturbs a value it should leave alone fails too. Edge placement pins both anchors of the
    // axis to the edge and offsets the pivot inwards. Top: -(10 + 30 * (1 - 0.5)) = -25. Left: 10
    // + 30 * 0.5 = 25. Bottom: 4 + 8 * 0.5 = 8.
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture; everything they
        // need comes in through the rect.
        void (*run)(TE::RectTransform*);
        TE::Vector2 anchorMin, anchorMax, sizeDelta, anchoredPosition, pivot;
    } cases[] = {
        {"top edge, inset 10, size 30", [](TE::RectTransform* r) { r->PlaceAtParentEdge(TE::ParentEdge::Top, 10, 30); },
         {0.5f, 1}, {0.5f, 1}, {100, 30}, {0, -25}, {0.5f, 0.5f}},
        {"left edge, inset 10, size 30",
         [](TE::RectTransform* r) { r->PlaceAtParentEdge(TE::ParentEdge::Left, 10, 30); }, {0, 0.5f}, {0, 0.5f},
         {30, 50}, {25, 0}, {0.5f, 0.5f}},
        {"right edge, inset 5, size 20, pivot x 0",
         [](TE::RectTransform* r)
         {
             // The pivot goes first because the placement reads it. With pivot x 0 the whole width
             // lies between pivot and edge: -(5 + 20 * (1 - 0)) = -25. With the default 0.5 it
             // would be -15.
             r->set_pivot(TE::Vector2{0, 0.5f});
             r->PlaceAtParentEdge(TE::ParentEdge::Right, 5, 20);
         },
         {1, 0.5f}, {1, 0.5f}, {20, 50}, {-25, 0}, {0, 0.5f}},
        {"bottom edge, inset 4, size 8", [](TE::RectTransform* r) { r->PlaceAtParentEdge(TE::ParentEdge::Bottom, 4, 8); },
         {0.5f, 0}, {0.5f, 0}, {100, 8}, {0, 8}, {0.5f, 0.5f}},
        {"width 200 within anchors 0.25 to 0.75",
         [](TE::RectTransform* r)
         {
             // The anchors span half of the parent's 400, which is 200 already. The size delta is
             // what the wanted width adds to that span, so 200 - 200 = 0.
             r->set_anchorMin(TE::Vector2{0.25f, 0.5f});
             r->set_anchorMax(TE::Vector2{0.75f, 0.5f});
             r->ResizeWithinAnchors(TE::LayoutAxis::Horizontal, 200);
         },
         {0.25f, 0.5f}, {0.75f, 0.5f}, {0, 50}, {0, 0}, {0.5f, 0.5f}},
        {"height 100 within anchors 0 to 1",
         [](TE::RectTransform* r)
         {
             // Anchors spanning the full parent height give 300, so a height of 100 needs a size
             // delta of 100 - 300 = -200. Negative deltas are ordinary for stretched rects.
             r->set_anchorMin(TE::Vector2{0.5f, 0});
             r->set_anchorMax(TE::Vector2{0.5f, 1});
             r->ResizeWithinAnchors(TE::LayoutAxis::Vertical, 100);
         },
         {0.5f, 0}, {0.5f, 1}, {100, -200}, {0, 0}, {0.5f, 0.5f}},
        {"mirror on x keeping the positioning: only the pivot",
         [](TE::RectTransform* r)
         {
             // The third argument keeps the positioning: the pivot turns from 0.2 into 1 - 0.2 =
             // 0.8, while the anchored position stays at 7 and is not negated.
             r->set_pivot(TE::Vector2{0.2f, 0.5f});
             r->set_anchoredPosition(TE::Vector2{7, 3});
             TE::RectTransformUtility::MirrorLayoutOnAxis(r, 0, true, false);
         },
         {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {7, 3}, {0.8f, 0.5f}},
        {"mirror on y",
         [](TE::RectTransform* r)
         {
             // Mirroring swaps the roles of the two anchors, which keeps min below max: the new
             // min is 1 - 0.3 = 0.7 and the new max is 1 - 0.1 = 0.9. The position's y changes
             // sign and x is left alone.
             r->set_anchorMin(TE::Vector2{0.5f, 0.1f});
             r->set_anchorMax(TE::Vector2{0.5f, 0.3f});
             r->set_anchoredPosition(TE::Vector2{7, 3});
             TE::RectTransformUtility::MirrorLayoutOnAxis(r, 1, false, false);
         },
         {0.5f, 0.7f}, {0.5f, 0.9f}, {100, 50}, {7, -3}, {0.5f, 0.5f}},
        {"swap axes",
         [](TE::RectTransform* r)
         {
             // Every pair gets unequal components, so a pair left unswapped would show. The size
             // delta goes from the starting {100, 50} to {50, 100}.
             r->set_anchorMin(TE::Vector2{0.1f, 0.2f});
             r->set_anchorMax(TE::Vector2{0.3f, 0.4f});
             r->set_anchoredPosition(TE::Vector2{7, 3});
             r->set_pivot(TE::Vector2{0, 1});
             TE::RectTransformUtility::SwapLayoutAxes(r, false, false);
         },
         {0.2f, 0.1f}, {0.4f, 0.3f}, {50, 100}, {3, 7}, {1, 0}},
    };
    TE::RectTransform* parent = MakeRect("Parent", TE::Vector2{400, 300});
    for (const Case& c : cases)
    {
        // A fresh child for each case, so nothing carries over from the row before. It is parented
        // before the operation runs, since resizing within anchors depends on the parent's size.
        TE::RectTransform* child = MakeRect(c.name, TE::Vector2{100, 50});
        child->set_parent(parent);
        c.run(child);
        ExpectVector2(child->get_anchorMin(), c.anchorMin, c.name);
        ExpectVector2(child->get_anchorMax(), c.anchorMax, c.name);
        ExpectVector2(child->get_sizeDelta(), c.sizeDelta, c.name);
        ExpectVector2(child->get_anchoredPosition(), c.anchoredPosition, c.name);
        ExpectVector2(child->get_pivot(), c.pivot, c.name);
    }
}

// Many rects placed in one engine call end where placing each in turn puts them, for every edge and
// pivot, placed afresh and then moved along the edge (anchors and size already hold); a null or destroyed
// rect among them is passed over and the ones after it still placed.
TEST_F(RectTransformScriptTest, PlacingManyAtOnceMatchesPlacingEachInTurn)
{
    const TE::ParentEdge edges[] = {TE::ParentEdge::Left, TE::ParentEdge::Right, TE::ParentEdge::Top,
                                    TE::ParentEdge::Bottom};
    // Pivots and placements are used by the same index: rect i gets pivots[i] and placements[i]. A
    // placement holds the inset in x and the size in y, and the values take in a zero size, a
    // negative inset and a fractional size.
    const TE::Vector2 pivots[] = {{0.5f, 0.5f}, {0, 1}, {0.3f, 0.8f}, {1, 0}};
    const TE::Vector2 placements[] = {{10, 30}, {0, 0}, {-4, 12.5f}, {7, 200}};
    constexpr int kRects = 4;
    // Where the rects sit in the batch: a null at 1 and a destroyed rect at 3 besides them.
    constexpr int kSlots[kRects] = {0, 2, 4, 5};
    TE::RectTransform* parent = MakeRect("Parent", TE::Vector2{400, 300});
    for (TE::ParentEdge edge : edges)
    {
        TE::RectTransform* each[kRects];
        rt::Array<TE::RectTransform*>* batch = rt::NewArray<TE::RectTransform*>(kRects + 2);
        for (int i = 0; i < kRects; ++i)
        {
            // Twins with the same size, parent, pivot and starting position: one is placed on its
            // own, the other through the batch, and the two are compared field by field.
            each[i] = MakeRect("Each", TE::Vector2{100, 50});
            batch->Data()[kSlots[i]] = MakeRect("Batched", TE::Vector2{100, 50});
            for (TE::RectTransform* r : {each[i], batch->Data()[kSlots[i]]})
            {
                r->set_parent(parent);
                r->set_pivot(pivots[i]);
                // Not zero, so the axis the edge does not govern has a value of its own that both
                // ways must treat alike.
                r->set_anchoredPosition(TE::Vector2{3, -2});
            }
        }
        // Destroying the object leaves its wrapper in the batch, a non-null entry with no engine
        // object behind it. MakeRect has just put it at the back of m_Made, so back() is this one,
        // and it is popped to keep TearDown from destroying it again.
        batch->Data()[3] = MakeRect("Gone", TE::Vector2{100, 50});
        DestroyObject(m_Made.back());
        m_Made.pop_back();
        // The second round changes the inset alone. On the left edge, rect 0 goes from 10 + 15 =
        // 25 to 15 + 15 = 30 with the same anchors and size, so a batch that skipped rects whose
        // anchors and size already hold would leave it behind.
        for (float shift : {0.0f, 5.0f})
        {
            rt::Array<TE::Vector2>* at = rt::NewArray<TE::Vector2>(kRects + 2);
            // The two dead slots get a real placement too, so that a batch which shifted its
            // placements past them would give later rects wrong values.
            at->Data()[1] = at->Data()[3] = TE::Vector2{1, 1};
            for (int i = 0; i < kRects; ++i)
            {
                at->Data()[kSlots[i]] = TE::Vector2{placements[i].x + shift, placements[i].y};
                each[i]->PlaceAtParentEdge(edge, placements[i].x + shift, placements[i].y);
            }
            TE::RectTransform::PlaceAllAtParentEdge(batch, at, kRects + 2, edge);
            for (int i = 0; i < kRects; ++i)
            {
                TE::RectTransform* other = batch->Data()[kSlots[i]];
                const std::string what = "edge " + std::to_string(static_cast<int>(edge)) + ", rect " +
                                         std::to_string(i) + ", shift " + std::to_string(shift);
                ExpectSame(other->get_anchorMin(), each[i]->get_anchorMin(), what + ", anchorMin");
                ExpectSame(other->get_anchorMax(), each[i]->get_anchorMax(), what + ", anchorMax");
                ExpectSame(other->get_sizeDelta(), each[i]->get_sizeDelta(), what + ", sizeDelta");
                ExpectSame(other->get_anchoredPosition(), each[i]->get_anchoredPosition(),
                           what + ", position");
                // The rectangle is derived from the layout values, so it is compared as well:
                // equal fields beside a stale rectangle would still be wrong.
                const TE::Rect a = other->get_rect(), b = each[i]->get_rect();
                EXPECT_TRUE(a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height) << what;
            }
        }
    }
}

// Each bad argument must raise before anything is placed. The row asking for 2 from arrays of 1
// tests this best, as its first rect and placement are valid and could have been used before the
// count ran out.
TEST_F(RectTransformScriptTest, PlacingManyAtOnceChecksItsArraysFirst)
{
    TE::RectTransform* rect = MakeRect("Panel", TE::Vector2{100, 50});
    rt::Array<TE::RectTransform*>* rects = rt::NewArray<TE::RectTransform*>(1);
    rects->Data()[0] = rect;
    rt::Array<TE::Vector2>* at = rt::NewArray<TE::Vector2>(1);
    at->Data()[0] = TE::Vector2{5, 5};
    const struct
    {
        rt::Array<TE::RectTransform*>* rects;
        rt::Array<TE::Vector2>* at;
        int32_t count;
        const char* raised;
    } cases[] = {
        {nullptr, at, 1, "ArgumentNullException:"},
        {rects, nullptr, 1, "ArgumentNullException:"},
        {rects, at, 2, "ArgumentOutOfRangeException:"},
        {rects, rt::NewArray<TE::Vector2>(0), 1, "ArgumentOutOfRangeException:"},
        {rects, at, -1, "ArgumentOutOfRangeException:"},
    };
    for (const auto& c : cases)
    {
        const std::string raised = bindtest::Raised(
            [&] { TE::RectTransform::PlaceAllAtParentEdge(c.rects, c.at, c.count, TE::ParentEdge::Left); });
        // Searching backwards from position 0 can match just at the start, so this tests a prefix:
        // the exception's type is fixed and its message is left open.
        EXPECT_EQ(raised.rfind(c.raised, 0), 0u) << raised;
    }
    // A placement that slipped through would have set the width to 5, the size in the placement
    // above.
    ExpectVector2(rect->get_sizeDelta(), TE::Vector2{100, 50}, "nothing placed");
}

// Recursive flips start at the parent and are checked on the child. Mirroring twice must give back
// the starting layout; the swap that follows is applied once and checked directly.
TEST_F(RectTransformScriptTest, ParentSizeAndRecursiveFlipsThatRestore)
{
    TE::RectTransform* parent = MakeRect("Parent", TE::Vector2{400, 300});
    TE::RectTransform* child = MakeRect("Child", TE::Vector2{100, 50});
    EXPECT_EQ(child->ParentRectSize().x, 0.0f) << "no parent";
    child->set_parent(parent);
    ExpectVector2(child->ParentRectSize(), TE::Vector2{400, 300}, "rect parent");
    // Under a plain transform the parent size is zero.
    static const char* const kPlain[] = {"Transform", nullptr};
    ::GameObject* plain = CreateGameObject("Plain", kPlain);
    m_Made.push_back(plain);
    auto* plainTransform =
        reinterpret_cast<TE::Transform*>(Scripting::GetOrCreateScriptingObject(plain->QueryComponent<::Transform>()));
    // Parenting under a plain transform is allowed, but that parent has no rectangle to measure,
    // so the size is zero as it is with no parent.
    TE::RectTransform* orphan = MakeRect("Orphan", TE::Vector2{10, 10});
    orphan->set_parent(plainTransform);
    ExpectVector2(orphan->ParentRectSize(), TE::Vector2{0, 0}, "plain parent");

    child->set_anchorMin(TE::Vector2{0.1f, 0.2f});
    child->set_anchorMax(TE::Vector2{0.6f, 0.9f});
    child->set_anchoredPosition(TE::Vector2{12, -5});
    child->set_pivot(TE::Vector2{0.25f, 0.75f});
    // The last argument carries the flip to the children. On x the child's anchors 0.1 to 0.6
    // become 0.4 to 0.9, since 1 - 0.6 = 0.4, and the position 12 becomes -12.
    TE::RectTransformUtility::MirrorLayoutOnAxis(parent, 0, false, true);
    EXPECT_FLOAT_EQ(child->get_anchorMin().x, 0.4f);
    EXPECT_FLOAT_EQ(child->get_anchoredPosition().x, -12.0f);
    TE::RectTransformUtility::MirrorLayoutOnAxis(parent, 0, false, true);
    ExpectVector2(child->get_anchorMin(), TE::Vector2{0.1f, 0.2f}, "restored anchorMin");
    ExpectVector2(child->get_anchorMax(), TE::Vector2{0.6f, 0.9f}, "restored anchorMax");
    ExpectVector2(child->get_anchoredPosition(), TE::Vector2{12, -5}, "restored position");
    ExpectVector2(child->get_pivot(), TE::Vector2{0.25f, 0.75f}, "restored pivot");
    // Keeping the positioning applies to the rect passed in, not to its children. The parent swaps
    // its size, 400 x 300 to 300 x 400, while the child swaps its anchors and pivot as well.
    TE::RectTransformUtility::SwapLayoutAxes(parent, true, true);
    ExpectVector2(child->get_pivot(), TE::Vector2{0.75f, 0.25f}, "children swap fully");
    ExpectVector2(child->get_anchorMin(), TE::Vector2{0.2f, 0.1f}, "children swap fully");
    ExpectVector2(parent->get_sizeDelta(), TE::Vector2{300, 400}, "parent keeps its positioning");
    ExpectVector2(parent->get_anchorMin(), TE::Vector2{0.5f, 0.5f}, "parent keeps its positioning");
    TE::RectTransformUtility::MirrorLayoutOnAxis(nullptr, 0, false, true); // nothing to flip
    EXPECT_EQ(TE::RectTransformUtility::Transposed(TE::Vector2{1, 2}).x, 2.0f);
}

// Stands in for the camera services' screen size, which makes (320, 240) the centre of the screen
// in the camera part below.
void ScreenSize(int32_t& width, int32_t& height)
{
    width = 640;
    height = 480;
}

// Screen points onto a rect's plane: without a camera straight down +z from z = -100, with one through its
// screen ray; a plane behind the ray gives no point.
TEST_F(RectTransformScriptTest, ScreenPointsMeetTheRectPlaneInWorldAndLocalSpace)
{
    using U = TE::RectTransformUtility;
    const TE::Ray overlay = U::ScreenRayFor(nullptr, TE::Vector2{10, 20});
    EXPECT_EQ(overlay.m_Origin.x, 10.0f);
    EXPECT_EQ(overlay.m_Origin.y, 20.0f);
    EXPECT_EQ(overlay.m_Origin.z, -100.0f);
    EXPECT_EQ(overlay.m_Direction.z, 1.0f);

    TE::RectTransform* rect = MakeRect("Panel", TE::Vector2{100, 50});
    rect->set_position(TE::Vector3{10, 20, 30});
    struct Case
    {
        const char* name;
        TE::Vector3 position;
        TE::Vector3 euler;
        bool hits;
        TE::Vector3 world;
        TE::Vector2 local;
    } cases[] = {
        {"facing", {10, 20, 30}, {0, 0, 0}, true, {15, 25, 30}, {5, 5}},
        {"turned about z", {10, 20, 30}, {0, 0, 90}, true, {15, 25, 30}, {5, -5}},
        {"behind the ray", {10, 20, -300}, {0, 0, 0}, false, {0, 0, 0}, {0, 0}},
    };
    // The point (15, 25) is 5 right and 5 up of the rect. Turned by 90 degrees about z, the rect
    // sees that offset turned back by 90, from (5, 5) to (5, -5). In the last case the plane is at
    // z = -300, behind the ray's start at -100, so there is no hit.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        rect->set_position(c.position);
        rect->set_eulerAngles(c.euler);
        // Filled with 9 so that a miss has to write zeros to both results: leaving them untouched
        // fails the comparisons below.
        TE::Vector3 world{9, 9, 9};
        TE::Vector2 local{9, 9};
        EXPECT_EQ(U::ScreenToWorldInRectPlane(rect, TE::Vector2{15, 25}, nullptr, &world), c.hits);
        EXPECT_EQ(U::ScreenToLocalInRectPlane(rect, TE::Vector2{15, 25}, nullptr, &local), c.hits);
        EXPECT_NEAR(world.x, c.world.x, 1e-4f);
        EXPECT_NEAR(world.y, c.world.y, 1e-4f);
        EXPECT_NEAR(world.z, c.world.z, 1e-4f);
        EXPECT_NEAR(local.x, c.local.x, 1e-4f);
        EXPECT_NEAR(local.y, c.local.y, 1e-4f);
    }

    // Through a camera at z = -10: the screen's centre lands on the axis, in the rect's plane.
    void (*oldScreenSize)(int32_t&, int32_t&) = GetCameraServices().getScreenSize;
    // The services are shared by the whole process, so the old function is put back after the
    // camera check. The checks in between use EXPECT, which carries on after a failure, so the
    // restoring line is still reached; an ASSERT here would return past it.
    GetCameraServices().getScreenSize = &ScreenSize;
    static const char* const kCamera[] = {"Transform", "Camera", nullptr};
    ::GameObject* eye = CreateGameObject("Eye", kCamera);
    m_Made.push_back(eye);
    eye->GetTransform()->SetPosition(Vector3f(0, 0, -10));
    auto* camera = reinterpret_cast<TE::Camera*>(Scripting::GetOrCreateScriptingObject(eye->QueryComponent<::Camera>()));
    // The camera looks along +z from z = -10, and the centre of the screen lies on its axis, so
    // the ray meets this plane at (0, 0, 5).
    rect->set_position(TE::Vector3{0, 0, 5});
    rect->set_eulerAngles(TE::Vector3{0, 0, 0});
    TE::Vector3 world{};
    EXPECT_TRUE(U::ScreenToWorldInRectPlane(rect, TE::Vector2{320, 240}, camera, &world));
    EXPECT_NEAR(world.x, 0.0f, 1e-3f);
    EXPECT_NEAR(world.y, 0.0f, 1e-3f);
    EXPECT_NEAR(world.z, 5.0f, 1e-3f);
    GetCameraServices().getScreenSize = oldScreenSize;

    EXPECT_EQ(bindtest::Raised([&] { U::ScreenToWorldInRectPlane(nullptr, TE::Vector2{}, nullptr, &world); }),
              "NullReferenceException: Object reference not set to an instance of an object");
}

// Receives the callback as a script object. The list is static, so the test can read it without
// holding the instance the delegate is bound to.
struct DrivenSeen : rt::Object
{
    static inline std::vector<TE::RectTransform*> seen;
    void OnReapply(TE::RectTransform* driven) { seen.push_back(driven); }
};

TEST_F(RectTransformScriptTest, TheEngineSendsReapplyDrivenPropertiesByName)
{
    // The class is registered once per process: the flag stops a repeated run of the test from
    // building it in the same image again. The image is set up after the class has been added to
    // it.
    static bool registered = false;
    if (!registered)
    {
        registered = true;
        rt::Image* image = rt::ImageGetOrCreate("Assembly-RectTests.dll");
        rt::ClassBuilder<DrivenSeen>(image, "RectTests", "DrivenSeen").TORVO_RT_METHOD(DrivenSeen, OnReapply);
        rt::ImageSetupAll(image);
    }
    // The static list outlives the test, so entries from an earlier run are dropped first.
    DrivenSeen::seen.clear();
    TE::RectTransform* rect = MakeRect("Driven", TE::Vector2{10, 10});
    auto* handler = rt::NewDelegate<TE::ReapplyDrivenProperties, &DrivenSeen::OnReapply>(rt::NewObject<DrivenSeen>());
    // The UI library's layout task listens from the start; the test's handler comes and goes beside it.
    TE::ReapplyDrivenProperties* before = TE::RectTransform::reapplyDrivenProperties;
    TE::RectTransform::add_reapplyDrivenProperties(handler);
    // Sent from the native component, while the handler must see the script wrapper: seen[0] is
    // compared with the pointer MakeRect returned. The rect is the last one made, hence back().
    m_Made.back()->QueryComponent<UI::RectTransform>()->SendReapplyDrivenProperties();
    TE::RectTransform::remove_reapplyDrivenProperties(handler);
    // Sent again once the handler is removed. This call must add nothing, so the count below stays
    // at 1.
    m_Made.back()->QueryComponent<UI::RectTransform>()->SendReapplyDrivenProperties();
    // ASSERT, because the next line indexes the list and must not run when it is empty.
    ASSERT_EQ(DrivenSeen::seen.size(), 1u);
    EXPECT_EQ(DrivenSeen::seen[0], rect);
    EXPECT_EQ(TE::RectTransform::reapplyDrivenProperties, before);
}
} // namespace rect_transform_script_tests
