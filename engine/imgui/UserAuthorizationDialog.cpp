/*
 * Keeps at most one recorded dialog game object in step with the active flag. Setting the flag
 * changes nothing else; the object is created or destroyed at the next request for the component.
 */
#include "engine/imgui/UserAuthorizationDialog.h"

#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"

namespace
{
constinit UserAuthorizationDialogRecord g_Record = {0, 0};

GameObject* FindDialogGameObject()
{
    if (g_Record.gameObjectInstanceID == 0)
        return nullptr;
    // The object is found again by ID each time, so one destroyed elsewhere is not reached through
    // a stale pointer.
    return dynamic_instanceID_cast<GameObject>(Object::FindOrLoadByInstanceId(g_Record.gameObjectInstanceID));
}
} // namespace

UserAuthorizationDialogRecord& GetUserAuthorizationDialogRecord()
{
    return g_Record;
}

void SetUserAuthorizationDialogActive(bool active)
{
    g_Record.active = active ? 1 : 0;
}

Torvo::Component* GetUserAuthorizationDialogComponent()
{
    GameObject* gameObject = FindDialogGameObject();
    if (g_Record.active != 0)
    {
        if (gameObject == nullptr)
        {
            static const char* const kComponents[] = {"Transform", "UserAuthorizationDialog", nullptr};
            gameObject = CreateGameObjectWithHideFlags("", false, 0, kComponents);
            // The record is left as it was, so the next call tries again.
            if (gameObject == nullptr)
                return nullptr;
            // Remembered so that later calls find this object instead of creating another.
            g_Record.gameObjectInstanceID = gameObject->GetInstanceID();
            gameObject->Activate();
        }
        return gameObject->QueryComponentExactClass(kUserAuthorizationDialogClassID);
    }
    if (gameObject != nullptr)
    {
        DestroyObject(gameObject);
        // The stored ID would name a destroyed object from now on.
        g_Record.gameObjectInstanceID = 0;
    }
    return nullptr;
}
