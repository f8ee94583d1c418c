// TorvoEngine.Matrix4x4: sixteen floats stored column after column (element r + 4c is row r,
// column c), acting on column vectors; shared byte for byte with native code.
#pragma once

#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/math/Vector4.h"

namespace TorvoEngine
{
struct Matrix4x4
{
    float e00, e10, e20, e30;
    float e01, e11, e21, e31;
    float e02, e12, e22, e32;
    float e03, e13, e23, e33;

    // Element by number 0 to 15; any other index raises IndexOutOfRangeException.
    float get_Item(int32_t index) const;
    float get_Item(int32_t row, int32_t column) const { return get_Item(row + column * 4); }
    const float* Data() const { return &e00; }
    // Elements 4i to 4i + 3, read through get_Item (so i outside 0 to 3 raises).
    Vector4 GetColumn(int32_t i) const
    {
        return Vector4{get_Item(4 * i), get_Item(4 * i + 1), get_Item(4 * i + 2), get_Item(4 * i + 3)};
    }
    int32_t GetHashCode() const
    {
        return GetColumn(0).GetHashCode() ^ detail::Shl(GetColumn(1).GetHashCode(), 2) ^
               detail::Shr(GetColumn(2).GetHashCode(), 2) ^ detail::Shr(GetColumn(3).GetHashCode(), 1);
    }
    bool Equals(rt::Object* other) const;
    bool EqualsValue(const Matrix4x4& o) const
    {
        for (int32_t i = 0; i < 4; ++i)
            if (!GetColumn(i).EqualsValue(o.GetColumn(i)))
                return false;
        return true;
    }
    rt::String* ToString() const;

    // Internal calls: a singular matrix inverts to all zeros.
    static Matrix4x4 Inverse(Matrix4x4 m);
    Matrix4x4 get_inverse() const { return Inverse(*this); }
    static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);

    static Matrix4x4 get_identity()
    {
        Matrix4x4 m{};
        m.e00 = m.e11 = m.e22 = m.e33 = 1.0f;
        return m;
    }
    // Rows 0 to 2 applied to (x, y, z, 1); row 3 ignored, no division.
    Vector3 MultiplyPoint3x4(Vector3 p) const
    {
        return Vector3{((e00 * p.x + e01 * p.y) + e02 * p.z) + e03,
                       ((e10 * p.x + e11 * p.y) + e12 * p.z) + e13,
                       ((e20 * p.x + e21 * p.y) + e22 * p.z) + e23};
    }
    static Matrix4x4 Multiply(const Matrix4x4& lhs, const Matrix4x4& rhs)
    {
        Matrix4x4 r{};
        float* out = &r.e00;
        const float* a = lhs.Data();
        const float* b = rhs.Data();
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col)
                out[row + 4 * col] = a[row] * b[4 * col] + a[row + 4] * b[1 + 4 * col] +
                                     a[row + 8] * b[2 + 4 * col] + a[row + 12] * b[3 + 4 * col];
        return r;
    }
    static Vector4 Multiply(const Matrix4x4& m, Vector4 v)
    {
        return Vector4{m.e00 * v.x + m.e01 * v.y + m.e02 * v.z + m.e03 * v.w,
                       m.e10 * v.x + m.e11 * v.y + m.e12 * v.z + m.e13 * v.w,
                       m.e20 * v.x + m.e21 * v.y + m.e22 * v.z + m.e23 * v.w,
                       m.e30 * v.x + m.e31 * v.y + m.e32 * v.z + m.e33 * v.w};
    }
    friend Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) { return Multiply(a, b); }
    friend Vector4 operator*(const Matrix4x4& m, Vector4 v) { return Multiply(m, v); }
};
static_assert(sizeof(Matrix4x4) == 64);
} // namespace TorvoEngine
