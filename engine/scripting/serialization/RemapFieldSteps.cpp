// Reference remapping of script fields: every object reference a script object holds is handed to the
// remapper, and with write-back replaced by its answer. The remap plan keeps only steps that can touch
// references.
#include <vector>

#include "engine/scripting/serialization/ArrayFieldAccessor.h"
#include "engine/scripting/serialization/FieldStepsInternal.h"
#include "engine/serialize/PPtrRemapper.h"

using namespace fieldsteps;

namespace
{
// Pushes a field's meta flags for the lifetime of the scope, so that the references remapped
// inside it are seen with them. Zero flags push nothing, and `pushed` remembers this so that the
// destructor pops only what was pushed, also on an early return.
struct MetaFlagScope
{
    PPtrRemapper& remapper;
    bool pushed;
    MetaFlagScope(PPtrRemapper& r, uint32_t flags) : remapper(r), pushed(flags != 0)
    {
        if (pushed)
            remapper.PushMetaFlag(flags);
    }
    ~MetaFlagScope()
    {
        if (pushed)
            remapper.PopMetaFlag();
    }
};

// The remapper is asked even without write-back, because it must see each reference; its answer is
// then dropped and the old ID returned. With ID 5 mapped to 9, the result is 9 with write-back and
// 5 without.
int32_t RemapID(PPtrRemapper& remapper, int32_t instanceID)
{
    const int32_t remapped = remapper.GenerateInstanceID(instanceID);
    return remapper.IsWriteBack() ? remapped : instanceID;
}

void RemapReferenceStep(const FieldStepPayload& payload, StepRunContext& context)
{
    PPtrRemapper& remapper = *static_cast<PPtrRemapper*>(context.transfer);
    uint8_t* address = FieldAddress(context, payload);
    // The reference goes through its instance ID: read from the field, remapped, then stored again
    // as an object of the field's class. The store also runs without write-back, with the
    // unchanged ID.
    int32_t instanceID = InstanceIdOfReference(ReferenceAt(address));
    {
        MetaFlagScope scope(remapper, payload.descriptor.metaFlags);
        instanceID = RemapID(remapper, instanceID);
    }
    StoreScriptReference(&ReferenceAt(address), instanceID, C(payload.descriptor.klass), remapper.GetFlags());
}

void RemapReferenceArray(const FieldStepPayload& payload, StepRunContext& context, ManagedArrayRef& array)
{
    PPtrRemapper& remapper = *static_cast<PPtrRemapper*>(context.transfer);
    rt::ArrayBase* managed = A(array.array);
    // Bounds the count by the real array length and by zero. A list with 3 items in an array of 4
    // gives 3, and a count of -1 gives 0.
    const int32_t count = managed != nullptr ? std::max(0, std::min(array.count, managed->Length())) : 0;
    // The IDs are copied out first, so remapping works on this copy and does not depend on the
    // managed array, which the resize below may replace.
    std::vector<int32_t> ids((size_t)count);
    for (int32_t i = 0; i < count; ++i)
        ids[(size_t)i] = InstanceIdOfReference(rt::ArrayGetPointer(managed, i));
    {
        MetaFlagScope scope(remapper, payload.descriptor.metaFlags);
        for (int32_t& id : ids)
            id = RemapID(remapper, id);
    }
    rt::Class* elementClass = C(payload.elementClass);
    ResizeManagedArray(array, elementClass, count);
    // ResizeManagedArray may put another array into the reference, so the pointer taken earlier
    // must be fetched again before storing.
    managed = A(array.array);
    for (int32_t i = 0; i < count; ++i)
        StoreScriptReference(rt::ArrayPointerElementAddress(managed, i), ids[(size_t)i], elementClass,
                             remapper.GetFlags());
}

// A style's nine references (eight backgrounds, then the font), remapped through its own transfer.
void RemapStyle(PPtrRemapper& remapper, GUIStyle& style)
{
    style.Transfer(remapper);
}

void RemapGUIStyleStep(const FieldStepPayload& payload, StepRunContext& context)
{
    PPtrRemapper& remapper = *static_cast<PPtrRemapper*>(context.transfer);
    uint8_t* address = FieldAddress(context, payload);
    rt::Class* klass = C(payload.descriptor.klass);
    // A null field is remapped as a default style and then goes through the same copy back as an
    // existing one.
    GUIStyle style;
    if (rt::Object* wrapper = ReferenceAt(address))
    {
        rt::Object* slot = wrapper;
        CopyWrapperToNative(klass, slot, style);
    }
    {
        MetaFlagScope scope(remapper, payload.descriptor.metaFlags);
        RemapStyle(remapper, style);
    }
    // CopyNativeToWrapper takes the slot by reference and may change it, so the slot is written
    // back to the field before the after-deserialize call uses it.
    rt::Object* slot = ReferenceAt(address);
    CopyNativeToWrapper(klass, style, slot);
    ReferenceAt(address) = slot;
    InvokeInternalOnAfterDeserialize(slot);
}

void RemapGUIStyleArray(const FieldStepPayload& payload, StepRunContext& context, ManagedArrayRef& array)
{
    PPtrRemapper& remapper = *static_cast<PPtrRemapper*>(context.transfer);
    rt::ArrayBase* managed = A(array.array);
    const int32_t count = managed != nullptr ? std::max(0, std::min(array.count, managed->Length())) : 0;
    rt::Class* klass = C(payload.elementClass);
    std::vector<GUIStyle> styles((size_t)count);
    for (int32_t i = 0; i < count; ++i)
    {
        // Null elements keep the default style in their place, so that indices in `styles` and in
        // the array stay equal.
        rt::Object* slot = rt::ArrayGetPointer(managed, i);
        if (slot != nullptr)
            CopyWrapperToNative(klass, slot, styles[(size_t)i]);
    }
    {
        MetaFlagScope scope(remapper, payload.descriptor.metaFlags);
        for (GUIStyle& style : styles)
            RemapStyle(remapper, style);
    }
    ResizeManagedArray(array, klass, count);
    managed = A(array.array);
    for (int32_t i = 0; i < count; ++i)
    {
        rt::Object* slot = rt::ArrayGetPointer(managed, i);
        CopyNativeToWrapper(klass, styles[(size_t)i], slot);
        rt::ArraySetPointer(managed, i, slot);
    }
    // Runs as a second pass, so the callbacks start only when all elements of the array are
    // stored.
    for (int32_t i = 0; i < count; ++i)
        InvokeInternalOnAfterDeserialize(rt::ArrayGetPointer(managed, i));
}

void RemapClassArrayElements(const FieldStepPayload& payload, StepRunContext& context, ManagedArrayRef& array)
{
    PPtrRemapper& remapper = *static_cast<PPtrRemapper*>(context.transfer);
    // The child steps describe one element and follow this step in the plan; they are taken from
    // the cursor here and run again for each element.
    const StepCursor children = TakeChildSteps(context, payload);
    MetaFlagScope scope(remapper, payload.descriptor.metaFlags);
    RunStepsForEachElement(children, context, payload, array);
}

void RemapArrayFieldStep(const FieldStepPayload& payload, StepRunContext& context)
{
    PPtrRemapper& remapper = *static_cast<PPtrRemapper*>(context.transfer);
    ManagedArrayRef array;
    // Without an object there is no field to read, but the element function still runs on an empty
    // array, so a class array takes its child steps off the cursor. Nothing is stored back.
    if (context.data.address == nullptr)
    {
        array.array = A(rt::ArrayNew(C(payload.elementClass), 0));
        array.count = 0;
        payload.arrayElements(payload, context, array);
        return;
    }
    ArrayFieldAccessor accessor(context.data, payload.descriptor.field);
    array = accessor.Get();
    // A null field is handled as an empty array; with write-back, the field then holds that array
    // instead of null.
    if (array.count == -1)
    {
        array.array = A(rt::ArrayNew(C(payload.elementClass), 0));
        array.count = 0;
    }
    payload.arrayElements(payload, context, array);
    if (remapper.IsWriteBack())
        accessor.StoreBack(array);
}

void RemapNestedObjectStep(const FieldStepPayload& payload, StepRunContext& context)
{
    PPtrRemapper& remapper = *static_cast<PPtrRemapper*>(context.transfer);
    const ScriptDataRef target = GetOrCreateFieldObject(context, payload, true);
    // Taken even when there is no target, so that the outer run continues after the children and
    // does not apply them to the outer object.
    StepCursor children = TakeChildSteps(context, payload);
    MetaFlagScope scope(remapper, payload.descriptor.metaFlags);
    if (target.address != nullptr)
        RunNestedSteps(children, context.transfer, target);
}

// Remapping reads the object, so the before-serialize callback runs in both modes; the
// after-deserialize callback runs only when write-back may have changed fields.
void RemapCallbackStep(const FieldStepPayload& payload, StepRunContext& context)
{
    const PPtrRemapper& remapper = *static_cast<PPtrRemapper*>(context.transfer);
    if (payload.beforeSerialize || (payload.afterDeserialize && remapper.IsWriteBack()))
        InvokeCallback(payload, context);
}
} // namespace

// Built once, on first use. Only references and GUI styles have value and array rows; the other
// rows stay null from the empty initialiser, and this is how the plan builder can tell that a
// plain number or string needs no remap step.
const FieldStepTable& GetRemapStepTable()
{
    static const FieldStepTable s_table = []
    {
        FieldStepTable table{};
        table.key = kPlanKeyRemap;
        table.valueSteps[(int)FieldValueKind::Reference] = &RemapReferenceStep;
        table.arrayElements[(int)FieldValueKind::Reference] = &RemapReferenceArray;
        table.valueSteps[(int)FieldValueKind::GUIStyle] = &RemapGUIStyleStep;
        table.arrayElements[(int)FieldValueKind::GUIStyle] = &RemapGUIStyleArray;
        table.arrayFieldStep = &RemapArrayFieldStep;
        table.nestedStep = &RemapNestedObjectStep;
        table.classArrayElements = &RemapClassArrayElements;
        table.callbackStep = &RemapCallbackStep;
        return table;
    }();
    return s_table;
}
