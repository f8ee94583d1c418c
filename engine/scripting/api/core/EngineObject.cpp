#include "engine/scripting/api/core/EngineObject.h"

#include "engine/scripting/api/core/Transform.h"
#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

int32_t Object::GetInstanceID()
{
    void* native = m_NativePtr;
    if (native == nullptr)
        return 0;
    // Filled once from the native side; two threads asking at once store the same value.
    std::atomic_ref<int32_t> offset(instanceIDOffset);
    int32_t value = offset.load(std::memory_order_acquire);
    if (value == -1)
    {
        value = Call<Id::Object_GetOffsetOfInstanceIDInCPlusPlusObject>();
        offset.store(value, std::memory_order_release);
    }
    return *reinterpret_cast<const int32_t*>(static_cast<const char*>(native) + value);
}

int32_t Object::GetHashCode()
{
    // The identity hash of the wrapper (objects never move), not the instance ID.
    uint64_t v = reinterpret_cast<uintptr_t>(this) >> 4;
    v *= 0x9E3779B97F4A7C15ull;
    return static_cast<int32_t>(v >> 32);
}

bool Object::Equals(rt::Object* other)
{
    // An argument that is not an engine object counts as null.
    return CompareObjects(this, rt::As<Object>(other));
}

bool Object::CompareObjects(Object* a, Object* b)
{
    if (a == nullptr && b == nullptr)
        return true;
    if (a != nullptr && b != nullptr)
        return a == b;
    if (b == nullptr)
        return a->m_NativePtr == nullptr;
    return b->m_NativePtr == nullptr;
}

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
    if (CompareObjects(parent, nullptr))
        return Internal_InstantiateSingle(original, position, rotation);
    EnsureArgumentNotNull(original, ArgumentMessage());
    return Internal_InstantiateSingleWithParent(original, parent, position, rotation);
}

Object* Object::Instantiate(Object* original, Transform* parent, bool worldPositionStays)
{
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
    return Call<Id::Object_INTERNAL_CALL_Internal_InstantiateSingle>(data, &position, &rotation);
}

Object* Object::Internal_InstantiateSingleWithParent(Object* data, Transform* parent, Vector3 position,
                                                     Quaternion rotation)
{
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

void RegisterObjectClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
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
    ClassBuilder<O>(image, "TorvoEngine", "Object")
        .field("m_NativePtr", &O::m_NativePtr, FieldAttr::Private)
        .staticField("instanceIDOffset", &O::instanceIDOffset, FieldAttr::Private)
        .staticConstructor([] { std::atomic_ref<int32_t>(O::instanceIDOffset).store(-1); })
        .constructor<&O::Ctor>()
        .method<&O::GetInstanceID>("GetInstanceID")
        .method<&O::GetHashCode>("GetHashCode", V)
        .method<&O::Equals>("Equals", V)
        .method<&O::ToString>("ToString", V)
        .method<&O::CompareObjects>("CompareObjects", S)
        .method<&O::HasNativeObject>("HasNativeObject", S)
        .method<&O::GetNativePointer>("GetNativePointer")
        .method<&O::op_Equality>("op_Equality", S)
        .method<&O::op_Inequality>("op_Inequality", S)
        .method<&O::op_Implicit>("op_Implicit", S)
        .method<static_cast<void (*)(O*, float)>(&O::Destroy)>("Destroy", S)
        .method<static_cast<void (*)(O*)>(&O::Destroy)>("Destroy", S)
        .method<static_cast<void (*)(O*, bool)>(&O::DestroyImmediate)>("DestroyImmediate", S)
        .method<static_cast<void (*)(O*)>(&O::DestroyImmediate)>("DestroyImmediate", S)
        .method<static_cast<void (*)(O*, float)>(&O::DestroyObject)>("DestroyObject", S)
        .method<static_cast<void (*)(O*)>(&O::DestroyObject)>("DestroyObject", S)
        .method<&O::DontDestroyOnLoad>("DontDestroyOnLoad", S)
        .method<&O::DoesObjectWithInstanceIDExist>("DoesObjectWithInstanceIDExist", S)
        .method<&O::EnsureRunningOnMainThread>("EnsureRunningOnMainThread", S)
        .method<static_cast<Array<O*>* (*)(rt::Object*)>(&O::FindObjectsOfType)>("FindObjectsOfType", S)
        .method<&O::FindSceneObjectsOfType>("FindSceneObjectsOfType", S)
        .method<&O::FindObjectsOfTypeIncludingAssets>("FindObjectsOfTypeIncludingAssets", S)
        .method<static_cast<O* (*)(rt::Object*)>(&O::FindObjectOfType)>("FindObjectOfType", S)
        .method<static_cast<O* (*)(O*)>(&O::Instantiate)>("Instantiate", S)
        .method<static_cast<O* (*)(O*, Vector3, Quaternion)>(&O::Instantiate)>("Instantiate", S)
        .method<static_cast<O* (*)(O*, Vector3, Quaternion, Transform*)>(&O::Instantiate)>("Instantiate", S)
        .method<static_cast<O* (*)(O*, Transform*)>(&O::Instantiate)>("Instantiate", S)
        .method<static_cast<O* (*)(O*, Transform*, bool)>(&O::Instantiate)>("Instantiate", S)
        .method<&O::Internal_CloneSingle>("Internal_CloneSingle", S)
        .method<&O::Internal_CloneSingleWithParent>("Internal_CloneSingleWithParent", S)
        .method<&O::Internal_InstantiateSingle>("Internal_InstantiateSingle", S)
        .method<&O::Internal_InstantiateSingleWithParent>("Internal_InstantiateSingleWithParent", S)
        .method<&O::EnsureArgumentNotNull>("EnsureArgumentNotNull", S)
        .method<&O::get_name>("get_name")
        .method<&O::set_name>("set_name")
        .method<&O::get_hideFlags>("get_hideFlags")
        .method<&O::set_hideFlags>("set_hideFlags");
}
} // namespace TorvoEngine
