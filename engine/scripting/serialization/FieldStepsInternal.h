#pragma once
// Private to the script-field serialization: the per-kind step tables, and the helpers that every
// kind's step functions share (field addresses, nested targets, array access, references, wrapper
// values, value rows).
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/core/math/AnimationCurve.h"
#include "engine/core/math/Gradient.h"
#include "engine/scripting/ScriptingConversions.h"
#include "engine/scripting/serialization/FieldTransferPlan.h"
#include "engine/scripting/serialization/ScriptFieldValues.h"
#include "engine/serialize/TransferFlags.h"

// One transfer kind's step functions; the builder is the same for every kind.
struct FieldStepTable
{
    FieldTransferPlanKey key;
    FieldStepFn valueSteps[kFieldValueKindCount];
    ArrayElementsFn arrayElements[kFieldValueKindCount];
    FieldStepFn arrayFieldStep;
    FieldStepFn nestedStep;
    ArrayElementsFn classArrayElements;
    FieldStepFn callbackStep;
    // The head of a run of fixed-size values read at once (see FieldStepPayload::runFollowing); null:
    // the kind's steps are never joined.
    FieldStepFn fixedRunStep;
    // The head of a run of bools (see FieldStepPayload::runFollowing); null: bool steps are never joined.
    FieldStepFn boolRunStep;
};
const FieldStepTable& GetStreamedReadStepTable();
const FieldStepTable& GetSwappedReadStepTable();
const FieldStepTable& GetWriteStepTable();
const FieldStepTable& GetSafeReadStepTable();
const FieldStepTable& GetTypeTreeStepTable();
const FieldStepTable& GetRemapStepTable();
const FieldStepTable* GetStepTableForKey(FieldTransferPlanKey key);

// Runs the plan (a temporary one for the key when null) over the managed instance.
void RunScriptFieldTransfer(FieldTransferPlanKey key, void* transfer, ScriptingObjectPtr instance,
                            ScriptingClassPtr klass, const FieldTransferPlan* plan);
const FieldTransferPlan* FindFieldTransferPlan(const FieldTransferPlanSet* set, FieldTransferPlanKey key);
// Counts a plan set that lost the publication race.
void CountDiscardedPlanSet();

// The instance whose fields the running transfer of this thread visits (the owner of the references
// StoreScriptReference keeps for later), for the scope's lifetime.
class ScriptTransferRootScope
{
public:
    explicit ScriptTransferRootScope(ScriptingObjectPtr root);
    ~ScriptTransferRootScope();
    ScriptTransferRootScope(const ScriptTransferRootScope&) = delete;
    ScriptTransferRootScope& operator=(const ScriptTransferRootScope&) = delete;

private:
    rt::Object* m_Previous;
};

// A script component's instance is being read: the kept references to it receive it (when of their
// field's class), and the kept references in its own fields are dropped (the read fills them anew).
void ResolvePendingScriptReferencesTo(ScriptingObjectPtr instance);
// Drops every kept reference (the load has read all it prepared: what is left has no instance coming).
void DropPendingScriptReferences();
size_t GetPendingScriptReferenceCount();

namespace fieldsteps
{
inline rt::Object* O(ScriptingObjectPtr p)
{
    return scripting_detail::O(p);
}
inline rt::Class* C(ScriptingClassPtr p)
{
    return scripting_detail::C(p);
}
inline rt::ArrayBase* A(ScriptingArrayPtr p)
{
    return scripting_detail::A(p);
}
inline ScriptingArrayPtr A(rt::ArrayBase* p)
{
    return scripting_detail::A(p);
}

inline uint8_t* FieldAddress(const ScriptDataRef& data, int32_t offset)
{
    return static_cast<uint8_t*>(data.address) + offset - (data.isObject ? 0 : rt::kObjectHeaderSize);
}
inline uint8_t* FieldAddress(const StepRunContext& context, const FieldStepPayload& payload)
{
    return FieldAddress(context.data, payload.descriptor.offset);
}
inline rt::Object*& ReferenceAt(uint8_t* address)
{
    return *reinterpret_cast<rt::Object**>(address);
}

// A new object of the class with its parameterless constructor run (a throw is logged).
rt::Object* NewObjectConstructed(rt::Class* klass);

// The nested target of a nested-class step or of an array of serializable classes: a struct field in
// place; a class field's object, a null field receiving a new constructed object (stored when
// `store`); without containing data a class gets an unconstructed object and a struct no data.
ScriptDataRef GetOrCreateFieldObject(const StepRunContext& context, const FieldStepPayload& payload,
                                     bool store);

// Takes the child steps of a nested-class or class-array step off the parent cursor and answers a
// cursor over exactly them.
StepCursor TakeChildSteps(StepRunContext& context, const FieldStepPayload& payload);

// Runs the child steps once per element of an array of serializable classes (struct elements in place,
// null class slots first receiving a new constructed object).
void RunStepsForEachElement(const StepCursor& children, StepRunContext& context,
                            const FieldStepPayload& payload, const ManagedArrayRef& array);

// Element i of an array of serializable classes (struct elements in place, a null class slot first
// receiving a new constructed object).
ScriptDataRef GetClassArrayElement(const FieldStepPayload& payload, rt::ArrayBase* managed, int32_t index,
                                   int32_t elementSize);

// Keeps the array when its count equals `count`, else a new array of the element class of that length.
void ResizeManagedArray(ManagedArrayRef& array, rt::Class* elementClass, int32_t count);

// The managed object of a stored reference: null for 0, for an unknown ID, and for an object not of
// `expected` (a stored reference of the wrong class would break the field's type).
rt::Object* ResolveScriptReference(int32_t instanceID, rt::Class* expected, uint32_t transferFlags);
// Stores the resolved reference into the slot. A reference to a script component that the running load
// has prepared but not read yet has no instance to resolve to: it stays null and is kept, and the slot
// receives the instance when the component is read (before the load's objects awake).
void StoreScriptReference(rt::Object** slot, int32_t instanceID, rt::Class* expected, uint32_t transferFlags);
int32_t InstanceIdOfReference(rt::Object* object);

// Calls OnBeforeSerialize / OnAfterDeserialize on the current data.
void InvokeCallback(const FieldStepPayload& payload, const StepRunContext& context);

// Whether any step in [begin, end) consumes stored bytes (is neither a nested-class nor a callback step).
bool StepsConsumeBytes(const FieldTransferStep* begin, const FieldTransferStep* end);

// The native value behind a wrapper object (the first field after the header), or null.
inline void* WrapperNative(rt::Object* wrapper)
{
    return wrapper != nullptr
               ? *reinterpret_cast<void**>(reinterpret_cast<uint8_t*>(wrapper) + rt::kObjectHeaderSize)
               : nullptr;
}
// Copies the wrapper's native value into `value`; a null slot first receives a new wrapper.
template <class T> void CopyWrapperToNative(rt::Class* wrapperClass, rt::Object*& slot, T& value)
{
    if (slot == nullptr)
        slot = NewObjectConstructed(wrapperClass);
    if (const T* native = static_cast<const T*>(WrapperNative(slot)))
        value = *native;
}
// Copies `value` into the wrapper's native value; a null slot first receives a new wrapper.
template <class T> void CopyNativeToWrapper(rt::Class* wrapperClass, const T& value, rt::Object*& slot)
{
    if (slot == nullptr)
        slot = NewObjectConstructed(wrapperClass);
    if (T* native = static_cast<T*>(WrapperNative(slot)))
        *native = value;
}

// The UTF-8 text of a managed string up to its first zero byte (null gives "").
void ManagedStringToUtf8(rt::String* string, dynamic_array<char>& out);
// A new managed string from stored UTF-8 bytes, cut at the first zero byte.
rt::String* NewStringFromStoredBytes(const char* bytes, size_t length);

// A stored bool is one byte, and outside data may hold any value there; the field takes 0 or 1, since
// a bool byte of another value is undefined to read.
inline void NormaliseStoredBools(uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        bytes[i] = bytes[i] != 0 ? 1 : 0;
}

// Stream sizes of the fixed-size rows (0 for the others).
inline constexpr int32_t FixedValueSize(FieldValueKind kind)
{
    switch (kind)
    {
    case FieldValueKind::Bool:
    case FieldValueKind::SInt8:
    case FieldValueKind::UInt8:
        return 1;
    case FieldValueKind::Char:
    case FieldValueKind::SInt16:
    case FieldValueKind::UInt16:
        return 2;
    case FieldValueKind::SInt32:
    case FieldValueKind::UInt32:
    case FieldValueKind::Float:
    case FieldValueKind::Color32:
    case FieldValueKind::LayerMask:
        return 4;
    case FieldValueKind::SInt64:
    case FieldValueKind::UInt64:
    case FieldValueKind::Double:
    case FieldValueKind::Vector2:
        return 8;
    case FieldValueKind::Vector3:
        return 12;
    case FieldValueKind::Vector4:
    case FieldValueKind::Rect:
    case FieldValueKind::Quaternion:
    case FieldValueKind::Color:
        return 16;
    case FieldValueKind::Bounds:
        return 24;
    case FieldValueKind::Matrix4x4:
        return 64;
    default:
        return 0;
    }
}
// The width of the values a fixed-size row swaps (floats and words 4, scalars their size, colour
// bytes 1).
inline constexpr int32_t SwapUnit(FieldValueKind kind)
{
    switch (kind)
    {
    case FieldValueKind::Color32:
        return 1;
    case FieldValueKind::Vector2:
    case FieldValueKind::Vector3:
    case FieldValueKind::Vector4:
    case FieldValueKind::Rect:
    case FieldValueKind::Quaternion:
    case FieldValueKind::Color:
    case FieldValueKind::Bounds:
    case FieldValueKind::Matrix4x4:
        return 4;
    default:
        return FixedValueSize(kind);
    }
}
inline constexpr bool IsScalarKind(FieldValueKind kind)
{
    return kind >= FieldValueKind::Bool && kind <= FieldValueKind::Double;
}
// 1- and 2-byte values are followed by alignment.
inline constexpr bool AlignsAfter(FieldValueKind kind)
{
    return IsScalarKind(kind) && FixedValueSize(kind) < 4;
}

// Fixed-size values whose stored bytes are the field's bytes as they stand, with no padding behind them:
// neighbours of these kinds may be read as one run.
inline constexpr bool IsRunKind(FieldValueKind kind)
{
    return FixedValueSize(kind) >= 4 && kind != FieldValueKind::Matrix4x4;
}

// Reverses `count` values of `unit` bytes in place.
void SwapValues(void* data, size_t count, int32_t unit);
// Row-by-row stream order of a column-major matrix: stream index r * 4 + c holds element (r, c),
// which lies at float index r + 4 * c.
void MatrixRowsToColumns(float* matrix);
void MatrixColumnsToRows(const float* matrix, float* rows);

// Scalar type names of type trees and of the type-tree-matching read.
const char* ScalarTypeName(FieldValueKind kind);
} // namespace fieldsteps

namespace fieldsteps
{
// Fills a table's per-row functions from a maker with `Value<K>()` and `Elements<K>()` (null where the
// kind has no step for the row).
template <class Maker, size_t... I> void FillKindFunctions(FieldStepTable& table, std::index_sequence<I...>)
{
    ((table.valueSteps[I] = Maker::template Value<(FieldValueKind)I>()), ...);
    ((table.arrayElements[I] = Maker::template Elements<(FieldValueKind)I>()), ...);
}
template <class Maker> void FillKindFunctions(FieldStepTable& table)
{
    FillKindFunctions<Maker>(table, std::make_index_sequence<kFieldValueKindCount>());
}
inline constexpr bool IsFixedKind(FieldValueKind kind)
{
    return FixedValueSize(kind) != 0;
}
// The kinds whose engine value lives in a managed wrapper object.
inline constexpr bool IsWrapperKind(FieldValueKind kind)
{
    return kind == FieldValueKind::AnimationCurve || kind == FieldValueKind::Gradient ||
           kind == FieldValueKind::RectOffset || kind == FieldValueKind::GUIStyle;
}
// The engine value behind a wrapper row.
template <FieldValueKind K> struct NativeOfKind;
template <> struct NativeOfKind<FieldValueKind::AnimationCurve>
{
    typedef AnimationCurve T;
};
template <> struct NativeOfKind<FieldValueKind::Gradient>
{
    typedef Gradient T;
};
template <> struct NativeOfKind<FieldValueKind::RectOffset>
{
    typedef RectOffset T;
};
template <> struct NativeOfKind<FieldValueKind::GUIStyle>
{
    typedef GUIStyle T;
};
// Calls "InternalOnAfterDeserialize" on a GUI style wrapper when its class has the method.
void InvokeInternalOnAfterDeserialize(rt::Object* style);
// The fewest stored bytes one element of a row takes (bounds stored counts against the bytes left).
inline constexpr size_t MinimumStoredBytes(FieldValueKind kind)
{
    switch (kind)
    {
    case FieldValueKind::String:
        return 4;
    case FieldValueKind::Reference:
        return 12;
    case FieldValueKind::AnimationCurve:
        return 16;
    case FieldValueKind::Gradient:
        return 68;
    case FieldValueKind::RectOffset:
        return 16;
    case FieldValueKind::GUIStyle:
        return 4 + 344;
    default:
        return (size_t)FixedValueSize(kind);
    }
}
} // namespace fieldsteps
