// GUI windows through the dispatch: declaration and its misuse, the modal window that swallows input, a
// click that brings a window to the front and focuses it, windows dropped when a layout pass does not
// declare them, the moved rectangle, the painting order and the script references released after an event.
#include <gtest/gtest.h>

#include "engine/imgui/GUIStyleDrawing.h"
#include "engine/imgui/GUIWindows.h"
#include "engine/imgui/tests/GUIManagerTestSupport.h"
#include "engine/objects/tests/support/LogCapture.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace imgui_test
{
namespace
{
// Window functions by their handle; every call, draw and release is logged.
struct FakeWindowCalls : GUIWindowCalls
{
    std::map<uint32_t, std::function<void(DisplayGUIState&, WindowRecord&)>> functions;
    std::vector<std::string> calls; // "<window id>:<event type>"
    std::vector<int32_t> draws;
    std::vector<uint32_t> released;

    void CallWindowFunction(DisplayGUIState& state, WindowRecord& window) override
    {
        calls.push_back(std::to_string(window.id) + ":" + std::to_string(state.GetCurrentEvent().type));
        auto it = functions.find(window.function);
        if (it != functions.end())
            it->second(state, window);
    }
    void DrawWindow(DisplayGUIState&, WindowRecord& window, bool, bool) override
    {
        draws.push_back(window.id);
    }
    void ReleaseReference(uint32_t handle) override { released.push_back(handle); }
};

WindowDeclaration Declaration(uint32_t function, bool modal = false)
{
    WindowDeclaration declaration;
    declaration.function = function;
    declaration.forceSize = modal;
    declaration.modal = modal;
    return declaration;
}

struct GUIWindowsFixture : GUIManagerFixture
{
    FakeWindowCalls windowCalls;
    void SetUp() override
    {
        GUIManagerFixture::SetUp();
        SetGUIWindowCalls(&windowCalls);
    }
    void TearDown() override
    {
        GUIManagerFixture::TearDown();
        SetGUIWindowCalls(nullptr);
    }
    NativeEvent Dispatch(int64_t type, float x = 0, float y = 0, bool input = true)
    {
        NativeEvent event = Event(type);
        event.mousePosition[0] = x;
        event.mousePosition[1] = y;
        manager->DoGUIEvent(event, input);
        return event;
    }
    // Windows are declared during the layout pass of an event; a repaint starts them.
    void Repaint() { Dispatch(kNativeEventRepaint, 0, 0, false); }
    DisplayWindowSet* Windows() { return manager->GetFocusState(0).windows; }
};

// The button a behaviour draws under the modal window's press.
struct ButtonCount
{
    int clicks = 0;
    void Run(DisplayGUIState& state, const GUIRect& rect)
    {
        int32_t id = 0;
        if (ButtonControl(state, rect, id))
            ++clicks;
    }
};
} // namespace

TEST_F(GUIWindowsFixture, AModalWindowSwallowsAPressOutsideItAndTheControlUnderItNeverFires)
{
    ButtonCount button;
    Add(1, true,
        [&button](DisplayGUIState& state)
        {
            DeclareWindow(state, 5, {100, 100, 50, 50}, Declaration(11, true));
            button.Run(state, {0, 0, 50, 50});
        });
    Repaint();
    ASSERT_NE(Windows(), nullptr);
    ASSERT_NE(Windows()->modalWindow, nullptr);

    windowCalls.calls.clear();
    const NativeEvent down = Dispatch(kNativeEventMouseDown, 10, 10);
    const NativeEvent up = Dispatch(kNativeEventMouseUp, 10, 10);
    EXPECT_EQ(down.type, kNativeEventIgnore);
    EXPECT_EQ(up.type, kNativeEventIgnore);
    EXPECT_EQ(button.clicks, 0);
    EXPECT_EQ(GetSharedControlState().hotControl, 0);
    // The modal window's function saw both presses (after the layout pass of each).
    EXPECT_NE(std::find(windowCalls.calls.begin(), windowCalls.calls.end(), "5:0"), windowCalls.calls.end());
    EXPECT_NE(std::find(windowCalls.calls.begin(), windowCalls.calls.end(), "5:1"), windowCalls.calls.end());
    // A repaint draws it after the behaviours, in front of everything.
    windowCalls.draws.clear();
    Repaint();
    EXPECT_EQ(windowCalls.draws, std::vector<int32_t>{5});
}

TEST_F(GUIWindowsFixture, DeclarationMisuseIsLoggedAndAnswered)
{
    objects_test::LogCapture log;
    GUIRect inner = {1, 1, 1, 1}, second = {0, 0, 0, 0};
    windowCalls.functions[21] = [&inner](DisplayGUIState& state, WindowRecord&) {
        inner = DeclareWindow(state, 9, {5, 5, 5, 5}, Declaration(22));
    };
    Add(1, true,
        [&second](DisplayGUIState& state)
        {
            DeclareWindow(state, 3, {10, 10, 40, 40}, Declaration(21, true));
            second = DeclareWindow(state, 4, {60, 60, 20, 20}, Declaration(23, true));
            DeclareWindow(state, 6, {0, 0, 5, 5}, Declaration(24));
            DeclareWindow(state, 6, {0, 0, 5, 5}, Declaration(24, true));
        });
    Repaint();
    // Once in the layout pass and once in the repaint.
    EXPECT_EQ(log.CountExact("You cannot show two modal windows at once"), 2u);
    EXPECT_EQ(log.CountExact("Attempting to show modal windows at once; the newer windows will not be modal"),
              2u);
    EXPECT_FLOAT_EQ(second.x, 60);
    EXPECT_FLOAT_EQ(second.width, 20);
    // The repaint painted the modal window, whose function declared another window.
    EXPECT_EQ(log.CountExact("GUI Error: You called GUI.Window inside a another window's function. Ensure to "
                             "call it in a OnGUI code path."),
              1u);
    EXPECT_FLOAT_EQ(inner.x, 0);
    EXPECT_FLOAT_EQ(inner.width, 0);
    ASSERT_NE(Windows(), nullptr);
    EXPECT_EQ(Windows()->modalWindow->id, 3);
    ASSERT_EQ(Windows()->windows.size(), 1u) << "window 6 stays listed, not modal";
    EXPECT_EQ(GetWindowRect(GetDisplayGUIState(0), 77).width, 0) << "no window state outside the dispatch";
    // Every handle a declaration brought is let go by the end of the event: the refused ones at once.
    for (uint32_t handle : {21u, 22u, 23u, 24u})
        EXPECT_NE(std::find(windowCalls.released.begin(), windowCalls.released.end(), handle),
                  windowCalls.released.end())
            << handle;
}

TEST_F(GUIWindowsFixture, AClickBringsTheRearWindowToTheFrontWithFocusAndAClickOutsideClearsFocus)
{
    Add(1, true,
        [](DisplayGUIState& state)
        {
            DeclareWindow(state, 1, {0, 0, 100, 100}, Declaration(31));
            DeclareWindow(state, 2, {50, 50, 100, 100}, Declaration(32));
        });
    Repaint();
    ASSERT_NE(Windows(), nullptr);
    ASSERT_EQ(Windows()->windows.size(), 2u);
    EXPECT_EQ(Windows()->windows[0]->id, 1) << "declaration order while the depths are equal";

    // (120, 120) lies in window 2 only.
    Dispatch(kNativeEventMouseDown, 120, 120);
    EXPECT_EQ(Windows()->windows[0]->id, 2);
    EXPECT_EQ(Windows()->windows[0]->depth, 0);
    EXPECT_EQ(Windows()->windows[1]->depth, 1);
    EXPECT_EQ(Windows()->focusedWindow, 2);
    windowCalls.draws.clear();
    Repaint();
    EXPECT_EQ(windowCalls.draws, (std::vector<int32_t>{1, 2})) << "front windows are painted last";

    Dispatch(kNativeEventMouseDown, 300, 300);
    EXPECT_EQ(Windows()->focusedWindow, -1);
}

TEST_F(GUIWindowsFixture, AWindowNotDeclaredInALayoutPassDisappearsAndAMovedOneKeepsItsRectangleOnce)
{
    bool declare = true;
    std::vector<float> answered; // x of every declaration's answer
    Add(1, true,
        [&](DisplayGUIState& state)
        {
            if (declare)
                answered.push_back(DeclareWindow(state, 8, {10, 20, 30, 40}, Declaration(41)).x);
        });
    Repaint();
    DisplayGUIState& state = GetDisplayGUIState(0);
    state.windows = Windows();
    MoveWindow(state, 8, {70, 80, 30, 40});
    EXPECT_FLOAT_EQ(GetWindowRect(state, 8).x, 70);
    EXPECT_FLOAT_EQ(GetWindowRect(state, 99).width, 0);
    state.windows = nullptr;
    answered.clear();
    Repaint();
    EXPECT_EQ(answered, (std::vector<float>{70, 10})) << "the moved rectangle wins over the script's once";

    declare = false;
    Repaint();
    ASSERT_NE(Windows(), nullptr);
    EXPECT_TRUE(Windows()->windows.empty());
    declare = true;
    Repaint();
    ASSERT_EQ(Windows()->windows.size(), 1u);
    EXPECT_TRUE(Windows()->windows[0]->ids.entries.empty());
}

TEST_F(GUIWindowsFixture, TheReferencesOfAWindowAreReleasedAfterEveryEventAndItsControlsTakeTheFocusChain)
{
    windowCalls.functions[51] = [](DisplayGUIState& state, WindowRecord&)
    {
        state.GetControlID(1, kFocusTypeKeyboard, {0, 0, 10, 10});
        state.GetControlID(1, kFocusTypeKeyboard, {0, 10, 10, 10});
    };
    Add(1, true,
        [](DisplayGUIState& state)
        {
            DeclareWindow(state, 2, {0, 0, 100, 100}, Declaration(51));
            state.GetControlID(1, kFocusTypeKeyboard, {200, 200, 10, 10});
        });
    Repaint();
    ASSERT_NE(Windows(), nullptr);
    EXPECT_EQ(Windows()->windows[0]->function, 0u);
    EXPECT_NE(std::find(windowCalls.released.begin(), windowCalls.released.end(), 51u),
              windowCalls.released.end());

    // Focus the window, then Tab moves only among its own two controls.
    Dispatch(kNativeEventMouseDown, 5, 5);
    ASSERT_EQ(Windows()->focusedWindow, 2);
    const std::vector<ControlIDSequence::Entry>& own = Windows()->windows[0]->ids.entries;
    ASSERT_EQ(own.size(), 2u);
    NativeEvent tab = Event(kNativeEventKeyDown);
    tab.character = 9;
    for (int i = 0; i < 3; ++i)
    {
        manager->DoGUIEvent(tab, true);
        const int32_t focused = manager->GetFocusState(0).keyboardControl;
        EXPECT_TRUE(focused == own[0].controlID || focused == own[1].controlID) << "step " << i;
    }
}
} // namespace imgui_test
