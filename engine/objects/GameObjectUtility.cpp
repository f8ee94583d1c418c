/*
 * Answers lookups over live game objects, either through the active lists or by walking
 * transforms. Tag and camera searches pick one circular list and follow it from the sentinel head
 * until they return to it, so they see active game objects only. Component, path and transform
 * queries start from a given object and go down through children or up through parents. The
 * broadcast instead takes a snapshot of instance IDs, because handlers may change the set of
 * objects while it runs. No state is kept here between calls.
 */
#include "engine/objects/GameObjectUtility.h"

#include "engine/core/utilities/Format.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/ScriptingBridgeInterface.h"
#include "engine/objects/transform/Transform.h"

namespace
{
// Returns the sentinel head, not a first element. Null means the lists do not exist, which each
// caller checks before walking.
GameObjectListNode* ActiveListFor(uint32_t tag)
{
    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    if (lists == nullptr)
        return nullptr;
    return tag != 0 ? &lists->tagged : &lists->untagged;
}

// Depth first: a game object's own components are appended before those of its children, in child
// order. Existing contents of out are kept.
void CollectInChildren(const GameObject& gameObject, bool includeInactive, int32_t classID,
                       dynamic_array<Torvo::Component*>& out)
{
    // An inactive game object contributes nothing, but its children are still visited and each
    // makes this test for itself. The const_cast is needed because IsActiveInHierarchy is not
    // const: it may have to work out the answer.
    if (includeInactive || const_cast<GameObject&>(gameObject).IsActiveInHierarchy())
    {
        for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Torvo::Component* component = gameObject.GetComponentPtrAtIndex(i);
            if (component != nullptr && IsClassDerivedFrom(gameObject.GetComponentClassIDAtIndex(i), classID))
                out.push_back(component);
        }
    }
    Transform* transform = gameObject.GetTransform();
    if (transform == nullptr)
        return;
    for (int32_t i = 0; i < transform->GetChildCount(); ++i)
        if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            CollectInChildren(*child, includeInactive, classID, out);
}
} // namespace

GameObject* FindGameObjectWithTag(uint32_t tag)
{
    GameObjectListNode* head = ActiveListFor(tag);
    if (head == nullptr)
        return nullptr;
    // The tagged list mixes all nonzero tags, so the number must still be compared. Insertion is
    // at the front, so among equal tags the one that entered the list last is found first.
    for (GameObjectListNode* node = head->next; node != head; node = node->next)
        if (node->owner != nullptr && node->owner->GetTag() == tag)
            return node->owner;
    return nullptr;
}

Behaviour* FindMainCamera()
{
    const uint32_t kMainCamera = 5;
    GameObjectListNode* head = ActiveListFor(kMainCamera);
    if (head == nullptr)
        return nullptr;
    for (GameObjectListNode* node = head->next; node != head; node = node->next)
    {
        GameObject* gameObject = node->owner;
        if (gameObject == nullptr || gameObject->GetTag() != kMainCamera)
            continue;
        // Only the first camera of a game object is looked at. If it is disabled the search goes
        // on to the next game object, not to a second camera on this one.
        Torvo::Component* camera = gameObject->QueryComponentDerivedFrom(kClassCamera);
        Behaviour* behaviour = dynamic_instanceID_cast<Behaviour>(camera);
        if (behaviour != nullptr && behaviour->GetEnabled())
            return behaviour;
    }
    return nullptr;
}

Torvo::Component* GetComponentOfType(const GameObject& gameObject, int32_t classID,
                                     ScriptingClassPtr scriptClass)
{
    // Native classes are told apart by class ID alone. Script components all share one class ID,
    // so the loop below has to ask the bridge for each one's script class.
    if (classID != kClassMonoBehaviour)
        return gameObject.QueryComponentDerivedFrom(classID);
    if (scriptClass == nullptr)
        return nullptr;
    ScriptingBridge& bridge = GetScriptingBridge();
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != kClassMonoBehaviour)
            continue;
        Torvo::Component* component = gameObject.GetComponentPtrAtIndex(i);
        ScriptingClassPtr klass = component != nullptr ? bridge.GetBehaviourScriptClass(component) : nullptr;
        if (klass != nullptr && bridge.ClassIsSubclassOf(klass, scriptClass))
            return component;
    }
    return nullptr;
}

void GetComponentsInChildren(const GameObject& gameObject, bool includeInactive, int32_t classID,
                             dynamic_array<Torvo::Component*>& out)
{
    CollectInChildren(gameObject, includeInactive, classID, out);
}

// Begins with the game object itself, then climbs. The match is on the exact class, so asking for
// a base class does not find a component of a derived one, unlike GetComponentsInChildren. Active
// flags play no part.
Torvo::Component* GetComponentInParent(const GameObject& gameObject, int32_t classID)
{
    const GameObject* current = &gameObject;
    while (current != nullptr)
    {
        if (Torvo::Component* component = current->QueryComponentExactClass(classID))
            return component;
        Transform* transform = current->GetTransform();
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        current = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    }
    return nullptr;
}

Transform* GetTransformOfObject(Object* object)
{
    if (Torvo::Component* component = dynamic_instanceID_cast<Torvo::Component>(object))
    {
        GameObject* gameObject = component->GetGameObjectPtr();
        return gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    }
    if (GameObject* gameObject = dynamic_instanceID_cast<GameObject>(object))
        return gameObject->GetTransform();
    return nullptr;
}

std::string DescribeObject(Object* object)
{
    if (object == nullptr)
        return "null";
    std::string type;
    // Script components share one engine class, so its name would say nothing; the script class
    // name is used instead. An engine object named Door with class name Light reads "Door
    // (TorvoEngine.Light)".
    if (object->GetStoredClassID() == kClassMonoBehaviour)
        type = GetScriptingBridge().GetBehaviourScriptClassName(object);
    else
        type = Format("TorvoEngine.%s", Object::GetClassName(object));
    return Format("%s (%s)", object->GetName(), type.c_str());
}

std::string GetSceneHierarchyPath(Object* object)
{
    GameObject* gameObject = dynamic_instanceID_cast<GameObject>(object);
    if (gameObject == nullptr)
        if (Torvo::Component* component = dynamic_instanceID_cast<Torvo::Component>(object))
            gameObject = component->GetGameObjectPtr();
    if (gameObject == nullptr)
        return std::string();
    std::string path;
    // Built from the leaf upwards by inserting in front. For C under B under A the path grows as
    // "C", "B/C", "A/B/C"; the slash is left out on the first step, while the path is empty.
    for (Transform* transform = gameObject->GetTransform(); transform != nullptr;
         transform = transform->GetParent())
    {
        GameObject* owner = transform->GetGameObjectPtr();
        std::string name = owner != nullptr ? owner->GetName() : "";
        if (!path.empty())
            name += "/";
        path.insert(0, name);
    }
    // Without a transform the loop never ran, so the bare name stands in for the path.
    if (gameObject->GetTransform() == nullptr)
        path = gameObject->GetName();
    return path;
}

std::string GetSceneHierarchyPathText(Object* object)
{
    const std::string path = GetSceneHierarchyPath(object);
    // An empty path gives empty text rather than a label with empty quotes.
    if (path.empty())
        return std::string();
    return "Scene hierarchy path \"" + path + "\"";
}

// Collects IDs first, then resolves each one just before its send, since a handler may have
// destroyed that object meanwhile. The active test is also made at that moment, so a game object
// switched off by an earlier receiver is passed over. One data object is handed to all receivers
// in turn.
void SendMessageToAllActive(const EngineMessage& message, MessageData& data)
{
    dynamic_array<int32_t, alignof(int32_t)> ids;
    Object::FindObjectIdsOfType(kClassGameObject, ids, false);
    for (size_t i = 0; i < ids.size(); ++i)
    {
        GameObject* gameObject = dynamic_instanceID_cast<GameObject>(Object::IDToPointer(ids[i]));
        if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
            gameObject->SendMessage(message, data);
    }
}
