/*
 * Destroys an object at once or refuses with a logged error. DestroyObject picks the route by
 * class: components and game objects pass through checks of their own, asset bundles are refused,
 * and the rest is deleted directly. A component is deactivated, told of its end, taken out of its
 * game object and deleted, with its instance ID looked up between steps because those calls can
 * end its life early. A game object goes down with its hierarchy in two walks: parents first to
 * mark and count, then children first to fill one batch, which is committed at the end.
 */
#include "engine/objects/DestroyObject.h"

#include <vector>

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/BatchDelete.h"
#include "engine/objects/Component.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/Object.h"
#include "engine/objects/ScriptingBridgeInterface.h"
#include "engine/objects/transform/Transform.h"

namespace
{
const char kDestroyingMultipleTimes[] = "Destroying object multiple times. Don't use DestroyImmediate on the "
                                        "same object in OnDisable or OnDestroy.";
const char kGameObjectActivating[] = "Cannot destroy GameObject while it is being activated or deactivated.";

bool IsScriptComponent(const Object& object)
{
    return object.IsDerivedFromClass(kClassMonoBehaviour);
}

bool IsTransformComponent(const Object& object)
{
    return object.IsDerivedFromClass(kClassTransform);
}

// The component's name in the dependency message.
std::string RemovedComponentName(Torvo::Component& component)
{
    if (IsScriptComponent(component))
        return GetScriptingBridge().GetBehaviourScriptClassName(&component) + " (Script)";
    return Object::GetClassName(&component);
}

void DestroyComponent(Torvo::Component& component, int32_t flags)
{
    const int32_t componentID = component.GetInstanceID();
    if (IsScriptComponent(component) && GetScriptingBridge().IsBehaviourDestroyInProgress(&component))
    {
        ReportLogEntry(kDestroyingMultipleTimes, __LINE__, kLogModeError);
        return;
    }
    GameObject* gameObject = component.GetGameObjectPtr();
    // Without a game object there is no component list to leave and no dependent to ask, so the
    // component is told and deleted here, ahead of the refusals below.
    if (gameObject == nullptr)
    {
        component.GameObjectWillBeDestroyed();
        // The reference may be dead after the call above, so the ID decides whether there is still
        // something to delete.
        if (Object* still = Object::IDToPointer(componentID))
            Object::DeleteInstance(still);
        return;
    }
    if (IsImmediateDestroyDisallowed())
    {
        ReportLogEntry(
            "Destroying components immediately is not permitted during physics trigger/contact, animation "
            "event callbacks or OnValidate. You must use Destroy instead.",
            __LINE__, kLogModeError, componentID);
        return;
    }
    if (gameObject->IsDestroying())
    {
        ReportLogEntry(kDestroyingMultipleTimes, __LINE__, kLogModeError);
        return;
    }
    if (gameObject->IsActivationInProgress())
    {
        ReportLogEntry("Cannot destroy Component while GameObject is being activated or deactivated.",
                       __LINE__, kLogModeError, gameObject->GetInstanceID());
        return;
    }
    if ((flags & kDestroyObjectSkipDependencyCheck) == 0)
    {
        std::string error;
        if (!CanRemoveComponent(component, &error))
        {
            ReportLogEntry(error, __LINE__, kLogModeError, componentID);
            return;
        }
    }
    // Still needed when the dependency check is skipped, and it covers classes derived from
    // Transform, whereas CanRemoveComponent compares the exact class ID.
    if (IsTransformComponent(component))
    {
        const char* className = Object::GetClassName(&component);
        ReportLogEntry(
            Format("Can't destroy %s component of '%s'. If you want to destroy the game object, please call "
                   "'Destroy' on the game object instead. Destroying the %s component is not allowed.",
                   className, gameObject->GetName(), className),
            __LINE__, kLogModeError, componentID);
        return;
    }

    // Taken while the game object is known to exist: the calls below may destroy it, and then only
    // the ID can be used.
    const int32_t gameObjectID = gameObject->GetInstanceID();
    if (gameObject->IsActiveInHierarchy())
    {
        component.Deactivate(1);
        // Deactivation can lead to this same component being destroyed. The ID may then give null
        // or another object, so the pointer is compared as well, and on a mismatch the component
        // must not be touched again.
        if (Object::IDToPointer(componentID) != &component)
            return;
    }

    component.GameObjectWillBeDestroyed();
    if (Object::IDToPointer(componentID) != &component)
        return;
    GameObject* owner = dynamic_instanceID_cast<GameObject>(Object::IDToPointer(gameObjectID));
    // A missing owner and a component no longer in the owner's list both give -1. That is logged,
    // yet the component is still deleted below.
    const int32_t index = owner != nullptr ? owner->GetComponentIndex(&component) : -1;
    if (index >= 0)
        owner->RemoveComponentAtIndex(index);
    else
        ReportLogEntry("Component Removing internal failure", __LINE__, kLogModeError);
    if (Object* still = Object::IDToPointer(componentID))
        Object::DeleteInstance(still);
}

void DestroyGameObject(GameObject& gameObject)
{
    if (IsImmediateDestroyDisallowed())
    {
        ReportLogEntry(
            "Destroying GameObjects immediately is not permitted during physics trigger/contact, animation "
            "event callbacks or OnValidate. You must use Destroy instead.",
            __LINE__, kLogModeError, gameObject.GetInstanceID());
        return;
    }
    if (gameObject.IsDestroying())
    {
        ReportLogEntry(kDestroyingMultipleTimes, __LINE__, kLogModeError);
        return;
    }
    bool activating = gameObject.IsActivationInProgress();
    // A parent in activation also blocks the destruction, because detaching this game object takes
    // a child away from it.
    if (Transform* transform = gameObject.GetTransform())
        if (Transform* parent = transform->GetParent())
            if (GameObject* parentObject = parent->GetGameObjectPtr())
                activating = activating || parentObject->IsActivationInProgress();
    if (activating)
    {
        ReportLogEntry(kGameObjectActivating, __LINE__, kLogModeError, gameObject.GetInstanceID());
        return;
    }
    DestroyGameObjectHierarchy(gameObject);
}

// Parents before children: marks each game object as being destroyed. Subtrees of game objects in
// activation are left out of both walks.
void MarkHierarchy(GameObject& gameObject, std::vector<GameObject*>& skipped, int32_t& total)
{
    if (gameObject.IsActivationInProgress())
    {
        ReportLogEntry(kGameObjectActivating, __LINE__, kLogModeError, gameObject.GetInstanceID());
        // FillBatch stops at the same game objects through this list, even if their activation has
        // ended by then.
        skipped.push_back(&gameObject);
        return;
    }
    gameObject.GameObjectWillBeDestroyed();
    // Inactive now: it leaves the active lists here, so its destructor touches nothing shared.
    gameObject.RefreshActiveListMembership();
    // The extra one is the game object itself: a root with 3 components and a child with 2 give 4
    // + 3 = 7. The sum is handed to BeginDeleteBatch.
    total += gameObject.GetComponentCount() + 1;
    if (Transform* transform = gameObject.GetTransform())
        for (int32_t i = 0; i < transform->GetChildCount(); ++i)
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                MarkHierarchy(*child, skipped, total);
}

bool Contains(const std::vector<GameObject*>& list, const GameObject* gameObject)
{
    for (const GameObject* g : list)
        if (g == gameObject)
            return true;
    return false;
}

// Children before parents: each game object's components in list order, then the game object.
void FillBatch(GameObject& gameObject, const std::vector<GameObject*>& skipped, DeleteBatch& batch)
{
    if (Contains(skipped, &gameObject))
        return;
    if (Transform* transform = gameObject.GetTransform())
        for (int32_t i = 0; i < transform->GetChildCount(); ++i)
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                FillBatch(*child, skipped, batch);
    // A game object may have entered activation since it was marked. It is then left out, and the
    // batch receives fewer objects than were counted.
    if (gameObject.IsActivationInProgress())
    {
        ReportLogEntry(kGameObjectActivating, __LINE__, kLogModeError, gameObject.GetInstanceID());
        return;
    }
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
        AddToDeleteBatch(batch, gameObject.GetComponentPtrAtIndex(i));
    AddToDeleteBatch(batch, &gameObject);
}
} // namespace

// Decides by counting: gathers the components that require the class being removed, and counts
// those of the same kind, the candidate included. Dependents block the removal only while the
// candidate is the last of its kind. With one such component and one dependent, sameCount is 1 and
// the answer is false; with two, sameCount is 2 and one may go. Pass null for error if the text is
// not wanted.
bool CanRemoveComponent(Torvo::Component& component, std::string* error)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr || gameObject->GetComponentIndex(&component) < 0)
        return false;
    if (component.GetClassID() == kClassTransform)
    {
        if (error != nullptr)
            *error =
                Format("Can't destroy Transform component of '%s'. If you want to destroy the game object, "
                       "please call 'Destroy' on the game object instead. Destroying the transform component "
                       "is not allowed.",
                       gameObject->GetName());
        return false;
    }

    const int32_t removedClass = component.GetClassID();
    const bool isScript = IsScriptComponent(component);
    ScriptingBridge& bridge = GetScriptingBridge();
    ScriptingClassPtr removedScript = isScript ? bridge.GetBehaviourScriptClass(&component) : nullptr;

    std::string dependents;
    int32_t sameCount = 0;
    for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Torvo::Component* other = gameObject->GetComponentPtrAtIndex(i);
        if (other == nullptr)
            continue;
        const int32_t otherClass = other->GetClassID();
        for (int32_t r : GetRequiredComponentClasses(otherClass))
            if (r == removedClass)
            {
                if (!dependents.empty())
                    dependents += ", ";
                dependents += Object::GetClassName(other);
                break;
            }
        // Scripts are matched by their script class, so a script of another class does not count
        // as a replacement.
        if (isScript)
        {
            if (IsScriptComponent(*other) && bridge.GetBehaviourScriptClass(other) == removedScript)
                ++sameCount;
        }
        else if (otherClass == removedClass)
            ++sameCount;
    }
    if (sameCount < 2 && !dependents.empty())
    {
        if (error != nullptr)
            *error = Format("Can't remove %s because %s depends on it",
                            RemovedComponentName(component).c_str(), dependents.c_str());
        return false;
    }
    // Removes text left from an earlier use of the same string, so that it is empty after success.
    if (error != nullptr)
        error->clear();
    return true;
}

void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    // Comes before the marking, because MarkHierarchy counts on inactive game objects when it
    // refreshes their active list membership.
    gameObject.Deactivate(2);

    std::vector<GameObject*> skipped;
    int32_t total = 0;
    MarkHierarchy(gameObject, skipped, total);

    // The link to the parent is cut before the deletion, so that the parent does not keep a child
    // that is about to go.
    if (Transform* transform = gameObject.GetTransform())
        transform->RemoveFromParent(true);

    // Zero means that the root itself was in activation, as any marked game object adds at least
    // one. It has been deactivated and detached by now, but is not deleted.
    if (total == 0)
        return;
    DeleteBatch batch;
    BeginDeleteBatch(batch, total);
    FillBatch(gameObject, skipped, batch);
    CommitDeleteBatch(batch);
}

void DestroyObject(Object* object, int32_t flags)
{
    if (object == nullptr)
        return;
    if (object->IsDerivedFromClass(kClassComponent))
    {
        DestroyComponent(*static_cast<Torvo::Component*>(object), flags);
        return;
    }
    if (object->IsDerivedFromClass(kClassGameObject))
    {
        DestroyGameObject(*static_cast<GameObject*>(object));
        return;
    }
    // Looked up by name, since the class may not be registered; the ID is then negative and the
    // object goes on to plain deletion.
    const int32_t assetBundleClass = Object::ClassNameToId("AssetBundle");
    if (assetBundleClass >= 0 && object->IsDerivedFromClass(assetBundleClass))
    {
        ReportLogEntry(
            "Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an "
            "AssetBundle.",
            __LINE__, kLogModeError, object->GetInstanceID());
        return;
    }
    Object::DeleteInstance(object);
}
