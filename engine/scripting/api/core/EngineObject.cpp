/*
 * Implements the root script object as a thin wrapper around a native address. Comparison, hashing
 * and the existence test are worked out here from the wrapper alone, while names, flags, searches,
 * destruction and cloning go through typed internal calls. The public Instantiate forms check
 * their arguments and choose one of four Internal_ methods, which make the native call. The one
 * piece of shared state is the cached instance ID offset, read and written atomically.
 * RegisterObjectClasses publishes the members to the script runtime.
 */
#include "engine/scripting/api/core/EngineObject.h"

#include "engine/scripting/api/core/Transform.h"
#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

// Reads the ID straight out of native memory, at the address plus a cached offset. With an offset
// of 8, for instance, it returns the four bytes that start 8 bytes into the native object. A
// wrapper without a native object gives 0, and that test comes first so that no offset is asked
// for on its behalf.
int32_t Object::GetInstanceID()
{
    void* native = m_NativePtr;
    if (native == nullptr)
        return 0;
    // Filled once from the native side; two threads asking at once store the same value.
    std::atomic_ref<int32_t> offset(instanceIDOffset);
    int32_t value = offset.load(std::memory_order_acquire);
    // The value -1 marks the offset as unknown. The static constructor registered below stores -1
    // as well, so after it has run the next request asks the native side again.
    if (value == -1)
    {
        value = Call<Id::Object_GetOffsetOfInstanceIDInCPlusPlusObject>();
        offset.store(value, std::memory_order_release);
    }
    return *reinterpret_cast<const int32_t*>(static_cast<const char*>(native) + value);
}

// Does not read m_NativePtr, so the hash stays the same when the native object goes away and the
// wrapper can still be found in a hash table.
int32_t Object::GetHashCode()
{
    // The identity hash of the wrapper (objects never move), not the instance ID.
    uint64_t v = reinterpret_cast<uintptr_t>(this) >> 4;
    // The multiplication spreads the address bits upwards, which is why the upper half is
    // returned. Address 0x10 becomes 1 after the shift, the product is the constant itself, and
    // the result is 0x9E3779B9, or -1640531527 as a signed number.
    v *= 0x9E3779B97F4A7C15ull;
    return static_cast<int32_t>(v >> 32);
}

// As a result, a wrapper whose native object is gone answers true for a null argument and also for
// an argument of an unrelated class.
bool Object::Equals(rt::Object* other)
{
    // An argument that is not an engine object counts as null.
    return CompareObjects(this, rt::As<Object>(other));
}

// Treats a wrapper without a native object as null, but only against a real null reference. Two
// different wrappers that have both lost their native objects are unequal, although each of them
// equals null, so this equality is not transitive.
bool Object::CompareObjects(Object* a, Object* b)
{
    if (a == nullptr && b == nullptr)
        return true;
    if (a != nullptr && b != nullptr)
        return a == b;
    // Exactly one argument is null from here on, so the other one can be dereferenced.
    if (b == nullptr)
        return a->m_NativePtr == nullptr;
    return b->m_NativePtr == nullptr;
}

// A null reference raises NullReferenceException here, whereas op_Implicit answers false for it.
bool Object::HasNativeObject(Object* o)
{
    return Deref(o)->m_NativePtr != nullptr;
}

void Object::Destroy(Object* obj, float delay)
{
    Call<Id::Object_Destroy>(obj, delay);
}

void Object::DestroyImmediate(Object* obj, bool allowDestroyingAssets)
{
    Call<Id::Object_DestroyImmediate>(obj, allowDestroyingAssets);
}

void Object::DestroyObject(Object* obj, float delay)
{
    Call<Id::Object_DestroyObject>(obj, delay);
}

void Object::DontDestroyOnLoad(Object* obj)
{
    Call<Id::Object_DontDestroyOnLoad>(obj);
}

bool Object::DoesObjectWithInstanceIDExist(int32_t instanceID)
{
    return Call<Id::Object_DoesObjectWithInstanceIDExist>(instanceID);
}

int64_t Object::GetStructureVersion()
{
    return Call<Id::Object_GetStructureVersion>();
}

int64_t Object::GetActivationVersion()
{
    return Call<Id::Object_GetActivationVersion>();
}

void Object::EnsureRunningOnMainThread()
{
    Call<Id::Object_EnsureRunningOnMainThread>();
}

// The array can be null as well as empty; ConvertObjects passes a null array through, while
// FindObjectOfType raises on it.
rt::Array<Object*>* Object::FindObjectsOfType(rt::Object* type)
{
    return Call<Id::Object_FindObjectsOfType>(type);
}

rt::Array<Object*>* Object::FindSceneObjectsOfType(rt::Object* type)
{
    return Call<Id::Object_FindSceneObjectsOfType>(type);
}

rt::Array<Object*>* Object::FindObjectsOfTypeIncludingAssets(rt::Object* type)
{
    return Call<Id::Object_FindObjectsOfTypeIncludingAssets>(type);
}

// Collects all matches and returns the first, so it costs as much as FindObjectsOfType. Which
// object comes first is decided by the native side.
Object* Object::FindObjectOfType(rt::Object* type)
{
    rt::Frame frame;
    rt::Array<Object*>* objects = FindObjectsOfType(type);
    // No array (a type the native side refused) raises NullReferenceException here.
    if (Deref(objects)->Length() == 0)
        return nullptr;
    return (*objects)[0];
}

rt::String* Object::ArgumentMessage()
{
    return RT_STR("The Object you want to instantiate is null.");
}

void Object::EnsureArgumentNotNull(rt::Object* arg, rt::String* message)
{
    if (arg == nullptr)
        rt::Raise(rt::ExceptionNew(rt::ClassOf<rt::ArgumentException>(), message));
}

// The check stops a null reference before the native call. A wrapper whose native object is gone
// passes it and reaches Internal_CloneSingle.
Object* Object::Instantiate(Object* original)
{
    EnsureArgumentNotNull(original, ArgumentMessage());
    return Internal_CloneSingle(original);
}

Object* Object::Instantiate(Object* original, Vector3 position, Quaternion rotation)
{
    EnsureArgumentNotNull(original, ArgumentMessage());
    return Internal_InstantiateSingle(original, position, rotation);
}

Object* Object::Instantiate(Object* original, Vector3 position, Quaternion rotation, Transform* parent)
{
    // CompareObjects also catches a parent whose native object is gone; such a parent counts as no
    // parent, and the copy is placed with the position and rotation alone.
    if (CompareObjects(parent, nullptr))
        return Internal_InstantiateSingle(original, position, rotation);
    EnsureArgumentNotNull(original, ArgumentMessage());
    return Internal_InstantiateSingleWithParent(original, parent, position, rotation);
}

Object* Object::Instantiate(Object* original, Transform* parent, bool worldPositionStays)
{
    // Without a usable parent, worldPositionStays has no meaning and is dropped.
    if (CompareObjects(parent, nullptr))
        return Internal_CloneSingle(original);
    EnsureArgumentNotNull(original, ArgumentMessage());
    return Internal_CloneSingleWithParent(original, parent, worldPositionStays);
}

Object* Object::Internal_CloneSingle(Object* data)
{
    return Call<Id::Object_Internal_CloneSingle>(data);
}

Object* Object::Internal_CloneSingleWithParent(Object* data, Transform* parent, bool worldPositionStays)
{
    return Call<Id::Object_Internal_CloneSingleWithParent>(data, parent, worldPositionStays);
}

Object* Object::Internal_InstantiateSingle(Object* data, Vector3 position, Quaternion rotation)
{
    // Position and rotation go over by address. They point at this method's own parameters, so
    // they are valid only until the call returns.
    return Call<Id::Object_INTERNAL_CALL_Internal_InstantiateSingle>(data, &position, &rotation);
}

Object* Object::Internal_InstantiateSingleWithParent(Object* data, Transform* parent, Vector3 position,
                                                     Quaternion rotation)
{
    // The parent comes before the position here and in the native call, while the public
    // Instantiate overload takes it last.
    return Call<Id::Object_INTERNAL_CALL_Internal_InstantiateSingleWithParent>(data, parent, &position,
                                                                               &rotation);
}

rt::String* Object::get_name()
{
    return Call<Id::Object_get_name>(this);
}

void Object::set_name(rt::String* value)
{
    Call<Id::Object_set_name>(this, value);
}

HideFlags Object::get_hideFlags()
{
    return Call<Id::Object_get_hideFlags>(this);
}

void Object::set_hideFlags(HideFlags value)
{
    Call<Id::Object_set_hideFlags>(this, value);
}

rt::String* Object::ToString()
{
    return Call<Id::Object_ToString>(this);
}

// Describes HideFlags and Object to the runtime. The generic templates and the two version
// counters are not in the list, so C++ callers use them directly.
void RegisterObjectClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    // GetHashCode, Equals and ToString carry the virtual flag so that script classes can override
    // them.
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    using O = TorvoEngine::Object;
    ClassBuilder<HideFlags>(image, "TorvoEngine", "HideFlags")
        .value("None", HideFlags::None)
        .value("HideInHierarchy", HideFlags::HideInHierarchy)
        .value("HideInInspector", HideFlags::HideInInspector)
        .value("DontSaveInEditor", HideFlags::DontSaveInEditor)
        .value("NotEditable", HideFlags::NotEditable)
        .value("DontSaveInBuild", HideFlags::DontSaveInBuild)
        .value("DontUnloadUnusedAsset", HideFlags::DontUnloadUnusedAsset)
        .value("DontSave", HideFlags::DontSave)
        .value("HideAndDontSave", HideFlags::HideAndDontSave);
    // Overloaded names need their signature written out, because the bare name would not say which
    // function to bind. When a signature changes in the header, the cast here must change with it.
    ClassBuilder<O>(image, "TorvoEngine", "Object")
        .TORVO_RT_FIELD(O, m_NativePtr, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(O, instanceIDOffset, FieldAttr::Private)
        .staticConstructor([] { std::atomic_ref<int32_t>(O::instanceIDOffset).store(-1); })
        .constructor<&O::Ctor>()
        .TORVO_RT_METHOD(O, GetInstanceID)
        .TORVO_RT_METHOD(O, GetHashCode, V)
        .TORVO_RT_METHOD(O, Equals, V)
        .TORVO_RT_METHOD(O, ToString, V)
        .TORVO_RT_METHOD(O, CompareObjects, S)
        .TORVO_RT_METHOD(O, HasNativeObject, S)
        .TORVO_RT_METHOD(O, GetNativePointer)
        .TORVO_RT_METHOD(O, op_Equality, S)
        .TORVO_RT_METHOD(O, op_Inequality, S)
        .TORVO_RT_METHOD(O, op_Implicit, S)
        .TORVO_RT_OVERLOAD(O, Destroy, (void (*)(O*, float)), S)
        .TORVO_RT_OVERLOAD(O, Destroy, (void (*)(O*)), S)
        .TORVO_RT_OVERLOAD(O, DestroyImmediate, (void (*)(O*, bool)), S)
        .TORVO_RT_OVERLOAD(O, DestroyImmediate, (void (*)(O*)), S)
        .TORVO_RT_OVERLOAD(O, DestroyObject, (void (*)(O*, float)), S)
        .TORVO_RT_OVERLOAD(O, DestroyObject, (void (*)(O*)), S)
        .TORVO_RT_METHOD(O, DontDestroyOnLoad, S)
        .TORVO_RT_METHOD(O, DoesObjectWithInstanceIDExist, S)
        .TORVO_RT_METHOD(O, EnsureRunningOnMainThread, S)
        .TORVO_RT_OVERLOAD(O, FindObjectsOfType, (Array<O*>* (*)(rt::Object*)), S)
        .TORVO_RT_METHOD(O, FindSceneObjectsOfType, S)
        .TORVO_RT_METHOD(O, FindObjectsOfTypeIncludingAssets, S)
        .TORVO_RT_OVERLOAD(O, FindObjectOfType, (O* (*)(rt::Object*)), S)
        .TORVO_RT_OVERLOAD(O, Instantiate, (O* (*)(O*)), S)
        .TORVO_RT_OVERLOAD(O, Instantiate, (O* (*)(O*, Vector3, Quaternion)), S)
        .TORVO_RT_OVERLOAD(O, Instantiate, (O* (*)(O*, Vector3, Quaternion, Transform*)), S)
        .TORVO_RT_OVERLOAD(O, Instantiate, (O* (*)(O*, Transform*)), S)
        .TORVO_RT_OVERLOAD(O, Instantiate, (O* (*)(O*, Transform*, bool)), S)
        .TORVO_RT_METHOD(O, Internal_CloneSingle, S)
        .TORVO_RT_METHOD(O, Internal_CloneSingleWithParent, S)
        .TORVO_RT_METHOD(O, Internal_InstantiateSingle, S)
        .TORVO_RT_METHOD(O, Internal_InstantiateSingleWithParent, S)
        .TORVO_RT_METHOD(O, EnsureArgumentNotNull, S)
        .TORVO_RT_METHOD(O, get_name)
        .TORVO_RT_METHOD(O, set_name)
        .TORVO_RT_METHOD(O, get_hideFlags)
        .TORVO_RT_METHOD(O, set_hideFlags);
}
} // namespace TorvoEngine
