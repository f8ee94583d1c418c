// TorvoEngine.Object: the root of every native-backed script object. Its first field is the
// address of the native engine object, 0 when there is none (never created or destroyed). A
// wrapper whose address is 0 equals null from either side; two non-null wrappers compare by
// identity. Equality and existence tests read only the address and make no internal call.
#pragma once

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/math/Vector3.h"
#include "platform/runtime/Corlib.h"

namespace TorvoEngine
{
struct Transform;

struct Object : rt::Object
{
    void* m_NativePtr;

    // Byte offset of the instance ID inside a native engine object; -1 until asked.
    static inline int32_t instanceIDOffset = -1;

    // rt::Ref<Object> compares equal to null when the native object is gone.
    static bool RtIsNull(const Object* o) { return o == nullptr || o->m_NativePtr == nullptr; }

    void Ctor() {}

    int32_t GetInstanceID();
    int32_t GetHashCode();
    bool Equals(rt::Object* other);
    static bool CompareObjects(Object* a, Object* b);
    static bool HasNativeObject(Object* o);
    void* GetNativePointer() { return m_NativePtr; }
    static bool op_Equality(Object* a, Object* b) { return CompareObjects(a, b); }
    static bool op_Inequality(Object* a, Object* b) { return !CompareObjects(a, b); }
    // The existence test: a non-null reference with a live native object (CompareObjects(o, null)'s
    // answer, read in place: it is asked everywhere).
    static bool op_Implicit(Object* o) { return !RtIsNull(o); }

    static void Destroy(Object* obj, float delay);
    static void Destroy(Object* obj) { Destroy(obj, 0.0f); }
    static void DestroyImmediate(Object* obj, bool allowDestroyingAssets);
    static void DestroyImmediate(Object* obj) { DestroyImmediate(obj, false); }
    static void DestroyObject(Object* obj, float delay);
    static void DestroyObject(Object* obj) { DestroyObject(obj, 0.0f); }
    static void DontDestroyOnLoad(Object* obj);
    static bool DoesObjectWithInstanceIDExist(int32_t instanceID);
    // A number that moves whenever a transform's parent or children change, a component joins or leaves
    // a game object, or a native object goes away (its wrappers then equal null): the same number read
    // twice means parts of a hierarchy found in between are still where and what they were.
    static int64_t GetStructureVersion();
    // A number that moves whenever a behaviour starts or stops being active and enabled, or a game
    // object's active-in-hierarchy answer may have changed: with the structure version unchanged too, a
    // search for live objects read in between still has the same answer.
    static int64_t GetActivationVersion();
    static void EnsureRunningOnMainThread();

    static rt::Array<Object*>* FindObjectsOfType(rt::Object* type);
    static rt::Array<Object*>* FindSceneObjectsOfType(rt::Object* type);
    static rt::Array<Object*>* FindObjectsOfTypeIncludingAssets(rt::Object* type);
    static Object* FindObjectOfType(rt::Object* type);

    static Object* Instantiate(Object* original);
    static Object* Instantiate(Object* original, Vector3 position, Quaternion rotation);
    static Object* Instantiate(Object* original, Vector3 position, Quaternion rotation, Transform* parent);
    static Object* Instantiate(Object* original, Transform* parent)
    {
        return Instantiate(original, parent, true);
    }
    static Object* Instantiate(Object* original, Transform* parent, bool worldPositionStays);
    static Object* Internal_CloneSingle(Object* data);
    static Object* Internal_CloneSingleWithParent(Object* data, Transform* parent, bool worldPositionStays);
    static Object* Internal_InstantiateSingle(Object* data, Vector3 position, Quaternion rotation);
    static Object* Internal_InstantiateSingleWithParent(Object* data, Transform* parent, Vector3 position,
                                                        Quaternion rotation);
    // ArgumentException with the message when the argument is a null reference; a destroyed
    // object passes.
    static void EnsureArgumentNotNull(rt::Object* arg, rt::String* message);

    rt::String* get_name();
    void set_name(rt::String* value);
    HideFlags get_hideFlags();
    void set_hideFlags(HideFlags value);
    rt::String* ToString();

    // Generic members: T is any engine-object class.
    template <class T> static T* Instantiate(T* original)
    {
        EnsureArgumentNotNull(original, ArgumentMessage());
        return rt::Cast<T>(Internal_CloneSingle(original));
    }
    template <class T> static T* FindObjectOfType()
    {
        return rt::Cast<T>(FindObjectOfType(rt::ClassGetTypeObject(rt::ClassOf<T>())));
    }
    template <class T> static rt::Array<T*>* ConvertObjects(rt::Array<Object*>* objects)
    {
        if (objects == nullptr)
            return nullptr;
        const int32_t n = objects->Length();
        rt::Array<T*>* out = rt::NewArray<T*>(n);
        for (int32_t i = 0; i < n; ++i)
            (*out)[i] = rt::Cast<T>((*objects)[i]);
        return out;
    }
    template <class T> static rt::Array<T*>* FindObjectsOfType()
    {
        return ConvertObjects<T>(FindObjectsOfType(rt::ClassGetTypeObject(rt::ClassOf<T>())));
    }

    // The fixed message of the Instantiate argument checks.
    static rt::String* ArgumentMessage();
};

// A script-side dereference: null raises NullReferenceException without a message.
template <class T> T* Deref(T* p)
{
    return rt::Ref<T>(p).operator->();
}

// The System.Type object of a registered class.
template <class T> rt::Object* TypeOf()
{
    return rt::ClassGetTypeObject(rt::ClassOf<T>());
}

void RegisterObjectClasses(rt::Image* image);
} // namespace TorvoEngine
