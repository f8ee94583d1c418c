// Native bodies of the value types' constructions (on the engine's math library), of Mathf's powers
// of two and of TorvoEngine.Random (the process-wide xorshift state of the script API). Values cross
// by address with the same layout on both sides.
#include <cmath>
#include <cstring>

#include "engine/core/math/Matrix3x3.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/TagManager.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/player/bindings/PerlinNoise.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Random.h"
#include "engine/scripting/api/math/Matrix4x4.h"
#include "engine/scripting/api/math/Vector2.h"

namespace
{
using TorvoEngine::Matrix4x4;
using TorvoEngine::Quaternion;
using TorvoEngine::RandomState;
using TorvoEngine::Vector2;
using TorvoEngine::Vector3;
namespace icall = TorvoEngine::icall;
using icall::Id;

static_assert(sizeof(Vector3) == sizeof(Vector3f));
static_assert(sizeof(Quaternion) == sizeof(Quaternionf));
static_assert(sizeof(Matrix4x4) == sizeof(Matrix4x4f));

template <class E, class S> E In(const S* v)
{
    static_assert(sizeof(E) == sizeof(S));
    E e;
    std::memcpy(&e, v, sizeof(e));
    return e;
}
template <class S, class E> void Out(S* out, const E& e)
{
    static_assert(sizeof(E) == sizeof(S));
    std::memcpy(out, &e, sizeof(e));
}

// The unit rotation of q, the identity for one shorter than 0.00001.
Quaternionf NormalizedOrIdentity(const Quaternionf& q)
{
    const float m = Magnitude(q);
    return m > 1e-5f ? q / m : Quaternionf::identity;
}

void RegisterValueTypeBodies()
{
    icall::Register<Id::Vector3_INTERNAL_CALL_Slerp>(
        [](Vector3* a, Vector3* b, float t, Vector3* out)
        {
            const float clamped = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            Out(out, SlerpVector(In<Vector3f>(a), In<Vector3f>(b), clamped));
        });
    icall::Register<Id::Quaternion_INTERNAL_CALL_AngleAxis>(
        [](float angle, Vector3* axis, Quaternion* out)
        {
            const Vector3f a = In<Vector3f>(axis);
            const float m = Magnitude(a);
            if (m > 1e-6f)
                Out(out, AxisAngleToQuaternion(a / m, angle * 0.017453292f));
            else
                Out(out, Quaternionf::identity);
        });
    // The conjugate, the inverse of a unit rotation only: (0, 0, 0, 2) stays itself.
    icall::Register<Id::Quaternion_INTERNAL_CALL_Inverse>([](Quaternion* q, Quaternion* out)
                                                          { Out(out, Conjugate(In<Quaternionf>(q))); });
    icall::Register<Id::Quaternion_INTERNAL_CALL_Internal_ToEulerRad>(
        [](Quaternion* q, Vector3* out)
        { Out(out, QuaternionToEuler(NormalizedOrIdentity(In<Quaternionf>(q)))); });
    icall::Register<Id::Quaternion_INTERNAL_CALL_Internal_FromEulerRad>(
        [](Vector3* euler, Quaternion* out) { Out(out, EulerToQuaternion(In<Vector3f>(euler))); });
    icall::Register<Id::Quaternion_INTERNAL_CALL_FromToRotation>(
        [](Vector3* from, Vector3* to, Quaternion* out)
        { Out(out, FromToQuaternionSafe(In<Vector3f>(from), In<Vector3f>(to))); });
    icall::Register<Id::Quaternion_INTERNAL_CALL_LookRotation>(
        [](Vector3* forward, Vector3* up, Quaternion* out)
        {
            Quaternionf q = Quaternionf::identity;
            const Vector3f view = In<Vector3f>(forward);
            if (!LookRotationToQuaternion(view, In<Vector3f>(up), &q))
            {
                // An up vector parallel to the view: turn +z onto the view direction alone.
                const float m = Magnitude(view);
                if (m > 1e-5f)
                {
                    Matrix3x3f turn;
                    turn.FromToRotationMatrix(Vector3f(0.0f, 0.0f, 1.0f), view / m);
                    q = MatrixToQuaternion(turn);
                }
                else
                {
                    TORVO_LOG("Look rotation viewing vector is zero");
                    q = Quaternionf::identity;
                }
            }
            Out(out, q);
        });
    icall::Register<Id::Quaternion_INTERNAL_CALL_SlerpUnclamped>(
        [](Quaternion* a, Quaternion* b, float t, Quaternion* out)
        { Out(out, Slerp(In<Quaternionf>(a), In<Quaternionf>(b), t)); });
    icall::Register<Id::Matrix4x4_INTERNAL_CALL_Inverse>(
        [](Matrix4x4* m, Matrix4x4* out)
        {
            Matrix4x4f inverse;
            In<Matrix4x4f>(m).InvertFull(inverse); // all zeros when singular
            Out(out, inverse);
        });
    icall::Register<Id::Matrix4x4_INTERNAL_CALL_TRS>(
        [](Vector3* p, Quaternion* q, Vector3* s, Matrix4x4* out)
        {
            Matrix4x4f m;
            m.SetTRS(In<Vector3f>(p), In<Quaternionf>(q), In<Vector3f>(s));
            Out(out, m);
        });
    icall::Register<Id::Matrix4x4_INTERNAL_CALL_Ortho>(
        [](float left, float right, float bottom, float top, float zNear, float zFar, Matrix4x4* out)
        {
            Matrix4x4f m;
            m.SetOrtho(left, right, bottom, top, zNear, zFar);
            Out(out, m);
        });
}

// The smallest power of two not below value read as an unsigned number, wrapping: 0 for 0 and for
// values above 2^31.
uint32_t NextPowerOfTwoUnsigned(uint32_t value)
{
    uint32_t v = value - 1u;
    v |= v >> 16;
    v |= v >> 8;
    v |= v >> 4;
    v |= v >> 2;
    v |= v >> 1;
    return v + 1u;
}

int32_t NextPowerOfTwo(int32_t value)
{
    return static_cast<int32_t>(NextPowerOfTwoUnsigned(static_cast<uint32_t>(value)));
}

// --- the script API's generator --------------------------------------------------------------------

uint32_t Draw()
{
    RandomState& s = TorvoEngine::GetScriptingRandomState();
    const uint32_t t = s.x ^ (s.x << 11);
    s.x = s.y;
    s.y = s.z;
    s.z = s.w;
    s.w = s.w ^ (s.w >> 19) ^ t ^ (t >> 8);
    return s.w;
}

// The low 23 bits times the float just above 2^-23, so both 0 and 1 are reachable.
float DrawFloat()
{
    return static_cast<float>(Draw() & 0x007FFFFFu) * 1.1920930e-7f;
}

float RangeFloat(float min, float max)
{
    const float f = DrawFloat();
    return f * min + (1.0f - f) * max;
}

int32_t RangeInt(int32_t min, int32_t max)
{
    if (min < max)
        return static_cast<int32_t>(static_cast<uint32_t>(min) +
                                    Draw() % (static_cast<uint32_t>(max) - static_cast<uint32_t>(min)));
    if (min > max)
        return static_cast<int32_t>(static_cast<uint32_t>(min) -
                                    Draw() % (static_cast<uint32_t>(min) - static_cast<uint32_t>(max)));
    return min;
}

void RegisterRandomBodies()
{
    icall::Register<Id::Mathf_NextPowerOfTwo>(&NextPowerOfTwo);
    icall::Register<Id::Mathf_ClosestPowerOfTwo>(
        [](int32_t signedValue)
        {
            // Unsigned throughout: the power below is next / 2, a tie goes to the power above.
            const uint32_t value = static_cast<uint32_t>(signedValue);
            const uint32_t next = NextPowerOfTwoUnsigned(value);
            const uint32_t previous = next / 2u;
            return static_cast<int32_t>(value - previous < next - value ? previous : next);
        });
    // The noise mapped from about -0.69..0.79 onto 0..1.
    icall::Register<Id::Mathf_PerlinNoise>([](float x, float y)
                                           { return (PerlinNoise2D(x, y) + 0.69f) / 1.483f; });
    icall::Register<Id::Random_set_seed>(
        [](int32_t seed) { TorvoEngine::InitScriptingRandomState(static_cast<uint32_t>(seed)); });
    icall::Register<Id::Random_InitState>(
        [](int32_t seed) { TorvoEngine::InitScriptingRandomState(static_cast<uint32_t>(seed)); });
    icall::Register<Id::Random_INTERNAL_get_state>([](RandomState* out)
                                                   { *out = TorvoEngine::GetScriptingRandomState(); });
    icall::Register<Id::Random_INTERNAL_set_state>([](RandomState* in)
                                                   { TorvoEngine::GetScriptingRandomState() = *in; });
    icall::Register<Id::Random_Range>(&RangeFloat);
    icall::Register<Id::Random_RandomRangeInt>(&RangeInt);
    icall::Register<Id::Random_get_value>(&DrawFloat);
    icall::Register<Id::Random_GetRandomUnitCircle>(
        [](Vector2* out)
        {
            const float angle = RangeFloat(0.0f, 6.2831855f);
            const float radius = std::sqrt(1.0f - DrawFloat());
            *out = Vector2{std::cos(angle) * radius, std::sin(angle) * radius};
        });
}
// The layer of a script's name. Scripts ask for layers in their frame code with short ASCII names:
// those are looked up from a copy on the stack; any other text goes through the engine's string.
int32_t LayerOfName(const TagManager& tags, rt::String* name)
{
    constexpr int32_t kShortName = 64;
    if (name != nullptr && name->Length() <= kShortName)
    {
        char text[kShortName];
        const char16_t* chars = name->Chars();
        const int32_t length = name->Length();
        int32_t i = 0;
        for (; i < length && chars[i] != 0 && chars[i] < 0x80; ++i)
            text[i] = static_cast<char>(chars[i]);
        if (i == length)
            return tags.StringToLayer(std::string_view(text, static_cast<size_t>(length)));
    }
    return tags.StringToLayer(bindings::ToEngine(name));
}

// Layer lookups: -1 (layer) and 0 (sorting value) without a tag manager.
void RegisterLayerBodies()
{
    icall::Register<Id::LayerMask_NameToLayer>(
        [](rt::String* name)
        {
            const TagManager* tags = GetTagManagerPtr();
            return tags != nullptr ? LayerOfName(*tags, name) : -1;
        });
    icall::Register<Id::SortingLayer_GetLayerValueFromID>(
        [](int32_t id)
        {
            const TagManager* tags = GetTagManagerPtr();
            return tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(static_cast<uint32_t>(id)) : 0;
        });
}
} // namespace

void RegisterMathBindings()
{
    RegisterValueTypeBodies();
    RegisterRandomBodies();
    RegisterLayerBodies();
}
