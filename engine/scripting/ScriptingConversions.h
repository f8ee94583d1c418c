/*
 * Converts between the scripting layer's opaque handles and the runtime's own pointers. Each
 * letter names a pair of overloads, and the argument's type picks the direction: a handle gives
 * the runtime pointer, a runtime pointer gives the handle. The casts only reinterpret the pointer,
 * so they allocate nothing, check no type and keep no object alive.
 */
#pragma once
// Private to engine/scripting: the opaque handles are the runtime's own objects.
#include "engine/scripting/ScriptingTypes.h"
#include "platform/runtime/Runtime.h"

namespace scripting_detail
{
// Applying the pair twice gives back the starting pointer, so a handle can cross into the runtime
// and return unchanged.
inline rt::Object* O(ScriptingObjectPtr p)
{
    return reinterpret_cast<rt::Object*>(p);
}
inline ScriptingObjectPtr O(rt::Object* p)
{
    return reinterpret_cast<ScriptingObjectPtr>(p);
}
inline rt::Class* C(ScriptingClassPtr p)
{
    return reinterpret_cast<rt::Class*>(p);
}
inline ScriptingClassPtr C(rt::Class* p)
{
    return reinterpret_cast<ScriptingClassPtr>(p);
}
inline rt::Method* M(ScriptingMethodPtr p)
{
    return reinterpret_cast<rt::Method*>(p);
}
inline ScriptingMethodPtr M(rt::Method* p)
{
    return reinterpret_cast<ScriptingMethodPtr>(p);
}
inline rt::Field* F(ScriptingFieldPtr p)
{
    return reinterpret_cast<rt::Field*>(p);
}
inline ScriptingFieldPtr F(rt::Field* p)
{
    return reinterpret_cast<ScriptingFieldPtr>(p);
}
// Runtime types stay const in both directions, unlike the other pairs.
inline const rt::Type* T(ScriptingTypePtr p)
{
    return reinterpret_cast<const rt::Type*>(p);
}
inline ScriptingTypePtr T(const rt::Type* p)
{
    return reinterpret_cast<ScriptingTypePtr>(p);
}
inline rt::Image* I(ScriptingImagePtr p)
{
    return reinterpret_cast<rt::Image*>(p);
}
inline ScriptingImagePtr I(rt::Image* p)
{
    return reinterpret_cast<ScriptingImagePtr>(p);
}
inline rt::String* S(ScriptingStringPtr p)
{
    return reinterpret_cast<rt::String*>(p);
}
inline ScriptingStringPtr S(rt::String* p)
{
    return reinterpret_cast<ScriptingStringPtr>(p);
}
inline rt::ArrayBase* A(ScriptingArrayPtr p)
{
    return reinterpret_cast<rt::ArrayBase*>(p);
}
inline ScriptingArrayPtr A(rt::ArrayBase* p)
{
    return reinterpret_cast<ScriptingArrayPtr>(p);
}
} // namespace scripting_detail
