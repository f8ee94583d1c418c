/*
 * Turns animated properties into bindings and bindings into direct access to live objects.
 * CreateGenericBinding hashes path and attribute names, and BindCurve resolves the result on a
 * game object through a custom binding, a script field, the active flag or a native field. Plain
 * fields are found in per-class tables, built on first use from an object's type tree and kept in
 * one cache shared by the whole file. The get and set functions then work on the BoundCurve alone,
 * without another lookup. Callers that keep bound curves must track their targets, so that a
 * destroyed object is cleared from the curves that point at it.
 */
#include "engine/animation/bindings/AnimationBinding.h"

#include "engine/animation/clips/MuscleNames.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/Hash.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/SerializedFile.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/serialize/TypeTree.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace
{
// Marks a type tree offset that counts from the script instance instead of the native object.
// 0x80000010 means byte 0x10 of the instance.
constexpr uint32_t kScriptFieldOffsetBit = 0x80000000u;
constexpr int32_t kNoReferencedClass = -1;
} // namespace

// The cache's own records: outside the anonymous namespace because the cache class, declared in the
// header, holds them.
namespace AnimationBindingRecords
{
// One animatable field of a class, found by the hash of its dotted name.
struct FieldEntry
{
    uint32_t attribute;
    // Counted from the start of the native object or of the script instance, with the marker bit
    // already removed.
    uint32_t offset;
    int32_t kind;
    // The engine class a script reference stands for, which BindField returns as the result of the
    // binding. Plain values carry kNoReferencedClass.
    int32_t referencedClassID;
};

// One allocation: the head, then the entries sorted by attribute hash.
struct FieldTable
{
    // Key of a script table, compared by pointer; null in the tables of native classes.
    ScriptingClassPtr scriptClass;
    int32_t classID;
    uint32_t count;

    // The entries begin right behind the head, so this is valid only for a table allocated by
    // BuildFieldTable, never for a FieldTable on the stack.
    FieldEntry* Entries() { return reinterpret_cast<FieldEntry*>(this + 1); }
};

// Ties an engine class to a custom binding slot. It holds the slot number and not the binding,
// which is looked up in the cache's `custom` array.
struct RegisteredBinding
{
    int32_t classID;
    int32_t customType;
};
} // namespace AnimationBindingRecords

using AnimationBindingRecords::FieldEntry;
using AnimationBindingRecords::FieldTable;
using AnimationBindingRecords::RegisteredBinding;

// Owns the field tables through raw pointers that its destructor does not free, so DestroyCache
// has to free them first. The custom bindings are only pointed at.
class AnimationBindingCache
{
public:
    // Searched in the order of registration by CreateGenericBinding, where the first binding that
    // accepts an attribute wins.
    std::vector<RegisteredBinding> registered;
    IAnimationBinding* custom[kCustomBindingTypeCount] = {};
    // Indexed by class ID. A slot stays null until the first curve on that class is bound.
    std::vector<FieldTable*> nativeTables = std::vector<FieldTable*>(kNativeFieldTableCount, nullptr);
    std::vector<FieldTable*> scriptTables;
    uint32_t isActiveHash = CRC32("m_IsActive", 10);
};

namespace
{
// Null before CreateCache and after DestroyCache. The public functions test it before they touch
// the cache.
AnimationBindingCache* s_Cache = nullptr;

void FreeTable(FieldTable* table)
{
    if (table != nullptr)
        LabeledFree(table, kMemAnimation);
}

// Constructs the cache in labelled memory, which is why DestroyCache calls the destructor by hand
// and frees with the same label.
void CreateCache(void*)
{
    void* memory = LabeledAllocate(sizeof(AnimationBindingCache), alignof(AnimationBindingCache),
                                   kMemAnimation, kAllocateOptionNone, __FILE__, __LINE__);
    s_Cache = new (memory) AnimationBindingCache();
    // Script field tables describe classes of one runtime start: they go with the class tables.
    static bool registered = false;
    // The flag outlives the cache, so creating the cache a second time does not add the callback
    // again.
    if (!registered)
    {
        RegisterScriptingClassCacheCallbacks(nullptr, &ClearScriptFieldTables);
        registered = true;
    }
}

// The order matters: ClearScriptFieldTables works through `s_Cache`, and the table pointers are
// lost once the destructor has run. Setting the pointer to null last makes a repeated call do
// nothing.
void DestroyCache(void*)
{
    if (s_Cache == nullptr)
        return;
    ClearScriptFieldTables();
    for (FieldTable* table : s_Cache->nativeTables)
        FreeTable(table);
    s_Cache->~AnimationBindingCache();
    LabeledFree(s_Cache, kMemAnimation);
    s_Cache = nullptr;
}

// The initialiser runs for its side effect, handing the create and destroy functions to the
// callback list; the value itself is not read.
[[maybe_unused]] const int s_CacheRegistered =
    GetStaticCallbackList().Register(0, &CreateCache, &DestroyCache, 0, nullptr);

// Children inherit their father's flags: a field is marked itself only when its father is not.
int32_t ValueKind(const TypeTreeIterator& node, uint32_t fatherFlags)
{
    if ((node->m_MetaFlag & kMetaFlagDoNotAnimate) && !(fatherFlags & kMetaFlagDoNotAnimate))
        return 0;
    const char* type = node.Type();
    if (std::strcmp(type, "float") == 0)
        return kBindFloat;
    // A UInt8 counts as a bool only when its metadata says so. Other types, integers among them,
    // give 0, meaning the field itself has no animatable value, though CollectFields still looks
    // at its children.
    if (std::strcmp(type, "bool") == 0 ||
        (std::strcmp(type, "UInt8") == 0 && (node->m_MetaFlag & kMetaFlagTreatAsBoolean)))
        return kBindBool;
    return 0;
}

// A top-level script field that references an engine object: an entry for its reference in the instance,
// when its class stands for an engine class other than the object base and script components.
void AddScriptReference(ScriptingClassPtr scriptClass, const char* name, uint32_t hash,
                        std::vector<FieldEntry>& entries)
{
    ScriptingFieldPtr field = Scripting::ClassGetFieldFromName(scriptClass, name);
    ScriptingClassPtr type =
        field != nullptr ? Scripting::ClassFromType(Scripting::FieldGetType(field)) : nullptr;
    if (type == nullptr)
        return;
    // The class decides what the curve may refer to, so a type without a usable engine class adds
    // no entry.
    const int32_t classID = Scripting::GetClassIDForScriptClass(type);
    if (classID == -1 || classID == 0 || classID == kScriptComponentClassID)
        return;
    entries.push_back(
        {hash, static_cast<uint32_t>(Scripting::FieldGetOffset(field)), kBindScriptObjectReference, classID});
}

// Walks the fields below `node`, each hashed as its dotted path from the top level. Native classes record
// the fields inside the object; script classes those inside the instance, and their top-level references.
void CollectFields(const TypeTreeIterator& node, uint32_t parentState, bool topLevel,
                   ScriptingClassPtr scriptClass, std::vector<FieldEntry>& entries)
{
    // The running hash is passed by value, so each sibling starts from the same prefix. For
    // `m_Color` with a child `r`, the state after `m_Color` takes in `.` and then `r`, which
    // matches hashing `m_Color.r` in one go, as CreateGenericBinding does.
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
    {
        uint32_t state = parentState;
        if (!topLevel)
            state = CRC32Update(state, ".", 1);
        const char* name = child.Name();
        state = CRC32Update(state, name, std::strlen(name));
        const int32_t kind = ValueKind(child, node->m_MetaFlag);
        const uint32_t offset = child.GetByteOffset();
        // Without a byte offset there is no address to write to, so such a field cannot become a
        // value entry.
        const bool known = offset != kTypeTreeNoByteOffset;
        const bool scriptOffset = known && (offset & kScriptFieldOffsetBit) != 0;
        // Native tables take only offsets without the marker bit, since BindField adds them to the
        // component's own address.
        if (scriptClass == nullptr)
        {
            if (kind != 0 && known && !scriptOffset)
                entries.push_back({CRC32End(state), offset, kind, kNoReferencedClass});
        }
        else if (!known || scriptOffset)
        {
            // The marker bit is removed because the base will be the instance. A known offset
            // without the bit lies in the native part of the component and never reaches this
            // branch.
            if (kind != 0 && known)
                entries.push_back(
                    {CRC32End(state), offset & ~kScriptFieldOffsetBit, kind, kNoReferencedClass});
            else if (kind == 0 && topLevel)
                AddScriptReference(scriptClass, name, CRC32End(state), entries);
        }
        // The recursion goes on whatever the kind was, so a struct that is no value itself still
        // yields its members. Passing false for the top level adds the dots and ends the search
        // for references.
        CollectFields(child, state, false, scriptClass, entries);
    }
}

// Builds the table from the type tree of one object, and BindCurve then reuses it for further
// objects of the same class. The caller stores the table in the cache, which frees it later.
FieldTable* BuildFieldTable(Object& object, ScriptingClassPtr scriptClass, int32_t classID)
{
    TypeTree tree;
    SerializedFile::GenerateTypeTree(object, tree, 0);
    std::vector<FieldEntry> entries;
    CollectFields(tree.Root(), CRC32Begin(), true, scriptClass, entries);
    // FindField needs this order for its binary search. The sort is stable, so of two fields with
    // the same hash the one met first in the tree is found.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const FieldEntry& a, const FieldEntry& b) { return a.attribute < b.attribute; });
    // Head and entries share one block, so a single LabeledFree in FreeTable releases both.
    void* memory = LabeledAllocate(sizeof(FieldTable) + entries.size() * sizeof(FieldEntry), 16,
                                   kMemAnimation, kAllocateOptionNone, __FILE__, __LINE__);
    FieldTable* table = static_cast<FieldTable*>(memory);
    table->scriptClass = scriptClass;
    table->classID = classID;
    table->count = static_cast<uint32_t>(entries.size());
    std::copy(entries.begin(), entries.end(), table->Entries());
    return table;
}

// The result points into the table and is good only as long as the table is. A hash that is not
// there gives null, not its neighbour.
const FieldEntry* FindField(FieldTable& table, uint32_t attribute)
{
    FieldEntry* begin = table.Entries();
    FieldEntry* end = begin + table.count;
    FieldEntry* found = std::lower_bound(
        begin, end, attribute, [](const FieldEntry& e, uint32_t value) { return e.attribute < value; });
    return found != end && found->attribute == attribute ? found : nullptr;
}

// Step 6 of binding: the attribute in the field table, against the object whose fields start at `base`.
int32_t BindField(FieldTable& table, const GenericBinding& binding, void* base, Object& target,
                  BoundCurve& bound)
{
    // Starting from a fresh record keeps a miss from leaving traces of an earlier binding.
    bound = BoundCurve();
    const FieldEntry* entry = FindField(table, binding.attribute);
    if (entry == nullptr)
        return kBindingMissed;
    bound.targetPtr = static_cast<char*>(base) + entry->offset;
    bound.targetObject = &target;
    // The curve's sort and the field's kind must agree: number curves bind to bools and floats,
    // object curves to references. A float curve on a reference field falls through to the miss at
    // the end.
    if (binding.isPPtrCurve == 0 && entry->kind == kBindBool)
    {
        bound.targetType = kBindBool;
        return kBoundBoolValue;
    }
    if (binding.isPPtrCurve == 0 && entry->kind == kBindFloat)
    {
        bound.targetType = kBindFloat;
        return kBoundFloatValue;
    }
    if (binding.isPPtrCurve != 0 && entry->kind == kBindScriptObjectReference)
    {
        bound.targetType = kBindScriptObjectReference;
        // The result is the referenced class, so the caller learns which kind of object the curve
        // may assign.
        return entry->referencedClassID;
    }
    // The pointer and the target were set above before the kinds were compared, so they have to be
    // wiped again.
    bound = BoundCurve();
    return kBindingMissed;
}

// The game object's script component that runs `script`.
MonoBehaviour* FindScriptComponent(GameObject& gameObject, const MonoScript* script)
{
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Torvo::Component& component = gameObject.GetComponentAtIndex(i);
        if (!IsClassDerivedFrom(component.GetClassID(), kScriptComponentClassID))
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(component);
        // Scripts are compared by instance ID. When two components run the same script, the first
        // in component order is taken.
        if (behaviour.GetScript().GetInstanceID() == script->GetInstanceID())
            return &behaviour;
    }
    return nullptr;
}

// The live script asset a binding names, or null.
const MonoScript* ResolveScript(int32_t instanceID)
{
    Object* object = instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
    if (object == nullptr || !IsClassDerivedFrom(object->GetClassID(), MonoScript::kClassID))
        return nullptr;
    return static_cast<const MonoScript*>(object);
}

// Script components share one class ID, so the script picks among them; for other classes the ID
// and its derived classes are enough.
Torvo::Component* FindTarget(GameObject& gameObject, const GenericBinding& binding)
{
    if (binding.classID == kScriptComponentClassID)
    {
        const MonoScript* script = ResolveScript(binding.script.GetInstanceID());
        return script != nullptr ? FindScriptComponent(gameObject, script) : nullptr;
    }
    return gameObject.QueryComponentDerivedFrom(binding.classID);
}

// A script field's address is good only while its component still holds the instance it lies in.
bool ScriptFieldIsLive(const BoundCurve& bound)
{
    // Only script fields record an instance. Native fields are covered by the destroy callback
    // instead, which clears the whole curve.
    if (bound.scriptInstance == nullptr)
        return true;
    return static_cast<MonoBehaviour*>(bound.targetObject)->GetInstance() == bound.scriptInstance;
}

// Event callback installed by TrackBoundTargets. `userData` is the owner of the curve arrays,
// which must stay alive and at the same address until UntrackBoundTargets has been called for the
// targets.
void ClearCurvesOf(void* userData, Object* object, int32_t eventCode)
{
    if (eventCode != kWillDestroyEvent)
        return;
    BoundCurveArrays* owner = static_cast<BoundCurveArrays*>(userData);
    // One object may be the target of many curves, so all three arrays are searched to the end.
    for (int a = 0; a < 3; ++a)
        for (size_t i = 0; i < owner->counts[a]; ++i)
        {
            BoundCurve& curve = owner->arrays[a][i];
            if (curve.targetObject != object)
                continue;
            // A transform channel keeps its kind without a target: the writes that find each channel's
            // value by counting the channels of its kind stay in step.
            const int32_t type = curve.targetType;
            curve = BoundCurve();
            if (type >= kBindTransformPosition && type <= kBindTransformEuler)
                curve.targetType = type;
        }
}
} // namespace

AnimationBindingCache* GetAnimationBindingCache()
{
    return s_Cache;
}

namespace
{
struct BindingProvider
{
    int32_t classID = 0;
    AnimationBindingProvider provide = nullptr;
};
// Kept outside the cache and indexed by custom type, so providers survive the cache and can fill a
// new one.
BindingProvider s_Providers[kCustomBindingTypeCount];

// Registers the bindings whose providers have not yet been asked since the cache was made.
void ProvideBindings()
{
    if (s_Cache == nullptr)
        return;
    // A filled slot is not asked for again. A provider that returns null leaves its slot empty and
    // is asked anew on the next call.
    for (int32_t type = 0; type < kCustomBindingTypeCount; ++type)
    {
        BindingProvider& provider = s_Providers[type];
        if (provider.provide == nullptr || s_Cache->custom[type] != nullptr)
            continue;
        if (IAnimationBinding* binding = provider.provide())
            RegisterIAnimationBinding(provider.classID, type, binding);
    }
}
} // namespace

// Only notes the provider, so it may be called before the cache exists. A second provider for the
// same type replaces the first.
void RegisterIAnimationBindingProvider(int32_t classID, int32_t customType, AnimationBindingProvider provide)
{
    if (customType < 0 || customType >= kCustomBindingTypeCount)
        return;
    s_Providers[customType] = {classID, provide};
}

void UnregisterIAnimationBinding(int32_t customType, const IAnimationBinding* binding)
{
    if (customType < 0 || customType >= kCustomBindingTypeCount)
        return;
    // The provider is dropped even when the cache is gone or holds another binding, so that
    // ProvideBindings does not bring this one back.
    s_Providers[customType] = {};
    if (s_Cache == nullptr || binding == nullptr || s_Cache->custom[customType] != binding)
        return;
    // The slot and the list entries go together, since the list refers to bindings by slot number.
    // A binding that no longer holds the slot leaves its successor untouched.
    s_Cache->custom[customType] = nullptr;
    std::erase_if(s_Cache->registered, [customType](const RegisteredBinding& registered)
                  { return registered.customType == customType; });
}

// Needs a live cache; without one the call is dropped. Bindings that may arrive earlier go through
// RegisterIAnimationBindingProvider.
void RegisterIAnimationBinding(int32_t classID, int32_t customType, IAnimationBinding* binding)
{
    if (s_Cache == nullptr || customType < 0 || customType >= kCustomBindingTypeCount)
        return;
    s_Cache->registered.push_back({classID, customType});
    s_Cache->custom[customType] = binding;
}

// Makes the binding without looking at any object. Muscle names are tried first, then the
// registered custom bindings; if none accepts, the binding stays a plain field with custom type 0.
GenericBinding CreateGenericBinding(const char* path, int32_t classID, int32_t scriptInstanceID,
                                    const char* attribute, bool pptrCurve)
{
    GenericBinding binding;
    binding.path = CRC32(path, std::strlen(path));
    binding.attribute = CRC32(attribute, std::strlen(attribute));
    binding.classID = static_cast<uint16_t>(classID);
    binding.script.SetInstanceID(scriptInstanceID);
    binding.isPPtrCurve = pptrCurve ? 1 : 0;
    binding.customType = 0;
    if (classID == kAnimatorClassID && !pptrCurve)
    {
        const int index = FindMuscleName(binding.attribute);
        if (index >= 0)
        {
            // The name hash gives way to the muscle's index, so `attribute` means a table position
            // whenever the custom type is kMuscleBindingType. BindCurve checks its range on that
            // basis.
            binding.attribute = static_cast<uint32_t>(index);
            binding.customType = kMuscleBindingType;
            return binding;
        }
    }
    if (s_Cache == nullptr)
        return binding;
    ProvideBindings();
    for (const RegisteredBinding& registered : s_Cache->registered)
    {
        IAnimationBinding* custom = s_Cache->custom[registered.customType];
        if (custom == nullptr || !IsClassDerivedFrom(classID, registered.classID))
            continue;
        // The binding is passed in already filled with its hashes, and the slot number is added
        // only after acceptance.
        if (custom->GenerateBinding(attribute, pptrCurve, binding))
        {
            binding.customType = static_cast<uint8_t>(registered.customType);
            break;
        }
    }
    return binding;
}

// Tries custom type, script component, animator, game object and native component in that order,
// and the first case that applies decides. Each miss leaves `bound` in its default state. The
// result is kBindingMissed, the kind of value bound, or the class of a script reference.
int32_t BindCurve(const GenericBinding& binding, GameObject& target, BoundCurve& bound)
{
    bound = BoundCurve();
    if (binding.customType != 0)
    {
        // A custom type read from a file may name no slot; a muscle value past the table binds nothing.
        if (binding.customType >= kCustomBindingTypeCount || s_Cache == nullptr)
            return kBindingMissed;
        ProvideBindings();
        if (binding.customType == kMuscleBindingType && binding.attribute >= uint32_t(kMuscleValueCount))
            return kBindingMissed;
        IAnimationBinding* custom = s_Cache->custom[binding.customType];
        Torvo::Component* component = FindTarget(target, binding);
        if (custom == nullptr || component == nullptr)
            return kBindingMissed;
        // These fields are set before BindValue runs, so the custom binding finds its target and
        // type in place and can add to them.
        bound.targetType = binding.customType;
        bound.customBinding = custom;
        bound.targetObject = component;
        const int32_t result = custom->BindValue(*component, binding, bound);
        if (result == kBindingMissed)
            bound = BoundCurve();
        return result;
    }
    if (binding.classID == kScriptComponentClassID)
    {
        const MonoScript* script = ResolveScript(binding.script.GetInstanceID());
        MonoBehaviour* behaviour = script != nullptr ? FindScriptComponent(target, script) : nullptr;
        // A script field lies in the instance, so a component without one offers no address to
        // bind to.
        ScriptingObjectPtr instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
        if (instance == nullptr || s_Cache == nullptr)
            return kBindingMissed;
        ScriptingClassPtr scriptClass = behaviour->GetScriptClass();
        FieldTable* table = nullptr;
        for (FieldTable* candidate : s_Cache->scriptTables)
            if (candidate->scriptClass == scriptClass)
                table = candidate;
        if (table == nullptr)
        {
            table = BuildFieldTable(*behaviour, scriptClass, kScriptComponentClassID);
            s_Cache->scriptTables.push_back(table);
        }
        const int32_t result = BindField(*table, binding, instance, *behaviour, bound);
        // Remembering the instance lets the get and set functions notice later that the component
        // holds another one, in which case the stored address is no longer used.
        if (result != kBindingMissed)
            bound.scriptInstance = instance;
        return result;
    }
    // Reports a float value while `bound` keeps its default state, so no address or target is
    // handed out for it.
    if (binding.classID == kAnimatorClassID)
        return kBoundFloatValue;
    if (binding.classID == kGameObjectClassID)
    {
        if (s_Cache == nullptr || binding.attribute != s_Cache->isActiveHash || binding.path == 0)
            return kBindingMissed;
        bound.targetType = kBindGameObjectActive;
        bound.targetObject = &target;
        return kBoundBoolValue;
    }
    Torvo::Component* component = target.QueryComponentDerivedFrom(binding.classID);
    // The class ID indexes `nativeTables`, so an ID at or past kNativeFieldTableCount must be
    // turned away before the access below.
    if (component == nullptr || s_Cache == nullptr || binding.classID >= kNativeFieldTableCount)
        return kBindingMissed;
    // A reference to the slot, so the table built below lands in the cache and the next binding on
    // this class finds it.
    FieldTable*& table = s_Cache->nativeTables[binding.classID];
    if (table == nullptr)
        table = BuildFieldTable(*component, nullptr, binding.classID);
    return BindField(*table, binding, component, *component, bound);
}

// Bools read as 1 or 0, with any byte other than zero counting as true. An unbound curve or a
// script field whose instance has been replaced reads as 0.
float GetCurveFloatValue(const BoundCurve& bound)
{
    switch (bound.targetType)
    {
    case kUnboundCurve:
        return 0.0f;
    case kBindFloat:
        return ScriptFieldIsLive(bound) ? *static_cast<const float*>(bound.targetPtr) : 0.0f;
    case kBindBool:
        return ScriptFieldIsLive(bound) && *static_cast<const uint8_t*>(bound.targetPtr) != 0 ? 1.0f : 0.0f;
    case kBindGameObjectActive:
        return static_cast<GameObject*>(bound.targetObject)->IsSelfActive() ? 1.0f : 0.0f;
    default:
        return bound.customBinding != nullptr ? bound.customBinding->GetFloatValue(bound) : 0.0f;
    }
}

// Returns true only when a bool or float field took on a different value. Game objects and custom
// bindings return false even though the value was passed on to them.
bool SetCurveFloatValueOfAnyTarget(const BoundCurve& bound, float value)
{
    // Distance from zero decides, so a negative value beyond the threshold is on as well. NaN
    // fails both comparisons and counts as off.
    const bool on = value > kBoolThreshold || value < -kBoolThreshold;
    switch (bound.targetType)
    {
    case kUnboundCurve:
        return false;
    case kBindGameObjectActive:
        static_cast<GameObject*>(bound.targetObject)->SetActive(on);
        return false;
    case kBindBool:
    {
        if (!ScriptFieldIsLive(bound))
            return false;
        uint8_t* field = static_cast<uint8_t*>(bound.targetPtr);
        const uint8_t byte = on ? 1 : 0;
        // Bytes are compared, not truth values: a field holding 2 that is switched on becomes 1
        // and counts as changed.
        const bool changed = *field != byte;
        *field = byte;
        return changed;
    }
    case kBindFloat:
    {
        if (!ScriptFieldIsLive(bound))
            return false;
        float* field = static_cast<float*>(bound.targetPtr);
        // The comparison must come before the write. A NaN differs from everything, itself
        // included, so writing it reports a change each time.
        const bool changed = *field != value;
        *field = value;
        return changed;
    }
    default:
        if (bound.customBinding != nullptr)
            bound.customBinding->SetFloatValue(bound, value);
        return false;
    }
}

// Reads an object curve as an instance ID, where 0 stands for no object or for a script instance
// that has been replaced.
int32_t GetCurveIntValue(const BoundCurve& bound)
{
    if (bound.targetType == kBindScriptObjectReference)
    {
        if (!ScriptFieldIsLive(bound))
            return 0;
        ScriptingObjectPtr stored = *static_cast<ScriptingObjectPtr*>(bound.targetPtr);
        return stored != nullptr ? Scripting::GetInstanceIdFromScriptingObject(stored) : 0;
    }
    return bound.customBinding != nullptr ? bound.customBinding->GetPPtrValue(bound) : 0;
}

bool SetCurveIntValue(const BoundCurve& bound, int32_t instanceID)
{
    if (bound.targetType == kBindScriptObjectReference)
    {
        if (!ScriptFieldIsLive(bound))
            return false;
        ScriptingObjectPtr* field = static_cast<ScriptingObjectPtr*>(bound.targetPtr);
        ScriptingObjectPtr wrapper = Scripting::GetScriptingObjectForInstanceId(instanceID);
        // Compares the stored wrapper with the one found for the ID, so assigning the object
        // already there reports no change. For custom bindings the result is false whether or not
        // something changed.
        const bool changed = *field != wrapper;
        *field = wrapper;
        return changed;
    }
    if (bound.customBinding != nullptr)
        bound.customBinding->SetPPtrValue(bound, instanceID);
    return false;
}

void TrackBoundTargets(const BoundCurve* curves, size_t count, BoundCurveArrays* owner)
{
    for (size_t i = 0; i < count; ++i)
    {
        Object* target = curves[i].targetObject;
        // Many curves may share a target, and the test keeps one callback per target and owner, so
        // ClearCurvesOf runs once for it.
        if (target != nullptr && !Object::HasEventCallback(target, &ClearCurvesOf, owner))
            Object::AddEventCallback(target, &ClearCurvesOf, owner);
    }
}

// Must run while the curves still name their targets; once a curve has been reset, its target can
// no longer be found from it. Curves cleared by a destroyed object are skipped.
void UntrackBoundTargets(const BoundCurve* curves, size_t count, BoundCurveArrays* owner)
{
    for (size_t i = 0; i < count; ++i)
        if (Object* target = curves[i].targetObject)
            Object::RemoveEventCallback(target, &ClearCurvesOf, owner);
}

// Bound curves hold field addresses and not table pointers, so they do not depend on these tables.
// BindCurve builds a new table when a script class is next bound.
void ClearScriptFieldTables()
{
    if (s_Cache == nullptr)
        return;
    for (FieldTable* table : s_Cache->scriptTables)
        FreeTable(table);
    s_Cache->scriptTables.clear();
}
