// The input manager on the real engine: fingers go through the engine's touch interface as the shell
// publishes them, the manager casts each finger's ray through the main camera (orthographic, size 10,
// on a 750 x 1334 screen) against real box colliders and sends the widget events. A tap on a press
// button sends press, enter, held, click and exit in that order and activates it once; a touch on empty
// space hits nothing; a press that slides off and is released elsewhere never clicks; a lock hides the
// pointer from polling while the widgets keep their events; a second finger reaches only the widgets
// that take secondary pointers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/RenderManager.h"
#include "engine/textures/screen/ScreenManager.h"
#include "engine/meshes/LineRenderer.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/interfaces/GUIEventManager.h"
#include "engine/interfaces/InputManager.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/bindings/TouchInput.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/player/bindings/tests/TouchFeed.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/text/GUITexture.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"
#include "game/core/GameBehaviour.h"
#include "game/flow/PressButton.h"
#include "game/level/EyeTracker.h"
#include "game/level/FloatingMotion.h"
#include "game/level/OffscreenPointer.h"
#include "game/level/shop/ShopManager.h"
#include "game/liveops/DeviceInfo.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/ModalLayer.h"
#include "game/ui/UIElement.h"
#include "game/vehicle/InputListenerHub.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/appkit/testing/TestGroups.h"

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
        .TORVO_RT_FIELD(LoggingWidget, m_secondary)
        .constructor<&LoggingWidget::Ctor>()
        .method<&LoggingWidget::Secondary>("get_AcceptsSecondaryPointers", V)
        .method<&LoggingWidget::Log>("OnInput", V);
    rt::ClassBuilder<ActionCounter, TE::MonoBehaviour>(image, "PointerInputTests", "ActionCounter",
                                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&ActionCounter::Ctor>()
        .TORVO_RT_METHOD(ActionCounter, Count);
}

void RegisterProbesAtRuntimeStart()
{
    rt::RuntimeAddStartupRegistration(&RegisterProbes);
}
TORVO_TEST_GROUP_PREPARATION(RegisterProbesAtRuntimeStart);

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

class PhoneScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 750; }
    int32_t GetHeight() const override { return 1334; }
};

// A phone's screen of 750 x 1334 pixels, the fingers on it, a physics
// scene, the main camera at z = -20 looking at z = 0 (orthographic, size 10: 66.7 pixels a unit), and
// the input manager.
class PointerInputOnEngine : public testing::Test
{
protected:
    void SetUp() override
    {
        // The script touches read the published touches, as the player's start-up registers them.
        RegisterTouchBindings();
        g_events.clear();
        g_activations = 0;
        InputLockRegistry::s_lockCount = 0;
        m_oldScreen = GetScreenManagerPtr();
        SetScreenManager(&m_screen);
        m_oldScreenSize = GetCameraServices().getScreenSize;
        GetCameraServices().getScreenSize = &ScreenSize;
        m_input = CreateObjectOfClass<InputManager>();
        m_oldInput = GetManagerFromContext(kInputManager);
        SetManagerPtrInContext(kInputManager, m_input);
        m_touches.Clear();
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
        m_touches.Clear();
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
    // The screen point over a world point.
    TE::Vector2 PointOver(TE::Vector3 world)
    {
        const TE::Vector3 screen = m_camera->WorldToScreenPoint(world);
        return TE::Vector2{screen.x, screen.y};
    }
    // The finger moves to `p` in `phase`, then a frame runs with the touches published.
    void FingerFrame(int32_t finger, TE::Vector2 p, TE::TouchPhase phase)
    {
        m_touches.Touch(finger, p.x, p.y, phase);
        Frame();
    }
    void Tap(int32_t finger, TE::Vector2 p)
    {
        FingerFrame(finger, p, TE::TouchPhase::Began);
        FingerFrame(finger, p, TE::TouchPhase::Ended);
    }
    void Frame()
    {
        m_touches.Publish();
        m_clock.m_now += 1.0 / 60.0;
        m_time->Update();
        bindtest::RunFrame();
        // The player loop's end of frame clears the frame's key and button transitions.
        m_input->InputEndFrame();
    }
    PointerRecord* Primary() { return m_registry->m_targets->get_Item(0); }

    ScreenManager* m_oldScreen = nullptr;
    void (*m_oldScreenSize)(int32_t&, int32_t&) = nullptr;
    PhoneScreen m_screen;
    bindtest::TouchFeed m_touches;
    static constexpr int32_t kFinger = 1;
    static constexpr int32_t kSecondFinger = 2;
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
    const TE::Vector2 on = PointOver(TE::Vector3{0.5f, -6.2f, -10.0f});

    FingerFrame(kFinger, on, TE::TouchPhase::Began);
    EXPECT_TRUE(Primary()->wentDown);
    EXPECT_TRUE(Primary()->overObject);
    EXPECT_TRUE(Primary()->pressStartedOnObject);
    EXPECT_EQ(Primary()->hitObject, button->get_gameObject());
    EXPECT_EQ(g_activations, 0) << "a plain button acts on its release";
    FingerFrame(kFinger, on, TE::TouchPhase::Stationary);
    FingerFrame(kFinger, on, TE::TouchPhase::Ended);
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
        Tap(kFinger, PointOver(at));
        EXPECT_TRUE(Primary()->released);
        EXPECT_FALSE(Primary()->overObject);
        EXPECT_EQ(Primary()->hitObject, nullptr);
    }
    EXPECT_TRUE(g_events.empty());
    Tap(kFinger, PointOver(TE::Vector3{-3.0f, 5.0f, -10.0f}));
    EXPECT_EQ(g_events, (std::vector<std::string>{"Near:0", "Near:2", "Near:5", "Near:1", "Near:3"}));
    EXPECT_EQ(console.Text(), "");
}

// The shop's screen is on a layer of its own, which its own camera draws over the GUI camera from the same
// place: touches reach the widgets on the GUI camera's layer and on the shop's, and on no other layer.
TEST_F(PointerInputOnEngine, TouchesReachTheGuiCamerasLayerAndTheShopsLayerOnly)
{
    constexpr int32_t shopLayer = 15;
    TE::GameObject* shopScreen = Script(MakeNative("Shop Screen", {"Transform"}));
    shopScreen->set_layer(shopLayer);
    const struct
    {
        const char* name;
        int32_t layer;
        Vector3f at;
        bool reached;
    } cases[] = {
        {"OnCameraLayer", 0, Vector3f(-3.0f, 5.0f, -10.0f), true},
        {"OnShopLayer", shopLayer, Vector3f(3.0f, 5.0f, -10.0f), true},
        {"OnOtherLayer", 9, Vector3f(0.0f, -5.0f, -10.0f), false},
    };
    for (const auto& c : cases)
        Widget<LoggingWidget>(c.name, c.at, TE::Vector3{1, 1, 1})->get_gameObject()->set_layer(c.layer);
    // Without a shop screen only the camera's layer; with one, its layer too.
    for (const bool withShop : {false, true})
    {
        ShopManager::s_screen = withShop ? shopScreen->get_transform() : nullptr;
        for (const auto& c : cases)
        {
            g_events.clear();
            Tap(kFinger, PointOver(TE::Vector3{c.at.x, c.at.y, c.at.z}));
            const bool reached = c.reached && (withShop || c.layer == 0);
            EXPECT_EQ(!g_events.empty(), reached) << c.name << (withShop ? ", a shop screen" : ", no shop");
            EXPECT_EQ(Primary()->hitObject != nullptr, reached) << c.name;
        }
    }
    ShopManager::s_screen = nullptr;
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

    FingerFrame(kFinger, PointOver(TE::Vector3{0, -6, -10}), TE::TouchPhase::Began);
    FingerFrame(kFinger, PointOver(TE::Vector3{0, 4, -10}), TE::TouchPhase::Moved);  // over the other
    FingerFrame(kFinger, PointOver(TE::Vector3{0, -6, -10}), TE::TouchPhase::Moved); // back on
    FingerFrame(kFinger, PointOver(TE::Vector3{0, 4, -10}), TE::TouchPhase::Moved);
    FingerFrame(kFinger, PointOver(TE::Vector3{0, 4, -10}), TE::TouchPhase::Ended);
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
    Tap(kFinger, PointOver(TE::Vector3{0, 4, -10}));
    EXPECT_EQ(g_events.back(), "Other:3");
    EXPECT_EQ(console.Text(), "");
}

TEST_F(PointerInputOnEngine, ALockHidesThePointerFromPollingButNotFromTheWidgets)
{
    bindtest::ConsoleCapture console;
    Widget<LoggingWidget>("Dialog", Vector3f(0.0f, 0.0f, -10.0f), TE::Vector3{2, 2, 1});
    auto* holder = Script(MakeNative("Holder", {"Transform"}));
    m_registry->Register(holder);
    FingerFrame(kFinger, PointOver(TE::Vector3{0, 0, -10}), TE::TouchPhase::Began);
    PointerRecord* polled = m_registry->GetActiveTarget();
    EXPECT_NE(polled, Primary());
    EXPECT_FALSE(polled->wentDown || polled->held || polled->overObject);
    EXPECT_NE(m_registry->GetActiveTarget(), polled) << "a fresh empty record every time";
    EXPECT_TRUE(Primary()->wentDown);
    EXPECT_EQ(g_events, (std::vector<std::string>{"Dialog:0", "Dialog:2", "Dialog:5"}));
    m_registry->Unregister(holder);
    EXPECT_EQ(m_registry->GetActiveTarget(), Primary());
    EXPECT_TRUE(InputLockRegistry::IsPointerActive());
    FingerFrame(kFinger, PointOver(TE::Vector3{0, 0, -10}), TE::TouchPhase::Ended);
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
    FingerFrame(kFinger, PointOver(TE::Vector3{-3, 0, -10}), TE::TouchPhase::Began);
    g_events.clear();
    FingerFrame(kSecondFinger, PointOver(TE::Vector3{3, 0, -10}), TE::TouchPhase::Began);
    EXPECT_EQ(m_registry->get_ActiveTouchCount(), 2);
    PointerRecord* second = m_registry->m_targets->get_Item(1);
    EXPECT_TRUE(second->overObject) << "the record keeps the raw hit";
    EXPECT_EQ(g_events, (std::vector<std::string>{"Primary:5"}));
    FingerFrame(kSecondFinger, PointOver(TE::Vector3{3, 0, -10}), TE::TouchPhase::Ended);
    open->m_secondary = true;
    g_events.clear();
    FingerFrame(kSecondFinger, PointOver(TE::Vector3{3, 0, -10}), TE::TouchPhase::Began);
    EXPECT_EQ(g_events, (std::vector<std::string>{"Primary:5", "Open:0", "Open:2", "Open:5"}));
    EXPECT_EQ(console.Text(), "");
}

// The widget events of one pointer's frames, as one table: each row is a finger's way over two widgets
// (A below, B above) and empty space, and the events that way sends.
class InputLayers : public PointerInputOnEngine
{
protected:
    struct Step
    {
        char where; // 'A', 'B' or 'E' (empty space)
        TE::TouchPhase phase;
    };
    TE::Vector2 At(char where)
    {
        switch (where)
        {
        case 'A':
            return PointOver(TE::Vector3{0.0f, -6.0f, -10.0f});
        case 'B':
            return PointOver(TE::Vector3{0.0f, 4.0f, -10.0f});
        default:
            return PointOver(TE::Vector3{6.0f, 0.0f, -10.0f});
        }
    }
    // A layer root at the world point with one logging widget as its child at the local point.
    TE::GameObject* LayerWithWidget(const char* name, const char* widget, TE::Vector3 root, TE::Vector3 local)
    {
        TE::GameObject* layer = Script(MakeNative(name, {"Transform"}));
        layer->get_transform()->set_position(root);
        auto* child = Widget<LoggingWidget>(widget, Vector3f(0.0f, 0.0f, 0.0f), TE::Vector3{2, 2, 1});
        child->get_transform()->set_parent(layer->get_transform());
        child->get_transform()->set_localPosition(local);
        return layer;
    }
    float CameraZ() { return m_camera->get_transform()->get_position().z; }
};

TEST_F(InputLayers, PressExitReenterHeldAndClickFollowTheFingersWay)
{
    bindtest::ConsoleCapture console;
    Widget<LoggingWidget>("A", Vector3f(0.0f, -6.0f, -10.0f), TE::Vector3{3, 1, 1});
    Widget<LoggingWidget>("B", Vector3f(0.0f, 4.0f, -10.0f), TE::Vector3{3, 1, 1});
    using P = TE::TouchPhase;
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"a tap", {{'A', P::Began}, {'A', P::Ended}}, {"A:0", "A:2", "A:5", "A:1", "A:3"}},
        {"held frames",
         {{'A', P::Began}, {'A', P::Stationary}, {'A', P::Stationary}, {'A', P::Ended}},
         {"A:0", "A:2", "A:5", "A:5", "A:5", "A:1", "A:3"}},
        {"off and back on, released on it",
         {{'A', P::Began}, {'E', P::Moved}, {'A', P::Moved}, {'A', P::Ended}},
         {"A:0", "A:2", "A:5", "A:3", "A:5", "A:2", "A:4", "A:5", "A:1", "A:3"}},
        {"released over the other widget",
         {{'A', P::Began}, {'B', P::Moved}, {'B', P::Ended}},
         {"A:0", "A:2", "A:5", "A:3", "A:5", "B:2", "B:3"}},
        {"a press on empty space sliding onto a widget",
         {{'E', P::Began}, {'A', P::Moved}, {'A', P::Ended}},
         {"A:2", "A:3"}},
    };
    for (const Case& row : cases)
    {
        g_events.clear();
        for (const Step& step : row.steps)
            FingerFrame(kFinger, At(step.where), step.phase);
        Frame();
        EXPECT_EQ(g_events, row.events) << row.name;
    }
    EXPECT_EQ(console.Text(), "");
}

TEST_F(InputLayers, TheTopLayerHidesDeeperWidgetsAndDisablingItMovesTheCameraBack)
{
    bindtest::ConsoleCapture console;
    const float rest = CameraZ();
    TE::GameObject* base = LayerWithWidget("Base", "A", TE::Vector3{0, 0, 5}, TE::Vector3{-3, 0, 0});
    // The front layer's widget sits one unit in front of its root: its thickness is 1.
    TE::GameObject* front = LayerWithWidget("Front", "B", TE::Vector3{0, 0, 5}, TE::Vector3{3, 0, -1});
    front->SetActive(false);
    auto* baseLayer = base->AddComponent<ModalLayer>();
    ASSERT_EQ(m_registry->get_LayerCount(), 1);
    EXPECT_EQ(base->get_transform()->get_position().z, 0.0f) << "the first layer sits at depth 0";
    EXPECT_EQ(CameraZ(), -2.0f) << "the camera in front of the layer";
    EXPECT_FLOAT_EQ(m_registry->TopDepth(), -2.0f);
    auto* frontLayer = front->AddComponent<ModalLayer>();
    EXPECT_EQ(m_registry->get_LayerCount(), 1) << "an inactive layer is not on the stack";
    front->SetActive(true);
    ASSERT_EQ(m_registry->get_LayerCount(), 2);
    EXPECT_FLOAT_EQ(frontLayer->GetThickness(), 1.0f);
    EXPECT_FLOAT_EQ(front->get_transform()->get_position().z, -2.0f);
    EXPECT_FLOAT_EQ(CameraZ(), -5.0f) << "in front of the front layer's nearest child";
    EXPECT_FLOAT_EQ(m_registry->m_maxWidgetZ, -1.0f);

    const TE::Vector2 onA = PointOver(TE::Vector3{-3, 0, 0});
    const TE::Vector2 onB = PointOver(TE::Vector3{3, 0, -3});
    Tap(kFinger, onA);
    EXPECT_TRUE(g_events.empty()) << "the base layer's widget is behind the front layer";
    Tap(kFinger, onB);
    EXPECT_EQ(g_events, (std::vector<std::string>{"B:0", "B:2", "B:5", "B:1", "B:3"}));

    g_events.clear();
    frontLayer->set_enabled(false);
    EXPECT_EQ(m_registry->get_LayerCount(), 1);
    EXPECT_FLOAT_EQ(CameraZ(), -2.0f) << "back in front of the base layer";
    EXPECT_FLOAT_EQ(m_registry->m_maxWidgetZ, 1.0f);
    Tap(kFinger, onA);
    EXPECT_EQ(g_events, (std::vector<std::string>{"A:0", "A:2", "A:5", "A:1", "A:3"}));

    baseLayer->set_enabled(false);
    EXPECT_EQ(m_registry->get_LayerCount(), 0);
    EXPECT_FLOAT_EQ(CameraZ(), rest) << "no layer left: the camera stands where it stood";
    EXPECT_FLOAT_EQ(m_registry->m_maxWidgetZ, 1.0f) << "the depth limit stays";
    EXPECT_EQ(console.Text(), "");
}

TEST_F(InputLayers, CancellingAllEndsTheRunningPressWithoutAClick)
{
    bindtest::ConsoleCapture console;
    Widget<LoggingWidget>("A", Vector3f(0.0f, -6.0f, -10.0f), TE::Vector3{3, 1, 1});
    FingerFrame(kFinger, At('A'), TE::TouchPhase::Began);
    g_events.clear();
    m_registry->CancelAll();
    EXPECT_EQ(g_events, (std::vector<std::string>{"A:3"}));
    EXPECT_TRUE(Primary()->pressStartedOnObject) << "the records are left as they are";
    // The finger still on the widget enters it afresh; its release is no click of the cancelled press.
    FingerFrame(kFinger, At('A'), TE::TouchPhase::Stationary);
    FingerFrame(kFinger, At('A'), TE::TouchPhase::Ended);
    EXPECT_EQ(g_events, (std::vector<std::string>{"A:3", "A:2", "A:3"}));
    EXPECT_EQ(console.Text(), "");
}

TEST_F(InputLayers, ALayerIsAsThickAsItsNearestDescendantReaches)
{
    struct Case
    {
        const char* name;
        float parentZ;
        float rootLocalZ;
        std::vector<float> chainLocalZ; // a chain of descendants, each under the previous one
        float thickness;
    };
    const std::vector<Case> cases = {
        {"no children under a parent at 0", 0.0f, 0.0f, {}, 0.0f},
        {"no children, a root at 4 under a parent at 0", 0.0f, 4.0f, {}, 0.0f},
        {"a child 3 in front", 0.0f, 0.0f, {-3.0f}, 3.0f},
        {"a child behind counts nothing", 0.0f, 0.0f, {2.0f}, 0.0f},
        {"a grandchild 1 in front of a child 2 in front", 0.0f, 0.0f, {-2.0f, -1.0f}, 3.0f},
        {"under a parent at 5", 5.0f, 1.0f, {-3.0f}, 8.0f},
    };
    for (const Case& row : cases)
    {
        TE::GameObject* parent = Script(MakeNative("Parent", {"Transform"}));
        parent->get_transform()->set_position(TE::Vector3{0, 0, row.parentZ});
        TE::GameObject* root = Script(MakeNative("Root", {"Transform"}));
        root->get_transform()->set_parent(parent->get_transform());
        root->get_transform()->set_localPosition(TE::Vector3{0, 0, row.rootLocalZ});
        TE::Transform* under = root->get_transform();
        for (float z : row.chainLocalZ)
        {
            TE::Transform* child = Script(MakeNative("Child", {"Transform"}))->get_transform();
            child->set_parent(under);
            child->set_localPosition(TE::Vector3{0, 0, z});
            under = child;
        }
        root->SetActive(false); // off the stack: only the measure is asked
        auto* layer = root->AddComponent<ModalLayer>();
        EXPECT_FLOAT_EQ(layer->GetThickness(), row.thickness) << row.name;
    }
    EXPECT_EQ(m_registry->get_LayerCount(), 0);
}

// A desktop screen: its size, full-screen state, modes and the display's current resolution, and the
// last size requested of it.
class DesktopScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return m_width; }
    int32_t GetHeight() const override { return m_height; }
    bool IsFullScreen() const override { return m_full; }
    std::vector<ScreenResolution> GetResolutions() const override { return m_modes; }
    ScreenResolution GetCurrentResolution() const override { return m_display; }
    void ClearRequests()
    {
        m_RequestedWidth = m_RequestedHeight = m_RequestedFullScreen = m_RequestedRefreshRate = -1;
    }
    int32_t m_width = 1024, m_height = 768;
    bool m_full = false;
    std::vector<ScreenResolution> m_modes = {{800, 600, 60}, {1920, 1080, 60}, {2560, 1440, 60}};
    ScreenResolution m_display{1920, 1080, 60};
};

// The input manager on a desktop player: the window and full-screen sizes it keeps and the F key.
class DisplayModeUpkeep : public PointerInputOnEngine
{
protected:
    void SetUp() override
    {
        // No key handler or listener of an earlier suite stands between the hub and the manager.
        InputListenerHub::s_event1 = nullptr;
        InputListenerHub::s_listeners = nullptr;
        InputListenerHub::s_listenerCount = 0;
        PointerInputOnEngine::SetUp();
        m_shell = GetScreenManagerPtr();
        SetScreenManager(&m_screen);
    }
    void TearDown() override
    {
        DeviceInfo::s_activePlatform = 0;
        DeviceInfo::s_isDesktop = false;
        SetScreenManager(m_shell);
        PointerInputOnEngine::TearDown();
    }
    // The manager wakes on the desktop player of the variant.
    void WakeOn(int32_t platform, bool full)
    {
        DeviceInfo::s_activePlatform = platform;
        DeviceInfo::s_isDesktop = true;
        m_screen.m_full = full;
        m_registry->Awake();
    }
    std::string Requested()
    {
        if (m_screen.GetRequestedWidth() == -1)
            return "none";
        std::string text = std::to_string(m_screen.GetRequestedWidth()) + "x" +
                           std::to_string(m_screen.GetRequestedHeight()) +
                           (m_screen.GetRequestedFullScreen() == 1 ? " full" : " windowed");
        m_screen.ClearRequests();
        return text;
    }
    DesktopScreen m_screen;
    ScreenManager* m_shell = nullptr;
};

TEST_F(DisplayModeUpkeep, TheDesktopPlayerKeepsItsWindowAndFullScreenSizes)
{
    WakeOn(InputLockRegistry::kDesktopOther, false);
    EXPECT_EQ(m_registry->m_windowedWidth, 1024);
    EXPECT_EQ(m_registry->m_windowedHeight, 768);
    EXPECT_EQ(m_registry->m_fullScreenWidth, 2560) << "the last mode the display offers";
    m_registry->Update();
    EXPECT_EQ(Requested(), "none");
    m_screen.m_width = 800;
    m_registry->Update();
    EXPECT_EQ(Requested(), "1024x768 windowed");
    m_screen.m_full = true;
    m_registry->Update();
    EXPECT_EQ(Requested(), "2560x1440 full");
    m_screen.m_width = 2560;
    m_screen.m_height = 1440;
    m_registry->Update();
    EXPECT_EQ(Requested(), "none");

    // The other variants leave the display alone and take the display's current resolution.
    WakeOn(InputLockRegistry::kDesktopMac, true);
    EXPECT_EQ(m_registry->m_fullScreenWidth, 1920);
    m_screen.m_width = 640;
    m_registry->Update();
    EXPECT_EQ(Requested(), "none");
}

TEST_F(DisplayModeUpkeep, TheFKeyTogglesFullScreenOnlyOnADesktopPlayer)
{
    struct Case
    {
        const char* name;
        bool desktop;
        bool startedFull;
        bool fullNow;
        int32_t key;
        const char* request;
    };
    const std::vector<Case> cases = {
        {"full screen goes windowed", true, false, true, 102, "1024x768 windowed"},
        {"started full: the window size full screen", true, true, false, 102, "1024x768 full"},
        {"started windowed: the display's size full screen", true, false, false, 102, "1920x1080 full"},
        {"another key", true, false, true, 101, "none"},
        {"not a desktop player", false, false, true, 102, "none"},
    };
    for (const Case& row : cases)
    {
        m_screen.m_width = 1024;
        m_screen.m_height = 768;
        WakeOn(0, row.startedFull);
        DeviceInfo::s_isDesktop = row.desktop;
        m_screen.m_full = row.fullNow;
        // The key arrives through the hub's first key event, to which the enabled manager listens.
        InputListenerHub::RaiseEvent1(row.key);
        EXPECT_EQ(Requested(), row.request) << row.name;
    }
    m_registry->set_enabled(false);
    m_screen.m_full = true;
    InputListenerHub::RaiseEvent1(102);
    EXPECT_EQ(Requested(), "none") << "a disabled manager no longer listens";
}

TEST_F(DisplayModeUpkeep, TheMacPlayerRegainingFocusFullScreenTakesTheDisplaysResolution)
{
    WakeOn(InputLockRegistry::kDesktopMac, true);
    m_screen.m_width = 1280;
    m_screen.m_height = 800;
    m_registry->OnApplicationFocus(false);
    EXPECT_EQ(Requested(), "none") << "focus lost";
    m_registry->OnApplicationFocus(true);
    EXPECT_EQ(Requested(), "1920x1080 full");
    m_screen.m_full = false;
    m_registry->OnApplicationFocus(true);
    EXPECT_EQ(Requested(), "none") << "windowed";
    DeviceInfo::s_activePlatform = InputLockRegistry::kDesktopOther;
    m_screen.m_full = true;
    m_registry->OnApplicationFocus(true);
    EXPECT_EQ(Requested(), "none") << "only the Mac player";
}

// A screen-space texture of 200 x 100 pixels on the 750 x 1334 screen keeps its picture's proportions: its
// height is scaled by (750 / 1334) / (200 / 100), from the scale it started with, however often it is
// refreshed.
TEST_F(PointerInputOnEngine, AGuiTextureKeepsItsPicturesAspectOnTheScreen)
{
    ::GameObject* badge = MakeNative("Badge", {"Transform", "GUITexture"});
    Texture2D* picture = CreateObjectOfClass<Texture2D>();
    ASSERT_TRUE(picture->InitTexture(200, 100, kTexFormatRGBA32));
    badge->QueryComponent<::GUITexture>()->SetTexture(picture);
    TE::GameObject* object = Script(badge);
    object->get_transform()->set_localScale(TE::Vector3{2, 3, 1});
    object->SetActive(false);
    auto* aspect = object->AddComponent<GuiTextureAspect>();
    aspect->Start();
    const float factor = (750.0f / 1334.0f) / (200.0f / 100.0f);
    for (int i = 0; i < 2; ++i)
    {
        const TE::Vector3 scale = object->get_transform()->get_localScale();
        EXPECT_FLOAT_EQ(scale.x, 2.0f);
        EXPECT_FLOAT_EQ(scale.y, 3.0f * factor);
        EXPECT_FLOAT_EQ(scale.z, 1.0f);
        aspect->Refresh();
    }
    DestroyObject(picture);
}

// The pointer to an object off the screen, from the camera's centre: with the target 30 units to the
// right of a view 5.62 units wide each side, the line lies 1 to 2 units inside the view's right edge and
// is fully opaque 0.2 s later; back on the screen, it fades out within 0.2 s.
TEST_F(PointerInputOnEngine, TheOffscreenPointerSitsInsideTheViewEdgeTowardsItsTargetAndFades)
{
    ::GameObject* native = MakeNative("Pointer", {"Transform", "LineRenderer"});
    TE::GameObject* pointerObject = Script(native);
    pointerObject->SetActive(false);
    auto* pointer = pointerObject->AddComponent<OffscreenPointer>();
    pointer->Start();
    TE::GameObject* target = Script(MakeNative("Target", {"Transform"}));
    target->get_transform()->set_position(TE::Vector3{30, 0, 0});
    pointer->m_target = target->get_transform();
    pointer->m_anchor = m_camera;
    pointerObject->SetActive(true);
    for (int i = 0; i < 12; ++i)
        Frame();
    const float edge = 10.0f * 750.0f / 1334.0f;
    ::LineRenderer* line = native->QueryComponent<::LineRenderer>();
    ASSERT_EQ(line->GetVertexCount(), 2);
    EXPECT_NEAR(line->GetPositions()[0].x, edge - 2.0f, 1e-3f);
    EXPECT_NEAR(line->GetPositions()[1].x, edge - 1.0f, 1e-3f);
    EXPECT_NEAR(line->GetPositions()[1].y, 0.0f, 1e-4f);
    EXPECT_NEAR(pointer->m_alpha, 1.0f, 1e-4f);
    EXPECT_EQ(line->GetParameters().m_StartColor.a, 255);

    target->get_transform()->set_position(TE::Vector3{2, 0, 0});
    for (int i = 0; i < 12; ++i)
        Frame();
    EXPECT_NEAR(pointer->m_alpha, 0.0f, 1e-4f) << "on the screen: faded out";
    EXPECT_EQ(line->GetParameters().m_EndColor.a, 0);
    EXPECT_NEAR(OffscreenPointer::ClipToView(TE::Vector3{0, 0, 0}, TE::Vector3{0, 30, 0}).y, 10.0f, 1e-3f);
}

// A drifting decoration on real time: a gap of 0.5 s steps by 0.05 s, one of exactly 0.2 s by 0.2 s, none
// by 0.05 s; the default pulse of 1.5 turns the scale negative near a phase of -pi/2; its children lean
// forward while it sinks.
TEST_F(PointerInputOnEngine, AFloatingDecorationStepsByBoundedRealTimePulsesAndLeansWhileSinking)
{
    TE::GameObject* object = Script(MakeNative("Float", {"Transform"}));
    TE::Transform* child = Script(MakeNative("Leaf", {"Transform"}))->get_transform();
    child->set_parent(object->get_transform());
    object->SetActive(false);
    auto* motion = object->AddComponent<level::FloatingMotion>();
    motion->m_useRealtime = true;
    motion->Start();
    struct Case
    {
        double gap;
        float step;
    };
    for (const Case& c : {Case{0.5, 0.05f}, Case{0.2, 0.2f}, Case{0.0, 0.05f}, Case{0.1, 0.1f}})
    {
        m_clock.m_now += c.gap;
        EXPECT_NEAR(motion->StepTime(), c.step, 1e-4f) << "gap " << c.gap;
    }

    // The pulse alone, held at -pi/2: 1 + sin(-pi/2) x 1.5 = -0.5 of the start scale.
    object->get_transform()->set_localScale(TE::Vector3{2, 2, 2});
    motion->m_pulsePhase = -1.5707963f;
    motion->Start();
    m_clock.m_now += 0.1;
    motion->Update();
    EXPECT_NEAR(object->get_transform()->get_localScale().x, -1.0f, 1e-4f);

    // Bobbing down from its top (phase pi/2): it sinks, so the leaf leans towards 50 degrees.
    motion->m_pulseAmplitude = 0.0f;
    motion->m_bobAmplitude = 1.0f;
    motion->m_bobSpeed = 2.0f;
    motion->m_bobPhase = 1.5707963f;
    motion->Start();
    m_clock.m_now += 0.1;
    motion->Update(); // at the top: moving up from the start, no lean
    m_clock.m_now += 0.1;
    motion->Update();
    const float lean = child->get_localEulerAngles().x;
    EXPECT_GT(lean, 0.0f);
    EXPECT_LE(lean, 50.0f);
}

// A character's eyes: two pupils at (-0.3, 0.1) and (0.3, 0.1) of their object, looking at set targets.
class EyeTrackerOnEngine : public PointerInputOnEngine
{
protected:
    EyeTracker* Tracker()
    {
        TE::GameObject* face = Script(MakeNative("Face", {"Transform"}));
        face->SetActive(false); // started by hand
        auto* tracker = face->AddComponent<EyeTracker>();
        for (float x : {-0.3f, 0.3f})
        {
            TE::Transform* pupil = Script(MakeNative("Pupil", {"Transform"}))->get_transform();
            pupil->set_parent(face->get_transform());
            pupil->set_localPosition(TE::Vector3{x, 0.1f, -0.05f});
            auto* eye = rt::NewObject<EyeTracker::Eye>();
            eye->m_pupil = pupil->get_gameObject();
            tracker->m_eyes->Add(eye);
        }
        tracker->Start();
        return tracker;
    }
    static TE::Vector3 Pos(EyeTracker* t, int i) { return Pupil(t, i)->get_localPosition(); }
    static TE::Vector3 Scale(EyeTracker* t, int i) { return Pupil(t, i)->get_localScale(); }
    static TE::Transform* Pupil(EyeTracker* t, int i)
    {
        return t->m_eyes->get_Item(i)->m_pupil->get_transform();
    }
};

TEST_F(EyeTrackerOnEngine, PupilsTurnTowardTheLookAndSquashTowardTheRimAsTheirLocksAndInfluenceAllow)
{
    EyeTracker* tracker = Tracker();
    // Straight ahead: every pupil at rest, unsquashed.
    tracker->ApplyLook(TE::Vector3{0, 0, 0});
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_NEAR(Pos(tracker, i).x, i == 0 ? -0.3f : 0.3f, 1e-5f);
        EXPECT_NEAR(Pos(tracker, i).y, 0.1f, 1e-5f);
        EXPECT_NEAR(Pos(tracker, i).z, -0.05f, 1e-6f) << "the rest depth stays";
        EXPECT_NEAR(Scale(tracker, i).x, 1.0f, 1e-5f);
        EXPECT_NEAR(Scale(tracker, i).y, 1.0f, 1e-5f);
    }
    // Looking right with gain 0.2 turns the reference axis (0, 0, -0.5) by a = atan(0.2 / 0.5) about y:
    // a rest offset of depth 1 (behind the axis) swings the other way, one of depth -1 with the look.
    const float a = std::atan(0.2f / 0.5f);
    tracker->ApplyLook(TE::Vector3{1, 0, 0});
    EXPECT_NEAR(Pos(tracker, 1).x, 0.3f * std::cos(a) - std::sin(a), 1e-4f);
    EXPECT_NEAR(Pos(tracker, 1).y, 0.1f, 1e-4f);
    EXPECT_LT(Scale(tracker, 1).x, 1.0f) << "squashed across";
    tracker->m_eyes->get_Item(1)->m_depth = -1.0f;
    tracker->ApplyLook(TE::Vector3{1, 0, 0});
    const float right = Pos(tracker, 1).x;
    const float squash = Scale(tracker, 1).x;
    EXPECT_NEAR(right, 0.3f * std::cos(a) + std::sin(a), 1e-4f);
    // A look longer than 1 counts as 1.
    tracker->ApplyLook(TE::Vector3{10, 0, 0});
    EXPECT_NEAR(Pos(tracker, 1).x, right, 1e-5f);
    EXPECT_NEAR(Scale(tracker, 1).x, squash, 1e-5f);

    // Both locks: the pupil never moves and keeps its scale; no influence: it moves but keeps its scale.
    EyeTracker::Eye* locked = tracker->m_eyes->get_Item(0);
    locked->m_lockX = locked->m_lockY = true;
    EyeTracker::Eye* loose = tracker->m_eyes->get_Item(1);
    loose->m_scaleInfluence = TE::Vector2{0, 0};
    tracker->ApplyLook(TE::Vector3{0.6f, 0.6f, 0});
    EXPECT_NEAR(Pos(tracker, 0).x, -0.3f, 1e-6f);
    EXPECT_NEAR(Pos(tracker, 0).y, 0.1f, 1e-6f);
    EXPECT_EQ(Scale(tracker, 0).x, 1.0f);
    EXPECT_EQ(Scale(tracker, 0).y, 1.0f);
    EXPECT_GT(Pos(tracker, 1).x, 0.3f);
    EXPECT_GT(Pos(tracker, 1).y, 0.1f);
    EXPECT_EQ(Scale(tracker, 1).x, 1.0f) << "no influence: never squashed";
    EXPECT_EQ(Scale(tracker, 1).y, 1.0f);
}

TEST_F(EyeTrackerOnEngine, ASetTargetWinsOverThePointerOnlyWhileTheEyesDoNotFollowIt)
{
    EyeTracker* tracker = Tracker();
    tracker->SetLookTarget(TE::Vector3{0, 1, 0});
    EXPECT_TRUE(tracker->m_hasFixedTarget);
    tracker->Update();
    const float a = std::atan(0.2f / 0.5f);
    EXPECT_NEAR(Pos(tracker, 0).y, 0.1f * std::cos(a) - std::sin(a), 1e-4f) << "looking up";
    EXPECT_NEAR(Pos(tracker, 0).x, -0.3f, 1e-4f);
    tracker->m_hasFixedTarget = false;
    tracker->m_followPointer = true;
    tracker->SetLookTarget(TE::Vector3{1, 0, 0});
    EXPECT_FALSE(tracker->m_hasFixedTarget) << "the pointer leads";
    tracker->ScaleDepth(2.0f);
    EXPECT_NEAR(tracker->m_eyes->get_Item(0)->m_rest.z, -0.1f, 1e-6f);
}
} // namespace pointer_input_tests
