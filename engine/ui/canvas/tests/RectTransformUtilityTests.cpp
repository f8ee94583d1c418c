// The rect transform queries of the UI library: screen-point containment on an element's quad (outline
// included, rotation followed), and pixel snapping of points and rectangles in canvas space with the
// ancestors' rounding offset.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Quaternion.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/ui/canvas/Canvas.h"
#include "engine/ui/canvas/RectTransformUtility.h"
#include "engine/ui/canvas/tests/CanvasTestSupport.h"

namespace
{
// Each test builds its own small hierarchy through MakeObject, where a null parent makes a root,
// so for roots the local and the world position are the same numbers.
class RectTransformUtilityTest : public canvas_test::RectObjectsTest
{
protected:
    // Dereferences the query result unchecked, so pass only objects that carry a RectTransform.
    UI::RectTransform& Rect(GameObject* go) { return *go->QueryComponent<UI::RectTransform>(); }
};
} // namespace

TEST(RectTransformGeometry, SegmentDistanceAndQuadContainment)
{
    struct Case
    {
        // The point p is measured against the segment from a to b, not against the endless line
        // through them; the second and third rows depend on that.
        Vector3f p, a, b;
        float distance;
    };
    const Case segments[] = {
        {{0, 1, 0}, {-1, 0, 0}, {1, 0, 0}, 1.0f}, // above the middle
        {{3, 0, 0}, {-1, 0, 0}, {1, 0, 0}, 2.0f}, // past the end
        {{-4, 0, 0}, {-1, 0, 0}, {1, 0, 0}, 3.0f}, // before the start
        {{0, 2, 0}, {1, 1, 0}, {1, 1, 0}, std::sqrt(2.0f)}, // a zero-length segment: the distance to a
    };
    for (const Case& c : segments)
        EXPECT_FLOAT_EQ(UI::PointToSegmentDistance(c.p, c.a, c.b), c.distance);
    // The corners run around the outline (0,0), (0,10), (10,10), (10,0). Neighbours in the array
    // must be neighbours on the quad, because consecutive corners form its edges.
    const Vector3f quad[4] = {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}};
    // The result is a distance, not a truth value: 0 means contained, and a point outside gets its
    // distance to the outline.
    EXPECT_EQ(UI::QuadContainsPoint(quad, Vector2f(5, 5)), 0.0f);
    // The right edge is outside by the even-odd rule but at distance 0 from the outline: contained.
    EXPECT_EQ(UI::QuadContainsPoint(quad, Vector2f(10, 5)), 0.0f);
    EXPECT_FLOAT_EQ(UI::QuadContainsPoint(quad, Vector2f(10.5f, 5)), 0.5f);
}

TEST_F(RectTransformUtilityTest, ScreenPointsOnAnOverlayElementFollowItsRotation)
{
    GameObject* element = MakeObject("Element", nullptr);
    UI::RectTransform& rect = Rect(element);
    // With the pivot in the middle and the position at (200, 200), a size of 100 by 20 covers x
    // 150 to 250 and y 190 to 210.
    rect.SetSizeDelta(Vector2f(100, 20));
    rect.SetPivot(Vector2f(0.5f, 0.5f));
    rect.SetLocalPosition(Vector3f(200, 200, 0));
    EXPECT_TRUE(UI::RectangleContainsScreenPoint(&rect, Vector2f(250, 200), nullptr)) << "on the right edge";
    EXPECT_FALSE(UI::RectangleContainsScreenPoint(&rect, Vector2f(250.5f, 200), nullptr));
    EXPECT_FALSE(UI::RectangleContainsScreenPoint(&rect, Vector2f(200, 240), nullptr));
    // Turned by 90 degrees the element stands upright.
    rect.SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 3.14159265f / 2.0f));
    // The quad now covers x 190 to 210 and y 150 to 250, so (200, 240), rejected before the turn,
    // is inside, while (240, 200) has fallen outside.
    EXPECT_TRUE(UI::RectangleContainsScreenPoint(&rect, Vector2f(200, 240), nullptr));
    EXPECT_FALSE(UI::RectangleContainsScreenPoint(&rect, Vector2f(240, 200), nullptr));
    // A null rect answers false even for the point at the element's centre.
    EXPECT_FALSE(UI::RectangleContainsScreenPoint(nullptr, Vector2f(200, 200), nullptr));
}

// The corners are kept between calls: every write that moves the element's quad (its own pose or rect, an
// ancestor's pose, a new parent, a world-space setter) must show in the next answer.
TEST_F(RectTransformUtilityTest, KeptWorldCornersFollowEveryWriteThatMovesTheQuad)
{
    // Outer holds Inner, which holds Element; Other is a separate root that serves as the new
    // parent later.
    GameObject* outer = MakeObject("Outer", nullptr);
    GameObject* inner = MakeObject("Inner", outer);
    GameObject* other = MakeObject("Other", nullptr);
    GameObject* element = MakeObject("Element", inner);
    UI::RectTransform& rect = Rect(element);
    rect.SetSizeDelta(Vector2f(100, 20));
    rect.SetLocalPosition(Vector3f(200, 200, 0));
    Rect(other).SetLocalPosition(Vector3f(-30, 7, 0));
    struct Write
    {
        const char* what;
        // A plain function pointer, so the lambdas can't capture; they reach the objects through
        // the parameters, and Outer only as Inner's parent.
        void (*apply)(UI::RectTransform& element, UI::RectTransform& inner, UI::RectTransform& other);
    };
    // The rows run in order on the same objects and their effects add up. The last one needs the
    // row before it: without the move to Other, going back under Inner would change nothing.
    const Write writes[] = {
        {"own position", [](UI::RectTransform& e, UI::RectTransform&, UI::RectTransform&)
         { e.SetLocalPosition(Vector3f(210, 190, 0)); }},
        {"own size", [](UI::RectTransform& e, UI::RectTransform&, UI::RectTransform&)
         { e.SetSizeDelta(Vector2f(40, 60)); }},
        {"own pivot", [](UI::RectTransform& e, UI::RectTransform&, UI::RectTransform&)
         { e.SetPivot(Vector2f(0.0f, 1.0f)); }},
        {"father's position", [](UI::RectTransform&, UI::RectTransform& i, UI::RectTransform&)
         { i.SetLocalPosition(Vector3f(15, -5, 0)); }},
        {"father's rotation", [](UI::RectTransform&, UI::RectTransform& i, UI::RectTransform&)
         { i.SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.5f)); }},
        {"grandfather's scale", [](UI::RectTransform&, UI::RectTransform& i, UI::RectTransform&)
         { i.GetParent()->SetLocalScale(Vector3f(2, 3, 1)); }},
        {"world position", [](UI::RectTransform& e, UI::RectTransform&, UI::RectTransform&)
         { e.SetPosition(Vector3f(5, 6, 0)); }},
        {"a new father keeping the local pose", [](UI::RectTransform& e, UI::RectTransform&, UI::RectTransform& o)
         { e.SetParent(&o, kKeepLocalPose); }},
        {"back under the old father", [](UI::RectTransform& e, UI::RectTransform& i, UI::RectTransform&)
         { e.SetParent(&i, kKeepLocalPose); }},
    };
    for (const Write& write : writes)
    {
        Vector3f before[4];
        // Reading the corners before the write fills the kept copy, so a write that fails to drop
        // it shows up below. It also gives the baseline for the moved check.
        rect.GetWorldCorners(before);
        write.apply(rect, Rect(inner), Rect(other));
        Vector3f kept[4];
        rect.GetWorldCorners(kept);
        const UI::Rectf r = rect.GetRect();
        const Matrix4x4f toWorld = rect.GetLocalToWorldMatrix();
        // Recomputed from the rect and the matrix, in the same corner order as GetWorldCorners, as
        // the two arrays are compared index by index.
        const Vector3f fresh[4] = {toWorld.MultiplyPoint3(Vector3f(r.x, r.y, 0.0f)),
                                   toWorld.MultiplyPoint3(Vector3f(r.x, r.y + r.height, 0.0f)),
                                   toWorld.MultiplyPoint3(Vector3f(r.x + r.width, r.y + r.height, 0.0f)),
                                   toWorld.MultiplyPoint3(Vector3f(r.x + r.width, r.y, 0.0f))};
        // Without this check a row that moves nothing would pass even with stale corners. Leaving
        // out z is enough, since the writes shift, turn and scale within the xy plane.
        bool moved = false;
        for (int i = 0; i < 4; ++i)
        {
            // Compared exactly, so both paths must also agree in their float rounding.
            EXPECT_EQ(kept[i].x, fresh[i].x) << write.what << ", corner " << i;
            EXPECT_EQ(kept[i].y, fresh[i].y) << write.what << ", corner " << i;
            EXPECT_EQ(kept[i].z, fresh[i].z) << write.what << ", corner " << i;
            moved = moved || kept[i].x != before[i].x || kept[i].y != before[i].y;
        }
        EXPECT_TRUE(moved) << write.what << " left the quad where it was";
    }
}

TEST_F(RectTransformUtilityTest, PointsAndRectanglesSnapToCanvasPixels)
{
    GameObject* root = MakeObject("Canvas", nullptr);
    auto* canvas = static_cast<UI::Canvas*>(AddComponent(*root, UI::Canvas::kClassID));
    canvas->SetRenderModeInternal(UI::kScreenOverlay);
    // A centred pivot puts the canvas rect at -480 to 480 in x and -300 to 300 in y; those
    // minimums enter the snapping.
    Rect(root).SetSizeDelta(Vector2f(960, 600));
    Rect(root).SetPivot(Vector2f(0.5f, 0.5f));
    canvas->SetScaleFactor(2.0f);
    GameObject* element = MakeObject("Element", root);
    // Scale 2 over a canvas rect from -480: x 10.3 snaps to (-480 + floor(20.6 + 480 + 0.5)) / 2 = 10.5.
    const Vector2f snapped = UI::PixelAdjustPoint(Vector2f(10.3f, 0.2f), element->GetTransform(), canvas);
    EXPECT_FLOAT_EQ(snapped.x, 10.5f);
    // In y: (-300 + floor(0.4 + 300 + 0.5)) / 2 = 0.
    EXPECT_FLOAT_EQ(snapped.y, 0.0f);
    // Unchanged without a canvas or under a world canvas; the rect of an element likewise.
    EXPECT_EQ(UI::PixelAdjustPoint(Vector2f(10.3f, 0.2f), element->GetTransform(), nullptr).x, 10.3f);
    Rect(element).SetSizeDelta(Vector2f(10.3f, 4.2f));
    const UI::Rectf own = Rect(element).GetRect();
    EXPECT_TRUE(UI::PixelAdjustRect(&Rect(element), nullptr) == own);
    const UI::Rectf adjusted = UI::PixelAdjustRect(&Rect(element), canvas);
    // The edges -5.15 and 5.15 of a centred rect snap by the same rule: (-480 + floor(-10.3 +
    // 480.5)) / 2 = -5 and (-480 + floor(10.3 + 480.5)) / 2 = 5, hence a width of 10.
    EXPECT_FLOAT_EQ(adjusted.x, -5.0f);
    EXPECT_FLOAT_EQ(adjusted.width, 10.0f);
    // The scale factor stays 2, so it is the render mode alone that brings the unadjusted rect
    // back.
    canvas->SetRenderModeInternal(UI::kWorld);
    EXPECT_TRUE(UI::PixelAdjustRect(&Rect(element), canvas) == own);
    EXPECT_EQ(UI::PixelAdjustRect(nullptr, canvas).width, 0.0f);
}

// Each ancestor below the stop adds floor(v s + 0.4999) - v s: 0.25 gives -0.25, 0.5 gives -0.5.
TEST_F(RectTransformUtilityTest, AncestorOffsetsRoundEachAncestorsPosition)
{
    GameObject* top = MakeObject("Top", nullptr);
    GameObject* quarter = MakeObject("Quarter", top);
    GameObject* half = MakeObject("Half", quarter);
    GameObject* element = MakeObject("Element", half);
    quarter->GetTransform()->SetLocalPosition(Vector3f(0.25f, 0, 0));
    half->GetTransform()->SetLocalPosition(Vector3f(0.5f, 0, 0));
    // The stop itself is left out: Quarter gives -0.25 and Half -0.5. The v is the local position;
    // Half's world 0.75 would round up and give +0.25 instead.
    EXPECT_FLOAT_EQ(UI::PixelAdjustAncestorOffset(*element->GetTransform(), top->GetTransform(), 1.0f).x, -0.75f);
    EXPECT_FLOAT_EQ(UI::PixelAdjustAncestorOffset(*element->GetTransform(), quarter->GetTransform(), 1.0f).x, -0.5f);
    // With the direct parent as the stop, no ancestor is left to add anything.
    EXPECT_EQ(UI::PixelAdjustAncestorOffset(*element->GetTransform(), half->GetTransform(), 1.0f).x, 0.0f);
}
