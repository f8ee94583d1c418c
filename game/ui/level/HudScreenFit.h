// Two HUD components that fit the view to the screen. ScreenEdgeAnchor keeps its object at the left or
// right edge of the visible area (an orthographic view 10 units above and below its centre) for any
// aspect, moved inward by an offset in pixels of a 768-pixel-high screen, and answers whether the
// screen is narrower than an aspect. CameraScissorRect renders its camera into a part of the screen
// while keeping the projection of the whole screen. ScreenStripAnchor keeps a HUD panel inside a strip
// along the screen's left edge whatever the camera's zoom: centred an offset of reference pixels (of a
// 768-pixel-high screen) from the edge and at the view's middle height, at the size its units have under
// a view 10 units above and below its centre.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Color.h"

namespace TorvoEngine
{
struct Camera;
}

struct ScreenEdgeAnchor : TorvoEngine::MonoBehaviour
{
    int32_t m_edge; // 0 left, 1 right; any other value leaves the object alone
    float m_offset; // reference pixels
    int32_t m_screenWidth;
    int32_t m_screenHeight;

    static constexpr float kReferenceHeight = 768.0f;
    static constexpr float kReferenceHalfWidth = 13.333333f;

    void Start() { Layout(); }
    void Update();
    void Layout();
    // While the application is not playing: the offset from where the object stands.
    void OnEditorRefresh();
    static bool IsScreenNarrowerThan(float width, float height);
    // The edge's x for a screen of width x height pixels and a camera at cx.
    static float EdgeX(int32_t edge, float offset, float screenWidth, float screenHeight, float cameraX);

    static void RegisterClass(rt::Image* image);
};

struct ScreenStripAnchor : TorvoEngine::MonoBehaviour
{
    float m_offset; // reference pixels from the left edge to the panel's centre
    TorvoEngine::Vector3 m_baseScale;
    bool m_started;

    static constexpr float kReferenceHeight = 768.0f;
    static constexpr float kReferenceHalfHeight = 10.0f;

    void OnEnable() { Layout(); }
    void LateUpdate() { Layout(); }
    void Layout();
    // The panel's world x and scale factor for a W x H pixel screen under an orthographic view of half
    // height `ortho` centred at `cameraX`.
    static float StripX(float offset, float screenWidth, float screenHeight, float ortho, float cameraX);

    static void RegisterClass(rt::Image* image);
};

struct CameraScissorRect : TorvoEngine::MonoBehaviour
{
    TorvoEngine::Rect m_rect; // viewport fraction

    void Ctor();
    void Update();
    void SetRect(float x, float y, float width, float height) { m_rect = TorvoEngine::Rect{x, y, width, height}; }
    // The part of the screen the rectangle covers: clipped at the screen's left, bottom, right and top.
    static TorvoEngine::Rect Clip(TorvoEngine::Rect rect);
    // Renders the camera into the clipped rectangle with the whole screen's projection; a rectangle
    // with no area left is not applied (the camera keeps what it has).
    static void Apply(TorvoEngine::Camera* camera, TorvoEngine::Rect rect);

    static void RegisterClass(rt::Image* image);
};
