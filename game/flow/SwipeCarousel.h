// A screen's row of items swiped sideways: the row wraps around, coasts after a flick, snaps the
// item nearest to the centre into the centre, shrinks items far from it and lets only items near the
// centre take clicks. The back key leaves for the scene of mode 1.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "platform/runtime/List.h"

struct SwipeCarousel : TorvoEngine::MonoBehaviour
{
    rt::List<TorvoEngine::GameObject*>* m_items;
    float m_spacing;
    int32_t m_damping;
    float m_scaleDistance;
    float m_snapSpeed;
    bool m_wrap;
    int32_t m_screenWidth, m_screenHeight;
    TorvoEngine::Camera* m_camera;
    bool m_pressed;
    TorvoEngine::Vector2 m_pressPosition;
    TorvoEngine::Vector2 m_lastPosition;
    float m_minX, m_maxX;
    TorvoEngine::GameObject* m_container;
    float m_itemWidth, m_itemHeight;
    float m_velocity;
    bool m_coasting;
    bool m_interactive;
    TorvoEngine::GameObject* m_selected;

    void Ctor();
    // Replaces the item prefabs by instances in the container and lays them out.
    void Awake();
    void Start();
    void OnEnable();
    void OnDisable();
    void Update();
    void OnDrawGizmos();
    rt::List<TorvoEngine::GameObject*>* get_Items() { return m_items; }
    // Five items and four gaps fill the visible width; the wrap limits lie half a row beyond.
    void Layout();
    void MoveItems(bool select, float dx);
    void ScaleItems();
    void OnKey(int32_t key);
    static bool IsInDragBand(TorvoEngine::Vector2 position);
    void Back();
    void SendBackAnalytics();

    static void RegisterClass(rt::Image* image);
};
