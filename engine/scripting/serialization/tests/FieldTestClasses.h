/*
 * Gives each test class a C++ struct whose members are the object's fields in memory, so tests can
 * set and check them directly while the runtime reaches the same memory through the registration.
 * Types derived from rt::Object are held by pointer; the plain structs are value types, stored
 * inline in their owner or array. A member added here also needs a line in the registration code.
 * RegisterFieldTestClasses has to run before the classes are used through the runtime, and
 * MakeFieldTestClasses after it.
 */
#pragma once
// Script classes of the script-field serialization tests: stand-ins of the engine's script-side value
// types and wrappers (namespace "FieldTestEngine"), and game classes covering every field kind
// (namespace "Game"), registered into the image "FieldTests.dll".
#include <string>
#include <vector>

#include "engine/scripting/serialization/FieldTransferPlan.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Corlib.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"

namespace ftest
{
// What callbacks did, in call order.
std::vector<std::string>& Calls();

struct EngObject : rt::Object
{
    // Lives in the base, so it comes ahead of the own fields of each script, texture and font
    // object.
    void* m_CachedPtr;
};
struct MonoBehaviour : EngObject
{
};
struct ScriptableObject : EngObject
{
};
struct Texture : EngObject
{
};
struct Font : EngObject
{
};

struct Vector3
{
    float x, y, z;
};
struct Vector2
{
    float x, y;
};
struct Vector4
{
    float x, y, z, w;
};
struct Rect
{
    float x, y, width, height;
};
struct Quaternion
{
    float x, y, z, w;
};
// Column-major: element (r, c) at index r + 4c.
struct Matrix4x4
{
    float m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33;
};
struct Bounds
{
    Vector3 center;
    Vector3 extents;
};
struct Color
{
    float r, g, b, a;
};
// Four bytes in all, one per channel, against sixteen for Color.
struct Color32
{
    uint8_t r, g, b, a;
};
struct LayerMask
{
    int32_t m_Mask;
};

// Wrappers own a native value; the constructor allocates it, the finalizer frees it.
struct AnimationCurveW : rt::Object
{
    // Has to stay the first field after the object header: NativeOf reads the pointer at exactly
    // that offset, and a member placed ahead of it would be taken for the native value.
    void* m_Ptr;
    void Ctor();
    void Finalize();
};
struct GradientW : rt::Object
{
    void* m_Ptr;
    void Ctor();
    void Finalize();
};
struct RectOffsetW : rt::Object
{
    void* m_Ptr;
    void Ctor();
    void Finalize();
};

// The immediate-mode GUI's style wrapper; counts the follow-up calls after reads.
struct GUIStyleW : rt::Object
{
    void* m_Ptr;
    // Goes up by one per call and is not reset here. It is placed after m_Ptr so that the pointer
    // keeps its offset.
    int32_t afterCalls;
    void Ctor();
    void Finalize();
    void InternalOnAfterDeserialize() { ++afterCalls; }
};

// Empty on the native side; its two methods exist only in the registration.
struct ISerializationCallbackReceiver : rt::Object
{
};
struct SerializeField : rt::Attribute
{
};
struct SerializePrivateVariables : rt::Attribute
{
};
struct Notify : rt::TypedDelegate<void()>
{
};

enum class EnumI4 : int32_t
{
    A,
    B,
    C
};
enum class EnumU1 : uint8_t
{
    A,
    B
};
enum class EnumI8 : int64_t
{
    A
};

struct Nested : rt::Object
{
    int32_t a;
    rt::String* s;
    // Leaves a mark: an object built through this constructor has a at 42, which tells it from one
    // whose memory was only zeroed.
    void Ctor() { a = 42; }
};
struct NestedStruct
{
    int32_t x;
    float y;
};
struct RefHolder : rt::Object
{
    Texture* t;
    int32_t n;
};

struct AllKinds : MonoBehaviour
{
    // The mixed widths force padding. Counted from b at 0, c lies at 2, i8 at 4, u8 at 5, i16 at
    // 6, u16 at 8 and i32 at 12, so copying neighbouring fields as one block would include gaps.
    bool b;
    char16_t c;
    int8_t i8;
    uint8_t u8;
    int16_t i16;
    uint16_t u16;
    int32_t i32;
    uint32_t u32;
    int64_t i64;
    uint64_t u64;
    float f;
    double d;
    rt::String* s;
    EnumI4 e4;
    EnumU1 e1;
    Vector3 v3;
    Vector2 v2;
    Vector4 v4;
    Rect rc;
    Quaternion q;
    Matrix4x4 m;
    Bounds bo;
    Color col;
    Color32 c32;
    LayerMask lm;
    AnimationCurveW* curve;
    GradientW* grad;
    RectOffsetW* ro;
    Texture* tex;
    Nested* nested;
    NestedStruct ns;
    rt::Array<int32_t>* ai;
    rt::Array<uint8_t>* ab;
    rt::Array<bool>* abool;
    rt::Array<int16_t>* as16;
    rt::Array<rt::String*>* astr;
    rt::Array<Vector3>* av3;
    rt::Array<Matrix4x4>* am;
    rt::Array<Texture*>* atex;
    rt::Array<RectOffsetW*>* aro;
    rt::Array<AnimationCurveW*>* acurve;
    rt::Array<GradientW*>* agrad;
    rt::Array<Nested*>* anested;
    rt::Array<NestedStruct>* ans;
    rt::Array<EnumU1>* ae1;
    rt::List<int32_t>* li;
    rt::List<rt::String*>* lstr;
    rt::List<Nested*>* lnested;
};

// Which fields a plan takes.
struct Eligibility : MonoBehaviour
{
    int32_t pub;
    int32_t priv;
    int32_t privSerialized;
    int32_t readOnly;
    int32_t nonSerialized;
    // The type is itself a MonoBehaviour, so this is a reference to an engine object, unlike
    // nested below, which points to a plain data class.
    Eligibility* self;
    Nested* nested;
    Notify* callback;
    // Registered under the name "a.b", so the script name and the member name differ.
    int32_t dotted;
    EnumI8 wide;
    // The declared type says nothing about the class of the object it points to.
    rt::Object* anything;
    void* pointer;
    rt::Array<rt::Array<int32_t>*>* jagged;
    // One variable for the whole class, with no room in an instance, so there is no per-object
    // value to transfer.
    static inline int32_t s_static = 0;
};
struct PrivateAll : MonoBehaviour
{
    int32_t a;
    int32_t b;
};
struct ScriptBase : MonoBehaviour
{
    int32_t baseValue;
};
struct ScriptDerived : ScriptBase
{
    int32_t derivedValue;
};

// A composition cycle for the depth limit.
struct CycleB;
struct CycleA : rt::Object
{
    int32_t n;
    // By type alone the path a, b, a, b never ends, even if the pointers are null, so a walk over
    // the types needs a limit.
    CycleB* b;
};
struct CycleB : rt::Object
{
    int32_t m;
    CycleA* a;
};
struct CycleRoot : MonoBehaviour
{
    CycleA* a;
};

struct CallbackChild : rt::Object
{
    int32_t x;
    void OnBeforeSerialize();
    void OnAfterDeserialize();
};
struct Callbacks : MonoBehaviour
{
    int32_t value;
    CallbackChild* child;
    void OnBeforeSerialize();
    void OnAfterDeserialize();
};

// Two layouts of one script for the type-tree-matching read.
struct LayoutV1 : MonoBehaviour
{
    int32_t count;
    float ratio;
    int32_t gone;
    rt::String* label;
    int32_t oldName;
    int32_t single;
    rt::Array<int32_t>* values;
    Vector3 pos;
    bool flag;
    int16_t small;
    rt::Array<float>* floats;
    rt::Array<Nested*>* items;
    int32_t typed;
};
// Differs from LayoutV1 case by case: count and ratio swap int32_t and float, single becomes an
// array, values becomes a list, flag and small widen to int32_t, and typed turns into a string.
// gone has no counterpart, and newName stands where oldName was.
struct LayoutV2 : MonoBehaviour
{
    float count;
    int32_t ratio;
    rt::String* label;
    int32_t newName;
    rt::Array<int32_t>* single;
    rt::List<int32_t>* values;
    int32_t added;
    Vector3 pos;
    int32_t flag;
    int32_t small;
    rt::Array<int32_t>* floats;
    rt::Array<Nested*>* items;
    rt::String* typed;
    rt::List<int32_t>* absentList;
    rt::Array<int32_t>* absentArray;
    Nested* absentNested;
    void Ctor() { added = 77; }
};

struct Refs : MonoBehaviour
{
    Texture* tex;
    rt::Array<Texture*>* texs;
    rt::List<Texture*>* texList;
    RefHolder* holder;
    rt::Array<RefHolder*>* holders;
    int32_t plain;
    rt::Array<Texture*>* nullArray;
};

struct Styled : MonoBehaviour
{
    GUIStyleW* style;
    rt::Array<GUIStyleW*>* styles;
    // Follows the styles, so a read that takes too many or too few bytes for them shows up as a
    // wrong number here.
    int32_t tail;
};

// Twenty fields for the benchmark.
struct Twenty : MonoBehaviour
{
    // The count is 8 integers, 6 floats, 2 vectors, 2 bools, 1 long and 1 double, which makes 20.
    // Only the step from b1 to l0 leaves a gap: the fields up to b1 take 32 + 24 + 24 + 2 = 82
    // bytes, and l0 starts at 88.
    int32_t i0, i1, i2, i3, i4, i5, i6, i7;
    float f0, f1, f2, f3, f4, f5;
    Vector3 p0, p1;
    bool b0, b1;
    int64_t l0;
    double d0;
};

void RegisterFieldTestClasses();
rt::Image* FieldTestImage();
// The plan classes table for these stand-ins.
::FieldSerializationClasses MakeFieldTestClasses();
} // namespace ftest
