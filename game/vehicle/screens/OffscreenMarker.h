// Markers for level items outside the view: the set gives every tracked item of the scene one marker,
// which sits on the edge of a view of half height 10 round the main camera in the item's direction,
// shows the item's icon, turns its arrow to the item and draws an arc that grows with the item's
// distance beyond the screen edge. It hides while the item is on screen and retires for good once the
// item is collected, gone or fallen below the level.
#pragma once

#include "engine/scripting/api/math/Quaternion.h"
#include "game/core/GameBehaviour.h"

namespace TorvoEngine
{
struct LineRenderer;
}
struct TrackedItem;

struct OffscreenMarker : GameBehaviour
{
    float m_edgeMargin;
    TorvoEngine::Transform* m_iconParent;
    TrackedItem* m_item;
    TorvoEngine::GameObject* m_icon;
    float m_halfWidth;
    float m_halfHeight;
    bool m_retired;
    TorvoEngine::LineRenderer* m_arc;
    float m_distanceFraction;

    // Distances beyond the edge count up to 50 (the arc, drawn as the bird indicators' meter, is full
    // there); an item below this height has fallen away.
    static constexpr float kFarDistance = 50.0f;
    static constexpr float kFallenY = -20.0f;
    static constexpr const char* kArcChild = "Arc";

    void Start();
    void Update();
    void SetItem(TrackedItem* item) { m_item = item; }
    bool IsItemOnScreen();
    void Hide();
    void ShowIfNeeded();
    void Retire();
    void RefreshIcon();
    void PlaceAtEdge();
    void DrawArc(float fraction);

    static void RegisterClass(rt::Image* image);

private:
    bool ItemGone();
};

struct OffscreenMarkerSet : TorvoEngine::MonoBehaviour
{
    TorvoEngine::Object* m_markerPrefab;
    rt::Array<TrackedItem*>* m_items;
    rt::Array<OffscreenMarker*>* m_markers;

    void Start();
    void Update();
    // A rotation safe to hand to a transform: the all-zero quaternion (and any other of length 0 or
    // not a number) becomes the identity, others are normalised.
    static TorvoEngine::Quaternion UsableRotation(TorvoEngine::Quaternion q);

    static void RegisterClass(rt::Image* image);
};

void RegisterOffscreenMarkerClasses(rt::Image* image);
