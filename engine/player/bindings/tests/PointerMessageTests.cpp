// The pointer messages of one hit-test slot across frames, with the first mouse button driven through the
// input manager: hover, press and release on one object, a drag from one object to another, a
// release elsewhere, a destroyed object that gets nothing, and the slots kept apart. The messages reach the
// objects' script components by the shared names and are compared with a stored log. The whole frame's sweep
// runs too: real cameras over a collider under the pointer, their order, clear flags and render targets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>

#include "engine/camera/Camera.h"
#include "engine/camera/RenderManager.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/InputManager.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingInvocation.h"
#include "engine/scripting/ScriptingManager.h"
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
        m_Eye = m_Camera->AddComponent<TE::Camera>();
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
        TE::SendMouseEvents::SendSlotEvents(1, over ? Hit{over, m_Eye} : Hit{});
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
    TE::Camera* m_Eye = nullptr;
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
    const Hit onA{m_A, m_Eye};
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

void ScreenSize(int32_t& width, int32_t& height)
{
    width = 640;
    height = 480;
}

// The frame's sweep on a 640 x 480 screen: the fixture's camera at z = -10 looking down +z at a box collider
// at the origin that carries a receiver, the pointer placed through the input manager.
class PointerSweepTest : public PointerMessageTest
{
protected:
    void SetUp() override
    {
        PointerMessageTest::SetUp();
        m_OldScreenSize = GetCameraServices().getScreenSize;
        GetCameraServices().getScreenSize = &ScreenSize;
        m_Physics = CreateObjectOfClass<PhysicsManager>();
        m_OldPhysics = GetManagerFromContext(kPhysicsManager);
        SetManagerPtrInContext(kPhysicsManager, m_Physics);
        Native(m_Eye)->GetGameObject().GetTransform()->SetPosition(Vector3f(0, 0, -10));
        const char* components[] = {"Transform", "BoxCollider", nullptr};
        ::GameObject* cube = CreateGameObject("Cube", components);
        m_Cube = reinterpret_cast<TE::GameObject*>(Scripting::GetOrCreateScriptingObject(cube));
        m_Made.push_back(m_Cube);
        m_Cube->AddComponent<PointerReceiver>();
    }
    void TearDown() override
    {
        PointerMessageTest::TearDown();
        SetManagerPtrInContext(kPhysicsManager, m_OldPhysics);
        ::Object::DeleteInstance(m_Physics);
        GetCameraServices().getScreenSize = m_OldScreenSize;
    }
    static ::Camera* Native(TE::Camera* camera)
    {
        return static_cast<::Camera*>(
            Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(camera)));
    }
    // One frame: the pointer and the button, then the player loop's call, by name as the loop makes it.
    void Sweep(float x, float y, bool button = false)
    {
        m_Input->m_MousePositionX = x;
        m_Input->m_MousePositionY = y;
        m_Input->SetKeyState(kMouseButton0, button);
        const ScriptingMethodPair method = GetCommonScriptingClasses().sendMouseEventsDoSendMouseEvents;
        ASSERT_TRUE(method.IsValid());
        ScriptingInvocation invocation(method);
        invocation.AddInt(1);
        invocation.Invoke(nullptr);
        Frame();
    }
    std::vector<std::string> TakeLog() { return std::exchange(PointerReceiver::Log(), {}); }

    TE::GameObject* m_Cube = nullptr;
    PhysicsManager* m_Physics = nullptr;
    ::Object* m_OldPhysics = nullptr;
    void (*m_OldScreenSize)(int32_t&, int32_t&) = nullptr;
};

TEST_F(PointerSweepTest, ACameraOverAColliderSendsTheMessagesInOrderAndTheGuiFlagSuppressesOneFrame)
{
    ASSERT_NE(GetRaycastModule(), nullptr);
    Sweep(320, 240);       // onto the cube
    Sweep(320, 240, true); // press
    Sweep(320, 240);       // release on it: a click
    Sweep(5, 5);           // off the cube, still inside the camera
    Sweep(320, 240);
    TE::SendMouseEvents::SetMouseMoved();
    Sweep(320, 240);       // the GUI has the pointer: no hit tests this frame
    Sweep(320, 240);
    Sweep(700, 240);       // outside the camera's pixel rectangle
    const std::vector<std::string> expected = {
        "Cube:entered", "Cube:hovered",                   // 1
        "Cube:pressed", "Cube:hovered",                   // 2
        "Cube:clicked", "Cube:released", "Cube:hovered",  // 3
        "Cube:left",                                      // 4
        "Cube:entered", "Cube:hovered",                   // 5
        "Cube:left",                                      // 6
        "Cube:entered", "Cube:hovered",                   // 7
        "Cube:left",                                      // 8
    };
    EXPECT_EQ(TakeLog(), expected);
    EXPECT_FALSE(TE::SendMouseEvents::s_MouseOverGui);
    ASSERT_NE(TE::SendMouseEvents::s_Cameras, nullptr);
    EXPECT_EQ(TE::SendMouseEvents::s_Cameras->Length(), 1);
}

TEST_F(PointerSweepTest, ALaterCameraThatMissesClearsTheSlotOnlyWithSkyboxOrColourClears)
{
    // A second camera, later in the list, looking at empty space far to the side.
    TE::Camera* side = Make("Side")->AddComponent<TE::Camera>();
    ::Camera* native = Native(side);
    native->SetDepth(1);
    native->GetGameObject().GetTransform()->SetPosition(Vector3f(100, 0, -10));
    native->SetClearFlags(3); // depth only: a miss keeps what the first camera found
    Sweep(320, 240);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Cube:entered", "Cube:hovered"}));
    EXPECT_EQ(TE::SendMouseEvents::s_LastHits->Data()[1].camera, m_Eye);
    native->SetClearFlags(2); // a solid colour: the miss clears the slot
    Sweep(320, 240);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Cube:left"}));
    native->SetEventMask(0); // no ray casts from it at all
    Sweep(320, 240);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Cube:entered", "Cube:hovered"}));
    EXPECT_EQ(TE::SendMouseEvents::s_Cameras->Length(), 2);

    // A camera drawing into a texture, last in the list, that would clear the slot: the player loop's call
    // passes it over, a call that keeps such cameras lets it decide.
    RenderTexture* target = CreateObjectOfClass<RenderTexture>();
    target->SetWidth(640);
    target->SetHeight(480);
    ::Camera* mirror = Native(Make("Mirror")->AddComponent<TE::Camera>());
    mirror->SetDepth(2);
    mirror->GetGameObject().GetTransform()->SetPosition(Vector3f(-100, 0, -10));
    mirror->SetClearFlags(2);
    mirror->SetTargetTextureID(target->GetInstanceID());
    Sweep(320, 240);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Cube:hovered"}));
    EXPECT_EQ(TE::SendMouseEvents::s_Cameras->Length(), 3);
    TE::SendMouseEvents::DoSendMouseEvents(0);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Cube:left"}));
    DestroyObject(mirror);
    DestroyObject(target);
}
} // namespace pointer_message_tests
