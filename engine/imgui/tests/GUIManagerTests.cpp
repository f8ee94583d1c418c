// The dispatch of input events and repaints to OnGUI behaviours: the layout pass before every event,
// front-to-back delivery that stops at the first user, back-to-front painting, focus kept per display
// and moved on Tab, and the used events taken out of the queue while MouseMove stays.
#include <gtest/gtest.h>

#include "engine/imgui/tests/GUIManagerTestSupport.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace imgui_test
{
// Four of the six queued events must remain in their original order. The behaviour uses presses
// alone, so both MouseDown events go and the KeyUp events stay.
TEST_F(GUIManagerFixture, UsedEventsLeaveTheQueueAndMouseMoveStays)
{
    Add(1, true, UseType(kNativeEventMouseDown));
    const int64_t types[] = {kNativeEventKeyUp, kNativeEventMouseMove, kNativeEventMouseDown,
                             kNativeEventKeyUp, kNativeEventMouseMove, kNativeEventMouseDown};
    for (int64_t type : types)
        queue.QueueEvent(Event(type));
    manager->ProcessInputEvents();

    const int64_t left[] = {kNativeEventKeyUp, kNativeEventMouseMove, kNativeEventKeyUp, kNativeEventMouseMove};
    // This asserts rather than expects because the loop below reads positions 0 to 3, which a
    // shorter queue would not have.
    ASSERT_EQ(queue.GetEventCount(), 4);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(queue.GetEventAt(i).type, left[i]) << "position " << i;
    // The string stands for instance 1, event type 2, layout type 1, in the format CallOnGUI
    // records.
    for (const std::string& call : calls.calls)
        EXPECT_NE(call, "1:2:1") << "MouseMove is never dispatched";
    // The 3.5 comes from FixedRealtime. All six events target display 0, so display 1 keeps its
    // initial 0.
    EXPECT_FLOAT_EQ(manager->GetLastInputTime(0), 3.5f) << "a MouseDown stamps the display's input time";
    EXPECT_FLOAT_EQ(manager->GetLastInputTime(1), 0.0f);
}

TEST_F(GUIManagerFixture, LayoutFirstThenFrontToBackInputAndBackToFrontRepaint)
{
    // Behaviour 1 lies behind (depth 2), behaviour 2 in front (depth 0).
    Add(1, true, [](DisplayGUIState& state) { state.depth = 2; });
    // Each OnGUI sets its own depth, so the manager learns the order from the layout pass, which
    // itself runs in list order.
    Add(2, true, [](DisplayGUIState& state) { state.depth = 0; });

    NativeEvent down = Event(kNativeEventMouseDown);
    manager->DoGUIEvent(down, true);
    // Type 8 is the layout pass and 0 the press. After layout in the order 1, 2, the press visits
    // the smaller depth first: 2, then 1.
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"1:8:1", "2:8:1", "2:0:1", "1:0:1"}));
    EXPECT_EQ(down.type, kNativeEventMouseDown) << "no one used it";

    calls.calls.clear();
    manager->SendRepaint(0);
    // Type 7 is the repaint. It visits the larger depth first, so behaviour 2 paints last, over
    // behaviour 1.
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"1:8:1", "2:8:1", "1:7:1", "2:7:1"}));
    EXPECT_EQ(g_TextFieldClears, 1) << "a repaint clears the text-field-input flag first";
}

// Behaviours without layout get the event before any layout pass runs; those with layout follow in
// a second group. Both cases keep equal depths, so list order decides within a group.
TEST_F(GUIManagerFixture, FirstUserStopsTheDelivery)
{
    struct Case
    {
        const char* name;
        bool firstUsesLayout;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // Behaviour 1 without layout uses the press: the later one without layout is skipped, the layout
        // behaviour runs only its layout pass, and the event stays used.
        {"without layout", false, {"1:0:0", "3:8:1"}},
        // With layout, behaviour 1 comes first in the list and stops the layout behaviour after it.
        {"with layout", true, {"2:0:0", "1:8:1", "3:8:1", "1:0:1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The fixture has already run SetUp once; calling it again gives each case a fresh
        // manager. The old manager is replaced before the behaviours whose nodes it lists are
        // destroyed.
        SetUp();
        behaviours.clear();
        // Assigning in place empties the maps and the call log while keeping the same object that
        // the manager was built with.
        calls = FakeBehaviourCalls();
        Add(1, c.firstUsesLayout, UseType(kNativeEventMouseDown));
        Add(2, false);
        Add(3, true);
        NativeEvent down = Event(kNativeEventMouseDown);
        manager->DoGUIEvent(down, true);
        EXPECT_EQ(calls.calls, c.expected);
        EXPECT_EQ(down.type, kNativeEventUsed);
        EXPECT_TRUE(manager->IsMouseUsed());
        // The manager goes first, because the next round destroys the behaviours it lists. The
        // reset in TearDown then finds a null pointer and does nothing.
        manager.reset();
    }
}

TEST_F(GUIManagerFixture, UnusedMouseDownClearsKeyboardFocus)
{
    // With no OnGUI function, this behaviour receives events but never uses them.
    Add(1, true);
    manager->GetFocusState(0).keyboardControl = 5;
    NativeEvent up = Event(kNativeEventMouseUp);
    manager->DoGUIEvent(up, true);
    EXPECT_EQ(manager->GetFocusState(0).keyboardControl, 5) << "a MouseUp keeps it";
    NativeEvent down = Event(kNativeEventMouseDown);
    manager->DoGUIEvent(down, true);
    EXPECT_EQ(manager->GetFocusState(0).keyboardControl, 0);
}

TEST_F(GUIManagerFixture, TabMovesFocusAndShiftTabMovesItBack)
{
    std::vector<int32_t> fields;
    Add(1, true,
        [&fields](DisplayGUIState& state)
        {
            fields = {state.GetControlID(11, kFocusTypeKeyboard), state.GetControlID(12, kFocusTypeKeyboard)};
        });
    // Despite the variable's name this is a Repaint. It runs the behaviour once so that its two
    // keyboard controls are registered before the first Tab.
    NativeEvent layout = Event(kNativeEventRepaint);
    manager->DoGUIEvent(layout, false);

    // Each call builds a new KeyDown, and the behaviour leaves it unused, so moving the focus
    // falls to the manager. The result is the control focused afterwards.
    auto tab = [&](uint32_t modifiers, uint16_t character)
    {
        NativeEvent key = Event(kNativeEventKeyDown);
        key.character = character;
        key.modifiers = modifiers;
        manager->DoGUIEvent(key, true);
        return manager->GetFocusState(0).keyboardControl;
    };
    const int32_t first = tab(0, 9);
    EXPECT_EQ(first, fields[0]);
    EXPECT_EQ(tab(0, 25), fields[1]) << "back-tab character without Shift moves forwards";
    EXPECT_EQ(tab(kNativeEventModifierShift, 9), fields[0]) << "Shift reverses";
}

TEST_F(GUIManagerFixture, DisplayMaskChoosesTheDisplays)
{
    Add(1, true);
    // The mask has one bit per display: 2 is bit 1, display 1. Behaviour 1 keeps the default mask
    // 1, display 0, and so is not called.
    Add(2, true).displays = 2;
    NativeEvent onDisplay1 = Event(kNativeEventMouseDown, 1);
    manager->DoGUIEvent(onDisplay1, true);
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"2:8:1", "2:0:1"}));
}

TEST_F(GUIManagerFixture, TheShowingAuthorizationDialogIsTheOnlyTarget)
{
    Add(1, true);
    Add(2, false);
    // The dialog's behaviour is not in the manager's list.
    behaviours.push_back(std::make_unique<FakeGUIBehaviour>());
    behaviours.back()->instanceID = 9;
    // Only the ID map gets the dialog, so the manager can reach it solely through
    // GetAuthorizationDialog, never by walking its list.
    calls.byID[9] = behaviours.back().get();
    calls.dialog = 9;
    NativeEvent down = Event(kNativeEventMouseDown);
    manager->DoGUIEvent(down, true);
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"9:8:1", "9:0:1"}));
    calls.dialog = 0;
    calls.calls.clear();
    // The same event can be sent again because nobody used it, so its type is still MouseDown.
    // Behaviour 2 has no layout and therefore comes first.
    manager->DoGUIEvent(down, true);
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"2:0:0", "1:8:1", "1:0:1"}));
}

TEST_F(GUIManagerFixture, BehaviourDestroyedDuringTheDispatchIsSkipped)
{
    // The lambda captures this pointer by reference because behaviour 2 is added only afterwards.
    // The fixture still owns the object, so the pointer stays valid after the unlink.
    FakeGUIBehaviour* victim = nullptr;
    Add(1, true,
        [&victim](DisplayGUIState& state)
        {
            if (state.GetCurrentEvent().type == kNativeEventLayout)
            {
                victim->alive = false;
                victim->node.Unlink();
            }
        });
    victim = &Add(2, true);
    NativeEvent down = Event(kNativeEventMouseDown);
    manager->DoGUIEvent(down, true);
    // Behaviour 1's layout pass removes behaviour 2 before its turn, so behaviour 2 gets neither
    // its layout pass nor the press.
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"1:8:1", "1:0:1"}));
}

TEST_F(GUIManagerFixture, RepaintReusesTheDisplaysLastInputEvent)
{
    NativeEvent seen;
    // Every pass overwrites the copy, so after SendRepaint it holds the repaint, not the layout
    // pass before it.
    Add(1, true, [&seen](DisplayGUIState& state) { seen = state.GetCurrentEvent(); });
    NativeEvent down = Event(kNativeEventMouseDown);
    down.mousePosition[0] = 10;
    down.mousePosition[1] = 20;
    queue.QueueEvent(down);
    manager->ProcessInputEvents();
    queue.Clear();
    // Processing an empty queue must not discard the remembered event: the repaint still has to
    // carry position (10, 20).
    manager->ProcessInputEvents();
    manager->SendRepaint(0);
    EXPECT_EQ(seen.type, kNativeEventRepaint);
    EXPECT_FLOAT_EQ(seen.mousePosition[0], 10);
    EXPECT_FLOAT_EQ(seen.mousePosition[1], 20);
}

TEST_F(GUIManagerFixture, NoBehavioursLeavesTheEventAlone)
{
    manager->GetFocusState(0).keyboardControl = 4;
    NativeEvent down = Event(kNativeEventMouseDown);
    manager->DoGUIEvent(down, true);
    EXPECT_EQ(down.type, kNativeEventMouseDown);
    // An unused press clears the focus when a behaviour is listed; with an empty list the focus
    // stays at 4.
    EXPECT_EQ(manager->GetFocusState(0).keyboardControl, 4);
    EXPECT_EQ(GetCurrentGUIDisplay(), 0);
}
} // namespace imgui_test

namespace imgui_test
{
namespace
{
// The service callbacks receive no test object, so they record into these globals. The event also
// has to outlive the test body, as the display state keeps a pointer to it.
NativeEvent g_MasterEvent(0);
std::vector<int32_t> g_MasterCalls;
int g_MouseMovedCalls = 0;
void PointAtMasterEvent(int32_t displayIndex)
{
    g_MasterCalls.push_back(displayIndex);
    GetDisplayGUIState(displayIndex).MakeCurrentEvent(&g_MasterEvent);
}
void CountMouseMoved()
{
    ++g_MouseMovedCalls;
}
} // namespace

// Every dispatch first points the display's current event at the script side's shared event and copies the
// event into it; a used press tells the script side's mouse messages that the GUI had the mouse.
TEST_F(GUIManagerFixture, TheMasterEventIsCurrentAndAUsedPressMarksTheMouseMoved)
{
    GUIManagerServices services;
    services.queue = &queue;
    services.makeMasterEventCurrent = &PointAtMasterEvent;
    services.setMouseMoved = &CountMouseMoved;
    manager = std::make_unique<GUIManager>(calls, services);
    // Globals keep their values between tests, so the counts start over here.
    g_MasterCalls.clear();
    g_MouseMovedCalls = 0;
    // No event type is expected to be -1, so it remains only if OnGUI never saw the shared event
    // as current.
    int64_t seen = -1;
    Add(1, true,
        [&seen](DisplayGUIState& state)
        {
            if (&state.GetCurrentEvent() == &g_MasterEvent)
                seen = state.GetCurrentEvent().type;
            // The limit of 50 separates the two presses: x = 80 is left unused, x = 10 is used.
            if (state.GetCurrentEvent().type == kNativeEventMouseDown && state.GetCurrentEvent().mousePosition[0] < 50)
                state.GetCurrentEvent().Use();
        });
    NativeEvent miss = Event(kNativeEventMouseDown);
    miss.mousePosition[0] = 80;
    manager->DoGUIEvent(miss, true);
    EXPECT_EQ(seen, kNativeEventMouseDown);
    EXPECT_EQ(g_MasterEvent.mousePosition[0], 80);
    EXPECT_EQ(g_MouseMovedCalls, 0) << "nobody used the press";
    NativeEvent hit = Event(kNativeEventMouseDown);
    hit.mousePosition[0] = 10;
    manager->DoGUIEvent(hit, true);
    // OnGUI called Use on the shared event, so this also checks that the outcome is copied back
    // into the caller's event.
    EXPECT_EQ(hit.type, kNativeEventUsed);
    EXPECT_EQ(g_MouseMovedCalls, 1);
    // One entry per dispatch, although each dispatch runs both a layout pass and the press.
    EXPECT_EQ(g_MasterCalls, (std::vector<int32_t>{0, 0}));
}
} // namespace imgui_test
