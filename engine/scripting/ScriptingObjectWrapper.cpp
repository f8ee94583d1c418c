#include "engine/scripting/ScriptingObjectWrapper.h"

#include "engine/objects/ClassRegistry.h"
#include "engine/objects/Object.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingBridgeImpl.h"
#include "engine/scripting/ScriptingManager.h"

namespace Scripting
{
ScriptingObjectPtr GetOrCreateScriptingObject(Object* object)
{
    // One wrapper rule for the engine and the object model: the bridge's table, which the class-ID map
    // rebuild fills with every class's own script class (bases are walked).
    // An object that has its wrapper already answers it without the bridge call.
    if (object != nullptr)
        if (ScriptingObjectPtr cached = object->GetCachedScriptObject())
            return cached;
    return GetScriptingBridgeImpl().GetOrCreateScriptingObject(object);
}

ScriptingObjectPtr ConnectWrapper(ScriptingObjectPtr wrapper, Object* object)
{
    if (wrapper == nullptr || object == nullptr)
        return nullptr;
    return ConnectScriptingWrapper(wrapper, object);
}

ScriptingObjectPtr GetScriptingObjectForInstanceId(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return GetOrCreateScriptingObject(Object::FindOrLoadByInstanceId(instanceID));
}
} // namespace Scripting
