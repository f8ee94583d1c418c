/*
 * Collects the arguments of a script call in the form the runtime takes: an array of pointers plus
 * a count. By-value kinds are copied into the list's own slots and their pointers aim at those
 * slots, while reference kinds store the given pointer itself. Since the list points into itself,
 * a copy needs its pointers rebuilt. Arguments go in by parameter order; the count can then be
 * trimmed to the method or compared with it.
 */
#include "engine/scripting/ScriptingArguments.h"

#include <cstring>

#include "engine/scripting/Scripting.h"

namespace
{
bool IsByValue(int32_t kind)
{
    switch (kind)
    {
    case ScriptingArguments::kBoolean:
    case ScriptingArguments::kInt:
    case ScriptingArguments::kFloat:
    case ScriptingArguments::kEnum:
    case ScriptingArguments::kInt64:
    case ScriptingArguments::kIntPtr:
        return true;
    default:
        return false;
    }
}
} // namespace

ScriptingArguments::ScriptingArguments()
{
    std::memset(values, 0, sizeof(values));
    std::memset(arguments, 0, sizeof(arguments));
    std::memset(kinds, 0, sizeof(kinds));
    count = 0;
}

ScriptingArguments::ScriptingArguments(const ScriptingArguments& other)
{
    *this = other;
}

ScriptingArguments& ScriptingArguments::operator=(const ScriptingArguments& other)
{
    if (this == &other)
        return *this;
    std::memcpy(values, other.values, sizeof(values));
    std::memcpy(arguments, other.arguments, sizeof(arguments));
    std::memcpy(kinds, other.kinds, sizeof(kinds));
    count = other.count;
    // The copied pointers still lead into the other list's slots; without this step they would
    // dangle once that list is gone.
    RepointValues();
    return *this;
}

void ScriptingArguments::RepointValues()
{
    for (int32_t i = 0; i < count; ++i)
        if (IsByValue(kinds[i]))
            arguments[i] = &values[i];
}

void ScriptingArguments::AddValue(Kind kind, const void* value, unsigned size)
{
    // Clears the full 8 bytes first, since the copy may fill fewer: a bool writes 1 byte, an int
    // 4, and the rest stays zero.
    values[count] = 0;
    std::memcpy(&values[count], value, size);
    arguments[count] = &values[count];
    kinds[count] = kind;
    ++count;
}

void ScriptingArguments::AddReference(Kind kind, void* reference)
{
    arguments[count] = reference;
    kinds[count] = kind;
    ++count;
}

void ScriptingArguments::AddBoolean(bool value)
{
    const uint8_t byte = value ? 1 : 0;
    AddValue(kBoolean, &byte, 1);
}

void ScriptingArguments::AddInt(int32_t value)
{
    AddValue(kInt, &value, 4);
}

void ScriptingArguments::AddFloat(float value)
{
    AddValue(kFloat, &value, 4);
}

void ScriptingArguments::AddString(const char* utf8)
{
    AddReference(kString, Scripting::StringNew(utf8 != nullptr ? utf8 : ""));
}

void ScriptingArguments::AddString(ScriptingStringPtr string)
{
    AddReference(kString, string);
}

void ScriptingArguments::AddObject(ScriptingObjectPtr object)
{
    AddReference(kObject, object);
}

void ScriptingArguments::AddPointer(const void* address)
{
    AddReference(kPointer, const_cast<void*>(address));
}

void ScriptingArguments::AddArray(ScriptingArrayPtr array)
{
    AddReference(kArray, array);
}

void ScriptingArguments::AddEnum(int32_t value)
{
    AddValue(kEnum, &value, 4);
}

void ScriptingArguments::AddInt64(int64_t value)
{
    AddValue(kInt64, &value, 8);
}

void ScriptingArguments::AddIntPtr(void* address)
{
    // The address itself is the value here, so the method receives a pointer to the slot holding
    // it; AddPointer hands over the address directly.
    AddValue(kIntPtr, &address, sizeof(void*));
}

void ScriptingArguments::AdjustToMethod(ScriptingMethodPtr method)
{
    if (method == nullptr)
        return;
    const int parameters = Scripting::MethodGetParameterCount(method);
    // Only the count shrinks: with 3 arguments added and 1 parameter, count becomes 1. Too few
    // arguments are left as they are, and MatchesMethod then returns false.
    if (parameters < count)
        count = parameters;
}

bool ScriptingArguments::MatchesMethod(ScriptingMethodPtr method) const
{
    return method != nullptr && Scripting::MethodGetParameterCount(method) == count;
}
