// guisystem.PropertyAssign: the compare-and-assign step of every UI property setter. Each operation
// stores the new value only when it differs from the stored one and answers whether it stored; the
// setter runs its follow-up work (dirty marking, state refresh) only on true. No other effects.
// guisystem.ObjectDestroyer: the one place UI code destroys an engine object it made itself.
#pragma once

#include <cmath>
#include <concepts>
#include <type_traits>

#include "engine/scripting/api/core/EngineObject.h"
#include "engine/scripting/api/math/Color.h"

namespace guisystem
{
struct PropertyAssign
{
    // Plain floating-point comparison of the four channels: a NaN channel always counts as a change.
    static bool SetColor(TorvoEngine::Color& field, TorvoEngine::Color value)
    {
        if (field.r == value.r && field.g == value.g && field.b == value.b && field.a == value.a)
            return false;
        field = value;
        return true;
    }

    // Booleans, characters, integers and enumerations by value; floats by value except that NaN
    // equals NaN (so a NaN set twice changes once).
    template <class T>
        requires(std::is_arithmetic_v<T> || std::is_enum_v<T>)
    static bool SetValue(T& field, T value)
    {
        if constexpr (std::is_floating_point_v<T>)
        {
            if (field == value || (std::isnan(field) && std::isnan(value)))
                return false;
        }
        else if (field == value)
            return false;
        field = value;
        return true;
    }

    // Records with their own typed equality, asked of the stored value with the new one as argument;
    // the whole record is copied on a change.
    template <class T> static bool SetEquatable(T& field, const T& value)
    {
        if (field.Equals(value))
            return false;
        field = value;
        return true;
    }

    // Object references: nothing is assigned when both are null or when the stored object says it
    // equals the new one. Engine objects answer with the engine-object equality, under which an
    // object whose native counterpart is gone equals null; other objects by identity.
    template <class T> static bool SetReference(T*& field, T* value)
    {
        if (field == nullptr)
        {
            if (value == nullptr)
                return false;
        }
        else if (ReferenceEquals(field, value))
            return false;
        field = value;
        return true;
    }

private:
    template <class T> static bool ReferenceEquals(T* stored, T* value)
    {
        if constexpr (std::is_base_of_v<TorvoEngine::Object, T>)
            return TorvoEngine::Object::CompareObjects(stored, value);
        else
            return stored == value;
    }
};

struct ObjectDestroyer : rt::Object
{
    // Nothing for a null or destroyed object; at once inside the editor, deferred to the end of the
    // frame otherwise.
    static void Destroy(TorvoEngine::Object* obj);
};

void RegisterPropertyAssignClasses(rt::Image* image);
} // namespace guisystem
