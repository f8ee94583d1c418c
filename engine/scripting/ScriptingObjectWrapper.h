#pragma once
// Script wrappers of engine objects: the script object of the right class that holds the engine
// object's address. An engine object caches its wrapper; a wrapper whose address is 0 counts as null
// on the script side. A script component (class 114) gets its wrapper when its script instance is
// created, never here. The instance ID behind a wrapper: Scripting::GetInstanceIdFromScriptingObject.
#include <cstdint>

#include "engine/scripting/ScriptingTypes.h"

class Object;

namespace Scripting
{
// The object's wrapper, made when needed; null for null, for a script component without a script
// instance and for a class without a script class along its bases. Safe from loading threads.
ScriptingObjectPtr GetOrCreateScriptingObject(Object* object);
// Under the object-registry lock: the object's wrapper when another was connected first (the new one
// then stays unconnected), else the new wrapper, now connected.
ScriptingObjectPtr ConnectWrapper(ScriptingObjectPtr wrapper, Object* object);
// Null for 0; else the wrapper of the object the ID resolves to, loading it when needed.
ScriptingObjectPtr GetScriptingObjectForInstanceId(int32_t instanceID);
} // namespace Scripting
