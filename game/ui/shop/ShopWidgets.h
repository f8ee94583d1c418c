// Small components beside the shop: one opens the shop when its scene starts (hiding an object until it
// closes), one shows its renderer only while a one-off product is owned, one removes its object after it
// was shown a set number of times, and one floats its object up and down around where it started.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector3.h"

namespace TorvoEngine
{
struct Transform;
}

struct ShopOpener : TorvoEngine::MonoBehaviour
{
    TorvoEngine::GameObject* m_hiddenObject;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Start();
    void OnShopClosed();
    static void RegisterClass(rt::Image* image);
};

struct OwnedProductRenderer : TorvoEngine::MonoBehaviour
{
    int32_t m_productId;

    void Ctor() { MonoBehaviour::Ctor(); }
    void OnEnable();
    void OnDisable();
    void Refresh();
    void OnGranted(int32_t) { Refresh(); }
    static void RegisterClass(rt::Image* image);
};

struct ShowLimit : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kKeyPrefix = "ShowLimit_";

    rt::String* m_counterId;
    int32_t m_maxShows;

    void Ctor()
    {
        MonoBehaviour::Ctor();
        m_maxShows = 1;
    }
    void Start();
    static void RegisterClass(rt::Image* image);
};

struct FloatingMotion : TorvoEngine::MonoBehaviour
{
    TorvoEngine::Vector3 m_amplitude;
    float m_speed;
    TorvoEngine::Vector3 m_basePosition;
    float m_time;
    TorvoEngine::Transform* m_transform;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Start();
    void Update();
    static void RegisterClass(rt::Image* image);
};

namespace game
{
void RegisterShopWidgetClasses(rt::Image* image);
}
