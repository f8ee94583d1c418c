// TorvoEngine.Color (four float channels, not clamped) and TorvoEngine.Rect (minimum corner and
// size), shared byte for byte with native code.
#pragma once

#include "engine/scripting/api/math/MathCommon.h"

namespace rt
{
struct Object;
struct String;
} // namespace rt

namespace TorvoEngine
{
struct Color
{
    float r;
    float g;
    float b;
    float a;

    static Color Make(float r, float g, float b, float a = 1.0f) { return Color{r, g, b, a}; }
    static Color get_white() { return Color{1.0f, 1.0f, 1.0f, 1.0f}; }
    static Color get_black() { return Color{0.0f, 0.0f, 0.0f, 1.0f}; }
    static Color get_red() { return Color{1.0f, 0.0f, 0.0f, 1.0f}; }
    static Color get_green() { return Color{0.0f, 1.0f, 0.0f, 1.0f}; }
    static Color get_blue() { return Color{0.0f, 0.0f, 1.0f, 1.0f}; }
    static Color get_clear() { return Color{0.0f, 0.0f, 0.0f, 0.0f}; }

    // The Vector4 hash of (r, g, b, a).
    int32_t GetHashCode() const
    {
        return detail::FloatBits(r) ^ detail::Shl(detail::FloatBits(g), 2) ^
               detail::Shr(detail::FloatBits(b), 2) ^ detail::Shr(detail::FloatBits(a), 1);
    }
    bool Equals(rt::Object* other) const;
    rt::String* ToString() const;
    // The Vector4 approximate equality; there is no inequality operator.
    static bool op_Equality(Color lhs, Color rhs)
    {
        const float dr = lhs.r - rhs.r;
        const float dg = lhs.g - rhs.g;
        const float db = lhs.b - rhs.b;
        const float da = lhs.a - rhs.a;
        return ((dr * dr + dg * dg) + db * db) + da * da < kVectorEqualityEpsilon;
    }
    friend bool operator==(Color lhs, Color rhs) { return op_Equality(lhs, rhs); }
};
static_assert(sizeof(Color) == 16);

struct Rect
{
    float x;
    float y;
    float width;
    float height;

    static Rect Make(float px, float py, float w, float h) { return Rect{px, py, w, h}; }
    float get_x() const { return x; }
    float get_y() const { return y; }
    float get_width() const { return width; }
    float get_height() const { return height; }
    float get_xMax() const { return width + x; }
    float get_yMax() const { return height + y; }
    int32_t GetHashCode() const
    {
        return detail::FloatBits(x) ^ detail::Shl(detail::FloatBits(width), 2) ^
               detail::Shr(detail::FloatBits(y), 2) ^ detail::Shr(detail::FloatBits(height), 1);
    }
    bool Equals(rt::Object* other) const;
    // Exact comparison of all four fields.
    static bool op_Equality(Rect a, Rect b)
    {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }
    static bool op_Inequality(Rect a, Rect b) { return !op_Equality(a, b); }
};
static_assert(sizeof(Rect) == 16);
} // namespace TorvoEngine
