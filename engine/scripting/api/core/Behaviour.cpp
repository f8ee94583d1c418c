/*
 * Connects the script-side behaviour classes to the engine: most methods pass the object and their
 * arguments to one internal call and keep no state here. SetupCoroutine works in the other
 * direction, stepping an enumerator or finding and calling a script method by name.
 * AttributeHelperEngine answers questions about a component class by walking from it up to
 * MonoBehaviour and reading the attributes on the way. RegisterBehaviourClasses publishes all of
 * this to the runtime, with casts that pick out the overloads.
 */
#include "engine/scripting/api/core/Behaviour.h"

#include <vector>

#include "engine/scripting/api/core/Logging.h"
#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

// --- Behaviour, MonoBehaviour ----------------------------------------------------------------------

bool Behaviour::get_enabled()
{
    // The flag is not cached in the script object, so each read asks the engine and sees changes
    // made on either side.
    return Call<Id::Behaviour_get_enabled>(this);
}

void Behaviour::set_enabled(bool value)
{
    Call<Id::Behaviour_set_enabled>(this, value);
}

bool Behaviour::get_isActiveAndEnabled()
{
    // This is a separate question to the engine, not derived from get_enabled, so the two can give
    // different answers for the same object.
    return Call<Id::Behaviour_get_isActiveAndEnabled>(this);
}

void MonoBehaviour::Invoke(rt::String* methodName, float time)
{
    Call<Id::MonoBehaviour_Invoke>(this, methodName, time);
}

void MonoBehaviour::InvokeRepeating(rt::String* methodName, float time, float repeatRate)
{
    Call<Id::MonoBehaviour_InvokeRepeating>(this, methodName, time, repeatRate);
}

void MonoBehaviour::CancelInvoke()
{
    // The form without a name goes through its own private engine call. It is not the named form
    // with a null name, so the two must not be merged.
    Internal_CancelInvokeAll();
}

void MonoBehaviour::CancelInvoke(rt::String* methodName)
{
    Call<Id::MonoBehaviour_CancelInvoke>(this, methodName);
}

bool MonoBehaviour::IsInvoking()
{
    // As with CancelInvoke, asking about all pending calls and asking about one method name are
    // two different engine calls.
    return Internal_IsInvokingAll();
}

bool MonoBehaviour::IsInvoking(rt::String* methodName)
{
    return Call<Id::MonoBehaviour_IsInvoking>(this, methodName);
}

void MonoBehaviour::Internal_CancelInvokeAll()
{
    Call<Id::MonoBehaviour_Internal_CancelInvokeAll>(this);
}

bool MonoBehaviour::Internal_IsInvokingAll()
{
    return Call<Id::MonoBehaviour_Internal_IsInvokingAll>(this);
}

Coroutine* MonoBehaviour::StartCoroutine(rt::String* methodName, rt::Object* value)
{
    // The value goes on unchanged, null included. InvokeMember below shows what null means for a
    // call by name: no argument at all, rather than one argument that is null.
    return Call<Id::MonoBehaviour_StartCoroutine>(this, methodName, value);
}

Coroutine* MonoBehaviour::StartCoroutine_Auto(rt::IEnumerator* routine)
{
    // Takes a ready enumerator, whereas the overload above gives a method name and leaves it to
    // the engine to find the method.
    return Call<Id::MonoBehaviour_StartCoroutine_Auto>(this, routine);
}

void MonoBehaviour::StopCoroutine(rt::String* methodName)
{
    Call<Id::MonoBehaviour_StopCoroutine>(this, methodName);
}

void MonoBehaviour::StopCoroutineViaEnumerator_Auto(rt::IEnumerator* routine)
{
    // A coroutine can be stopped by name, by its enumerator or by its Coroutine object. Each key
    // has its own engine call, since the engine has to find the running coroutine in a different
    // way.
    Call<Id::MonoBehaviour_StopCoroutineViaEnumerator_Auto>(this, routine);
}

void MonoBehaviour::StopCoroutine_Auto(Coroutine* routine)
{
    Call<Id::MonoBehaviour_StopCoroutine_Auto>(this, routine);
}

void MonoBehaviour::StopAllCoroutines()
{
    Call<Id::MonoBehaviour_StopAllCoroutines>(this);
}

bool MonoBehaviour::get_useGUILayout()
{
    return Call<Id::MonoBehaviour_get_useGUILayout>(this);
}

void MonoBehaviour::set_useGUILayout(bool value)
{
    Call<Id::MonoBehaviour_set_useGUILayout>(this, value);
}

void MonoBehaviour::print(rt::Object* message)
{
    // Static, so it needs no live component, and it shares the path of Debug::Log instead of
    // having an engine call of its own.
    Debug::Log(message);
}

// --- ScriptableObject, Coroutine ---------------------------------------------------------------------

void ScriptableObject::Ctor()
{
    // The base constructor runs first, so the engine call that follows receives an object whose
    // base part is already set up.
    Object::Ctor();
    Internal_CreateScriptableObject(this);
}

void ScriptableObject::Internal_CreateScriptableObject(ScriptableObject* self)
{
    // The object is passed as an argument of a static method, not as a receiver, which is why it
    // is registered as private and static.
    Call<Id::ScriptableObject_Internal_CreateScriptableObject>(self);
}

ScriptableObject* ScriptableObject::CreateInstance(rt::String* className)
{
    return Call<Id::ScriptableObject_CreateInstance>(className);
}

ScriptableObject* ScriptableObject::CreateInstanceFromType(rt::Object* type)
{
    return Call<Id::ScriptableObject_CreateInstanceFromType>(type);
}

void Coroutine::ReleaseCoroutine()
{
    // Called from the finaliser, so it must not count on other script objects that may be
    // finalised in the same collection.
    Call<Id::Coroutine_ReleaseCoroutine>(this);
}

void Coroutine::Finalize()
{
    // The base classes' finalisers (none hold anything) run after this one in every case.
    ReleaseCoroutine();
}

// --- SetupCoroutine ----------------------------------------------------------------------------------

bool SetupCoroutine::InvokeMoveNext(rt::IEnumerator* enumerator, void* returnValueAddress)
{
    // Checked before the step: otherwise the enumerator would move on with no place to report the
    // result, and that step would be lost.
    if (returnValueAddress == nullptr)
        rt::RaiseArgumentException("returnValueAddress", "Return value address cannot be 0.");
    // The answer goes out twice, as the return value and as a single byte of 1 or 0 at the given
    // address. Just one byte is written, so a caller with a wider variable must clear the rest. If
    // MoveNext throws, the byte keeps its old value.
    const bool moved = Deref(enumerator)->MoveNext();
    *static_cast<uint8_t*>(returnValueAddress) = moved ? 1 : 0;
    return moved;
}

rt::Object* SetupCoroutine::InvokeMember(rt::Object* behaviour, rt::String* name, rt::Object* variable)
{
    rt::Frame frame;
    rt::Array<rt::Object*>* args = nullptr;
    if (variable != nullptr)
    {
        args = rt::NewArray<rt::Object*>(1);
        rt::ArraySetReferenceChecked(args, 0, variable);
    }
    // The lookup starts at the object's actual class, so a method declared in the most derived
    // script class is found as well as an inherited one.
    rt::Class* klass = rt::ObjectGetClass(Deref(behaviour));
    const std::string methodName = rt::StringToUtf8(name);
    // A null variable means a call without arguments. With "Run" and a null variable a Run with no
    // parameters is looked up; with a value, a Run with one parameter. The count has to agree with
    // the lookup and with the invocation below.
    const int count = args != nullptr ? 1 : 0;
    // Instance methods, public and non-public, of the class and its parents.
    rt::Method* method =
        rt::ClassGetMethodFromName(klass, methodName.c_str(), count, rt::MethodLookup::Instance);
    // A method of the right name but another parameter count also ends here, because the lookup
    // uses both. The message shows the class name and the method name, not the count.
    if (method == nullptr)
        rt::RaiseManagedException("System", "MissingMethodException", "Method '%s.%s' not found.",
                                  rt::ClassGetFullName(klass).c_str(), methodName.c_str());
    // The array has one slot in both cases; the count passed with it tells whether the slot is
    // used.
    void* argv[1] = {variable};
    return rt::RuntimeInvokeWithArguments(method, behaviour, argv, count, nullptr, true);
}

// --- MissingObjectException --------------------------------------------------------------------------

namespace
{
// The same number as kEnginePointerResult in BaseTypes.h, so a missing object reports the same
// result code as an engine exception.
constexpr int32_t kPointerResult = static_cast<int32_t>(0x80004003u);
}

void MissingObjectException::Ctor()
{
    m_message = RT_STR("The object you are trying to use does not exist any more.");
    m_hresult = kPointerResult;
}

void MissingObjectException::CtorMessage(rt::String* message)
{
    // The text is stored as given, even when null; the default text belongs to the other
    // constructor alone. The result code is the same for both.
    m_message = message;
    m_hresult = kPointerResult;
}

// --- AttributeHelperEngine ---------------------------------------------------------------------------

namespace
{
// The classes from `klass` up to, not including, MonoBehaviour (stopping at a null parent).
std::vector<rt::Class*> WalkToMonoBehaviour(rt::Class* klass)
{
    // The order is from the most derived class upwards. For C : B : A : MonoBehaviour the result
    // is C, B, A. MonoBehaviour itself gives an empty list, and a class that does not derive from
    // it gives its whole chain up to the root.
    std::vector<rt::Class*> walk;
    rt::Class* monoBehaviour = rt::ClassOf<MonoBehaviour>();
    for (rt::Class* c = klass; c != nullptr && c != monoBehaviour; c = rt::ClassGetParent(c))
        walk.push_back(c);
    return walk;
}

template <class A> bool CarriesOwn(rt::Class* klass)
{
    std::vector<rt::Object*> found;
    rt::ClassGetAttributes(klass, rt::ClassOf<A>(), found);
    // One attribute is enough, and its contents do not matter. Only the emptiness of the list is
    // read, so the attribute objects are not needed after this.
    return !found.empty();
}
} // namespace

void AttributeHelperEngine::StaticCtor()
{
    // Each array gets exactly one element, a new attribute object. The method is registered as the
    // static constructor of the class, so the runtime runs it and no other code here calls it.
    s_SingleComponentArray = rt::NewArray<SingleComponentAttribute*>(1);
    (*s_SingleComponentArray)[0] = rt::NewObject<SingleComponentAttribute>();
    s_RequiredComponentsArray = rt::NewArray<RequiredComponentsAttribute*>(1);
    (*s_RequiredComponentsArray)[0] = rt::New<RequiredComponentsAttribute>();
    s_EditModeArray = rt::NewArray<EditModeAttribute*>(1);
    (*s_EditModeArray)[0] = rt::NewObject<EditModeAttribute>();
}

rt::ReflectionType* AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(rt::ReflectionType* type)
{
    // The walk is read backwards so that the highest class wins. With C : B : A : MonoBehaviour
    // and the attribute on both A and B, the answer for C is A. Taking the first match from C
    // upwards would give B, and the classes deriving from A would no longer share one answer.
    std::vector<rt::Class*> walk = WalkToMonoBehaviour(rt::ClassFromTypeObject(type));
    // From the most basic class down: the first that carries the attribute itself.
    for (auto it = walk.rbegin(); it != walk.rend(); ++it)
        if (CarriesOwn<SingleComponentAttribute>(*it))
            return static_cast<rt::ReflectionType*>(rt::ClassGetTypeObject(*it));
    // Null says that no class in the chain restricts repeated components. MonoBehaviour itself
    // also ends here, since its walk is empty.
    return nullptr;
}

// The result has two shapes. A single attribute on the class directly below MonoBehaviour, with
// none found further down, gives a fixed array of three that may contain nulls. Otherwise the
// types of the whole chain are gathered without nulls, most derived class first. Null means that
// no class carries the attribute, so callers must accept null, null elements and different
// lengths.
rt::Array<rt::ReflectionType*>* AttributeHelperEngine::GetRequiredComponents(rt::ReflectionType* klass)
{
    rt::Class* monoBehaviour = rt::ClassOf<MonoBehaviour>();
    std::vector<rt::Class*> walk = WalkToMonoBehaviour(rt::ClassFromTypeObject(klass));
    // Types are gathered in a managed array (native containers are not scanned by the collector).
    rt::Array<rt::ReflectionType*>* list = nullptr;
    int32_t count = 0;
    bool found = false;
    for (rt::Class* c : walk)
    {
        std::vector<rt::Object*> attributes;
        rt::ClassGetAttributes(c, rt::ClassOf<RequiredComponentsAttribute>(), attributes);
        if (attributes.empty())
            continue;
        // The test on found keeps the shortcut from dropping types already gathered. If Derived
        // requires Y and Z and its parent Base requires X, the walk has found Derived first, so
        // Base is added to the list and the result is Y, Z, X. Asked for Base alone, the result is
        // X followed by its two other fields as they are.
        if (!found && attributes.size() == 1 && rt::ClassGetParent(c) == monoBehaviour)
        {
            auto* a = static_cast<RequiredComponentsAttribute*>(attributes[0]);
            auto* result = rt::NewArray<rt::ReflectionType*>(3);
            (*result)[0] = a->m_Type0;
            (*result)[1] = a->m_Type1;
            (*result)[2] = a->m_Type2;
            return result;
        }
        // Set for the attribute, not for its types: a gathered attribute whose three types are
        // null leads to an empty array at the end, not to null.
        found = true;
        for (rt::Object* o : attributes)
        {
            auto* a = static_cast<RequiredComponentsAttribute*>(o);
            // The order of the fields is kept, and duplicates stay: a type required by both a
            // class and its parent appears twice.
            for (rt::ReflectionType* t : {a->m_Type0, a->m_Type1, a->m_Type2})
            {
                if (t == nullptr)
                    continue;
                // Room is made only when a type is about to be stored. The capacity goes 4, 8, 16:
                // the fifth type finds count 4 equal to the length 4, so an array of 8 is made and
                // the first four are copied.
                if (list == nullptr || count == list->Length())
                {
                    auto* grown = rt::NewArray<rt::ReflectionType*>(count == 0 ? 4 : count * 2);
                    for (int32_t i = 0; i < count; ++i)
                        (*grown)[i] = (*list)[i];
                    list = grown;
                }
                (*list)[count++] = t;
            }
        }
    }
    if (!found)
        return nullptr;
    // Cuts the spare capacity off, so the length is the number of types: five types held in an
    // array of 8 give a result of 5. With a count of 0 the copy loop does not run, so the list may
    // still be null here.
    auto* result = rt::NewArray<rt::ReflectionType*>(count);
    for (int32_t i = 0; i < count; ++i)
        (*result)[i] = (*list)[i];
    return result;
}

bool AttributeHelperEngine::CheckIsEditorScript(rt::ReflectionType* klass)
{
    // One match anywhere in the chain is enough, so a class takes the mark over from its parents.
    // The direction of the walk makes no difference to the answer.
    for (rt::Class* c : WalkToMonoBehaviour(rt::ClassFromTypeObject(klass)))
        if (CarriesOwn<EditModeAttribute>(c))
            return true;
    return false;
}

// --- registration ------------------------------------------------------------------------------------

void RegisterBehaviourClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    using MB = MonoBehaviour;
    using Str = rt::String;
    ClassBuilder<Behaviour, Component>(image, "TorvoEngine", "Behaviour")
        .constructor<&Behaviour::Ctor>()
        .TORVO_RT_METHOD(Behaviour, get_enabled)
        .TORVO_RT_METHOD(Behaviour, set_enabled)
        .TORVO_RT_METHOD(Behaviour, get_isActiveAndEnabled);
    // Overloaded names need a cast to one exact signature, because the method name alone does not
    // tell C++ which function is meant. A new overload needs its own line here to be visible to
    // scripts.
    ClassBuilder<MB, Behaviour>(image, "TorvoEngine", "MonoBehaviour")
        .constructor<&MB::Ctor>()
        .TORVO_RT_METHOD(MB, Invoke)
        .TORVO_RT_METHOD(MB, InvokeRepeating)
        .TORVO_RT_OVERLOAD(MB, CancelInvoke, (void (MB::*)()))
        .TORVO_RT_OVERLOAD(MB, CancelInvoke, (void (MB::*)(Str*)))
        .TORVO_RT_OVERLOAD(MB, IsInvoking, (bool (MB::*)()))
        .TORVO_RT_OVERLOAD(MB, IsInvoking, (bool (MB::*)(Str*)))
        .TORVO_RT_METHOD(MB, Internal_CancelInvokeAll, MethodAttr::Private)
        .TORVO_RT_METHOD(MB, Internal_IsInvokingAll, MethodAttr::Private)
        .TORVO_RT_OVERLOAD(MB, StartCoroutine, (Coroutine* (MB::*)(IEnumerator*)))
        .TORVO_RT_OVERLOAD(MB, StartCoroutine, (Coroutine* (MB::*)(Str*)))
        .TORVO_RT_OVERLOAD(MB, StartCoroutine, (Coroutine* (MB::*)(Str*, rt::Object*)))
        .TORVO_RT_METHOD(MB, StartCoroutine_Auto)
        .TORVO_RT_OVERLOAD(MB, StopCoroutine, (void (MB::*)(Str*)))
        .TORVO_RT_OVERLOAD(MB, StopCoroutine, (void (MB::*)(IEnumerator*)))
        .TORVO_RT_OVERLOAD(MB, StopCoroutine, (void (MB::*)(Coroutine*)))
        .TORVO_RT_METHOD(MB, StopCoroutineViaEnumerator_Auto, MethodAttr::Private)
        .TORVO_RT_METHOD(MB, StopCoroutine_Auto, MethodAttr::Private)
        .TORVO_RT_METHOD(MB, StopAllCoroutines)
        .TORVO_RT_METHOD(MB, get_useGUILayout)
        .TORVO_RT_METHOD(MB, set_useGUILayout)
        .TORVO_RT_METHOD(MB, print, S);
    // CreateInstance is published for a class name and for a type object, while the call that
    // takes the type to the engine stays private.
    ClassBuilder<ScriptableObject, TorvoEngine::Object>(image, "TorvoEngine", "ScriptableObject")
        .constructor<&ScriptableObject::Ctor>()
        .TORVO_RT_METHOD(ScriptableObject, Internal_CreateScriptableObject,
                                                                    MethodAttr::Private | MethodAttr::Static)
        .TORVO_RT_OVERLOAD(ScriptableObject, CreateInstance, (ScriptableObject* (*)(Str*)),
                                                                                             S)
        .TORVO_RT_OVERLOAD(ScriptableObject, CreateInstance, (ScriptableObject* (*)(rt::Object*)), S)
        .TORVO_RT_METHOD(ScriptableObject, CreateInstanceFromType,
                                                           MethodAttr::Private | MethodAttr::Static);
    ClassBuilder<YieldInstruction>(image, "TorvoEngine", "YieldInstruction")
        .constructor<&YieldInstruction::Ctor>();
    // No constructor is registered, and the finaliser is tied to Coroutine::Finalize, which is how
    // the release is reached when the object is collected.
    ClassBuilder<Coroutine, YieldInstruction>(image, "TorvoEngine", "Coroutine",
                                              TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_FIELD(Coroutine, m_NativePtr, FieldAttr::Private)
        .finalizer<&Coroutine::Finalize>()
        .TORVO_RT_METHOD(Coroutine, ReleaseCoroutine, MethodAttr::Private);
    ClassBuilder<WaitForSeconds, YieldInstruction>(image, "TorvoEngine", "WaitForSeconds",
                                                   TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_FIELD(WaitForSeconds, seconds, FieldAttr::Private)
        .constructor<&WaitForSeconds::Ctor>();
    ClassBuilder<WaitForFixedUpdate, YieldInstruction>(image, "TorvoEngine", "WaitForFixedUpdate",
                                                       TypeAttr::Public | TypeAttr::Sealed);
    ClassBuilder<WaitForEndOfFrame, YieldInstruction>(image, "TorvoEngine", "WaitForEndOfFrame",
                                                      TypeAttr::Public | TypeAttr::Sealed);
    ClassBuilder<SetupCoroutine>(image, "TorvoEngine", "SetupCoroutine", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(SetupCoroutine, InvokeMoveNext, S)
        .TORVO_RT_METHOD(SetupCoroutine, InvokeMember, S);
    // CtorMessage has its own C++ name but is registered as a second constructor, so scripts
    // choose between the two by their arguments.
    ClassBuilder<MissingObjectException, SystemException>(image, "TorvoEngine", "MissingObjectException",
                                                          TypeAttr::Public | TypeAttr::Serializable)
        .constructor<&MissingObjectException::Ctor>()
        .constructor<&MissingObjectException::CtorMessage>();
    using RCA = RequiredComponentsAttribute;
    // The casts choose the constructors with one and with two types, the two forms that are
    // registered here.
    ClassBuilder<RCA, Attribute>(image, "TorvoEngine", "RequiredComponentsAttribute",
                                 TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_FIELD(RCA, m_Type0)
        .TORVO_RT_FIELD(RCA, m_Type1)
        .TORVO_RT_FIELD(RCA, m_Type2)
        .constructor<static_cast<void (RCA::*)(ReflectionType*)>(&RCA::Ctor)>()
        .constructor<static_cast<void (RCA::*)(ReflectionType*, ReflectionType*)>(&RCA::Ctor)>();
    ClassBuilder<SingleComponentAttribute, Attribute>(image, "TorvoEngine", "SingleComponentAttribute",
                                                      TypeAttr::Public | TypeAttr::Sealed);
    ClassBuilder<EditModeAttribute, Attribute>(image, "TorvoEngine", "EditModeAttribute",
                                               TypeAttr::Public | TypeAttr::Sealed);
    using AHE = AttributeHelperEngine;
    // The static fields are registered under names of their own, such as _singleComponentArray for
    // s_SingleComponentArray, so renaming the C++ member does not change the script name.
    ClassBuilder<AHE>(image, "TorvoEngine", "AttributeHelperEngine", TypeAttr::Public | TypeAttr::Sealed)
        .staticField("_singleComponentArray", &AHE::s_SingleComponentArray, FieldAttr::Private)
        .staticField("_requiredComponentsArray", &AHE::s_RequiredComponentsArray, FieldAttr::Private)
        .staticField("_editModeArray", &AHE::s_EditModeArray, FieldAttr::Private)
        .staticConstructor(&AHE::StaticCtor)
        .TORVO_RT_METHOD(AHE, GetParentTypeDisallowingMultipleInclusion,
                                                                 S)
        .TORVO_RT_METHOD(AHE, GetRequiredComponents, S)
        .TORVO_RT_METHOD(AHE, CheckIsEditorScript, S);
}
} // namespace TorvoEngine
