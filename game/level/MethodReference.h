// A serialised binding from a button or a dialog action to a method of a script component: the
// target object, the name of a component type on it, the name of a method of that component and one
// stored value per parameter of the method. Scenes and prefabs store it; code sets it at run time
// with Bind. Invoking it looks the component and the method up by name (the runtime's reflection)
// and calls the method with the stored values. Supported parameter types: enumerations (stored by
// the value's name), 32-bit integers, booleans and texts; any other parameter receives null.
#pragma once

#include <type_traits>

#include "engine/scripting/api/core/GameObject.h"
#include "platform/runtime/List.h"

namespace game
{
[[noreturn]] void RaiseArgumentMismatch(int32_t index, rt::String* methodName);
[[noreturn]] void RaiseUnsupportedArgumentType();
} // namespace game

// One parameter of the bound method and its stored value. The parameter type is refreshed from the
// method on every resolution (it is not stored with the scene); null marks an entry that the current
// method no longer uses, whose values are kept for when it takes that parameter again.
struct MethodArgument : rt::Object
{
    rt::Object* m_declaredType; // System.Type
    rt::String* m_typeText;
    rt::String* m_parameterText;
    rt::String* m_textValue;
    int32_t m_intValue;
    bool m_boolValue;

    void Ctor();
    // Stores the value in the slot of the entry's type; a value of another type is ignored. A
    // text entry given a value that is no text raises the invalid-cast error.
    void SetValue(rt::Object* value);
    // The stored value as the method's argument: the parsed enumeration value, the boxed number or
    // flag, the text; null for another type.
    rt::Object* GetValue();

    static void RegisterClass(rt::Image* image);
};

// The stored argument of one parameter (the slot of the bound method's parameter at its position).
using MethodParameterSlot = MethodArgument;

struct MethodReference : rt::Object
{
    TorvoEngine::GameObject* m_target;
    rt::String* m_componentTypeName;
    rt::String* m_methodName;
    rt::List<MethodArgument*>* m_argumentValues; // the parameter entries, by position
    void* m_resolvedMethod; // the runtime's method descriptor (an IntPtr field, never stored)
    TorvoEngine::Component* m_resolvedComponent;
    rt::Array<rt::Object*>* m_arguments;

    void Ctor() {}
    rt::Method* ResolvedMethod() { return static_cast<rt::Method*>(m_resolvedMethod); }
    TorvoEngine::GameObject* get_Target() { return m_target; }
    rt::String* get_ComponentName() { return m_componentTypeName; }
    rt::String* get_MethodName() { return m_methodName; }
    void Clear();
    void SetTarget(TorvoEngine::GameObject* target);
    void SetComponentName(rt::String* componentName);
    // Looks the component and the method up by name; nothing without a target or with an empty
    // component or method name, and a missing component leaves the resolved method as it was.
    void Resolve();
    // The component class a stored type name names: "Namespace.Name", or a bare name of the game's
    // namespace; null for a null name or an unknown class.
    static rt::Class* ComponentClass(rt::String* typeName);
    // The stored entries, refreshed from the method's parameters and merged by position; a missing
    // method answers a new empty list and leaves the entries alone. A missing target or component
    // raises the null-reference error.
    rt::List<MethodArgument*>* GetParameters();
    rt::List<MethodArgument*>* get_Parameters() { return GetParameters(); }
    rt::List<MethodParameterSlot*>* GetParameterSlots() { return GetParameters(); }
    // The values of the entries still in use, in order.
    rt::Array<rt::Object*>* GetArguments();
    void SetArgument(rt::Object* value);
    void SetArguments(rt::Array<rt::Object*>* values);
    // Target = the component's object, component name = its runtime type name, then resolves.
    void Bind(TorvoEngine::Component* component, rt::String* methodName);
    void BindWithArgument(TorvoEngine::Component* component, rt::String* methodName, rt::Object* argument);
    void BindWithArguments(TorvoEngine::Component* component, rt::String* methodName,
                           rt::Array<rt::Object*>* arguments);
    // Calls the method with the stored arguments (resolving first when nothing is resolved yet) and
    // answers its result; nothing when unresolved and the target is gone, and nothing (with a log line)
    // when the resolved method's component is not alive, as after a rebinding that found no component.
    rt::Object* Invoke();

    // Reads one stored argument as T for the parameter at the index; an index past the method's
    // parameters or a parameter of another type raises the argument error naming the method.
    template <class T> T GetArgument(int32_t index)
    {
        rt::List<MethodArgument*>* entries = EntriesOrEmpty();
        using C = std::remove_pointer_t<T>;
        if (index >= entries->get_Count() ||
            entries->get_Item(index)->m_declaredType != rt::ClassGetTypeObject(rt::ClassOf<C>()))
            game::RaiseArgumentMismatch(index, m_methodName);
        MethodArgument* entry = entries->get_Item(index);
        if constexpr (std::is_enum_v<T>)
            return rt::UnboxValue<T>(entry->GetValue());
        else if constexpr (std::is_same_v<T, int32_t>)
            return entry->m_intValue;
        else if constexpr (std::is_same_v<T, bool>)
            return entry->m_boolValue;
        else if constexpr (std::is_same_v<T, rt::String*>)
            return entry->m_textValue;
        else
            game::RaiseUnsupportedArgumentType();
    }

    static void RegisterClass(rt::Image* image);

private:
    // The entries of the method's parameters; an empty list when the target, component or method
    // is missing.
    rt::List<MethodArgument*>* EntriesOrEmpty();
};

// A widget's look and its button action set together.
struct LabelWidget
{
    // Points the button's method reference at the member of the owner component named by the style
    // key, with the text as its one argument.
    static void SetTextAndStyle(MethodReference* widget, TorvoEngine::Component* owner, rt::String* styleKey,
                                rt::String* text);
};
