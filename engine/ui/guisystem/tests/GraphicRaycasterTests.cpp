// The graphic raycaster on the engine: which graphics of an overlay canvas a pointer hits and in which
// order, what a graphic must offer to be hit, the points that hit nothing, and a world canvas behind a
// 3D or a 2D collider.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Sprite.h"
#include "engine/ui/canvas/Canvas.h"
#include "engine/ui/canvas/CanvasGroup.h"
#include "engine/ui/guisystem/core/RawImage.h"
#include "engine/ui/guisystem/events/GraphicRaycaster.h"
#include "engine/ui/guisystem/events/PhysicsRaycaster.h"
#include "engine/ui/guisystem/tests/GuiSystemTestClasses.h"
#include "engine/ui/guisystem/tests/OverlayCanvasFixture.h"
#include "platform/runtime/ClassBuilder.h"

namespace guisystem_raycaster_tests
{
namespace TE = TorvoEngine;
using namespace guisystem;

void ScreenSize(int32_t& width, int32_t& height)
{
    width = 800;
    height = 600;
}

// A hit filter that accepts and, the first time it is asked, disables a behaviour.
struct DisablingFilter : TE::MonoBehaviour
{
    TE::Behaviour* toDisable;
    int32_t asked;
    bool AcceptsHit(TE::Vector2, TE::Camera*)
    {
        ++asked;
        if (toDisable != nullptr)
            toDisable->set_enabled(false);
        toDisable = nullptr;
        return true;
    }
};

void RegisterTestClasses()
{
    rt::Image* image = rt::ImageGetOrCreate("GuiSystemRaycasterTests.dll");
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual | rt::MethodAttr::Final;
    rt::ClassBuilder<DisablingFilter, TE::MonoBehaviour>(image, "GuiSystemTests", "DisablingFilter")
        .implements<TE::IHitFilter>()
        .TORVO_RT_FIELD(DisablingFilter, toDisable)
        .TORVO_RT_FIELD(DisablingFilter, asked)
        .TORVO_RT_METHOD(DisablingFilter, AcceptsHit, V);
    rt::ImageSetupAll(image);
}

class GraphicRaycasting : public guisystem_tests::OverlayCanvasTest
{
protected:
    // The names of the hit objects, in hit order.
    std::vector<std::string> HitNames(TE::Vector2 point)
    {
        std::vector<std::string> names;
        for (const RaycastResult& hit : Hits(point))
            names.push_back(rt::StringToUtf8(hit.m_GameObject->get_name()));
        return names;
    }
    std::vector<RaycastResult> Hits(TE::Vector2 point, int32_t alreadyThere = 0)
    {
        auto* record = rt::NewObject<PointerEventRecord>(static_cast<EventSystem*>(nullptr));
        record->pointerPosition = point;
        auto* results = rt::NewList<RaycastResult>();
        for (int32_t i = 0; i < alreadyThere; ++i)
            results->Add(RaycastResult{});
        m_raycaster->Raycast(record, results);
        std::vector<RaycastResult> hits;
        for (int32_t i = alreadyThere; i < results->get_Count(); ++i)
            hits.push_back(results->get_Item(i));
        return hits;
    }
};

TEST_F(GraphicRaycasting, HitsComeDeepestFirstCountingOnFromTheResultsThere)
{
    RawImage* below = MakeImage("Below", 100, 100, 200, 100);
    RawImage* above = MakeImage("Above", 150, 120, 100, 50);
    m_raycaster->set_BlockingObjects(BlockerKinds::All); // an overlay canvas never asks the physics
    Prepare();
    ASSERT_LT(below->get_Depth(), above->get_Depth());

    const std::vector<RaycastResult> hits = Hits(TE::Vector2{200, 150}, 2);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].m_GameObject, above->get_gameObject());
    EXPECT_EQ(hits[1].m_GameObject, below->get_gameObject());
    EXPECT_EQ(hits[0].hitIndex, 2.0f);
    EXPECT_EQ(hits[1].hitIndex, 3.0f);
    for (const RaycastResult& hit : hits)
    {
        EXPECT_EQ(hit.hitDistance, 0.0f);
        EXPECT_EQ(hit.raycaster, m_raycaster);
        EXPECT_EQ(hit.screenPoint.x, 200.0f);
        EXPECT_EQ(hit.screenPoint.y, 150.0f);
    }
    EXPECT_EQ(hits[0].graphicDepth, above->get_Depth());
    EXPECT_EQ(m_raycaster->get_hitCamera(), nullptr);
    EXPECT_EQ(m_raycaster->get_sortOrderPriority(), 0) << "an overlay canvas's own sorting order";

    const std::vector<RaycastResult> one = Hits(TE::Vector2{120, 110});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].m_GameObject, below->get_gameObject());
}

TEST_F(GraphicRaycasting, WhatAGraphicNeedsToBeHit)
{
    RawImage* image = MakeImage("Image", 100, 100, 200, 100);
    const TE::Vector2 inside{200, 150};
    EXPECT_TRUE(Hits(inside).empty()) << "before the canvas gave it a place in the draw order (depth -1)";
    Prepare();
    EXPECT_EQ(Hits(inside).size(), 1u);

    image->set_AcceptsHits(false);
    EXPECT_TRUE(Hits(inside).empty()) << "a graphic that takes no hits";
    image->set_AcceptsHits(true);

    // Turned away from the screen: skipped unless reversed graphics count.
    image->get_transform()->set_localRotation(TE::Quaternion::Euler(0, 180, 0));
    image->get_CachedRectTransform()->set_anchoredPosition(TE::Vector2{300, 100}); // the mirrored rect again
    EXPECT_TRUE(Hits(inside).empty()) << "facing away";
    m_raycaster->set_IgnoreReversedGraphics(false);
    EXPECT_EQ(Hits(inside).size(), 1u) << "facing away, counted";
}

// What a raycast reads of each graphic is kept for the next one: every change in between, of the poses,
// rects, hit flags, enabled and active states, filters and draw order, is seen by the second raycast.
TEST_F(GraphicRaycasting, TheKeptGraphicsFollowEveryChangeBetweenTwoRaycasts)
{
    using Names = std::vector<std::string>;
    struct Objects
    {
        RawImage* below;     // (100, 100) 200 x 100, on the canvas
        ::GameObject* panel; // (150, 120) 100 x 50, holding Above stretched over it
        RawImage* above;
    };
    struct Case
    {
        const char* change;
        std::function<void(Objects&)> apply;
        Names hits; // at (200, 150) after the change
    };
    const Case cases[] = {
        {"nothing", [](Objects&) {}, {"Above", "Below"}},
        {"below moved off the point",
         [](Objects& o) {
             o.below->get_CachedRectTransform()->set_anchoredPosition(TE::Vector2{400, 400});
         },
         {"Above"}},
        {"below's rect shrunk away from the point",
         [](Objects& o) {
             o.below->get_CachedRectTransform()->set_sizeDelta(TE::Vector2{50, 50});
         },
         {"Above"}},
        {"below scaled down",
         [](Objects& o) {
             o.below->get_transform()->set_localScale(TE::Vector3{0.25f, 0.25f, 1});
         },
         {"Above"}},
        {"the panel shrunk, the image stretched over it with it",
         [](Objects& o) {
             static_cast<TE::RectTransform*>(Script(o.panel)->get_transform())
                 ->set_sizeDelta(TE::Vector2{20, 20});
         },
         {"Below"}},
        {"the panel turned away",
         [](Objects& o)
         { Script(o.panel)->get_transform()->set_localRotation(TE::Quaternion::Euler(0, 180, 0)); },
         {"Below"}},
        {"above takes no hits", [](Objects& o) { o.above->set_AcceptsHits(false); }, {"Below"}},
        {"below disabled", [](Objects& o) { o.below->set_enabled(false); }, {"Above"}},
        {"the panel made inactive", [](Objects& o) { Script(o.panel)->SetActive(false); }, {"Below"}},
        {"a group on the panel refusing hits",
         [](Objects& o)
         {
             auto* group = static_cast<UI::CanvasGroup*>(AddComponent(*o.panel, UI::CanvasGroup::kClassID));
             group->SetFlagsInternal(true, false, false);
         },
         {"Below"}},
        {"below drawn last after a frame",
         [](Objects& o)
         {
             o.below->get_transform()->SetAsLastSibling();
             Prepare();
         },
         {"Below", "Above"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.change);
        Objects o{};
        o.below = MakeImage("Below", 100, 100, 200, 100);
        o.panel = MakeObject("Panel", m_canvasObject);
        auto* panelRect = static_cast<TE::RectTransform*>(Script(o.panel)->get_transform());
        panelRect->set_anchorMin(TE::Vector2{0, 0});
        panelRect->set_anchorMax(TE::Vector2{0, 0});
        panelRect->set_pivot(TE::Vector2{0, 0});
        panelRect->set_anchoredPosition(TE::Vector2{150, 120});
        panelRect->set_sizeDelta(TE::Vector2{100, 50});
        o.above = MakeImage("Above", 0, 0, 0, 0, o.panel);
        TE::RectTransform* aboveRect = o.above->get_CachedRectTransform();
        aboveRect->set_anchorMax(TE::Vector2{1, 1});
        Prepare();
        EXPECT_EQ(HitNames(TE::Vector2{200, 150}), (Names{"Above", "Below"})) << "before the change";
        c.apply(o);
        EXPECT_EQ(HitNames(TE::Vector2{200, 150}), c.hits);
        TE::Object::DestroyImmediate(o.below->get_gameObject());
        TE::Object::DestroyImmediate(Script(o.panel));
    }
}

// A filter's code that disables a graphic further on in the canvas's list while the raycast is asking:
// the raycast goes on over the list as it is then, and the next raycast too.
TEST_F(GraphicRaycasting, AFilterThatDisablesALaterGraphicWhileAskedIsFollowed)
{
    RawImage* first = MakeImage("First", 100, 100, 200, 100);
    MakeImage("Second", 120, 110, 150, 80);
    RawImage* third = MakeImage("Third", 150, 120, 100, 50);
    Prepare();
    EXPECT_EQ(HitNames(TE::Vector2{200, 150}), (std::vector<std::string>{"Third", "Second", "First"}));
    auto* filter = first->get_gameObject()->AddComponent<DisablingFilter>();
    filter->toDisable = third;
    EXPECT_EQ(HitNames(TE::Vector2{200, 150}), (std::vector<std::string>{"Second", "First"}));
    EXPECT_EQ(filter->asked, 1);
    EXPECT_EQ(HitNames(TE::Vector2{200, 150}), (std::vector<std::string>{"Second", "First"}));
    EXPECT_EQ(filter->asked, 2) << "asked again at each raycast";
}

TEST_F(GraphicRaycasting, PointsOffTheScreenOrNoNumberHitNothing)
{
    MakeImage("Full", 0, 0, 800, 600);
    Prepare();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(Hits(TE::Vector2{400, 300}).size(), 1u);
    for (TE::Vector2 p : {TE::Vector2{nan, 300}, TE::Vector2{400, nan}, TE::Vector2{-1, 300}, TE::Vector2{801, 300},
                          TE::Vector2{400, 601}, TE::Vector2{inf, 300}, TE::Vector2{1e20f, -1e20f}})
        EXPECT_TRUE(Hits(p).empty()) << p.x << ", " << p.y;
}
TEST_F(GraphicRaycasting, APointerOnAnotherDisplayHitsNothing)
{
    MakeImage("Full", 0, 0, 800, 600);
    Prepare();
    EXPECT_EQ(Hits(TE::Vector2{400, 300}).size(), 1u);
    NativeCanvas()->SetTargetDisplayInternal(1);
    EXPECT_TRUE(Hits(TE::Vector2{400, 300}).empty()) << "the pointer is on display 0, the canvas on 1";
}

// A world canvas 10 units before a camera at the origin (looking along +z), with the camera's pixel rect
// on the same screen and the 3D physics in its context slot.
class WorldCanvasRaycasting : public GraphicRaycasting
{
protected:
    void SetUp() override
    {
        GraphicRaycasting::SetUp();
        m_oldScreenSize = GetCameraServices().getScreenSize;
        GetCameraServices().getScreenSize = &ScreenSize;
        m_oldPhysics = GetManagerFromContext(kPhysicsManager);
        m_physics = CreateObjectOfClass<PhysicsManager>();
        SetManagerPtrInContext(kPhysicsManager, m_physics);
        static const char* const kCamera[] = {"Transform", "Camera", nullptr};
        ::GameObject* cameraObject = CreateGameObject("Camera", kCamera);
        m_made.push_back(cameraObject);
        m_camera = static_cast<Camera*>(cameraObject->QueryComponentDerivedFrom(Camera::kClassID));
        NativeCanvas()->SetRenderModeInternal(static_cast<int32_t>(TE::RenderMode::WorldSpace));
        NativeCanvas()->SetCameraInternal(m_camera);
        m_canvasObject->GetTransform()->SetPosition(Vector3f(0, 0, 10));
        m_canvasObject->GetTransform()->SetLocalScale(Vector3f(0.01f, 0.01f, 0.01f));
    }
    void TearDown() override
    {
        GraphicRaycasting::TearDown();
        SetManagerPtrInContext(kPhysicsManager, m_oldPhysics);
        ::Object::DeleteInstance(m_physics);
        GetCameraServices().getScreenSize = m_oldScreenSize;
    }
    ::GameObject* MakeBlocker(const char* component, Vector3f at)
    {
        const char* const components[] = {"Transform", component, nullptr};
        ::GameObject* go = CreateGameObject("Blocker", components);
        m_made.push_back(go);
        go->GetTransform()->SetPosition(at);
        return go;
    }
    void (*m_oldScreenSize)(int32_t&, int32_t&) = nullptr;
    ::Object* m_oldPhysics = nullptr;
    PhysicsManager* m_physics = nullptr;
    Camera* m_camera = nullptr;
};

// A box collider between the camera and the canvas or behind it: the real 3D ray cast decides.
TEST_F(WorldCanvasRaycasting, ABoxColliderInFrontBlocksTheGraphics)
{
    RawImage* image = MakeImage("Image", 350, 250, 100, 100); // 1 x 1 units around the canvas's centre
    Prepare();
    ASSERT_EQ(m_raycaster->get_hitCamera(),
              reinterpret_cast<TE::Camera*>(Scripting::GetOrCreateScriptingObject(m_camera)));
    EXPECT_EQ(m_raycaster->get_sortOrderPriority(), std::numeric_limits<int32_t>::min()) << "no overlay";

    const TE::Vector2 centre{400, 300};
    std::vector<RaycastResult> hits = Hits(centre);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].hitDistance, 10.0f - m_raycaster->get_hitCamera()->get_nearClipPlane(), 1e-3f)
        << "along the camera ray, from the near plane";
    EXPECT_EQ(hits[0].m_GameObject, image->get_gameObject());

    ::GameObject* box = MakeBlocker("BoxCollider", Vector3f(0, 0, 5));
    EXPECT_EQ(Hits(centre).size(), 1u) << "blocking objects None";
    m_raycaster->set_BlockingObjects(BlockerKinds::TwoD);
    EXPECT_EQ(Hits(centre).size(), 1u) << "2D colliders only";
    m_raycaster->set_BlockingObjects(BlockerKinds::ThreeD);
    EXPECT_TRUE(Hits(centre).empty()) << "the box is nearer";
    box->GetTransform()->SetPosition(Vector3f(0, 0, 20));
    EXPECT_EQ(Hits(centre).size(), 1u) << "the box is behind the canvas";
}

// A physics raycaster on the camera: the real 3D ray cast through the pointer, every box on the ray
// nearest first, on the layers both the camera and the raycaster take.
TEST_F(WorldCanvasRaycasting, APhysicsRaycasterReportsEveryBoxOnTheRayNearestFirst)
{
    auto* physics = reinterpret_cast<TE::GameObject*>(Scripting::GetOrCreateScriptingObject(m_camera->GetGameObjectPtr()))
                        ->AddComponent<PhysicsRaycaster>();
    ::GameObject* far = MakeBlocker("BoxCollider", Vector3f(0, 0, 30));
    ::GameObject* near = MakeBlocker("BoxCollider", Vector3f(0, 0, 20));
    MakeBlocker("BoxCollider", Vector3f(5, 0, 20)); // off the ray

    auto* record = rt::NewObject<PointerEventRecord>(static_cast<EventSystem*>(nullptr));
    record->pointerPosition = TE::Vector2{400, 300};
    auto* results = rt::NewObject<rt::List<RaycastResult>>();
    physics->Raycast(record, results);
    ASSERT_EQ(results->get_Count(), 2);
    EXPECT_EQ(results->get_Item(0).m_GameObject, reinterpret_cast<TE::GameObject*>(Scripting::GetOrCreateScriptingObject(near)));
    EXPECT_EQ(results->get_Item(1).m_GameObject, reinterpret_cast<TE::GameObject*>(Scripting::GetOrCreateScriptingObject(far)));
    EXPECT_EQ(results->get_Item(0).hitIndex, 0.0f);
    EXPECT_EQ(results->get_Item(1).hitIndex, 1.0f);
    EXPECT_LT(results->get_Item(0).hitDistance, results->get_Item(1).hitDistance);
    EXPECT_NEAR(results->get_Item(0).hitPoint.z, 19.5f, 1e-3f) << "the box's near face";
    EXPECT_EQ(results->get_Item(0).screenPoint.x, 400.0f);
    EXPECT_EQ(results->get_Item(0).raycaster, physics);

    physics->set_eventMask(0);
    results->Clear();
    physics->Raycast(record, results);
    EXPECT_EQ(results->get_Count(), 0) << "no layer taken";
    EXPECT_EQ(physics->get_effectiveMask(), 0);
    physics->set_eventMask(-1);
    EXPECT_EQ(physics->get_effectiveMask(), physics->get_hitCamera()->get_cullingMask());

    const struct
    {
        float depth;
        int32_t reported;
    } depths[] = {{-1.5f, -1}, {2.9f, 2}, {0.0f, 0}};
    for (const auto& d : depths)
    {
        m_camera->SetDepth(d.depth);
        EXPECT_EQ(physics->get_cameraDepth(), d.reported) << d.depth;
    }
    EXPECT_EQ(physics->get_sortOrderPriority(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(physics->get_renderOrderPriority(), std::numeric_limits<int32_t>::min());
}

// Without a camera of its own the raycaster takes the main camera, and without one either it casts
// nothing: no depth, every layer.
TEST_F(WorldCanvasRaycasting, APhysicsRaycasterWithoutACameraTakesTheMainCamera)
{
    ::GameObject* holder = MakeBlocker("BoxCollider", Vector3f(0, 0, -50)); // behind the camera
    auto* physics = Script(holder)->AddComponent<PhysicsRaycaster>();
    MakeBlocker("BoxCollider", Vector3f(0, 0, 20));
    auto* record = rt::NewObject<PointerEventRecord>(static_cast<EventSystem*>(nullptr));
    record->pointerPosition = TE::Vector2{400, 300};
    auto* results = rt::NewObject<rt::List<RaycastResult>>();

    ASSERT_EQ(physics->get_hitCamera(), nullptr) << "no camera here and no main camera";
    EXPECT_EQ(physics->get_cameraDepth(), PhysicsRaycaster::kNoCameraDepth);
    EXPECT_EQ(physics->get_effectiveMask(), -1);
    physics->Raycast(record, results);
    EXPECT_EQ(results->get_Count(), 0);

    m_camera->GetGameObject().SetTag(kMainCameraTag);
    EXPECT_EQ(physics->get_hitCamera(),
              reinterpret_cast<TE::Camera*>(Scripting::GetOrCreateScriptingObject(m_camera)));
    physics->Raycast(record, results);
    ASSERT_EQ(results->get_Count(), 1) << "the main camera's ray";
    EXPECT_NEAR(results->get_Item(0).hitPoint.z, 19.5f, 1e-3f);
    m_camera->GetGameObject().SetTag(0);
}

// The 2D raycaster: the 3D ray meets each 2D collider at its depth, in the physics engine's order (here
// nearest depth first); the distance is the camera's to the object, not along the ray; the sorting of the
// object's sprite renderer goes into the result, 0 without one; points and normals lie at z = 0.
TEST_F(WorldCanvasRaycasting, APhysics2DRaycasterReportsEachColliderWithItsSorting)
{
    auto* physics = Script(m_camera->GetGameObjectPtr())->AddComponent<Physics2DRaycaster>();
    const char* const withSprite[] = {"Transform", "BoxCollider2D", "SpriteRenderer", nullptr};
    ::GameObject* sorted = CreateGameObject("Sorted", withSprite);
    m_made.push_back(sorted);
    sorted->GetTransform()->SetPosition(Vector3f(0.2f, 0.1f, 5));
    Script(sorted)->GetComponent<TE::SpriteRenderer>()->set_sortingOrder(3);
    ::GameObject* bare = MakeBlocker("BoxCollider2D", Vector3f(0, 0, 8));
    MakeBlocker("BoxCollider2D", Vector3f(5, 0, 6)); // off the ray

    auto* record = rt::NewObject<PointerEventRecord>(static_cast<EventSystem*>(nullptr));
    record->pointerPosition = TE::Vector2{400, 300};
    auto* results = rt::NewObject<rt::List<RaycastResult>>();
    physics->Raycast(record, results);
    ASSERT_EQ(results->get_Count(), 2);
    const RaycastResult first = results->get_Item(0);
    const RaycastResult second = results->get_Item(1);
    EXPECT_EQ(first.m_GameObject, Script(sorted));
    EXPECT_EQ(second.m_GameObject, Script(bare));
    EXPECT_EQ(first.raycaster, physics);
    EXPECT_EQ(first.hitIndex, 0.0f);
    EXPECT_EQ(second.hitIndex, 1.0f);
    EXPECT_NEAR(first.hitDistance, std::sqrt(0.2f * 0.2f + 0.1f * 0.1f + 25.0f), 1e-4f) << "camera to object";
    EXPECT_NEAR(second.hitDistance, 8.0f, 1e-4f);
    EXPECT_EQ(first.sortOrder, 3);
    EXPECT_EQ(first.sortLayerId, 0);
    EXPECT_EQ(second.sortOrder, 0) << "no renderer";
    EXPECT_EQ(second.sortLayerId, 0);
    EXPECT_EQ(first.hitPoint.z, 0.0f);
    EXPECT_EQ(first.hitNormal.z, 0.0f);
    EXPECT_NEAR(first.hitPoint.x, 0.0f, 1e-4f);
    EXPECT_EQ(first.screenPoint.y, 300.0f);
    EXPECT_EQ(first.graphicDepth, 0);

    physics->set_eventMask(0);
    results->Clear();
    physics->Raycast(record, results);
    EXPECT_EQ(results->get_Count(), 0) << "no layer taken";
}

// The 2D blocking cast goes from the camera ray's origin (x, y) along its direction (x, y): a camera
// looking along z casts a ray of no length in the plane, so here the camera at the origin looks along +x
// at a world canvas 10 units away (turned the same way), with the 2D physics module and settings the
// program's start-up made (the 3D physics stays as above).
class SideWorldCanvasRaycasting : public WorldCanvasRaycasting
{
protected:
    void SetUp() override
    {
        WorldCanvasRaycasting::SetUp();
        ASSERT_NE(GetPhysics2DModule(), nullptr) << "the program's start-up makes the 2D module";
        ASSERT_NE(GetManagerFromContext(kPhysics2DSettings), nullptr) << "and the 2D settings";
        const Quaternionf towardsX = AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.5707963f);
        m_camera->GetGameObject().GetTransform()->SetRotation(towardsX);
        m_canvasObject->GetTransform()->SetPosition(Vector3f(10, 0, 0));
        m_canvasObject->GetTransform()->SetRotation(towardsX);
    }
};

// Which collider stops the pointer short of the canvas's image: the real 2D and 3D casts, and the 2D
// distance (hit fraction x the cast's length) replacing the 3D one whenever the 2D cast hits.
TEST_F(SideWorldCanvasRaycasting, TheTwoDCastBlocksAndReplacesTheThreeDDistance)
{
    RawImage* image = MakeImage("Image", 350, 250, 100, 100);
    Prepare();
    const TE::Vector2 centre{400, 300};
    const TE::Ray ray = m_raycaster->get_hitCamera()->ScreenPointToRay(TE::Vector3{centre.x, centre.y, 0});
    ASSERT_GT(std::hypot(ray.m_Direction.x, ray.m_Direction.y), 0.99f) << "the ray lies in the 2D plane";
    std::vector<RaycastResult> hits = Hits(centre);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].hitDistance, 10.0f - m_raycaster->get_hitCamera()->get_nearClipPlane(), 1e-3f);
    EXPECT_EQ(hits[0].m_GameObject, image->get_gameObject());

    // Boxes centred on the ray at x (1 x 1 in both worlds); the image lies 10 units along it.
    const struct
    {
        const char* name;
        BlockerKinds kinds;
        float box2D; // 0: none
        float box3D; // 0: none
        size_t hits;
    } cases[] = {
        {"a 2D box in front, 2D cast", BlockerKinds::TwoD, 5, 0, 0},
        {"a 2D box in front, 3D cast only", BlockerKinds::ThreeD, 5, 0, 1},
        {"a 2D box in front, no cast", BlockerKinds::None, 5, 0, 1},
        {"a 2D box behind the canvas", BlockerKinds::TwoD, 20, 0, 1},
        {"a 2D box whose near face is just before the image", BlockerKinds::TwoD, 10.3f, 0, 0},
        {"a 2D box whose near face is just behind the image", BlockerKinds::TwoD, 10.7f, 0, 1},
        {"both in front, both casts", BlockerKinds::All, 5, 6, 0},
        {"the 2D box behind replaces the nearer 3D one", BlockerKinds::All, 20, 5, 1},
        {"the 3D box alone in front, both casts", BlockerKinds::All, 0, 5, 0},
        {"a 3D box in front, 2D cast only", BlockerKinds::TwoD, 0, 5, 1},
    };
    for (const auto& c : cases)
    {
        std::vector<::GameObject*> boxes;
        if (c.box2D != 0)
            boxes.push_back(MakeBlocker("BoxCollider2D", Vector3f(c.box2D, 0, 0)));
        if (c.box3D != 0)
            boxes.push_back(MakeBlocker("BoxCollider", Vector3f(c.box3D, 0, 0)));
        m_raycaster->set_BlockingObjects(c.kinds);
        EXPECT_EQ(Hits(centre).size(), c.hits) << c.name;
        for (::GameObject* box : boxes)
        {
            m_made.erase(std::find(m_made.begin(), m_made.end(), box));
            DestroyObject(box);
        }
    }
}
} // namespace guisystem_raycaster_tests
