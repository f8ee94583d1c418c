// Which of a style's eight states a control draws with: only states with a background are taken, focus
// may show the hover look unhovered, and an "on" control without an onNormal background falls back to
// normal.
#include <gtest/gtest.h>

#include "engine/imgui/GUIStyleDrawing.h"

#include <initializer_list>

namespace imgui_test
{
// Gives each listed state a background of 100 plus its index, so state 0 gets 100 and no listed
// state is left at zero. States not listed keep their default, which the selection tests rely on
// to mean "no background".
GUIStyle StyleWithBackgrounds(std::initializer_list<int32_t> states)
{
    GUIStyle style;
    for (int32_t index : states)
        style.states[index].background = 100 + index;
    return style;
}

// Each flag is tried against a missing background as well as a present one. Row 2 hovers without
// background 1 and stays normal, and row 4 is active without background 2 and drops to hover. Row
// 5 is active but not hovered and stays normal, so active counts only together with hover. Row 7
// has focus without background 3 and borrows hover, and row 14 shows that an "on" style without
// background 4 ignores even the pointer.
TEST(GUIStyleStateTest, SelectionTakesOnlyStatesWithABackground)
{
    const struct
    {
        std::initializer_list<int32_t> backgrounds;
        bool hover, active, on, focus;
        GUIStyleStateIndex expected;
    } cases[] = {
        {{0, 1, 2, 3}, false, false, false, false, kStyleStateNormal},
        {{0, 1, 2, 3}, true, false, false, false, kStyleStateHover},
        {{0, 2, 3}, true, false, false, false, kStyleStateNormal},
        {{0, 1, 2, 3}, true, true, false, false, kStyleStateActive},
        {{0, 1, 3}, true, true, false, false, kStyleStateHover},
        {{0, 1, 2, 3}, false, true, false, false, kStyleStateNormal},
        {{0, 1, 2, 3}, false, false, false, true, kStyleStateFocused},
        {{0, 1, 2}, false, false, false, true, kStyleStateHover},
        {{0, 1, 2, 3}, true, true, false, true, kStyleStateActive},
        {{0, 4, 5, 6, 7}, true, false, true, false, kStyleStateOnHover},
        {{0, 4, 5, 6, 7}, true, true, true, true, kStyleStateOnActive},
        {{0, 4, 5, 6, 7}, false, false, true, true, kStyleStateOnFocused},
        {{0, 4}, false, false, true, false, kStyleStateOnNormal},
        {{0, 1, 2, 3}, false, false, true, false, kStyleStateNormal},
        {{0, 1, 2, 3}, true, false, true, false, kStyleStateNormal},
    };
    // Counts from zero and serves only to name the failing table row in the message.
    int row = 0;
    for (const auto& c : cases)
    {
        const GUIStyle style = StyleWithBackgrounds(c.backgrounds);
        EXPECT_EQ(c.expected, SelectStyleState(style, c.hover, c.active, c.on, c.focus)) << "row " << row;
        ++row;
    }
}
} // namespace imgui_test

namespace imgui_test
{
// The far edges are rounded on their own and the size is what lies between them. The right edge
// 0.4 + 10.2 = 10.6 becomes 11, and 11 - 0 gives width 11; the bottom edge 0.6 + 10.2 = 10.8 also
// becomes 11, but 11 - 1 gives height 10. Rounding the size itself would give 10 for both.
TEST(GUIStyleDrawTest, EdgesAreRoundedNotTheSize)
{
    const GUIRect r = RoundGUIRectEdges({0.4f, 0.6f, 10.2f, 10.2f});
    EXPECT_FLOAT_EQ(0, r.x);
    EXPECT_FLOAT_EQ(1, r.y);
    EXPECT_FLOAT_EQ(11, r.width);
    EXPECT_FLOAT_EQ(10, r.height);
}

// The visible band runs from y 100 to 140 and touching it counts as visible. A rectangle ending at
// 80 + 19 = 99 is culled and one ending at 100 is kept; one starting at 140 is kept and one at 141
// is culled. The rectangle at x 500 lies far to the right and is still kept, because x plays no
// part.
TEST(GUIStyleDrawTest, OnlyRectanglesWhollyAboveOrBelowTheClipAreCulled)
{
    const GUIClipRect visible{0, 100, 50, 40};
    const struct
    {
        GUIRect rect;
        bool culled;
    } cases[] = {
        {{0, 80, 10, 19}, true},  {{0, 80, 10, 20}, false}, {{0, 140, 10, 5}, false},
        {{0, 141, 10, 5}, true},  {{500, 110, 10, 5}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.culled, IsCulledVertically(c.rect, visible)) << c.rect.y << " + " << c.rect.height;
}

// The one unit gap between image and text applies only side by side and is not part of the total
// used for alignment: row 1 centres 16 + 30 = 46, then puts the text at 37 + 16 + 1 = 54. Stacked
// content has no gap: row 2 has a height of 16 + 10 = 26, so it starts at 60 - 26 = 34 and the
// text follows at 50.
TEST(GUIStyleDrawTest, ContentIsPlacedByImagePositionAndAlignment)
{
    const GUIRect box{10, 20, 100, 40};
    const struct
    {
        float iw, ih, tw, th;
        // Alignment runs left to right, then down: 3, 4 and 5 are the left, centre and right of
        // the middle row, and 8 is the lower right corner.
        int32_t position, alignment;
        GUIRect image, text;
    } cases[] = {
        // Image left of text, upper left: one unit between them, both centred on the taller.
        {16, 16, 30, 10, 0, 0, {10, 20, 16, 16}, {27, 23, 30, 10}},
        // The same, centred: totals 46 x 16 placed at floor(10 + 27 + 0.5), floor(20 + 12 + 0.5).
        {16, 16, 30, 10, 0, 4, {37, 32, 16, 16}, {54, 35, 30, 10}},
        // Image above text, lower right.
        {16, 16, 30, 10, 1, 8, {87, 34, 16, 16}, {80, 50, 30, 10}},
        // Image only, shrunk to fit the height: 80 x 80 becomes 40 x 40, centred at the right.
        {80, 80, 30, 10, 2, 5, {70, 20, 40, 40}, {0, 0, 0, 0}},
        // Text only, middle left; the image is not placed.
        {16, 16, 30, 10, 3, 3, {0, 0, 0, 0}, {10, 35, 30, 10}},
        // Image left of text with no room: the image shrinks to the width the text leaves (k 0.5).
        {40, 40, 80, 10, 0, 0, {10, 20, 20, 20}, {31, 25, 80, 10}},
        // No image: the text sits at x without the gap.
        {0, 0, 30, 10, 0, 0, {0, 0, 0, 0}, {10, 20, 30, 10}},
        // An unknown image position places nothing.
        {16, 16, 30, 10, 7, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    int row = 0;
    for (const auto& c : cases)
    {
        const GUIContentPlacement placed =
            PlaceGUIContent(box, c.iw, c.ih, c.tw, c.th, c.position, c.alignment, Vector2f(0, 0));
        // A part that is not placed must come back as an all-zero rectangle, so one comparison
        // also covers the rows that drop the image, the text or both.
        const GUIRect got[2] = {placed.image, placed.text};
        const GUIRect want[2] = {c.image, c.text};
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_FLOAT_EQ(want[i].x, got[i].x) << "row " << row << (i == 0 ? " image" : " text");
            EXPECT_FLOAT_EQ(want[i].y, got[i].y) << "row " << row << (i == 0 ? " image" : " text");
            EXPECT_FLOAT_EQ(want[i].width, got[i].width) << "row " << row << (i == 0 ? " image" : " text");
            EXPECT_FLOAT_EQ(want[i].height, got[i].height) << "row " << row << (i == 0 ? " image" : " text");
        }
        ++row;
    }
    // The offset is added to the aligned position: 10 + 3 = 13 and 20 - 4 = 16. The second value
    // shows that the text may leave the box, whose top is 20.
    const GUIContentPlacement shifted = PlaceGUIContent(box, 0, 0, 30, 10, 3, 0, Vector2f(3, -4));
    EXPECT_FLOAT_EQ(13, shifted.text.x);
    EXPECT_FLOAT_EQ(16, shifted.text.y);
}
} // namespace imgui_test

namespace imgui_test
{
// One display's GUI state running a single button through a sequence of events, one OnGUI pass each.
struct ButtonFixture : ::testing::Test
{
    DisplayGUIState state{0};
    NativeEvent event{0};
    // Kept for the whole test and handed to every pass, because the button gets the same ID again
    // only if its earlier entry is still in the list.
    ControlIDSequence ids;
    const GUIRect rect{10, 10, 50, 20};

    void SetUp() override
    {
        state.MakeCurrentEvent(&event);
        // The hot control is shared by all displays and outlives the fixture, so a value left by
        // another test would make this button ignore the pointer. It is cleared again on the way
        // out for the same reason.
        GetSharedControlState().hotControl = 0;
    }
    void TearDown() override { GetSharedControlState().hotControl = 0; }

    // Answers whether the button clicked; `id` receives its control ID.
    bool Send(int64_t type, float x, float y, int32_t& id, uint16_t character = 0)
    {
        // Written anew for every pass because the button turns an event it consumes into a used
        // one, and a used event gets -1 instead of a control ID. The event stays in the fixture
        // afterwards, so tests can read from its type whether the button took it.
        event.type = type;
        event.mousePosition[0] = x;
        event.mousePosition[1] = y;
        event.mouseDelta[0] = 0;
        event.mouseDelta[1] = 0;
        event.character = character;
        // The clip begins inside the OnGUI pass and ends before it, and both need the event's type
        // and position already set.
        state.BeginOnGUI(ids);
        state.clip.Begin(event);
        const bool clicked = ButtonControl(state, rect, id);
        state.clip.End(event);
        state.EndOnGUI();
        return clicked;
    }
};

// The press makes the button hot, the drag keeps it hot even at (200, 200), and the release over
// the rectangle, which spans x 10 to 60 and y 10 to 30, clicks and lets it go.
TEST_F(ButtonFixture, ClicksOnceOnTheReleaseInside)
{
    int32_t id = 0;
    EXPECT_FALSE(Send(kNativeEventMouseDown, 20, 15, id));
    EXPECT_EQ(kNativeEventUsed, event.type);
    EXPECT_EQ(id, GetSharedControlState().hotControl);
    const int32_t pressed = id;

    EXPECT_FALSE(Send(kNativeEventMouseDrag, 200, 200, id));
    EXPECT_EQ(kNativeEventUsed, event.type) << "the hot button uses drags away from it";
    EXPECT_EQ(pressed, id) << "the ID is stable across passes";

    EXPECT_TRUE(Send(kNativeEventMouseUp, 20, 15, id));
    EXPECT_EQ(kNativeEventUsed, event.type);
    EXPECT_EQ(0, GetSharedControlState().hotControl);
    EXPECT_EQ(1, state.changed);

    // Nothing is hot any more, so the release is neither a click nor consumed, and its type stays
    // as sent.
    EXPECT_FALSE(Send(kNativeEventMouseUp, 20, 15, id)) << "a second release does not click again";
    EXPECT_EQ(kNativeEventMouseUp, event.type);
}

TEST_F(ButtonFixture, IgnoresPressesOutsideAndReleasesAfterLeaving)
{
    int32_t id = 0;
    EXPECT_FALSE(Send(kNativeEventMouseDown, 100, 15, id));
    EXPECT_EQ(kNativeEventMouseDown, event.type);
    EXPECT_EQ(0, GetSharedControlState().hotControl);

    // A release at x 100, past the right edge at 60, still belongs to the hot button: it is used
    // up and frees the hot control, but it neither clicks nor marks a change.
    Send(kNativeEventMouseDown, 20, 15, id);
    EXPECT_FALSE(Send(kNativeEventMouseUp, 100, 15, id)) << "released outside: no click";
    EXPECT_EQ(kNativeEventUsed, event.type);
    EXPECT_EQ(0, GetSharedControlState().hotControl);
    EXPECT_EQ(0, state.changed);
}

// The first pass also fetches the button's ID, which has to be known before focus can be given to
// it. Character 32 is the space; with focus, 'a' does nothing.
TEST_F(ButtonFixture, SpaceClicksTheKeyboardControl)
{
    int32_t id = 0;
    EXPECT_FALSE(Send(kNativeEventKeyDown, 0, 0, id, 32)) << "not focused";
    state.keyboardControl = id;
    EXPECT_FALSE(Send(kNativeEventKeyDown, 0, 0, id, 'a'));
    EXPECT_TRUE(Send(kNativeEventKeyDown, 0, 0, id, 32));
    EXPECT_EQ(kNativeEventUsed, event.type);
    EXPECT_FALSE(Send(kNativeEventRepaint, 20, 15, id));
}
} // namespace imgui_test

namespace imgui_test
{
// The control asked about has ID 5. When another control is hot (row 2), the pointer over this one
// gives no hover, yet the mouse still counts as used. A hot control is active only while the
// pointer is inside (rows 1 and 3), and focus needs both the matching ID and focus being shown
// (rows 4 and 5). In the last row hover is disallowed: the flag stays true and only the drawn
// state falls back to normal.
TEST_F(ButtonFixture, LookFlagsFollowPointerHotAndFocus)
{
    const GUIStyle style = StyleWithBackgrounds({0, 1, 2, 3});
    const struct
    {
        float x, y;
        int32_t hot, keyboard, shown;
        bool hoverAllowed;
        bool hover, active, focus, mouseUsed;
        GUIStyleStateIndex drawn;
    } cases[] = {
        {20, 15, 0, 0, 1, true, true, false, false, true, kStyleStateHover},
        {20, 15, 5, 0, 1, true, true, true, false, true, kStyleStateActive},
        {20, 15, 6, 0, 1, true, false, false, false, true, kStyleStateNormal},
        {100, 15, 5, 0, 1, true, false, false, false, false, kStyleStateNormal},
        {100, 15, 0, 5, 1, true, false, false, true, false, kStyleStateFocused},
        {100, 15, 0, 5, 0, true, false, false, false, false, kStyleStateNormal},
        {20, 15, 0, 0, 1, false, true, false, false, true, kStyleStateNormal},
    };
    int row = 0;
    for (const auto& c : cases)
    {
        event.type = kNativeEventRepaint;
        event.mousePosition[0] = c.x;
        event.mousePosition[1] = c.y;
        state.clip.Begin(event);
        // Cleared for each row, so a value set by an earlier row with the pointer inside cannot
        // pass for this row's result.
        state.mouseUsed = 0;
        state.keyboardControl = c.keyboard;
        state.keyboardFocusShown = c.shown;
        GetSharedControlState().hotControl = c.hot;
        GetSharedControlState().hoverAllowed = c.hoverAllowed;
        const GUIStyleDrawFlags flags = ComputeStyleDrawFlags(state, 5, rect);
        EXPECT_EQ(c.hover, flags.isHover) << "row " << row;
        EXPECT_EQ(c.active, flags.isActive) << "row " << row;
        EXPECT_EQ(c.focus, flags.hasKeyboardFocus) << "row " << row;
        EXPECT_EQ(c.mouseUsed ? 1 : 0, state.mouseUsed) << "row " << row;
        EXPECT_EQ(c.drawn, SelectDrawnStyleState(style, flags, false)) << "row " << row;
        state.clip.End(event);
        ++row;
    }
    // The last row leaves this shared flag false and TearDown resets only the hot control, so
    // without this line later tests would run with hover disallowed.
    GetSharedControlState().hoverAllowed = true;
}
} // namespace imgui_test

namespace imgui_test
{
// Without a font the height is 0. A style size or font size of 0 leaves the line height of 16
// unscaled, which also avoids dividing by zero. Otherwise it scales by style size over font size:
// 16 * 32 / 16 = 32, while 4000 is held to 500.
TEST(GUIStyleMeasureTest, LineHeightScalesToTheStyleSizeUpTo500)
{
    EXPECT_FLOAT_EQ(0, StyleLineHeight(false, 16, 16, 32));
    EXPECT_FLOAT_EQ(16, StyleLineHeight(true, 16, 16, 0));
    EXPECT_FLOAT_EQ(16, StyleLineHeight(true, 16, 0, 32));
    EXPECT_FLOAT_EQ(32, StyleLineHeight(true, 16, 16, 32));
    EXPECT_FLOAT_EQ(500, StyleLineHeight(true, 16, 16, 4000));
}

TEST(GUIStyleMeasureTest, CalcSizeFitsTheImageToTheLimits)
{
    GUIStyle padded;
    // Left and right add 2 + 3 = 5 to each width, top and bottom add 4 + 5 = 9 to each height.
    padded.padding = {2, 3, 4, 5};
    const struct
    {
        int32_t position;
        // A limit of 0 in mw or mh means no limit. Limits bound the content and not the padded
        // size: row 2 has a limit of 40, leaves 40 - 30 = 10 for the image, and answers 40 + 5 =
        // 45.
        float iw, ih, tw, th, mw, mh;
        float width, height; // before padding
    } cases[] = {
        {0, 20, 10, 30, 12, 0, 0, 50, 12},
        {0, 20, 40, 30, 12, 0, 20, 40, 20},    // too tall: to height 20
        {0, 20, 10, 30, 12, 40, 0, 40, 12},    // too wide beside the text: to width 10
        {0, 20, 40, 30, 12, 40, 20, 40, 20},   // both, 20 / 40 < 40 / 20: to height 20
        {0, 80, 40, 10, 12, 60, 30, 60, 25},   // both, 30 / 40 = 60 / 80: to width 50
        {1, 20, 10, 30, 12, 0, 0, 30, 22},
        {1, 20, 40, 30, 12, 0, 32, 30, 32},    // to height 20 under the text
        {1, 60, 30, 10, 12, 30, 0, 30, 27},    // only wider images shrink to the width limit
        {1, 20, 10, 50, 12, 30, 0, 50, 22},    // a narrow image beside wide text keeps its size
        {2, 20, 10, 30, 12, 5, 5, 20, 10},     // never scaled
        {3, 20, 10, 30, 12, 0, 0, 30, 12},
        {9, 20, 10, 30, 12, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 0, 18},          // nothing at all: the line height
    };
    int row = 0;
    for (const auto& c : cases)
    {
        GUIStyle style = padded;
        style.imagePosition = c.position;
        const Vector2f size = CalcStyleSize(style, c.iw, c.ih, c.tw, c.th, 18, c.mw, c.mh);
        EXPECT_FLOAT_EQ(c.width + 5, size.x) << "row " << row;
        EXPECT_FLOAT_EQ(c.height + 9, size.y) << "row " << row;
        ++row;
    }
    // A fixed width or height replaces only its own axis, and zero means not fixed: with just the
    // width set, the height is still the measured 12.
    GUIStyle fixed;
    fixed.fixedWidth = 70;
    EXPECT_FLOAT_EQ(70, CalcStyleSize(fixed, 0, 0, 30, 12, 18, 0, 0).x);
    EXPECT_FLOAT_EQ(12, CalcStyleSize(fixed, 0, 0, 30, 12, 18, 0, 0).y);
    fixed.fixedHeight = 8;
    EXPECT_FLOAT_EQ(8, CalcStyleSize(fixed, 0, 0, 30, 12, 18, 0, 0).y);
}

// With image height 30 and text height 20, position 0 takes the taller, 1 adds them, 2 takes the
// image and 3 the text. Position 4 is unknown and contributes nothing, but the 4 + 5 = 9 of
// padding is still added.
TEST(GUIStyleMeasureTest, CalcHeightCombinesImageAndTextByPosition)
{
    const struct
    {
        int32_t position;
        float expected;
    } cases[] = {{0, 30}, {1, 50}, {2, 30}, {3, 20}, {4, 0}};
    for (const auto& c : cases)
    {
        GUIStyle style;
        style.imagePosition = c.position;
        style.padding = {0, 0, 4, 5};
        EXPECT_FLOAT_EQ(c.expected + 9, CalcStyleHeight(style, 30, 20)) << c.position;
    }
    GUIStyle fixed;
    fixed.fixedHeight = 7;
    EXPECT_FLOAT_EQ(7, CalcStyleHeight(fixed, 30, 20));
}

// Without wrap both widths equal the content. With wrap the text part of the minimum is at most
// 32, so text of 20 keeps 20. An image beside the text adds its width to both (16 + 32 = 48 and 16
// + 100 = 116); an image above it takes the larger, 40 against 32 and 100 against 40.
TEST(GUIStyleMeasureTest, MinMaxWidthNarrowsOnlyUnderWrap)
{
    const struct
    {
        bool wrap;
        int32_t position;
        float text, image;
        float minWidth, maxWidth;
    } cases[] = {
        {false, 0, 100, 0, 100, 100}, {true, 0, 100, 0, 32, 100}, {true, 0, 20, 0, 20, 20},
        {true, 0, 100, 16, 48, 116},  {true, 1, 100, 40, 40, 100}, {true, 2, 100, 40, 40, 40},
        {true, 3, 100, 40, 32, 100},
    };
    for (const auto& c : cases)
    {
        GUIStyle style;
        style.wordWrap = c.wrap;
        style.imagePosition = c.position;
        // Adds 1 + 2 = 3 to both the minimum and the maximum.
        style.padding = {1, 2, 0, 0};
        const GUIMinMaxWidth got = CalcStyleMinMaxWidth(style, c.text, c.image);
        EXPECT_FLOAT_EQ(c.minWidth + 3, got.minWidth) << c.wrap << " " << c.position << " " << c.text;
        EXPECT_FLOAT_EQ(c.maxWidth + 3, got.maxWidth) << c.wrap << " " << c.position << " " << c.text;
    }
    GUIStyle fixed;
    // The fixed width wins over the text width of 100.
    fixed.fixedWidth = 44;
    EXPECT_FLOAT_EQ(44, CalcStyleMinMaxWidth(fixed, 100, 0).minWidth);
}
} // namespace imgui_test
