// Script cameras on the engine camera: point conversions round-trip on a perspective and an orthographic
// camera, rays ignore the screen point's depth, the all-cameras array rules, the main camera, the
// mouse-event ray casts against real colliders, and the callbacks the frame fires by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/RenderManager.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/player/bindings/tests/BindingsTestClasses.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Delegate.h"

namespace camera_binding_tests
{
namespace TE = TorvoEngine;
using bindtest::Raised;

// Exercises the script-facing camera calls against native cameras that each test builds for
// itself. The fixture swaps the shared screen-size service for a fixed-size function, records the
// instance ID of whatever it makes, and undoes both in teardown. Tests mostly hold script pointers
// and cross to the native object when they must tag, disable or render a camera. The pre-cull and
// pre-render callbacks append to one log that outlives a test, so tests clear it before use.
// Rendering is one direct CullAndRender call, and the end-of-frame pass is run by hand where a
// test needs it.
void ScreenSize(int32_t& width, int32_t& height)
{
    width = 640;
    height = 480;
}

// The cameras a test makes, on a 640 x 480 screen as the player's camera services report it.
class CameraBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The old function is saved before the swap because the service table outlives the
        // fixture; teardown puts it back for whatever runs next.
        m_OldScreenSize = GetCameraServices().getScreenSize;
        GetCameraServices().getScreenSize = &ScreenSize;
    }
    void TearDown() override
    {
        // Newest objects go first. Each is looked up by ID because a test may already have
        // destroyed it, as the cube and the "Doomed" cameras are; the lookup then gives null and
        // the entry is skipped.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (::Object* object = ::Object::IDToPointer(*it))
                DestroyObject(object);
        GetCameraServices().getScreenSize = m_OldScreenSize;
        // These callbacks are static, so a delegate left set would fire for the cameras of a later
        // test.
        TE::Camera::onPreCull = nullptr;
        TE::Camera::onPreRender = nullptr;
    }
    ::GameObject* MakeObject(const char* name, std::vector<const char*> components, Vector3f at)
    {
        // The creation call gets a bare pointer with no length, so a null entry must end the list.
        // The vector is taken by value, which leaves the caller's list alone.
        components.push_back(nullptr);
        ::GameObject* go = CreateGameObject(name, components.data());
        m_Made.push_back(go->GetInstanceID());
        go->GetTransform()->SetPosition(at);
        return go;
    }
    // The default position puts the world origin ten units ahead of the camera, a distance the
    // round-trip test relies on.
    TE::Camera* MakeCamera(const char* name, float depth = 0, Vector3f at = Vector3f(0, 0, -10))
    {
        ::GameObject* go = MakeObject(name, {"Transform", "Camera"}, at);
        ::Camera* camera = go->QueryComponent<::Camera>();
        camera->SetDepth(depth);
        return Script(camera);
    }
    // Repeated calls for one native camera give the same script object, which is what lets tests
    // compare script pointers directly.
    static TE::Camera* Script(::Camera* camera)
    {
        return reinterpret_cast<TE::Camera*>(Scripting::GetOrCreateScriptingObject(camera));
    }
    // The way back from Script. The cast checks nothing, so the argument must be the wrapper of a
    // camera.
    static ::Camera* Native(TE::Camera* camera)
    {
        return static_cast<::Camera*>(
            Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(camera)));
    }
    rt::Frame m_Frame;
    std::vector<int32_t> m_Made;
    void (*m_OldScreenSize)(int32_t&, int32_t&) = nullptr;
};

// The tolerance applies to each component separately, not to the distance between the points. A
// tolerance of 0 demands equal values.
void ExpectNear(TE::Vector3 a, TE::Vector3 b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(CameraBindingTest, WorldViewportAndScreenPointsRoundTripOnBothProjections)
{
    for (bool orthographic : {false, true})
    {
        SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
        TE::Camera* camera = MakeCamera(orthographic ? "Ortho" : "Persp");
        camera->set_orthographic(orthographic);
        camera->set_orthographicSize(3.0f);
        EXPECT_EQ(camera->get_orthographic(), orthographic);
        EXPECT_EQ(camera->get_pixelWidth(), 640);
        EXPECT_EQ(camera->get_pixelHeight(), 480);
        // Seen from z = -10 the three points lie at depths 10, 12 and 15, two of them off the
        // axis, so a conversion that ignored depth would fail on the perspective camera.
        for (TE::Vector3 world : {TE::Vector3{0, 0, 0}, TE::Vector3{1.5f, -0.75f, 2}, TE::Vector3{-2, 1, 5}})
        {
            const TE::Vector3 screen = camera->WorldToScreenPoint(world);
            // The screen point is passed back whole: its z carries the depth, without which the
            // world point could not be recovered.
            ExpectNear(camera->ScreenToWorldPoint(screen), world, 1e-4f);
            const TE::Vector3 viewport = camera->WorldToViewportPoint(world);
            ExpectNear(camera->ViewportToWorldPoint(viewport), world, 1e-4f);
            // Ties the two results together without going through the world, so both conversions
            // must agree on the same depth as well as the same x and y.
            ExpectNear(camera->ScreenToViewportPoint(screen), viewport, 1e-4f);
        }
        // The centre of the screen looks straight down the camera's axis.
        const TE::Vector3 centre = camera->WorldToScreenPoint(TE::Vector3{0, 0, 0});
        // Half of 640 is 320 and half of 480 is 240. The z is 0 - (-10) = 10, a distance in world
        // units and not a value scaled to 0..1.
        EXPECT_NEAR(centre.x, 320.0f, 1e-3f);
        EXPECT_NEAR(centre.y, 240.0f, 1e-3f);
        EXPECT_NEAR(centre.z, 10.0f, 1e-4f);
    }
}

TEST_F(CameraBindingTest, AScreenRayIgnoresTheDepthOfThePoint)
{
    TE::Camera* camera = MakeCamera("Eye");
    const TE::Ray a = camera->ScreenPointToRay(TE::Vector3{100, 200, 0});
    const TE::Ray b = camera->ScreenPointToRay(TE::Vector3{100, 200, 37});
    // With zero tolerance the depths 0 and 37 must give identical rays, not merely close ones.
    ExpectNear(a.m_Origin, b.m_Origin, 0);
    ExpectNear(a.m_Direction, b.m_Direction, 0);
    // Equal rays could still both be wrong, so a point further along the ray is projected back and
    // must land on the pixel the ray was made from.
    const TE::Vector3 through = camera->WorldToScreenPoint(a.m_Origin + a.m_Direction * 20.0f);
    EXPECT_NEAR(through.x, 100.0f, 1e-2f);
    EXPECT_NEAR(through.y, 200.0f, 1e-2f);
}

TEST_F(CameraBindingTest, AllCamerasFillTheArrayInDepthOrderAndRefuseAShortOne)
{
    // Made in the opposite order to the expected one: depth 5 first, then -1. Creation order
    // therefore cannot pass for depth order.
    TE::Camera* back = MakeCamera("Back", 5);
    TE::Camera* front = MakeCamera("Front", -1);
    const int32_t count = TE::Camera::get_allCamerasCount();
    // The array sizes below are built on exactly two cameras, so the test stops here if another
    // one is still alive.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(Raised([] { TE::Camera::GetAllCameras(nullptr); }), "NullReferenceException: (null)");
    rt::Array<TE::Camera*>* shortArray = rt::NewArray<TE::Camera*>(1);
    EXPECT_EQ(Raised([&] { TE::Camera::GetAllCameras(shortArray); }),
              "ArgumentException: Passed in array to fill with cameras is to small to hold the number of cameras. "
              "Use Camera.allCamerasCount to get the needed size.");
    // The refusal comes before any writing: the one slot that would have fitted a camera is still
    // null.
    EXPECT_EQ((*shortArray)[0], nullptr);

    rt::Array<TE::Camera*>* exact = rt::NewArray<TE::Camera*>(2);
    EXPECT_EQ(TE::Camera::GetAllCameras(exact), 2);
    EXPECT_EQ((*exact)[0], front);
    EXPECT_EQ((*exact)[1], back);
    // The last slot is seeded with a camera to show that the unused tail is cleared. Two cameras
    // fill slots 0 and 1, slots 2 and 3 end null, and the return value stays 2, not the array's
    // length.
    rt::Array<TE::Camera*>* longer = rt::NewArray<TE::Camera*>(4);
    (*longer)[3] = back;
    EXPECT_EQ(TE::Camera::GetAllCameras(longer), 2);
    EXPECT_EQ((*longer)[0], front);
    EXPECT_EQ((*longer)[2], nullptr);
    EXPECT_EQ((*longer)[3], nullptr);
}

TEST_F(CameraBindingTest, TheMainCameraIsTheFirstEnabledOneTaggedSo)
{
    EXPECT_EQ(TE::Camera::get_main(), nullptr);
    TE::Camera* untagged = MakeCamera("Plain");
    (void)untagged;
    // An enabled camera alone is not enough; without the tag there is still no main camera.
    EXPECT_EQ(TE::Camera::get_main(), nullptr);
    TE::Camera* first = MakeCamera("First");
    TE::Camera* second = MakeCamera("Second");
    // Tag 5 is what makes a camera eligible here. Tags belong to the game object, hence the step
    // through the native camera.
    Native(first)->GetGameObject().SetTag(5);
    Native(second)->GetGameObject().SetTag(5);
    // The first of the active tagged list; disabled cameras are passed over.
    TE::Camera* found = TE::Camera::get_main();
    // Either camera is accepted, because the test does not fix which of the two comes first in the
    // tagged list. The rest follows from whichever was found.
    ASSERT_TRUE(found == first || found == second);
    TE::Camera* other = found == first ? second : first;
    Native(found)->SetEnabled(false);
    EXPECT_EQ(TE::Camera::get_main(), other);
    Native(other)->SetEnabled(false);
    // "Plain" is still enabled at this point, so null also shows that there is no fallback to an
    // untagged camera.
    EXPECT_EQ(TE::Camera::get_main(), nullptr);
}

TEST_F(CameraBindingTest, MouseEventCastsHitColliderObjectsButNeverTheIgnoreRaycastLayer)
{
    ASSERT_NE(GetRaycastModule(), nullptr);
    // The test puts its own physics manager in the context before the collider is made, and keeps
    // the previous one to restore at the end.
    PhysicsManager* physics = CreateObjectOfClass<PhysicsManager>();
    Object* oldPhysics = GetManagerFromContext(kPhysicsManager);
    SetManagerPtrInContext(kPhysicsManager, physics);

    TE::Camera* camera = MakeCamera("Pointer");
    ::GameObject* cube = MakeObject("Cube", {"Transform", "BoxCollider"}, Vector3f(0, 0, 0));
    // The direction has length 2, so the hit below also shows that callers need not normalise it.
    TE::Ray ray{TE::Vector3{0, 0, -10}, TE::Vector3{0, 0, 2}};
    // The hit is expected with a mask of 0, so 0 must not be read as "no layers" here.
    const TE::GameObject* hit = camera->RaycastTry(&ray, 100, 0);
    ASSERT_NE(hit, nullptr);
    // The result is a script object, so the native object behind it is compared with the cube.
    EXPECT_EQ(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(
                  const_cast<TE::GameObject*>(hit))),
              cube);
    // Too short a distance or no direction: no query at all.
    EXPECT_EQ(camera->RaycastTry(&ray, 0, -1), nullptr);
    TE::Ray still{TE::Vector3{0, 0, -10}, TE::Vector3{0, 0, 0}};
    EXPECT_EQ(camera->RaycastTry(&still, 100, -1), nullptr);
    // Layer 2 is left out whatever mask the caller passes.
    cube->SetLayer(2);
    EXPECT_EQ(camera->RaycastTry(&ray, 100, -1), nullptr);
    // 4 is 1 << 2, the bit of layer 2 itself: even naming the layer does not bring it back. The -1
    // above has every bit set.
    EXPECT_EQ(camera->RaycastTry(&ray, 100, 4), nullptr);

    // The order matters: the cube goes while the manager its collider was made under is still
    // installed, then the old manager returns to the context, and only then is the temporary one
    // deleted.
    DestroyObject(cube);
    SetManagerPtrInContext(kPhysicsManager, oldPhysics);
    Object::DeleteInstance(physics);
}

// A script's callback record: which callback saw which camera, in order.
std::vector<std::string>& Seen()
{
    // A function-local static is built on first use and keeps its entries between tests.
    static std::vector<std::string> s_Seen;
    return s_Seen;
}

// The prefix tells the two callbacks apart in the log. The signature must fit the delegate type,
// since the function is bound as a template argument.
void First(TE::Camera* camera)
{
    Seen().push_back("first " + rt::StringToUtf8(camera->get_name()));
}
void Second(TE::Camera* camera)
{
    Seen().push_back("second " + rt::StringToUtf8(camera->get_name()));
}

TEST_F(CameraBindingTest, TheFrameFiresTheCombinedScriptCallbacksAroundEachCamera)
{
    Seen().clear();
    // No delegate: nothing happens.
    TE::Camera::FireOnPreCull(nullptr);
    EXPECT_TRUE(Seen().empty());

    TE::Camera* camera = MakeCamera("Watched");
    auto* first = rt::NewDelegate<TE::CameraCallback, &First>();
    auto* second = rt::NewDelegate<TE::CameraCallback, &Second>();
    // Combining keeps the argument order, first and then second. The cast is needed to store the
    // result in the typed callback field.
    TE::Camera::onPreCull = static_cast<TE::CameraCallback*>(rt::DelegateCombine(first, second));
    TE::Camera::onPreRender = second;
    RenderManager::CullAndRender(*Native(camera));
    // Two entries come from pre-cull and the third from pre-render, where only the second delegate
    // is set.
    EXPECT_EQ(Seen(), (std::vector<std::string>{"first Watched", "second Watched", "second Watched"}));
}

// After its scene a camera calls every script with "OnRenderObject" once, in the order they joined; one
// disabled by an earlier one's call is skipped and, enabled again, joins at the end.
TEST_F(CameraBindingTest, EachRenderCallsTheRenderObjectScriptsOnce)
{
    using bindtest::RenderObjectWatcher;
    std::vector<std::string>& log = bindtest::PointerReceiver::Log();
    TE::Camera* camera = MakeCamera("Eye");
    auto add = [&](const char* name)
    {
        auto* go = reinterpret_cast<TE::GameObject*>(
            Scripting::GetOrCreateScriptingObject(MakeObject(name, {"Transform"}, Vector3f(0, 0, 0))));
        return go->AddComponent<RenderObjectWatcher>();
    };
    RenderObjectWatcher* later = add("Later");
    add("Quitter");
    RenderObjectWatcher* last = add("Last");
    // The cases share the three scripts and build on each other, so their order is part of the
    // test. "Last" is disabled in the second case and returns in the third; "Later" has already
    // been called when the fourth disables it, so it is missing from no render but moves behind
    // "Last" in the fifth.
    const struct
    {
        const char* what;
        RenderObjectWatcher* disabled; // what "Quitter" disables during its call
        RenderObjectWatcher* enabled;  // enabled again before the render
        std::vector<std::string> calls;
    } cases[] = {
        {"all three", nullptr, nullptr,
         {"Later:OnRenderObject", "Quitter:OnRenderObject", "Last:OnRenderObject"}},
        {"one disabled by an earlier call", last, nullptr, {"Later:OnRenderObject", "Quitter:OnRenderObject"}},
        {"enabled again", nullptr, last,
         {"Later:OnRenderObject", "Quitter:OnRenderObject", "Last:OnRenderObject"}},
        {"one called before the disabling", later, nullptr,
         {"Later:OnRenderObject", "Quitter:OnRenderObject", "Last:OnRenderObject"}},
        {"it joins at the end", nullptr, later,
         {"Quitter:OnRenderObject", "Last:OnRenderObject", "Later:OnRenderObject"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.enabled != nullptr)
            c.enabled->set_enabled(true);
        // Set on every pass, null included; otherwise the previous case's script would be disabled
        // again.
        RenderObjectWatcher::s_Disables = c.disabled;
        log.clear();
        RenderManager::CullAndRender(*Native(camera));
        EXPECT_EQ(log, c.calls);
    }
    // The static would otherwise keep pointing at a script whose game object teardown destroys.
    RenderObjectWatcher::s_Disables = nullptr;
}
} // namespace camera_binding_tests

namespace camera_binding_tests
{
// What a pre-cull callback destroys at once: the camera itself, its game object, or the parent above it.
enum class Victim
{
    Camera,
    GameObject,
    Parent,
};
// The callback receives only the camera, so the test passes its choice and the parent's ID through
// these globals, which must be set before the render starts.
Victim s_Victim = Victim::Camera;
int32_t s_ParentID = 0;

void DestroyWhileCulling(TE::Camera* camera)
{
    // The name is logged before the destroy is requested, so the entry does not depend on the
    // camera's state afterwards.
    Seen().push_back("pre-cull " + rt::StringToUtf8(camera->get_name()));
    switch (s_Victim)
    {
    case Victim::Camera:
        TE::Object::DestroyImmediate(camera);
        break;
    case Victim::GameObject:
        TE::Object::DestroyImmediate(camera->get_gameObject());
        break;
    case Victim::Parent:
        TE::Object::DestroyImmediate(reinterpret_cast<TE::Object*>(
            Scripting::GetOrCreateScriptingObject(::Object::IDToPointer(s_ParentID))));
        break;
    }
}

// A destroy asked for by the camera's own culling callback waits for the end of the frame: the frame
// culls and renders the camera to its end, the end-of-frame pass then destroys what was asked.
TEST_F(CameraBindingTest, ACameraDestroyedByItsCullingCallbackGoesAtTheEndOfTheFrame)
{
    const struct
    {
        const char* what;
        Victim victim;
    } cases[] = {{"the camera", Victim::Camera},
                 {"its game object", Victim::GameObject},
                 {"its parent", Victim::Parent}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Seen().clear();
        TE::Camera* camera = MakeCamera("Doomed");
        ::Camera* native = Native(camera);
        // IDs are taken while the objects are alive; later checks look them up and never touch a
        // pointer that may have gone stale.
        const int32_t cameraID = native->GetInstanceID();
        const int32_t gameObjectID = native->GetGameObject().GetInstanceID();
        ::GameObject* parent = MakeObject("Parent", {"Transform"}, Vector3f(0, 0, 0));
        native->GetGameObject().GetTransform()->SetParent(parent->GetTransform());
        s_ParentID = parent->GetInstanceID();
        s_Victim = c.victim;
        TE::Camera::onPreCull = rt::NewDelegate<TE::CameraCallback, &DestroyWhileCulling>();
        TE::Camera::onPreRender = rt::NewDelegate<TE::CameraCallback, &Second>();
        RenderManager::CullAndRender(*native);
        TE::Camera::onPreCull = nullptr;
        TE::Camera::onPreRender = nullptr;
        // Culled and rendered to its end: the pre-render callback still saw the camera.
        EXPECT_EQ(Seen(), (std::vector<std::string>{"pre-cull Doomed", "second Doomed"}));
        // Right after the render the camera still exists, whichever victim was chosen: the request
        // has been held back, not carried out.
        EXPECT_NE(nullptr, ::Object::IDToPointer(cameraID));
        ASSERT_NE(nullptr, GetDelayedCallManagerPtr());
        GetDelayedCallManagerPtr()->Update(kEndOfFrame);
        EXPECT_EQ(nullptr, ::Object::IDToPointer(cameraID));
        // Both sides are truth values. Destroying only the camera component leaves its game
        // object, while destroying the object or its parent removes it. The next check expects the
        // parent to go only when it was the victim itself.
        EXPECT_EQ(c.victim != Victim::Camera, ::Object::IDToPointer(gameObjectID) == nullptr);
        EXPECT_EQ(c.victim == Victim::Parent, ::Object::IDToPointer(s_ParentID) == nullptr);
    }
    // Outside culling and rendering the destroy happens at once.
    TE::Camera* idle = MakeCamera("Idle");
    const int32_t idleID = Native(idle)->GetInstanceID();
    TE::Object::DestroyImmediate(idle);
    // No end-of-frame pass runs between the call and this check.
    EXPECT_EQ(nullptr, ::Object::IDToPointer(idleID));
}
} // namespace camera_binding_tests
