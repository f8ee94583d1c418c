/*
 * Implements script events: an event holds listener calls and runs them in order when invoked.
 * Stored listeners are data (target, method name, argument kind) and are resolved by reflection
 * into calls when the event is next invoked after being marked dirty; listeners added from code
 * become calls at once. InvokeWithArguments first rebuilds the stored calls, then ListenerCallList
 * runs stored calls followed by added ones. Two dirty flags drive this, one on the event for its
 * stored data and one on the list for its flattened order. RegisterEventClasses has to run before
 * a generic event class is asked for.
 */
#include "engine/scripting/api/events/EngineEvents.h"

#include <string>

#include "engine/scripting/api/core/EngineObject.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Vector2.h"

namespace TorvoEngine
{
namespace
{
// Attribute sets for the registrations below: public virtual, family (protected) virtual and
// public static.
constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
constexpr uint32_t FV = rt::MethodAttr::Family | rt::MethodAttr::Virtual;
constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;

// Instance methods, public and non-public.
constexpr int kListenerBinding =
    rt::BindingFlags::Instance | rt::BindingFlags::Public | rt::BindingFlags::NonPublic;

// ArgumentTypeFromName appends this to a type name that has no assembly part, so that such names
// are looked up among the engine's types first.
constexpr const char* kEngineAssembly = "TorvoEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
// The texts that begin the version, culture and key parts of an assembly-qualified type name.
constexpr const char16_t* kAssemblyMarkers[] = {u", Version=", u", Culture=", u", PublicKeyToken="};

// Indexed by family, then by arity. Column 0 stays empty because arities run from 1 to 4, and the
// other slots are null until RegisterEventClasses fills them.
rt::Class* g_definitions[4][5] = {};

// The cast is unchecked, so the argument has to be an engine object; MayInvoke tests the class
// before it calls this.
bool IsEngineObjectAlive(rt::Object* o)
{
    return !TorvoEngine::Object::RtIsNull(static_cast<TorvoEngine::Object*>(o));
}

// Compares UTF-16 units one by one, so the result does not depend on culture or case. Gives -1
// when the marker is absent.
int32_t FindOrdinal(const rt::String* text, const char16_t* marker)
{
    const std::u16string_view hay(rt::StringChars(text), static_cast<size_t>(rt::StringLength(text)));
    const size_t at = hay.find(marker);
    return at == std::u16string_view::npos ? -1 : static_cast<int32_t>(at);
}
} // namespace

// An arity outside 1 to 4 is turned into null before the table is read. The same error covers an
// empty slot, such as a preset of arity 2, so a caller never receives null. The family is not
// range-checked and has to be one of the four rows.
rt::Class* EventGenericDefinition(EventFamily family, int arity)
{
    rt::Class* c = arity >= 1 && arity <= 4 ? g_definitions[static_cast<int>(family)][arity] : nullptr;
    if (!c)
        rt::RaiseInvalidOperationException("The event classes are not registered.");
    return c;
}

namespace detail
{
void RaiseArgumentCount()
{
    rt::RaiseArgumentException("args",
                               "Passed argument 'args' is invalid size. Expected size is the number of "
                               "the call's arguments.");
}
} // namespace detail

// --- ListenerCallBase --------------------------------------------------------------------------------

void ListenerCallBase::Ctor(rt::Object* target, void* method)
{
    // Checks only and stores nothing; the derived constructor binds the delegate. The target is
    // tested first, so with both null the error names the target. Calls made from a ready delegate
    // use the constructor without arguments and skip these tests.
    if (!target)
        rt::RaiseArgumentNullException("target");
    if (!method)
        rt::RaiseArgumentNullException("function");
}

// Decides whether a listener may still run. A delegate without a target, as for a static method,
// may; an engine object has to be alive; any other target may, since it has no destroyed state to
// ask about. A null delegate raises.
bool ListenerCallBase::MayInvoke(rt::Delegate* action)
{
    rt::Object* target = rt::NullCheck(action)->m_target;
    if (!target)
        return true;
    if (rt::ObjectIsInstance(target, rt::ClassOf<TorvoEngine::Object>()))
        return IsEngineObjectAlive(target);
    return true;
}

// Remembers the answer together with the class it was found for. The answer depends on the class
// alone, so it also holds for another target of that class. The target is dereferenced and must
// not be null.
void ListenerCallBase::TestTargetClass(rt::Object* target)
{
    m_TestedTargetIsEngineObject = rt::ObjectIsInstance(target, rt::ClassOf<TorvoEngine::Object>());
    m_TestedTargetClass = target->m_class;
}

void ListenerCallBase::TakeDirectCall(rt::MulticastDelegate* action)
{
    // An invocation list means several functions behind one delegate, which a single target and
    // entry cannot describe. The direct fields are then left as they were.
    if (action->m_invocationList != nullptr)
        return;
    rt::Object* target = action->m_target;
    m_DirectTarget = target;
    m_DirectEntry = action->m_methodPtr;
    m_DirectTargetIsEngineObject =
        target != nullptr && rt::ObjectIsInstance(target, rt::ClassOf<TorvoEngine::Object>());
    // Set after the other direct fields, so that by the time m_DirectAction names this delegate
    // they already describe it.
    m_DirectAction = action;
}

void ListenerCallBase::CheckArgumentTypeSlow(rt::Object* value, rt::Class* expected)
{
    // Null passes for every expected class; a value passes if it is an instance of the expected
    // class. Anything else raises with both class names in the message.
    if (!value || rt::ObjectIsInstance(value, expected))
        return;
    rt::RaiseArgumentException("value", "Passed argument 'args[0]' is of the wrong type. Type:%s Expected:%s",
                               rt::ClassGetFullName(rt::ObjectGetClass(value)).c_str(),
                               rt::ClassGetFullName(expected).c_str());
}

// Compares target and method, not the delegate objects, so a delegate created afresh from the same
// pair still finds the listener that was added earlier.
bool ListenerCallBase::DelegateMatches(rt::Delegate* action, rt::Object* target, void* method)
{
    rt::Ref<rt::Delegate> a(action);
    return a->m_target == target && rt::DelegateGetMethod(a.Get()) == static_cast<rt::Method*>(method);
}

// --- ListenerCall ------------------------------------------------------------------------------------

void ListenerCall::Ctor(rt::Object* target, void* method)
{
    // The base constructor comes first so that a null target or method raises before a delegate is
    // created from them.
    ListenerCallBase::Ctor(target, method);
    rt::Delegate* d =
        rt::DelegateCreate(rt::ClassOf<EngineAction>(), target, static_cast<rt::Method*>(method));
    // The static_cast below checks nothing at run time, so the class is compared exactly
    // beforehand and a mismatch raises an invalid cast.
    if (rt::ObjectGetClass(d) != rt::ClassOf<EngineAction>())
        rt::RaiseInvalidCastException(rt::ObjectGetClass(d), rt::ClassOf<EngineAction>());
    m_Action = rt::Combine<EngineAction>(m_Action, static_cast<EngineAction*>(d));
}

void ListenerCall::Ctor(EngineAction* action)
{
    // The base constructor without arguments is used because a delegate to a static method has no
    // target, which the other one would refuse.
    ListenerCallBase::Ctor();
    m_Action = rt::Combine<EngineAction>(m_Action, action);
}

void ListenerCall::InvokeBody(rt::Array<rt::Object*>*)
{
    // The event has no arguments, so the array is ignored. A listener whose target may no longer
    // be called is passed over without an error, and the calls after it still run.
    if (MayInvokeCached(m_Action))
        m_Action->Invoke();
}

// --- ListenerCallList --------------------------------------------------------------------------------

void ListenerCallList::Ctor()
{
    // Stored and added calls are kept in separate lists so that either can change without the
    // other; m_ExecutionList is merely the two joined. It starts dirty, so the first invoke fills
    // it.
    m_StoredCalls = rt::NewObject<rt::List<ListenerCallBase*>>();
    m_AddedCalls = rt::NewObject<rt::List<ListenerCallBase*>>();
    m_ExecutionList = rt::NewObject<rt::List<ListenerCallBase*>>();
    m_ExecutionListDirty = true;
}

void ListenerCallList::AddStoredCall(ListenerCallBase* call)
{
    // Stored and added calls alike have to set the dirty flag, or the next invoke would run the
    // old joined list.
    m_StoredCalls->Add(call);
    m_ExecutionListDirty = true;
}

void ListenerCallList::AddRuntimeCall(ListenerCallBase* call)
{
    m_AddedCalls->Add(call);
    m_ExecutionListDirty = true;
}

void ListenerCallList::RemoveMatching(rt::Object* target, void* method)
{
    // Every added call that matches goes, duplicates included; stored calls stay.
    rt::List<ListenerCallBase*>* matching = rt::NewObject<rt::List<ListenerCallBase*>>();
    // Matches is asked for every call before anything is removed, so the list does not change
    // while it runs. Null entries are passed over.
    for (int32_t i = 0; i < m_AddedCalls->get_Count(); ++i)
        if (ListenerCallBase* call = m_AddedCalls->get_Item(i); call && call->Matches(target, method))
            matching->Add(call);
    // Walks backwards because RemoveAt shifts later entries down. With calls A, B, C and matches A
    // and C, index 2 goes, index 1 stays and index 0 goes, leaving B; a forward walk would skip
    // the entry after each removal.
    for (int32_t i = m_AddedCalls->get_Count() - 1; i >= 0; --i)
    {
        ListenerCallBase* call = m_AddedCalls->get_Item(i);
        for (ListenerCallBase* m : *matching)
            if (m == call)
            {
                m_AddedCalls->RemoveAt(i);
                // One call object added twice also stands twice in the matching list. Without this
                // break the second hit would call RemoveAt again for the same index and take a
                // neighbour that did not match.
                break;
            }
    }
    m_ExecutionListDirty = true;
}

void ListenerCallList::ClearStoredCalls()
{
    // Added calls are untouched, so listeners added from code survive a rebuild of the stored
    // ones.
    m_StoredCalls->Clear();
    m_ExecutionListDirty = true;
}

// Returns the list's own joined copy, not a new one. It is refilled in place when dirty, stored
// calls before added ones and each group in the order of adding, and is otherwise reused, so
// repeated invokes with unchanged listeners do not copy anything.
rt::List<ListenerCallBase*>* ListenerCallList::PrepareExecutionList()
{
    if (m_ExecutionListDirty)
    {
        m_ExecutionList->Clear();
        for (ListenerCallBase* call : *m_StoredCalls)
            m_ExecutionList->Add(call);
        for (ListenerCallBase* call : *m_AddedCalls)
            m_ExecutionList->Add(call);
        m_ExecutionListDirty = false;
    }
    return m_ExecutionList;
}

void ListenerCallList::InvokeAll(rt::Array<rt::Object*>* args)
{
    rt::List<ListenerCallBase*>* list = PrepareExecutionList();
    // A listener that adds or removes listeners changes the source lists, not this one, so the
    // change takes effect at the next invoke. A nested invoke of the same event may refill this
    // list meanwhile, which is why the count is read at every step.
    for (int32_t i = 0; i < list->get_Count(); ++i)
        rt::Ref<ListenerCallBase>(list->get_Item(i))->Invoke(args);
}

// --- ListenerArguments, PersistentListener, PersistentListenerGroup ----------------------------------

void ListenerArguments::TrimObjectTypeName()
{
    // An empty name has no assembly part to cut, so it is left as it is.
    if (rt::StringLength(m_ObjectValueTypeName) == 0)
        return;
    // INT32_MAX stands for no marker found. The smallest position wins, so everything from the
    // first marker on is cut, whatever order they come in: "Foo.Bar, Game, Version=1,
    // Culture=neutral" is cut at 13 and leaves "Foo.Bar, Game". The short assembly name stays, so
    // the type can still be found in its own assembly.
    int32_t cut = INT32_MAX;
    for (const char16_t* marker : kAssemblyMarkers)
        if (const int32_t at = FindOrdinal(m_ObjectValueTypeName, marker); at >= 0 && at < cut)
            cut = at;
    if (cut != INT32_MAX)
        m_ObjectValueTypeName = rt::StringNewUtf16(rt::StringChars(m_ObjectValueTypeName), cut);
}

void PersistentListener::Ctor()
{
    // A new entry takes the event's own arguments and is active. The argument holder is made for
    // every kind, so the presets have somewhere to read from.
    m_ArgumentKind = ListenerArgumentKind::FromEvent;
    m_ArgumentValues = rt::NewObject<ListenerArguments>();
    m_State = ListenerCallState::RuntimeOnly;
}

bool PersistentListener::IsValid()
{
    // Tests only that there is a live target and a method name. Whether the method exists is found
    // out in BuildRuntimeCall, which gives null if it does not.
    return !TorvoEngine::Object::RtIsNull(m_TargetObject) && rt::StringLength(m_MethodToCall) > 0;
}

namespace
{
// Whether a preset of T can call the method (see EngineEventBase::ParametersBind).
template <class T> bool PresetBinds(rt::Method* method)
{
    // The preset's class is the whole signature, so a method binds only if it has exactly one
    // parameter that accepts T.
    rt::Class* type = detail::ArgumentClass<T>();
    return EngineEventBase::ParametersBind(method, &type, 1);
}
} // namespace

ListenerCallBase* PersistentListener::BuildRuntimeCall(EngineEventBase* owner)
{
    // Null is the normal answer for an entry that has nothing to run, and PersistentListenerGroup
    // skips it. Off is the one state tested; the other two are treated alike.
    if (!owner || m_State == ListenerCallState::Off)
        return nullptr;
    rt::Method* method = owner->FindListenerMethod(this);
    if (!method)
        return nullptr;
    // FromEvent makes a call that receives the arguments of each invoke. The other kinds fix the
    // argument now: a preset value is taken from m_ArgumentValues while the call is built, so a
    // change to the stored data needs MarkStoredListenersDirty before it is picked up.
    switch (m_ArgumentKind)
    {
    case ListenerArgumentKind::FromEvent:
        return owner->CreateEventCall(m_TargetObject, method);
    case ListenerArgumentKind::NoArgument:
        return rt::NewObject<ListenerCall>(static_cast<rt::Object*>(m_TargetObject),
                                           static_cast<void*>(method));
    case ListenerArgumentKind::ObjectValue:
        return BuildObjectArgumentCall(m_TargetObject, method, m_ArgumentValues);
    case ListenerArgumentKind::IntValue:
        // FindValidMethod itself asks only that primitives pair with primitives, which an int and
        // a float parameter both meet. This stricter test refuses the float one, so the typed call
        // is built just for a method that takes the preset's own type. The same guard stands
        // before the float, string and bool presets.
        if (!PresetBinds<int32_t>(method))
            return nullptr;
        return rt::NewObject<PresetArgumentCall<int32_t>>(
            static_cast<rt::Object*>(m_TargetObject), static_cast<void*>(method),
            rt::Ref<ListenerArguments>(m_ArgumentValues)->m_IntValue);
    case ListenerArgumentKind::FloatValue:
        if (!PresetBinds<float>(method))
            return nullptr;
        return rt::NewObject<PresetArgumentCall<float>>(
            static_cast<rt::Object*>(m_TargetObject), static_cast<void*>(method),
            rt::Ref<ListenerArguments>(m_ArgumentValues)->m_FloatValue);
    case ListenerArgumentKind::StringValue:
        if (!PresetBinds<rt::String*>(method))
            return nullptr;
        return rt::NewObject<PresetArgumentCall<rt::String*>>(
            static_cast<rt::Object*>(m_TargetObject), static_cast<void*>(method),
            rt::Ref<ListenerArguments>(m_ArgumentValues)->m_StringValue);
    case ListenerArgumentKind::BoolValue:
        if (!PresetBinds<bool>(method))
            return nullptr;
        return rt::NewObject<PresetArgumentCall<bool>>(
            static_cast<rt::Object*>(m_TargetObject), static_cast<void*>(method),
            rt::Ref<ListenerArguments>(m_ArgumentValues)->m_BoolValue);
    }
    return nullptr;
}

ListenerCallBase* PersistentListener::BuildObjectArgumentCall(TorvoEngine::Object* target, rt::Method* method,
                                                              ListenerArguments* arguments)
{
    rt::Ref<ListenerArguments> args(arguments);
    rt::Class* argumentType = EngineEventBase::ArgumentTypeFromName(args->m_ObjectValueTypeName);
    // The one shared preset over class types serves every object-argument type; a method whose
    // parameter is not a reference class cannot take an object and gets no call.
    const rt::Type* param = rt::MethodGetParameterType(method, 0);
    // There is no parameter type when the method has no first parameter; such a method gets no
    // call either.
    if (!param || rt::ClassIsValueType(rt::ClassFromType(param)))
        return nullptr;
    rt::Object* value = args->m_ObjectValue;
    // A live value that fails the class test against the stored type is replaced by null, so the
    // method does not receive an object of a class it did not ask for. The liveness test comes
    // first, which keeps ObjectGetClass from being reached for a value that is gone.
    if (IsEngineObjectAlive(value) && !rt::ClassIsSubclassOf(rt::ObjectGetClass(value), argumentType))
        value = nullptr;
    return rt::NewObject<PresetArgumentCall<rt::Object*>>(static_cast<rt::Object*>(target),
                                                          static_cast<void*>(method), value);
}

void PersistentListenerGroup::Ctor()
{
    m_Entries = rt::NewObject<rt::List<PersistentListener*>>();
}

void PersistentListenerGroup::BuildRuntimeCalls(ListenerCallList* list, EngineEventBase* owner)
{
    // Without a list of entries there is nothing to build, and the event simply has no stored
    // calls.
    if (!m_Entries)
        return;
    for (int32_t i = 0; i < m_Entries->get_Count(); ++i)
    {
        // Calls are appended in entry order, which becomes their order of execution. The list is
        // not cleared here, so the caller has to start from an empty stored list or each listener
        // would run twice. Null entries, entries without a target or method, and entries that
        // yield no call are left out one by one, so a broken one does not stop the rest.
        PersistentListener* entry = m_Entries->get_Item(i);
        if (!entry || !entry->IsValid())
            continue;
        if (ListenerCallBase* call = entry->BuildRuntimeCall(owner))
            rt::Ref<ListenerCallList>(list)->AddStoredCall(call);
    }
}

// --- EngineEventBase ---------------------------------------------------------------------------------

void EngineEventBase::Ctor()
{
    // Starts dirty so that the first invoke resolves the stored listeners, which deserialization
    // may fill in after this constructor.
    m_StoredListenersDirty = true;
    m_RuntimeCalls = rt::NewObject<ListenerCallList>();
    m_StoredListeners = rt::NewObject<PersistentListenerGroup>();
    // Taken from the object's run-time class, so an event of a derived class records the derived
    // name.
    m_EventTypeName = rt::StringNew(rt::ClassGetFullName(rt::ObjectGetClass(this)).c_str());
}

void EngineEventBase::OnAfterDeserializeBody()
{
    // Loading may have replaced the stored listeners, so calls built from the earlier ones are
    // thrown away. The type name is then written anew from the actual class, over whatever the
    // data held.
    MarkStoredListenersDirty();
    m_EventTypeName = rt::StringNew(rt::ClassGetFullName(rt::ObjectGetClass(this)).c_str());
}

rt::String* EngineEventBase::ToString()
{
    // The full name appears twice with a space between: a class named A.B gives "A.B A.B".
    const std::string text = rt::ClassGetFullName(rt::ObjectGetClass(this));
    return rt::StringNew((text + " " + text).c_str());
}

void EngineEventBase::AddRuntimeCall(ListenerCallBase* call)
{
    // Leaves the stored-listener flag alone: adding from code does not make the event resolve its
    // stored listeners again.
    m_RuntimeCalls->AddRuntimeCall(call);
}

void EngineEventBase::RemoveRuntimeCalls(rt::Object* target, void* method)
{
    // Affects listeners added from code only. A stored listener with the same target and method
    // keeps running.
    m_RuntimeCalls->RemoveMatching(target, method);
}

void EngineEventBase::InvokeWithArguments(rt::Array<rt::Object*>* args)
{
    // Has to come before InvokeAll, or the first invoke after construction or loading would miss
    // the stored listeners.
    RebuildStoredCallsIfDirty();
    m_RuntimeCalls->InvokeAll(args);
}

void EngineEventBase::RebuildStoredCallsIfDirty()
{
    if (!m_StoredListenersDirty)
        return;
    // With no stored group the flag is still cleared, so later invokes return at the first test.
    if (m_StoredListeners)
        m_StoredListeners->BuildRuntimeCalls(m_RuntimeCalls, this);
    m_StoredListenersDirty = false;
}

void EngineEventBase::MarkStoredListenersDirty()
{
    // Clearing and marking belong together: the rebuild only appends, so marking without clearing
    // would double the stored calls, and clearing without marking would lose them.
    m_RuntimeCalls->ClearStoredCalls();
    m_StoredListenersDirty = true;
}

// Resolves a stored type name and falls back to the engine's Object class when the name is empty
// or unknown, so an object preset still has a class to be tested against.
rt::Class* EngineEventBase::ArgumentTypeFromName(rt::String* typeName)
{
    if (rt::StringLength(typeName) > 0)
    {
        const std::string name = rt::StringToUtf8(typeName);
        // No comma means no assembly part. "Foo.Bar" is tried in the engine's assembly and then as
        // it stands; "Foo.Bar, Game" goes straight to the lookup below.
        if (name.find(',') == std::string::npos)
            if (rt::Class* c = rt::ClassFromTypeName((name + ", " + kEngineAssembly).c_str()))
                return c;
        if (rt::Class* c = rt::ClassFromTypeName(name.c_str()))
            return c;
    }
    return rt::ClassOf<TorvoEngine::Object>();
}

rt::Method* EngineEventBase::FindListenerMethod(PersistentListener* listener)
{
    rt::Ref<PersistentListener> l(listener);
    rt::Class* argumentType = rt::ClassOf<TorvoEngine::Object>();
    // The type matters for the ObjectValue kind alone; FindMethodForKind ignores it for the
    // others.
    if (l->m_ArgumentValues && rt::StringLength(l->m_ArgumentValues->m_ObjectValueTypeName) > 0)
        argumentType = ArgumentTypeFromName(l->m_ArgumentValues->m_ObjectValueTypeName);
    return FindMethodForKind(l->m_MethodToCall, l->m_TargetObject, l->m_ArgumentKind, argumentType);
}

// Turns the argument kind into the parameter list to search for. FromEvent asks the event itself,
// since the event class knows its own argument types; NoArgument searches with an empty list; the
// remaining kinds search with one class. An unknown kind finds nothing.
rt::Method* EngineEventBase::FindMethodForKind(rt::String* name, rt::Object* target,
                                               ListenerArgumentKind kind, rt::Class* argumentType)
{
    rt::Class* one[1] = {};
    switch (kind)
    {
    case ListenerArgumentKind::FromEvent:
        return static_cast<rt::Method*>(FindEventMethod(name, target));
    case ListenerArgumentKind::NoArgument:
        return FindValidMethod(target, name, nullptr, 0);
    case ListenerArgumentKind::ObjectValue:
        one[0] = argumentType ? argumentType : rt::ClassOf<TorvoEngine::Object>();
        break;
    case ListenerArgumentKind::IntValue:
        one[0] = rt::ClassOf<int32_t>();
        break;
    case ListenerArgumentKind::FloatValue:
        one[0] = rt::ClassOf<float>();
        break;
    case ListenerArgumentKind::StringValue:
        one[0] = rt::ClassOf<rt::String>();
        break;
    case ListenerArgumentKind::BoolValue:
        one[0] = rt::ClassOf<bool>();
        break;
    default:
        return nullptr;
    }
    return FindValidMethod(target, name, one, 1);
}

rt::Method* EngineEventBase::FindValidMethod(rt::Object* target, rt::String* name,
                                             rt::Class* const* argumentTypes, int count)
{
    // A null target raises here, so callers should have filtered it out, as the IsValid test does
    // for stored listeners.
    rt::Class* type = rt::ObjectGetClass(rt::NullCheck(target));
    const std::string methodName = rt::StringToUtf8(name);
    rt::Class* root = rt::ClassOf<rt::Object>();
    // Starts at the target's own class and goes up, so the most derived match wins. The walk stops
    // before the root object class, so methods declared there cannot be listeners. Going up by
    // hand matters for private methods, which .NET-style reflection does not report for a derived
    // class.
    while (type && type != root)
    {
        rt::Method* method =
            rt::ClassGetMethodByBinding(type, methodName.c_str(), argumentTypes, count, kListenerBinding);
        if (method)
        {
            const int params = rt::MethodGetParameterCount(method);
            // With a count of 0 the callers pass a null type array. Returning here keeps the loop
            // below from reading it.
            if (params == 0)
                return method;
            // A binder may accept a primitive for an object parameter. Such a pair is rejected
            // here, and the search goes on in the parent class: an int against an object parameter
            // disagrees, while an int against an int agrees.
            bool agree = true;
            for (int i = 0; i < params && agree; ++i)
                agree = rt::ClassIsPrimitive(argumentTypes[i]) ==
                        rt::ClassIsPrimitive(rt::ClassFromType(rt::MethodGetParameterType(method, i)));
            if (agree)
                return method;
        }
        type = rt::ClassGetParent(type);
    }
    return nullptr;
}

// Tells whether arguments of the given classes can be passed to the method without any conversion.
// The counts have to be equal, by-reference parameters are refused, and each class must be the
// declared one or, for reference classes, derive from it. A string binds to an object parameter;
// an int binds neither to float nor to object, as value types need an exact match.
bool EngineEventBase::ParametersBind(rt::Method* method, rt::Class* const* argumentTypes, int count)
{
    if (method == nullptr || rt::MethodGetParameterCount(method) != count)
        return false;
    for (int i = 0; i < count; ++i)
    {
        const rt::Type* param = rt::MethodGetParameterType(method, i);
        rt::Class* declared = rt::ClassFromType(param);
        rt::Class* given = argumentTypes[i];
        if (param == nullptr || rt::TypeIsByRef(param))
            return false;
        if (declared == given)
            continue;
        if (declared == nullptr || given == nullptr || rt::ClassIsValueType(declared) ||
            rt::ClassIsValueType(given) || !rt::ClassIsSubclassOf(given, declared, true))
            return false;
    }
    return true;
}

// --- EngineEvent -------------------------------------------------------------------------------------

void EngineEvent::Ctor()
{
    // An event without arguments passes this empty array. It is made once for each event rather
    // than for each invoke.
    m_InvokeArguments = rt::NewArray<rt::Object*>(0);
    EngineEventBase::Ctor();
}

void EngineEvent::AddListener(EngineAction* action)
{
    // The delegate is wrapped in a new call every time, so adding the same action twice makes it
    // run twice; RemoveMatching later takes out both.
    AddRuntimeCall(CreateCallFromAction(action));
}

void* EngineEvent::FindEventMethodBody(rt::String* name, rt::Object* target)
{
    // A null type array with count 0 asks for a method without parameters.
    return FindValidMethod(target, name, nullptr, 0);
}

ListenerCallBase* EngineEvent::CreateEventCallBody(rt::Object* target, void* method)
{
    // Used for stored listeners of the FromEvent kind: this event has no arguments to forward, so
    // the plain call serves, as it does for NoArgument.
    return rt::NewObject<ListenerCall>(target, method);
}

ListenerCallBase* EngineEvent::CreateCallFromAction(EngineAction* action)
{
    // Goes to the delegate constructor, so an action without a target is accepted here.
    return rt::NewObject<ListenerCall>(action);
}

// --- registration ------------------------------------------------------------------------------------

namespace
{
// The instances the program uses, made at start-up so that their classes exist before any data
// names them.
template <class... T> void Instantiate()
{
    (rt::ClassOf<T>(), ...);
}
} // namespace

// Registers base classes before the ones derived from them, then the generic definitions, then
// their instances. The order matters because a definition names its parent's slot, and
// EventGenericDefinition raises for a slot that is still empty.
void RegisterEventClasses(rt::Image* image)
{
    using namespace rt;
    using rt::FieldAttr::NotSerialized;
    using rt::FieldAttr::Private;
    const char* ns = "TorvoEngine";
    const uint32_t PS = TypeAttr::Public | TypeAttr::Serializable;
    // The stored fields of listeners and events: the field serialization stores public fields (the
    // runtime has no attribute that marks a private field as stored).
    const uint32_t Stored = rt::FieldAttr::Public;
    // Abstract classes exist to be derived from; scripts cannot create one directly.
    const uint32_t PA = TypeAttr::Public | TypeAttr::Abstract;

    ClassBuilder<ListenerArgumentKind>(image, ns, "ListenerArgumentKind")
        .value("FromEvent", ListenerArgumentKind::FromEvent)
        .value("NoArgument", ListenerArgumentKind::NoArgument)
        .value("ObjectValue", ListenerArgumentKind::ObjectValue)
        .value("IntValue", ListenerArgumentKind::IntValue)
        .value("FloatValue", ListenerArgumentKind::FloatValue)
        .value("StringValue", ListenerArgumentKind::StringValue)
        .value("BoolValue", ListenerArgumentKind::BoolValue);
    ClassBuilder<ListenerCallState>(image, ns, "ListenerCallState")
        .value("Off", ListenerCallState::Off)
        .value("EditorAndRuntime", ListenerCallState::EditorAndRuntime)
        .value("RuntimeOnly", ListenerCallState::RuntimeOnly);
    RegisterDelegate<EngineAction>(image, ns, "EngineAction");
    // Rows are families and columns arities, the same layout as g_definitions, so the row order
    // has to agree with the values of EventFamily. Null marks a combination without a class:
    // column 0, and presets of more than one argument.
    static const char* const kNames[4][5] = {
        {nullptr, "EngineAction`1", "EngineAction`2", "EngineAction`3", "EngineAction`4"},
        {nullptr, "ListenerCall`1", "ListenerCall`2", "ListenerCall`3", "ListenerCall`4"},
        {nullptr, "PresetArgumentCall`1", nullptr, nullptr, nullptr},
        {nullptr, "EngineEvent`1", "EngineEvent`2", "EngineEvent`3", "EngineEvent`4"},
    };

    // The Body methods are registered under the plain names Invoke and Matches, and ListenerCall
    // registers its own bodies under the same two names. The cached target and entry fields are
    // marked as not serialized because they mean something only within one run.
    ClassBuilder<ListenerCallBase>(image, ns, "ListenerCallBase", PA)
        .TORVO_RT_FIELD(ListenerCallBase, m_InvokeEntry, Private | NotSerialized)
        .TORVO_RT_FIELD(ListenerCallBase, m_TestedTargetClass, Private | NotSerialized)
        .TORVO_RT_FIELD(ListenerCallBase, m_TestedTargetIsEngineObject,
               Private | NotSerialized)
        .TORVO_RT_FIELD(ListenerCallBase, m_DirectAction, Private | NotSerialized)
        .TORVO_RT_FIELD(ListenerCallBase, m_DirectTarget, Private | NotSerialized)
        .TORVO_RT_FIELD(ListenerCallBase, m_DirectEntry, Private | NotSerialized)
        .TORVO_RT_FIELD(ListenerCallBase, m_DirectTargetIsEngineObject,
               Private | NotSerialized)
        .constructor<static_cast<void (ListenerCallBase::*)()>(&ListenerCallBase::Ctor)>()
        .constructor<static_cast<void (ListenerCallBase::*)(rt::Object*, void*)>(&ListenerCallBase::Ctor)>()
        .method<&ListenerCallBase::InvokeBody>("Invoke", V)
        .method<&ListenerCallBase::MatchesBody>("Matches", V)
        .TORVO_RT_METHOD(ListenerCallBase, MayInvoke, S);
    ClassBuilder<ListenerCall, ListenerCallBase>(image, ns, "ListenerCall")
        .TORVO_RT_FIELD(ListenerCall, m_Action, Private)
        .constructor<static_cast<void (ListenerCall::*)(rt::Object*, void*)>(&ListenerCall::Ctor)>()
        .constructor<static_cast<void (ListenerCall::*)(EngineAction*)>(&ListenerCall::Ctor)>()
        .method<&ListenerCall::InvokeBody>("Invoke", V)
        .method<&ListenerCall::MatchesBody>("Matches", V);
    ClassBuilder<ListenerCallList>(image, ns, "ListenerCallList")
        .TORVO_RT_FIELD(ListenerCallList, m_StoredCalls, Private)
        .TORVO_RT_FIELD(ListenerCallList, m_AddedCalls, Private)
        .TORVO_RT_FIELD(ListenerCallList, m_ExecutionList, Private)
        .TORVO_RT_FIELD(ListenerCallList, m_ExecutionListDirty, Private)
        .constructor<&ListenerCallList::Ctor>()
        .TORVO_RT_METHOD(ListenerCallList, AddStoredCall)
        .TORVO_RT_METHOD(ListenerCallList, AddRuntimeCall)
        .TORVO_RT_METHOD(ListenerCallList, RemoveMatching)
        .TORVO_RT_METHOD(ListenerCallList, ClearStoredCalls)
        .TORVO_RT_METHOD(ListenerCallList, InvokeAll);
    // The names of the stored fields here and in the next classes are the keys of the saved data.
    // Renaming one needs a row in EventFormerFieldNames, or data written under the other name no
    // longer reaches the field.
    ClassBuilder<ListenerArguments>(image, ns, "ListenerArguments", PS)
        .TORVO_RT_FIELD(ListenerArguments, m_ObjectValue, Stored)
        .TORVO_RT_FIELD(ListenerArguments, m_ObjectValueTypeName, Stored)
        .TORVO_RT_FIELD(ListenerArguments, m_IntValue, Stored)
        .TORVO_RT_FIELD(ListenerArguments, m_FloatValue, Stored)
        .TORVO_RT_FIELD(ListenerArguments, m_StringValue, Stored)
        .TORVO_RT_FIELD(ListenerArguments, m_BoolValue, Stored)
        .TORVO_RT_METHOD(ListenerArguments, get_objectValue)
        .TORVO_RT_METHOD(ListenerArguments, get_objectValueTypeName)
        .TORVO_RT_METHOD(ListenerArguments, get_intValue)
        .TORVO_RT_METHOD(ListenerArguments, get_floatValue)
        .TORVO_RT_METHOD(ListenerArguments, get_stringValue)
        .TORVO_RT_METHOD(ListenerArguments, get_boolValue)
        .TORVO_RT_METHOD(ListenerArguments, TrimObjectTypeName, rt::MethodAttr::Private)
        .TORVO_RT_METHOD(ListenerArguments, OnBeforeSerialize)
        .TORVO_RT_METHOD(ListenerArguments, OnAfterDeserialize);
    ClassBuilder<PersistentListener>(image, ns, "PersistentListener", PS)
        .TORVO_RT_FIELD(PersistentListener, m_TargetObject, Stored)
        .TORVO_RT_FIELD(PersistentListener, m_MethodToCall, Stored)
        .TORVO_RT_FIELD(PersistentListener, m_ArgumentKind, Stored)
        .TORVO_RT_FIELD(PersistentListener, m_ArgumentValues, Stored)
        .TORVO_RT_FIELD(PersistentListener, m_State, Stored)
        .constructor<&PersistentListener::Ctor>()
        .TORVO_RT_METHOD(PersistentListener, get_target)
        .TORVO_RT_METHOD(PersistentListener, get_methodName)
        .TORVO_RT_METHOD(PersistentListener, get_mode)
        .TORVO_RT_METHOD(PersistentListener, get_arguments)
        .TORVO_RT_METHOD(PersistentListener, IsValid)
        .TORVO_RT_METHOD(PersistentListener, BuildRuntimeCall);
    ClassBuilder<PersistentListenerGroup>(image, ns, "PersistentListenerGroup", PS)
        .TORVO_RT_FIELD(PersistentListenerGroup, m_Entries, Stored)
        .constructor<&PersistentListenerGroup::Ctor>()
        .TORVO_RT_METHOD(PersistentListenerGroup, BuildRuntimeCalls);
    // The run-time calls and the dirty flag are not saved; they are derived from
    // m_StoredListeners, which is. FindEventMethod and CreateEventCall are the two points where a
    // concrete event supplies its own argument types.
    ClassBuilder<EngineEventBase>(image, ns, "EngineEventBase", PA | TypeAttr::Serializable)
        .TORVO_RT_FIELD(EngineEventBase, m_RuntimeCalls, Private | NotSerialized)
        .TORVO_RT_FIELD(EngineEventBase, m_StoredListeners, Stored)
        .TORVO_RT_FIELD(EngineEventBase, m_EventTypeName, Stored)
        .TORVO_RT_FIELD(EngineEventBase, m_StoredListenersDirty, Private | NotSerialized)
        .constructor<&EngineEventBase::Ctor>()
        .method<&EngineEventBase::OnBeforeSerializeBody>("OnBeforeSerialize", V)
        .method<&EngineEventBase::OnAfterDeserializeBody>("OnAfterDeserialize", V)
        .method<&EngineEventBase::FindEventMethodBody>("FindEventMethod", FV)
        .method<&EngineEventBase::CreateEventCallBody>("CreateEventCall", FV)
        .TORVO_RT_METHOD(EngineEventBase, ToString, V)
        .TORVO_RT_METHOD(EngineEventBase, AddRuntimeCall)
        .TORVO_RT_METHOD(EngineEventBase, RemoveRuntimeCalls)
        .TORVO_RT_METHOD(EngineEventBase, InvokeWithArguments)
        .TORVO_RT_METHOD(EngineEventBase, MarkStoredListenersDirty)
        .TORVO_RT_METHOD(EngineEventBase, RebuildStoredCallsIfDirty);
    // The argument array is left out of the saved data, as the constructor makes it.
    ClassBuilder<EngineEvent, EngineEventBase>(image, ns, "EngineEvent", PS)
        .TORVO_RT_FIELD(EngineEvent, m_InvokeArguments, Private | NotSerialized)
        .constructor<&EngineEvent::Ctor>()
        .TORVO_RT_METHOD(EngineEvent, AddListener)
        .TORVO_RT_METHOD(EngineEvent, Invoke)
        .method<&EngineEvent::FindEventMethodBody>("FindEventMethod", FV)
        .method<&EngineEvent::CreateEventCallBody>("CreateEventCall", FV)
        .TORVO_RT_METHOD(EngineEvent, CreateCallFromAction, S);

    // Indexed by family, like kNames. These are addresses of class slots rather than the classes
    // themselves; the null entry for presets is replaced in the loop.
    rt::detail::ClassSlot* parents[4] = {&rt::detail::g_classSlot<MulticastDelegate>,
                                         &rt::detail::g_classSlot<ListenerCallBase>, nullptr,
                                         &rt::detail::g_classSlot<EngineEventBase>};
    for (int family = 0; family < 4; ++family)
        for (int arity = 1; arity <= 4; ++arity)
            if (const char* name = kNames[family][arity])
            {
                // A preset derives from the one-argument call; its instances name their own parent.
                rt::detail::ClassSlot* parent =
                    parents[family] ? parents[family] : &rt::detail::g_classSlot<ListenerCallBase>;
                // Delegates are sealed, as .NET delegates are. Generic events are abstract, so a
                // script derives a concrete class from one to use and store it. Calls and presets
                // are plain public classes.
                const uint32_t flags = family == 0   ? TypeAttr::Public | TypeAttr::Sealed
                                       : family == 3 ? PA | TypeAttr::Serializable
                                                     : TypeAttr::Public;
                g_definitions[family][arity] =
                    rt::detail::RegisterGenericDefinition(image, ns, name, arity, flags, parent, nullptr);
            }

    // Actions, calls and events get the same seven argument types. Presets get five: Color and
    // Vector2 are missing because ListenerArgumentKind has no kind for them. The object instance
    // stands for all class types.
    Instantiate<EngineActionOf<bool>, EngineActionOf<int32_t>, EngineActionOf<float>, EngineActionOf<Color>,
                EngineActionOf<Vector2>, EngineActionOf<rt::Object*>, EngineActionOf<rt::String*>>();
    Instantiate<ListenerCallOf<bool>, ListenerCallOf<int32_t>, ListenerCallOf<float>, ListenerCallOf<Color>,
                ListenerCallOf<Vector2>, ListenerCallOf<rt::Object*>, ListenerCallOf<rt::String*>>();
    Instantiate<PresetArgumentCall<bool>, PresetArgumentCall<int32_t>, PresetArgumentCall<float>,
                PresetArgumentCall<rt::String*>, PresetArgumentCall<rt::Object*>>();
    Instantiate<EngineEventOf<bool>, EngineEventOf<int32_t>, EngineEventOf<float>, EngineEventOf<Color>,
                EngineEventOf<Vector2>, EngineEventOf<rt::Object*>, EngineEventOf<rt::String*>>();
}

// Lists which saved key feeds which field: class name, key found in the data, field that takes the
// value. Two keys may lead to one field, as both m_Enabled and enabled lead to m_State.
std::vector<EventFormerFieldName> EventFormerFieldNames()
{
    std::vector<EventFormerFieldName> rows = {
        {"PersistentListenerGroup", "m_Listeners", "m_Entries"},
        {"PersistentListener", "instance", "m_TargetObject"},
        {"PersistentListener", "methodName", "m_MethodToCall"},
        {"PersistentListener", "mode", "m_ArgumentKind"},
        {"PersistentListener", "arguments", "m_ArgumentValues"},
        {"PersistentListener", "m_Enabled", "m_State"},
        {"PersistentListener", "enabled", "m_State"},
        {"ListenerArguments", "objectArgument", "m_ObjectValue"},
        {"ListenerArguments", "objectArgumentAssemblyTypeName", "m_ObjectValueTypeName"},
        {"ListenerArguments", "intArgument", "m_IntValue"},
        {"ListenerArguments", "floatArgument", "m_FloatValue"},
        {"ListenerArguments", "stringArgument", "m_StringValue"},
    };
    // Null when the event classes are not registered yet; the loop is then skipped and just the
    // twelve fixed rows come back. Classes are gathered from the images present at the time of the
    // call, so script images have to be loaded beforehand.
    rt::Class* base = rt::ClassFromName("TorvoEngine", "EngineEventBase");
    for (int i = 0; base != nullptr && i < rt::ImageGetCount(); ++i)
    {
        rt::Image* image = rt::ImageGetAt(i);
        for (int k = 0; k < rt::ImageGetClassCount(image); ++k)
        {
            rt::Class* klass = rt::ImageGetClassAt(image, k);
            // Rows go by class name, so the inherited field needs one for each event class that
            // derives from the base, at whatever depth. The base itself is left out by the first
            // test.
            if (klass != base && rt::ClassIsSubclassOf(klass, base, false))
                rows.push_back({rt::ClassGetName(klass), "m_PersistentListeners", "m_StoredListeners"});
        }
    }
    return rows;
}
} // namespace TorvoEngine
