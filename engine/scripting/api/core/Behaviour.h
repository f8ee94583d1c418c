// Behaviours and script components: the enable-able component base, the script component base
// with its delayed calls and coroutines, script data objects, the coroutine handle and the yield
// instructions, SetupCoroutine (through which the native coroutine code steps script iterators)
// and the component attributes the engine queries through AttributeHelperEngine.
#pragma once

#include "engine/scripting/api/core/GameObject.h"

namespace TorvoEngine
{
struct Coroutine;

struct Behaviour : Component
{
    void Ctor() { Component::Ctor(); }
    bool get_enabled();
    void set_enabled(bool value);
    bool get_isActiveAndEnabled();
};

struct MonoBehaviour : Behaviour
{
    void Ctor() { Behaviour::Ctor(); }

    void Invoke(rt::String* methodName, float time);
    void InvokeRepeating(rt::String* methodName, float time, float repeatRate);
    void CancelInvoke();
    void CancelInvoke(rt::String* methodName);
    bool IsInvoking();
    bool IsInvoking(rt::String* methodName);
    void Internal_CancelInvokeAll();
    bool Internal_IsInvokingAll();

    Coroutine* StartCoroutine(rt::IEnumerator* routine) { return StartCoroutine_Auto(routine); }
    Coroutine* StartCoroutine(rt::String* methodName) { return StartCoroutine(methodName, nullptr); }
    Coroutine* StartCoroutine(rt::String* methodName, rt::Object* value);
    Coroutine* StartCoroutine_Auto(rt::IEnumerator* routine);
    void StopCoroutine(rt::String* methodName);
    void StopCoroutine(rt::IEnumerator* routine) { StopCoroutineViaEnumerator_Auto(routine); }
    void StopCoroutine(Coroutine* routine) { StopCoroutine_Auto(routine); }
    void StopCoroutineViaEnumerator_Auto(rt::IEnumerator* routine);
    void StopCoroutine_Auto(Coroutine* routine);
    void StopAllCoroutines();
    bool get_useGUILayout();
    void set_useGUILayout(bool value);

    static void print(rt::Object* message);
};

struct ScriptableObject : Object
{
    void Ctor();
    static void Internal_CreateScriptableObject(ScriptableObject* self);
    static ScriptableObject* CreateInstance(rt::String* className);
    static ScriptableObject* CreateInstance(rt::Object* type) { return CreateInstanceFromType(type); }
    static ScriptableObject* CreateInstanceFromType(rt::Object* type);
    template <class T> static T* CreateInstance() { return rt::Cast<T>(CreateInstance(TypeOf<T>())); }
};

struct YieldInstruction : rt::Object
{
    void Ctor() {}
};

// The handle of a running coroutine; its finaliser releases the native record.
struct Coroutine : YieldInstruction
{
    void* m_NativePtr;
    void ReleaseCoroutine();
    void Finalize();
};

struct WaitForSeconds : YieldInstruction
{
    float seconds;
    void Ctor(float value) { seconds = value; }
};

struct WaitForFixedUpdate : YieldInstruction
{
};

struct WaitForEndOfFrame : YieldInstruction
{
};

struct SetupCoroutine : rt::Object
{
    // Steps the iterator and stores the result (1 or 0) in the byte at the address.
    static bool InvokeMoveNext(rt::IEnumerator* enumerator, void* returnValueAddress);
    // Invokes a method by name on the behaviour (binding flags 308) and returns its result.
    static rt::Object* InvokeMember(rt::Object* behaviour, rt::String* name, rt::Object* variable);
};

struct MissingObjectException : rt::SystemException
{
    void Ctor();
    void CtorMessage(rt::String* message);
};

// Component attributes queried by the engine.
struct RequiredComponentsAttribute : rt::Attribute
{
    rt::ReflectionType* m_Type0;
    rt::ReflectionType* m_Type1;
    rt::ReflectionType* m_Type2;
    void Ctor(rt::ReflectionType* requiredComponent) { m_Type0 = requiredComponent; }
    void Ctor(rt::ReflectionType* requiredComponent, rt::ReflectionType* requiredComponent2)
    {
        m_Type0 = requiredComponent;
        m_Type1 = requiredComponent2;
    }
};
struct SingleComponentAttribute : rt::Attribute
{
};
struct EditModeAttribute : rt::Attribute
{
};

struct AttributeHelperEngine : rt::Object
{
    static inline rt::Array<SingleComponentAttribute*>* s_SingleComponentArray = nullptr;
    static inline rt::Array<RequiredComponentsAttribute*>* s_RequiredComponentsArray = nullptr;
    static inline rt::Array<EditModeAttribute*>* s_EditModeArray = nullptr;

    static rt::ReflectionType* GetParentTypeDisallowingMultipleInclusion(rt::ReflectionType* type);
    static rt::Array<rt::ReflectionType*>* GetRequiredComponents(rt::ReflectionType* klass);
    static bool CheckIsEditorScript(rt::ReflectionType* klass);

private:
    static void StaticCtor();
    friend void RegisterBehaviourClasses(rt::Image* image);
};

void RegisterBehaviourClasses(rt::Image* image);
} // namespace TorvoEngine
