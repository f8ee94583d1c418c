// A one-dimensional height profile over 0..1 made of plateaus at control points, joined through the
// gaps between them by linear, sine-eased or quadratic transitions; and the order of (style, share)
// pairs that the generator's texture assignment sorts.
#pragma once

#include "engine/scripting/api/math/Vector2.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Collections.h"

struct ControlPointProfile : rt::Object
{
    static constexpr int32_t kModeLinear = 0;
    static constexpr int32_t kModeSine = 1;
    static constexpr int32_t kModeQuadratic = 2;

    rt::List<TorvoEngine::Vector2>* m_points; // x in 0..1, ascending
    rt::List<TorvoEngine::Vector2>* m_gaps;   // one more than the points: (centre x, shaped depth)
    int32_t m_mode;
    float m_shape;

    // Sorts the points by x and shapes the gaps; no points raise IndexOutOfRangeException.
    void Ctor(rt::List<TorvoEngine::Vector2>* points, int32_t mode, float shape);
    float Evaluate(float t);
};

struct StyleShareComparer : rt::Object
{
    // -1 when a's share is below b's, 1 when above, else 0.
    int32_t Compare(rt::KeyValuePair<int32_t, float> a, rt::KeyValuePair<int32_t, float> b)
    {
        if (a.Value < b.Value)
            return -1;
        return a.Value > b.Value ? 1 : 0;
    }
};

void RegisterControlPointProfileClasses(rt::Image* image);
