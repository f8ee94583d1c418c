// The event machinery of the script side: an event that a component exposes as a field, whose
// listeners come from two sources. Stored listeners are written into scene and bundle data (target
// object, method name, how the argument is supplied, a fixed argument); runtime listeners are added
// by script code as delegates. An invoke calls both in one pass, stored listeners first.
//
// Generic families (actions, calls, presets and events of one to four arguments) are class
// templates whose runtime classes are instances of the definitions "EngineAction`1" and so on,
// made on first use. Methods cross as the runtime's method records (IntPtr-sized).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/scripting/api/core/EngineObject.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
// How a stored listener's method receives its argument.
enum class ListenerArgumentKind : int32_t
{
    FromEvent = 0,
    NoArgument = 1,
    ObjectValue = 2,
    IntValue = 3,
    FloatValue = 4,
    StringValue = 5,
    BoolValue = 6,
};

// 0 builds no call; every other value is active. A new listener holds RuntimeOnly.
enum class ListenerCallState : int32_t
{
    Off = 0,
    EditorAndRuntime = 1,
    RuntimeOnly = 2,
};

// The generic definitions of the families, by arity (1 to 4; presets 1 only).
enum class EventFamily
{
    Action,
    Call,
    Preset,
    Event,
};
rt::Class* EventGenericDefinition(EventFamily family, int arity);

struct EngineAction : rt::TypedDelegate<void()>
{
};

template <class... T> struct EngineActionOf : rt::TypedDelegate<void(T...)>
{
    static rt::Class* RtInstantiate()
    {
        rt::ClassBuilder<EngineActionOf, rt::MulticastDelegate> b(
            rt::GenericInstanceTag{}, EventGenericDefinition(EventFamily::Action, sizeof...(T)));
        b.template genericArguments<T...>().delegateClass().template TORVO_RT_METHOD(EngineActionOf, Invoke,
            rt::MethodAttr::Public | rt::MethodAttr::Virtual);
        return b.Commit();
    }
};

// --- calls ---------------------------------------------------------------------------------------

struct ListenerCallBase : rt::Object
{
    // Caches of the pass: the native entry of this call's Invoke override (looked up on the first
    // invoke), and the class of the last target tested by MayInvoke with its answer to "is it an
    // engine object".
    void* m_InvokeEntry;
    void* m_TestedTargetClass;
    bool m_TestedTargetIsEngineObject;
    // The direct form of a typed call whose action has a single entry (a delegate's entry and target
    // never change once it is made), taken on its first typed invoke: the action it was taken from,
    // the target and entry, and whether the target is an engine object, whose native object must
    // still exist at each invoke.
    rt::Delegate* m_DirectAction;
    rt::Object* m_DirectTarget;
    void* m_DirectEntry;
    bool m_DirectTargetIsEngineObject;

    void Ctor() {}
    // Null target or method raises ArgumentNullException ("target" first, then "method").
    void Ctor(rt::Object* target, void* method);

    void Invoke(rt::Array<rt::Object*>* args)
    {
        void* entry = m_InvokeEntry;
        if (entry == nullptr) [[unlikely]]
            entry = m_InvokeEntry =
                rt::detail::VirtualEntry(this, rt::MethodOf<&ListenerCallBase::InvokeBody>());
        reinterpret_cast<void (*)(void*, rt::Array<rt::Object*>*)>(entry)(this, args);
    }
    bool Matches(rt::Object* target, void* method)
    {
        return rt::Virtual<&ListenerCallBase::MatchesBody>(this, target, method);
    }
    void InvokeBody(rt::Array<rt::Object*>*) {}
    bool MatchesBody(rt::Object*, void*) { return false; }

    // A call may run unless its delegate's target is an engine object whose native object is gone.
    static bool MayInvoke(rt::Delegate* action);
    // The same, remembering the answer for the target's class.
    bool MayInvokeCached(rt::Delegate* action)
    {
        rt::Object* target = rt::NullCheck(action)->m_target;
        if (target == nullptr)
            return true;
        if (target->m_class != m_TestedTargetClass) [[unlikely]]
            TestTargetClass(target);
        return !m_TestedTargetIsEngineObject ||
               !TorvoEngine::Object::RtIsNull(static_cast<TorvoEngine::Object*>(target));
    }
    void TestTargetClass(rt::Object* target);
    // Takes the direct form of the action when it has a single entry.
    void TakeDirectCall(rt::MulticastDelegate* action);
    // Null and instances of `expected` pass; anything else raises ArgumentException naming both.
    static void CheckArgumentType(rt::Object* value, rt::Class* expected)
    {
        if (value == nullptr || value->m_class == expected) [[likely]]
            return;
        CheckArgumentTypeSlow(value, expected);
    }
    static void CheckArgumentTypeSlow(rt::Object* value, rt::Class* expected);
    // The delegate's target is `target` (by reference) and its method is `method`.
    static bool DelegateMatches(rt::Delegate* action, rt::Object* target, void* method);
};

// The zero-argument call.
struct ListenerCall : ListenerCallBase
{
    EngineAction* m_Action;

    void Ctor(rt::Object* target, void* method);
    void Ctor(EngineAction* action);
    void InvokeBody(rt::Array<rt::Object*>* args);
    bool MatchesBody(rt::Object* target, void* method) { return DelegateMatches(m_Action, target, method); }
};

namespace detail
{
template <class T> rt::Class* ArgumentClass()
{
    return rt::ElementClassOf<T>();
}
// An array element converted to T: value types unboxed with a check (null raises), references cast.
template <class T> T ConvertArgument(rt::Object* value)
{
    if constexpr (rt::detail::ReferenceLike<T>)
        return static_cast<T>(rt::ObjectCastChecked(value, ArgumentClass<T>()));
    else
    {
        if (value != nullptr && value->m_class == ArgumentClass<T>()) [[likely]]
            return *static_cast<T*>(rt::Unbox(value));
        return *static_cast<T*>(rt::UnboxChecked(value, ArgumentClass<T>()));
    }
}
template <class T> rt::Object* BoxArgument(const T& value)
{
    if constexpr (rt::detail::ReferenceLike<T>)
        return value;
    else
        return rt::BoxValue<T>(value);
}
void RaiseArgumentCount();
} // namespace detail

// The call of one to four typed arguments.
template <class... T> struct ListenerCallOf : ListenerCallBase
{
    using Action = EngineActionOf<T...>;
    Action* m_Action;
    // The method's reference parameters are not exactly the call's argument classes (a base class, or
    // any class for a shared preset): the typed delegate entry cannot be called with the call's own
    // function type, so the call goes through the runtime's reflective invoke.
    bool m_Reflective;

    void Ctor(rt::Object* target, void* method) { CtorWith(target, method, false); }
    void Ctor(Action* action)
    {
        ListenerCallBase::Ctor();
        m_Action = rt::Combine<Action>(m_Action, action);
    }
    // `shared`: the method's reference parameters may be of any class (the preset of an object
    // argument, whose value was checked against the method's class when the call was built).
    void CtorWith(rt::Object* target, void* method, bool shared)
    {
        ListenerCallBase::Ctor(target, method);
        rt::Delegate* d = rt::DelegateCreateVariant(rt::ClassOf<Action>(), target,
                                                    static_cast<rt::Method*>(method), shared);
        m_Action = rt::Combine<Action>(m_Action, rt::Cast<Action>(d));
        int32_t i = 0;
        m_Reflective = false;
        ((m_Reflective = m_Reflective ||
                         rt::ClassFromType(rt::MethodGetParameterType(static_cast<rt::Method*>(method), i++)) !=
                             detail::ArgumentClass<T>()),
         ...);
    }
    void InvokeBody(rt::Array<rt::Object*>* args)
    {
        rt::NullCheck(args);
        if (args->Length() != static_cast<int32_t>(sizeof...(T)))
            detail::RaiseArgumentCount();
        int32_t i = 0;
        ((CheckArgumentType(args->Data()[i++], detail::ArgumentClass<T>())), ...);
        if (!MayInvokeCached(m_Action))
            return;
        InvokeConverted(args, std::index_sequence_for<T...>{});
    }
    // What InvokeBody does with an argument array of these values, without the array: the count is
    // right and unboxing gives the values back; a reference is still checked against its class (a
    // reflective caller may pass any object).
    void InvokeValues(T... values)
    {
        (CheckValue<T>(values), ...);
        Action* action = m_Action;
        if (action != nullptr && action == m_DirectAction) [[likely]]
        {
            if (m_DirectTargetIsEngineObject &&
                TorvoEngine::Object::RtIsNull(static_cast<TorvoEngine::Object*>(m_DirectTarget)))
                return;
            return reinterpret_cast<typename Action::Entry>(m_DirectEntry)(m_DirectTarget, values...);
        }
        if (!MayInvokeCached(action))
            return;
        if (m_Reflective) [[unlikely]]
            return InvokeReflective(values...);
        TakeDirectCall(action);
        rt::Ref<Action>(action)->Invoke(values...);
    }
    bool MatchesBody(rt::Object* target, void* method) { return DelegateMatches(m_Action, target, method); }

    static rt::Class* RtInstantiate();

private:
    template <class V> static void CheckValue(const V& value)
    {
        if constexpr (rt::detail::ReferenceLike<V>)
            CheckArgumentType(value, detail::ArgumentClass<V>());
    }
    template <size_t... I> void InvokeConverted(rt::Array<rt::Object*>* args, std::index_sequence<I...>)
    {
        if (m_Reflective) [[unlikely]]
            return InvokeReflective(detail::ConvertArgument<T>(args->Data()[I])...);
        rt::Ref<Action>(m_Action)->Invoke(detail::ConvertArgument<T>(args->Data()[I])...);
    }
    // A reference argument is passed as the object itself, any other as the address of its value; the
    // method's exception is raised again as the typed call would raise it.
    template <class V> static void* ReflectiveArgument(V& value)
    {
        if constexpr (std::is_pointer_v<V>)
            return value;
        else
            return &value;
    }
    void InvokeReflective(T... values)
    {
        rt::Delegate* action = rt::Ref<Action>(m_Action).Get();
        void* params[sizeof...(T)] = {ReflectiveArgument(values)...};
        rt::Object* raised = nullptr;
        rt::RuntimeInvoke(rt::DelegateGetMethod(action), action->m_target, params, &raised);
        if (raised != nullptr)
            rt::Raise(raised);
    }
};

// A call that always passes its one stored argument, whatever the event gives.
template <class T> struct PresetArgumentCall : ListenerCallOf<T>
{
    rt::Array<rt::Object*>* m_PresetArguments;

    void Ctor(rt::Object* target, void* method, T argument)
    {
        m_PresetArguments = rt::NewArray<rt::Object*>(1);
        ListenerCallOf<T>::CtorWith(target, method, std::is_same_v<T, rt::Object*>);
        m_PresetArguments->Data()[0] = detail::BoxArgument<T>(argument);
    }
    void InvokeBody(rt::Array<rt::Object*>*) { ListenerCallOf<T>::InvokeBody(m_PresetArguments); }

    static rt::Class* RtInstantiate();
};

// --- the call list ---------------------------------------------------------------------------------

struct ListenerCallList : rt::Object
{
    rt::List<ListenerCallBase*>* m_StoredCalls;
    rt::List<ListenerCallBase*>* m_AddedCalls;
    rt::List<ListenerCallBase*>* m_ExecutionList;
    bool m_ExecutionListDirty;

    void Ctor();
    void AddStoredCall(ListenerCallBase* call);
    void AddRuntimeCall(ListenerCallBase* call);
    void RemoveMatching(rt::Object* target, void* method);
    void ClearStoredCalls();
    // Rebuilds the execution list when dirty, then invokes each call with `args`; the count is read
    // again before every step, so a nested invoke that rebuilt the list is continued at the next index.
    void InvokeAll(rt::Array<rt::Object*>* args);
    // The execution list, rebuilt first when dirty (stored calls, then added calls).
    rt::List<ListenerCallBase*>* PrepareExecutionList();
};

// --- stored listeners ------------------------------------------------------------------------------

struct ListenerArguments : rt::Object
{
    TorvoEngine::Object* m_ObjectValue;
    rt::String* m_ObjectValueTypeName;
    int32_t m_IntValue;
    float m_FloatValue;
    rt::String* m_StringValue;
    bool m_BoolValue;

    TorvoEngine::Object* get_objectValue() { return m_ObjectValue; }
    rt::String* get_objectValueTypeName() { return m_ObjectValueTypeName; }
    int32_t get_intValue() { return m_IntValue; }
    float get_floatValue() { return m_FloatValue; }
    rt::String* get_stringValue() { return m_StringValue; }
    bool get_boolValue() { return m_BoolValue; }

    // Cuts the type name before the earliest version, culture or key part.
    void TrimObjectTypeName();
    void OnBeforeSerialize() { TrimObjectTypeName(); }
    void OnAfterDeserialize() { TrimObjectTypeName(); }
};

struct EngineEventBase;

struct PersistentListener : rt::Object
{
    TorvoEngine::Object* m_TargetObject;
    rt::String* m_MethodToCall;
    ListenerArgumentKind m_ArgumentKind;
    ListenerArguments* m_ArgumentValues;
    ListenerCallState m_State;

    void Ctor();
    TorvoEngine::Object* get_target() { return m_TargetObject; }
    rt::String* get_methodName() { return m_MethodToCall; }
    ListenerArgumentKind get_mode() { return m_ArgumentKind; }
    ListenerArguments* get_arguments() { return m_ArgumentValues; }

    bool IsValid();
    ListenerCallBase* BuildRuntimeCall(EngineEventBase* owner);
    static ListenerCallBase* BuildObjectArgumentCall(TorvoEngine::Object* target, rt::Method* method,
                                                     ListenerArguments* arguments);
};

struct PersistentListenerGroup : rt::Object
{
    rt::List<PersistentListener*>* m_Entries;

    void Ctor();
    void BuildRuntimeCalls(ListenerCallList* list, EngineEventBase* owner);
};

// --- events -----------------------------------------------------------------------------------------

struct EngineEventBase : rt::Object
{
    ListenerCallList* m_RuntimeCalls;
    PersistentListenerGroup* m_StoredListeners;
    rt::String* m_EventTypeName;
    bool m_StoredListenersDirty;

    void Ctor();

    void OnBeforeSerialize() { rt::Virtual<&EngineEventBase::OnBeforeSerializeBody>(this); }
    void OnAfterDeserialize() { rt::Virtual<&EngineEventBase::OnAfterDeserializeBody>(this); }
    void* FindEventMethod(rt::String* name, rt::Object* target)
    {
        return rt::Virtual<&EngineEventBase::FindEventMethodBody>(this, name, target);
    }
    ListenerCallBase* CreateEventCall(rt::Object* target, void* method)
    {
        return rt::Virtual<&EngineEventBase::CreateEventCallBody>(this, target, method);
    }
    void OnBeforeSerializeBody() {}
    void OnAfterDeserializeBody();
    void* FindEventMethodBody(rt::String*, rt::Object*) { return nullptr; }
    ListenerCallBase* CreateEventCallBody(rt::Object*, void*) { return nullptr; }
    rt::String* ToString();

    void AddRuntimeCall(ListenerCallBase* call);
    void RemoveRuntimeCalls(rt::Object* target, void* method);
    void InvokeWithArguments(rt::Array<rt::Object*>* args);
    rt::Method* FindListenerMethod(PersistentListener* listener);
    rt::Method* FindMethodForKind(rt::String* name, rt::Object* target, ListenerArgumentKind kind,
                                  rt::Class* argumentType);
    // The target's instance method (public or not) of that name for these argument classes, searched
    // from the target's class up to (not including) the root object; a match whose parameters differ
    // from the argument classes in primitive-ness is passed over for a base class's method.
    static rt::Method* FindValidMethod(rt::Object* target, rt::String* name, rt::Class* const* argumentTypes,
                                       int count);
    // Whether a call passing values of the argument classes can be bound to the method: the method
    // search's binding also takes a method by widening (an int argument finds a float parameter), which
    // no call can invoke, so such a stored listener is dropped rather than raising at its build. A
    // value-type parameter must be the argument's class; a reference parameter the argument's class
    // or a base of it.
    static bool ParametersBind(rt::Method* method, rt::Class* const* argumentTypes, int count);
    void MarkStoredListenersDirty();
    void RebuildStoredCallsIfDirty();
    // The type named by a stored object-argument type name: first qualified with the engine script
    // assembly (when it has no assembly part), then bare; TorvoEngine.Object when neither exists.
    static rt::Class* ArgumentTypeFromName(rt::String* typeName);
};

// The zero-argument event.
struct EngineEvent : EngineEventBase
{
    rt::Array<rt::Object*>* m_InvokeArguments;

    void Ctor();
    void AddListener(EngineAction* action);
    void Invoke() { InvokeWithArguments(m_InvokeArguments); }
    void* FindEventMethodBody(rt::String* name, rt::Object* target);
    ListenerCallBase* CreateEventCallBody(rt::Object* target, void* method);
    static ListenerCallBase* CreateCallFromAction(EngineAction* action);
};

// The event of one to four typed arguments. Each event owns one argument array, shared by every pass:
// a nested invoke of the same event writes its values into it, and the outer pass's remaining listeners
// receive those values.
template <class... T> struct EngineEventOf : EngineEventBase
{
    using Action = EngineActionOf<T...>;
    rt::Array<rt::Object*>* m_InvokeArguments;
    int32_t m_InvokeCount; // invokes so far: a pass that sees it change knows a nested invoke ran
    int32_t m_InvokeDepth; // passes running now

    void Ctor()
    {
        m_InvokeArguments = rt::NewArray<rt::Object*>(static_cast<int32_t>(sizeof...(T)));
        EngineEventBase::Ctor();
    }
    void AddListener(Action* action) { AddRuntimeCall(CreateCallFromAction(action)); }
    void RemoveListener(Action* action)
    {
        rt::Ref<Action> a(action);
        RemoveRuntimeCalls(a->m_target, rt::DelegateGetMethod(a.Get()));
    }
    // The pass InvokeWithArguments makes over the argument array, with the event's own typed calls
    // (the calls of listeners added as actions and of stored listeners that take the event's
    // argument) given the values directly. The array is filled, and the values boxed, only when a call
    // of another class comes, which receives it as before, or when the pass is nested in another, whose
    // remaining calls then take the array's values.
    void Invoke(T... values)
    {
        RebuildStoredCallsIfDirty();
        const int32_t serial = ++m_InvokeCount;
        bool filled = false;
        auto fill = [&]
        {
            int32_t i = 0;
            ((rt::ArraySetReferenceChecked(m_InvokeArguments, i++, detail::BoxArgument<T>(values))), ...);
            filled = true;
        };
        if (m_InvokeDepth > 0)
            fill();
        struct Depth
        {
            int32_t& depth;
            explicit Depth(int32_t& d) : depth(d) { ++depth; }
            ~Depth() { --depth; }
        } depth(m_InvokeDepth);
        ListenerCallList* calls = m_RuntimeCalls;
        rt::List<ListenerCallBase*>* list = calls->PrepareExecutionList();
        rt::Class* typed = rt::ClassOf<ListenerCallOf<T...>>();
        for (int32_t k = 0; k < list->get_Count(); ++k)
        {
            ListenerCallBase* call = list->get_Item(k);
            if (call == nullptr) [[unlikely]]
                rt::RaiseNullReferenceException();
            if (m_InvokeCount != serial) [[unlikely]]
            {
                // A nested invoke ran: the array holds its values.
                call->Invoke(m_InvokeArguments);
                continue;
            }
            if (call->m_class == typed) [[likely]]
            {
                static_cast<ListenerCallOf<T...>*>(call)->InvokeValues(values...);
                continue;
            }
            if (!filled)
                fill();
            call->Invoke(m_InvokeArguments);
        }
    }
    void* FindEventMethodBody(rt::String* name, rt::Object* target)
    {
        rt::Class* types[] = {detail::ArgumentClass<T>()...};
        return FindValidMethod(target, name, types, static_cast<int>(sizeof...(T)));
    }
    ListenerCallBase* CreateEventCallBody(rt::Object* target, void* method)
    {
        rt::Class* types[] = {detail::ArgumentClass<T>()...};
        if (!ParametersBind(static_cast<rt::Method*>(method), types, static_cast<int>(sizeof...(T))))
            return nullptr;
        return rt::NewObject<ListenerCallOf<T...>>(target, method);
    }
    static ListenerCallBase* CreateCallFromAction(Action* action)
    {
        return rt::NewObject<ListenerCallOf<T...>>(action);
    }

    static rt::Class* RtInstantiate();
};

// --- registration of the generic instances ----------------------------------------------------------

template <class... T> rt::Class* ListenerCallOf<T...>::RtInstantiate()
{
    using C = ListenerCallOf<T...>;
    rt::ClassBuilder<C, ListenerCallBase> b(rt::GenericInstanceTag{},
                                            EventGenericDefinition(EventFamily::Call, sizeof...(T)));
    b.template genericArguments<T...>()
        .TORVO_RT_FIELD(C, m_Action, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_Reflective, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .template constructor<static_cast<void (C::*)(rt::Object*, void*)>(&C::Ctor)>()
        .template constructor<static_cast<void (C::*)(Action*)>(&C::Ctor)>()
        .template method<&C::InvokeBody>("Invoke", rt::MethodAttr::Public | rt::MethodAttr::Virtual)
        .template method<&C::MatchesBody>("Matches", rt::MethodAttr::Public | rt::MethodAttr::Virtual);
    return b.Commit();
}

template <class T> rt::Class* PresetArgumentCall<T>::RtInstantiate()
{
    using C = PresetArgumentCall<T>;
    rt::ClassBuilder<C, ListenerCallOf<T>> b(rt::GenericInstanceTag{},
                                             EventGenericDefinition(EventFamily::Preset, 1));
    b.template genericArguments<T>()
        .TORVO_RT_FIELD(C, m_PresetArguments, rt::FieldAttr::Private)
        .template constructor<&C::Ctor>()
        .template method<&C::InvokeBody>("Invoke", rt::MethodAttr::Public | rt::MethodAttr::Virtual);
    return b.Commit();
}

template <class... T> rt::Class* EngineEventOf<T...>::RtInstantiate()
{
    using E = EngineEventOf<T...>;
    rt::ClassBuilder<E, EngineEventBase> b(rt::GenericInstanceTag{},
                                           EventGenericDefinition(EventFamily::Event, sizeof...(T)));
    b.template genericArguments<T...>()
        .TORVO_RT_FIELD(E, m_InvokeArguments,
               rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(E, m_InvokeCount, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(E, m_InvokeDepth, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .template constructor<&E::Ctor>()
        .template TORVO_RT_METHOD(E, AddListener)
        .template TORVO_RT_METHOD(E, RemoveListener)
        .template TORVO_RT_METHOD(E, Invoke)
        .template method<&E::FindEventMethodBody>("FindEventMethod",
                                                  rt::MethodAttr::Family | rt::MethodAttr::Virtual)
        .template method<&E::CreateEventCallBody>("CreateEventCall",
                                                  rt::MethodAttr::Family | rt::MethodAttr::Virtual);
    return b.Commit();
}

void RegisterEventClasses(rt::Image* image);

// A field of the event classes as older data stores it: the class whose type-tree node holds it, the
// name it was stored under and the field that reads it now.
struct EventFormerFieldName
{
    const char* className;
    const char* formerName;
    const char* currentName;
};
// Every former name of the stored listeners, their arguments and the events' listener group, the last
// for every event class the runtime's images hold now (the engine's and the game's own subclasses). The
// field serialization reads older data through these; the names live as long as the runtime's classes.
std::vector<EventFormerFieldName> EventFormerFieldNames();
} // namespace TorvoEngine
