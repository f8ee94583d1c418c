// A HUD element the player drags along one axis: it follows the finger with a smoothed motion, stays
// within a rectangle of allowed local positions and can snap to registered points. The list screens
// add snap points, widen the bounds and reset it.
#pragma once

#include "engine/scripting/api/math/Vector3.h"
#include "game/ui/UIElement.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct Camera;
}

struct DragScrollPanel : HudElement
{
    TorvoEngine::Vector3 m_grabOffset;
    TorvoEngine::Vector3 m_velocity;
    TorvoEngine::Vector3 m_startPosition;
    TorvoEngine::Vector3 m_target;
    bool m_dragging;
    TorvoEngine::Camera* m_camera;
    rt::List<TorvoEngine::Vector3>* m_snapPoints;
    int32_t m_axisMode;
    float m_tuningA;
    float m_tuningB;
    TorvoEngine::Vector3 m_minimum;
    TorvoEngine::Vector3 m_maximum;

    static constexpr int32_t kHorizontal = 1;
    static constexpr int32_t kVertical = 2;
    static constexpr const char* kCameraObjectName = "HUDCamera";

    void Ctor();
    void Start();
    void Update();
    void OnDisable() { ResetPosition(); }
    // The HUD input: press (0), release (1) and move (5); others are ignored.
    void OnInputBody(int32_t kind, rt::Object* data);
    void OnPanelInput(int32_t kind, TorvoEngine::Vector3 screenPoint);
    void AddSnapPoint(TorvoEngine::Vector3 point) { m_snapPoints->Add(point); }
    // The snap point nearest in y within the last point's y, clamped (the zero vector when none is).
    TorvoEngine::Vector3 SnapToNearest(TorvoEngine::Vector3 point);
    void ResetPosition();
    TorvoEngine::Vector3 ScreenToPanelPoint(TorvoEngine::Vector3 screenPoint);
    TorvoEngine::Vector3 ApplyAxis(TorvoEngine::Vector3 v);
    TorvoEngine::Vector3 ClampToBounds(TorvoEngine::Vector3 v);
    void SetBounds(TorvoEngine::Vector3 minimum, TorvoEngine::Vector3 maximum)
    {
        m_minimum = minimum;
        m_maximum = maximum;
    }

    static void RegisterClass(rt::Image* image);
};
