// The helpers every kind's step functions share, and the array and list field access.
#include <algorithm>
#include <vector>

#include "engine/core/threads/Mutex.h"
#include "engine/core/utilities/UnicodeConversion.h"

#include "engine/objects/Object.h"
#include "engine/objects/PPtr.h"
#include "engine/objects/PersistentManagerInterface.h"
#include "engine/objects/ScriptingBridgeInterface.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/serialization/ArrayFieldAccessor.h"
#include "engine/scripting/serialization/FieldStepsInternal.h"
#include "engine/serialize/SwapEndian.h"

using namespace fieldsteps;
using scripting_detail::F;

namespace
{
// Null selects DefaultReferenceResolver, so references resolve even when no resolver was ever set.
ScriptFieldReferenceResolver g_ReferenceResolver = nullptr;

// Finds the native object first, by a route the transfer flags choose, then asks the bridge for
// its managed object. An ID without a native object gives null.
ScriptingObjectPtr DefaultReferenceResolver(int32_t instanceID, uint32_t transferFlags)
{
    Object* native = nullptr;
    // The threaded lookup needs both flags; a transfer with only one of them set goes through
    // DereferencePPtr.
    if ((transferFlags & TransferFileReferences) != 0 && (transferFlags & TransferLockedReferenceLookup) != 0)
        native = Object::FindOrReadThreaded(instanceID, true);
    else
        native = DereferencePPtr(instanceID);
    if (native == nullptr)
        return nullptr;
    return GetScriptingBridge().GetOrCreateScriptingObject(native);
}

// A stored reference to a script component that the running load has prepared but not read yet: the
// component's script instance only comes with its own read. `owner` (kept alive by the handle) is the
// instance whose transfer holds the slot; the slot lies in it or in an object it holds.
struct PendingScriptReference
{
    // Raw address of the field or array slot to fill. It stays valid only while the memory around
    // it lives, which is why the entry holds a handle on the owner.
    rt::Object** slot = nullptr;
    rt::Object* owner = nullptr;
    // Must be released through FreePending when the entry leaves the list.
    uint32_t ownerHandle = 0;
    // Never 0: StoreScriptReference returns before keeping an entry for ID 0.
    int32_t targetID = 0;
    // Null accepts an instance of any class.
    rt::Class* expected = nullptr;
};

// Guards g_PendingReferences; each function that reads or changes the list holds it while doing
// so.
Mutex g_PendingMutex;
std::vector<PendingScriptReference> g_PendingReferences;

// The instance whose fields the running transfer of this thread visits.
thread_local rt::Object* t_TransferRoot = nullptr;

// Whether the ID names a script component of a load that has no script instance yet (prepared for
// reading, not registered). A live component without an instance has no script to give it one.
bool IsScriptComponentAwaitingItsRead(int32_t instanceID)
{
    if (Object::IDToPointer(instanceID) != nullptr)
        return false;
    Object* native = GetPersistentObjectProvider().FindOrReadObjectThreaded(instanceID);
    // A component that already has its instance is not waiting. If its reference still came out
    // null, the cause lies elsewhere, such as a class mismatch, and keeping an entry would not
    // help.
    return native != nullptr && native->IsDerivedFromClass(MonoBehaviour::kClassID) &&
           native->GetCachedScriptObject() == nullptr;
}

// Entries are plain structs without a destructor, so erasing one does not release its handle. Call
// this once for each entry that leaves the list, or the owner is kept alive for good.
void FreePending(PendingScriptReference& pending)
{
    Scripting::GCHandleFree(pending.ownerHandle);
    pending.ownerHandle = 0;
}
} // namespace

// Remembers the root that was set before, so a transfer started inside another one on the same
// thread gives the outer root back when it ends. A null root makes StoreScriptReference keep no
// entries.
ScriptTransferRootScope::ScriptTransferRootScope(ScriptingObjectPtr root) : m_Previous(t_TransferRoot)
{
    t_TransferRoot = O(root);
}

ScriptTransferRootScope::~ScriptTransferRootScope()
{
    t_TransferRoot = m_Previous;
}

// Makes one pass over the kept entries: those owned by the instance are dropped, those aimed at
// its ID are filled and dropped, and the rest stay for later reads.
void ResolvePendingScriptReferencesTo(ScriptingObjectPtr instance)
{
    rt::Object* object = O(instance);
    if (object == nullptr)
        return;
    const int32_t targetID = Scripting::GetInstanceIdFromScriptingObject(instance);
    ScopedMutexLock lock(g_PendingMutex);
    if (g_PendingReferences.empty())
        return;
    // The instance is read again: what its slots waited for is read into them anew.
    auto end =
        std::remove_if(g_PendingReferences.begin(), g_PendingReferences.end(),
                       [&](PendingScriptReference& pending)
                       {
                           // This test comes before the target test, so an entry whose owner is
                           // also its target is dropped and not filled.
                           if (pending.owner == object)
                           {
                               FreePending(pending);
                               return true;
                           }
                           // With ID 0 nothing can be matched by target, but the entries the
                           // instance owns have still been dropped above.
                           if (targetID == 0 || pending.targetID != targetID)
                               return false;
                           // The class check of the read: another class leaves the field null; a
                           // slot given a value since (a callback) keeps it.
                           if (*pending.slot == nullptr && (pending.expected == nullptr ||
                                                            rt::ObjectIsInstance(object, pending.expected)))
                               *pending.slot = object;
                           // The entry goes whether or not the slot was filled: a value already
                           // there or a class mismatch also settles it.
                           FreePending(pending);
                           return true;
                       });
    // remove_if calls the predicate exactly once per entry, so no handle is freed twice. The tail
    // erased here holds leftover values only; the handles of the removed entries are already
    // released.
    g_PendingReferences.erase(end, g_PendingReferences.end());
}

// The handles are released before the list is cleared, because clearing alone would leave the
// owners held.
void DropPendingScriptReferences()
{
    ScopedMutexLock lock(g_PendingMutex);
    for (PendingScriptReference& pending : g_PendingReferences)
        FreePending(pending);
    g_PendingReferences.clear();
}

size_t GetPendingScriptReferenceCount()
{
    ScopedMutexLock lock(g_PendingMutex);
    return g_PendingReferences.size();
}

// Passing null brings the default resolver back.
void SetScriptFieldReferenceResolver(ScriptFieldReferenceResolver resolver)
{
    g_ReferenceResolver = resolver;
}

namespace fieldsteps
{
rt::Object* NewObjectConstructed(rt::Class* klass)
{
    // A class whose static constructor throws cannot be made; the exception is logged and the caller
    // gets no object (the field or slot stays null and its steps are skipped).
    ScriptingObjectPtr object = Scripting::ObjectNew(scripting_detail::C(klass));
    Scripting::ObjectRunConstructorLogged(object);
    return O(object);
}

// Chooses between three outcomes: no data at hand, a struct used in place, or an object behind a
// reference. When `store` is false a newly made object is only returned, and the field itself
// stays null.
ScriptDataRef GetOrCreateFieldObject(const StepRunContext& context, const FieldStepPayload& payload,
                                     bool store)
{
    rt::Class* klass = C(payload.descriptor.klass);
    const bool isStruct = payload.descriptor.typeCode == Scripting::kTypeValueType;
    ScriptDataRef result;
    result.klass = payload.descriptor.klass;
    if (context.data.address == nullptr)
    {
        // Without containing data there is no memory for a struct, so its address stays null. A
        // class still gets an object, but its constructor is not run.
        if (isStruct)
        {
            result.isObject = false;
            result.address = nullptr;
        }
        else
            result.address = O(Scripting::ObjectNew(payload.descriptor.klass));
        return result;
    }
    uint8_t* address = FieldAddress(context, payload);
    if (isStruct)
    {
        // Struct data inside its container has no object header of its own. FieldAddress reads
        // this flag to subtract the header size from field offsets.
        result.isObject = false;
        result.address = address;
        return result;
    }
    rt::Object* object = ReferenceAt(address);
    if (object == nullptr)
    {
        object = NewObjectConstructed(klass);
        if (store)
            ReferenceAt(address) = object;
    }
    result.address = object;
    return result;
}

// Child steps lie directly behind their parent step in one flat sequence. With 5 steps left and a
// childCount of 3, the children get the next 3 and the parent cursor moves on with 2 left.
// Skipping this call would run the children as steps of the outer object.
StepCursor TakeChildSteps(StepRunContext& context, const FieldStepPayload& payload)
{
    StepCursor& parent = *context.cursor;
    // Bounded by what is left, so the child cursor cannot run past the end of its parent.
    const size_t count = std::min<size_t>((size_t)payload.childCount, parent.left);
    StepCursor children;
    children.begin = parent.current;
    children.current = parent.current;
    children.end = parent.current + count;
    children.left = count;
    parent.current += count;
    parent.left -= count;
    return children;
}

// `elementSize` matters only for struct elements; class elements are reached as pointers. A new
// object for a null slot is written into the array at once, so the array itself changes even
// before any step runs.
ScriptDataRef GetClassArrayElement(const FieldStepPayload& payload, rt::ArrayBase* managed, int32_t index,
                                   int32_t elementSize)
{
    ScriptDataRef element;
    element.klass = payload.elementClass;
    if (payload.elementTypeCode == Scripting::kTypeValueType)
    {
        element.isObject = false;
        element.address = rt::ArrayElementAddress(managed, index, elementSize);
        return element;
    }
    rt::Object* object = rt::ArrayGetPointer(managed, index);
    if (object == nullptr)
    {
        object = NewObjectConstructed(C(payload.elementClass));
        rt::ArraySetPointer(managed, index, object);
    }
    element.address = object;
    return element;
}

void RunStepsForEachElement(const StepCursor& children, StepRunContext& context,
                            const FieldStepPayload& payload, const ManagedArrayRef& array)
{
    rt::ArrayBase* managed = A(array.array);
    if (managed == nullptr || array.count <= 0)
        return;
    // The stride comes from the array's own class, not from the payload.
    const int32_t elementSize = rt::ClassGetArrayElementSize(rt::ObjectGetClass(managed));
    // A count above the array length is cut, so count 5 with length 3 runs 3 elements. For a list
    // with count 5 and room for 8, only the 5 used elements are visited.
    const int32_t count = std::min(array.count, managed->Length());
    for (int32_t i = 0; i < count; ++i)
    {
        const ScriptDataRef element = GetClassArrayElement(payload, managed, i, elementSize);
        if (element.address == nullptr)
            continue;
        // Running the steps advances the cursor, so each element starts from a fresh copy; sharing
        // one would leave no steps for the second element.
        StepCursor cursor = children;
        RunNestedSteps(cursor, context.transfer, element);
    }
}

// Compares the used count, not the array's length: a list with count 5 and room for 8 keeps its
// array when 5 is asked for, but gets a new one for 8. Old elements are not copied over. The new
// array is known only to `array` until the caller stores it, for example with StoreBack.
void ResizeManagedArray(ManagedArrayRef& array, rt::Class* elementClass, int32_t count)
{
    // A null array is replaced even when the count is 0, so an empty stored array becomes an empty
    // array and not null.
    if (array.array != nullptr && array.count == count)
        return;
    array.array = A(rt::ArrayNew(elementClass, count));
    array.count = count;
}

rt::Object* ResolveScriptReference(int32_t instanceID, rt::Class* expected, uint32_t transferFlags)
{
    if (instanceID == 0)
        return nullptr;
    ScriptFieldReferenceResolver resolver =
        g_ReferenceResolver ? g_ReferenceResolver : DefaultReferenceResolver;
    rt::Object* object = O(resolver(instanceID, transferFlags));
    // A null `expected` switches the class check off.
    if (object != nullptr && expected != nullptr && !rt::ObjectIsInstance(object, expected))
        return nullptr;
    return object;
}

void StoreScriptReference(rt::Object** slot, int32_t instanceID, rt::Class* expected, uint32_t transferFlags)
{
    // The slot is written in every case, so a reference that does not resolve clears an older
    // value.
    rt::Object* object = ResolveScriptReference(instanceID, expected, transferFlags);
    *slot = object;
    // An entry is kept only for a nonzero ID that gave no object, inside a root scope and under
    // locked lookup. The provider is asked last, so the cheap tests spare most references that
    // lookup.
    if (object != nullptr || instanceID == 0 || t_TransferRoot == nullptr ||
        (transferFlags & TransferLockedReferenceLookup) == 0 || !IsScriptComponentAwaitingItsRead(instanceID))
        return;
    PendingScriptReference pending;
    pending.slot = slot;
    pending.owner = t_TransferRoot;
    // The handle is on the root instance, which also covers a slot inside a nested object for as
    // long as the root holds that object.
    pending.ownerHandle = Scripting::GCHandleNew(scripting_detail::O(t_TransferRoot));
    pending.targetID = instanceID;
    pending.expected = expected;
    ScopedMutexLock lock(g_PendingMutex);
    g_PendingReferences.push_back(pending);
}

int32_t InstanceIdOfReference(rt::Object* object)
{
    return Scripting::GetInstanceIdFromScriptingObject(scripting_detail::O(object));
}

void InvokeCallback(const FieldStepPayload& payload, const StepRunContext& context)
{
    if (payload.callback == nullptr || context.data.address == nullptr)
        return;
    void* self = context.data.address;
    // A struct's address points at its first field, with no header in front. Moving it back by the
    // header size gives it the same distance to the fields as an object pointer has.
    if (!context.data.isObject)
        self = static_cast<uint8_t*>(self) - rt::kObjectHeaderSize;
    // An exception thrown by the callback is logged and goes no further, so the transfer carries
    // on with its next step.
    ScriptingObjectPtr exception = nullptr;
    Scripting::RuntimeInvoke(payload.callback, self, nullptr, &exception);
    if (exception != nullptr)
        Scripting::LogException(exception, 0);
}

void InvokeInternalOnAfterDeserialize(rt::Object* style)
{
    rt::Class* styleClass = C(GetFieldSerializationClasses().guiStyle);
    if (style == nullptr || styleClass == nullptr)
        return;
    // Looked up by name with no parameters; a class without the method is skipped quietly.
    ScriptingMethodPair method =
        Scripting::FindMethodByName(scripting_detail::C(styleClass), "InternalOnAfterDeserialize", 0);
    if (!method)
        return;
    ScriptingObjectPtr exception = nullptr;
    Scripting::RuntimeInvoke(method.method, style, nullptr, &exception);
    if (exception != nullptr)
        Scripting::LogException(exception, 0);
}

// The range is flat, so value steps nested below a class step are found as well. An empty range
// gives false.
bool StepsConsumeBytes(const FieldTransferStep* begin, const FieldTransferStep* end)
{
    for (const FieldTransferStep* step = begin; step != end; ++step)
    {
        if (step->payload.stepType == FieldStepType::Value || step->payload.stepType == FieldStepType::Array)
            return true;
    }
    return false;
}

void ManagedStringToUtf8(rt::String* string, dynamic_array<char>& out)
{
    out.clear();
    const int32_t length = rt::StringLength(string);
    if (length == 0)
        return;
    const char16_t* chars = rt::StringChars(string);
    // A zero code unit ends the text.
    int32_t used = 0;
    while (used < length && chars[used] != 0)
        ++used;
    // Text that starts with a zero unit also ends here, with `out` already cleared.
    if (used == 0)
        return;
    // The engine's converter, as for every managed string that becomes an engine string.
    out.resize_uninitialized((size_t)used * 4);
    // Four bytes per code unit is a sure upper bound: one unit takes at most 3 bytes in UTF-8, and
    // a surrogate pair takes 4 for its two units. The buffer is then cut to what was written.
    size_t written = 0;
    ConvertUTF16toUTF8(reinterpret_cast<const uint16_t*>(chars), (size_t)used, out.data(), &written);
    out.resize_uninitialized(written);
}

rt::String* NewStringFromStoredBytes(const char* bytes, size_t length)
{
    // memchr must not be given a null pointer even for zero bytes, so empty input skips the
    // search. For the 5 bytes 'a', 'b', 0, 'c', 'd' the length becomes 2.
    const void* zero = length != 0 ? std::memchr(bytes, 0, length) : nullptr;
    if (zero != nullptr)
        length = (size_t)(static_cast<const char*>(zero) - bytes);
    return rt::StringNewWithLength(bytes, length);
}

// `count` is in values, not bytes or elements: a Vector3 of 12 bytes with unit 4 counts as 3.
void SwapValues(void* data, size_t count, int32_t unit)
{
    uint8_t* bytes = static_cast<uint8_t*>(data);
    switch (unit)
    {
    case 2:
        for (size_t i = 0; i < count; ++i)
            SwapEndianBytes(reinterpret_cast<uint16_t*>(bytes)[i]);
        break;
    case 4:
        for (size_t i = 0; i < count; ++i)
            SwapEndianBytes(reinterpret_cast<uint32_t*>(bytes)[i]);
        break;
    case 8:
        for (size_t i = 0; i < count; ++i)
            SwapEndianBytes(reinterpret_cast<uint64_t*>(bytes)[i]);
        break;
    // Single bytes have no order to reverse, so unit 1, as for Color32, leaves the data as it is.
    default:
        break;
    }
}

void MatrixRowsToColumns(float* matrix)
{
    // The result is written over the input, so the rows are copied first. For r = 1 and c = 2,
    // rows[6] goes to matrix[9].
    float rows[16];
    std::memcpy(rows, matrix, sizeof(rows));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            matrix[r + 4 * c] = rows[r * 4 + c];
}

// The inverse of MatrixRowsToColumns, but into a separate buffer of 16 floats: matrix[9] goes to
// rows[6]. The two buffers must not overlap.
void MatrixColumnsToRows(const float* matrix, float* rows)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            rows[r * 4 + c] = matrix[r + 4 * c];
}

// Bool shares its name with UInt8, and Char with UInt16, so the name alone does not tell these
// kinds apart. Kinds that are not scalars give an empty string.
const char* ScalarTypeName(FieldValueKind kind)
{
    switch (kind)
    {
    case FieldValueKind::Bool:
        return "UInt8";
    case FieldValueKind::Char:
        return "UInt16";
    case FieldValueKind::SInt8:
        return "SInt8";
    case FieldValueKind::UInt8:
        return "UInt8";
    case FieldValueKind::SInt16:
        return "SInt16";
    case FieldValueKind::UInt16:
        return "UInt16";
    case FieldValueKind::SInt32:
        return "int";
    case FieldValueKind::UInt32:
        return "unsigned int";
    case FieldValueKind::SInt64:
        return "SInt64";
    case FieldValueKind::UInt64:
        return "UInt64";
    case FieldValueKind::Float:
        return "float";
    case FieldValueKind::Double:
        return "double";
    default:
        return "";
    }
}
} // namespace fieldsteps

// -- array and list field access --------------------------------------------------------------------------

bool IsArrayOrList(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return false;
    if (rt::TypeGetKind(rt::ClassGetType(C(klass))) == Scripting::kTypeSzArray)
        return true;
    return rt::IsGenericList(C(klass));
}

ScriptingClassPtr GetArrayFieldElementClass(ScriptingFieldPtr field)
{
    rt::Class* klass = rt::ClassFromType(rt::FieldGetType(F(field)));
    if (klass == nullptr)
        return nullptr;
    if (rt::IsGenericList(klass))
    {
        // For a list, the class is swapped for that of its item array, so a list of T goes on as
        // T[] and both cases share the check and the element lookup below.
        rt::Field* items = rt::GetGenericListItemsField(klass);
        if (items == nullptr)
            return nullptr;
        klass = rt::ClassFromType(rt::FieldGetType(items));
    }
    if (rt::TypeGetKind(rt::ClassGetType(klass)) != Scripting::kTypeSzArray)
        return nullptr;
    return scripting_detail::C(rt::ClassGetElementType(klass));
}

ArrayFieldAccessor::ArrayFieldAccessor(const ScriptDataRef& target, ScriptingFieldPtr field)
{
    rt::Class* fieldClass = rt::ClassFromType(rt::FieldGetType(F(field)));
    m_IsArray = rt::TypeGetKind(rt::FieldGetType(F(field))) == Scripting::kTypeSzArray;
    // An array field is held by the target itself, while for a list the holder is the list object
    // and the target becomes its owner. Get and StoreBack then handle both through m_Holder and
    // m_ArrayField.
    if (m_IsArray)
    {
        m_ArrayField = field;
        m_Holder = target;
    }
    else
    {
        m_ArrayField = F(rt::GetGenericListItemsField(fieldClass));
        m_ListField = field;
        m_Owner = target;
        // The list is an object of its own even when the target is a struct, so its field offsets
        // count from the object header.
        m_Holder.isObject = true;
        m_Holder.klass = scripting_detail::C(fieldClass);
        if (target.address != nullptr)
        {
            rt::Object* list = ReferenceAt(FieldAddress(target, rt::FieldGetOffset(F(field))));
            if (list == nullptr)
                list = NewObjectConstructed(fieldClass);
            // A new list is known only to this accessor until StoreBack writes it into the owner;
            // without that call the field stays null.
            m_Holder.address = list;
        }
        else
            (void)Scripting::ObjectNew(scripting_detail::C(fieldClass));
    }
    if (m_ArrayField != nullptr)
    {
        rt::Class* arrayClass = rt::ClassFromType(rt::FieldGetType(F(m_ArrayField)));
        m_ElementClass =
            scripting_detail::C(arrayClass != nullptr ? rt::ClassGetElementType(arrayClass) : nullptr);
    }
}

ManagedArrayRef ArrayFieldAccessor::Get() const
{
    ManagedArrayRef result;
    // Without data, or without an item array field, the result is the default empty reference.
    if (m_Holder.address == nullptr || m_ArrayField == nullptr)
        return result;
    const int32_t offset = rt::FieldGetOffset(F(m_ArrayField));
    uint8_t* address = FieldAddress(m_Holder, offset);
    rt::ArrayBase* array = reinterpret_cast<rt::ArrayBase*>(ReferenceAt(address));
    if (array == nullptr)
        return result;
    result.array = A(array);
    if (m_IsArray)
        result.count = array->Length();
    else
    {
        // The count is read from the four bytes right behind the item array pointer, so this
        // depends on the list class laying out its count field there.
        int32_t count = *reinterpret_cast<int32_t*>(address + sizeof(void*));
        // A count outside the item array is damaged state; only what the array holds belongs.
        result.count = std::clamp(count, 0, array->Length());
    }
    return result;
}

// Call this after the array was replaced or resized, since Get hands out a separate reference and
// changes to that do not reach the field.
void ArrayFieldAccessor::StoreBack(const ManagedArrayRef& array)
{
    if (m_Holder.address == nullptr || m_ArrayField == nullptr)
        return;
    uint8_t* address = FieldAddress(m_Holder, rt::FieldGetOffset(F(m_ArrayField)));
    ReferenceAt(address) = reinterpret_cast<rt::Object*>(A(array.array));
    if (!m_IsArray)
    {
        *reinterpret_cast<int32_t*>(address + sizeof(void*)) = array.count < 0 ? 0 : array.count;
        // Written even when the list was there before, which then stores the same pointer again.
        if (m_Owner.address != nullptr)
            ReferenceAt(FieldAddress(m_Owner, rt::FieldGetOffset(F(m_ListField)))) =
                static_cast<rt::Object*>(m_Holder.address);
    }
}
