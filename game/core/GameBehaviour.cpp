/*
 * Finds the components and scene-wide objects that the game's scripts share, and converts points
 * through the current camera. The cached getters test their slot with Missing and search only when
 * it holds null or a destroyed object; the sibling slots belong to one component, the scene-wide
 * ones are static and shared. Game classes are reached by name through the runtime, so a getter
 * can be called before its class is registered. The level controller and the game data are reached
 * through the session singleton, and the geometry helpers rest on the current camera getter.
 */
#include "game/core/GameBehaviour.h"

#include <atomic>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "game/core/GameConstants.h"
#include "game/core/GameTags.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
using TorvoEngine::Component;
using TorvoEngine::Object;

// Uses the engine's equality, which also reports a destroyed object as null. A plain pointer test
// would keep handing out a component whose game object is gone.
bool Missing(Object* cached)
{
    return Object::op_Equality(cached, nullptr);
}

// The class of a game or engine script class by name; null while it is not registered.
rt::Class* GameClass(const char* name)
{
    return rt::ClassFromName(game::kGameNamespace, name);
}

// The sibling component of the engine class `name`; null when the class or the component is missing.
// The sibling component of the engine's class of that name. The cached getters ask again every time
// their component is missing (each part at each assembly), so the class found by name is kept in the
// caller's slot: a class stays for the rest of the process once registered. While it is not registered,
// each call looks again.
Component* SiblingByClassName(GameBehaviour* self, std::atomic<rt::Class*>& slot, const char* name)
{
    // The acquire load pairs with the release store below. Two threads that both find the slot
    // empty look up the same class and store the same pointer, so no lock is needed.
    rt::Class* klass = slot.load(std::memory_order_acquire);
    if (klass == nullptr)
    {
        klass = rt::ClassFromName("TorvoEngine", name);
        if (klass == nullptr)
            return nullptr;
        slot.store(klass, std::memory_order_release);
    }
    return self->GetComponent(rt::ClassGetTypeObject(klass));
}

template <class T> T* FirstOfClass(rt::Class* klass)
{
    if (klass == nullptr)
        return nullptr;
    return rt::As<T>(Object::FindObjectOfType(rt::ClassGetTypeObject(klass)));
}

// Invokes a parameterless method of the class (static when `target` is null); null when it is absent.
rt::Object* InvokeByName(rt::Class* klass, const char* method, rt::Object* target)
{
    rt::Method* m = klass != nullptr ? rt::ClassGetMethodFromName(klass, method, 0) : nullptr;
    if (m == nullptr)
        return nullptr;
    return rt::RuntimeInvoke(m, target, nullptr, nullptr);
}

// The session manager, through its singleton accessor; null while the class is not registered.
rt::Object* Session()
{
    rt::Class* session = GameClass(game::kGameSessionClass);
    if (session == nullptr)
        return nullptr;
    // The accessor is looked up on the parent class, the singleton base, and not on the session
    // class itself; the null target makes it a static call.
    return InvokeByName(rt::ClassGetParent(session), "get_Instance", nullptr);
}

// Whether a session manager has woken (its singleton remembers it); never searches.
bool SessionExists()
{
    rt::Class* session = GameClass(game::kGameSessionClass);
    rt::Object* exists =
        session != nullptr ? InvokeByName(rt::ClassGetParent(session), "IsInstantiated", nullptr) : nullptr;
    return exists != nullptr && rt::UnboxValue<bool>(exists);
}
} // namespace

Component* GameBehaviour::get_CachedAnimation()
{
    if (Missing(m_animation))
    {
        static std::atomic<rt::Class*> s_class{nullptr};
        m_animation = SiblingByClassName(this, s_class, "Animation");
    }
    return m_animation;
}

Component* GameBehaviour::get_CachedCollider()
{
    if (Missing(m_collider))
    {
        static std::atomic<rt::Class*> s_class{nullptr};
        m_collider = SiblingByClassName(this, s_class, "Collider");
    }
    return m_collider;
}

Component* GameBehaviour::get_CachedRenderer()
{
    if (Missing(m_renderer))
    {
        static std::atomic<rt::Class*> s_class{nullptr};
        m_renderer = SiblingByClassName(this, s_class, "Renderer");
    }
    return m_renderer;
}

Component* GameBehaviour::GetCachedComponent()
{
    if (Missing(m_rigidbody))
    {
        static std::atomic<rt::Class*> s_class{nullptr};
        m_rigidbody = SiblingByClassName(this, s_class, "Rigidbody");
    }
    return m_rigidbody;
}

TorvoEngine::MonoBehaviour* GameBehaviour::get_GlobalController()
{
    if (Missing(s_globalController))
    {
        // A failed search leaves the slot as it was, so the returned pointer can be that of a
        // destroyed object; callers test it with the engine's equality rather than against
        // nullptr.
        if (auto* found = FirstOfClass<TorvoEngine::MonoBehaviour>(GameClass(game::kTouchCameraInputClass)))
            s_globalController = found;
    }
    return s_globalController;
}

// Finds the camera by tag, not through Camera::get_main, and stores what the tagged object's
// GetComponent gives, null included. Without a tagged object the old slot value is returned.
TorvoEngine::Camera* GameBehaviour::get_MainCamera()
{
    if (Missing(s_mainCamera))
    {
        TorvoEngine::GameObject* tagged = game::FindTagged(game::kMainCameraTag);
        if (!Missing(tagged))
            s_mainCamera = tagged->GetComponent<TorvoEngine::Camera>();
    }
    return s_mainCamera;
}

// Keeps the main camera it first gets for as long as that camera lives; a change of main camera is
// noticed only after the cached one is destroyed.
TorvoEngine::Camera* GameBehaviour::get_CurrentCamera()
{
    if (Missing(s_currentCamera))
        s_currentCamera = TorvoEngine::Camera::get_main();
    return s_currentCamera;
}

TorvoEngine::Vector3 GameBehaviour::ScreenToWorld(float x, float y)
{
    TorvoEngine::Camera* camera = TorvoEngine::Deref(get_CurrentCamera());
    TorvoEngine::Vector3 world =
        camera->ScreenToWorldPoint(TorvoEngine::Vector3{x, y, camera->get_farClipPlane()});
    // Only z is replaced, with no projection along the view ray: under a perspective camera x and
    // y stay those of the far plane. ViewportToGroundPlane computes the true crossing.
    world.z = 0.0f;
    return world;
}

TorvoEngine::Vector3 GameBehaviour::ScreenToWorldFromTop(float x, float y)
{
    // Screen points count y from the bottom edge: with a height of 1080, 100 from the top becomes
    // 980.
    return ScreenToWorld(x, static_cast<float>(TorvoEngine::Screen::get_height()) - y);
}

TorvoEngine::Vector3 GameBehaviour::ViewportToGroundPlane(float vx, float vy)
{
    TorvoEngine::Camera* camera = TorvoEngine::Deref(get_CurrentCamera());
    const TorvoEngine::Vector3 p =
        camera->ViewportToWorldPoint(TorvoEngine::Vector3{vx, vy, camera->get_farClipPlane()});
    const TorvoEngine::Vector3 c = camera->get_transform()->get_position();
    const TorvoEngine::Vector3 d = p - c;
    // Dividing by d.z scales the ray to one unit of z, and -c.z is the z distance to the plane.
    // With c = (0, 0, -10) and p = (50, 0, 90), d is (50, 0, 100), the scaled ray (0.5, 0, 1) and
    // the result (5, 0, 0). A ray parallel to the plane, d.z = 0, gives no finite point.
    return c + (d / d.z) * -c.z;
}

// Works in viewport space, where the visible area runs from 0 to 1 on both axes. t ends as the
// smallest fraction of the way from a to b at which an edge is reached, or 1 when b is inside. The
// point a is expected inside the viewport; from outside, a quotient can turn negative.
TorvoEngine::Vector3 GameBehaviour::ClampToViewport(TorvoEngine::Vector3 a, TorvoEngine::Vector3 b)
{
    TorvoEngine::Camera* camera = TorvoEngine::Deref(get_CurrentCamera());
    const TorvoEngine::Vector3 va = camera->WorldToViewportPoint(a);
    const TorvoEngine::Vector3 d = camera->WorldToViewportPoint(b) - va;
    // A quotient that is not a number compares false and leaves t as it is.
    float t = 1.0f;
    const auto limit = [&t](float q)
    {
        if (q < t)
            t = q;
    };
    // The sign of d picks the one edge per axis that the motion can reach, and a zero component is
    // skipped, so nothing is divided by zero. From va.x = 0.5 with d.x = 1 the right edge gives (1
    // - 0.5) / 1 = 0.5, which puts the result at x = 1.
    if (d.x < 0.0f)
        limit(va.x / -d.x);
    if (d.y < 0.0f)
        limit(va.y / -d.y);
    if (d.x > 0.0f)
        limit((1.0f - va.x) / d.x);
    if (d.y > 0.0f)
        limit((1.0f - va.y) / d.y);
    return camera->ViewportToWorldPoint(va + d * t);
}

TorvoEngine::MonoBehaviour* GameBehaviour::FindLevelThroughRoot()
{
    const int32_t scene = TorvoEngine::SceneManagement::SceneManager::GetActiveScene().m_Handle;
    if (scene == s_levelSearchScene)
        return nullptr;
    // Marked before the search, so a scene without a level root, or one asked about while the
    // class is unregistered, is not searched again until another scene has been looked at.
    s_levelSearchScene = scene;
    rt::Class* klass = GameClass(game::kLevelManagerClass);
    TorvoEngine::GameObject* root = klass != nullptr ? game::FindTagged(game::kLevelRootTag) : nullptr;
    if (!Missing(root))
        s_levelController =
            rt::As<TorvoEngine::MonoBehaviour>(root->GetComponent(rt::ClassGetTypeObject(klass)));
    return Missing(s_levelController) ? nullptr : s_levelController;
}

TorvoEngine::MonoBehaviour* GameBehaviour::get_LevelController()
{
    // A live cached controller is returned without asking for the mode; session and mode matter
    // only when the slot is missing.
    if (Missing(s_levelController))
    {
        // Without a session (a level scene opened on its own) the level is the scene's root object
        // with the level tag; it is looked for once per scene, not on every call.
        if (!SessionExists())
            return FindLevelThroughRoot();
        rt::Object* session = Session();
        if (session == nullptr)
            return nullptr;
        rt::Object* inLevel = InvokeByName(rt::ObjectGetClass(session), "get_IsMode4", session);
        if (inLevel == nullptr || !rt::UnboxValue<bool>(inLevel))
            return nullptr;
        s_levelController = FirstOfClass<TorvoEngine::MonoBehaviour>(GameClass(game::kLevelManagerClass));
    }
    return s_levelController;
}

Object* GameBehaviour::get_GameData()
{
    if (Missing(s_gameData))
    {
        rt::Object* session = Session();
        if (session != nullptr)
            s_gameData = rt::As<Object>(InvokeByName(rt::ObjectGetClass(session), "get_GameData", session));
    }
    return s_gameData;
}

TorvoEngine::MonoBehaviour* GameBehaviour::get_EffectManager()
{
    if (Missing(s_effectManager))
    {
        if (auto* found = FirstOfClass<TorvoEngine::MonoBehaviour>(GameClass(game::kEffectManagerClass)))
            s_effectManager = found;
    }
    return s_effectManager;
}

TorvoEngine::MonoBehaviour* GameBehaviour::get_PlacementController()
{
    if (Missing(s_placementController))
        s_placementController =
            FirstOfClass<TorvoEngine::MonoBehaviour>(GameClass(game::kPlacementControllerClass));
    return s_placementController;
}

TorvoEngine::MonoBehaviour* GameBehaviour::get_PageScroller()
{
    if (Missing(s_pageScroller))
        s_pageScroller = FirstOfClass<TorvoEngine::MonoBehaviour>(GameClass(game::kPageScrollerClass));
    return s_pageScroller;
}

// Scans from bit 30 down, so the sign bit is not looked at: 12 gives 3, -1 gives 30, and both 0
// and the smallest int32 give -1.
int32_t GameBehaviour::HighestSetBit(int32_t value)
{
    for (int32_t bit = 30; bit >= 0; --bit)
        if ((value >> bit) & 1)
            return bit;
    return -1;
}

void GameBehaviour::RegisterClass(rt::Image* image)
{
    using G = GameBehaviour;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    // get_CountsAsActive is registered as a virtual with the Body method as its code, because the
    // public wrapper of that name only dispatches to whichever version the object's class has.
    rt::ClassBuilder<G, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "GameBehaviour",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(G, m_animation, P)
        .TORVO_RT_FIELD(G, m_collider, P)
        .TORVO_RT_FIELD(G, m_renderer, P)
        .TORVO_RT_FIELD(G, m_rigidbody, P)
        .TORVO_RT_STATIC_FIELD(G, s_globalController, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(G, s_mainCamera, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(G, s_currentCamera, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(G, s_levelController, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(G, s_levelSearchScene, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(G, s_gameData, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(G, s_effectManager, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(G, s_placementController, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(G, s_pageScroller, rt::FieldAttr::Private)
        .constructor<&G::Ctor>()
        .TORVO_RT_METHOD(G, get_CachedAnimation)
        .TORVO_RT_METHOD(G, set_CachedAnimation)
        .TORVO_RT_METHOD(G, get_CachedCollider)
        .TORVO_RT_METHOD(G, set_CachedCollider)
        .TORVO_RT_METHOD(G, get_CachedRenderer)
        .TORVO_RT_METHOD(G, set_CachedRenderer)
        .TORVO_RT_METHOD(G, GetCachedComponent)
        .TORVO_RT_METHOD(G, get_GlobalController, S)
        .TORVO_RT_METHOD(G, get_MainCamera, S)
        .TORVO_RT_METHOD(G, get_CurrentCamera, S)
        .TORVO_RT_METHOD(G, get_LevelController, S)
        .TORVO_RT_METHOD(G, get_GameData, S)
        .TORVO_RT_METHOD(G, get_EffectManager, S)
        .TORVO_RT_METHOD(G, get_PlacementController, S)
        .TORVO_RT_METHOD(G, get_PageScroller, S)
        .TORVO_RT_METHOD(G, ScreenToWorld, S)
        .TORVO_RT_METHOD(G, ScreenToWorldFromTop, S)
        .TORVO_RT_METHOD(G, ViewportToGroundPlane, S)
        .TORVO_RT_METHOD(G, ClampToViewport, S)
        .TORVO_RT_METHOD(G, HighestSetBit, S)
        .method<&G::get_CountsAsActiveBody>("get_CountsAsActive",
                                            rt::MethodAttr::Public | rt::MethodAttr::Virtual);
}
