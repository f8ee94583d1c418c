// Native bodies of TorvoEngine.Object, Component and GameObject: cloning, destruction, names and
// hide flags, lookup by type, name and tag, component queries, layers, activation and messages.
#include <cstring>
#include <string>

#include "engine/camera/Camera.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/ActivationVersion.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/CloneObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/GameObjectUtility.h"
#include "engine/objects/PersistentManagerInterface.h"
#include "engine/objects/StructureVersion.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/RuntimeSceneManager.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/scripting/ComponentQueries.h"
#include "engine/scripting/ScriptingObjectOperations.h"
#include "engine/scripting/api/core/Transform.h"

namespace
{
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;

constexpr const char* kCloneSuffix = "(Clone)";

// Clones are named after the source with "(Clone)" appended.
void NameClone(Object* clone, Object& source)
{
    if (clone == nullptr)
        return;
    std::string name = source.GetName();
    name += kCloneSuffix;
    clone->SetName(name.c_str());
}

TE::Object* CloneSingle(TE::Object* data)
{
    Object* source = bindings::Receiver<Object>(data);
    Object* clone = CloneObject(*source);
    NameClone(clone, *source);
    return bindings::Result<TE::Object>(clone);
}

TE::Object* CloneSingleWithParent(TE::Object* data, TE::Transform* parent, bool worldPositionStays)
{
    Object* source = bindings::Receiver<Object>(data);
    Transform* father = bindings::Receiver<Transform>(parent);
    Object* clone = CloneObjectWithParent(*source, *father, worldPositionStays);
    NameClone(clone, *source);
    return bindings::Result<TE::Object>(clone);
}

TE::Object* InstantiateSingle(TE::Object* data, TE::Vector3* position, TE::Quaternion* rotation)
{
    Object* source = bindings::Receiver<Object>(data);
    Object* clone = InstantiateObject(*source, *reinterpret_cast<const Vector3f*>(position),
                                      *reinterpret_cast<const Quaternionf*>(rotation));
    NameClone(clone, *source);
    return bindings::Result<TE::Object>(clone);
}

TE::Object* InstantiateSingleWithParent(TE::Object* data, TE::Transform* parent, TE::Vector3* position,
                                        TE::Quaternion* rotation)
{
    Object* source = bindings::Receiver<Object>(data);
    Transform* father = bindings::Receiver<Transform>(parent);
    Object* clone =
        InstantiateObjectWithParent(*source, *father, *reinterpret_cast<const Vector3f*>(position),
                                    *reinterpret_cast<const Quaternionf*>(rotation));
    NameClone(clone, *source);
    return bindings::Result<TE::Object>(clone);
}

int32_t GetOffsetOfInstanceID()
{
    return static_cast<int32_t>(Object::GetOffsetOfInstanceIDInCPlusPlusObject());
}

void EnsureRunningOnMainThread()
{
    if (!CurrentThread::IsMainThread())
        Scripting::RaiseTorvoException("EnsureRunningOnMainThread can only be called from the main thread");
}

void Destroy(TE::Object* object, float delay)
{
    DestroyObjectDelayed(Scripting::GetInstanceIdFromScriptingObject(bindings::AsScripting(object)), delay);
}

void DestroyImmediate(TE::Object* object, bool allowDestroyingAssets)
{
    Object* native = bindings::Argument<Object>(object);
    // A camera's own culling or rendering callbacks may ask for it: it goes at the end of the frame, once
    // the frame no longer uses it.
    if (native != nullptr && IsCameraInUseByDestroy(*native))
    {
        DestroyAtEndOfFrame(*native);
        return;
    }
    DestroyObjectImmediate(native, allowDestroyingAssets);
}

rt::Array<TE::Object*>* FindObjects(rt::Object* type, int32_t mode)
{
    return reinterpret_cast<rt::Array<TE::Object*>*>(FindAllObjectsOfType(bindings::AsScripting(type), mode));
}
rt::Array<TE::Object*>* FindObjectsOfType(rt::Object* type)
{
    return FindObjects(type, 1);
}
rt::Array<TE::Object*>* FindObjectsOfTypeIncludingAssets(rt::Object* type)
{
    return FindObjects(type, 0);
}

rt::String* GetName(TE::Object* self)
{
    return bindings::ToScript(bindings::Receiver<Object>(self)->GetName());
}
void SetName(TE::Object* self, rt::String* name)
{
    Object* object = bindings::Receiver<Object>(self);
    object->SetName(bindings::ToEngine(name).c_str());
}
TE::HideFlags GetHideFlags(TE::Object* self)
{
    return static_cast<TE::HideFlags>(bindings::Receiver<Object>(self)->GetHideFlags());
}
void SetHideFlags(TE::Object* self, TE::HideFlags flags)
{
    bindings::Receiver<Object>(self)->SetHideFlags(static_cast<uint32_t>(flags));
}
void DontDestroyOnLoad(TE::Object* object)
{
    Object* native = bindings::Argument<Object>(object);
    if (native == nullptr)
        return;
    if (RuntimeSceneManager* scenes = GetSceneManagerPtr())
        scenes->DontDestroyOnLoad(native);
}
rt::String* ToString(TE::Object* self)
{
    return bindings::ToScript(DescribeObject(bindings::Argument<Object>(self)));
}
bool DoesObjectWithInstanceIDExist(int32_t instanceID)
{
    if (instanceID == 0)
        return false;
    if (Object::IDToPointer(instanceID) != nullptr)
        return true;
    return GetPersistentObjectProvider().IsObjectAvailable(instanceID);
}

// --- tags -------------------------------------------------------------------------------------------

// The tag number of a script tag name; raises for a null or undefined name.
int32_t TagOf(rt::String* name)
{
    TagLookupError error = kTagLookupOk;
    std::string message;
    int32_t tag;
    {
        const std::string text = bindings::ToEngine(name);
        tag = StringToTagForScript(name == nullptr ? nullptr : text.c_str(), error, message);
    }
    if (error == kTagLookupNullName)
        Scripting::RaiseNullException("%s", message.c_str());
    if (error != kTagLookupOk)
        Scripting::RaiseTorvoException("%s", message.c_str());
    return tag;
}

// --- game objects ----------------------------------------------------------------------------------

GameObject& Owner(Torvo::Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr)
        Scripting::RaiseTorvoException("The component is not attached to any game object!");
    return *gameObject;
}

TE::Transform* TransformOf(GameObject& gameObject)
{
    if (gameObject.GetComponentCount() == 0)
        return nullptr;
    return bindings::Result<TE::Transform>(&gameObject.GetComponentAtIndex(0));
}

ScriptingObjectPtr Query(GameObject& gameObject, rt::Object* type, rt::Object* list, bool recursive,
                         bool single, bool includeInactive, int32_t direction, bool typed)
{
    ComponentQuery query;
    query.gameObject = &gameObject;
    query.type = bindings::AsScripting(type);
    query.resultList = bindings::AsScripting(list);
    query.recursive = recursive;
    query.single = single;
    query.includeInactive = includeInactive;
    query.direction = direction;
    query.elementTypeIsQueryType = typed;
    return QueryComponentsByScriptType(query);
}

// The first component of the type into the slot 8 bytes before `address`; null there before a raise.
void FastPath(GameObject* gameObject, rt::Object* type, void* address)
{
    ScriptingObjectPtr* slot = reinterpret_cast<ScriptingObjectPtr*>(static_cast<char*>(address) - 8);
    *slot = nullptr;
    if (gameObject == nullptr)
        Scripting::RaiseNullExceptionObject();
    *slot = GetComponentOfType(*gameObject, bindings::AsScripting(type));
}

void GameObjectCreate(TE::GameObject* self, rt::String* name)
{
    static const char* const kTransform[] = {"Transform", nullptr};
    const std::string text = name == nullptr ? std::string("New Game Object") : bindings::ToEngine(name);
    GameObject* gameObject = CreateGameObject(text.c_str(), kTransform);
    Scripting::ConnectWrapper(bindings::AsScripting(self), gameObject);
}
TE::Component* GameObjectGetComponent(TE::GameObject* self, rt::Object* type)
{
    GameObject* gameObject = bindings::Receiver<GameObject>(self);
    return reinterpret_cast<TE::Component*>(Query(*gameObject, type, nullptr, false, true, true, 0, false));
}
void GameObjectGetComponentFastPath(TE::GameObject* self, rt::Object* type, void* address)
{
    FastPath(bindings::Argument<GameObject>(self), type, address);
}
TE::Component* GameObjectGetComponentByName(TE::GameObject* self, rt::String* name)
{
    GameObject* gameObject = bindings::Receiver<GameObject>(self);
    ScriptingObjectPtr found;
    {
        const std::string text = bindings::ToEngine(name);
        found = GetComponentByClassName(*gameObject, text.c_str());
    }
    return reinterpret_cast<TE::Component*>(found);
}
TE::Component* GameObjectGetComponentInChildren(TE::GameObject* self, rt::Object* type, bool includeInactive)
{
    GameObject* gameObject = bindings::Receiver<GameObject>(self);
    return reinterpret_cast<TE::Component*>(
        Query(*gameObject, type, nullptr, true, true, includeInactive, 0, false));
}
TE::Component* GameObjectGetComponentInParent(TE::GameObject* self, rt::Object* type)
{
    GameObject* gameObject = bindings::Receiver<GameObject>(self);
    return reinterpret_cast<TE::Component*>(Query(*gameObject, type, nullptr, true, true, false, 1, false));
}
rt::ArrayBase* GameObjectGetComponentsInternal(TE::GameObject* self, rt::Object* type, bool typed,
                                               bool recursive, bool includeInactive, bool reverse,
                                               rt::Object* list)
{
    GameObject* gameObject = bindings::Receiver<GameObject>(self);
    return reinterpret_cast<rt::ArrayBase*>(
        Query(*gameObject, type, list, recursive, false, includeInactive, reverse ? 1 : 0, typed));
}
TE::Component* GameObjectAddComponent(TE::GameObject* self, rt::Object* type)
{
    GameObject* gameObject = bindings::Receiver<GameObject>(self);
    ScriptingClassPtr klass = Scripting::ClassFromTypeObject(bindings::AsScripting(type));
    return bindings::Result<TE::Component>(ScriptAddComponentByType(gameObject, klass));
}
TE::Transform* GameObjectGetTransform(TE::GameObject* self)
{
    return TransformOf(*bindings::Receiver<GameObject>(self));
}
int32_t GameObjectGetLayer(TE::GameObject* self)
{
    return static_cast<int32_t>(bindings::Receiver<GameObject>(self)->GetLayer());
}
void GameObjectSetLayer(TE::GameObject* self, int32_t layer)
{
    GameObject* gameObject = bindings::Receiver<GameObject>(self);
    if (layer < 0 || layer >= 32)
    {
        ReportLogEntry("A game object can only be in one layer. The layer needs to be in the range [0...31]",
                       __LINE__, kLogModeError, gameObject->GetInstanceID());
        return;
    }
    gameObject->SetLayer(static_cast<uint32_t>(layer));
}
void GameObjectSetActive(TE::GameObject* self, bool active)
{
    bindings::Receiver<GameObject>(self)->SetActive(active);
}
bool GameObjectGetActiveSelf(TE::GameObject* self)
{
    return bindings::Receiver<GameObject>(self)->IsSelfActive();
}
bool GameObjectGetActiveInHierarchy(TE::GameObject* self)
{
    return bindings::Receiver<GameObject>(self)->IsActiveInHierarchy();
}
bool GameObjectGetIsStatic(TE::GameObject* self)
{
    bindings::Receiver<GameObject>(self);
    return false;
}
void GameObjectSetIsStatic(TE::GameObject* self, bool)
{
    bindings::Receiver<GameObject>(self);
}
rt::String* GameObjectGetTag(TE::GameObject* self)
{
    GameObject* gameObject = bindings::Receiver<GameObject>(self);
    std::string name;
    if (TagManager* tags = GetTagManagerPtr())
        name = tags->TagToString(gameObject->GetTag());
    if (name.empty())
        Scripting::RaiseTorvoException("GameObject has undefined tag!");
    return bindings::ToScript(name);
}
void GameObjectSetTag(TE::GameObject* self, rt::String* tag)
{
    GameObject* gameObject = bindings::Receiver<GameObject>(self);
    gameObject->SetTag(static_cast<uint32_t>(TagOf(tag)));
}
bool GameObjectCompareTag(TE::GameObject* self, rt::String* tag)
{
    GameObject* gameObject = bindings::Receiver<GameObject>(self);
    return TagOf(tag) == static_cast<int32_t>(gameObject->GetTag());
}
TE::GameObject* GameObjectFindWithTag(rt::String* tag)
{
    const int32_t number = TagOf(tag);
    if (number == 0)
        return nullptr;
    return bindings::Result<TE::GameObject>(FindGameObjectWithTag(static_cast<uint32_t>(number)));
}
rt::Array<TE::GameObject*>* GameObjectFindAllWithTag(rt::String* tag)
{
    const int32_t number = TagOf(tag);
    dynamic_array<GameObject*> found(kMemTempAlloc);
    if (number != 0)
        FindGameObjectsWithTag(static_cast<uint32_t>(number), found);
    ScriptingClassPtr klass = reinterpret_cast<ScriptingClassPtr>(rt::ClassOf<TE::GameObject>());
    ScriptingArrayPtr array = Scripting::ArrayNew(klass, static_cast<int32_t>(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
        Scripting::ArraySetPointer(array, static_cast<int32_t>(i),
                                   Scripting::GetOrCreateScriptingObject(found[i]));
    return reinterpret_cast<rt::Array<TE::GameObject*>*>(array);
}

enum class MessageKind
{
    Self,
    Upwards,
    Broadcast
};
void Message(GameObject& gameObject, MessageKind kind, rt::String* name, rt::Object* value)
{
    const std::string text = bindings::ToEngine(name);
    ScriptingObjectPtr argument = bindings::AsScripting(value);
    switch (kind)
    {
    case MessageKind::Self:
        Scripting::SendScriptingMessage(gameObject, text.c_str(), argument);
        break;
    case MessageKind::Upwards:
        Scripting::SendScriptingMessageUpwards(gameObject, text.c_str(), argument);
        break;
    case MessageKind::Broadcast:
        Scripting::BroadcastScriptingMessage(gameObject, text.c_str(), argument);
        break;
    }
}
template <MessageKind K>
void GameObjectMessage(TE::GameObject* self, rt::String* name, rt::Object* value, TE::SendMessageOptions)
{
    Message(*bindings::Receiver<GameObject>(self), K, name, value);
}
template <MessageKind K>
void ComponentMessage(TE::Component* self, rt::String* name, rt::Object* value, TE::SendMessageOptions)
{
    Torvo::Component* component = bindings::Receiver<Torvo::Component>(self);
    Message(Owner(*component), K, name, value);
}

TE::GameObject* GameObjectFind(rt::String* name)
{
    Transform* found;
    {
        const std::string path = bindings::ToEngine(name);
        if (path.empty())
            return nullptr;
        found = FindActiveTransformWithPath(path.c_str());
    }
    return found == nullptr ? nullptr : bindings::Result<TE::GameObject>(found->GetGameObjectPtr());
}

// --- components ------------------------------------------------------------------------------------

TE::Transform* ComponentGetTransform(TE::Component* self)
{
    Torvo::Component* component = bindings::Receiver<Torvo::Component>(self);
    return TransformOf(Owner(*component));
}
TE::GameObject* ComponentGetGameObject(TE::Component* self)
{
    return bindings::Result<TE::GameObject>(bindings::Receiver<Torvo::Component>(self)->GetGameObjectPtr());
}
void ComponentGetComponentFastPath(TE::Component* self, rt::Object* type, void* address)
{
    Torvo::Component* component = bindings::Argument<Torvo::Component>(self);
    FastPath(component == nullptr ? nullptr : component->GetGameObjectPtr(), type, address);
}
TE::Component* ComponentGetComponent(TE::Component* self, rt::String* name)
{
    Torvo::Component* component = bindings::Receiver<Torvo::Component>(self);
    GameObject& gameObject = Owner(*component);
    ScriptingObjectPtr found;
    {
        const std::string text = bindings::ToEngine(name);
        found = GetComponentByClassName(gameObject, text.c_str());
    }
    return reinterpret_cast<TE::Component*>(found);
}
void ComponentGetComponentsForList(TE::Component* self, rt::Object* type, rt::Object* list)
{
    Torvo::Component* component = bindings::Receiver<Torvo::Component>(self);
    Query(Owner(*component), type, list, false, false, true, 0, false);
}
bool ComponentCompareTag(TE::Component* self, rt::String* tag)
{
    Torvo::Component* component = bindings::Receiver<Torvo::Component>(self);
    GameObject& gameObject = Owner(*component);
    return TagOf(tag) == static_cast<int32_t>(gameObject.GetTag());
}
} // namespace

void RegisterObjectBindings()
{
    icall::Register<Id::Object_Internal_CloneSingle>(&CloneSingle);
    icall::Register<Id::Object_Internal_CloneSingleWithParent>(&CloneSingleWithParent);
    icall::Register<Id::Object_INTERNAL_CALL_Internal_InstantiateSingle>(&InstantiateSingle);
    icall::Register<Id::Object_INTERNAL_CALL_Internal_InstantiateSingleWithParent>(
        &InstantiateSingleWithParent);
    icall::Register<Id::Object_GetOffsetOfInstanceIDInCPlusPlusObject>(&GetOffsetOfInstanceID);
    icall::Register<Id::Object_EnsureRunningOnMainThread>(&EnsureRunningOnMainThread);
    icall::Register<Id::Object_Destroy>(&Destroy);
    icall::Register<Id::Object_DestroyImmediate>(&DestroyImmediate);
    icall::Register<Id::Object_DestroyObject>(&Destroy);
    icall::Register<Id::Object_FindObjectsOfType>(&FindObjectsOfType);
    icall::Register<Id::Object_FindSceneObjectsOfType>(&FindObjectsOfType);
    icall::Register<Id::Object_FindObjectsOfTypeIncludingAssets>(&FindObjectsOfTypeIncludingAssets);
    icall::Register<Id::Object_get_name>(&GetName);
    icall::Register<Id::Object_set_name>(&SetName);
    icall::Register<Id::Object_get_hideFlags>(&GetHideFlags);
    icall::Register<Id::Object_set_hideFlags>(&SetHideFlags);
    icall::Register<Id::Object_DontDestroyOnLoad>(&DontDestroyOnLoad);
    icall::Register<Id::Object_ToString>(&ToString);
    icall::Register<Id::Object_DoesObjectWithInstanceIDExist>(&DoesObjectWithInstanceIDExist);
    icall::Register<Id::Object_GetStructureVersion>(
        []() -> int64_t { return static_cast<int64_t>(StructureVersion::Get()); });
    icall::Register<Id::Object_GetActivationVersion>(
        []() -> int64_t { return static_cast<int64_t>(ActivationVersion::Get()); });

    icall::Register<Id::GameObject_Internal_CreateGameObject>(&GameObjectCreate);
    icall::Register<Id::GameObject_GetComponent>(&GameObjectGetComponent);
    icall::Register<Id::GameObject_GetComponentFastPath>(&GameObjectGetComponentFastPath);
    icall::Register<Id::GameObject_GetComponentByName>(&GameObjectGetComponentByName);
    icall::Register<Id::GameObject_GetComponentInChildren>(&GameObjectGetComponentInChildren);
    icall::Register<Id::GameObject_GetComponentInParent>(&GameObjectGetComponentInParent);
    icall::Register<Id::GameObject_GetComponentsInternal>(&GameObjectGetComponentsInternal);
    icall::Register<Id::GameObject_Internal_AddComponentWithType>(&GameObjectAddComponent);
    icall::Register<Id::GameObject_get_transform>(&GameObjectGetTransform);
    icall::Register<Id::GameObject_get_layer>(&GameObjectGetLayer);
    icall::Register<Id::GameObject_set_layer>(&GameObjectSetLayer);
    icall::Register<Id::GameObject_SetActive>(&GameObjectSetActive);
    icall::Register<Id::GameObject_get_activeSelf>(&GameObjectGetActiveSelf);
    icall::Register<Id::GameObject_get_activeInHierarchy>(&GameObjectGetActiveInHierarchy);
    icall::Register<Id::GameObject_get_isStatic>(&GameObjectGetIsStatic);
    icall::Register<Id::GameObject_set_isStatic>(&GameObjectSetIsStatic);
    icall::Register<Id::GameObject_get_tag>(&GameObjectGetTag);
    icall::Register<Id::GameObject_set_tag>(&GameObjectSetTag);
    icall::Register<Id::GameObject_CompareTag>(&GameObjectCompareTag);
    icall::Register<Id::GameObject_FindGameObjectWithTag>(&GameObjectFindWithTag);
    icall::Register<Id::GameObject_FindGameObjectsWithTag>(&GameObjectFindAllWithTag);
    icall::Register<Id::GameObject_SendMessageUpwards>(&GameObjectMessage<MessageKind::Upwards>);
    icall::Register<Id::GameObject_SendMessage>(&GameObjectMessage<MessageKind::Self>);
    icall::Register<Id::GameObject_BroadcastMessage>(&GameObjectMessage<MessageKind::Broadcast>);
    icall::Register<Id::GameObject_Find>(&GameObjectFind);

    icall::Register<Id::Component_get_transform>(&ComponentGetTransform);
    icall::Register<Id::Component_get_gameObject>(&ComponentGetGameObject);
    icall::Register<Id::Component_GetComponentFastPath>(&ComponentGetComponentFastPath);
    icall::Register<Id::Component_GetComponent>(&ComponentGetComponent);
    icall::Register<Id::Component_GetComponentsForListInternal>(&ComponentGetComponentsForList);
    icall::Register<Id::Component_CompareTag>(&ComponentCompareTag);
    icall::Register<Id::Component_SendMessageUpwards>(&ComponentMessage<MessageKind::Upwards>);
    icall::Register<Id::Component_SendMessage>(&ComponentMessage<MessageKind::Self>);
    icall::Register<Id::Component_BroadcastMessage>(&ComponentMessage<MessageKind::Broadcast>);
}
