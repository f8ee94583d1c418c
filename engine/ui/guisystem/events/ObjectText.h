// Small shared helpers of the event code: the engine's "exists" test (a destroyed object is null) and
// the text form of an object for messages and diagnostics ("null" for none).
#pragma once

#include <string>

#include "engine/scripting/api/core/EngineObject.h"

namespace guisystem
{
inline bool Exists(TorvoEngine::Object* obj)
{
    return !TorvoEngine::Object::op_Equality(obj, nullptr);
}

inline std::string TextOf(rt::Object* obj)
{
    return obj == nullptr ? std::string("null") : rt::StringToUtf8(rt::ObjectToString(obj));
}
} // namespace guisystem
