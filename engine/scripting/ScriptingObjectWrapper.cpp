#include "engine/scripting/ScriptingObjectWrapper.h"

#include "engine/objects/ClassRegistry.h"
#include "engine/objects/Object.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingManager.h"

namespace Scripting
{
ScriptingObjectPtr GetOrCreateScriptingObject(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (ScriptingObjectPtr cached = object->GetCachedScriptObject())
        return cached;
    const int32_t classID = object->GetClassID();
    if (classID == kClassMonoBehaviour)
        return nullptr;
    ScriptingClassPtr klass = GetScriptClassForClassIDOrBase(classID);
    if (klass == nullptr)
        return nullptr;
    ScriptingObjectPtr wrapper = ObjectNew(klass);
    if (wrapper == nullptr)
        return nullptr;
    return ConnectWrapper(wrapper, object);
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
