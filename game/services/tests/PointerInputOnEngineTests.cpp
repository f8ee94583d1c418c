// The input manager on the real engine: fingers go through the shell's touch table as the player's view
// hands them over, the manager casts each finger's ray through the main camera (orthographic, size 10,
// on a 750 x 1334 screen) against real box colliders and sends the widget events. A tap on a press
// button sends press, enter, held, click and exit in that order and activates it once; a touch on empty
// space hits nothing; a press that slides off and is released elsewhere never clicks; a lock hides the
// pointer from polling while the widgets keep their events; a second finger reaches only the widgets
// that take secondary pointers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Classes/ScreenManagerIPhone.h"
#include "Classes/TouchInput.h"
#include "engine/camera/Camera.h"
#include "engine/camera/RenderManager.h"
#include "engine/gfx/screen/ScreenManager.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/player/GUIEventManager.h"
#include "engine/player/InputManager.h"
#include "engine/player/TimeManager.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/GameBehaviour.h"
#include "game/flow/PressButton.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/UIElement.h"
#include "platform/appkit/UIKit.h"
#include "platform/runtime/ClassBuilder.h"

namespace pointer_input_tests
{
namespace TE = TorvoEngine;

// Every widget event as "object:kind", and the press button's activations.
std::vector<std::string> g_events;
int g_activations = 0;

// A widget that logs its events; it takes secondary pointers when told to.
struct LoggingWidget : HudElement
{
    bool m_secondary;
    void Ctor() { HudElement::Ctor(); }
    bool Secondary() { return m_secondary; }
    void Log(int32_t type, rt::Object* data)
    {
        auto* event = rt::Cast<WidgetInputEvent>(data);
        const std::string name = rt::StringToUtf8(get_gameObject()->get_name());
        g_events.push_back(name + ":" + std::to_string(type) + (event->kind == type ? "" : "?"));
    }
};

// The target of the button's binding.
struct ActionCounter : TE::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }
    void Count() { ++g_activations; }
};

void LogPressed(int32_t type, rt::Object* data)
{
    auto* event = rt::Cast<WidgetInputEvent>(data);
    g_events.push_back("Button:" + std::to_string(type) + (event->kind == type ? "" : "?"));
}

void RegisterProbes()
{
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::Image* image = rt::ImageGetOrCreate("PointerInputTests.dll");
    rt::ClassBuilder<LoggingWidget, HudElement>(image, "PointerInputTests", "LoggingWidget",
                                                rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_secondary", &LoggingWidget::m_secondary)
        .constructor<&LoggingWidget::Ctor>()
        .method<&LoggingWidget::Secondary>("get_AcceptsSecondaryPointers", V)
        .method<&LoggingWidget::Log>("OnInput", V);
    rt::ClassBuilder<ActionCounter, TE::MonoBehaviour>(image, "PointerInputTests", "ActionCounter",
                                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&ActionCounter::Ctor>()
        .method<&ActionCounter::Count>("Count");
}

const bool s_registered = []
{
    rt::RuntimeAddStartupRegistration(&RegisterProbes);
    return true;
}();

void ScreenSize(int32_t& width, int32_t& height)
{
    width = 750;
    height = 1334;
}

class Clock : public RealTimeClock
{
public:
    double GetTimeSinceStartup() override { return m_now; }
    double m_now = 0.0;
};

// The script touches read the shell's touch table, as the player's start-up registers them.
void RegisterShellTouches()
{
    namespace icall = TE::icall;
    icall::Register<icall::Id::Input_get_touchCount>([]() -> int32_t { return GetTouchCount(); });
    icall::Register<icall::Id::Input_INTERNAL_CALL_GetTouch>(
        [](int32_t index, TE::Touch* out)
        {
            TouchRecord record{};
            GetTouch(index, &record);
            std::memcpy(out, &record, sizeof(record));
        });
}

// The shell's screen of 750 x 1334 pixels under a view of 375 x 667 points, its touch table, a physics
// scene, the main camera at z = -20 looking at z = 0 (orthographic, size 10: 66.7 pixels a unit), and
// the input manager.
class PointerInputOnEngine : public testing::Test
{
protected:
    void SetUp() override
    {
        (void)s_registered;
        RegisterShellTouches();
        g_events.clear();
        g_activations = 0;
        InputLockRegistry::s_lockCount = 0;
        m_oldScreen = GetScreenManagerPtr();
        GetScreenManager().ResetForTests();
        CreateScreenManagerIPhone();
        GetScreenManager().SetSystemScreenSize(750, 1334, 1);
        m_oldScreenSize = GetCameraServices().getScreenSize;
        GetCameraServices().getScreenSize = &ScreenSize;
        m_view = std::make_shared<ak::View>(ak::Rect{ak::Point{}, ak::Size{375, 667}});
        m_input = CreateObjectOfClass<InputManager>();
        m_oldInput = GetManagerFromContext(kInputManager);
        SetManagerPtrInContext(kInputManager, m_input);
        InitTouchInput();
        ResetMouseEmulationForTests();
        m_physics = CreateObjectOfClass<PhysicsManager>();
        m_oldPhysics = GetManagerFromContext(kPhysicsManager);
        SetManagerPtrInContext(kPhysicsManager, m_physics);
        m_time = CreateObjectOfClass<TimeManager>();
        m_time->SetClock(&m_clock);
        m_time->ResetTime(true);
        m_oldTime = GetManagerFromContext(kTimeManager);
        SetManagerPtrInContext(kTimeManager, m_time);

        ::GameObject* eye = MakeNative("Main Camera", {"Transform", "Camera"});
        eye->SetTag(5); // MainCamera
        eye->GetTransform()->SetPosition(Vector3f(0.0f, 0.0f, -20.0f));
        ::Camera* camera = eye->QueryComponent<::Camera>();
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(10.0f);
        GameBehaviour::s_mainCamera = nullptr;
        GameBehaviour::s_currentCamera = nullptr;
        m_camera = Script(eye)->GetComponent<TE::Camera>();
        m_registry = Script(MakeNative("Input", {"Transform"}))->AddComponent<InputLockRegistry>();
    }
    void TearDown() override
    {
        ResetTouchTable();
        for (auto it = m_native.rbegin(); it != m_native.rend(); ++it)
            if (::Object* object = ::Object::IDToPointer(*it))
                DestroyObject(object);
        InputLockRegistry::s_instance = nullptr;
        InputLockRegistry::s_lockCount = 0;
        GameBehaviour::s_mainCamera = nullptr;
        GameBehaviour::s_currentCamera = nullptr;
        SetManagerPtrInContext(kTimeManager, m_oldTime);
        ::Object::DeleteInstance(m_time);
        SetManagerPtrInContext(kPhysicsManager, m_oldPhysics);
        ::Object::DeleteInstance(m_physics);
        SetManagerPtrInContext(kInputManager, m_oldInput);
        ::Object::DeleteInstance(m_input);
        GetGUIEventManager().Clear();
        GetCameraServices().getScreenSize = m_oldScreenSize;
        GetScreenManager().ResetForTests();
        SetScreenManager(m_oldScreen);
    }
    ::GameObject* MakeNative(const char* name, std::vector<const char*> components)
    {
        components.push_back(nullptr);
        ::GameObject* go = CreateGameObject(name, components.data());
        m_native.push_back(go->GetInstanceID());
        return go;
    }
    static TE::GameObject* Script(::GameObject* go)
    {
        return reinterpret_cast<TE::GameObject*>(Scripting::GetOrCreateScriptingObject(go));
    }
    // A box of the size at the world point, with its widget.
    template <class W> W* Widget(const char* name, Vector3f at, TE::Vector3 size)
    {
        ::GameObject* go = MakeNative(name, {"Transform", "BoxCollider"});
        go->GetTransform()->SetPosition(at);
        TE::GameObject* object = Script(go);
        object->GetComponent<TE::BoxCollider>()->set_size(size);
        return object->AddComponent<W>();
    }
    // The view point over a world point (the view's y grows downwards, two pixels a point).
    ak::Point PointOver(TE::Vector3 world)
    {
        const TE::Vector3 screen = m_camera->WorldToScreenPoint(world);
        return ak::Point{screen.x / 2.0, (1334.0 - screen.y) / 2.0};
    }
    // The finger moves to `p` in `phase`, then a frame runs with the touches published.
    void FingerFrame(std::shared_ptr<ak::Touch>& finger, ak::Point p, ak::TouchPhase phase)
    {
        if (!finger)
        {
            finger = std::make_shared<ak::Touch>();
            finger->view = m_view.get();
            finger->windowLocation = finger->previousWindowLocation = p;
        }
        finger->previousWindowLocation = finger->windowLocation;
        finger->windowLocation = p;
        finger->phase = phase;
        // Every finger on the glass is among all touches; one missing there would be stale.
        std::vector<std::shared_ptr<ak::Touch>> all;
        for (auto* f : {&m_finger, &m_second})
            if (*f)
                all.push_back(*f);
        ProcessTouches({finger}, all);
        Frame();
        if (phase == ak::TouchPhase::Ended)
            finger.reset();
    }
    void Tap(std::shared_ptr<ak::Touch>& finger, ak::Point p)
    {
        FingerFrame(finger, p, ak::TouchPhase::Began);
        FingerFrame(finger, p, ak::TouchPhase::Ended);
    }
    void Frame()
    {
        PublishTouches();
        m_clock.m_now += 1.0 / 60.0;
        m_time->Update();
        bindtest::RunFrame();
        // The player loop's end of frame clears the frame's key and button transitions.
        m_input->InputEndFrame();
    }
    PointerRecord* Primary() { return m_registry->m_targets->get_Item(0); }

    ScreenManager* m_oldScreen = nullptr;
    void (*m_oldScreenSize)(int32_t&, int32_t&) = nullptr;
    std::shared_ptr<ak::View> m_view;
    std::shared_ptr<ak::Touch> m_finger;
    std::shared_ptr<ak::Touch> m_second;
    InputManager* m_input = nullptr;
    ::Object* m_oldInput = nullptr;
    PhysicsManager* m_physics = nullptr;
    ::Object* m_oldPhysics = nullptr;
    Clock m_clock;
    TimeManager* m_time = nullptr;
    ::Object* m_oldTime = nullptr;
    TE::Camera* m_camera = nullptr;
    InputLockRegistry* m_registry = nullptr;
    std::vector<int32_t> m_native;
};

TEST_F(PointerInputOnEngine, ATapOnAButtonSendsItsEventsInOrderAndActivatesItOnce)
{
    bindtest::ConsoleCapture console;
    auto* button = Widget<PressButton>("Button", Vector3f(0.0f, -6.0f, -10.0f), TE::Vector3{3, 1, 1});
    auto* counter = button->get_gameObject()->AddComponent<ActionCounter>();
    auto* binding = rt::NewObject<MethodReference>();
    binding->m_target = counter->get_gameObject();
    binding->m_componentTypeName = rt::StringNew("PointerInputTests.ActionCounter");
    binding->m_methodName = rt::StringNew("Count");
    button->m_action = binding;
    button->add_Pressed(rt::NewDelegate<PressedHandler, &LogPressed>(nullptr));
    const ak::Point on = PointOver(TE::Vector3{0.5f, -6.2f, -10.0f});

    FingerFrame(m_finger, on, ak::TouchPhase::Began);
    EXPECT_TRUE(Primary()->wentDown);
    EXPECT_TRUE(Primary()->overObject);
    EXPECT_TRUE(Primary()->pressStartedOnObject);
    EXPECT_EQ(Primary()->hitObject, button->get_gameObject());
    EXPECT_EQ(g_activations, 0) << "a plain button acts on its release";
    FingerFrame(m_finger, on, ak::TouchPhase::Stationary);
    FingerFrame(m_finger, on, ak::TouchPhase::Ended);
    EXPECT_TRUE(Primary()->released);
    EXPECT_FALSE(Primary()->pressStartedOnObject);
    const std::vector<std::string> expected = {"Button:0", "Button:2", "Button:5",
                                               "Button:5", "Button:1", "Button:3"};
    EXPECT_EQ(g_events, expected);
    EXPECT_EQ(g_activations, 1);
    Frame();
    Frame();
    EXPECT_EQ(g_activations, 1);
    EXPECT_EQ(g_events, expected) << "no events once the finger is gone";
    EXPECT_FALSE(Primary()->valid);
    EXPECT_EQ(console.Text(), "");
}

TEST_F(PointerInputOnEngine, ATouchOnEmptySpaceOrBehindTheCameraHitsNothing)
{
    bindtest::ConsoleCapture console;
    Widget<LoggingWidget>("Near", Vector3f(-3.0f, 5.0f, -10.0f), TE::Vector3{1, 1, 1});
    // Farther than the widgets' depth limit (z 0): never a widget.
    Widget<LoggingWidget>("Deep", Vector3f(3.0f, 5.0f, 5.0f), TE::Vector3{1, 1, 1});
    for (TE::Vector3 at : {TE::Vector3{0.0f, 0.0f, 0.0f}, TE::Vector3{3.0f, 5.0f, 5.0f}})
    {
        Tap(m_finger, PointOver(at));
        EXPECT_TRUE(Primary()->released);
        EXPECT_FALSE(Primary()->overObject);
        EXPECT_EQ(Primary()->hitObject, nullptr);
    }
    EXPECT_TRUE(g_events.empty());
    Tap(m_finger, PointOver(TE::Vector3{-3.0f, 5.0f, -10.0f}));
    EXPECT_EQ(g_events, (std::vector<std::string>{"Near:0", "Near:2", "Near:5", "Near:1", "Near:3"}));
    EXPECT_EQ(console.Text(), "");
}

TEST_F(PointerInputOnEngine, APressThatSlidesOffAndIsReleasedElsewhereNeverClicks)
{
    bindtest::ConsoleCapture console;
    auto* button = Widget<PressButton>("Button", Vector3f(0.0f, -6.0f, -10.0f), TE::Vector3{3, 1, 1});
    auto* counter = button->get_gameObject()->AddComponent<ActionCounter>();
    auto* binding = rt::NewObject<MethodReference>();
    binding->m_target = counter->get_gameObject();
    binding->m_componentTypeName = rt::StringNew("PointerInputTests.ActionCounter");
    binding->m_methodName = rt::StringNew("Count");
    button->m_action = binding;
    button->add_Pressed(rt::NewDelegate<PressedHandler, &LogPressed>(nullptr));
    Widget<LoggingWidget>("Other", Vector3f(0.0f, 4.0f, -10.0f), TE::Vector3{3, 1, 1});

    FingerFrame(m_finger, PointOver(TE::Vector3{0, -6, -10}), ak::TouchPhase::Began);
    FingerFrame(m_finger, PointOver(TE::Vector3{0, 4, -10}), ak::TouchPhase::Moved);  // over the other
    FingerFrame(m_finger, PointOver(TE::Vector3{0, -6, -10}), ak::TouchPhase::Moved); // back on
    FingerFrame(m_finger, PointOver(TE::Vector3{0, 4, -10}), ak::TouchPhase::Moved);
    FingerFrame(m_finger, PointOver(TE::Vector3{0, 4, -10}), ak::TouchPhase::Ended);
    // The other widget sees nothing of a press that started elsewhere until the release ends it.
    const std::vector<std::string> expected = {"Button:0", "Button:2", "Button:5", // down
                                               "Button:3", "Button:5",             // off
                                               "Button:2", "Button:4", "Button:5", // back on
                                               "Button:3", "Button:5",             // off
                                               "Other:2",  "Other:3"};             // up elsewhere
    EXPECT_EQ(g_events, expected);
    EXPECT_EQ(g_activations, 0);
    EXPECT_TRUE(Primary()->overObject) << "the record still shows what is under the finger";
    // Once the press has ended, the other widget is entered like any other.
    Tap(m_finger, PointOver(TE::Vector3{0, 4, -10}));
    EXPECT_EQ(g_events.back(), "Other:3");
    EXPECT_EQ(console.Text(), "");
}

TEST_F(PointerInputOnEngine, ALockHidesThePointerFromPollingButNotFromTheWidgets)
{
    bindtest::ConsoleCapture console;
    Widget<LoggingWidget>("Dialog", Vector3f(0.0f, 0.0f, -10.0f), TE::Vector3{2, 2, 1});
    auto* holder = Script(MakeNative("Holder", {"Transform"}));
    m_registry->Register(holder);
    FingerFrame(m_finger, PointOver(TE::Vector3{0, 0, -10}), ak::TouchPhase::Began);
    PointerRecord* polled = m_registry->GetActiveTarget();
    EXPECT_NE(polled, Primary());
    EXPECT_FALSE(polled->wentDown || polled->held || polled->overObject);
    EXPECT_NE(m_registry->GetActiveTarget(), polled) << "a fresh empty record every time";
    EXPECT_TRUE(Primary()->wentDown);
    EXPECT_EQ(g_events, (std::vector<std::string>{"Dialog:0", "Dialog:2", "Dialog:5"}));
    m_registry->Unregister(holder);
    EXPECT_EQ(m_registry->GetActiveTarget(), Primary());
    EXPECT_TRUE(InputLockRegistry::IsPointerActive());
    FingerFrame(m_finger, PointOver(TE::Vector3{0, 0, -10}), ak::TouchPhase::Ended);
    EXPECT_TRUE(InputLockRegistry::IsPointerActive()) << "released this frame";
    Frame();
    EXPECT_FALSE(InputLockRegistry::IsPointerActive());
    EXPECT_EQ(console.Text(), "");
}

TEST_F(PointerInputOnEngine, ASecondFingerReachesOnlyWidgetsThatTakeSecondaryPointers)
{
    bindtest::ConsoleCapture console;
    Widget<LoggingWidget>("Primary", Vector3f(-3.0f, 0.0f, -10.0f), TE::Vector3{2, 2, 1});
    auto* open = Widget<LoggingWidget>("Open", Vector3f(3.0f, 0.0f, -10.0f), TE::Vector3{2, 2, 1});
    FingerFrame(m_finger, PointOver(TE::Vector3{-3, 0, -10}), ak::TouchPhase::Began);
    g_events.clear();
    FingerFrame(m_second, PointOver(TE::Vector3{3, 0, -10}), ak::TouchPhase::Began);
    EXPECT_EQ(m_registry->get_ActiveTouchCount(), 2);
    PointerRecord* second = m_registry->m_targets->get_Item(1);
    EXPECT_TRUE(second->overObject) << "the record keeps the raw hit";
    EXPECT_EQ(g_events, (std::vector<std::string>{"Primary:5"}));
    FingerFrame(m_second, PointOver(TE::Vector3{3, 0, -10}), ak::TouchPhase::Ended);
    open->m_secondary = true;
    g_events.clear();
    FingerFrame(m_second, PointOver(TE::Vector3{3, 0, -10}), ak::TouchPhase::Began);
    EXPECT_EQ(g_events, (std::vector<std::string>{"Primary:5", "Open:0", "Open:2", "Open:5"}));
    EXPECT_EQ(console.Text(), "");
}
} // namespace pointer_input_tests
