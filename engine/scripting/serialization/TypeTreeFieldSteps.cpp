// Type-tree generation for script fields: the node structure each field produces, which is also the
// layout the other kinds write and read. No field value is read; callbacks never run.
#include <string>

#include "engine/core/math/AnimationCurve.h"
#include "engine/core/math/Gradient.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/scripting/serialization/FieldStepsInternal.h"
#include "engine/serialize/TypeTreeWriter.h"

using namespace fieldsteps;

namespace
{
// Adds one float child per name to the node that is open at the time, so the caller must have
// begun it. `names` needs at least `count` entries; entries past `count` are ignored.
void DescribeFloats(TypeTreeWriter& writer, const char* const* names, int count)
{
    for (int i = 0; i < count; ++i)
    {
        float value = 0.0f;
        writer.Transfer(value, names[i]);
    }
}

// Sends a default-constructed value through the type's own transfer function, so the children
// follow from that function and not from a list kept here. The node gets a null address, so these
// kinds record no offset even when the field has one.
template <class Native>
void DescribeNative(TypeTreeWriter& writer, const char* name, const char* typeName, uint32_t metaFlags)
{
    Native value;
    writer.BeginTransfer(name, typeName, nullptr, metaFlags);
    // The branch is settled at compile time, so only Gradient needs a TransferTypeTree member.
    if constexpr (std::is_same_v<Native, Gradient>)
        value.TransferTypeTree(writer);
    else
        value.Transfer(writer);
    writer.EndTransfer();
}

// One node for a value of the row, named `name`, at `address` (null: a temporary, no offset recorded).
template <FieldValueKind K>
void Describe(TypeTreeWriter& writer, const char* name, void* address, uint32_t metaFlags, rt::Class* klass)
{
    if constexpr (IsScalarKind(K))
    {
        // A scalar is a leaf: nothing is transferred inside the node, so its byte size has to be
        // set by hand while the node is open.
        writer.BeginTransfer(name, ScalarTypeName(K), address, metaFlags);
        writer.SetActiveByteSize(FixedValueSize(K));
        writer.EndTransfer();
    }
    else if constexpr (K == FieldValueKind::String)
    {
        EngineString text;
        writer.BeginTransfer(name, "string", address, metaFlags);
        SerializeTraits<EngineString>::Transfer(text, writer);
        writer.EndTransfer();
    }
    else if constexpr (K == FieldValueKind::Vector3 || K == FieldValueKind::Vector2 ||
                       K == FieldValueKind::Vector4 || K == FieldValueKind::Quaternion)
    {
        // Shared by the two, three and four component kinds. The count below is the value's size
        // divided by the four bytes of a float, so a 12-byte Vector3 takes x, y, z and leaves out
        // w.
        static const char* const kNames[] = {"x", "y", "z", "w"};
        const char* typeName = K == FieldValueKind::Vector3   ? "Vector3f"
                               : K == FieldValueKind::Vector2 ? "Vector2f"
                               : K == FieldValueKind::Vector4 ? "Vector4f"
                                                              : "Quaternionf";
        // The extra flag is added here and not by the callers, so array elements, which pass 0 as
        // their flags, carry it too.
        writer.BeginTransfer(name, typeName, address, metaFlags | kScriptVectorMetaFlag);
        DescribeFloats(writer, kNames, FixedValueSize(K) / 4);
        writer.EndTransfer();
    }
    else if constexpr (K == FieldValueKind::Rect)
    {
        static const char* const kNames[] = {"x", "y", "width", "height"};
        writer.BeginTransfer(name, "Rectf", address, metaFlags);
        writer.SetVersion(2);
        DescribeFloats(writer, kNames, 4);
        writer.EndTransfer();
    }
    else if constexpr (K == FieldValueKind::Matrix4x4)
    {
        // The first digit changes slowest: index 6 is e12 (6 / 4 = 1, 6 % 4 = 2). The order of the
        // names is the order of the nodes, so it must not be rearranged.
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        writer.BeginTransfer(name, "Matrix4x4f", address, metaFlags);
        DescribeFloats(writer, kNames, 16);
        writer.EndTransfer();
    }
    else if constexpr (K == FieldValueKind::Bounds)
    {
        static const char* const kNames[] = {"x", "y", "z"};
        writer.BeginTransfer(name, "AABB", address, metaFlags);
        // Only the outer AABB node carries the field's address and flags; its two vectors get
        // neither.
        writer.BeginTransfer("m_Center", "Vector3f", nullptr, 0);
        DescribeFloats(writer, kNames, 3);
        writer.EndTransfer();
        writer.BeginTransfer("m_Extent", "Vector3f", nullptr, 0);
        DescribeFloats(writer, kNames, 3);
        writer.EndTransfer();
        writer.EndTransfer();
    }
    else if constexpr (K == FieldValueKind::Color)
    {
        static const char* const kNames[] = {"r", "g", "b", "a"};
        writer.BeginTransfer(name, "ColorRGBA", address, metaFlags);
        DescribeFloats(writer, kNames, 4);
        writer.EndTransfer();
    }
    else if constexpr (K == FieldValueKind::Color32)
    {
        // Shares the type name ColorRGBA with the float colour above, but has a single 32-bit
        // child in place of four floats, and version 2.
        uint32_t rgba = 0;
        writer.BeginTransfer(name, "ColorRGBA", address, metaFlags);
        writer.SetVersion(2);
        writer.Transfer(rgba, "rgba", kMetaFlagHidden);
        writer.EndTransfer();
    }
    else if constexpr (K == FieldValueKind::LayerMask)
    {
        uint32_t bits = 0;
        writer.BeginTransfer(name, "BitField", address, metaFlags);
        writer.SetVersion(2);
        writer.Transfer(bits, "m_Bits", kScriptBitFieldMetaFlag);
        writer.EndTransfer();
    }
    else if constexpr (K == FieldValueKind::AnimationCurve)
        DescribeNative<AnimationCurve>(writer, name, "AnimationCurve", metaFlags);
    else if constexpr (K == FieldValueKind::Gradient)
        DescribeNative<Gradient>(writer, name, "GradientNEW", metaFlags);
    else if constexpr (K == FieldValueKind::RectOffset)
        DescribeNative<RectOffset>(writer, name, "RectOffset", metaFlags);
    else if constexpr (K == FieldValueKind::GUIStyle)
        DescribeNative<GUIStyle>(writer, name, "GUIStyle", metaFlags);
    else if constexpr (K == FieldValueKind::Reference)
    {
        // The class name goes into the type after a dollar sign, so a field of class Texture2D
        // gives PPtr<$Texture2D>; a null class gives PPtr<$>. The string is a local that outlives
        // the open node, since only its character pointer is handed on.
        const std::string typeName =
            std::string("PPtr<$") + (klass != nullptr ? rt::ClassGetName(klass) : "") + ">";
        int32_t instanceID = 0;
        writer.BeginTransfer(name, typeName.c_str(), address, metaFlags);
        pptr_transfer_detail::TransferInstanceID(instanceID, writer);
        writer.EndTransfer();
    }
}

// A tree can be generated from a class alone, without an object. The null check keeps an offset
// from being added to a null base, which would look like a real address to the writer.
uint8_t* FieldAddressOrNull(const StepRunContext& context, const FieldStepPayload& payload)
{
    return context.data.address != nullptr ? FieldAddress(context, payload) : nullptr;
}

template <FieldValueKind K> void TypeTreeValueStep(const FieldStepPayload& payload, StepRunContext& context)
{
    // The cast is unchecked: these steps may run only with a TypeTreeWriter as the transfer, which
    // is why their table has a plan key of its own.
    TypeTreeWriter& writer = *static_cast<TypeTreeWriter*>(context.transfer);
    Describe<K>(writer, payload.descriptor.name, FieldAddressOrNull(context, payload),
                payload.descriptor.metaFlags, C(payload.descriptor.klass));
    if constexpr (AlignsAfter(K))
        writer.Align();
}

// Describes a single element that stands for all of them. The array argument is ignored, so a
// null, empty or full array gives the same nodes. The element class comes from `elementClass`, not
// from the field's own class.
template <FieldValueKind K>
void TypeTreeArrayElements(const FieldStepPayload& payload, StepRunContext& context, ManagedArrayRef&)
{
    TypeTreeWriter& writer = *static_cast<TypeTreeWriter*>(context.transfer);
    writer.BeginTransfer(payload.descriptor.name, "vector", FieldAddressOrNull(context, payload),
                         payload.descriptor.metaFlags);
    writer.BeginArrayTransfer("Array", "Array", nullptr, 0);
    // Elements have no fixed place inside the owning object, so no address is passed.
    Describe<K>(writer, "data", nullptr, 0, C(payload.elementClass));
    writer.EndArrayTransfer();
    // The two alignments differ in place: for bytes and bools it comes while the vector node is
    // still open, for the AlignsAfter kinds once it is closed. Three bools, for example, fill
    // three bytes and would leave the next field unaligned.
    if constexpr (K == FieldValueKind::UInt8 || K == FieldValueKind::Bool)
        writer.Align();
    writer.EndTransfer();
    if constexpr (AlignsAfter(K))
        writer.Align();
}

void TypeTreeClassArrayElements(const FieldStepPayload& payload, StepRunContext& context, ManagedArrayRef&)
{
    TypeTreeWriter& writer = *static_cast<TypeTreeWriter*>(context.transfer);
    // The element's child steps run once, whatever the array's length, because the tree needs only
    // one "data" node.
    StepCursor children = TakeChildSteps(context, payload);
    writer.BeginTransfer(payload.descriptor.name, payload.elementClassName,
                         FieldAddressOrNull(context, payload), payload.descriptor.metaFlags);
    writer.BeginArrayTransfer("Array", "Array", nullptr, 0);
    writer.BeginTransfer("data", "Generic Mono", nullptr, 0);
    ScriptDataRef element; // is-object, no data, no class
    // With no data address in `element`, FieldAddressOrNull returns null for the fields directly
    // inside it, so they record no offset.
    RunNestedSteps(children, context.transfer, element);
    writer.EndTransfer();
    writer.EndArrayTransfer();
    writer.EndTransfer();
}

void TypeTreeArrayFieldStep(const FieldStepPayload& payload, StepRunContext& context)
{
    // A placeholder that fills the shared ArrayElementsFn signature; both element functions in
    // this table leave it unnamed and unused.
    ManagedArrayRef none;
    payload.arrayElements(payload, context, none);
}

void TypeTreeNestedObjectStep(const FieldStepPayload& payload, StepRunContext& context)
{
    TypeTreeWriter& writer = *static_cast<TypeTreeWriter*>(context.transfer);
    // The child steps run against this object, so their field addresses are taken from it and not
    // from the outer object. The nested node itself still uses the field's address in the outer
    // one.
    const ScriptDataRef target = GetOrCreateFieldObject(context, payload, true);
    StepCursor children = TakeChildSteps(context, payload);
    writer.BeginTransfer(payload.descriptor.name, payload.descriptor.typeName,
                         FieldAddressOrNull(context, payload), payload.descriptor.metaFlags);
    RunNestedSteps(children, context.transfer, target);
    writer.EndTransfer();
}

// Does nothing, because a callback may change the fields it is called for, and describing a layout
// must leave the object alone.
void TypeTreeCallbackStep(const FieldStepPayload&, StepRunContext&) {}

// Supplies the per-kind functions to FillKindFunctions. None and Count are not real kinds and get
// null, which also keeps the step templates from being instantiated for them.
struct TypeTreeMaker
{
    template <FieldValueKind K> static constexpr bool Supported()
    {
        return K != FieldValueKind::None && K != FieldValueKind::Count;
    }
    template <FieldValueKind K> static FieldStepFn Value()
    {
        if constexpr (Supported<K>())
            return &TypeTreeValueStep<K>;
        else
            return nullptr;
    }
    template <FieldValueKind K> static ArrayElementsFn Elements()
    {
        if constexpr (Supported<K>())
            return &TypeTreeArrayElements<K>;
        else
            return nullptr;
    }
};
} // namespace

const FieldStepTable& GetTypeTreeStepTable()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // Initialization of a local static is thread-safe, so a first call from a loading thread is
    // fine.
    static const FieldStepTable s_table = []
    {
        FieldStepTable table{};
        table.key = kPlanKeyTypeTree;
        FillKindFunctions<TypeTreeMaker>(table);
        // These four entries do not depend on the field kind, so they are set by hand after the
        // per-kind ones.
        table.arrayFieldStep = &TypeTreeArrayFieldStep;
        table.nestedStep = &TypeTreeNestedObjectStep;
        table.classArrayElements = &TypeTreeClassArrayElements;
        table.callbackStep = &TypeTreeCallbackStep;
        return table;
    }();
    return s_table;
}
