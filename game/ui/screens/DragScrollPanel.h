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
    // As a scroll area: how far the content goes past its start along the axis (up for a vertical
    // panel, left for a horizontal one), and the shortest that length is.
    float m_minimumLength;
    float m_scrollLength;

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

    // The scroll area's operations: the direction is the axis mode; a length sets the bounds from the start
    // along the axis; an offset from the start becomes the place the content goes to; a reset puts the
    // content back at its start with the minimum length.
    int32_t get_Direction() { return m_axisMode; }
    float get_MinimumLength() { return m_minimumLength; }
    float get_ScrollLength() { return m_scrollLength; }
    void set_ScrollLength(float length);
    void SetContentOffset(TorvoEngine::Vector3 offset);
    void Reset();

    static void RegisterClass(rt::Image* image);
};
