/*
 * Turns a bare instance ID into a live object through the engine's PPtr lookups, optionally
 * filtered by class.
 */
#include "engine/scripting/ObjectReferenceTransfer.h"

#include "engine/objects/PPtr.h"

namespace ObjectReference
{
Object* Dereference(int32_t instanceID)
{
    return DereferencePPtr(instanceID);
}

Object* DereferenceOfClass(int32_t instanceID, int32_t classID)
{
    return DereferencePPtrOfClass(instanceID, classID);
}
} // namespace ObjectReference
