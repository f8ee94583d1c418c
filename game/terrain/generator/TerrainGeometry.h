// The polygon and vector helpers of the terrain generator. A polygon is an array of corners; its
// edges join each corner to the one before it (the first to the last).
#pragma once

#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/math/Vector3.h"
#include "platform/runtime/Runtime.h"

struct TerrainGeometry
{
    // The smallest positive single-precision value.
    static constexpr float kSmallestFloat = 1.401298e-45f;

    // Whether any edge of the polygon, from (last corner, corner 0) on, meets the segment. An empty
    // polygon raises IndexOutOfRangeException.
    static bool PolygonCrossesSegment(rt::Array<TorvoEngine::Vector2>* corners, TorvoEngine::Vector2 start,
                                      TorvoEngine::Vector2 end);
    // Inside a convex polygon whose corners run clockwise: on the inner side of every edge, or on one.
    // An empty polygon raises IndexOutOfRangeException.
    static bool IsInsidePolygon(rt::Array<TorvoEngine::Vector2>* corners, TorvoEngine::Vector2 point);
    // The crossing of line a-b with line c-d; false for parallel lines (the point stays (0, 0)).
    static bool LineIntersection(TorvoEngine::Vector2* point, TorvoEngine::Vector2 a, TorvoEngine::Vector2 b,
                                 TorvoEngine::Vector2 c, TorvoEngine::Vector2 d);
    static float Cross(TorvoEngine::Vector2 a, TorvoEngine::Vector2 b) { return a.x * b.y - a.y * b.x; }
    // (cos, sin) of an angle in degrees.
    static TorvoEngine::Vector2 DirectionFromAngle(float degrees);
    static float LerpUnclamped(float a, float b, float t) { return a * (1.0f - t) + b * t; }
    static TorvoEngine::Vector3 LerpUnclamped(TorvoEngine::Vector3 a, TorvoEngine::Vector3 b, float t)
    {
        return a * (1.0f - t) + b * t;
    }

    // Diagnostics: the label and time since start-up of the last timer start.
    static inline rt::String* s_timerLabel = nullptr;
    static inline float s_timerStart = 0.0f;
    static void StartTimer(rt::String* label);
    // The method name of the innermost script frame of a new stack trace ("" when there is none).
    static rt::String* GetCallerName();
    // The value when the condition holds; otherwise NullReferenceException.
    static rt::Object* Check(rt::Object* value, bool condition);
    static rt::String* get_EmptyText();
};
