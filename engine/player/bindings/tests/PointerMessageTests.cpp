// The pointer messages of one hit-test slot across frames, with the first mouse button driven through the
// input manager: hover, press and release on one object, a drag from one object to another, a
// release elsewhere, a destroyed object that gets nothing, and the slots kept apart. The messages reach the
// objects' script components by the shared names and are compared with a stored log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/objects/DestroyObject.h"
#include "engine/player/InputManager.h"
#include "engine/player/TimeManager.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/api/input/SendMouseEvents.h"
#include "engine/player/bindings/tests/BindingsTestClasses.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"

namespace pointer_message_tests
{
namespace TE = TorvoEngine;
using Hit = TE::SendMouseEvents::HitInfo;
using bindtest::PointerReceiver;

constexpr int32_t kMouseButton0 = 323;

class PointerMessageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Input = CreateObjectOfClass<InputManager>();
        m_Time = CreateObjectOfClass<TimeManager>();
        m_Time->ResetTime(true);
        m_OldTime = GetManagerFromContext(kTimeManager);
        m_OldInput = GetManagerFromContext(kInputManager);
        SetManagerPtrInContext(kTimeManager, m_Time);
        SetManagerPtrInContext(kInputManager, m_Input);
        Frame();
        PointerReceiver::Log().clear();
        m_Camera = Make("Camera");
        m_A = Make("A");
        m_B = Make("B");
        // Slots forget what earlier tests left in them.
        for (int32_t slot = 0; slot < TE::SendMouseEvents::kSlotCount; ++slot)
            TE::SendMouseEvents::SendSlotEvents(slot, Hit{});
        PointerReceiver::Log().clear();
    }
    void TearDown() override
    {
        for (TE::GameObject* go : m_Made)
            if (::Object* native = Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(go)))
                DestroyObject(native);
        SetManagerPtrInContext(kTimeManager, m_OldTime);
        SetManagerPtrInContext(kInputManager, m_OldInput);
        ::Object::DeleteInstance(m_Input);
        ::Object::DeleteInstance(m_Time);
    }
    TE::GameObject* Make(const char* name)
    {
        auto* go = rt::NewObject<TE::GameObject>(rt::StringNew(name));
        m_Made.push_back(go);
        m_Receivers.push_back(go->AddComponent<PointerReceiver>());
        return go;
    }
    void Frame()
    {
        m_Input->InputEndFrame();
        m_Time->Update();
        m_Input->ProcessInput();
    }
    // One frame of slot 1: the button state, then the frame's hit.
    void Step(bool button, TE::GameObject* over)
    {
        m_Input->SetKeyState(kMouseButton0, button);
        TE::SendMouseEvents::SendSlotEvents(1, over ? Hit{over, m_Camera->GetComponent<PointerReceiver>()} : Hit{});
        Frame();
    }

    rt::Frame m_Frame;
    InputManager* m_Input = nullptr;
    TimeManager* m_Time = nullptr;
    ::Object* m_OldTime = nullptr;
    ::Object* m_OldInput = nullptr;
    std::vector<TE::GameObject*> m_Made;
    std::vector<PointerReceiver*> m_Receivers;
    TE::GameObject* m_Camera = nullptr;
    TE::GameObject* m_A = nullptr;
    TE::GameObject* m_B = nullptr;
};

TEST_F(PointerMessageTest, PressReleaseDragAndHoverAcrossFramesMatchTheStoredLog)
{
    Step(false, m_A); // the pointer comes onto A
    Step(true, m_A);  // press on A
    Step(false, m_A); // release on A: a click
    Step(true, m_A);  // press on A again
    Step(true, m_B);  // held, moved onto B
    Step(false, m_B); // released over B: no click for A
    Step(false, nullptr);
    Step(false, nullptr);
    const std::vector<std::string> expected = {
        "A:entered", "A:hovered",                                // 1
        "A:pressed", "A:hovered",                                // 2
        "A:clicked", "A:released", "A:hovered",                  // 3
        "A:pressed", "A:hovered",                                // 4
        "A:dragged", "A:left", "B:entered", "B:hovered",         // 5
        "A:released", "B:hovered",                               // 6
        "B:left",                                                // 7
    };
    EXPECT_EQ(PointerReceiver::Log(), expected);
}

TEST_F(PointerMessageTest, ADestroyedObjectGetsNoMessagesAndCountsAsNothing)
{
    Step(false, m_A);
    Step(true, m_A);
    TE::Object::DestroyImmediate(m_A);
    PointerReceiver::Log().clear();
    Step(true, nullptr);  // held: the pressed object is gone, no drag; no exit to it either
    Step(false, m_B);
    Step(false, m_B);
    const std::vector<std::string> expected = {"B:entered", "B:hovered", "B:hovered"};
    EXPECT_EQ(PointerReceiver::Log(), expected);
}

TEST_F(PointerMessageTest, SlotsKeepTheirOwnPressesAndAMissDoesNotPress)
{
    m_Input->SetKeyState(kMouseButton0, true);
    const Hit onA{m_A, m_Camera->GetComponent<PointerReceiver>()};
    TE::SendMouseEvents::SendSlotEvents(0, onA);
    TE::SendMouseEvents::SendSlotEvents(2, Hit{}); // pressed over nothing in slot 2
    Frame();
    m_Input->SetKeyState(kMouseButton0, false);
    TE::SendMouseEvents::SendSlotEvents(0, Hit{});
    TE::SendMouseEvents::SendSlotEvents(2, onA);
    const std::vector<std::string> expected = {"A:pressed", "A:entered", "A:hovered", "A:released", "A:left",
                                               "A:entered", "A:hovered"};
    EXPECT_EQ(PointerReceiver::Log(), expected);
    // A hit without a live camera does not exist.
    EXPECT_FALSE(Hit::op_Implicit(Hit{m_A, nullptr}));
    EXPECT_TRUE(Hit::SameTarget(Hit{}, Hit{nullptr, nullptr}));
    TE::SendMouseEvents::SetMouseMoved();
    EXPECT_TRUE(TE::SendMouseEvents::s_MouseOverGui);
    TE::SendMouseEvents::s_MouseOverGui = false;
}
} // namespace pointer_message_tests
