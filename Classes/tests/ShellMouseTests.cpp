// A desktop's mouse, wheel and keys through the headless script's hardware input, as the player's touch
// start-up installs it: the engine's mouse buttons, position and wheel, its keys, and the GUI events.
#include "platform/appkit/testing/TemporaryHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Classes/TouchInput.h"
#include "engine/interfaces/NativeEvent.h"
#include "engine/objects/GameManager.h"
#include "engine/interfaces/GUIEventManager.h"
#include "engine/interfaces/InputManager.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/Foundation.h"

namespace
{
// The backend belongs to the platform layer once it is installed, because the unique_ptr hands it
// over; `backend` is a borrowed pointer kept for scripting and running frames. The input manager
// is the fixture's own and is deleted in TearDown.
class ShellMouse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        backend = new ak::HeadlessBackend();
        ak::InstallBackend(std::unique_ptr<ak::Backend>(backend));
        input = CreateObjectOfClass<InputManager>();
        SetManagerPtrInContext(kInputManager, input);
        InitTouchInput();
        ResetMouseEmulationForTests();
        // The event queue is shared by the process, so an event left from an earlier test would
        // break the exact lists compared below.
        GetGUIEventManager().Clear();
    }
    void TearDown() override
    {
        ShutdownTouchInput();
        GetGUIEventManager().Clear();
        // The context lets go of the manager before it is deleted, so the context is not left
        // pointing at a dead object.
        SetManagerPtrInContext(kInputManager, nullptr);
        Object::DeleteInstance(input);
        ak::RemoveBackend();
    }
    // Drains the queue to its end, so each call answers just the events queued since the last
    // call, in queue order.
    std::vector<int64_t> TakeEventTypes()
    {
        std::vector<int64_t> types;
        NativeEvent e;
        while (GetGUIEventManager().GetNextEvent(e))
            types.push_back(e.type);
        return types;
    }
    ak::HeadlessBackend* backend = nullptr;
    InputManager* input = nullptr;
};

TEST_F(ShellMouse, ScriptedButtonsMovesWheelAndKeysReachTheInputManagerAndTheGUIQueue)
{
    // The number before each colon is the frame that plays the entry, so every RunFrames(1) below
    // plays one group: the move, the press, the release with wheel and key, then the key's
    // release.
    ASSERT_TRUE(backend->AddScript("1:mousemove 100 200;2:mouse right down 100 200;3:mouse right up 110 200;"
                                   "3:wheel 2;3:key 13 down;4:key 13 up"));
    backend->RunFrames(1);
    const float point[2] = {100, 200};
    float expected[2];
    ViewPointToScreen(point, nullptr, expected);
    EXPECT_EQ(input->m_MousePositionX, expected[0]);
    EXPECT_EQ(input->m_MousePositionY, expected[1]);
    EXPECT_EQ(TakeEventTypes(), (std::vector<int64_t>{kNativeEventMouseMove}));

    backend->RunFrames(1);
    // Mouse buttons are keys counted from 323 for the left one, so button 1 is 323 + 1 = 324.
    EXPECT_TRUE(input->GetKeyDown(324)) << "the right button is mouse button 1";
    EXPECT_TRUE(input->GetKey(324));
    EXPECT_EQ(TakeEventTypes(), (std::vector<int64_t>{kNativeEventMouseDown}));
    input->InputEndFrame();

    backend->RunFrames(1);
    EXPECT_TRUE(input->GetKeyUp(324));
    EXPECT_EQ(input->m_MouseScrollDeltaY, 2.0f);
    EXPECT_TRUE(input->GetKeyDown(13));
    // One scripted release queues two mouse-up events; the wheel and the key follow in script
    // order.
    EXPECT_EQ(TakeEventTypes(), (std::vector<int64_t>{kNativeEventMouseUp, kNativeEventMouseUp,
                                                      kNativeEventScrollWheel, kNativeEventKeyDown}));
    input->InputEndFrame();
    EXPECT_EQ(input->m_MouseScrollDeltaY, 0.0f) << "the wheel counts for one frame";

    backend->RunFrames(1);
    EXPECT_TRUE(input->GetKeyUp(13));
    EXPECT_FALSE(input->GetKey(13));
}

TEST_F(ShellMouse, AfterTheShutdownTheScriptedMouseIsDropped)
{
    ShutdownTouchInput();
    ASSERT_TRUE(backend->AddScript("1:mouse left down 10 10"));
    backend->RunFrames(1);
    EXPECT_FALSE(input->GetKeyDown(323));
    EXPECT_TRUE(TakeEventTypes().empty());
    // Starts touch input again so that the shutdown in TearDown has a start to match.
    InitTouchInput();
}
} // namespace
