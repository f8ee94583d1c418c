#include "engine/objects/PPtr.h"

#include "engine/core/threads/Thread.h"
#include "engine/objects/Object.h"

Object* DereferencePPtr(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* object = Object::IDToPointer(instanceID))
        return object;
    return Object::LoadByInstanceId(instanceID);
}

Object* DereferencePPtrOfClass(int32_t instanceID, int32_t classID)
{
    Object* object = DereferencePPtr(instanceID);
    return (object != nullptr && object->IsDerivedFromClass(classID)) ? object : nullptr;
}

Object* DereferencePPtrOnMainThread(int32_t instanceID)
{
    return CurrentThread::IsMainThread() ? DereferencePPtr(instanceID) : Object::IDToPointer(instanceID);
}

int32_t GetInstanceIdOfObject(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}
