#include <cmath>

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Bounds.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/MathLiterals.h"
#include "engine/scripting/api/math/MathRegistration.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/math/Matrix4x4.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/math/Random.h"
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

template <class T> rt::String* FormatBoxed(const char* format, std::initializer_list<T> values)
{
    auto* args = rt::NewArray<rt::Object*>(static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (const T& v : values)
        (*args)[i++] = rt::BoxValue<T>(v);
    return rt::StringFormat(rt::StringNew(format), args);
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
        rt::RaiseIndexOutOfRangeException(literals::kVector3Index);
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
        rt::RaiseIndexOutOfRangeException(literals::kVector3Index);
    }
}

bool Vector3::Equals(rt::Object* other) const
{
    const Vector3* v = UnboxExact<Vector3>(other);
    return v != nullptr && EqualsValue(*v);
}

rt::String* Vector3::ToString() const
{
    return FormatFloats(RT_STR(literals::kVector3Format), {x, y, z});
}

Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t)
{
    Vector3 result{};
    Call<Id::Vector3_INTERNAL_CALL_Slerp>(&a, &b, t, &result);
    return result;
}

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3* currentVelocity, float smoothTime)
{
    return SmoothDamp(current, target, currentVelocity, smoothTime, Mathf::Infinity, Time::get_deltaTime());
}

// --- Vector2, Vector4 --------------------------------------------------------------------------------

float Vector2::get_Item(int32_t index) const
{
    if (index == 0)
        return x;
    if (index == 1)
        return y;
    rt::RaiseIndexOutOfRangeException(literals::kVector2Index);
}

void Vector2::set_Item(int32_t index, float value)
{
    if (index == 0)
        x = value;
    else if (index == 1)
        y = value;
    else
        rt::RaiseIndexOutOfRangeException(literals::kVector2Index);
}

bool Vector2::Equals(rt::Object* other) const
{
    const Vector2* v = UnboxExact<Vector2>(other);
    return v != nullptr && EqualsValue(*v);
}

rt::String* Vector2::ToString() const
{
    return FormatFloats(RT_STR(literals::kVector2Format), {x, y});
}

float Vector4::get_Item(int32_t index) const
{
    switch (index)
    {
    case 0:
        return x;
    case 1:
        return y;
    case 2:
        return z;
    case 3:
        return w;
    default:
        rt::RaiseIndexOutOfRangeException(literals::kVector4Index);
    }
}

void Vector4::set_Item(int32_t index, float value)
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
    case 3:
        w = value;
        break;
    default:
        rt::RaiseIndexOutOfRangeException(literals::kVector4Index);
    }
}

bool Vector4::Equals(rt::Object* other) const
{
    const Vector4* v = UnboxExact<Vector4>(other);
    return v != nullptr && EqualsValue(*v);
}

rt::String* Vector4::ToString() const
{
    return FormatFloats(RT_STR(literals::kVector4Format), {x, y, z, w});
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

Quaternion Quaternion::FromToRotation(Vector3 fromDirection, Vector3 toDirection)
{
    Quaternion result{};
    Call<Id::Quaternion_INTERNAL_CALL_FromToRotation>(&fromDirection, &toDirection, &result);
    return result;
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 upwards)
{
    Quaternion result{};
    Call<Id::Quaternion_INTERNAL_CALL_LookRotation>(&forward, &upwards, &result);
    return result;
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t)
{
    Quaternion result{};
    Call<Id::Quaternion_INTERNAL_CALL_SlerpUnclamped>(&a, &b, t, &result);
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
    return FormatFloats(RT_STR(literals::kQuaternionFormat), {x, y, z, w});
}

// --- Matrix4x4 ---------------------------------------------------------------------------------------

float Matrix4x4::get_Item(int32_t index) const
{
    if (index < 0 || index > 15)
        rt::RaiseIndexOutOfRangeException(literals::kMatrixIndex);
    return Data()[index];
}

bool Matrix4x4::Equals(rt::Object* other) const
{
    const Matrix4x4* m = UnboxExact<Matrix4x4>(other);
    return m != nullptr && EqualsValue(*m);
}

rt::String* Matrix4x4::ToString() const
{
    return FormatFloats(RT_STR(literals::kMatrix4x4Format),
                        {e00, e01, e02, e03, e10, e11, e12, e13, e20, e21, e22, e23, e30, e31, e32, e33});
}

Matrix4x4 Matrix4x4::Inverse(Matrix4x4 m)
{
    Matrix4x4 result{};
    Call<Id::Matrix4x4_INTERNAL_CALL_Inverse>(&m, &result);
    return result;
}

Matrix4x4 Matrix4x4::TRS(Vector3 position, Quaternion rotation, Vector3 scale)
{
    Matrix4x4 result{};
    Call<Id::Matrix4x4_INTERNAL_CALL_TRS>(&position, &rotation, &scale, &result);
    return result;
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Matrix4x4 result{};
    Call<Id::Matrix4x4_INTERNAL_CALL_Ortho>(left, right, bottom, top, zNear, zFar, &result);
    return result;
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
    return FormatFloats(RT_STR(literals::kColorFormat), {r, g, b, a});
}

rt::String* Color32::ToString() const
{
    return FormatBoxed<uint8_t>(literals::kColor32Format, {r, g, b, a});
}

rt::String* Rect::ToString() const
{
    return FormatFloats(RT_STR(literals::kRectFormat), {x, y, width, height});
}

// --- Bounds, Ray ---------------------------------------------------------------------------------------

bool Bounds::Equals(rt::Object* other) const
{
    const Bounds* o = UnboxExact<Bounds>(other);
    return o != nullptr && EqualsValue(*o);
}

rt::String* Bounds::ToString() const
{
    return FormatBoxed<Vector3>(literals::kBoundsFormat, {m_Center, m_Extents});
}

rt::String* Ray::ToString() const
{
    return FormatBoxed<Vector3>(literals::kRayFormat, {m_Origin, m_Direction});
}

bool Rect::Equals(rt::Object* other) const
{
    const Rect* o = UnboxExact<Rect>(other);
    return o != nullptr && detail::FloatEquals(x, o->x) && detail::FloatEquals(y, o->y) &&
           detail::FloatEquals(width, o->width) && detail::FloatEquals(height, o->height);
}

// --- registration -----------------------------------------------------------------------------------

void RegisterMoreMathTypes(rt::Image* image);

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
        .method<&Vector3::Slerp>("Slerp", S)
        .method<&Vector3::MoveTowards>("MoveTowards", S)
        .method<static_cast<Vector3 (*)(Vector3, Vector3, Vector3*, float)>(&Vector3::SmoothDamp)>(
            "SmoothDamp", S)
        .method<static_cast<Vector3 (*)(Vector3, Vector3, Vector3*, float, float, float)>(
            &Vector3::SmoothDamp)>("SmoothDamp", S)
        .method<&Vector3::Project>("Project", S)
        .method<&Vector3::Angle>("Angle", S)
        .method<&Vector3::ClampMagnitude>("ClampMagnitude", S)
        .method<&Vector3::Min>("Min", S)
        .method<&Vector3::Max>("Max", S)
        .method<&Vector3::NormalizeInPlace>("Normalize")
        .method<&Vector3::op_Addition>("op_Addition", S)
        .method<&Vector3::op_Subtraction>("op_Subtraction", S)
        .method<&Vector3::op_UnaryNegation>("op_UnaryNegation", S)
        .method<static_cast<Vector3 (*)(Vector3, float)>(&Vector3::op_Multiply)>("op_Multiply", S)
        .method<static_cast<Vector3 (*)(float, Vector3)>(&Vector3::op_Multiply)>("op_Multiply", S)
        .method<&Vector3::op_Division>("op_Division", S)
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
        .method<&Quaternion::op_Inequality>("op_Inequality", S)
        .method<&Quaternion::FromToRotation>("FromToRotation", S)
        .method<&Quaternion::LookRotation>("LookRotation", S)
        .method<&Quaternion::SlerpUnclamped>("SlerpUnclamped", S)
        .method<&Quaternion::RotateTowards>("RotateTowards", S);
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
        .method<&Matrix4x4::MultiplyPoint3x4>("MultiplyPoint3x4")
        .method<&Matrix4x4::GetColumn>("GetColumn")
        .method<&Matrix4x4::GetHashCode>("GetHashCode", V)
        .method<&Matrix4x4::Equals>("Equals", V)
        .method<&Matrix4x4::ToString>("ToString", V)
        .method<&Matrix4x4::Inverse>("Inverse", S)
        .method<&Matrix4x4::get_inverse>("get_inverse")
        .method<&Matrix4x4::TRS>("TRS", S)
        .method<&Matrix4x4::Ortho>("Ortho", S)
        .method<static_cast<Matrix4x4 (*)(const Matrix4x4&, const Matrix4x4&)>(&Matrix4x4::Multiply)>(
            "op_Multiply", S)
        .method<static_cast<Vector4 (*)(const Matrix4x4&, Vector4)>(&Matrix4x4::Multiply)>("op_Multiply", S);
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
        .method<&Color::op_Equality>("op_Equality", S)
        .method<&Color::get_yellow>("get_yellow", S)
        .method<&Color::get_cyan>("get_cyan", S)
        .method<&Color::get_magenta>("get_magenta", S)
        .method<&Color::get_gray>("get_gray", S)
        .method<&Color::Lerp>("Lerp", S)
        .method<&Color::op_Multiply>("op_Multiply", S)
        .method<&Color::ToVector4>("op_Implicit", S)
        .method<&Color::ToColor32>("op_Implicit", S);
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
        .method<&Rect::op_Inequality>("op_Inequality", S)
        .method<&Rect::MinMaxRect>("MinMaxRect", S)
        .method<&Rect::set_x>("set_x")
        .method<&Rect::set_y>("set_y")
        .method<&Rect::set_width>("set_width")
        .method<&Rect::set_height>("set_height")
        .method<&Rect::get_position>("get_position")
        .method<&Rect::get_size>("get_size")
        .method<&Rect::get_center>("get_center")
        .method<&Rect::get_min>("get_min")
        .method<&Rect::get_max>("get_max")
        .method<&Rect::get_xMin>("get_xMin")
        .method<&Rect::get_yMin>("get_yMin")
        .method<&Rect::set_xMin>("set_xMin")
        .method<&Rect::set_yMin>("set_yMin")
        .method<&Rect::set_xMax>("set_xMax")
        .method<&Rect::set_yMax>("set_yMax")
        .method<static_cast<bool (Rect::*)(Vector2) const>(&Rect::Contains)>("Contains")
        .method<static_cast<bool (Rect::*)(Vector3) const>(&Rect::Contains)>("Contains")
        .method<&Rect::OrderMinMax>("OrderMinMax", MethodAttr::Private | MethodAttr::Static)
        .method<static_cast<bool (Rect::*)(Rect) const>(&Rect::Overlaps)>("Overlaps")
        .method<static_cast<bool (Rect::*)(Rect, bool) const>(&Rect::Overlaps)>("Overlaps")
        .method<&Rect::ToString>("ToString", V);
    RegisterMoreMathTypes(image);
}

// Vector2, Vector4, Color32, Bounds, Ray, Plane, Mathf and Random.
void RegisterMoreMathTypes(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    ClassBuilder<Vector2>(image, "TorvoEngine", "Vector2")
        .field("x", &Vector2::x)
        .field("y", &Vector2::y)
        .method<&Vector2::get_Item>("get_Item")
        .method<&Vector2::set_Item>("set_Item")
        .method<static_cast<Vector2 (*)(Vector2, Vector2)>(&Vector2::Scale)>("Scale", S)
        .method<static_cast<void (Vector2::*)(Vector2)>(&Vector2::Scale)>("Scale")
        .method<&Vector2::Normalize>("Normalize")
        .method<&Vector2::get_normalized>("get_normalized")
        .method<&Vector2::Dot>("Dot", S)
        .method<&Vector2::get_magnitude>("get_magnitude")
        .method<&Vector2::get_sqrMagnitude>("get_sqrMagnitude")
        .method<&Vector2::Distance>("Distance", S)
        .method<&Vector2::SqrMagnitude>("SqrMagnitude", S)
        .method<&Vector2::get_zero>("get_zero", S)
        .method<&Vector2::get_one>("get_one", S)
        .method<&Vector2::get_up>("get_up", S)
        .method<&Vector2::get_right>("get_right", S)
        .method<&Vector2::GetHashCode>("GetHashCode", V)
        .method<&Vector2::Equals>("Equals", V)
        .method<&Vector2::ToString>("ToString", V)
        .method<&Vector2::op_Addition>("op_Addition", S)
        .method<&Vector2::op_Subtraction>("op_Subtraction", S)
        .method<static_cast<Vector2 (*)(Vector2, float)>(&Vector2::op_Multiply)>("op_Multiply", S)
        .method<static_cast<Vector2 (*)(float, Vector2)>(&Vector2::op_Multiply)>("op_Multiply", S)
        .method<&Vector2::op_Division>("op_Division", S)
        .method<&Vector2::op_Equality>("op_Equality", S)
        .method<&Vector2::op_Inequality>("op_Inequality", S)
        .method<&Vector2::FromVector3>("op_Implicit", S)
        .method<&Vector2::ToVector3>("op_Implicit", S);
    ClassBuilder<Vector4>(image, "TorvoEngine", "Vector4")
        .field("x", &Vector4::x)
        .field("y", &Vector4::y)
        .field("z", &Vector4::z)
        .field("w", &Vector4::w)
        .method<&Vector4::get_Item>("get_Item")
        .method<&Vector4::set_Item>("set_Item")
        .method<&Vector4::Scale>("Scale", S)
        .method<&Vector4::Dot>("Dot", S)
        .method<&Vector4::SqrMagnitude>("SqrMagnitude", S)
        .method<&Vector4::get_sqrMagnitude>("get_sqrMagnitude")
        .method<&Vector4::get_zero>("get_zero", S)
        .method<&Vector4::get_one>("get_one", S)
        .method<&Vector4::GetHashCode>("GetHashCode", V)
        .method<&Vector4::Equals>("Equals", V)
        .method<&Vector4::ToString>("ToString", V)
        .method<&Vector4::op_Subtraction>("op_Subtraction", S)
        .method<&Vector4::op_Division>("op_Division", S)
        .method<&Vector4::op_Equality>("op_Equality", S)
        .method<&Vector4::FromVector3>("op_Implicit", S)
        .method<&Vector4::ToVector3>("op_Implicit", S);
    ClassBuilder<Color32>(image, "TorvoEngine", "Color32")
        .field("r", &Color32::r)
        .field("g", &Color32::g)
        .field("b", &Color32::b)
        .field("a", &Color32::a)
        .method<&Color32::ToString>("ToString", V)
        .method<&Color32::Lerp>("Lerp", S)
        .method<&Color32::ToColor>("op_Implicit", S);
    ClassBuilder<Bounds>(image, "TorvoEngine", "Bounds")
        .field("m_Center", &Bounds::m_Center, FieldAttr::Private)
        .field("m_Extents", &Bounds::m_Extents, FieldAttr::Private)
        .method<&Bounds::get_center>("get_center")
        .method<&Bounds::set_center>("set_center")
        .method<&Bounds::get_extents>("get_extents")
        .method<&Bounds::set_extents>("set_extents")
        .method<&Bounds::get_size>("get_size")
        .method<&Bounds::set_size>("set_size")
        .method<&Bounds::get_min>("get_min")
        .method<&Bounds::get_max>("get_max")
        .method<&Bounds::SetMinMax>("SetMinMax")
        .method<&Bounds::Encapsulate>("Encapsulate")
        .method<&Bounds::GetHashCode>("GetHashCode", V)
        .method<&Bounds::Equals>("Equals", V)
        .method<&Bounds::ToString>("ToString", V)
        .method<&Bounds::op_Equality>("op_Equality", S)
        .method<&Bounds::op_Inequality>("op_Inequality", S);
    ClassBuilder<Ray>(image, "TorvoEngine", "Ray")
        .field("m_Origin", &Ray::m_Origin, FieldAttr::Private)
        .field("m_Direction", &Ray::m_Direction, FieldAttr::Private)
        .method<&Ray::get_origin>("get_origin")
        .method<&Ray::get_direction>("get_direction")
        .method<&Ray::GetPoint>("GetPoint")
        .method<&Ray::ToString>("ToString", V);
    ClassBuilder<Plane>(image, "TorvoEngine", "Plane")
        .field("normal", &Plane::normal, FieldAttr::Private)
        .field("distance", &Plane::distance, FieldAttr::Private)
        .method<&Plane::get_normal>("get_normal")
        .method<&Plane::get_distance>("get_distance")
        .method<&Plane::Raycast>("Raycast");
    ClassBuilder<Mathf>(image, "TorvoEngine", "Mathf")
        .method<&Mathf::Sin>("Sin", S)
        .method<&Mathf::Cos>("Cos", S)
        .method<&Mathf::Tan>("Tan", S)
        .method<&Mathf::Acos>("Acos", S)
        .method<&Mathf::Atan2>("Atan2", S)
        .method<&Mathf::Pow>("Pow", S)
        .method<&Mathf::Exp>("Exp", S)
        .method<&Mathf::Log>("Log", S)
        .method<&Mathf::Sqrt>("Sqrt", S)
        .method<static_cast<float (*)(float)>(&Mathf::Abs)>("Abs", S)
        .method<static_cast<int32_t (*)(int32_t)>(&Mathf::Abs)>("Abs", S)
        .method<static_cast<float (*)(float, float)>(&Mathf::Min)>("Min", S)
        .method<static_cast<int32_t (*)(int32_t, int32_t)>(&Mathf::Min)>("Min", S)
        .method<static_cast<float (*)(float, float)>(&Mathf::Max)>("Max", S)
        .method<static_cast<int32_t (*)(int32_t, int32_t)>(&Mathf::Max)>("Max", S)
        .method<&Mathf::Ceil>("Ceil", S)
        .method<&Mathf::Floor>("Floor", S)
        .method<&Mathf::Round>("Round", S)
        .method<&Mathf::CeilToInt>("CeilToInt", S)
        .method<&Mathf::FloorToInt>("FloorToInt", S)
        .method<&Mathf::RoundToInt>("RoundToInt", S)
        .method<&Mathf::Sign>("Sign", S)
        .method<static_cast<float (*)(float, float, float)>(&Mathf::Clamp)>("Clamp", S)
        .method<static_cast<int32_t (*)(int32_t, int32_t, int32_t)>(&Mathf::Clamp)>("Clamp", S)
        .method<&Mathf::Clamp01>("Clamp01", S)
        .method<&Mathf::Lerp>("Lerp", S)
        .method<&Mathf::LerpAngle>("LerpAngle", S)
        .method<&Mathf::MoveTowards>("MoveTowards", S)
        .method<&Mathf::SmoothStep>("SmoothStep", S)
        .method<&Mathf::Approximately>("Approximately", S)
        .method<static_cast<float (*)(float, float, float*, float)>(&Mathf::SmoothDamp)>("SmoothDamp", S)
        .method<static_cast<float (*)(float, float, float*, float, float, float)>(&Mathf::SmoothDamp)>(
            "SmoothDamp", S)
        .method<&Mathf::Repeat>("Repeat", S)
        .method<&Mathf::PingPong>("PingPong", S)
        .method<&Mathf::InverseLerp>("InverseLerp", S)
        .method<&Mathf::ClosestPowerOfTwo>("ClosestPowerOfTwo", S)
        .method<&Mathf::NextPowerOfTwo>("NextPowerOfTwo", S)
        .method<&Mathf::PerlinNoise>("PerlinNoise", S);
    ClassBuilder<Random>(image, "TorvoEngine", "Random", TypeAttr::Public | TypeAttr::Sealed)
        .method<&Random::set_seed>("set_seed", S)
        .method<&Random::InitState>("InitState", S)
        .method<&Random::get_state>("get_state", S)
        .method<&Random::set_state>("set_state", S)
        .method<static_cast<float (*)(float, float)>(&Random::Range)>("Range", S)
        .method<static_cast<int32_t (*)(int32_t, int32_t)>(&Random::Range)>("Range", S)
        .method<&Random::RandomRangeInt>("RandomRangeInt", MethodAttr::Private | MethodAttr::Static)
        .method<&Random::get_value>("get_value", S)
        .method<&Random::get_pointInUnitCircle>("get_pointInUnitCircle", S);
    ClassBuilder<RandomState>(image, "TorvoEngine", "State", TypeAttr::NestedPublic | TypeAttr::Sealed)
        .nestedIn<Random>()
        .field("s0", &RandomState::x, FieldAttr::Private)
        .field("s1", &RandomState::y, FieldAttr::Private)
        .field("s2", &RandomState::z, FieldAttr::Private)
        .field("s3", &RandomState::w, FieldAttr::Private);
}
} // namespace TorvoEngine
