// A serialized description of a method to call on a component of a target object: the target, the
// component's type name and the method's name, with one argument entry per parameter of the method.
// The entries are built from the resolved method's parameters through the runtime's reflection and
// take their values from the serialized argument values at the same index.
#pragma once

#include <type_traits>

#include "engine/scripting/api/core/GameObject.h"
#include "platform/runtime/List.h"

namespace game
{
[[noreturn]] void RaiseArgumentMismatch(int32_t index, rt::String* methodName);
[[noreturn]] void RaiseUnsupportedArgumentType();
} // namespace game

// One argument: the parameter's declared type and three value slots.
struct MethodArgument : rt::Object
{
    rt::Object* m_declaredType; // System.Type
    rt::Object* m_objectValue;
    int32_t m_intValue;
    bool m_boolValue;
};

struct MethodCallBinding : rt::Object
{
    TorvoEngine::GameObject* m_target;
    rt::String* m_componentTypeName;
    rt::String* m_methodName;
    rt::List<MethodArgument*>* m_argumentValues; // serialized values, by parameter index

    // One entry per parameter of the resolved method; empty when the component or the method is
    // missing.
    rt::List<MethodArgument*>* GetArguments();

    template <class T> T GetArgument(int32_t index)
    {
        rt::List<MethodArgument*>* entries = GetArguments();
        using C = std::remove_pointer_t<T>;
        if (index >= entries->get_Count() ||
            entries->get_Item(index)->m_declaredType != rt::ClassGetTypeObject(rt::ClassOf<C>()))
            game::RaiseArgumentMismatch(index, m_methodName);
        MethodArgument* entry = entries->get_Item(index);
        if constexpr (std::is_enum_v<T>)
            return rt::UnboxValue<T>(rt::Cast<rt::Object>(entry->m_objectValue));
        else if constexpr (std::is_same_v<T, int32_t>)
            return entry->m_intValue;
        else if constexpr (std::is_same_v<T, bool>)
            return entry->m_boolValue;
        else if constexpr (std::is_same_v<T, rt::String*>)
            return rt::Cast<rt::String>(entry->m_objectValue);
        else
            game::RaiseUnsupportedArgumentType();
    }

    static void RegisterClass(rt::Image* image);
};
