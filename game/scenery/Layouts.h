// Layouts of sprite-based game objects: a grid that collects generated objects (with an editor
// preview of its cells), a row centred on its own position that shrinks its gaps and then itself to
// fit the screen, and an order of engine objects by name.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector2.h"
#include "platform/runtime/List.h"

struct GridLayout : TorvoEngine::MonoBehaviour
{
    TorvoEngine::GameObject* m_previewPrefab; // no preview without it
    int32_t m_columns;
    TorvoEngine::Vector2 m_spacing; // between cell centres, across and down
    int32_t m_previewCount;
    rt::List<TorvoEngine::GameObject*>* m_items;

    void Ctor();
    void Add(TorvoEngine::Component* component);
    void Clear();
    void OnDrawGizmos();
};

struct RowLayout : TorvoEngine::MonoBehaviour
{
    // The visible half-height of the screen in world units (an orthographic view of size 10).
    static constexpr float kHalfViewHeight = 10.0f;
    static constexpr int32_t kRearrangeKey = 114; // R

    float m_gap;
    rt::List<TorvoEngine::GameObject*>* m_items;
    bool m_measureAtStart;
    float m_itemWidth;
    float m_itemHeight;
    float m_lastScreenWidth;
    float m_lastScreenHeight;

    void Ctor();
    rt::List<TorvoEngine::GameObject*>* get_Items() { return m_items; }
    void Add(TorvoEngine::GameObject* item);
    void Measure();
    void Arrange(float screenWidth, float screenHeight);
    void Start();
    void Update();
};

struct ObjectNameComparison : rt::Object
{
    // Culture-aware order of the two objects' names; a null object raises NullReferenceException.
    static int32_t Compare(TorvoEngine::Object* a, TorvoEngine::Object* b);
};

void RegisterLayoutClasses(rt::Image* image);
