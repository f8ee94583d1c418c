// The base of the game's script components: lazily cached sibling components, static caches of
// scene-wide objects, and generic searches. A cached engine object that is null or destroyed counts
// as missing and is looked up again on the next access. Classes of later parts of the game (the
// session, the level controller, the camera controller, the effect pools) and the engine's component
// classes of the sibling caches are found by name through the runtime, so this base needs none of
// their headers; their lookups answer null while the class is not registered.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "platform/runtime/List.h"

struct GameBehaviour : TorvoEngine::MonoBehaviour
{
    TorvoEngine::Component* m_animation;
    TorvoEngine::Component* m_collider;
    TorvoEngine::Component* m_renderer;
    TorvoEngine::Component* m_rigidbody;

    static inline TorvoEngine::MonoBehaviour* s_globalController = nullptr;
    static inline TorvoEngine::Camera* s_mainCamera = nullptr;
    static inline TorvoEngine::Camera* s_currentCamera = nullptr;
    static inline TorvoEngine::MonoBehaviour* s_levelController = nullptr;
    // The scene whose level root was last looked for (0: none yet).
    static inline int32_t s_levelSearchScene = 0;
    static inline TorvoEngine::Object* s_gameData = nullptr;
    static inline TorvoEngine::MonoBehaviour* s_effectManager = nullptr;
    static inline TorvoEngine::MonoBehaviour* s_placementController = nullptr;
    static inline TorvoEngine::MonoBehaviour* s_pageScroller = nullptr;

    void Ctor() { MonoBehaviour::Ctor(); }

    TorvoEngine::Component* get_CachedAnimation();
    void set_CachedAnimation(TorvoEngine::Component* value) { m_animation = value; }
    TorvoEngine::Component* get_CachedCollider();
    void set_CachedCollider(TorvoEngine::Component* value) { m_collider = value; }
    TorvoEngine::Component* get_CachedRenderer();
    void set_CachedRenderer(TorvoEngine::Component* value) { m_renderer = value; }
    // The rigid body.
    TorvoEngine::Component* GetCachedComponent();

    static TorvoEngine::MonoBehaviour* get_GlobalController();
    static TorvoEngine::Camera* get_MainCamera();
    static TorvoEngine::Camera* get_CurrentCamera();
    // Only while the session is in the level mode; null without a search otherwise.
    static TorvoEngine::MonoBehaviour* get_LevelController();
    // The level manager on the active scene's level root, looked for once per scene.
    static TorvoEngine::MonoBehaviour* FindLevelThroughRoot();
    static TorvoEngine::Object* get_GameData();
    static TorvoEngine::MonoBehaviour* get_EffectManager();
    static TorvoEngine::MonoBehaviour* get_PlacementController();
    // The selection screens' paged-list controller: a live cached one, else the first found (or null,
    // which is stored too, so a missing one is searched for again on the next call).
    static TorvoEngine::MonoBehaviour* get_PageScroller();

    // Conversions through the current camera (a missing camera raises NullReferenceException).
    // The world point of a screen point at the far clip distance, its z set to 0.
    static TorvoEngine::Vector3 ScreenToWorld(float x, float y);
    // The same for a screen point measured from the top edge.
    static TorvoEngine::Vector3 ScreenToWorldFromTop(float x, float y);
    // Where the ray from the camera through the viewport point meets the plane z = 0.
    static TorvoEngine::Vector3 ViewportToGroundPlane(float vx, float vy);
    // b, or where the segment from a towards b leaves the viewport when b lies outside it.
    static TorvoEngine::Vector3 ClampToViewport(TorvoEngine::Vector3 a, TorvoEngine::Vector3 b);

    // The highest set bit among bits 30 to 0, -1 when none is set.
    static int32_t HighestSetBit(int32_t value);

    // Whether GetActiveComponentsInChildren keeps this component (a per-type answer; true here).
    bool get_CountsAsActive() { return rt::Virtual<&GameBehaviour::get_CountsAsActiveBody>(this); }
    bool get_CountsAsActiveBody() { return true; }

    template <class T> static T* FindComponent(rt::String* name)
    {
        TorvoEngine::GameObject* found = TorvoEngine::GameObject::Find(name);
        if (TorvoEngine::Object::op_Equality(found, nullptr))
            return nullptr;
        return found->template GetComponent<T>();
    }
    template <class T> static T* FindFirstObjectOfType()
    {
        return TorvoEngine::Object::FindObjectOfType<T>();
    }
    // The components T on the root and its descendants whose game object is active by its own flag
    // and which count as active (GameBehaviour::get_CountsAsActive), in the order found.
    template <class T> static rt::List<T*>* GetActiveComponentsInChildren(TorvoEngine::Component* root)
    {
        rt::Array<T*>* found = TorvoEngine::Deref(root)->template GetComponentsInChildren<T>(true);
        auto* list = rt::NewObject<rt::List<T*>>();
        for (int32_t i = 0; found != nullptr && i < found->Length(); ++i)
            list->Add((*found)[i]);
        for (int32_t i = 0; i < list->get_Count();)
        {
            T* item = list->get_Item(i);
            GameBehaviour* behaviour = rt::As<GameBehaviour>(item);
            if ((behaviour != nullptr && !behaviour->get_CountsAsActive()) ||
                !item->get_gameObject()->get_activeSelf())
                list->RemoveAt(i);
            else
                ++i;
        }
        return list;
    }

    static void RegisterClass(rt::Image* image);
};
