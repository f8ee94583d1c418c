// The pointer messages of a finger on the shell's touch screen: touches go through the shell's touch table
// and its mouse emulation (first button and pointer position), then the frame's SendMouseEvents sweep runs
// by name, as the player loop calls it, over a camera looking at two cubes with box colliders. The
// messages the cubes' script components receive, frame by frame, are compared with a stored log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Classes/ScreenManagerIPhone.h"
#include "Classes/TouchInput.h"
#include "engine/camera/Camera.h"
#include "engine/camera/RenderManager.h"
#include "engine/core/math/MathUtility.h"
#include "engine/core/math/Quaternion.h"
#include "engine/textures/screen/ScreenManager.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/interfaces/GUIEventManager.h"
#include "engine/interfaces/InputManager.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/bindings/tests/BindingsTestClasses.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingInvocation.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/input/SendMouseEvents.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "platform/appkit/UIKit.h"

namespace pointer_touch_sweep_tests
{
namespace TE = TorvoEngine;
using bindtest::PointerReceiver;

constexpr float kScreenWidth = 750.0f;
constexpr float kScreenHeight = 1334.0f;

void ShellScreenSize(int32_t& width, int32_t& height)
{
    width = static_cast<int32_t>(kScreenWidth);
    height = static_cast<int32_t>(kScreenHeight);
}

std::string StoredLog(const char* name)
{
    const std::filesystem::path path = std::filesystem::path(__FILE__).parent_path() / "data" / name;
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << "no stored log at " << path;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The shell's screen of 750 x 1334 pixels under a 375 x 667 point view, the touch table with its mouse
// emulation, the managers the frame reads, and a perspective camera at z = -10 looking down +z at cube A
// (x = -2) and cube B (x = +2), each with a box collider and a receiver of the pointer messages.
class PointerTouchSweep : public testing::Test
{
protected:
    void SetUp() override
    {
        m_OldScreen = GetScreenManagerPtr();
        GetScreenManager().ResetForTests();
        CreateScreenManagerIPhone();
        GetScreenManager().SetSystemScreenSize(static_cast<int32_t>(kScreenWidth),
                                               static_cast<int32_t>(kScreenHeight), 1);
        m_OldScreenSize = GetCameraServices().getScreenSize;
        GetCameraServices().getScreenSize = &ShellScreenSize;
        m_View = std::make_shared<ak::View>(ak::Rect{ak::Point{}, ak::Size{375, 667}});

        m_Input = CreateObjectOfClass<InputManager>();
        m_Time = CreateObjectOfClass<TimeManager>();
        m_Time->ResetTime(true);
        m_Physics = CreateObjectOfClass<PhysicsManager>();
        m_OldInput = GetManagerFromContext(kInputManager);
        m_OldTime = GetManagerFromContext(kTimeManager);
        m_OldPhysics = GetManagerFromContext(kPhysicsManager);
        SetManagerPtrInContext(kInputManager, m_Input);
        SetManagerPtrInContext(kTimeManager, m_Time);
        SetManagerPtrInContext(kPhysicsManager, m_Physics);
        InitTouchInput();
        ResetMouseEmulationForTests();

        const char* eye[] = {"Transform", "Camera", nullptr};
        ::GameObject* camera = Make("Camera", eye);
        camera->GetTransform()->SetPosition(Vector3f(0, 0, -10));
        m_Camera = reinterpret_cast<TE::Camera*>(
            Scripting::GetOrCreateScriptingObject(camera->QueryComponent<::Camera>()));
        const char* cube[] = {"Transform", "BoxCollider", nullptr};
        MakeCube("A", cube, -2.0f);
        MakeCube("B", cube, 2.0f);
        // Slots forget what earlier tests left in them.
        for (int32_t slot = 0; slot < TE::SendMouseEvents::kSlotCount; ++slot)
            TE::SendMouseEvents::SendSlotEvents(slot, TE::SendMouseEvents::HitInfo{});
        PointerReceiver::Log().clear();
    }
    void TearDown() override
    {
        ResetTouchTable();
        ResetMouseEmulationForTests();
        GetGUIEventManager().Clear();
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (::Object* object = ::Object::IDToPointer(*it))
                DestroyObject(object);
        SetManagerPtrInContext(kInputManager, m_OldInput);
        SetManagerPtrInContext(kTimeManager, m_OldTime);
        SetManagerPtrInContext(kPhysicsManager, m_OldPhysics);
        ::Object::DeleteInstance(m_Input);
        ::Object::DeleteInstance(m_Time);
        ::Object::DeleteInstance(m_Physics);
        GetCameraServices().getScreenSize = m_OldScreenSize;
        SetScreenManager(m_OldScreen);
    }
    ::GameObject* Make(const char* name, const char** components)
    {
        ::GameObject* go = CreateGameObject(name, components);
        m_Made.push_back(go->GetInstanceID());
        return go;
    }
    void MakeCube(const char* name, const char** components, float x)
    {
        ::GameObject* go = Make(name, components);
        go->GetTransform()->SetPosition(Vector3f(x, 0, 0));
        reinterpret_cast<TE::GameObject*>(Scripting::GetOrCreateScriptingObject(go))
            ->AddComponent<PointerReceiver>();
    }
    // The view point (375 x 667 points, origin at the top left) over a world point, through the script
    // side's own conversion.
    ak::Point Over(float x, float y, float z)
    {
        const TE::Vector3 screen = m_Camera->WorldToScreenPoint(TE::Vector3{x, y, z});
        return ak::Point{screen.x * 0.5f, (kScreenHeight - screen.y) * 0.5f};
    }
    // One frame: the finger's phase at `p` as the view delivers it, the shell's publication before the
    // frame (with the mouse emulation), then the loop's input step, the pointer sweep with render-texture
    // cameras skipped, by name, and the end of the frame's input.
    void Frame(ak::Point p, ak::TouchPhase phase)
    {
        if (!m_Finger)
        {
            m_Finger = std::make_shared<ak::Touch>();
            m_Finger->view = m_View.get();
            m_Finger->windowLocation = p;
        }
        m_Finger->previousWindowLocation = m_Finger->windowLocation;
        m_Finger->windowLocation = p;
        m_Finger->phase = phase;
        ProcessTouches({m_Finger}, {m_Finger});
        if (phase == ak::TouchPhase::Ended || phase == ak::TouchPhase::Cancelled)
            m_Finger.reset();
        Frame();
    }
    void Frame()
    {
        PublishTouches();
        m_Time->Update();
        m_Input->ProcessInput();
        const ScriptingMethodPair method = GetCommonScriptingClasses().sendMouseEventsDoSendMouseEvents;
        ASSERT_TRUE(method.IsValid());
        ScriptingInvocation invocation(method);
        invocation.AddInt(1);
        invocation.Invoke(nullptr);
        ++m_FrameCount;
        for (std::string& message : PointerReceiver::Log())
            m_Log += std::to_string(m_FrameCount) + " " + message + "\n";
        PointerReceiver::Log().clear();
        m_Input->InputEndFrame();
    }

    rt::Frame m_Frame;
    std::shared_ptr<ak::View> m_View;
    std::shared_ptr<ak::Touch> m_Finger;
    ScreenManager* m_OldScreen = nullptr;
    void (*m_OldScreenSize)(int32_t&, int32_t&) = nullptr;
    InputManager* m_Input = nullptr;
    TimeManager* m_Time = nullptr;
    PhysicsManager* m_Physics = nullptr;
    ::Object* m_OldInput = nullptr;
    ::Object* m_OldTime = nullptr;
    ::Object* m_OldPhysics = nullptr;
    std::vector<int32_t> m_Made;
    TE::Camera* m_Camera = nullptr;
    int m_FrameCount = 0;
    std::string m_Log;
};

TEST_F(PointerTouchSweep, TouchesOverTwoCubesSendTheStoredMessageSequence)
{
    ASSERT_NE(GetRaycastModule(), nullptr);
    const ak::Point onA = Over(-2, 0, 0), onB = Over(2, 0, 0), nowhere = Over(0, 3, 0);
    Frame(onA, ak::TouchPhase::Began);      // 1: a tap on A goes down
    Frame(onA, ak::TouchPhase::Stationary); // 2: held on A
    Frame(onA, ak::TouchPhase::Ended);      // 3: lifted on A: a click
    Frame();                                // 4: no finger; the pointer stays where it was lifted
    Frame(onB, ak::TouchPhase::Began);      // 5: down on B: the pointer jumps from A to B
    Frame(onA, ak::TouchPhase::Moved);      // 6: dragged back onto A
    Frame(onA, ak::TouchPhase::Ended);      // 7: lifted over A: B was pressed, so no click
    Frame(nowhere, ak::TouchPhase::Began);  // 8: down on nothing
    Frame(nowhere, ak::TouchPhase::Ended);  // 9
    EXPECT_EQ(m_Log, StoredLog("PointerTouchesOverTwoCubes.log"));
    // The emulated pointer is where the finger was last lifted, in screen pixels.
    const TE::Vector3 last = m_Camera->WorldToScreenPoint(TE::Vector3{0, 3, 0});
    EXPECT_NEAR(m_Input->m_MousePositionX, last.x, 0.5f);
    EXPECT_NEAR(m_Input->m_MousePositionY, last.y, 0.5f);
}
} // namespace pointer_touch_sweep_tests

namespace pointer_touch_sweep_tests
{
// A camera turned to look along +x: the ray through the screen centre has no z, so the sweep casts it
// without a length limit, and it still finds cube A (and not B behind it).
TEST_F(PointerTouchSweep, ARayAlongTheViewPlaneCastsWithoutALimit)
{
    ::Camera* camera = static_cast<::Camera*>(
        Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(m_Camera)));
    camera->GetGameObject().GetTransform()->SetPosition(Vector3f(-10, 0, 0));
    camera->GetGameObject().GetTransform()->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), kPI / 2));
    const ak::Point centre{375.0f / 2, 667.0f / 2};
    const TE::Ray ray = m_Camera->ScreenPointToRay(TE::Vector3{kScreenWidth / 2, kScreenHeight / 2, 0});
    ASSERT_NEAR(ray.m_Direction.z, 0.0f, 1e-6f);
    Frame(centre, ak::TouchPhase::Began);
    Frame(centre, ak::TouchPhase::Ended);
    EXPECT_EQ(m_Log, "1 A:pressed\n1 A:entered\n1 A:hovered\n2 A:clicked\n2 A:released\n2 A:hovered\n");
}
} // namespace pointer_touch_sweep_tests
