// The GUI's internal calls: which of the 108 have bodies, the event record through Event, the style and
// style-state records with their checked state and offset indices, the "GetRef" error of a released
// record, the current display's GUI state and the clip push that leaves the caller's scroll offset alone.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "engine/imgui/GUIState.h"
#include "engine/imgui/GUIStyleDrawing.h"
#include "engine/imgui/GUIWindows.h"
#include "engine/interfaces/GUIEventManager.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Vector2.h"
#include "engine/imgui/script/IMGUIScript.h"

namespace
{
namespace icall = TorvoEngine::icall;
using bindtest::Raised;
using icall::Call;
using icall::Id;
using ScriptEvent = TorvoEngine::Event;
using ScriptStyle = TorvoEngine::GUIStyle;
using ScriptStyleState = TorvoEngine::GUIStyleState;
using TorvoEngine::Color;
using TorvoEngine::Rect;
using TorvoEngine::Vector2;

// Tells a GUI call by the class part of its full name. rfind(prefix, 0) can match only at position
// 0, so it is a starts-with test. The "::" that closes each prefix keeps the classes apart:
// "TorvoEngine.GUIStyle::" does not match a name that begins "TorvoEngine.GUIStyleState::",
// because an "S" stands where the first colon should be.
bool IsGUICall(const std::string& name)
{
    for (const char* prefix : {"TorvoEngine.Event::", "TorvoEngine.GUI::", "TorvoEngine.GUILayoutUtility::",
                               "TorvoEngine.GUISettings::", "TorvoEngine.GUIStyleState::",
                               "TorvoEngine.GUIStyle::", "TorvoEngine.GUIUtility::", "TorvoEngine.GUIClip::"})
        if (name.rfind(prefix, 0) == 0)
            return true;
    return false;
}

TEST(GUIBindings, TheGUICallsAreListedOnceAndAllHaveBodies)
{
    // Ids run from 0 to kCount - 1, so each call's name is tested once. A GUI call added to or
    // taken from the list changes this count, and the 108 below has to change with it.
    int listed = 0;
    for (int i = 0; i < icall::kCount; ++i)
        listed += IsGUICall(icall::Name(static_cast<Id>(i))) ? 1 : 0;
    EXPECT_EQ(listed, 108);
    // Names are gathered rather than counted, so a failure prints which calls have no body.
    std::set<std::string> missing;
    for (const char* name : icall::ListUnregistered())
        if (IsGUICall(name))
            missing.insert(name);
    EXPECT_EQ(missing, std::set<std::string>{});
}

// Makes the script object first and then runs Event_Init by hand, which leaves the native record
// in m_Ptr. The caller ends the event's life with Event_Cleanup.
ScriptEvent* NewEvent(int32_t displayIndex)
{
    auto* event = rt::New<ScriptEvent>();
    Call<Id::Event_Init>(event, displayIndex);
    return event;
}

TEST(GUIBindings, EventsReadAndWriteTheirRecordAndPopTheQueue)
{
    ScriptEvent* event = NewEvent(2);
    // This refers to the very record behind the script object, so a write made through a call
    // shows here without a getter. It must not be read once Event_Cleanup has run.
    NativeEvent& record = *static_cast<NativeEvent*>(event->m_Ptr);
    EXPECT_EQ(record.displayIndex, 2);
    rt::String* commandName = Call<Id::Event_get_commandName>(event);
    // An assertion rather than an expectation, because the next line calls a method on the string
    // and would crash on null.
    ASSERT_NE(commandName, nullptr) << "no command name reads as the empty text";
    EXPECT_EQ(commandName->Length(), 0);
    Call<Id::Event_set_type>(event, (int32_t)kNativeEventKeyDown);
    Call<Id::Event_set_character>(event, u'x');
    Call<Id::Event_set_keyCode>(event, 120);
    Call<Id::Event_set_modifiers>(event, 1);
    EXPECT_EQ(record.type, kNativeEventKeyDown);
    EXPECT_EQ(Call<Id::Event_get_character>(event), u'x');
    EXPECT_EQ(Call<Id::Event_get_keyCode>(event), 120);
    EXPECT_EQ(Call<Id::Event_get_modifiers>(event), 1);
    Call<Id::Event_Use>(event);
    EXPECT_EQ(Call<Id::Event_get_rawType>(event), (int32_t)kNativeEventUsed);

    GUIEventManager& queue = GetGUIEventManager();
    // The queue is reached through a global accessor, so events left by other code could still be
    // in it. One leftover would be popped ahead of this test's event and would make the second pop
    // succeed.
    queue.Clear();
    NativeEvent queued(0);
    queued.type = kNativeEventMouseUp;
    queued.mousePosition[0] = 7;
    queue.QueueEvent(queued);
    // The pop fills the record the event already has instead of giving it a new one: the reference
    // taken at the start now reads mouse-up, and the position call gives the queued x of 7.
    EXPECT_TRUE(Call<Id::Event_PopEvent>(event));
    EXPECT_EQ(record.type, kNativeEventMouseUp);
    Vector2 position{};
    Call<Id::Event_Internal_GetMousePosition>(event, &position);
    EXPECT_EQ(position.x, 7);
    // One event was queued and one was popped, so the queue is empty and the answer is false,
    // without an error.
    EXPECT_FALSE(Call<Id::Event_PopEvent>(event));

    Call<Id::Event_Cleanup>(event);
    EXPECT_EQ(event->m_Ptr, nullptr);
    // A script object whose record is gone and a null script object must end in the same error, so
    // the check has to cover the wrapper as well as its pointer.
    EXPECT_EQ(Raised([&] { Call<Id::Event_get_rawType>(event); }), "NullReferenceException: GetRef");
    EXPECT_EQ(Raised([&] { Call<Id::Event_get_rawType>(nullptr); }), "NullReferenceException: GetRef");
}

TEST(GUIBindings, StyleStateAndOffsetIndicesOutsideTheRecordRaiseTheArgumentError)
{
    auto* style = rt::New<ScriptStyle>();
    Call<Id::GUIStyle_Init>(style);
    GUIStyle& record = *static_cast<GUIStyle*>(style->m_Ptr);
    auto* state = rt::New<ScriptStyleState>();
    Call<Id::GUIStyleState_Init>(state);
    // The red component of 1 marks this state, so its arrival in the style can be recognised after
    // the assignment.
    const Color red = {1, 0, 0, 1};
    Call<Id::GUIStyleState_INTERNAL_set_textColor>(state, const_cast<Color*>(&red));

    // State 7 and offset 3 are the last inside the record; -1, 8 and 4 lie outside.
    void* address = nullptr;
    Call<Id::GUIStyle_INTERNAL_CALL_GetStyleStatePtr>(style, 7, &address);
    // Comparing addresses proves that the call hands out the style's own state and not a copy, so
    // writes through the pointer change the style.
    EXPECT_EQ(address, &record.states[7]);
    Call<Id::GUIStyle_AssignStyleState>(style, 7, state->m_Ptr);
    EXPECT_EQ(record.states[7].textColor[0], 1.0f);
    Call<Id::GUIStyle_INTERNAL_CALL_GetRectOffsetPtr>(style, 3, &address);
    // The index picks a fixed member of the record: 3 is overflow here, and 2 is padding in the
    // assignment below. Reordering the members the index maps to would break callers that pass
    // these numbers.
    EXPECT_EQ(address, &record.overflow);
    RectOffset offsets;
    offsets.left = 4;
    Call<Id::GUIStyle_AssignRectOffset>(style, 2, &offsets);
    EXPECT_EQ(record.padding.left, 4);
    // Pairs each bad call with a label. The lambdas all have different types, so std::function is
    // what lets them share one array.
    struct Case
    {
        const char* what;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"state -1", [&] { Call<Id::GUIStyle_INTERNAL_CALL_GetStyleStatePtr>(style, -1, &address); }},
        {"state 8", [&] { Call<Id::GUIStyle_INTERNAL_CALL_GetStyleStatePtr>(style, 8, &address); }},
        {"assign state 8", [&] { Call<Id::GUIStyle_AssignStyleState>(style, 8, state->m_Ptr); }},
        {"offset 4", [&] { Call<Id::GUIStyle_INTERNAL_CALL_GetRectOffsetPtr>(style, 4, &address); }},
        {"assign offset -1", [&] { Call<Id::GUIStyle_AssignRectOffset>(style, -1, &offsets); }},
    };
    // Only the start of the message is compared, so its wording after the exception's name is free
    // to change. The label tells which case failed.
    for (const Case& c : cases)
        EXPECT_EQ(Raised(c.call).rfind("ArgumentException", 0), 0u) << c.what;

    // A copy is a record of its own; a released record raises "GetRef".
    Call<Id::GUIStyle_set_fixedWidth>(style, 40.0f);
    // The width is 40 when the copy is made and 10 afterwards. The copy must still read 40, and
    // its left padding of 4, assigned earlier, shows that the nested offsets were copied too.
    auto* copy = rt::New<ScriptStyle>();
    Call<Id::GUIStyle_InitCopy>(copy, style);
    Call<Id::GUIStyle_set_fixedWidth>(style, 10.0f);
    EXPECT_EQ(Call<Id::GUIStyle_get_fixedWidth>(copy), 40.0f);
    EXPECT_EQ(static_cast<GUIStyle*>(copy->m_Ptr)->padding.left, 4);
    // The copy is still alive here and has its own record, so it needs its own cleanup below.
    // After this line the reference to the first record is no longer valid.
    Call<Id::GUIStyle_Cleanup>(style);
    EXPECT_EQ(Raised([&] { Call<Id::GUIStyle_get_fixedWidth>(style); }), "NullReferenceException: GetRef");
    Call<Id::GUIStyle_Cleanup>(copy);
    Call<Id::GUIStyleState_Cleanup>(state);
}

TEST(GUIBindings, UtilityCallsActOnTheCurrentDisplayAndTheClipPushKeepsTheCallersScrollOffset)
{
    // The utility calls take no display argument and act on whichever display was pushed last. The
    // pop at the end of the test must match this push.
    PushGUIDisplay(3);
    DisplayGUIState& state = GetDisplayGUIState(3);
    NativeEvent& event = state.GetCurrentEvent();
    event.type = kNativeEventRepaint;
    Call<Id::GUIUtility_set_keyboardControl>(12);
    EXPECT_EQ(state.keyboardControl, 12);
    // Fails only if display 0 has a state of its own and that state also holds 12, which would
    // mean the write reached more than the current display. If both indices give the same state
    // object, the check passes.
    EXPECT_EQ(GetDisplayGUIState(0).keyboardControl == 12 && &GetDisplayGUIState(0) != &state, false);
    Call<Id::GUI_set_changed>(true);
    EXPECT_EQ(state.changed, 1);
    EXPECT_TRUE(Call<Id::GUI_get_usePageScrollbars>());
    EXPECT_EQ(Call<Id::GUISettings_Internal_GetCursorFlashSpeed>(), 2.0f);

    // Begin leaves one entry on the clip stack, which is why the counts below are 2 after the push
    // and 1 after the pop.
    state.clip.Begin(event);
    // A clip reaching 5 units past the parent's left edge would move a caller's scroll offset by -5.
    Rect rect{-10005, 0, 100, 100};
    // Both offsets go in by address, so a write to the caller's scroll value would be visible
    // after the call.
    Vector2 scroll{0, 0}, render{0, 0};
    Call<Id::GUIClip_INTERNAL_CALL_Push>(&rect, &scroll, &render, false);
    EXPECT_EQ(state.clip.GetEntries().size(), 2u);
    EXPECT_EQ(scroll.x, 0.0f);
    Call<Id::GUIClip_Pop>();
    EXPECT_EQ(state.clip.GetEntries().size(), 1u);
    state.clip.End(event);
    // The display's state can outlive the test, so the values set above are put back before the
    // display is popped.
    state.keyboardControl = 0;
    state.changed = 0;
    PopGUIDisplay();
}
// The window call lists a window that takes no input from the rest (no modal window), sized by the caller's
// choice; the modal call keeps its window outside the list. A moved window keeps the moved rectangle for
// its next declaration, whatever the script passes.
TEST(GUIBindings, TheWindowCallListsANonModalWindowAndKeepsItsMovedRectangle)
{
    PushGUIDisplay(4);
    DisplayGUIState& state = GetDisplayGUIState(4);
    state.GetCurrentEvent().type = kNativeEventLayout;
    auto* title = rt::New<TorvoEngine::GUIContent>();
    title->CtorWithText(rt::StringNew("Settings"));
    // The result rectangle starts at zero, so the 10 and 120 checked below can only have come from
    // the call.
    Rect rect{10, 50, 240, 120}, out{};
    Call<Id::GUI_INTERNAL_CALL_DoWindow>(2, &rect, nullptr, title, nullptr, nullptr, false, &out);
    EXPECT_EQ(out.x, 10.0f);
    EXPECT_EQ(out.height, 120.0f);
    // The window set is read through this pointer from here on, and element 0 of its list a little
    // further down, so both checks stop the test instead of letting it crash.
    ASSERT_NE(state.windows, nullptr);
    EXPECT_EQ(state.windows->modalWindow, nullptr);
    ASSERT_EQ(state.windows->windows.size(), 1u);
    EXPECT_EQ(state.windows->windows[0]->id, 2);
    EXPECT_FALSE(state.windows->windows[0]->forceSize);
    EXPECT_EQ(state.windows->windows[0]->title.text, u"Settings");

    // Same size as the declared rectangle but 100 further along both axes, so x tells the two
    // apart: 110 when moved, 10 when declared.
    Rect moved{110, 150, 240, 120};
    Call<Id::GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow>(2, &moved);
    // The script passes x = 10 again and gets 110 back. The bool before the result is now true,
    // and the same window's forceSize follows it, so the flag is taken anew at each declaration.
    Call<Id::GUI_INTERNAL_CALL_DoWindow>(2, &rect, nullptr, title, nullptr, nullptr, true, &out);
    EXPECT_EQ(out.x, 110.0f);
    EXPECT_EQ(out.y, 150.0f);
    EXPECT_TRUE(state.windows->windows[0]->forceSize);
    // The previous declaration used up the moved rectangle, so the one the script passes counts
    // again.
    Call<Id::GUI_INTERNAL_CALL_DoWindow>(2, &rect, nullptr, title, nullptr, nullptr, true, &out);
    EXPECT_EQ(out.x, 10.0f) << "the moved rectangle holds for one declaration";

    Rect modalRect{0, 0, 50, 50};
    Call<Id::GUI_INTERNAL_CALL_DoModalWindow>(3, &modalRect, nullptr, title, nullptr, nullptr, &out);
    ASSERT_NE(state.windows->modalWindow, nullptr);
    EXPECT_EQ(state.windows->modalWindow->id, 3);
    EXPECT_EQ(state.windows->windows.size(), 1u);
    // The test releases the set itself, then clears the pointer so that the display's state is not
    // left pointing at freed memory.
    DestroyWindowSet(state.windows);
    state.windows = nullptr;
    PopGUIDisplay();
}
} // namespace
