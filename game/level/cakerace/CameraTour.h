// A camera tour before a level starts: points of a 2D position and a zoom (the orthographic size), flown
// through along a uniform Catmull-Rom spline, one segment per pair of points, each segment in the same
// share of the tour's duration (six times faster once a touch was held). In a cake race the mode gives
// the points: the cakes from the last to the first, then the construction grid.
#pragma once

#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/math/Vector3.h"
#include "game/core/GameBehaviour.h"
#include "platform/runtime/List.h"

struct CameraTourPoint : rt::Object
{
    TorvoEngine::Vector2 m_position;
    float m_zoom;
    int32_t m_easing;

    void Ctor()
    {
        m_zoom = 1.0f;
        m_easing = 3;
    }
    void Ctor(TorvoEngine::Vector2 position, float zoom, int32_t easing)
    {
        m_position = position;
        m_zoom = zoom;
        m_easing = easing;
    }
    static void RegisterClass(rt::Image* image);
};

struct CameraTourPath : GameBehaviour
{
    static constexpr int32_t kFastSpeed = 6;
    static constexpr float kReachDistance = 0.5f;
    // Added to the last point's zoom under the build configuration's wider view.
    static constexpr float kWideViewZoom = 0.35f;
    // A parts bar of at least this many rows over a grid of at least this many rows ends the tour this
    // much lower and further out.
    static constexpr int32_t kTallBarRows = 2;
    static constexpr int32_t kTallGridRows = 7;
    static constexpr float kTallBarDrop = 0.5f;
    static constexpr float kTallBarZoom = 0.5f;

    int32_t m_easing;
    rt::List<CameraTourPoint*>* m_points;
    float m_duration;
    int32_t m_segment;
    float m_elapsed;
    bool m_finished;
    int32_t m_speed;

    void Ctor();
    // The level mode's tour while a cake race is played, else the authored points.
    rt::List<CameraTourPoint*>* GetPath();
    // Takes the tour and shapes its end: the build configuration's wider view, the parts bar's rows.
    void Start();
    // The rows of the level's construction grid (its mode's row list, else the level's row count).
    int32_t GridRowCount();
    // Takes the tour (fewer than 3 points: the tour counts as finished at once) and doubles its end points.
    void Prepare(rt::List<CameraTourPoint*>* points);
    // One frame of the tour with this frame time and whether a touch is held.
    void Step(TorvoEngine::Vector3* position, float* zoom, float deltaTime, bool touchHeld);
    // One frame with the game's frame time and the primary touch.
    void Advance(TorvoEngine::Vector3* position, float* zoom);
    bool get_IsFinished() { return m_finished; }

    // Quadratic easing (1 in, 2 out, 3 in-out; any other value linear) of time t over duration d.
    static float Ease(int32_t easing, float t, float d);
    static float CatmullRom(float p0, float p1, float p2, float p3, float t);

    static void RegisterClass(rt::Image* image);
};

// Puts its object on the first point of the tour of its object's CameraTourPath, keeping z.
struct PathStartPlacer : GameBehaviour
{
    void Ctor() { GameBehaviour::Ctor(); }
    void Start();
    static void RegisterClass(rt::Image* image);
};
