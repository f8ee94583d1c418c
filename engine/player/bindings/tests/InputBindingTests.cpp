// Script input and time on the engine's input and time managers: key-code and mouse-button rules,
// key names, the mouse position's z, axes, and the frame clock with its refused time scales.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "engine/objects/tests/support/LogCapture.h"
#include "engine/interfaces/InputManager.h"
#include "engine/player/MousePresence.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/input/Time.h"

namespace
{
using bindtest::Raised;
using TorvoEngine::Input;
using TorvoEngine::Time;

// The managers in their context slots, as the player has them.
class InputBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Input = CreateObjectOfClass<InputManager>();
        m_Time = CreateObjectOfClass<TimeManager>();
        m_Time->ResetTime(true);
        // The managers already in the slots are remembered before they are replaced; afterwards
        // the context could no longer give them back.
        m_OldTime = GetManagerFromContext(kTimeManager);
        m_OldInput = GetManagerFromContext(kInputManager);
        SetManagerPtrInContext(kTimeManager, m_Time);
        SetManagerPtrInContext(kInputManager, m_Input);
        // Two whole frames pass before a test body starts, so the clock and the input state have
        // been through Update and ProcessInput.
        Frame();
        Frame();
    }
    // The old managers return to their slots before the test's own are deleted, so the context
    // does not point at a deleted object in between.
    void TearDown() override
    {
        SetManagerPtrInContext(kTimeManager, m_OldTime);
        SetManagerPtrInContext(kInputManager, m_OldInput);
        ::Object::DeleteInstance(m_Input);
        ::Object::DeleteInstance(m_Time);
    }
    // One frame in fixed order: close the input of the last frame, move the clock, then process
    // new input. This step turns a fresh press into a held one: a button's "down" reads true
    // before it and false after it, while the plain button state stays true.
    void Frame()
    {
        m_Input->InputEndFrame();
        m_Time->Update();
        m_Input->ProcessInput();
    }
    // These two belong to the test and are deleted in TearDown. The old pointers below are only
    // borrowed and put back.
    InputManager* m_Input = nullptr;
    TimeManager* m_Time = nullptr;
    ::Object* m_OldTime = nullptr;
    ::Object* m_OldInput = nullptr;
};

TEST_F(InputBindingTest, KeyCodesAndMouseButtonsAreCheckedBeforeTheManagerIsAsked)
{
    // No frame runs between the key change and the query, so a press counts as "down" at once.
    m_Input->SetKeyState(97, true); // "a"
    EXPECT_TRUE(Input::GetKeyDown(97));
    // Code 0 passes the range check and simply reads as not pressed, unlike the codes below, which
    // raise an error.
    EXPECT_FALSE(Input::GetKeyDown(0));
    EXPECT_FALSE(Input::GetKeyUp(0));
    // One value lies above the range and one below it, so both ends of the check are exercised.
    for (int32_t bad : {570, -1})
    {
        EXPECT_EQ(Raised([bad] { Input::GetKeyDown(bad); }), "ArgumentException: Invalid KeyCode enum.");
        EXPECT_EQ(Raised([bad] { Input::GetKeyUp(bad); }), "ArgumentException: Invalid KeyCode enum.");
    }
    EXPECT_EQ(Raised([] { Input::GetMouseButton(7); }), "ArgumentException: Invalid mouse button index.");
    EXPECT_EQ(Raised([] { Input::GetMouseButtonDown(-1); }),
              "ArgumentException: Invalid mouse button index.");
    EXPECT_EQ(Raised([] { Input::GetMouseButtonUp(7); }), "ArgumentException: Invalid mouse button index.");

    // Mouse buttons share the key table: button n is key 323 + n, so button 1 is key 324.
    m_Input->SetKeyState(323 + 1, true);
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetMouseButton(1));
    Frame();
    EXPECT_FALSE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetMouseButton(1));
    // Key 97 has been held since the start of the test. Its release must be seen alike by name and
    // by code, since both lead to the same key.
    m_Input->SetKeyState(97, false);
    EXPECT_TRUE(Input::GetKeyUp(rt::StringNew("a")));
    EXPECT_TRUE(Input::GetKeyUp(97));
    EXPECT_EQ(Raised([] { Input::GetKeyUp(rt::StringNew("no such key")); }),
              "ArgumentException: Input Key named: no such key is unknown");
}

TEST_F(InputBindingTest, MouseAxesAndComposition)
{
    m_Input->m_MousePositionX = 12.5f;
    m_Input->m_MousePositionY = -3.0f;
    m_Input->m_MouseScrollDeltaY = 2.0f;
    const TorvoEngine::Vector3 p = Input::get_mousePosition();
    EXPECT_EQ(p.x, 12.5f);
    EXPECT_EQ(p.y, -3.0f);
    EXPECT_EQ(p.z, 0.0f);
    EXPECT_EQ(Input::get_mouseScrollDelta().y, 2.0f);
    // The headless shell stands in for the touch-only device; the window shell reports its mouse.
    EXPECT_FALSE(Input::get_mousePresent());
    // This flag is not part of the two managers, so TearDown does not restore it; the test has to
    // set it back to false itself.
    SetShellMousePresent(true);
    EXPECT_TRUE(Input::get_mousePresent());
    SetShellMousePresent(false);
    EXPECT_FALSE(Input::get_mousePresent());
    EXPECT_TRUE(Input::get_touchSupported());
    EXPECT_EQ(Input::GetAxisRaw(rt::StringNew("Horizontal")), m_Input->GetAxisRaw("Horizontal"));
    // The axis is read after a frame, once ProcessInput has seen the held key. The raw value is
    // then the full 1.0, whereas GetAxis is compared only with the manager's own answer.
    m_Input->SetKeyState(275, true); // "right"
    Frame();
    EXPECT_EQ(Input::GetAxisRaw(rt::StringNew("Horizontal")), 1.0f);
    EXPECT_EQ(Input::GetAxis(rt::StringNew("Horizontal")), m_Input->GetAxis("Horizontal"));
    Input::set_imeCompositionMode(TorvoEngine::IMECompositionMode::On);
    EXPECT_EQ(m_Input->GetIMECompositionMode(), 1);
    // The manager keeps whole numbers and the fraction is cut off, not rounded: 40.7 becomes 40,
    // not 41.
    Input::set_compositionCursorPos(TorvoEngine::Vector2{40.7f, 8.0f});
    EXPECT_EQ(m_Input->m_CompositionCursorPosX, 40);
    EXPECT_EQ(m_Input->m_CompositionCursorPosY, 8);
    EXPECT_EQ(rt::StringToUtf8(Input::get_compositionString()), "");
    // Text outside ASCII has to survive the way into a script string and back to UTF-8 byte for
    // byte.
    m_Input->SetCompositionString("\xE3\x81\x8B");
    EXPECT_EQ(rt::StringToUtf8(Input::get_compositionString()), "\xE3\x81\x8B");
}

TEST_F(InputBindingTest, TimeReadsTheManagerAndRefusesScalesOutsideTheRange)
{
    TimeManager& t = *m_Time;
    // Exact equality works for these getters because no frame runs between the two reads. The
    // casts narrow the manager's value to the float that the script gets.
    EXPECT_EQ(Time::get_deltaTime(), t.GetDeltaTime());
    EXPECT_EQ(Time::get_time(), static_cast<float>(t.GetCurTime()));
    EXPECT_EQ(Time::get_unscaledDeltaTime(), static_cast<float>(t.GetUnscaledDeltaTime()));
    EXPECT_EQ(Time::get_fixedDeltaTime(), t.GetFixedDeltaTime());
    EXPECT_EQ(Time::get_frameCount(), t.GetFrameCount());
    // The wall clock moves between reads: the script's reading lies between two of the manager's.
    const float before = static_cast<float>(t.GetRealtime());
    const float read = Time::get_realtimeSinceStartup();
    const float after = static_cast<float>(t.GetRealtime());
    // Equality is allowed on both sides, since neighbouring clock readings may round to the same
    // float.
    EXPECT_LE(before, read);
    EXPECT_LE(read, after);
    // Both bounds, 0 and 100, are accepted. The order matters: 0.5 comes last and is the value the
    // refused scales below must leave in place.
    for (float accepted : {0.0f, 100.0f, 0.5f})
    {
        Time::set_timeScale(accepted);
        EXPECT_EQ(Time::get_timeScale(), accepted);
    }
    // NaN is a case of its own because it compares false with both bounds: a check for "below 0 or
    // above 100" would let it through.
    for (float refused : {101.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        // A new capture for each value, so the count of 1 means one message per refusal and not a
        // running total.
        objects_test::LogCapture log;
        Time::set_timeScale(refused);
        EXPECT_EQ(Time::get_timeScale(), 0.5f);
        EXPECT_EQ(log.Count("Time.timeScale is out of range. Needs to be between 0 and 100."), 1u);
    }
    Time::set_timeScale(1.0f);
}
} // namespace
