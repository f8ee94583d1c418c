// The streamed kinds of script-field serialization: writing, reading, and reading data of the other
// byte order. Values follow one another in declaration order with no names or lengths; 1- and
// 2-byte values, strings and arrays of short elements are followed by zero bytes up to a multiple of 4.
#include <cstring>

#include "engine/objects/PPtrTransfer.h"
#include "engine/scripting/serialization/ArrayFieldAccessor.h"
#include "engine/scripting/serialization/FieldStepsInternal.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"

using namespace fieldsteps;

namespace
{
// Elements of arrays of serializable classes that store no bytes of their own: at most this many.
constexpr int32_t kMaxEmptyElementCount = 1 << 16;

// -- writing ---------------------------------------------------------------------------------------------

// Writes one value stored at `address` (managed layout). A null wrapper is written as the value a new
// wrapper holds when `constructNull`, else as the default engine value.
template <FieldValueKind K>
void WriteValue(StreamedBinaryWriter& writer, uint8_t* address, rt::Class* klass, bool constructNull)
{
    // The cached writer is used directly, so this function adds no padding after fixed-size
    // values. The caller aligns, once per field or once per whole array.
    CachedWriter& cache = writer.GetCachedWriter();
    if constexpr (K == FieldValueKind::Matrix4x4)
    {
        // Managed memory holds the matrix column by column and the stream holds it row by row, so
        // the 16 floats are reordered in a local and the managed value stays untouched. The float
        // at managed index 4 (row 0, column 1) is written at index 1.
        float rows[16];
        MatrixColumnsToRows(reinterpret_cast<const float*>(address), rows);
        cache.Write(rows, sizeof(rows));
    }
    else if constexpr (IsFixedKind(K))
        cache.Write(address, (size_t)FixedValueSize(K));
    else if constexpr (K == FieldValueKind::String)
    {
        dynamic_array<char> text(kMemTempAlloc);
        ManagedStringToUtf8(reinterpret_cast<rt::String*>(ReferenceAt(address)), text);
        // The stored length counts UTF-8 bytes, not characters. "abc" gives the length 3, three
        // bytes and one zero byte, 8 bytes in all from an aligned start; an empty text gives just
        // the 4-byte length.
        const int32_t length = (int32_t)text.size();
        cache.Write(length);
        if (length != 0)
            cache.Write(text.data(), (size_t)length);
        writer.Align();
    }
    else if constexpr (K == FieldValueKind::Reference)
    {
        // The reference is turned into an instance ID first, and the ID goes through the same
        // function that the reading side uses, which keeps the two layouts equal.
        int32_t instanceID = InstanceIdOfReference(ReferenceAt(address));
        pptr_transfer_detail::TransferInstanceID(instanceID, writer);
    }
    else if constexpr (IsWrapperKind(K))
    {
        // A null slot with `constructNull` false leaves this default-constructed value as it is: a
        // null RectOffset element is written as four zeros, a null GUIStyle element with richText
        // and stretchWidth set.
        typename NativeOfKind<K>::T value;
        rt::Object* slot = ReferenceAt(address);
        if (slot != nullptr || constructNull)
            CopyWrapperToNative(klass, slot, value);
        if constexpr (K == FieldValueKind::Gradient)
            value.TransferStreamWrite(writer);
        else
            value.Transfer(writer);
    }
}

// Writes one field. `constructNull` is true here and false for array elements, so a null wrapper
// in a field and a null wrapper in an array can be stored with different values.
template <FieldValueKind K> void WriteValueStep(const FieldStepPayload& payload, StepRunContext& context)
{
    StreamedBinaryWriter& writer = *static_cast<StreamedBinaryWriter*>(context.transfer);
    WriteValue<K>(writer, FieldAddress(context, payload), C(payload.descriptor.klass), true);
    // Padding belongs to the field and not to WriteValue, because array elements are packed. Three
    // bool fields take 12 bytes, while an array of three bools takes 4 for the count, 3 for the
    // values and 1 of padding.
    if constexpr (AlignsAfter(K))
        writer.Align();
}

// Writes the count, then the elements without gaps, then one padding for the whole array where the
// kind needs it.
template <FieldValueKind K>
void WriteArrayElements(const FieldStepPayload& payload, StepRunContext& context, ManagedArrayRef& array)
{
    StreamedBinaryWriter& writer = *static_cast<StreamedBinaryWriter*>(context.transfer);
    rt::ArrayBase* managed = A(array.array);
    // The count is limited to the array's real length, since a list can use fewer elements than
    // its array has. A count of 3 over a length of 4 writes 3, a count of 5 over the same array
    // writes 4, and a null array or negative count writes 0.
    const int32_t count = managed != nullptr ? std::max(0, std::min(array.count, managed->Length())) : 0;
    writer.GetCachedWriter().Write(count);
    if (count != 0)
    {
        const int32_t elementSize = rt::ClassGetArrayElementSize(rt::ObjectGetClass(managed));
        if constexpr (IsFixedKind(K) && K != FieldValueKind::Matrix4x4)
        {
            // One block copy is right only while a managed element is exactly as large as its
            // stored value. With another element size each value is written from its own address.
            // Matrices never come here, as their floats have to be reordered.
            if (elementSize == FixedValueSize(K))
                writer.GetCachedWriter().Write(managed->Data(), (size_t)count * (size_t)elementSize);
            else
                for (int32_t i = 0; i < count; ++i)
                    WriteValue<K>(writer,
                                  static_cast<uint8_t*>(rt::ArrayElementAddress(managed, i, elementSize)),
                                  C(payload.elementClass), false);
        }
        else
        {
            for (int32_t i = 0; i < count; ++i)
                WriteValue<K>(writer, static_cast<uint8_t*>(rt::ArrayElementAddress(managed, i, elementSize)),
                              C(payload.elementClass), false);
        }
    }
    if constexpr (AlignsAfter(K))
        writer.Align();
}

// Writes the count and then runs the class's child steps once per element. The child steps are
// taken even for a null or empty array, so the context is left the same whatever the count is.
void WriteClassArrayElements(const FieldStepPayload& payload, StepRunContext& context, ManagedArrayRef& array)
{
    StreamedBinaryWriter& writer = *static_cast<StreamedBinaryWriter*>(context.transfer);
    const StepCursor children = TakeChildSteps(context, payload);
    rt::ArrayBase* managed = A(array.array);
    const int32_t count = managed != nullptr ? std::max(0, std::min(array.count, managed->Length())) : 0;
    writer.GetCachedWriter().Write(count);
    // The steps have to visit exactly as many elements as the count just written, so they get the
    // limited count. A separate reference is used and the caller's `array` is not altered.
    ManagedArrayRef visited{array.array, count};
    RunStepsForEachElement(children, context, payload, visited);
}

void WriteArrayFieldStep(const FieldStepPayload& payload, StepRunContext& context)
{
    ManagedArrayRef array;
    if (context.data.address != nullptr)
        array = ArrayFieldAccessor(context.data, payload.descriptor.field).Get();
    // A count of -1 marks a field without an array. It is replaced by a new array of length 0 and
    // so stored as the count 0. The replacement is local to this call: nothing is stored back into
    // the object.
    if (array.count == -1)
    {
        array.array = A(rt::ArrayNew(C(payload.elementClass), 0));
        array.count = 0;
    }
    payload.arrayElements(payload, context, array);
}

// The nested-class step of the streamed and remap kinds: the nested target (created and stored when
// null), then its steps.
void NestedObjectStep(const FieldStepPayload& payload, StepRunContext& context)
{
    const ScriptDataRef target = GetOrCreateFieldObject(context, payload, true);
    StepCursor children = TakeChildSteps(context, payload);
    if (target.address != nullptr)
        RunNestedSteps(children, context.transfer, target);
}

// The writing table's callback step. It does nothing unless the payload asks for the call before
// serialization; the reading tables use ReadCallbackStep, which looks at the other flag.
void WriteCallbackStep(const FieldStepPayload& payload, StepRunContext& context)
{
    if (payload.beforeSerialize)
        InvokeCallback(payload, context);
}

void ReadCallbackStep(const FieldStepPayload& payload, StepRunContext& context)
{
    if (payload.afterDeserialize)
        InvokeCallback(payload, context);
}

// -- reading ---------------------------------------------------------------------------------------------

template <bool kSwap, FieldValueKind K>
void ReadValue(StreamedBinaryReaderT<kSwap>& reader, uint8_t* address, rt::Class* klass)
{
    // Like WriteValue, this leaves the alignment after fixed-size values to the caller, so that
    // packed array elements can be read with it.
    CachedReader& cache = reader.GetCachedReader();
    if constexpr (K == FieldValueKind::Bool)
    {
        // Read through a local and stored once, already 0 or 1 (a byte stored and read straight back
        // waits on the store).
        uint8_t byte = 0;
        cache.Read(byte);
        *address = byte != 0 ? 1 : 0;
    }
    else if constexpr (IsFixedKind(K))
    {
        cache.Read(address, (size_t)FixedValueSize(K));
        // Each unit is swapped on its own, in place: the 64 bytes of a matrix are 16 floats and
        // get 16 swaps. This comes before the reordering below, which then handles floats in
        // native order.
        if constexpr (kSwap)
            SwapValues(address, (size_t)(FixedValueSize(K) / SwapUnit(K)), SwapUnit(K));
        if constexpr (K == FieldValueKind::Matrix4x4)
            MatrixRowsToColumns(reinterpret_cast<float*>(address));
    }
    else if constexpr (K == FieldValueKind::String)
    {
        int32_t length = 0;
        reader.ReadValue(length);
        // The length is tested against the bytes left before the buffer is sized with it, so a
        // damaged length cannot cause a huge allocation. A refused length is treated as 0 and the
        // field receives an empty string.
        if (!CheckStoredCount(cache, length, 1))
            length = 0;
        dynamic_array<char> text(kMemTempAlloc);
        text.resize_uninitialized((size_t)length);
        if (length != 0)
            reader.ReadDirect(text.data(), (size_t)length);
        reader.Align();
        ReferenceAt(address) = NewStringFromStoredBytes(text.data(), (size_t)length);
    }
    else if constexpr (K == FieldValueKind::Reference)
    {
        int32_t instanceID = 0;
        pptr_transfer_detail::TransferInstanceID(instanceID, reader);
        StoreScriptReference(&ReferenceAt(address), instanceID, klass, reader.GetFlags());
    }
    else if constexpr (IsWrapperKind(K))
    {
        typename NativeOfKind<K>::T value;
        if constexpr (K == FieldValueKind::Gradient)
        {
            if constexpr (kSwap)
                value.TransferStreamReadSwapped(reader);
            else
                value.TransferStreamRead(reader);
        }
        else
            value.Transfer(reader);
        // The field's present wrapper, or null, goes into the copy, and whatever `slot` holds
        // afterwards is stored back into the field.
        rt::Object* slot = ReferenceAt(address);
        CopyNativeToWrapper(klass, value, slot);
        ReferenceAt(address) = slot;
    }
}

// Reads one field: the value, the padding its kind needs, then the callback of a GUI style. The
// callback comes last because it is invoked on the wrapper that ReadValue has just filled and
// stored.
template <bool kSwap, FieldValueKind K>
void ReadValueStep(const FieldStepPayload& payload, StepRunContext& context)
{
    auto& reader = *static_cast<StreamedBinaryReaderT<kSwap>*>(context.transfer);
    uint8_t* address = FieldAddress(context, payload);
    ReadValue<kSwap, K>(reader, address, C(payload.descriptor.klass));
    if constexpr (AlignsAfter(K))
        reader.Align();
    if constexpr (K == FieldValueKind::GUIStyle)
        InvokeInternalOnAfterDeserialize(ReferenceAt(address));
}

// The head of a run of fixed-size values (native byte order): the whole run in one copy when its bytes
// lie in the current block, else the head's own value, the run's later steps then reading theirs.
void ReadFixedRunStep(const FieldStepPayload& payload, StepRunContext& context)
{
    // The plain reader type is named here, so this step fits only the table for native byte order;
    // the copied bytes are not swapped.
    auto& reader = *static_cast<StreamedBinaryReader*>(context.transfer);
    if (const uint8_t* bytes = reader.GetCachedReader().TakeInBlock((size_t)payload.runBytes))
    {
        // The copy relies on the run's fields lying in the object exactly as in the stream,
        // without gaps, starting at the head's address.
        std::memcpy(FieldAddress(context, payload), bytes, (size_t)payload.runBytes);
        // The later steps of the run have had their values copied, so they are skipped. For a run
        // of three floats `runBytes` is 12 and `runFollowing` is 2, the head not being counted.
        // `current` and `left` must move together.
        context.cursor->current += payload.runFollowing;
        context.cursor->left -= (size_t)payload.runFollowing;
        return;
    }
    payload.runFirst(payload, context);
}

// Bools one by one, each value and its padding, as their own steps read them.
__attribute__((noinline)) void ReadBoolsOneByOne(CachedReader& cache, uint8_t* to, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        uint8_t byte = 0;
        cache.Read(byte);
        to[i] = byte != 0 ? 1 : 0;
        // Aligning after every value also handles a start off a multiple of 4: from position 6 the
        // first bool is read at 6 and the next at 8.
        cache.Align();
    }
}

// The head of a run of bools. From a position on a multiple of 4 with all of the run's bytes in the
// current block, each value is the first byte of its 4; otherwise they are read one by one.
void ReadBoolRunStep(const FieldStepPayload& payload, StepRunContext& context)
{
    CachedReader& cache = static_cast<StreamedBinaryReader*>(context.transfer)->GetCachedReader();
    uint8_t* to = FieldAddress(context, payload);
    const size_t count = (size_t)payload.runFollowing + 1;
    // The position is tested first, so nothing is taken from the reader when the 4-byte spacing
    // does not hold. From position 8 a run of three takes 12 bytes, finds its values at 8, 12 and
    // 16, and ends aligned at 20.
    const uint8_t* bytes = cache.GetPosition() % 4 == 0 ? cache.TakeInBlock(count * 4) : nullptr;
    if (bytes != nullptr)
        for (size_t i = 0; i < count; ++i)
            to[i] = bytes[i * 4] != 0 ? 1 : 0;
    else
        ReadBoolsOneByOne(cache, to, count);
    // Both branches have read the whole run, so the following steps are skipped in either case.
    // ReadFixedRunStep differs: its fallback reads just the head and leaves the cursor alone.
    context.cursor->current += payload.runFollowing;
    context.cursor->left -= (size_t)payload.runFollowing;
}

// Reads the count, resizes the managed array, fills it, and then reads the padding. `array` is
// updated in place and the caller stores it into the field.
template <bool kSwap, FieldValueKind K>
void ReadArrayElements(const FieldStepPayload& payload, StepRunContext& context, ManagedArrayRef& array)
{
    auto& reader = *static_cast<StreamedBinaryReaderT<kSwap>*>(context.transfer);
    CachedReader& cache = reader.GetCachedReader();
    int32_t count = 0;
    reader.ReadValue(count);
    // The count is checked against the bytes left before anything is allocated for it.
    if (!CheckStoredCount(cache, count, MinimumStoredBytes(K)))
        count = 0;
    rt::Class* elementClass = C(payload.elementClass);
    // This also runs for a count of 0, including a refused one, so old elements do not survive a
    // read of an empty array.
    ResizeManagedArray(array, elementClass, count);
    rt::ArrayBase* managed = A(array.array);
    if (count != 0 && managed != nullptr)
    {
        const int32_t elementSize = rt::ClassGetArrayElementSize(rt::ObjectGetClass(managed));
        if constexpr (IsFixedKind(K) && K != FieldValueKind::Matrix4x4)
        {
            if (elementSize == FixedValueSize(K))
            {
                // The block is read raw and corrected in place afterwards: multi-byte units are
                // swapped for the other byte order, and bools are brought to 0 or 1, so that a
                // stored 2 becomes 1.
                reader.ReadDirect(managed->Data(), (size_t)count * (size_t)elementSize);
                if constexpr (kSwap)
                    SwapValues(managed->Data(), (size_t)count * (size_t)(FixedValueSize(K) / SwapUnit(K)),
                               SwapUnit(K));
                if constexpr (K == FieldValueKind::Bool)
                    NormaliseStoredBools(static_cast<uint8_t*>(managed->Data()), (size_t)count);
            }
            else
                for (int32_t i = 0; i < count; ++i)
                    ReadValue<kSwap, K>(
                        reader, static_cast<uint8_t*>(rt::ArrayElementAddress(managed, i, elementSize)),
                        elementClass);
        }
        else
        {
            for (int32_t i = 0; i < count; ++i)
                ReadValue<kSwap, K>(reader,
                                    static_cast<uint8_t*>(rt::ArrayElementAddress(managed, i, elementSize)),
                                    elementClass);
        }
    }
    // One padding follows the whole array. Five 2-byte elements take 4 bytes for the count, 10 for
    // the values and 2 of padding.
    if constexpr (AlignsAfter(K))
        reader.Align();
    // The callbacks run in a second pass, once all elements and the padding have been read.
    if constexpr (K == FieldValueKind::GUIStyle)
        for (int32_t i = 0; managed != nullptr && i < count; ++i)
            InvokeInternalOnAfterDeserialize(rt::ArrayGetPointer(managed, i));
}

template <bool kSwap>
void ReadClassArrayElements(const FieldStepPayload& payload, StepRunContext& context, ManagedArrayRef& array)
{
    auto& reader = *static_cast<StreamedBinaryReaderT<kSwap>*>(context.transfer);
    CachedReader& cache = reader.GetCachedReader();
    const StepCursor children = TakeChildSteps(context, payload);
    int32_t count = 0;
    reader.ReadValue(count);
    // When an element stores at least one byte, the bytes left limit the count. When it stores
    // none, the stream gives no limit, so the fixed maximum applies: 65536 elements are accepted
    // and 65537 are refused.
    if (StepsConsumeBytes(children.begin, children.end))
    {
        if (!CheckStoredCount(cache, count, 1))
            count = 0;
    }
    else if (count < 0 || count > kMaxEmptyElementCount)
    {
        CheckStoredCount(cache, -1, 1); // reports the damaged count and fails the reader
        count = 0;
    }
    ResizeManagedArray(array, C(payload.elementClass), count);
    RunStepsForEachElement(children, context, payload, array);
}

template <bool kSwap> void ReadArrayFieldStep(const FieldStepPayload& payload, StepRunContext& context)
{
    ManagedArrayRef array;
    // Without an object the array is still read, into a local that is then dropped, because the
    // values after it can be found only once its bytes are consumed.
    if (context.data.address == nullptr)
    {
        payload.arrayElements(payload, context, array);
        return;
    }
    ArrayFieldAccessor accessor(context.data, payload.descriptor.field);
    array = accessor.Get();
    payload.arrayElements(payload, context, array);
    // Resizing may have put another array or count into the local reference, so it is written back
    // to the field after the elements are read. A count still at -1 means there is no array to
    // store.
    if (array.count != -1)
        accessor.StoreBack(array);
}

// Gives FillKindFunctions the writing function for each kind. None and Count are not value kinds
// and get null; `if constexpr` also keeps the step templates from being instantiated for them.
struct WriteMaker
{
    template <FieldValueKind K> static FieldStepFn Value()
    {
        if constexpr (K == FieldValueKind::None || K == FieldValueKind::Count)
            return nullptr;
        else
            return &WriteValueStep<K>;
    }
    template <FieldValueKind K> static ArrayElementsFn Elements()
    {
        if constexpr (K == FieldValueKind::None || K == FieldValueKind::Count)
            return nullptr;
        else
            return &WriteArrayElements<K>;
    }
};

// The byte order is a parameter of the struct because the member templates are parameterised by
// the kind alone.
template <bool kSwap> struct ReadMaker
{
    template <FieldValueKind K> static FieldStepFn Value()
    {
        if constexpr (K == FieldValueKind::None || K == FieldValueKind::Count)
            return nullptr;
        else
            return &ReadValueStep<kSwap, K>;
    }
    template <FieldValueKind K> static ArrayElementsFn Elements()
    {
        if constexpr (K == FieldValueKind::None || K == FieldValueKind::Count)
            return nullptr;
        else
            return &ReadArrayElements<kSwap, K>;
    }
};

template <bool kSwap> FieldStepTable MakeReadTable()
{
    FieldStepTable table{};
    table.key = kSwap ? kPlanKeyStreamedReadSwapped : kPlanKeyStreamedRead;
    FillKindFunctions<ReadMaker<kSwap>>(table);
    table.arrayFieldStep = &ReadArrayFieldStep<kSwap>;
    table.nestedStep = &NestedObjectStep;
    table.classArrayElements = &ReadClassArrayElements<kSwap>;
    table.callbackStep = &ReadCallbackStep;
    // The run steps are left null for swapped data: a block copy would keep the bytes in the wrong
    // order, and both functions cast to the native reader. Each value is then read by its own
    // step.
    table.fixedRunStep = kSwap ? nullptr : &ReadFixedRunStep;
    table.boolRunStep = kSwap ? nullptr : &ReadBoolRunStep;
    return table;
}
} // namespace

// The table is built on the first call and shared afterwards; initialisation of a local static is
// thread-safe. The run steps are not set here, as runs are a matter of the reading side.
const FieldStepTable& GetWriteStepTable()
{
    static const FieldStepTable s_table = []
    {
        FieldStepTable table{};
        table.key = kPlanKeyStreamedWrite;
        FillKindFunctions<WriteMaker>(table);
        table.arrayFieldStep = &WriteArrayFieldStep;
        table.nestedStep = &NestedObjectStep;
        table.classArrayElements = &WriteClassArrayElements;
        table.callbackStep = &WriteCallbackStep;
        return table;
    }();
    return s_table;
}

// For data in native byte order; this is the reading table that has the run steps.
const FieldStepTable& GetStreamedReadStepTable()
{
    static const FieldStepTable s_table = MakeReadTable<false>();
    return s_table;
}

// For data of the other byte order. Its steps cast the context's transfer to the swapping reader
// without a check, so the table and the reader must be chosen together.
const FieldStepTable& GetSwappedReadStepTable()
{
    static const FieldStepTable s_table = MakeReadTable<true>();
    return s_table;
}
