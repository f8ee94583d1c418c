// Two HUD components that fit the view to the screen. ScreenEdgeAnchor keeps its object at the left or
// right edge of the visible area (the main camera's orthographic view; 10 units above and below its
// centre without one) for any aspect, moved inward by an offset in pixels of a 768-pixel-high screen,
// and answers whether the screen is narrower than an aspect. It can hold the object at the top or bottom
// edge as well (a corner with both), and can measure its offsets from the object's own edge (its
// collider's or renderer's bounds, or half extents it is given) instead of its origin: a margin that stays
// the same share of the screen's height whatever the window's shape and the object's size. CameraScissorRect
// renders its camera into a part of the screen while keeping the projection of the whole screen.
// ScreenStripAnchor keeps a HUD panel inside a strip along the screen's left edge whatever the camera's zoom:
// centred an offset of reference pixels (of a 768-pixel-high screen) from the edge and at the view's middle
// height, at the size its units have under a view 10 units above and below its centre.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Color.h"

namespace TorvoEngine
{
struct Camera;
}

struct ScreenEdgeAnchor : TorvoEngine::MonoBehaviour
{
    int32_t m_edge; // 0 left, 1 right; any other value leaves the object's x alone
    float m_offset; // reference pixels
    int32_t m_screenWidth;
    int32_t m_screenHeight;
    int32_t m_verticalEdge; // 0 leaves the object's y alone, 1 bottom edge, 2 top edge
    float m_verticalOffset; // reference pixels inward from that edge
    // The offsets reach the object's own edge (its bounds' half extents further in) rather than its
    // origin; the layout then runs every late update, so an object that changes size keeps its margin.
    bool m_fitBounds;
    // Without m_fitBounds: the half extents (units) the offsets start from, for an object whose bounds
    // do not tell where it ends (a counter whose text width follows its number, a group); zero: its origin.
    TorvoEngine::Vector2 m_halfExtents;
    TorvoEngine::Camera* m_camera; // the main camera the last layout measured (none: the default view)
    float m_halfView;              // its orthographic half height then

    static constexpr float kReferenceHeight = 768.0f;
    static constexpr float kReferenceHalfWidth = 13.333333f;
    static constexpr float kDefaultHalfView = 10.0f;

    // Where the layout puts an object: the view, the screen and the anchor's settings in, the object's
    // new x and y out (the ones an edge of 'leave alone' names stay as given).
    struct Placement
    {
        int32_t edge;
        float offset;
        int32_t verticalEdge;
        float verticalOffset;
        float halfWidth, halfHeight; // the object's half extents the offsets start from (0: its origin)
    };
    struct View
    {
        float screenWidth, screenHeight;
        float halfHeight; // the orthographic view's half height in units
        float cameraX, cameraY;
    };

    void Start() { Layout(); }
    void Update();
    void LateUpdate();
    void Layout();
    // While the application is not playing: the offset from where the object stands.
    void OnEditorRefresh();
    static bool IsScreenNarrowerThan(float width, float height);
    // The edge's x for a screen of width x height pixels and a camera at cx, under a view 10 units above
    // and below its centre (or halfView).
    static float EdgeX(int32_t edge, float offset, float screenWidth, float screenHeight, float cameraX,
                       float halfView = kDefaultHalfView);
    static TorvoEngine::Vector2 Place(const Placement& placement, const View& view, TorvoEngine::Vector2 at);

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
