// Script code reading touches through TorvoEngine.Input over the shell's touch table (published to the
// engine's touch interface), with the bodies registered by the player's start-up (the runtime start of
// this group's start-up).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Classes/ScreenManagerIPhone.h"
#include "Classes/TouchInput.h"
#include "engine/objects/GameManager.h"
#include "engine/interfaces/GUIEventManager.h"
#include "engine/interfaces/InputManager.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"

namespace
{
using TorvoEngine::Input;
using TorvoEngine::Touch;
namespace icall = TorvoEngine::icall;

// Takes touches along their whole path: Send feeds the shell's touch table, PublishTouches makes a
// frame of it available, and the script-side Input calls read that frame. The fixture supplies the
// screen, view and input manager this needs.
class TouchScript : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetScreenManager().ResetForTests();
        CreateScreenManagerIPhone();
        // The screen is 750 by 1334 pixels and the view 375 by 667 points, so each point covers
        // two pixels. The positions expected below depend on this ratio.
        GetScreenManager().SetSystemScreenSize(750, 1334, 1);
        m_View = std::make_shared<ak::View>(ak::Rect{ak::Point{}, ak::Size{375, 667}});
        m_Input = CreateObjectOfClass<InputManager>();
        SetManagerPtrInContext(kInputManager, m_Input);
        InitTouchInput();
        ResetMouseEmulationForTests();
    }
    void TearDown() override
    {
        ResetTouchTable();
        // The context's pointer is cleared before the manager is deleted, so that it never refers
        // to a destroyed object.
        SetManagerPtrInContext(kInputManager, nullptr);
        Object::DeleteInstance(m_Input);
        GetGUIEventManager().Clear();
    }
    std::shared_ptr<ak::Touch> Finger(ak::Point p)
    {
        auto t = std::make_shared<ak::Touch>();
        t->view = m_View.get();
        // Both locations start equal, so the touch carries no movement. The view is held as a raw
        // pointer, so m_View must outlive the touch.
        t->windowLocation = t->previousWindowLocation = p;
        return t;
    }
    // Only t is reported as changed, while all lists every finger of the event, including one that
    // is just ending.
    void Send(const std::shared_ptr<ak::Touch>& t, ak::TouchPhase phase, const ak::TouchSet& all)
    {
        t->phase = phase;
        ProcessTouches({t}, all);
    }

    std::shared_ptr<ak::View> m_View;
    InputManager* m_Input = nullptr;
};

// Uses no fixture, because the bodies must already be registered by the start-up, before any test
// sets up touches.
TEST(TouchScriptStartup, ThePlayersStartUpRegistersTheTouchBodies)
{
    const std::vector<const char*> unregistered = icall::ListUnregistered();
    for (icall::Id id : {icall::Id::Input_get_touchCount, icall::Id::Input_INTERNAL_CALL_GetTouch})
    {
        const std::string name = icall::Name(id);
        // name is a std::string, so this compares the characters and not the two pointers.
        for (const char* missing : unregistered)
            EXPECT_NE(name, missing);
    }
}

TEST_F(TouchScript, ScriptsReadTheTableFrameByFrame)
{
    auto held = Finger(ak::Point{375, 667});
    auto tap = Finger(ak::Point{100, 200});
    Send(held, ak::TouchPhase::Began, {held});
    Send(tap, ak::TouchPhase::Began, {held, tap});
    // The tap begins and ends before the first publish. The table must spread this over frames:
    // Began in frame 0, Ended in frame 1, gone in frame 2, so a script polling once a frame still
    // sees both phases.
    Send(tap, ak::TouchPhase::Ended, {held, tap});

    for (int frame = 0; frame < 3; ++frame)
    {
        PublishTouches();
        ASSERT_EQ(Input::get_touchCount(), GetTouchCount()) << "frame " << frame;
        rt::Array<Touch>* touches = Input::get_touches();
        ASSERT_EQ(touches->Length(), GetTouchCount());
        for (int32_t i = 0; i < GetTouchCount(); ++i)
        {
            TouchRecord record;
            ASSERT_TRUE(GetTouch(i, &record));
            const Touch touch = Input::GetTouch(i);
            // Compared byte for byte, so the script's Touch has to keep the same layout as
            // TouchRecord.
            EXPECT_EQ(std::memcmp(&touch, &record, sizeof(record)), 0) << "frame " << frame << " touch " << i;
            EXPECT_EQ(std::memcmp(&(*touches)[i], &record, sizeof(record)), 0);
        }
        if (frame == 0)
        {
            ASSERT_EQ(Input::get_touchCount(), 2);
            EXPECT_EQ(Input::GetTouch(1).get_phase(), TorvoEngine::TouchPhase::Began);
            EXPECT_FLOAT_EQ(Input::GetTouch(1).get_position().x, 200.0f);
            // The tap at (100, 200) points is (200, 400) in pixels. Scripts measure y from the
            // bottom edge, which gives 1334 - 400 = 934.
            EXPECT_FLOAT_EQ(Input::GetTouch(1).get_position().y, 1334.0f - 400.0f);
        }
        if (frame == 1)
        {
            // The held finger sent nothing new after Began, so its second frame reports
            // Stationary.
            EXPECT_EQ(Input::GetTouch(0).get_phase(), TorvoEngine::TouchPhase::Stationary);
            EXPECT_EQ(Input::GetTouch(1).get_phase(), TorvoEngine::TouchPhase::Ended);
        }
    }
    // After the third publish only the held finger is left, as the tap was dropped once its Ended
    // frame had been shown.
    EXPECT_EQ(Input::get_touchCount(), 1);
}

TEST_F(TouchScript, AnIndexOutsideTheFramesTouchesRaisesAndNoTouchesGiveAnEmptyArray)
{
    PublishTouches();
    EXPECT_EQ(Input::get_touchCount(), 0);
    EXPECT_EQ(Input::get_touches()->Length(), 0);
    // With no touches even index 0 is out of range and raises, whereas get_touches above returns
    // an empty array and not null.
    EXPECT_EQ(apitest::Raised([] { Input::GetTouch(0); }), "ArgumentException: Index out of bounds.");

    auto finger = Finger(ak::Point{10, 10});
    Send(finger, ak::TouchPhase::Began, {finger});
    PublishTouches();
    ASSERT_EQ(Input::get_touchCount(), 1);
    // One touch makes 0 the only valid index, so the cases are one below it, the count itself and
    // a value far beyond.
    for (int32_t index : {-1, 1, 128})
        EXPECT_EQ(apitest::Raised([index] { Input::GetTouch(index); }), "ArgumentException: Index out of bounds.")
            << index;
}
} // namespace
