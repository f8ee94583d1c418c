// The level camera on the real engine: the engine starts and updates it as a script component of a
// camera object; over the frames of a run it follows the moving vehicle without leaving the level's
// camera limits, and in the overview a finger dragged over the screen (through the engine's touch
// interface, as the shell publishes touches) pans the view so that the touched world point stays under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/interfaces/GUIEventManager.h"
#include "engine/interfaces/InputManager.h"
#include "engine/player/bindings/TouchInput.h"
#include "engine/player/bindings/tests/TouchFeed.h"
#include "game/services/InputLockRegistry.h"

#include "engine/camera/Camera.h"
#include "engine/camera/RenderManager.h"
#include "engine/textures/screen/ScreenManager.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/input/Input.h"
#include "game/level/camera/TouchCameraInput.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"

namespace
{
template <int32_t W, int32_t H> class FixedScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return W; }
    int32_t GetHeight() const override { return H; }
};

void ScreenSize640x480(int32_t& width, int32_t& height)
{
    width = 640;
    height = 480;
}

// A clock that moves by one sixtieth of a second per frame.
class FrameClock : public RealTimeClock
{
public:
    double GetTimeSinceStartup() override { return m_now; }
    double m_now = 0.0;
};

Contraption* g_running = nullptr;

class TouchCameraOnEngine : public testing::Test
{
protected:
    void SetUp() override
    {
        // The script touches read the published touches, as the player's start-up registers them.
        RegisterTouchBindings();
        m_oldScreen = GetScreenManagerPtr();
        SetScreenManager(&m_screen);
        m_oldScreenSize = GetCameraServices().getScreenSize;
        GetCameraServices().getScreenSize = &ScreenSize640x480;
        m_time = CreateObjectOfClass<TimeManager>();
        m_time->SetClock(&m_clock);
        m_time->ResetTime(true);
        m_oldTime = GetManagerFromContext(kTimeManager);
        SetManagerPtrInContext(kTimeManager, m_time);
        m_link.gameState = [](CameraLevelLink::Level) { return 6; };
        m_link.cameraLimits = [](CameraLevelLink::Level)
        { return LevelCameraLimits::Make(-15.0f, 7.0f, 30.0f, 14.0f); };
        m_link.runningContraption = [](CameraLevelLink::Level) { return g_running; };
        CameraLevelLink::s_link = &m_link;
    }
    void TearDown() override
    {
        CameraLevelLink::s_link = nullptr;
        GameBehaviour::s_levelController = nullptr;
        GameBehaviour::s_currentCamera = nullptr;
        g_running = nullptr;
        for (auto it = m_native.rbegin(); it != m_native.rend(); ++it)
            if (::Object* object = ::Object::IDToPointer(*it))
                DestroyObject(object);
        SetManagerPtrInContext(kTimeManager, m_oldTime);
        ::Object::DeleteInstance(m_time);
        GetCameraServices().getScreenSize = m_oldScreenSize;
        SetScreenManager(m_oldScreen);
    }
    ::GameObject* MakeNative(const char* name, std::vector<const char*> components)
    {
        components.push_back(nullptr);
        ::GameObject* go = CreateGameObject(name, components.data());
        m_native.push_back(go->GetInstanceID());
        return go;
    }
    static TorvoEngine::GameObject* Script(::GameObject* go)
    {
        return reinterpret_cast<TorvoEngine::GameObject*>(Scripting::GetOrCreateScriptingObject(go));
    }
    void Frame()
    {
        m_clock.m_now += 1.0 / 60.0;
        m_time->Update();
        bindtest::RunFrame();
    }

    FixedScreen<640, 480> m_screen;
    ScreenManager* m_oldScreen = nullptr;
    void (*m_oldScreenSize)(int32_t&, int32_t&) = nullptr;
    FrameClock m_clock;
    TimeManager* m_time = nullptr;
    ::Object* m_oldTime = nullptr;
    CameraLevelLink m_link;
    std::vector<int32_t> m_native;
};

TEST_F(TouchCameraOnEngine, ARunFollowsTheVehicleInsideTheLimits)
{
    bindtest::ConsoleCapture console;
    ::GameObject* vehicle = MakeNative("Contraption", {"Transform"});
    g_running = Script(vehicle)->AddComponent<Contraption>();
    ::GameObject* part = MakeNative("Driver", {"Transform", "Rigidbody"});
    auto* focus = Script(part)->AddComponent<BasePart>();
    g_running->m_focusPart = focus;
    GameBehaviour::s_levelController = g_running;

    ::GameObject* eye = MakeNative("Camera", {"Transform", "Camera"});
    eye->GetTransform()->SetPosition(Vector3f(-20.0f, 3.0f, -15.0f));
    auto* camera = Script(eye)->AddComponent<TouchCameraInput>();
    ASSERT_NE(camera, nullptr);
    GameBehaviour::s_currentCamera = camera->GetComponent<TorvoEngine::Camera>();

    // 30 x 14 units on a 4:3 screen: size 7 everywhere, so x stays within 15 - 7 x 4/3 of the centre.
    const float aspect = 640.0f / 480.0f;
    float lastX = -1000.0f;
    // 120 frames driving right at 12 units per second, then 120 parked at x = 11.8.
    for (int frame = 0; frame < 240; ++frame)
    {
        const float x = -12.0f + 0.2f * static_cast<float>(std::min(frame, 119));
        part->GetTransform()->SetPosition(Vector3f(x, 1.0f, 0.0f));
        Frame();
        const Vector3f at = eye->GetTransform()->GetPosition();
        const float size = eye->QueryComponent<::Camera>()->GetOrthographicSize();
        SCOPED_TRACE(frame);
        ASSERT_FLOAT_EQ(size, 7.0f);
        EXPECT_GE(at.x, -15.0f + aspect * size - 1e-4f);
        EXPECT_LE(at.x, 15.0f - aspect * size + 1e-4f);
        EXPECT_FLOAT_EQ(at.y, 0.0f);
        EXPECT_FLOAT_EQ(at.z, -15.0f);
        EXPECT_GE(at.x, lastX - 1e-4f); // the view only moves with the vehicle, to the right
        lastX = at.x;
    }
    EXPECT_EQ(camera->get_Mode(), TouchCameraInput::kModeFollow);
    // The vehicle stopped at x = 11.8, beyond the right limit of the view's centre.
    EXPECT_NEAR(lastX, 15.0f - aspect * 7.0f, 1e-3f);
    // No frame raised: the level defines no bird tag, which means no birds, said once for the whole run.
    const std::string text = console.Text();
    const std::string line = "Tag: Bird is not defined.";
    const size_t first = text.find(line);
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(line, first + 1), std::string::npos) << text;
    EXPECT_EQ(text.find("Exception"), std::string::npos) << text;
}

void ScreenSize750x1334(int32_t& width, int32_t& height)
{
    width = 750;
    height = 1334;
}

// A phone's screen of 750 x 1334 pixels and a finger on it.
class TouchCameraTouchesOnEngine : public TouchCameraOnEngine
{
protected:
    void SetUp() override
    {
        TouchCameraOnEngine::SetUp();
        SetScreenManager(&m_phone);
        GetCameraServices().getScreenSize = &ScreenSize750x1334;
        m_input = CreateObjectOfClass<InputManager>();
        m_oldInput = GetManagerFromContext(kInputManager);
        SetManagerPtrInContext(kInputManager, m_input);
        m_touches.Clear();
        ResetMouseEmulationForTests();
        m_link.gameState = [](CameraLevelLink::Level) { return 5; };
        m_link.cameraLimits = [](CameraLevelLink::Level)
        { return LevelCameraLimits::Make(-100.0f, 100.0f, 200.0f, 200.0f); };
    }
    void TearDown() override
    {
        m_touches.Clear();
        SetManagerPtrInContext(kInputManager, m_oldInput);
        ::Object::DeleteInstance(m_input);
        GetGUIEventManager().Clear();
        InputLockRegistry::s_instance = nullptr;
        TouchCameraOnEngine::TearDown();
    }
    // The finger moves to (x, y) (screen pixels) in `phase`, then a frame runs with the touches published.
    void FingerFrame(float x, float y, TorvoEngine::TouchPhase phase)
    {
        m_touches.Touch(0, x, y, phase);
        m_touches.Publish();
        Frame();
    }

    FixedScreen<750, 1334> m_phone;
    bindtest::TouchFeed m_touches;
    InputManager* m_input = nullptr;
    ::Object* m_oldInput = nullptr;
};

TEST_F(TouchCameraTouchesOnEngine, AFingerDragPansTheOverviewKeepingTheTouchedPointUnderIt)
{
    bindtest::ConsoleCapture console;
    ::GameObject* input = MakeNative("Input", {"Transform"});
    auto* registry = Script(input)->AddComponent<InputLockRegistry>();
    ASSERT_NE(registry, nullptr);
    GameBehaviour::s_levelController = registry; // the level answers through the link
    ::GameObject* eye = MakeNative("Camera", {"Transform", "Camera"});
    auto* camera = Script(eye)->AddComponent<TouchCameraInput>();
    GameBehaviour::s_currentCamera = camera->GetComponent<TorvoEngine::Camera>();

    using Phase = TorvoEngine::TouchPhase;
    FingerFrame(200, 734, Phase::Began);
    EXPECT_TRUE(camera->m_pointerPressed);
    FingerFrame(220, 734, Phase::Moved); // 20 pixels: still a press
    EXPECT_FALSE(camera->m_dragging);
    FingerFrame(300, 734, Phase::Moved); // 100 pixels: a drag
    ASSERT_TRUE(camera->m_dragging);
    const Vector3f before = eye->GetTransform()->GetPosition();
    const float size = eye->QueryComponent<::Camera>()->GetOrthographicSize();
    FingerFrame(400, 734, Phase::Moved);
    const Vector3f after = eye->GetTransform()->GetPosition();
    // From the press point 200 pixels right: the view moves left by 200 pixels' worth of world.
    EXPECT_NEAR(after.x - before.x, -200.0f * 2.0f * size / 1334.0f, 1e-3f);
    EXPECT_NEAR(after.y, before.y, 1e-4f);
    // The drag ends once the lifted finger has left the touch table.
    FingerFrame(400, 734, Phase::Ended);
    m_touches.Publish();
    Frame();
    EXPECT_FALSE(camera->m_dragging);
    EXPECT_EQ(console.Text(), "");
}
} // namespace
