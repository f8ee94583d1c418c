// TorvoEngine.Color (four float channels, not clamped), TorvoEngine.Color32 (four bytes, r at the
// lowest address) and TorvoEngine.Rect (minimum corner and size), shared byte for byte with native
// code.
#pragma once

#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/math/Vector4.h"

namespace rt
{
struct Object;
struct String;
} // namespace rt

namespace TorvoEngine
{
struct Color32;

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
    // g = 235 / 255, b = 4 / 255.
    static Color get_yellow() { return Color{1.0f, 0.92156863f, 0.015686275f, 1.0f}; }
    static Color get_cyan() { return Color{0.0f, 1.0f, 1.0f, 1.0f}; }
    static Color get_magenta() { return Color{1.0f, 0.0f, 1.0f, 1.0f}; }
    static Color get_gray() { return Color{0.5f, 0.5f, 0.5f, 1.0f}; }
    static Color Lerp(Color a, Color b, float t)
    {
        t = detail::Clamp01(t);
        return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                     a.a + (b.a - a.a) * t};
    }
    // Alpha included.
    static Color op_Multiply(Color c, float f) { return Color{c.r * f, c.g * f, c.b * f, c.a * f}; }
    static Vector4 ToVector4(Color c) { return Vector4{c.r, c.g, c.b, c.a}; }
    // Each channel clamped to [0, 1], times 255, truncated (0.999 gives 254).
    static Color32 ToColor32(Color c);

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
    friend Color operator*(Color c, float f) { return op_Multiply(c, f); }
};
static_assert(sizeof(Color) == 16);

struct Color32
{
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;

    static Color32 Make(uint8_t pr, uint8_t pg, uint8_t pb, uint8_t pa) { return Color32{pr, pg, pb, pa}; }
    rt::String* ToString() const;
    // Each channel a + (b - a) * t in float (b - a signed), truncated toward zero.
    static Color32 Lerp(Color32 a, Color32 b, float t)
    {
        // A NaN fraction, which no comparison clamps, counts as 0: converting NaN to an integer is undefined.
        t = t != t ? 0.0f : detail::Clamp01(t);
        auto channel = [t](uint8_t from, uint8_t to)
        {
            return static_cast<uint8_t>(
                static_cast<float>(from) +
                static_cast<float>(static_cast<int32_t>(to) - static_cast<int32_t>(from)) * t);
        };
        return Color32{channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a)};
    }
    static Color ToColor(Color32 c) { return Color{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }
};
static_assert(sizeof(Color32) == 4);

inline Color32 Color::ToColor32(Color c)
{
    // A NaN channel, which no comparison clamps, becomes 0: converting NaN to an integer is undefined.
    auto channel = [](float v) { return v != v ? uint8_t{0} : static_cast<uint8_t>(detail::Clamp01(v) * 255.0f); };
    return Color32{channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

struct Rect
{
    float x;
    float y;
    float width;
    float height;

    static Rect Make(float px, float py, float w, float h) { return Rect{px, py, w, h}; }
    static Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax)
    {
        return Rect{xmin, ymin, xmax - xmin, ymax - ymin};
    }
    float get_x() const { return x; }
    void set_x(float v) { x = v; }
    float get_y() const { return y; }
    void set_y(float v) { y = v; }
    float get_width() const { return width; }
    void set_width(float v) { width = v; }
    float get_height() const { return height; }
    void set_height(float v) { height = v; }
    Vector2 get_position() const { return Vector2{x, y}; }
    Vector2 get_size() const { return Vector2{width, height}; }
    Vector2 get_center() const { return Vector2{x + width * 0.5f, y + height * 0.5f}; }
    Vector2 get_min() const { return Vector2{x, y}; }
    Vector2 get_max() const { return Vector2{get_xMax(), get_yMax()}; }
    float get_xMin() const { return x; }
    float get_yMin() const { return y; }
    // The maximum edge stays where it was.
    void set_xMin(float v)
    {
        width = (width + x) - v;
        x = v;
    }
    void set_yMin(float v)
    {
        height = (height + y) - v;
        y = v;
    }
    float get_xMax() const { return width + x; }
    float get_yMax() const { return height + y; }
    void set_xMax(float v) { width = v - x; }
    void set_yMax(float v) { height = v - y; }
    // Half-open on the maximum edges; never true for a negative width or height.
    bool Contains(Vector2 p) const { return p.x >= x && p.x < get_xMax() && p.y >= y && p.y < get_yMax(); }
    bool Contains(Vector3 p) const { return p.x >= x && p.x < get_xMax() && p.y >= y && p.y < get_yMax(); }
    static Rect OrderMinMax(Rect r)
    {
        if (r.x > r.get_xMax())
        {
            const float oldX = r.x;
            r.x = r.get_xMax();
            r.width = oldX - r.x;
        }
        if (r.y > r.get_yMax())
        {
            const float oldY = r.y;
            r.y = r.get_yMax();
            r.height = oldY - r.y;
        }
        return r;
    }
    // Strict: rectangles that only touch do not overlap.
    bool Overlaps(Rect o) const
    {
        return o.get_xMax() > x && o.x < get_xMax() && o.get_yMax() > y && o.y < get_yMax();
    }
    bool Overlaps(Rect o, bool allowInverse) const
    {
        if (!allowInverse)
            return Overlaps(o);
        return OrderMinMax(*this).Overlaps(OrderMinMax(o));
    }
    rt::String* ToString() const;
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
    static bool op_Inequality(Rect a, Rect b)
    {
        return a.x != b.x || a.y != b.y || a.width != b.width || a.height != b.height;
    }
};
static_assert(sizeof(Rect) == 16);
} // namespace TorvoEngine
