// The script side of input, screen and the on-screen keyboard against recording bodies: the touch
// array, zero-filled locals, the keyboard's argument record and the overloads' defaults.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/input/TouchScreenKeyboard.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"

namespace
{
using namespace TorvoEngine;
using icall::Id;

// Installs recording bodies behind the internal calls, drives the script-side wrappers, and
// compares what reached the bodies with what the wrappers gave back. The bodies capture nothing,
// so they share one global record with the tests. Each test registers the bodies first, makes its
// calls and then reads the record. Nothing resets that record between tests, so a test sets or
// overwrites the fields it depends on.
struct Recorded
{
    int32_t touchCount = 0;
    // Only ever combined with AND, so a single nonzero byte in one call keeps it false for the
    // rest of the run.
    bool touchLocalWasZero = true;
    TouchScreenKeyboard_InternalConstructorHelperArguments keyboard{};
    std::string text;
    std::string placeholder;
    // Starts at -1 so that a recorded 0 proves the call arrived.
    int32_t refreshRate = -1;
};
Recorded g_rec;

void RegisterRecordingBodies()
{
    icall::Register<Id::Input_get_touchCount>([] { return g_rec.touchCount; });
    icall::Register<Id::Input_INTERNAL_CALL_GetTouch>(
        [](int32_t index, Touch* out)
        {
            // The bytes are inspected before the fields below are written; afterwards the check
            // would see this body's own values.
            const auto* bytes = reinterpret_cast<const unsigned char*>(out);
            for (size_t i = 0; i < sizeof(Touch); ++i)
                g_rec.touchLocalWasZero = g_rec.touchLocalWasZero && bytes[i] == 0;
            // Values derived from the index show mixed-up elements: index 2 gives finger 20 at (2,
            // 2).
            out->m_FingerId = index * 10;
            out->m_Position = Vector2{static_cast<float>(index), 2.0f};
            out->m_Phase = TouchPhase::Moved;
        });
    icall::Register<Id::TouchScreenKeyboard_TouchScreenKeyboard_InternalConstructorHelper>(
        [](TouchScreenKeyboard* self, TouchScreenKeyboard_InternalConstructorHelperArguments* args,
           rt::String* text, rt::String* placeholder)
        {
            // Copied by value so the test can still read the record after Open has returned.
            g_rec.keyboard = *args;
            g_rec.text = rt::StringToUtf8(text);
            g_rec.placeholder = rt::StringToUtf8(placeholder);
            // The record's address serves as a recognisable non-null handle that the test can
            // compare.
            self->m_NativeKeyboard = &g_rec;
        });
    icall::Register<Id::Screen_SetResolution>([](int32_t, int32_t, bool, int32_t rate)
                                              { g_rec.refreshRate = rate; });
}

TEST(ScriptInput, TouchesAreOneGetTouchPerTouchThroughZeroFilledLocals)
{
    RegisterRecordingBodies();
    g_rec.touchCount = 0;
    // No touches must still give an array of length 0, not null.
    EXPECT_EQ(Input::get_touches()->Length(), 0);
    g_rec.touchCount = 3;
    rt::Array<Touch>* touches = Input::get_touches();
    ASSERT_EQ(touches->Length(), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ((*touches)[i].get_fingerId(), i * 10);
        EXPECT_EQ((*touches)[i].get_position().x, static_cast<float>(i));
        EXPECT_EQ((*touches)[i].get_phase(), TouchPhase::Moved);
    }
    EXPECT_TRUE(g_rec.touchLocalWasZero);
    EXPECT_EQ(Input::GetTouch(1).get_fingerId(), 10);
}

TEST(ScriptInput, KeyboardFillsItsArgumentRecordAndOpenDefaultsTheRest)
{
    RegisterRecordingBodies();
    // Secure, alert and placeholder are omitted here and must arrive as 0, 0 and an empty string.
    TouchScreenKeyboard* k =
        TouchScreenKeyboard::Open(rt::StringNew("hi"), TouchScreenKeyboardType::EmailAddress, true, false);
    EXPECT_EQ(k->m_NativeKeyboard, &g_rec);
    EXPECT_EQ(g_rec.keyboard.keyboardType, 7u);
    EXPECT_EQ(g_rec.keyboard.autocorrection, 1u);
    EXPECT_EQ(g_rec.keyboard.multiline, 0u);
    EXPECT_EQ(g_rec.keyboard.secure, 0u);
    EXPECT_EQ(g_rec.keyboard.alert, 0u);
    EXPECT_EQ(g_rec.text, "hi");
    EXPECT_EQ(g_rec.placeholder, "");
    // With every argument supplied, the flags set to 0 by the first call must now read 1, so no
    // default overrides them.
    TouchScreenKeyboard::Open(rt::StringNew(""), TouchScreenKeyboardType::Default, false, true, true, true,
                              rt::StringNew("name"));
    EXPECT_EQ(g_rec.keyboard.secure, 1u);
    EXPECT_EQ(g_rec.keyboard.alert, 1u);
    EXPECT_EQ(g_rec.placeholder, "name");
}

TEST(ScriptInput, ScreenOverloadAndResolutionText)
{
    RegisterRecordingBodies();
    Screen::SetResolution(640, 480, true);
    EXPECT_EQ(g_rec.refreshRate, 0);
    const Resolution r{1024, 768, 60};
    EXPECT_EQ(r.get_width(), 1024);
    EXPECT_EQ(rt::StringToUtf8(r.ToString()), "1024 x 768 @ 60Hz");
    // No body is registered above for this call, so the raised text has to name it.
    EXPECT_THAT(apitest::Raised([] { Screen::get_dpi(); }),
                testing::HasSubstr("TorvoEngine.Screen::get_dpi()"));
}
} // namespace
