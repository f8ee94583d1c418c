// The shared background overlay that screens and dialogs show behind themselves: requests wait on a
// stack (one per owner), the newest decides where the overlay sits and on which sorting layer it draws,
// and with animation the overlay fades in and out over half a second. Beside it: the requester that
// shows the overlay while it is enabled, a random variant picker and the 4:3 aspect scaler.
#pragma once

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/math/Color.h"
#include "game/core/GenericRecords.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct Renderer;
}

// One overlay request. Requests are told apart by owner.
struct BackgroundData : rt::Object
{
    rt::String* sortingLayer;
    TorvoEngine::Transform* target;
    TorvoEngine::Vector3 offset;
    int32_t order;
    rt::Object* owner;

    void Ctor(rt::String* layer, TorvoEngine::Transform* target, rt::Object* owner,
              TorvoEngine::Vector3 offset);
    // The target's world position (zero without one) plus the offset.
    TorvoEngine::Vector3 get_Position();
};

struct BackgroundOverlay : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kPrefabPath = "UI/BackgroundOverlay";
    static constexpr const char* kObjectName = "BackgroundOverlay";
    static constexpr float kFadeRate = 2.0f;

    static inline int32_t s_count = 0;
    static inline int32_t s_previousCount = 0;
    static inline ListStack<BackgroundData*>* s_requests = nullptr;
    static inline TorvoEngine::Renderer* s_renderer = nullptr;
    static inline BackgroundOverlay* s_instance = nullptr;
    static inline float s_fade = 0.0f;
    static inline bool s_fadingIn = false;
    static inline bool s_animated = false;
    static inline TorvoEngine::Color s_tint{0.0f, 0.0f, 0.0f, 0.0f};
    static inline bool s_quitting = false;

    static BackgroundOverlay* GetInstance();
    static bool HasInstance() { return !TorvoEngine::Object::RtIsNull(s_instance); }
    static void Show(bool show, rt::Object* owner, rt::String* sortingLayer, TorvoEngine::Transform* target,
                     bool animated, TorvoEngine::Vector3 offset);
    static void Apply(BackgroundData* request);
    static bool PushIfAbsent(BackgroundData* request);
    static bool RemoveOwner(rt::Object* owner);
    static void ReleaseMaterial();
    static void SetParent(TorvoEngine::Transform* parent);
    static void MoveToTop(TorvoEngine::Component* component);
    void Update();
    void OnApplicationQuit() { s_quitting = true; }
    // Back to the state of a fresh run (the static constructor's zero values).
    static void ResetState();

    static void RegisterClass(rt::Image* image);

private:
    static TorvoEngine::Renderer* OverlayRenderer();
};

struct BackgroundOverlayRequester : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kDefaultLayer = "Background";
    rt::String* m_sortingLayer;

    void Ctor();
    void OnEnable();
    void OnDisable();

    static void RegisterClass(rt::Image* image);
};

struct RandomVariantActivator : TorvoEngine::MonoBehaviour
{
    rt::List<TorvoEngine::GameObject*>* m_variants;
    bool m_applyOnEnable;
    int32_t m_index;

    void Start();
    void Select(int32_t index);
    void OnEnable();

    static void RegisterClass(rt::Image* image);
};

struct AspectScaler : TorvoEngine::MonoBehaviour
{
    static constexpr float kBaseAspect = 1.3333334f;
    TorvoEngine::Vector3 m_baseScale;

    void Awake();
    void Start();

    static void RegisterClass(rt::Image* image);
};
