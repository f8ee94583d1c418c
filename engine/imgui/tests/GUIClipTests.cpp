// The clip stack rewrites the event's position into the innermost clip's coordinates, cuts clips to
// their parents, refuses misuse with its logged texts, and keeps the previous matrix when a new one has
// no inverse.
#include <gtest/gtest.h>

#include "engine/imgui/GUIClip.h"
#include "engine/imgui/GUIState.h"
#include "engine/objects/tests/support/LogCapture.h"

namespace imgui_test
{
// Matched with CountExact against the whole logged text, so any edit here has to be made to the
// clip stack's message too, closing parenthesis included.
constexpr const char* kPushingMore =
    "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)";
constexpr const char* kPoppingMore =
    "GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)";

// Each test drives one clip stack with one hand-made event. The stack rewrites that event in
// place, so checks read the member event itself, and the log gathers messages over the whole test.
struct GUIClipFixture : ::testing::Test
{
    ClipStack clip;
    NativeEvent event{0};
    objects_test::LogCapture log;

    // Fills the event before Begin, since Begin and later pushes work from the position found in
    // it. The drag default lets the delta be followed as pointer movement.
    void Start(float x, float y, float dx, float dy, int64_t type = kNativeEventMouseDrag)
    {
        event.type = type;
        event.mousePosition[0] = x;
        event.mousePosition[1] = y;
        event.mouseDelta[0] = dx;
        event.mouseDelta[1] = dy;
        clip.Begin(event);
    }
    void Push(const GUIClipRect& r, Vector2f scroll = {0, 0}, bool reset = false)
    {
        clip.Push(event, r, scroll, Vector2f(0, 0), reset);
    }
};

// The push turns (5, 30) into (-5, 10); Pop and End must bring it back to (5, 30). The empty log
// shows that a balanced sequence reports nothing.
TEST_F(GUIClipFixture, BeginAndEndGiveTheEventBackItsPosition)
{
    Start(5, 30, 2, -3);
    EXPECT_FLOAT_EQ(5, event.mousePosition[0]);
    EXPECT_FLOAT_EQ(30, event.mousePosition[1]);
    EXPECT_TRUE(clip.IsPointerInside());
    Push({10, 20, 100, 50});
    clip.Pop(event);
    clip.End(event);
    EXPECT_FLOAT_EQ(5, event.mousePosition[0]);
    EXPECT_FLOAT_EQ(30, event.mousePosition[1]);
    EXPECT_FLOAT_EQ(2, event.mouseDelta[0]);
    EXPECT_FLOAT_EQ(-3, event.mouseDelta[1]);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(GUIClipFixture, PushesShiftCutAndHideTheirContent)
{
    const struct
    {
        GUIClipRect rect;
        float pointer[2];
        float position[2];
        bool inside;
        // Physical is the cut clip in display coordinates, visible the same area in the clip's
        // own. The row pushed at x -30 with width 60 spans -20 to 40 on the display and is cut to
        // 10 to 40: physical x 10, visible x 30, both 30 wide.
        GUIClipRect physical;
        GUIClipRect visible;
    } cases[] = {
        // A plain push: coordinates shift by its corner; (5, 30) lies left of it.
        {{10, 20, 100, 50}, {5, 30}, {-5, 10}, false, {10, 20, 100, 50}, {0, 0, 100, 50}},
        {{10, 20, 100, 50}, {10, 20}, {0, 0}, true, {10, 20, 100, 50}, {0, 0, 100, 50}},
        // The right and bottom edges are outside.
        {{10, 20, 100, 50}, {110, 40}, {100, 20}, false, {10, 20, 100, 50}, {0, 0, 100, 50}},
        // Reaching 30 units left of the parent (the first push at x 10): starts at its edge with scroll 30
        // lower, so local x 30 (the visible left) is drawn at the parent's left edge.
        {{-30, 0, 60, 10}, {10, 20}, {30, 0}, true, {10, 20, 30, 10}, {30, 0, 30, 10}},
        // Fully outside the parent: nothing visible, the pointer never inside.
        {{500, 0, 60, 10}, {110, 20}, {-400, 0}, false, {510, 20, 0, 10}, {0, 0, 0, 10}},
    };
    for (const auto& c : cases)
    {
        Start(c.pointer[0], c.pointer[1], 0, 0);
        Push({10, 20, 100, 50});
        // A rectangle with x 10 stands for the first push itself; any other x is pushed inside it.
        // A nested row therefore needs an x other than 10.
        if (c.rect.x != 10)
            Push(c.rect);
        const ClipStackEntry& top = clip.GetEntries().back();
        EXPECT_FLOAT_EQ(c.position[0], event.mousePosition[0]) << c.rect.x;
        EXPECT_FLOAT_EQ(c.position[1], event.mousePosition[1]) << c.rect.x;
        EXPECT_EQ(c.inside, clip.IsPointerInside()) << c.rect.x;
        EXPECT_FLOAT_EQ(c.physical.x, top.physicalRect.x) << c.rect.x;
        EXPECT_FLOAT_EQ(c.physical.width, top.physicalRect.width) << c.rect.x;
        EXPECT_FLOAT_EQ(c.physical.height, top.physicalRect.height) << c.rect.x;
        EXPECT_FLOAT_EQ(c.visible.x, clip.GetVisibleRect().x) << c.rect.x;
        EXPECT_FLOAT_EQ(c.visible.width, clip.GetVisibleRect().width) << c.rect.x;
        // Drops the entries without Pop or End, so the next row starts from an empty stack. The
        // reference to the top entry must not be used after this.
        clip.Reset();
    }
}

TEST_F(GUIClipFixture, DeltasFollowThePositionExceptForTheWheel)
{
    Start(50, 60, 4, 5);
    Push({10, 20, 100, 50});
    EXPECT_FLOAT_EQ(4, event.mouseDelta[0]);
    EXPECT_FLOAT_EQ(5, event.mouseDelta[1]);

    Start(50, 60, 0, 7, kNativeEventScrollWheel);
    // Set after Begin, so the 9 replaces the 7 and only the push and pop are tested.
    event.mouseDelta[1] = 9; // a wheel's delta is its own and survives pushes and pops
    Push({10, 20, 100, 50});
    clip.Pop(event);
    EXPECT_FLOAT_EQ(9, event.mouseDelta[1]);
}

// With scales 2 and 4 and a translation of 6, kx is about 0.5 and ky about 0.25. The 100 x 40 clip
// shrinks about its centre to x 25, y 15 and width 50; the scroll becomes 3 and the render offset
// (25 + 3 + 1, 15 + 2) = (29, 17).
TEST_F(GUIClipFixture, ResetOffsetTakesTheMatrixScaleOut)
{
    Start(0, 0, 0, 0);
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 4, 1));
    scale.Get(0, 3) = 6;
    clip.SetMatrix(event, scale);
    Vector2f scroll(0, 0);
    clip.Push(event, {0, 0, 100, 40}, scroll, Vector2f(1, 2), true);
    const ClipStackEntry& top = clip.GetEntries().back();
    // The small addend keeps the divisor from being zero when a scale is 0.
    const float kx = 1.0f / (2.0f + 0.000001f);
    const float ky = 1.0f / (4.0f + 0.000001f);
    EXPECT_FLOAT_EQ(100 * (1 - kx) * 0.5f, top.physicalRect.x);
    EXPECT_FLOAT_EQ(40 * (1 - ky) * 0.5f, top.physicalRect.y);
    EXPECT_FLOAT_EQ(100 * kx, top.physicalRect.width);
    EXPECT_FLOAT_EQ(kx * 6, top.scrollOffset.x);
    EXPECT_FLOAT_EQ(0, top.scrollOffset.y);
    EXPECT_FLOAT_EQ(top.physicalRect.x + kx * 6 + 1, top.renderOffset.x);
    EXPECT_FLOAT_EQ(top.physicalRect.y + 2, top.renderOffset.y);
}

// The steps build on each other: both the stack and the message counts carry over from one to the
// next.
TEST_F(GUIClipFixture, MisuseIsLoggedAndSurvived)
{
    Push({0, 0, 10, 10});
    EXPECT_EQ(1u, log.CountExact("GUIClip pushing empty stack not allowed."));
    EXPECT_TRUE(clip.GetEntries().empty());

    Start(0, 0, 0, 0);
    clip.Pop(event);
    EXPECT_EQ(1u, log.CountExact("Invalid GUIClip stack popping"));
    // The entry made by Begin stays, because Pop refuses to remove it; only End does.
    EXPECT_EQ(1u, clip.GetEntries().size());

    Push({0, 0, 10, 10});
    Push({0, 0, 5, 5});
    // Begin and two pushes make three entries, this pop leaves two, and End logs the imbalance and
    // removes one more.
    clip.Pop(event);
    clip.End(event);
    EXPECT_EQ(1u, log.CountExact(kPushingMore));
    EXPECT_EQ(1u, clip.GetEntries().size()) << "an unbalanced End still removes the innermost entry only";

    // One entry is what End expects, so it empties the stack silently and the count stays at 1.
    // The End after it finds no entry and logs the other message.
    clip.End(event);
    EXPECT_EQ(1u, log.CountExact(kPushingMore));
    EXPECT_EQ(0u, log.Count("popping more"));
    clip.End(event);
    EXPECT_EQ(1u, log.CountExact(kPoppingMore));

    // Ignore and Used events are not checked.
    Start(0, 0, 0, 0);
    Push({0, 0, 10, 10});
    // Changed only after the push, so End meets two entries, which would be logged for a drag
    // event.
    event.type = kNativeEventUsed;
    clip.End(event);
    EXPECT_EQ(1u, log.CountExact(kPushingMore));
}

TEST_F(GUIClipFixture, AMatrixWithoutInverseIsRefused)
{
    const char* message =
        "Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. "
        "Did you scale by 0 on Z-axis?";
    Start(20, 20, 0, 0);
    Matrix4x4f doubled;
    doubled.SetScale(Vector3f(2, 2, 1));
    clip.SetMatrix(event, doubled);
    EXPECT_FLOAT_EQ(10, event.mousePosition[0]) << "the matrix applies at once";

    // A scale of 0 on z alone makes the determinant 0, although x and y would still map normally.
    Matrix4x4f flat;
    flat.SetScale(Vector3f(1, 1, 0));
    clip.SetMatrix(event, flat);
    // Repeated to show that each refusal is logged, not just the first.
    clip.SetMatrix(event, flat);
    EXPECT_EQ(2u, log.CountExact(message));
    // The doubling matrix is still in force, so the pointer stays at 20 / 2 = 10.
    EXPECT_FLOAT_EQ(2, clip.GetMatrix().Get(0, 0));
    EXPECT_FLOAT_EQ(10, event.mousePosition[0]);
}

TEST(GUIClipStateTest, TheFiltersReadTheClipOfTheDisplaysState)
{
    DisplayGUIState state(0);
    NativeEvent event(0);
    event.type = kNativeEventMouseDown;
    event.mousePosition[0] = 5;
    event.mousePosition[1] = 5;
    state.MakeCurrentEvent(&event);
    state.clip.Begin(event);
    Vector2f scroll(0, 0);
    state.clip.Push(event, {10, 10, 20, 20}, scroll, Vector2f(0, 0), false);
    // The pointer (5, 5) lies outside the clip starting at (10, 10), so the control sees Ignore.
    // The event keeps its own type, which is why mouse down is reported again after the pop.
    EXPECT_EQ(kNativeEventIgnore, event.GetTypeForControl(1, state.GetFilterState()));
    state.clip.Pop(event);
    EXPECT_EQ(kNativeEventMouseDown, event.GetTypeForControl(1, state.GetFilterState()));
    state.clip.End(event);
}
} // namespace imgui_test
