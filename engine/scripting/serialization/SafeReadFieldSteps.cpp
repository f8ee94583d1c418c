// The type-tree-matching read of script fields: every field is looked up in the stored tree by name
// and type name; a field the data lacks keeps its value, a changed number type is converted where the
// reader has a conversion, structured values and arrays are matched member by member.
#include "engine/core/math/AnimationCurve.h"
#include "engine/core/math/Gradient.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/scripting/serialization/ArrayFieldAccessor.h"
#include "engine/scripting/serialization/FieldStepsInternal.h"
#include "engine/serialize/SafeBinaryReader.h"

using namespace fieldsteps;

namespace
{
// Type names as the stored tree spells them. Both colour kinds are called ColorRGBA there, and
// only their members tell them apart. Scalar kinds answer null because TypeNameOf gets their names
// elsewhere.
template <FieldValueKind K> constexpr const char* SafeTypeName()
{
    if constexpr (IsScalarKind(K))
        return nullptr; // ScalarTypeName
    else if constexpr (K == FieldValueKind::String)
        return "string";
    else if constexpr (K == FieldValueKind::Vector3)
        return "Vector3f";
    else if constexpr (K == FieldValueKind::Vector2)
        return "Vector2f";
    else if constexpr (K == FieldValueKind::Vector4)
        return "Vector4f";
    else if constexpr (K == FieldValueKind::Rect)
        return "Rectf";
    else if constexpr (K == FieldValueKind::Quaternion)
        return "Quaternionf";
    else if constexpr (K == FieldValueKind::Matrix4x4)
        return "Matrix4x4f";
    else if constexpr (K == FieldValueKind::Bounds)
        return "AABB";
    else if constexpr (K == FieldValueKind::Color || K == FieldValueKind::Color32)
        return "ColorRGBA";
    else if constexpr (K == FieldValueKind::LayerMask)
        return "BitField";
    else if constexpr (K == FieldValueKind::AnimationCurve)
        return "AnimationCurve";
    else if constexpr (K == FieldValueKind::Gradient)
        return "GradientNEW";
    else if constexpr (K == FieldValueKind::RectOffset)
        return "RectOffset";
    else if constexpr (K == FieldValueKind::GUIStyle)
        return "GUIStyle";
    else
        return "PPtr<$>";
}
template <FieldValueKind K> const char* TypeNameOf()
{
    if constexpr (IsScalarKind(K))
        return ScalarTypeName(K);
    else
        return SafeTypeName<K>();
}
// Numbers and strings are matched by type name; every structured value is not.
template <FieldValueKind K> constexpr bool IsCompared()
{
    // ReadMember passes the negation of this as the last argument of BeginTransfer. A stored int
    // for a float field is thus noticed and can be converted, while a Vector3 node is entered by
    // its name and sorted out through its members.
    return IsScalarKind(K) || K == FieldValueKind::String;
}

// The type whose bytes the managed field holds: a bool takes one byte and a char is a 16-bit unit.
// The general template has no definition, so using it with a kind that is not scalar fails to
// compile.
template <FieldValueKind K> struct ScalarOf;
template <> struct ScalarOf<FieldValueKind::Bool>
{
    typedef uint8_t T;
};
template <> struct ScalarOf<FieldValueKind::Char>
{
    typedef uint16_t T;
};
template <> struct ScalarOf<FieldValueKind::SInt8>
{
    typedef int8_t T;
};
template <> struct ScalarOf<FieldValueKind::UInt8>
{
    typedef uint8_t T;
};
template <> struct ScalarOf<FieldValueKind::SInt16>
{
    typedef int16_t T;
};
template <> struct ScalarOf<FieldValueKind::UInt16>
{
    typedef uint16_t T;
};
template <> struct ScalarOf<FieldValueKind::SInt32>
{
    typedef int32_t T;
};
template <> struct ScalarOf<FieldValueKind::UInt32>
{
    typedef uint32_t T;
};
template <> struct ScalarOf<FieldValueKind::SInt64>
{
    typedef int64_t T;
};
template <> struct ScalarOf<FieldValueKind::UInt64>
{
    typedef uint64_t T;
};
template <> struct ScalarOf<FieldValueKind::Float>
{
    typedef float T;
};
template <> struct ScalarOf<FieldValueKind::Double>
{
    typedef double T;
};

// Enters a member not compared by type, runs `read` on a match and ends it.
template <class Read>
void EnterMember(SafeBinaryReader& reader, const char* name, const char* typeName, Read read)
{
    // A member that was not found has not been entered, so it must not be ended; `destination`
    // data behind `read` stays as it was.
    if (reader.BeginTransfer(name, typeName, nullptr, true) == SafeBinaryReader::kNotFound)
        return;
    read();
    reader.EndTransfer();
}

void ReadFloats(SafeBinaryReader& reader, float* values, const char* const* names, int count)
{
    // Each float is matched by its member name and not by position, so the order in the stored
    // data may differ from the order in memory.
    for (int i = 0; i < count; ++i)
        reader.Transfer(values[i], names[i]);
}

// The temporary engine value of the rows that cannot be read in place.
template <FieldValueKind K> struct Temporary
{
    // This general case also covers the kinds that are read in place, but they never use it.
    typedef int32_t T; // references: the instance ID
};
template <> struct Temporary<FieldValueKind::String>
{
    typedef EngineString T;
};
template <> struct Temporary<FieldValueKind::AnimationCurve>
{
    typedef AnimationCurve T;
};
template <> struct Temporary<FieldValueKind::Gradient>
{
    typedef Gradient T;
};
template <> struct Temporary<FieldValueKind::RectOffset>
{
    typedef RectOffset T;
};
template <> struct Temporary<FieldValueKind::GUIStyle>
{
    typedef GUIStyle T;
};

// Reads the members of the entered node into `destination` (the field's memory for numbers and value
// classes, the temporary value for the other rows).
template <FieldValueKind K> void ReadMembers(SafeBinaryReader& reader, void* destination)
{
    // The caller has already matched the type name, so the number is read directly, with no
    // conversion.
    if constexpr (IsScalarKind(K))
        reader.TransferBasicData(*static_cast<typename ScalarOf<K>::T*>(destination));
    else if constexpr (K == FieldValueKind::Vector3)
    {
        static const char* const kNames[] = {"x", "y", "z"};
        ReadFloats(reader, static_cast<float*>(destination), kNames, 3);
    }
    else if constexpr (K == FieldValueKind::Vector2)
    {
        static const char* const kNames[] = {"x", "y"};
        ReadFloats(reader, static_cast<float*>(destination), kNames, 2);
    }
    else if constexpr (K == FieldValueKind::Vector4 || K == FieldValueKind::Quaternion)
    {
        static const char* const kNames[] = {"x", "y", "z", "w"};
        ReadFloats(reader, static_cast<float*>(destination), kNames, 4);
    }
    else if constexpr (K == FieldValueKind::Rect)
    {
        static const char* const kNames[] = {"x", "y", "width", "height"};
        ReadFloats(reader, static_cast<float*>(destination), kNames, 4);
    }
    else if constexpr (K == FieldValueKind::Color)
    {
        static const char* const kNames[] = {"r", "g", "b", "a"};
        ReadFloats(reader, static_cast<float*>(destination), kNames, 4);
    }
    else if constexpr (K == FieldValueKind::Matrix4x4)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        // The names run row by row while the memory runs column by column. For r = 1 and c = 2 the
        // member is kNames[6], "e12", and its place is matrix[9]. Swapping the two index formulas
        // would transpose the matrix.
        float* matrix = static_cast<float*>(destination);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                reader.Transfer(matrix[r + 4 * c], kNames[r * 4 + c]);
    }
    else if constexpr (K == FieldValueKind::Bounds)
    {
        static const char* const kNames[] = {"x", "y", "z"};
        // The box is six floats in a row: the centre in 0 to 2 and the extent in 3 to 5. Each half
        // is looked up separately, so one can be missing without disturbing the other.
        float* box = static_cast<float*>(destination);
        EnterMember(reader, "m_Center", "Vector3f", [&] { ReadFloats(reader, box, kNames, 3); });
        EnterMember(reader, "m_Extent", "Vector3f", [&] { ReadFloats(reader, box + 3, kNames, 3); });
    }
    else if constexpr (K == FieldValueKind::Color32)
    {
        reader.SetVersion(2);
        // The packed word keeps its stored byte order in either byte order: its bytes are r, g, b, a.
        SafeBinaryConversion conversion = nullptr;
        // This member is compared by type. An exact match copies the four bytes unswapped;
        // otherwise the conversion, if there is one, produces the word, and without one the colour
        // keeps its value.
        const int32_t result = reader.BeginTransfer("rgba", "unsigned int", &conversion, false);
        if (result == SafeBinaryReader::kNotFound)
            return;
        if (result > 0)
            reader.ReadStoredBytes(destination, 4);
        else if (conversion != nullptr)
            conversion(destination, reader);
        reader.EndTransfer();
    }
    else if constexpr (K == FieldValueKind::LayerMask)
    {
        reader.SetVersion(2);
        uint32_t bits = 0;
        // Starts from the mask already in the field, so data without m_Bits leaves it unchanged.
        // The copies go through memcpy because the destination is only known as raw memory.
        std::memcpy(&bits, destination, 4);
        reader.Transfer(bits, "m_Bits");
        // In version 1 data, bit 5 decides the upper half of the mask: 0x21 becomes 0xFFFF0021,
        // while 0x01 stays 0x01. Version 2 data is taken as stored.
        if (reader.IsVersion(1) && (bits & 0x20) != 0)
            bits |= 0xFFFF0000u;
        std::memcpy(destination, &bits, 4);
    }
    else if constexpr (K == FieldValueKind::String)
        SerializeTraits<EngineString>::Transfer(*static_cast<EngineString*>(destination), reader);
    else if constexpr (K == FieldValueKind::Reference)
        pptr_transfer_detail::TransferInstanceID(*static_cast<int32_t*>(destination), reader);
    else if constexpr (K == FieldValueKind::Gradient)
        static_cast<Gradient*>(destination)->TransferSafeRead(reader);
    else if constexpr (K == FieldValueKind::AnimationCurve || K == FieldValueKind::RectOffset ||
                       K == FieldValueKind::GUIStyle)
        static_cast<typename Temporary<K>::T*>(destination)->Transfer(reader);
}

// Enters `name` with the row's type name; on a match reads the members, on another type name runs
// the reader's conversion (if any). Answers whether the member was found.
template <FieldValueKind K> bool ReadMember(SafeBinaryReader& reader, const char* name, void* destination)
{
    SafeBinaryConversion conversion = nullptr;
    // The result has three cases: not found leaves the destination alone and needs no EndTransfer,
    // a positive value means the node can be read as this kind, and any other means its type
    // differs and only a conversion can read it.
    const int32_t result = reader.BeginTransfer(name, TypeNameOf<K>(), &conversion, !IsCompared<K>());
    if (result == SafeBinaryReader::kNotFound)
        return false;
    if (result > 0)
        ReadMembers<K>(reader, destination);
    else if (conversion != nullptr)
        conversion(destination, reader);
    // Done after both the direct and the converted read, because either can leave a byte in the
    // field that the managed side should not see as a bool.
    if constexpr (K == FieldValueKind::Bool)
        NormaliseStoredBools(static_cast<uint8_t*>(destination), 1);
    reader.EndTransfer();
    // True means the member was found, not that a value was read: a type without a conversion also
    // ends here. Callers that must know the difference ask DidReadLastProperty.
    return true;
}

constexpr bool InPlace(FieldValueKind kind)
{
    // These kinds have a fixed layout equal to the managed field's, so they are read straight into
    // its memory. The others are managed objects behind a reference and need an engine value in
    // between.
    return IsScalarKind(kind) || IsFixedKind(kind);
}

// Stores a temporary value read for a field or an element into its managed slot.
template <FieldValueKind K>
void StoreTemporary(typename Temporary<K>::T& value, uint8_t* slotAddress, rt::Class* klass, uint32_t flags)
{
    // A string gets a new managed object, and a reference is resolved from its instance ID. The
    // remaining kinds copy into the wrapper in the slot, which is passed by reference and then
    // written back, as the copy may replace it.
    if constexpr (K == FieldValueKind::String)
        ReferenceAt(slotAddress) = NewStringFromStoredBytes(value.c_str(), value.size());
    else if constexpr (K == FieldValueKind::Reference)
        StoreScriptReference(&ReferenceAt(slotAddress), value, klass, flags);
    else
    {
        rt::Object* slot = ReferenceAt(slotAddress);
        CopyNativeToWrapper(klass, value, slot);
        ReferenceAt(slotAddress) = slot;
    }
}

template <FieldValueKind K> void SafeReadValueStep(const FieldStepPayload& payload, StepRunContext& context)
{
    SafeBinaryReader& reader = *static_cast<SafeBinaryReader*>(context.transfer);
    uint8_t* address = FieldAddress(context, payload);
    // In place, an absent member simply leaves the field's bytes untouched, so no check of the
    // result is needed.
    if constexpr (InPlace(K))
        ReadMember<K>(reader, payload.descriptor.name, address);
    else
    {
        typename Temporary<K>::T value{};
        // The order matters: DidReadLastProperty reports on the read made just before it. Unless
        // both hold, the temporary is dropped; storing it would replace the field's existing
        // string, curve or reference with an empty one.
        if (ReadMember<K>(reader, payload.descriptor.name, &value) && reader.DidReadLastProperty())
        {
            StoreTemporary<K>(value, address, C(payload.descriptor.klass), reader.GetFlags());
            if constexpr (K == FieldValueKind::GUIStyle)
                InvokeInternalOnAfterDeserialize(ReferenceAt(address));
        }
    }
}

template <FieldValueKind K>
void SafeReadArrayElements(const FieldStepPayload& payload, StepRunContext& context, ManagedArrayRef& array)
{
    SafeBinaryReader& reader = *static_cast<SafeBinaryReader*>(context.transfer);
    // Data without this field returns before the array is touched, so the current contents stay.
    if (reader.BeginTransfer(payload.descriptor.name, "vector", nullptr, true) == SafeBinaryReader::kNotFound)
        return;
    rt::Class* elementClass = C(payload.elementClass);
    int32_t size = 0;
    const bool hasArray = reader.BeginArrayTransfer("Array", "Array", size) != SafeBinaryReader::kNotFound;
    // The reader has bounded the count by the bytes the stored object holds.
    ResizeManagedArray(array, elementClass, hasArray ? size : 0);
    rt::ArrayBase* managed = A(array.array);
    if (hasArray)
    {
        if (size != 0 && managed != nullptr)
        {
            // The stride comes from the class of the array actually in use, because value elements
            // and references differ in size.
            const int32_t elementSize = rt::ClassGetArrayElementSize(rt::ObjectGetClass(managed));
            if constexpr (InPlace(K))
                std::memset(managed->Data(), 0,
                            (size_t)size * (size_t)elementSize); // absent elements read as zero
            for (int32_t i = 0; i < size; ++i)
            {
                uint8_t* element = static_cast<uint8_t*>(rt::ArrayElementAddress(managed, i, elementSize));
                if constexpr (InPlace(K))
                    ReadMember<K>(reader, "data", element);
                else
                {
                    // A new value for each element, so one that is absent or cannot be converted
                    // stores the default, such as ID 0 for a reference, and not what the previous
                    // element held. No DidReadLastProperty check is made here: array elements have
                    // no earlier value to keep.
                    typename Temporary<K>::T value{};
                    ReadMember<K>(reader, "data", &value);
                    StoreTemporary<K>(value, element, elementClass, reader.GetFlags());
                }
            }
        }
        reader.EndArrayTransfer();
    }
    // Closes the field node whether or not it held an array; only the inner EndArrayTransfer
    // depends on that.
    reader.EndTransfer();
    // The style callbacks wait until the reader has left the field and all elements are stored.
    if constexpr (K == FieldValueKind::GUIStyle)
        for (int32_t i = 0; managed != nullptr && i < rt::ArrayGetLength(managed); ++i)
            InvokeInternalOnAfterDeserialize(rt::ArrayGetPointer(managed, i));
}

void SafeReadClassArrayElements(const FieldStepPayload& payload, StepRunContext& context,
                                ManagedArrayRef& array)
{
    SafeBinaryReader& reader = *static_cast<SafeBinaryReader*>(context.transfer);
    // Taken before the early return below, so the outer run passes over the element's steps even
    // when the data lacks this field.
    const StepCursor children = TakeChildSteps(context, payload);
    // Arrays of serializable classes are entered with the element class's name, where arrays of
    // plain values use "vector".
    if (reader.BeginTransfer(payload.descriptor.name, payload.elementClassName, nullptr, true) ==
        SafeBinaryReader::kNotFound)
        return;
    int32_t size = 0;
    if (reader.BeginArrayTransfer("Array", "Array", size) != SafeBinaryReader::kNotFound)
    {
        // Runs only when the array node exists; without it the managed array keeps its elements
        // and size.
        ResizeManagedArray(array, C(payload.elementClass), size);
        rt::ArrayBase* managed = A(array.array);
        if (managed != nullptr && size != 0)
        {
            const int32_t elementSize = rt::ClassGetArrayElementSize(rt::ObjectGetClass(managed));
            const char* elementType =
                payload.elementClassName != nullptr && payload.elementClassName[0] != '\0'
                    ? payload.elementClassName
                    : "Generic Mono";
            for (int32_t i = 0; i < size; ++i)
            {
                const ScriptDataRef element = GetClassArrayElement(payload, managed, i, elementSize);
                // An absent element is skipped before it is entered, so `continue` leaves no open
                // node behind, and later elements are still read.
                if (reader.BeginTransfer("data", elementType, nullptr, true) == SafeBinaryReader::kNotFound)
                    continue;
                // RunNestedSteps moves the cursor it is given to its end. Each element therefore
                // gets a fresh copy, or only the first would have its fields read.
                StepCursor cursor = children;
                if (element.address != nullptr)
                    RunNestedSteps(cursor, context.transfer, element);
                reader.EndTransfer();
            }
        }
        reader.EndArrayTransfer();
    }
    reader.EndTransfer();
}

void SafeReadArrayFieldStep(const FieldStepPayload& payload, StepRunContext& context)
{
    ManagedArrayRef array;
    // With no object the element function still runs, on a reference without an array: the stored
    // field is walked and child steps leave the cursor, but nothing is written back.
    if (context.data.address == nullptr)
    {
        payload.arrayElements(payload, context, array);
        return;
    }
    ArrayFieldAccessor accessor(context.data, payload.descriptor.field);
    array = accessor.Get();
    payload.arrayElements(payload, context, array);
    // A count of -1 means the field was null and the data gave no array, so the null stays. An
    // empty stored array has count 0 and is stored.
    if (array.count != -1)
        accessor.StoreBack(array);
}

void SafeReadNestedObjectStep(const FieldStepPayload& payload, StepRunContext& context)
{
    SafeBinaryReader& reader = *static_cast<SafeBinaryReader*>(context.transfer);
    const ScriptDataRef target = GetOrCreateFieldObject(context, payload, true);
    // The children leave the cursor before the lookup, since a return on a missing field must not
    // let the outer run apply them to the outer object.
    StepCursor children = TakeChildSteps(context, payload);
    if (reader.BeginTransfer(payload.descriptor.name, payload.descriptor.typeName, nullptr, true) ==
        SafeBinaryReader::kNotFound)
        return;
    // With no target the node is entered and ended without reading its members.
    if (target.address != nullptr)
        RunNestedSteps(children, context.transfer, target);
    reader.EndTransfer();
}

void SafeReadCallbackStep(const FieldStepPayload& payload, StepRunContext& context)
{
    // A read fills the object, so only the after-deserialize callback applies; a step marked only
    // for before-serialize does nothing here.
    if (payload.afterDeserialize)
        InvokeCallback(payload, context);
}

// FillKindFunctions takes the value and array functions for the kinds from here. None and Count
// are no real kinds, so their rows get null, and the `if constexpr` keeps the read templates from
// being instantiated for them.
struct SafeReadMaker
{
    template <FieldValueKind K> static constexpr bool Supported()
    {
        return K != FieldValueKind::None && K != FieldValueKind::Count;
    }
    template <FieldValueKind K> static FieldStepFn Value()
    {
        if constexpr (Supported<K>())
            return &SafeReadValueStep<K>;
        else
            return nullptr;
    }
    template <FieldValueKind K> static ArrayElementsFn Elements()
    {
        if constexpr (Supported<K>())
            return &SafeReadArrayElements<K>;
        else
            return nullptr;
    }
};
} // namespace

// Built on the first call and shared from then on. Apart from the two markers, each value kind has
// a step here, unlike the remap table, because a read has to restore plain values too.
const FieldStepTable& GetSafeReadStepTable()
{
    static const FieldStepTable s_table = []
    {
        FieldStepTable table{};
        table.key = kPlanKeySafeRead;
        FillKindFunctions<SafeReadMaker>(table);
        table.arrayFieldStep = &SafeReadArrayFieldStep;
        table.nestedStep = &SafeReadNestedObjectStep;
        table.classArrayElements = &SafeReadClassArrayElements;
        table.callbackStep = &SafeReadCallbackStep;
        return table;
    }();
    return s_table;
}
