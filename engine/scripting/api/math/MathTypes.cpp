#include <cmath>

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/MathRegistration.h"
#include "engine/scripting/api/math/Matrix4x4.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

namespace
{
// The class library's composite formatting; every value type's text form goes through it.
rt::String* FormatFloats(rt::String* format, std::initializer_list<float> values)
{
    auto* args = rt::NewArray<rt::Object*>(static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (float v : values)
        (*args)[i++] = rt::BoxValue<float>(v);
    return rt::StringFormat(format, args);
}

template <class T> const T* UnboxExact(rt::Object* other)
{
    if (other == nullptr || rt::ObjectGetClass(other) != rt::ClassOf<T>())
        return nullptr;
    return static_cast<const T*>(rt::Unbox(other));
}
} // namespace

// --- Vector3 -----------------------------------------------------------------------------------------

float Vector3::get_Item(int32_t index) const
{
    switch (index)
    {
    case 0:
        return x;
    case 1:
        return y;
    case 2:
        return z;
    default:
        rt::RaiseIndexOutOfRangeException("Invalid Vector3 index!");
    }
}

void Vector3::set_Item(int32_t index, float value)
{
    switch (index)
    {
    case 0:
        x = value;
        break;
    case 1:
        y = value;
        break;
    case 2:
        z = value;
        break;
    default:
        rt::RaiseIndexOutOfRangeException("Invalid Vector3 index!");
    }
}

bool Vector3::Equals(rt::Object* other) const
{
    const Vector3* v = UnboxExact<Vector3>(other);
    return v != nullptr && EqualsValue(*v);
}

rt::String* Vector3::ToString() const
{
    return FormatFloats(RT_STR("({0:F1}, {1:F1}, {2:F1})"), {x, y, z});
}

// --- Quaternion --------------------------------------------------------------------------------------

Quaternion Quaternion::AngleAxis(float angle, Vector3 axis)
{
    Quaternion result{};
    Call<Id::Quaternion_INTERNAL_CALL_AngleAxis>(angle, &axis, &result);
    return result;
}

Quaternion Quaternion::Inverse(Quaternion rotation)
{
    Quaternion result{};
    Call<Id::Quaternion_INTERNAL_CALL_Inverse>(&rotation, &result);
    return result;
}

Vector3 Quaternion::Internal_ToEulerRad(Quaternion rotation)
{
    Vector3 result{};
    Call<Id::Quaternion_INTERNAL_CALL_Internal_ToEulerRad>(&rotation, &result);
    return result;
}

Quaternion Quaternion::Internal_FromEulerRad(Vector3 euler)
{
    Quaternion result{};
    Call<Id::Quaternion_INTERNAL_CALL_Internal_FromEulerRad>(&euler, &result);
    return result;
}

float Quaternion::Angle(Quaternion a, Quaternion b)
{
    const float d = std::fabs(Dot(a, b));
    // The smaller of |d| and 1, NaN treated as missing.
    const float m = std::fmin(d, 1.0f);
    return std::acos(m) * 2.0f * kRad2Deg;
}

bool Quaternion::Equals(rt::Object* other) const
{
    const Quaternion* q = UnboxExact<Quaternion>(other);
    return q != nullptr && EqualsValue(*q);
}

rt::String* Quaternion::ToString() const
{
    return FormatFloats(RT_STR("({0:F1}, {1:F1}, {2:F1}, {3:F1})"), {x, y, z, w});
}

// --- Matrix4x4 ---------------------------------------------------------------------------------------

float Matrix4x4::get_Item(int32_t index) const
{
    if (index < 0 || index > 15)
        rt::RaiseIndexOutOfRangeException("Invalid matrix index!");
    return Data()[index];
}

// --- Color, Rect -------------------------------------------------------------------------------------

bool Color::Equals(rt::Object* other) const
{
    const Color* c = UnboxExact<Color>(other);
    return c != nullptr && detail::FloatEquals(r, c->r) && detail::FloatEquals(g, c->g) &&
           detail::FloatEquals(b, c->b) && detail::FloatEquals(a, c->a);
}

rt::String* Color::ToString() const
{
    return FormatFloats(RT_STR("RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})"), {r, g, b, a});
}

bool Rect::Equals(rt::Object* other) const
{
    const Rect* o = UnboxExact<Rect>(other);
    return o != nullptr && detail::FloatEquals(x, o->x) && detail::FloatEquals(y, o->y) &&
           detail::FloatEquals(width, o->width) && detail::FloatEquals(height, o->height);
}

// --- registration ------------------------------------------------------------------------------------

void RegisterMathTypes(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    ClassBuilder<Vector3>(image, "TorvoEngine", "Vector3")
        .field("x", &Vector3::x)
        .field("y", &Vector3::y)
        .field("z", &Vector3::z)
        .method<&Vector3::get_Item>("get_Item")
        .method<&Vector3::set_Item>("set_Item")
        .method<&Vector3::Dot>("Dot", S)
        .method<&Vector3::Cross>("Cross", S)
        .method<&Vector3::Magnitude>("Magnitude", S)
        .method<&Vector3::SqrMagnitude>("SqrMagnitude", S)
        .method<&Vector3::get_magnitude>("get_magnitude")
        .method<&Vector3::get_sqrMagnitude>("get_sqrMagnitude")
        .method<static_cast<Vector3 (*)(Vector3)>(&Vector3::Normalize)>("Normalize", S)
        .method<&Vector3::get_normalized>("get_normalized")
        .method<&Vector3::Lerp>("Lerp", S)
        .method<&Vector3::Distance>("Distance", S)
        .method<&Vector3::get_zero>("get_zero", S)
        .method<&Vector3::get_one>("get_one", S)
        .method<&Vector3::get_forward>("get_forward", S)
        .method<&Vector3::get_back>("get_back", S)
        .method<&Vector3::get_up>("get_up", S)
        .method<&Vector3::get_down>("get_down", S)
        .method<&Vector3::get_left>("get_left", S)
        .method<&Vector3::get_right>("get_right", S)
        .method<&Vector3::GetHashCode>("GetHashCode", V)
        .method<&Vector3::Equals>("Equals", V)
        .method<&Vector3::ToString>("ToString", V)
        .method<&Vector3::op_Equality>("op_Equality", S)
        .method<&Vector3::op_Inequality>("op_Inequality", S);
    ClassBuilder<Quaternion>(image, "TorvoEngine", "Quaternion")
        .field("x", &Quaternion::x)
        .field("y", &Quaternion::y)
        .field("z", &Quaternion::z)
        .field("w", &Quaternion::w)
        .method<&Quaternion::get_identity>("get_identity", S)
        .method<&Quaternion::Dot>("Dot", S)
        .method<&Quaternion::AngleAxis>("AngleAxis", S)
        .method<&Quaternion::Inverse>("Inverse", S)
        .method<&Quaternion::Angle>("Angle", S)
        .method<&Quaternion::get_eulerAngles>("get_eulerAngles")
        .method<static_cast<Quaternion (*)(Vector3)>(&Quaternion::Euler)>("Euler", S)
        .method<static_cast<Quaternion (*)(float, float, float)>(&Quaternion::Euler)>("Euler", S)
        .method<&Quaternion::Internal_ToEulerRad>("Internal_ToEulerRad",
                                                  MethodAttr::Private | MethodAttr::Static)
        .method<&Quaternion::Internal_FromEulerRad>("Internal_FromEulerRad",
                                                    MethodAttr::Private | MethodAttr::Static)
        .method<&Quaternion::Internal_MakePositive>("Internal_MakePositive",
                                                    MethodAttr::Private | MethodAttr::Static)
        .method<&Quaternion::GetHashCode>("GetHashCode", V)
        .method<&Quaternion::Equals>("Equals", V)
        .method<&Quaternion::ToString>("ToString", V)
        .method<static_cast<Quaternion (*)(Quaternion, Quaternion)>(&Quaternion::Multiply)>("op_Multiply", S)
        .method<static_cast<Vector3 (*)(Quaternion, Vector3)>(&Quaternion::Multiply)>("op_Multiply", S)
        .method<&Quaternion::op_Inequality>("op_Inequality", S);
    ClassBuilder<Matrix4x4> matrix(image, "TorvoEngine", "Matrix4x4");
    static constexpr const char* kElementNames[16] = {"m00", "m10", "m20", "m30", "m01", "m11", "m21", "m31",
                                                      "m02", "m12", "m22", "m32", "m03", "m13", "m23", "m33"};
    float Matrix4x4::*const kElements[16] = {
        &Matrix4x4::e00, &Matrix4x4::e10, &Matrix4x4::e20, &Matrix4x4::e30, &Matrix4x4::e01, &Matrix4x4::e11,
        &Matrix4x4::e21, &Matrix4x4::e31, &Matrix4x4::e02, &Matrix4x4::e12, &Matrix4x4::e22, &Matrix4x4::e32,
        &Matrix4x4::e03, &Matrix4x4::e13, &Matrix4x4::e23, &Matrix4x4::e33};
    for (int i = 0; i < 16; ++i)
        matrix.field(kElementNames[i], kElements[i]);
    matrix.method<static_cast<float (Matrix4x4::*)(int32_t) const>(&Matrix4x4::get_Item)>("get_Item")
        .method<static_cast<float (Matrix4x4::*)(int32_t, int32_t) const>(&Matrix4x4::get_Item)>("get_Item")
        .method<&Matrix4x4::get_identity>("get_identity", S)
        .method<&Matrix4x4::MultiplyPoint3x4>("MultiplyPoint3x4");
    matrix.Commit();
    ClassBuilder<Color>(image, "TorvoEngine", "Color")
        .field("r", &Color::r)
        .field("g", &Color::g)
        .field("b", &Color::b)
        .field("a", &Color::a)
        .method<&Color::get_white>("get_white", S)
        .method<&Color::get_black>("get_black", S)
        .method<&Color::get_red>("get_red", S)
        .method<&Color::get_green>("get_green", S)
        .method<&Color::get_blue>("get_blue", S)
        .method<&Color::get_clear>("get_clear", S)
        .method<&Color::GetHashCode>("GetHashCode", V)
        .method<&Color::Equals>("Equals", V)
        .method<&Color::ToString>("ToString", V)
        .method<&Color::op_Equality>("op_Equality", S);
    ClassBuilder<Rect>(image, "TorvoEngine", "Rect")
        .field("x", &Rect::x)
        .field("y", &Rect::y)
        .field("width", &Rect::width)
        .field("height", &Rect::height)
        .method<&Rect::get_x>("get_x")
        .method<&Rect::get_y>("get_y")
        .method<&Rect::get_width>("get_width")
        .method<&Rect::get_height>("get_height")
        .method<&Rect::get_xMax>("get_xMax")
        .method<&Rect::get_yMax>("get_yMax")
        .method<&Rect::GetHashCode>("GetHashCode", V)
        .method<&Rect::Equals>("Equals", V)
        .method<&Rect::op_Equality>("op_Equality", S)
        .method<&Rect::op_Inequality>("op_Inequality", S);
}
} // namespace TorvoEngine
