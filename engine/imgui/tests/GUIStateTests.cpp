// Control IDs stay stable from pass to pass by hint order, Tab walks the keyboard controls in
// registration order across ID lists, and the display stack refuses pushes past its depth and pops of
// an empty stack.
#include <gtest/gtest.h>

#include "engine/imgui/GUIState.h"
#include "engine/objects/tests/support/LogCapture.h"

#include <vector>

namespace imgui_test
{
// One GUI state of its own (not a display's shared one), so each test starts from fresh values.
struct GUIStateFixture : ::testing::Test
{
    DisplayGUIState state{0};
    NativeEvent event{0};

    void SetUp() override { state.MakeCurrentEvent(&event); }

    // One OnGUI pass over `ids` asking once per hint in `hints` with `focusType`; answers the IDs.
    std::vector<int32_t> Pass(ControlIDSequence& ids, const std::vector<int32_t>& hints, int32_t focusType,
                              int64_t type = kNativeEventRepaint)
    {
        event.type = type;
        state.BeginOnGUI(ids);
        std::vector<int32_t> answers;
        for (int32_t hint : hints)
            answers.push_back(state.GetControlID(hint, focusType));
        state.EndOnGUI();
        return answers;
    }
};

TEST_F(GUIStateFixture, ControlIDsMatchByHintOrderAcrossPasses)
{
    ControlIDSequence ids;
    const std::vector<int32_t> first = Pass(ids, {7, 3, 3}, kFocusTypeNative);
    EXPECT_NE(first[1], first[2]) << "two controls with one hint get two IDs";
    EXPECT_EQ(first, Pass(ids, {7, 3, 3}, kFocusTypeNative)) << "stable from pass to pass";

    // The control before them stops asking: the search skips its entry and both keep their IDs.
    const std::vector<int32_t> skipped = Pass(ids, {3, 3}, kFocusTypeNative);
    EXPECT_EQ(first[1], skipped[0]);
    EXPECT_EQ(first[2], skipped[1]);

    // The first of the two stops asking: the second takes the first one's ID.
    const std::vector<int32_t> shifted = Pass(ids, {7, 3}, kFocusTypeNative);
    EXPECT_EQ(first[0], shifted[0]);
    EXPECT_EQ(first[1], shifted[1]);
    EXPECT_EQ(3u, ids.entries.size()) << "entries are never removed and no pass added one";
}

TEST_F(GUIStateFixture, UsedEventsAnswerMinusOneAndOutsideOnGUIRecordsNothing)
{
    ControlIDSequence ids;
    EXPECT_EQ(std::vector<int32_t>({-1, -1}), Pass(ids, {1, 2}, kFocusTypeKeyboard, kNativeEventUsed));
    EXPECT_TRUE(ids.entries.empty());

    const int32_t a = state.GetControlID(5, kFocusTypeKeyboard);
    const int32_t b = state.GetControlID(5, kFocusTypeKeyboard);
    EXPECT_EQ(a + 1, b);
    EXPECT_TRUE(ids.entries.empty());
}

TEST_F(GUIStateFixture, RectanglesAreKeptForKeyboardControlsOutsideLayout)
{
    ControlIDSequence ids;
    const GUIRect rect{1, 2, 3, 4};
    const struct
    {
        int64_t type;
        int32_t focusType;
        bool stored;
    } cases[] = {
        {kNativeEventLayout, kFocusTypeKeyboard, false},
        {kNativeEventRepaint, kFocusTypeNeverFocused, false},
        {kNativeEventRepaint, kFocusTypeNative, false},
        {kNativeEventRepaint, kFocusTypeKeyboard, true},
        {kNativeEventMouseDown, 3, true},
    };
    for (const auto& c : cases)
    {
        ControlIDSequence fresh;
        event.type = c.type;
        state.BeginOnGUI(fresh);
        state.GetControlID(9, c.focusType, rect);
        state.EndOnGUI();
        ASSERT_EQ(1u, fresh.entries.size());
        EXPECT_EQ(c.stored ? 1.0f : -1.0f, fresh.entries[0].rect.x)
            << "type " << c.type << " focus " << c.focusType;
    }
}

TEST_F(GUIStateFixture, TabWalksKeyboardControlsInRegistrationOrder)
{
    ControlIDSequence a, b;
    // List a: a native control and two keyboard controls; list b: one NeverFocused and one keyboard control.
    const std::vector<int32_t> idsA = Pass(a, {1, 2, 2}, kFocusTypeKeyboard);
    event.type = kNativeEventRepaint;
    state.BeginOnGUI(b);
    const int32_t never = state.GetControlID(4, kFocusTypeNeverFocused);
    const int32_t keyB = state.GetControlID(5, kFocusTypeKeyboard);
    state.EndOnGUI();

    auto keyDownPass = [&] {
        Pass(a, {1, 2, 2}, kFocusTypeKeyboard, kNativeEventKeyDown);
        event.type = kNativeEventKeyDown;
        state.BeginOnGUI(b);
        state.GetControlID(4, kFocusTypeNeverFocused);
        state.GetControlID(5, kFocusTypeKeyboard);
        state.EndOnGUI();
    };
    const std::vector<ControlIDSequence*> lists = {&a, &b};

    // No focus: forwards takes the first keyboard control, backwards the last.
    state.keyboardControl = 0;
    keyDownPass();
    EXPECT_EQ(idsA[0], MoveKeyboardControl(state, lists, true));
    state.keyboardControl = 0;
    keyDownPass();
    EXPECT_EQ(keyB, MoveKeyboardControl(state, lists, false));

    // Forwards through a, into b (skipping the NeverFocused control), wrapping back into a.
    const int32_t forwardOrder[] = {idsA[1], idsA[2], keyB, idsA[0]};
    state.keyboardControl = idsA[0];
    for (int32_t expected : forwardOrder)
    {
        keyDownPass();
        EXPECT_EQ(expected, MoveKeyboardControl(state, lists, true));
        EXPECT_NE(never, state.keyboardControl);
    }
    // And back again.
    const int32_t backwardOrder[] = {keyB, idsA[2], idsA[1], idsA[0]};
    for (int32_t expected : backwardOrder)
    {
        keyDownPass();
        EXPECT_EQ(expected, MoveKeyboardControl(state, lists, false));
    }
}

TEST_F(GUIStateFixture, TabWrapsInOneListAndClearsFocusWithoutKeyboardControls)
{
    ControlIDSequence only;
    const std::vector<int32_t> ids = Pass(only, {1, 2}, kFocusTypeKeyboard);
    state.keyboardControl = ids[1];
    Pass(only, {1, 2}, kFocusTypeKeyboard, kNativeEventKeyDown);
    EXPECT_EQ(ids[0], MoveKeyboardControl(state, {&only}, true));

    ControlIDSequence none;
    Pass(none, {1, 2}, kFocusTypeNative, kNativeEventKeyDown);
    EXPECT_EQ(0, MoveKeyboardControl(state, {&none}, true));
    EXPECT_EQ(0, state.keyboardControl);
    EXPECT_EQ(0, MoveKeyboardControl(state, {}, false));
}

TEST(GUIStateTest, TheHotControlIsSharedByAllDisplays)
{
    GetDisplayGUIState(0).controlState->hotControl = 42;
    EXPECT_EQ(42, GetDisplayGUIState(1).controlState->hotControl);
    GetSharedControlState().hotControl = 0;
}

TEST(GUIStateTest, DisplaysOutsideTheTableFallBackToDisplayZero)
{
    objects_test::LogCapture log;
    EXPECT_EQ(&GetDisplayGUIState(0), &GetDisplayGUIState(8));
    EXPECT_EQ(&GetDisplayGUIState(0), &GetDisplayGUIState(-3));
    EXPECT_EQ(2u, log.Count("display outside 0 to 7"));
    EXPECT_EQ(7, GetDisplayGUIState(7).displayIndex);
}

TEST(GUIStateTest, TheDisplayStackRefusesOverflowUnderflowAndBadIndices)
{
    objects_test::LogCapture log;
    EXPECT_EQ(0, GetCurrentGUIDisplay());
    PopGUIDisplay();
    EXPECT_EQ(1u, log.Count("a pop of the empty stack was ignored"));

    PushGUIDisplay(8);
    PushGUIDisplay(-1);
    EXPECT_EQ(2u, log.Count("outside 0 to 7 was refused"));
    EXPECT_EQ(0, GetCurrentGUIDisplay());

    for (int32_t i = 0; i < kGUIDisplayStackDepth; ++i)
        PushGUIDisplay(i % 2 == 0 ? 3 : 5);
    EXPECT_EQ(5, GetCurrentGUIDisplay());
    PushGUIDisplay(6);
    EXPECT_EQ(1u, log.Count("push past 128 entries was refused"));
    EXPECT_EQ(5, GetCurrentGUIDisplay());
    EXPECT_EQ(&GetDisplayGUIState(5), &GetCurrentGUIState());

    for (int32_t i = 0; i < kGUIDisplayStackDepth; ++i)
        PopGUIDisplay();
    EXPECT_EQ(0, GetCurrentGUIDisplay());
    EXPECT_EQ(1u, log.Count("a pop of the empty stack was ignored"));
}
} // namespace imgui_test
