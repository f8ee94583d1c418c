// The game's foundations on the real engine (the player's native bodies, the engine's objects and
// coroutines): the singleton lookup over live objects, the delayed send through a real coroutine, and
// the game clock woken by the engine, the sorting order setter on a real renderer and the screen and viewport
// conversions through a real camera. The game's classes join the runtime start the way the player adds them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/RenderManager.h"
#include "engine/textures/screen/ScreenManager.h"
#include "engine/meshes/Renderer.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/transform/Transform.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "game/GameScripts.h"
#include "game/core/EventManager.h"
#include "game/core/GameBehaviour.h"
#include "game/core/LiveLookup.h"
#include "game/flow/GameTime.h"
#include "game/flow/SortingOrderSetter.h"
#include "game/services/InputLockRegistry.h"
#include "platform/appkit/testing/TestGroups.h"

namespace
{
// Managed receiver for ObjectCodeEvent. It derives from rt::Object so that an event handler can be
// bound to one of its methods, and it hands the received values to the running test through a
// static pointer, because the tests never hold the listener itself.
struct CodeListener : rt::Object
{
    // Borrowed pointer to the fixture's m_seen: set in SetUp, null again after TearDown. OnCode
    // dereferences it unchecked, so the listener may only be subscribed while a fixture is alive.
    static inline std::vector<int32_t>* s_seen = nullptr;
    void OnCode(ObjectCodeEvent event) { s_seen->push_back(event.value); }
};

// Describes the listener class to the script runtime, under an image name of its own so that it
// stays apart from the game's module.
void RegisterListener()
{
    rt::ClassBuilder<CodeListener>(rt::ImageGetOrCreate("GameOnEngineTests.dll"), "GameOnEngineTests",
                                   "CodeListener")
        .TORVO_RT_METHOD(CodeListener, OnCode);
}

// Before the runtime starts: the game's module as the player registers it, and the listener class.
void InstallGameAndListener()
{
    RegisterScriptRuntimeModule("Assembly-CSharp", &game::InstallGameScripts);
    // Only the function's address is passed on here; the class itself is built when the runtime
    // runs its startup registrations.
    rt::RuntimeAddStartupRegistration(&RegisterListener);
}
TORVO_TEST_GROUP_PREPARATION(InstallGameAndListener);

// Gives each test a fresh listener and a list of script objects to clean up. Listeners and
// singleton instances are static and outlive a test, so TearDown has to put them back by hand.
class GameOnEngine : public testing::Test
{
protected:
    void SetUp() override
    {
        CodeListener::s_seen = &m_seen;
        EventManager::AddListener<ObjectCodeEvent>(
            EventManager::Handler<ObjectCodeEvent, &CodeListener::OnCode>(rt::New<CodeListener>()));
    }
    void TearDown() override
    {
        // Drops the whole handler for this event type, not just one listener. It goes before
        // s_seen is cleared, since a listener still subscribed after that would write through a
        // null pointer.
        EventManager::ListenerHolder<ObjectCodeEvent>::m_handler = nullptr;
        CodeListener::s_seen = nullptr;
        // A test may have destroyed some of its objects already. The engine's equality counts a
        // destroyed object as null, so those are skipped and not destroyed twice.
        for (TorvoEngine::GameObject* go : m_made)
            if (!TorvoEngine::Object::op_Equality(go, nullptr))
                TorvoEngine::Object::DestroyImmediate(go);
        InputLockRegistry::s_instance = nullptr;
    }
    // Creates a named object carrying one component of type T. The object becomes m_made.back(),
    // which is how tests reach it to destroy it, and TearDown destroys whatever is left.
    template <class T> T* Add(const char* name)
    {
        m_made.push_back(rt::NewObject<TorvoEngine::GameObject>(rt::StringNew(name)));
        return m_made.back()->AddComponent<T>();
    }
    std::vector<int32_t> m_seen;
    std::vector<TorvoEngine::GameObject*> m_made;
};

TEST_F(GameOnEngine, TheSingletonFindsTheLiveManagerAndSearchesAgainOnceItIsGone)
{
    EXPECT_EQ(InputLockRegistry::get_Instance(), nullptr);
    auto* input = Add<InputLockRegistry>("Input");
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(InputLockRegistry::IsInstantiated()) << "the registry remembers itself when it wakes";
    EXPECT_EQ(InputLockRegistry::get_Instance(), input);
    // Destroys the object that Add made last, "Input". The remembered instance must then count as
    // absent although its static pointer was not reset by the test.
    TorvoEngine::Object::DestroyImmediate(m_made.back());
    EXPECT_FALSE(InputLockRegistry::IsInstantiated());
    EXPECT_EQ(InputLockRegistry::get_Instance(), nullptr);
}

TEST_F(GameOnEngine, AMissingManagerIsSearchedForOnceUntilAnObjectOrItsActivationChanges)
{
    InputLockRegistry::s_instance = nullptr;
    InputLockRegistry::s_absent.Clear(); // an earlier test's miss
    // The counter runs on across tests, so the checks below compare differences from this starting
    // value: 1, 2, 3 and finally 4.
    const int64_t before = game::g_liveLookupSearches;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(InputLockRegistry::get_Instance(), nullptr);
    EXPECT_EQ(game::g_liveLookupSearches - before, 1) << "nothing changed between the three lookups";

    // A registry on an inactive object: the new component is a change, but the search finds nothing live.
    m_made.push_back(rt::NewObject<TorvoEngine::GameObject>(rt::StringNew("Input")));
    TorvoEngine::GameObject* go = m_made.back();
    // Deactivated before the component is added, so the registry does not wake and remember
    // itself; a lookup then has to depend on the search.
    go->SetActive(false);
    auto* input = go->AddComponent<InputLockRegistry>();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(InputLockRegistry::get_Instance(), nullptr);
    EXPECT_EQ(InputLockRegistry::get_Instance(), nullptr);
    // Two lookups add one search: the added component made the old miss outdated, and the new miss
    // answers the second lookup.
    EXPECT_EQ(game::g_liveLookupSearches - before, 2);

    // Activated, it is found by a new search (the registry's own wake-up memory put aside).
    go->SetActive(true);
    InputLockRegistry::s_instance = nullptr;
    EXPECT_EQ(InputLockRegistry::get_Instance(), input);
    EXPECT_EQ(game::g_liveLookupSearches - before, 3);

    // Destroyed, it is missed once more, and the miss is remembered again.
    TorvoEngine::Object::DestroyImmediate(go);
    EXPECT_EQ(InputLockRegistry::get_Instance(), nullptr);
    EXPECT_EQ(InputLockRegistry::get_Instance(), nullptr);
    // The first lookup after the destruction searches and fails, the second uses the remembered
    // miss, so the total goes from 3 to 4.
    EXPECT_EQ(game::g_liveLookupSearches - before, 4);
}

TEST_F(GameOnEngine, ADelayedSendArrivesOnceOnTheNextFrameAndNeverFromADeadHost)
{
    // GameTime hosts: the input manager's Update reads touches, which have no engine body yet.
    auto* host = Add<GameTime>("Host");
    auto* doomed = Add<GameTime>("Doomed");
    // The codes tell the hosts apart: 7 belongs to the surviving host, 9 to the one destroyed
    // before the next frame.
    EventManager::SendNextFrame<ObjectCodeEvent>(host, ObjectCodeEvent{0, 7});
    EventManager::SendNextFrame<ObjectCodeEvent>(doomed, ObjectCodeEvent{0, 9});
    EXPECT_TRUE(m_seen.empty());
    TorvoEngine::Object::DestroyImmediate(m_made.back());
    bindtest::RunFrame();
    EXPECT_EQ(m_seen, std::vector<int32_t>{7});
    bindtest::RunFrame();
    // A second frame leaves the list unchanged, which shows that the send does not repeat.
    EXPECT_EQ(m_seen, std::vector<int32_t>{7});
}

TEST_F(GameOnEngine, TheGameClockIsRememberedWhenTheEngineWakesIt)
{
    auto* clock = Add<GameTime>("Clock");
    EXPECT_EQ(GameTime::s_instance, clock);
    // The fixture's TearDown resets only the input registry's instance, so the clock's static
    // pointer is cleared here before its object is destroyed.
    GameTime::s_instance = nullptr;
}

// Natively made objects for the rendering cases, destroyed after the test.
class GameOnEngineObjects : public GameOnEngine
{
protected:
    // Destroys in reverse order of creation. Looking each object up by its ID lets a test destroy
    // one early: the ID then yields null and is skipped. The base TearDown follows for the
    // script-made objects.
    void TearDown() override
    {
        for (auto it = m_native.rbegin(); it != m_native.rend(); ++it)
            if (::Object* object = ::Object::IDToPointer(*it))
                DestroyObject(object);
        GameOnEngine::TearDown();
    }
    ::GameObject* MakeNative(const char* name, std::vector<const char*> components)
    {
        // CreateGameObject receives a bare pointer without a length, so the list of component
        // names ends with a null. The vector is a by-value copy, and the caller's list stays as it
        // was.
        components.push_back(nullptr);
        ::GameObject* go = CreateGameObject(name, components.data());
        m_native.push_back(go->GetInstanceID());
        return go;
    }
    // Gives the script-side object that stands for a native one, so that script components can be
    // added to an object built natively.
    static TorvoEngine::GameObject* Script(::GameObject* go)
    {
        return reinterpret_cast<TorvoEngine::GameObject*>(Scripting::GetOrCreateScriptingObject(go));
    }
    std::vector<int32_t> m_native;
};

TEST_F(GameOnEngineObjects, TheSortingOrderSetterMovesItsRendererWhenTheEngineStartsIt)
{
    TagManager* tags = GetTagManagerPtr();
    ASSERT_NE(tags, nullptr);
    // Sorting layers belong to the shared tag manager, so the test's two layers replace the old
    // ones only until the end, where the saved list is put back.
    const std::vector<SortingLayerEntry> saved = tags->GetSortingLayers();
    tags->SetSortingLayers({{"Default", 0}, {"Front", 99}});
    struct Case
    {
        const char* layer; // null: the component's defaults
        int32_t order;
        int32_t expectedLayerID;
    } cases[] = {{"Front", 12, 99}, {nullptr, 0, 0}, {"Front", -3, 99}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layer != nullptr ? c.layer : "defaults");
        ::GameObject* quad = MakeNative("Quad", {"Transform", "MeshRenderer"});
        ::Renderer* renderer = quad->QueryComponent<::Renderer>();
        // Starting values that differ from the component's defaults: in the defaults case the
        // start must change layer 99 to 0 and order 7 to 0, so a setter that did nothing would
        // fail.
        renderer->SetSortingLayerID(99);
        renderer->SetSortingOrder(7);
        auto* setter = Script(quad)->AddComponent<SortingOrderSetter>();
        ASSERT_NE(setter, nullptr);
        // The fields are filled after AddComponent but before the first frame, so they are in
        // place when the engine calls Start.
        if (c.layer != nullptr)
        {
            setter->m_sortingLayerName = rt::StringNew(c.layer);
            setter->m_sortingOrder = c.order;
        }
        EXPECT_EQ(renderer->GetSortingOrder(), 7); // nothing before the start
        bindtest::RunFrame();
        EXPECT_EQ(renderer->GetSortingLayerID(), c.expectedLayerID);
        EXPECT_EQ(renderer->GetSortingOrder(), c.order);
    }
    // Without a renderer the first access raises and nothing else runs.
    auto* bare = Add<SortingOrderSetter>("Bare");
    // Start is called directly, not through a frame, so that the exception reaches Raised and its
    // text can be compared.
    EXPECT_EQ(bindtest::Raised([&] { bare->Start(); }),
              "NullReferenceException: Object reference not set to an instance of an object");
    tags->SetSortingLayers(saved);
}

// Fixed-size screen that makes the expected numbers independent of the machine. The test installs
// it from its own stack, so the old manager must be back before the test returns.
class Screen640 : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 640; }
    int32_t GetHeight() const override { return 480; }
};

// The camera gets its screen size through a function pointer of its own, so this must report the
// same size as Screen640 or the two would disagree.
void ScreenSize(int32_t& width, int32_t& height)
{
    width = 640;
    height = 480;
}

// The conversions through the tagged main camera on a 640 x 480 screen, as a table: an orthographic camera
// of half-height 3 and a perspective one (60 degrees vertically), both at z = -10 looking down +z.
TEST_F(GameOnEngineObjects, ScreenAndViewportPointsConvertThroughTheCurrentCamera)
{
    ScreenManager* oldScreen = GetScreenManagerPtr();
    Screen640 screen;
    SetScreenManager(&screen);
    void (*oldScreenSize)(int32_t&, int32_t&) = GetCameraServices().getScreenSize;
    GetCameraServices().getScreenSize = &ScreenSize;

    ::GameObject* eye = MakeNative("Eye", {"Transform", "Camera"});
    eye->SetTag(5);
    ::Camera* camera = eye->QueryComponent<::Camera>();
    // Half the visible width at depth 10: 10 * tan(30 degrees) is about 5.77, times 640/480 gives
    // about 7.70. The 30 degrees are half of the vertical field of view.
    const float halfWidth = 10.0f * std::tan(30.0f * 3.14159265f / 180.0f) * 640.0f / 480.0f; // at depth 10
    const float halfHeight = 10.0f * std::tan(30.0f * 3.14159265f / 180.0f);
    using V = TorvoEngine::Vector3;
    struct Case
    {
        const char* name;
        bool orthographic;
        V cameraAt;
        // Stored as a function because the conversion must run after the loop has set up the
        // camera for its row, not while the table is built.
        std::function<V()> convert;
        // Worked from the view's half sizes. Orthographic: half-height 3 gives half-width 3 *
        // 640/480 = 4, so the right edge seen from x = 1 lies at 5. Perspective: the target (-100,
        // 100) lies on a diagonal that meets the top edge first, since 5.77 is less than 7.70, so
        // the result is (-5.77, 5.77).
        V expected;
    } cases[] = {
        {"screen centre, far away, z dropped", true, {0, 0, -10}, [] { return GameBehaviour::ScreenToWorld(320, 240); },
         {0, 0, 0}},
        {"screen right edge", true, {1, 2, -10}, [] { return GameBehaviour::ScreenToWorld(640, 240); }, {5, 2, 0}},
        {"measured from the top", true, {0, 0, -10},
         [] { return GameBehaviour::ScreenToWorldFromTop(320, 0); }, {0, 3, 0}},
        {"viewport centre on the ground", false, {2, 3, -10},
         [] { return GameBehaviour::ViewportToGroundPlane(0.5f, 0.5f); }, {2, 3, 0}},
        {"viewport corner on the ground", false, {0, 0, -10},
         [] { return GameBehaviour::ViewportToGroundPlane(1, 0); }, {halfWidth, -halfHeight, 0}},
        {"towards a point far right", false, {0, 0, -10},
         [] { return GameBehaviour::ClampToViewport(V{0, 0, 0}, V{1000, 0, 0}); }, {halfWidth, 0, 0}},
        {"towards a point on screen", false, {0, 0, -10},
         [] { return GameBehaviour::ClampToViewport(V{0, 0, 0}, V{1, -1, 0}); }, {1, -1, 0}},
        {"towards a point up and left", false, {0, 0, -10},
         [] { return GameBehaviour::ClampToViewport(V{0, 0, 0}, V{-100, 100, 0}); }, {-halfHeight, halfHeight, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        camera->SetOrthographic(c.orthographic);
        camera->SetOrthographicSize(3);
        eye->GetTransform()->SetPosition(Vector3f(c.cameraAt.x, c.cameraAt.y, c.cameraAt.z));
        const V got = c.convert();
        EXPECT_NEAR(got.x, c.expected.x, 1e-2f);
        EXPECT_NEAR(got.y, c.expected.y, 1e-2f);
        EXPECT_NEAR(got.z, c.expected.z, 1e-2f);
    }
    EXPECT_EQ(GameBehaviour::get_CurrentCamera(),
              reinterpret_cast<TorvoEngine::Camera*>(Scripting::GetOrCreateScriptingObject(camera)));

    // Destroyed inside the test to check the case without a camera, where the conversion must
    // raise the null reference. TearDown later skips it.
    DestroyObject(eye);
    EXPECT_EQ(bindtest::Raised([] { GameBehaviour::ScreenToWorld(0, 0); }),
              "NullReferenceException: Object reference not set to an instance of an object");
    // The remembered camera is static and belongs to the destroyed object, so it is cleared along
    // with restoring the screen size function and the screen manager.
    GameBehaviour::s_currentCamera = nullptr;
    GetCameraServices().getScreenSize = oldScreenSize;
    SetScreenManager(oldScreen);
}
} // namespace
