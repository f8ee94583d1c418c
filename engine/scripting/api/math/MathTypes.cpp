/*
 * Holds the out-of-line half of the script value types and publishes them to the script runtime.
 * The indexers, boxed equality and text forms work on the fields here, while the heavier rotation
 * and matrix maths goes to the engine through internal calls that write into a local result. Text
 * forms share two formatting helpers, and boxed comparisons share one exact-type unboxing helper.
 * Registration starts at RegisterMathTypes, which ends by calling RegisterMoreMathTypes, so one
 * call covers both halves. The strings and signatures given there are what scripts see, so they
 * have to stay in step with the C++ members.
 */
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
    // The position in the list decides the placeholder: {x, y, z} puts y into {1}. Each float is
    // boxed on its own because the formatter takes an array of objects, so a list shorter than the
    // format's highest placeholder would leave an index without a value.
    auto* args = rt::NewArray<rt::Object*>(static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (float v : values)
        (*args)[i++] = rt::BoxValue<float>(v);
    return rt::StringFormat(format, args);
}

// Like FormatFloats, but for any registered value type and starting from a plain C literal. The
// element type matters: the value is boxed as T, so a byte is formatted as a byte, and a Vector3
// is formatted as a whole through its own ToString.
template <class T> rt::String* FormatBoxed(const char* format, std::initializer_list<T> values)
{
    auto* args = rt::NewArray<rt::Object*>(static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (const T& v : values)
        (*args)[i++] = rt::BoxValue<T>(v);
    return rt::StringFormat(rt::StringNew(format), args);
}

// The common gate of the boxed Equals methods: it gives null unless the object is a box of exactly
// T, with no conversion tried. The pointer refers to the value inside the box, so it is meant for
// immediate use while the caller still holds the object.
template <class T> const T* UnboxExact(rt::Object* other)
{
    // The null test has to stay first, since the class of the object is read in the second half of
    // the condition.
    if (other == nullptr || rt::ObjectGetClass(other) != rt::ClassOf<T>())
        return nullptr;
    return static_cast<const T*>(rt::Unbox(other));
}
} // namespace

// --- Vector3 -----------------------------------------------------------------------------------------

float Vector3::get_Item(int32_t index) const
{
    // The default branch returns nothing, so the method depends on the raise never coming back.
    // Indices 0 to 2 are valid; both -1 and 3 end in the exception.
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

// An index outside 0 to 2 raises before any component is written, so a failed call leaves the
// vector as it was.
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

// A null or a box of another type, even a Vector4 with the same first three numbers, is simply
// unequal and raises nothing. EqualsValue sees a boxed Vector3 and nothing else.
bool Vector3::Equals(rt::Object* other) const
{
    const Vector3* v = UnboxExact<Vector3>(other);
    return v != nullptr && EqualsValue(*v);
}

// One decimal per component: (1.5, 0, -3) reads "(1.5, 0.0, -3.0)". Vectors that differ by less
// than that can print alike, so the text is no substitute for a comparison.
rt::String* Vector3::ToString() const
{
    return FormatFloats(RT_STR(literals::kVector3Format), {x, y, z});
}

// The pattern of the native wrappers in this file: structures travel by address, plain floats by
// value, and the answer is written into a zeroed local through the last pointer. The addresses are
// those of this function's own parameter copies, so the caller's vectors cannot be changed.
Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t)
{
    Vector3 result{};
    Call<Id::Vector3_INTERNAL_CALL_Slerp>(&a, &b, t, &result);
    return result;
}

// The short form puts no limit on the speed and takes the engine's current frame time as the step,
// so calling it twice in one frame advances the motion twice. The caller's velocity pointer is
// passed straight on, which lets the full overload carry the velocity from one call to the next.
Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3* currentVelocity, float smoothTime)
{
    return SmoothDamp(current, target, currentVelocity, smoothTime, Mathf::Infinity, Time::get_deltaTime());
}

// --- Vector2, Vector4 --------------------------------------------------------------------------------

float Vector2::get_Item(int32_t index) const
{
    // Same contract as the Vector3 indexer, with 0 and 1 as the valid indices; control reaches the
    // raise for every other value, negative ones included.
    if (index == 0)
        return x;
    if (index == 1)
        return y;
    rt::RaiseIndexOutOfRangeException(literals::kVector2Index);
}

// The raise sits in the last else, so a bad index changes neither component.
void Vector2::set_Item(int32_t index, float value)
{
    if (index == 0)
        x = value;
    else if (index == 1)
        y = value;
    else
        rt::RaiseIndexOutOfRangeException(literals::kVector2Index);
}

// The implicit conversions registered for Vector2 play no part here: a boxed Vector3 holding the
// same x and y is still unequal, because the box's class is compared first.
bool Vector2::Equals(rt::Object* other) const
{
    const Vector2* v = UnboxExact<Vector2>(other);
    return v != nullptr && EqualsValue(*v);
}

rt::String* Vector2::ToString() const
{
    return FormatFloats(RT_STR(literals::kVector2Format), {x, y});
}

// Index 3 selects w; from 4 upwards, and below 0, the exception takes the place of a result.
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

// Each case needs its break: without it a write to x would run on through the later components and
// end in the exception.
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

// A boxed Quaternion also has four floats, yet it is unequal here, since the test is on the class
// and not on the layout.
bool Vector4::Equals(rt::Object* other) const
{
    const Vector4* v = UnboxExact<Vector4>(other);
    return v != nullptr && EqualsValue(*v);
}

// The text does not tell the type: a Quaternion with the same four numbers prints identically.
rt::String* Vector4::ToString() const
{
    return FormatFloats(RT_STR(literals::kVector4Format), {x, y, z, w});
}

// --- Quaternion --------------------------------------------------------------------------------------

Quaternion Quaternion::AngleAxis(float angle, Vector3 axis)
{
    // The angle and axis go to the engine exactly as given; no unit conversion or normalisation
    // happens on this side.
    Quaternion result{};
    Call<Id::Quaternion_INTERNAL_CALL_AngleAxis>(angle, &axis, &result);
    return result;
}

// Solved by the engine rather than by flipping signs here, so the treatment of a rotation that is
// not of unit length is the engine's as well.
Quaternion Quaternion::Inverse(Quaternion rotation)
{
    Quaternion result{};
    Call<Id::Quaternion_INTERNAL_CALL_Inverse>(&rotation, &result);
    return result;
}

// Returns the engine's angles untouched, with no change to degrees at this point. It is registered
// as private, so a conversion belongs in the public members built on it.
Vector3 Quaternion::Internal_ToEulerRad(Quaternion rotation)
{
    Vector3 result{};
    Call<Id::Quaternion_INTERNAL_CALL_Internal_ToEulerRad>(&rotation, &result);
    return result;
}

// The counterpart of Internal_ToEulerRad, and equally raw: the angles must already be in the unit
// the engine expects, because kDeg2Rad is not applied here.
Quaternion Quaternion::Internal_FromEulerRad(Vector3 euler)
{
    Quaternion result{};
    Call<Id::Quaternion_INTERNAL_CALL_Internal_FromEulerRad>(&euler, &result);
    return result;
}

// The order of the two addresses sets the direction of the turn; swapping them would ask for the
// opposite rotation.
Quaternion Quaternion::FromToRotation(Vector3 fromDirection, Vector3 toDirection)
{
    Quaternion result{};
    Call<Id::Quaternion_INTERNAL_CALL_FromToRotation>(&fromDirection, &toDirection, &result);
    return result;
}

// Forward comes first and the up hint second. Neither is normalised or tested here, so what a
// zero-length or parallel pair yields is decided by the engine.
Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 upwards)
{
    Quaternion result{};
    Call<Id::Quaternion_INTERNAL_CALL_LookRotation>(&forward, &upwards, &result);
    return result;
}

// The fraction is handed over as it is: 1.5 reaches the engine as 1.5, and a caller that wants to
// stay between a and b has to clamp it first.
Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t)
{
    Quaternion result{};
    Call<Id::Quaternion_INTERNAL_CALL_SlerpUnclamped>(&a, &b, t, &result);
    return result;
}

float Quaternion::Angle(Quaternion a, Quaternion b)
{
    // The sign is dropped because q and -q describe the same rotation; without this, such a pair
    // would come out 360 degrees apart instead of 0. It also keeps the result within 0 to 180
    // degrees.
    const float d = std::fabs(Dot(a, b));
    // The smaller of |d| and 1, NaN treated as missing.
    const float m = std::fmin(d, 1.0f);
    // For unit quaternions the dot is the cosine of half the angle between them, hence the factor
    // 2. A quarter turn against the identity has a dot of about 0.7071, whose arc cosine 0.7854
    // gives 90 degrees. The cap at 1 matters because rounding can lift the dot of equal rotations
    // just above 1, where acos returns NaN; a NaN dot also becomes 1 and so yields 0.
    return std::acos(m) * 2.0f * kRad2Deg;
}

// Compares boxed values by their components through EqualsValue; the angle between the two
// rotations is not considered.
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
    // The bounds are checked by hand because the element is then read straight from the matrix's
    // storage, where nothing else would stop an index of 16.
    if (index < 0 || index > 15)
        rt::RaiseIndexOutOfRangeException(literals::kMatrixIndex);
    return Data()[index];
}

bool Matrix4x4::Equals(rt::Object* other) const
{
    const Matrix4x4* m = UnboxExact<Matrix4x4>(other);
    return m != nullptr && EqualsValue(*m);
}

// The elements are listed row by row, whereas the registration below lists them column by column.
// The format closes every row with a line break, the last one included, so text appended
// afterwards starts on a new line.
rt::String* Matrix4x4::ToString() const
{
    return FormatFloats(RT_STR(literals::kMatrix4x4Format),
                        {e00, e01, e02, e03, e10, e11, e12, e13, e20, e21, e22, e23, e30, e31, e32, e33});
}

// No determinant is tested on this side; for a matrix that cannot be inverted the caller gets
// whatever the engine leaves in the result, which starts as all zeros.
Matrix4x4 Matrix4x4::Inverse(Matrix4x4 m)
{
    Matrix4x4 result{};
    Call<Id::Matrix4x4_INTERNAL_CALL_Inverse>(&m, &result);
    return result;
}

// The engine receives three addresses of different structures, so their order (position, rotation,
// scale) is part of the call's contract.
Matrix4x4 Matrix4x4::TRS(Vector3 position, Quaternion rotation, Vector3 scale)
{
    Matrix4x4 result{};
    Call<Id::Matrix4x4_INTERNAL_CALL_TRS>(&position, &rotation, &scale, &result);
    return result;
}

// Six floats by value come before the result's address. They share one type, so exchanging two of
// them, such as bottom and top, would compile silently and give another projection.
Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Matrix4x4 result{};
    Call<Id::Matrix4x4_INTERNAL_CALL_Ortho>(left, right, bottom, top, zNear, zFar, &result);
    return result;
}

// --- Color, Rect -------------------------------------------------------------------------------------

bool Color::Equals(rt::Object* other) const
{
    // Stricter than op_Equality: 0.5 and 0.500001 differ here, while the operator accepts them
    // because the squared difference, about 1e-12, is below its tolerance. NaN goes the other way:
    // two NaN channels match here but never under the operator.
    const Color* c = UnboxExact<Color>(other);
    return c != nullptr && detail::FloatEquals(r, c->r) && detail::FloatEquals(g, c->g) &&
           detail::FloatEquals(b, c->b) && detail::FloatEquals(a, c->a);
}

rt::String* Color::ToString() const
{
    // Channels are printed as stored, to three decimals and without clamping, so an overbright red
    // of 2 shows as 2.000.
    return FormatFloats(RT_STR(literals::kColorFormat), {r, g, b, a});
}

rt::String* Color32::ToString() const
{
    // Boxing as uint8_t keeps the channels whole numbers: an opaque orange prints as "RGBA(255,
    // 128, 0, 255)", unlike the fractions of Color.
    return FormatBoxed<uint8_t>(literals::kColor32Format, {r, g, b, a});
}

rt::String* Rect::ToString() const
{
    // The last two values are the size and not the far corner: a rectangle from (1, 2) to (4, 6)
    // prints width 3.00 and height 4.00.
    return FormatFloats(RT_STR(literals::kRectFormat), {x, y, width, height});
}

// --- Bounds, Ray ---------------------------------------------------------------------------------------

bool Bounds::Equals(rt::Object* other) const
{
    // Goes through the vectors' EqualsValue, whereas op_Equality on Bounds uses the vectors' own
    // equality operator, so the two tests need not agree for nearly equal boxes.
    const Bounds* o = UnboxExact<Bounds>(other);
    return o != nullptr && EqualsValue(*o);
}

rt::String* Bounds::ToString() const
{
    // The half sizes are printed: a box made with size (2, 2, 2) shows "Extents: (1.0, 1.0, 1.0)".
    // Each vector is boxed whole, so its one-decimal text fills a single placeholder.
    return FormatBoxed<Vector3>(literals::kBoundsFormat, {m_Center, m_Extents});
}

rt::String* Ray::ToString() const
{
    // The direction is the stored one, so a ray made with (0, 0, 5) prints "Dir: (0.0, 0.0, 1.0)".
    return FormatBoxed<Vector3>(literals::kRayFormat, {m_Origin, m_Direction});
}

// Differs from op_Equality for NaN alone: a rectangle with a NaN field equals a boxed copy of
// itself here, but not under the operator, which uses plain float comparison.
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
    // S marks the static members and V the three overrides of the base object: GetHashCode, Equals
    // and ToString. V is what lets a call made on a boxed value, such as the formatter's on a
    // Vector3, arrive at the type's own method.
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    // Overloaded members need the cast in their entry, because the bare name does not say which
    // function is meant. Entries that spell out a string publish a member under another name:
    // NormalizeInPlace becomes the instance method Normalize beside the static one.
    ClassBuilder<Vector3>(image, "TorvoEngine", "Vector3")
        .TORVO_RT_FIELD(Vector3, x)
        .TORVO_RT_FIELD(Vector3, y)
        .TORVO_RT_FIELD(Vector3, z)
        .TORVO_RT_METHOD(Vector3, get_Item)
        .TORVO_RT_METHOD(Vector3, set_Item)
        .TORVO_RT_METHOD(Vector3, Dot, S)
        .TORVO_RT_METHOD(Vector3, Cross, S)
        .TORVO_RT_METHOD(Vector3, Magnitude, S)
        .TORVO_RT_METHOD(Vector3, SqrMagnitude, S)
        .TORVO_RT_METHOD(Vector3, get_magnitude)
        .TORVO_RT_METHOD(Vector3, get_sqrMagnitude)
        .TORVO_RT_OVERLOAD(Vector3, Normalize, (Vector3 (*)(Vector3)), S)
        .TORVO_RT_METHOD(Vector3, get_normalized)
        .TORVO_RT_METHOD(Vector3, Lerp, S)
        .TORVO_RT_METHOD(Vector3, Distance, S)
        .TORVO_RT_METHOD(Vector3, Slerp, S)
        .TORVO_RT_METHOD(Vector3, MoveTowards, S)
        .TORVO_RT_OVERLOAD(Vector3, SmoothDamp, (Vector3 (*)(Vector3, Vector3, Vector3*, float)), S)
        .TORVO_RT_OVERLOAD(Vector3, SmoothDamp,
            (Vector3 (*)(Vector3, Vector3, Vector3*, float, float, float)), S)
        .TORVO_RT_METHOD(Vector3, Project, S)
        .TORVO_RT_METHOD(Vector3, Angle, S)
        .TORVO_RT_METHOD(Vector3, ClampMagnitude, S)
        .TORVO_RT_METHOD(Vector3, Min, S)
        .TORVO_RT_METHOD(Vector3, Max, S)
        .method<&Vector3::NormalizeInPlace>("Normalize")
        .TORVO_RT_METHOD(Vector3, op_Addition, S)
        .TORVO_RT_METHOD(Vector3, op_Subtraction, S)
        .TORVO_RT_METHOD(Vector3, op_UnaryNegation, S)
        .TORVO_RT_OVERLOAD(Vector3, op_Multiply, (Vector3 (*)(Vector3, float)), S)
        .TORVO_RT_OVERLOAD(Vector3, op_Multiply, (Vector3 (*)(float, Vector3)), S)
        .TORVO_RT_METHOD(Vector3, op_Division, S)
        .TORVO_RT_METHOD(Vector3, get_zero, S)
        .TORVO_RT_METHOD(Vector3, get_one, S)
        .TORVO_RT_METHOD(Vector3, get_forward, S)
        .TORVO_RT_METHOD(Vector3, get_back, S)
        .TORVO_RT_METHOD(Vector3, get_up, S)
        .TORVO_RT_METHOD(Vector3, get_down, S)
        .TORVO_RT_METHOD(Vector3, get_left, S)
        .TORVO_RT_METHOD(Vector3, get_right, S)
        .TORVO_RT_METHOD(Vector3, GetHashCode, V)
        .TORVO_RT_METHOD(Vector3, Equals, V)
        .TORVO_RT_METHOD(Vector3, ToString, V)
        .TORVO_RT_METHOD(Vector3, op_Equality, S)
        .TORVO_RT_METHOD(Vector3, op_Inequality, S);
    // Both products share the script name op_Multiply and are told apart by their second
    // parameter: a Quaternion combines two rotations, a Vector3 is rotated. The Internal_ members
    // are published as private.
    ClassBuilder<Quaternion>(image, "TorvoEngine", "Quaternion")
        .TORVO_RT_FIELD(Quaternion, x)
        .TORVO_RT_FIELD(Quaternion, y)
        .TORVO_RT_FIELD(Quaternion, z)
        .TORVO_RT_FIELD(Quaternion, w)
        .TORVO_RT_METHOD(Quaternion, get_identity, S)
        .TORVO_RT_METHOD(Quaternion, Dot, S)
        .TORVO_RT_METHOD(Quaternion, AngleAxis, S)
        .TORVO_RT_METHOD(Quaternion, Inverse, S)
        .TORVO_RT_METHOD(Quaternion, Angle, S)
        .TORVO_RT_METHOD(Quaternion, get_eulerAngles)
        .TORVO_RT_OVERLOAD(Quaternion, Euler, (Quaternion (*)(Vector3)), S)
        .TORVO_RT_OVERLOAD(Quaternion, Euler, (Quaternion (*)(float, float, float)), S)
        .TORVO_RT_METHOD(Quaternion, Internal_ToEulerRad,
                                                  MethodAttr::Private | MethodAttr::Static)
        .TORVO_RT_METHOD(Quaternion, Internal_FromEulerRad,
                                                    MethodAttr::Private | MethodAttr::Static)
        .TORVO_RT_METHOD(Quaternion, Internal_MakePositive,
                                                    MethodAttr::Private | MethodAttr::Static)
        .TORVO_RT_METHOD(Quaternion, GetHashCode, V)
        .TORVO_RT_METHOD(Quaternion, Equals, V)
        .TORVO_RT_METHOD(Quaternion, ToString, V)
        .method<static_cast<Quaternion (*)(Quaternion, Quaternion)>(&Quaternion::Multiply)>("op_Multiply", S)
        .method<static_cast<Vector3 (*)(Quaternion, Vector3)>(&Quaternion::Multiply)>("op_Multiply", S)
        .TORVO_RT_METHOD(Quaternion, op_Inequality, S)
        .TORVO_RT_METHOD(Quaternion, FromToRotation, S)
        .TORVO_RT_METHOD(Quaternion, LookRotation, S)
        .TORVO_RT_METHOD(Quaternion, SlerpUnclamped, S)
        .TORVO_RT_METHOD(Quaternion, RotateTowards, S);
    // A named builder, unlike the temporaries around it, because the sixteen fields are added in a
    // loop before the methods are chained on.
    ClassBuilder<Matrix4x4> matrix(image, "TorvoEngine", "Matrix4x4");
    // Names run down each column, row digit first. This list and kElements are matched by index
    // alone, so a change of order has to be made in both; otherwise a script field would silently
    // refer to the wrong element.
    static constexpr const char* kElementNames[16] = {"m00", "m10", "m20", "m30", "m01", "m11", "m21", "m31",
                                                      "m02", "m12", "m22", "m32", "m03", "m13", "m23", "m33"};
    float Matrix4x4::*const kElements[16] = {
        &Matrix4x4::e00, &Matrix4x4::e10, &Matrix4x4::e20, &Matrix4x4::e30, &Matrix4x4::e01, &Matrix4x4::e11,
        &Matrix4x4::e21, &Matrix4x4::e31, &Matrix4x4::e02, &Matrix4x4::e12, &Matrix4x4::e22, &Matrix4x4::e32,
        &Matrix4x4::e03, &Matrix4x4::e13, &Matrix4x4::e23, &Matrix4x4::e33};
    // At i = 4, for example, the script field m01 is tied to e01, the first element of the second
    // column.
    for (int i = 0; i < 16; ++i)
        matrix.field(kElementNames[i], kElements[i]);
    // The two get_Item entries differ in their parameters, a single flat index or a pair of
    // indices. The product is likewise registered for a matrix and for a Vector4 as right operand.
    matrix.TORVO_RT_OVERLOAD(Matrix4x4, get_Item, (float (Matrix4x4::*)(int32_t) const))
        .TORVO_RT_OVERLOAD(Matrix4x4, get_Item, (float (Matrix4x4::*)(int32_t, int32_t) const))
        .TORVO_RT_METHOD(Matrix4x4, get_identity, S)
        .TORVO_RT_METHOD(Matrix4x4, MultiplyPoint3x4)
        .TORVO_RT_METHOD(Matrix4x4, GetColumn)
        .TORVO_RT_METHOD(Matrix4x4, GetHashCode, V)
        .TORVO_RT_METHOD(Matrix4x4, Equals, V)
        .TORVO_RT_METHOD(Matrix4x4, ToString, V)
        .TORVO_RT_METHOD(Matrix4x4, Inverse, S)
        .TORVO_RT_METHOD(Matrix4x4, get_inverse)
        .TORVO_RT_METHOD(Matrix4x4, TRS, S)
        .TORVO_RT_METHOD(Matrix4x4, Ortho, S)
        .method<static_cast<Matrix4x4 (*)(const Matrix4x4&, const Matrix4x4&)>(&Matrix4x4::Multiply)>(
            "op_Multiply", S)
        .method<static_cast<Vector4 (*)(const Matrix4x4&, Vector4)>(&Matrix4x4::Multiply)>("op_Multiply", S);
    // Ends the definition of the class explicitly; further matrix members have to be added above
    // this call.
    matrix.Commit();
    // The two op_Implicit entries both take a Color and differ only in what they return, Vector4
    // or Color32, so a lookup by name and parameters alone cannot tell them apart.
    ClassBuilder<Color>(image, "TorvoEngine", "Color")
        .TORVO_RT_FIELD(Color, r)
        .TORVO_RT_FIELD(Color, g)
        .TORVO_RT_FIELD(Color, b)
        .TORVO_RT_FIELD(Color, a)
        .TORVO_RT_METHOD(Color, get_white, S)
        .TORVO_RT_METHOD(Color, get_black, S)
        .TORVO_RT_METHOD(Color, get_red, S)
        .TORVO_RT_METHOD(Color, get_green, S)
        .TORVO_RT_METHOD(Color, get_blue, S)
        .TORVO_RT_METHOD(Color, get_clear, S)
        .TORVO_RT_METHOD(Color, GetHashCode, V)
        .TORVO_RT_METHOD(Color, Equals, V)
        .TORVO_RT_METHOD(Color, ToString, V)
        .TORVO_RT_METHOD(Color, op_Equality, S)
        .TORVO_RT_METHOD(Color, get_yellow, S)
        .TORVO_RT_METHOD(Color, get_cyan, S)
        .TORVO_RT_METHOD(Color, get_magenta, S)
        .TORVO_RT_METHOD(Color, get_gray, S)
        .TORVO_RT_METHOD(Color, Lerp, S)
        .TORVO_RT_METHOD(Color, op_Multiply, S)
        .method<&Color::ToVector4>("op_Implicit", S)
        .method<&Color::ToColor32>("op_Implicit", S);
    // OrderMinMax is private to scripts and serves the Overlaps overload with the allowInverse
    // flag. It turns a negative size round: x = 10 with width -4 becomes x = 6 with width 4,
    // covering the same span.
    ClassBuilder<Rect>(image, "TorvoEngine", "Rect")
        .TORVO_RT_FIELD(Rect, x)
        .TORVO_RT_FIELD(Rect, y)
        .TORVO_RT_FIELD(Rect, width)
        .TORVO_RT_FIELD(Rect, height)
        .TORVO_RT_METHOD(Rect, get_x)
        .TORVO_RT_METHOD(Rect, get_y)
        .TORVO_RT_METHOD(Rect, get_width)
        .TORVO_RT_METHOD(Rect, get_height)
        .TORVO_RT_METHOD(Rect, get_xMax)
        .TORVO_RT_METHOD(Rect, get_yMax)
        .TORVO_RT_METHOD(Rect, GetHashCode, V)
        .TORVO_RT_METHOD(Rect, Equals, V)
        .TORVO_RT_METHOD(Rect, op_Equality, S)
        .TORVO_RT_METHOD(Rect, op_Inequality, S)
        .TORVO_RT_METHOD(Rect, MinMaxRect, S)
        .TORVO_RT_METHOD(Rect, set_x)
        .TORVO_RT_METHOD(Rect, set_y)
        .TORVO_RT_METHOD(Rect, set_width)
        .TORVO_RT_METHOD(Rect, set_height)
        .TORVO_RT_METHOD(Rect, get_position)
        .TORVO_RT_METHOD(Rect, get_size)
        .TORVO_RT_METHOD(Rect, get_center)
        .TORVO_RT_METHOD(Rect, get_min)
        .TORVO_RT_METHOD(Rect, get_max)
        .TORVO_RT_METHOD(Rect, get_xMin)
        .TORVO_RT_METHOD(Rect, get_yMin)
        .TORVO_RT_METHOD(Rect, set_xMin)
        .TORVO_RT_METHOD(Rect, set_yMin)
        .TORVO_RT_METHOD(Rect, set_xMax)
        .TORVO_RT_METHOD(Rect, set_yMax)
        .TORVO_RT_OVERLOAD(Rect, Contains, (bool (Rect::*)(Vector2) const))
        .TORVO_RT_OVERLOAD(Rect, Contains, (bool (Rect::*)(Vector3) const))
        .TORVO_RT_METHOD(Rect, OrderMinMax, MethodAttr::Private | MethodAttr::Static)
        .TORVO_RT_OVERLOAD(Rect, Overlaps, (bool (Rect::*)(Rect) const))
        .TORVO_RT_OVERLOAD(Rect, Overlaps, (bool (Rect::*)(Rect, bool) const))
        .TORVO_RT_METHOD(Rect, ToString, V);
    // Chained here so that callers need just the one function the header declares. Calling the
    // second half separately as well would register its classes twice.
    RegisterMoreMathTypes(image);
}

// Vector2, Vector4, Color32, Bounds, Ray, Plane, Mathf and Random.
void RegisterMoreMathTypes(rt::Image* image)
{
    using namespace rt;
    // The same flag sets as in RegisterMathTypes, repeated because those constants are local to
    // that function.
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    // Scale appears twice: the static form returns a new vector, the instance form returns nothing
    // and works on the vector itself. The casts pick between them.
    ClassBuilder<Vector2>(image, "TorvoEngine", "Vector2")
        .TORVO_RT_FIELD(Vector2, x)
        .TORVO_RT_FIELD(Vector2, y)
        .TORVO_RT_METHOD(Vector2, get_Item)
        .TORVO_RT_METHOD(Vector2, set_Item)
        .TORVO_RT_OVERLOAD(Vector2, Scale, (Vector2 (*)(Vector2, Vector2)), S)
        .TORVO_RT_OVERLOAD(Vector2, Scale, (void (Vector2::*)(Vector2)))
        .TORVO_RT_METHOD(Vector2, Normalize)
        .TORVO_RT_METHOD(Vector2, get_normalized)
        .TORVO_RT_METHOD(Vector2, Dot, S)
        .TORVO_RT_METHOD(Vector2, get_magnitude)
        .TORVO_RT_METHOD(Vector2, get_sqrMagnitude)
        .TORVO_RT_METHOD(Vector2, Distance, S)
        .TORVO_RT_METHOD(Vector2, SqrMagnitude, S)
        .TORVO_RT_METHOD(Vector2, get_zero, S)
        .TORVO_RT_METHOD(Vector2, get_one, S)
        .TORVO_RT_METHOD(Vector2, get_up, S)
        .TORVO_RT_METHOD(Vector2, get_right, S)
        .TORVO_RT_METHOD(Vector2, GetHashCode, V)
        .TORVO_RT_METHOD(Vector2, Equals, V)
        .TORVO_RT_METHOD(Vector2, ToString, V)
        .TORVO_RT_METHOD(Vector2, op_Addition, S)
        .TORVO_RT_METHOD(Vector2, op_Subtraction, S)
        .TORVO_RT_OVERLOAD(Vector2, op_Multiply, (Vector2 (*)(Vector2, float)), S)
        .TORVO_RT_OVERLOAD(Vector2, op_Multiply, (Vector2 (*)(float, Vector2)), S)
        .TORVO_RT_METHOD(Vector2, op_Division, S)
        .TORVO_RT_METHOD(Vector2, op_Equality, S)
        .TORVO_RT_METHOD(Vector2, op_Inequality, S)
        .method<&Vector2::FromVector3>("op_Implicit", S)
        .method<&Vector2::ToVector3>("op_Implicit", S);
    // Unlike Vector2, Scale has the static form alone here, so no cast is needed to name it.
    ClassBuilder<Vector4>(image, "TorvoEngine", "Vector4")
        .TORVO_RT_FIELD(Vector4, x)
        .TORVO_RT_FIELD(Vector4, y)
        .TORVO_RT_FIELD(Vector4, z)
        .TORVO_RT_FIELD(Vector4, w)
        .TORVO_RT_METHOD(Vector4, get_Item)
        .TORVO_RT_METHOD(Vector4, set_Item)
        .TORVO_RT_METHOD(Vector4, Scale, S)
        .TORVO_RT_METHOD(Vector4, Dot, S)
        .TORVO_RT_METHOD(Vector4, SqrMagnitude, S)
        .TORVO_RT_METHOD(Vector4, get_sqrMagnitude)
        .TORVO_RT_METHOD(Vector4, get_zero, S)
        .TORVO_RT_METHOD(Vector4, get_one, S)
        .TORVO_RT_METHOD(Vector4, GetHashCode, V)
        .TORVO_RT_METHOD(Vector4, Equals, V)
        .TORVO_RT_METHOD(Vector4, ToString, V)
        .TORVO_RT_METHOD(Vector4, op_Subtraction, S)
        .TORVO_RT_METHOD(Vector4, op_Division, S)
        .TORVO_RT_METHOD(Vector4, op_Equality, S)
        .method<&Vector4::FromVector3>("op_Implicit", S)
        .method<&Vector4::ToVector3>("op_Implicit", S);
    // Publishes the conversion to Color; the opposite one is registered with Color, since each
    // type lists the conversions it implements.
    ClassBuilder<Color32>(image, "TorvoEngine", "Color32")
        .TORVO_RT_FIELD(Color32, r)
        .TORVO_RT_FIELD(Color32, g)
        .TORVO_RT_FIELD(Color32, b)
        .TORVO_RT_FIELD(Color32, a)
        .TORVO_RT_METHOD(Color32, ToString, V)
        .TORVO_RT_METHOD(Color32, Lerp, S)
        .method<&Color32::ToColor>("op_Implicit", S);
    // The fields are private to scripts, which work through the accessors. Encapsulate shows how
    // they combine: a box centred on the origin with extents of 1, grown to take in (3, 0, 0),
    // ends with centre (1, 0, 0) and extents (2, 1, 1).
    ClassBuilder<Bounds>(image, "TorvoEngine", "Bounds")
        .TORVO_RT_FIELD(Bounds, m_Center, FieldAttr::Private)
        .TORVO_RT_FIELD(Bounds, m_Extents, FieldAttr::Private)
        .TORVO_RT_METHOD(Bounds, get_center)
        .TORVO_RT_METHOD(Bounds, set_center)
        .TORVO_RT_METHOD(Bounds, get_extents)
        .TORVO_RT_METHOD(Bounds, set_extents)
        .TORVO_RT_METHOD(Bounds, get_size)
        .TORVO_RT_METHOD(Bounds, set_size)
        .TORVO_RT_METHOD(Bounds, get_min)
        .TORVO_RT_METHOD(Bounds, get_max)
        .TORVO_RT_METHOD(Bounds, SetMinMax)
        .TORVO_RT_METHOD(Bounds, Encapsulate)
        .TORVO_RT_METHOD(Bounds, GetHashCode, V)
        .TORVO_RT_METHOD(Bounds, Equals, V)
        .TORVO_RT_METHOD(Bounds, ToString, V)
        .TORVO_RT_METHOD(Bounds, op_Equality, S)
        .TORVO_RT_METHOD(Bounds, op_Inequality, S);
    ClassBuilder<Ray>(image, "TorvoEngine", "Ray")
        .TORVO_RT_FIELD(Ray, m_Origin, FieldAttr::Private)
        .TORVO_RT_FIELD(Ray, m_Direction, FieldAttr::Private)
        .TORVO_RT_METHOD(Ray, get_origin)
        .TORVO_RT_METHOD(Ray, get_direction)
        .TORVO_RT_METHOD(Ray, GetPoint)
        .TORVO_RT_METHOD(Ray, ToString, V);
    // Raycast reports through its pointer as well as its result. With the plane y = 0 facing up, a
    // ray from (0, 5, 0) pointing down gives true and 5; pointing up it gives false and -5, so the
    // distance means a hit only when the result is true.
    ClassBuilder<Plane>(image, "TorvoEngine", "Plane")
        .TORVO_RT_FIELD(Plane, normal, FieldAttr::Private)
        .TORVO_RT_FIELD(Plane, distance, FieldAttr::Private)
        .TORVO_RT_METHOD(Plane, get_normal)
        .TORVO_RT_METHOD(Plane, get_distance)
        .TORVO_RT_METHOD(Plane, Raycast);
    // Static functions alone, with no fields. The float and integer versions of Abs, Min, Max and
    // Clamp are separate entries under one name, so the argument types decide which one a script
    // gets.
    ClassBuilder<Mathf>(image, "TorvoEngine", "Mathf")
        .TORVO_RT_METHOD(Mathf, Sin, S)
        .TORVO_RT_METHOD(Mathf, Cos, S)
        .TORVO_RT_METHOD(Mathf, Tan, S)
        .TORVO_RT_METHOD(Mathf, Acos, S)
        .TORVO_RT_METHOD(Mathf, Atan2, S)
        .TORVO_RT_METHOD(Mathf, Pow, S)
        .TORVO_RT_METHOD(Mathf, Exp, S)
        .TORVO_RT_METHOD(Mathf, Log, S)
        .TORVO_RT_METHOD(Mathf, Sqrt, S)
        .TORVO_RT_OVERLOAD(Mathf, Abs, (float (*)(float)), S)
        .TORVO_RT_OVERLOAD(Mathf, Abs, (int32_t (*)(int32_t)), S)
        .TORVO_RT_OVERLOAD(Mathf, Min, (float (*)(float, float)), S)
        .TORVO_RT_OVERLOAD(Mathf, Min, (int32_t (*)(int32_t, int32_t)), S)
        .TORVO_RT_OVERLOAD(Mathf, Max, (float (*)(float, float)), S)
        .TORVO_RT_OVERLOAD(Mathf, Max, (int32_t (*)(int32_t, int32_t)), S)
        .TORVO_RT_METHOD(Mathf, Ceil, S)
        .TORVO_RT_METHOD(Mathf, Floor, S)
        .TORVO_RT_METHOD(Mathf, Round, S)
        .TORVO_RT_METHOD(Mathf, CeilToInt, S)
        .TORVO_RT_METHOD(Mathf, FloorToInt, S)
        .TORVO_RT_METHOD(Mathf, RoundToInt, S)
        .TORVO_RT_METHOD(Mathf, Sign, S)
        .TORVO_RT_OVERLOAD(Mathf, Clamp, (float (*)(float, float, float)), S)
        .TORVO_RT_OVERLOAD(Mathf, Clamp, (int32_t (*)(int32_t, int32_t, int32_t)), S)
        .TORVO_RT_METHOD(Mathf, Clamp01, S)
        .TORVO_RT_METHOD(Mathf, Lerp, S)
        .TORVO_RT_METHOD(Mathf, LerpAngle, S)
        .TORVO_RT_METHOD(Mathf, MoveTowards, S)
        .TORVO_RT_METHOD(Mathf, SmoothStep, S)
        .TORVO_RT_METHOD(Mathf, Approximately, S)
        .TORVO_RT_OVERLOAD(Mathf, SmoothDamp, (float (*)(float, float, float*, float)), S)
        .TORVO_RT_OVERLOAD(Mathf, SmoothDamp, (float (*)(float, float, float*, float, float, float)), S)
        .TORVO_RT_METHOD(Mathf, Repeat, S)
        .TORVO_RT_METHOD(Mathf, PingPong, S)
        .TORVO_RT_METHOD(Mathf, InverseLerp, S)
        .TORVO_RT_METHOD(Mathf, ClosestPowerOfTwo, S)
        .TORVO_RT_METHOD(Mathf, NextPowerOfTwo, S)
        .TORVO_RT_METHOD(Mathf, PerlinNoise, S);
    // Both Range overloads are public, while RandomRangeInt is kept private to the class.
    ClassBuilder<Random>(image, "TorvoEngine", "Random", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(Random, set_seed, S)
        .TORVO_RT_METHOD(Random, InitState, S)
        .TORVO_RT_METHOD(Random, get_state, S)
        .TORVO_RT_METHOD(Random, set_state, S)
        .TORVO_RT_OVERLOAD(Random, Range, (float (*)(float, float)), S)
        .TORVO_RT_OVERLOAD(Random, Range, (int32_t (*)(int32_t, int32_t)), S)
        .TORVO_RT_METHOD(Random, RandomRangeInt, MethodAttr::Private | MethodAttr::Static)
        .TORVO_RT_METHOD(Random, get_value, S)
        .TORVO_RT_METHOD(Random, get_pointInUnitCircle, S);
    // Scripts see this type as State inside Random, not as RandomState. The field names are given
    // as strings because they differ from the C++ members: x to w are published as s0 to s3, and
    // as private, so scripts can hold a state without reading its parts.
    ClassBuilder<RandomState>(image, "TorvoEngine", "State", TypeAttr::NestedPublic | TypeAttr::Sealed)
        .nestedIn<Random>()
        .field("s0", &RandomState::x, FieldAttr::Private)
        .field("s1", &RandomState::y, FieldAttr::Private)
        .field("s2", &RandomState::z, FieldAttr::Private)
        .field("s3", &RandomState::w, FieldAttr::Private);
}
} // namespace TorvoEngine
