#include "engine/scripting/api/core/GameObject.h"

#include "engine/scripting/api/core/Transform.h"
#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

// --- GameObject ------------------------------------------------------------------------------------

void GameObject::Ctor()
{
    Object::Ctor();
    Internal_CreateGameObject(this, nullptr);
}

void GameObject::Ctor(rt::String* name)
{
    Object::Ctor();
    Internal_CreateGameObject(this, name);
}

void GameObject::Ctor(rt::String* name, rt::Array<rt::Object*>* components)
{
    rt::Frame frame;
    Object::Ctor();
    Internal_CreateGameObject(this, name);
    // The game object exists before the array is read; each component is added on its own.
    const int32_t n = Deref(components)->Length();
    for (int32_t i = 0; i < n; ++i)
        Internal_AddComponentWithType((*components)[i]);
}

void GameObject::Internal_CreateGameObject(GameObject* self, rt::String* name)
{
    Call<Id::GameObject_Internal_CreateGameObject>(self, name);
}

Component* GameObject::AddComponent(rt::Object* type)
{
    return Internal_AddComponentWithType(type);
}

Component* GameObject::Internal_AddComponentWithType(rt::Object* type)
{
    return Call<Id::GameObject_Internal_AddComponentWithType>(this, type);
}

Component* GameObject::GetComponent(rt::Object* type)
{
    return Call<Id::GameObject_GetComponent>(this, type);
}

Component* GameObject::GetComponent(rt::String* typeName)
{
    return Call<Id::GameObject_GetComponentByName>(this, typeName);
}

Component* GameObject::GetComponentInChildren(rt::Object* type, bool includeInactive)
{
    return Call<Id::GameObject_GetComponentInChildren>(this, type, includeInactive);
}

Component* GameObject::GetComponentInParent(rt::Object* type)
{
    return Call<Id::GameObject_GetComponentInParent>(this, type);
}

rt::ArrayBase* GameObject::GetComponentsInternal(rt::Object* type, bool useSearchTypeAsArrayReturnType,
                                                 bool recursive, bool includeInactive, bool reverse,
                                                 rt::Object* resultList)
{
    return Call<Id::GameObject_GetComponentsInternal>(this, type, useSearchTypeAsArrayReturnType, recursive,
                                                      includeInactive, reverse, resultList);
}

rt::Array<Component*>* GameObject::GetComponents(rt::Object* type)
{
    return rt::Cast<rt::Array<Component*>>(GetComponentsInternal(type, false, false, true, false, nullptr));
}

rt::Array<Component*>* GameObject::GetComponentsInChildren(rt::Object* type, bool includeInactive)
{
    return rt::Cast<rt::Array<Component*>>(
        GetComponentsInternal(type, false, true, includeInactive, false, nullptr));
}

rt::Array<Component*>* GameObject::GetComponentsInParent(rt::Object* type, bool includeInactive)
{
    return rt::Cast<rt::Array<Component*>>(
        GetComponentsInternal(type, false, true, includeInactive, true, nullptr));
}

Transform* GameObject::get_transform()
{
    return Call<Id::GameObject_get_transform>(this);
}

int32_t GameObject::get_layer()
{
    return Call<Id::GameObject_get_layer>(this);
}

void GameObject::set_layer(int32_t value)
{
    Call<Id::GameObject_set_layer>(this, value);
}

void GameObject::SetActive(bool value)
{
    Call<Id::GameObject_SetActive>(this, value);
}

bool GameObject::get_activeSelf()
{
    return Call<Id::GameObject_get_activeSelf>(this);
}

bool GameObject::get_activeInHierarchy()
{
    return Call<Id::GameObject_get_activeInHierarchy>(this);
}

bool GameObject::get_isStatic()
{
    return Call<Id::GameObject_get_isStatic>(this);
}

void GameObject::set_isStatic(bool value)
{
    Call<Id::GameObject_set_isStatic>(this, value);
}

rt::String* GameObject::get_tag()
{
    return Call<Id::GameObject_get_tag>(this);
}

void GameObject::set_tag(rt::String* value)
{
    Call<Id::GameObject_set_tag>(this, value);
}

bool GameObject::CompareTag(rt::String* tag)
{
    return Call<Id::GameObject_CompareTag>(this, tag);
}

GameObject* GameObject::Find(rt::String* name)
{
    return Call<Id::GameObject_Find>(name);
}

GameObject* GameObject::FindGameObjectWithTag(rt::String* tag)
{
    return Call<Id::GameObject_FindGameObjectWithTag>(tag);
}

rt::Array<GameObject*>* GameObject::FindGameObjectsWithTag(rt::String* tag)
{
    return Call<Id::GameObject_FindGameObjectsWithTag>(tag);
}

void GameObject::SendMessageUpwards(rt::String* methodName, rt::Object* value, SendMessageOptions options)
{
    Call<Id::GameObject_SendMessageUpwards>(this, methodName, value, options);
}

void GameObject::SendMessage(rt::String* methodName, rt::Object* value, SendMessageOptions options)
{
    Call<Id::GameObject_SendMessage>(this, methodName, value, options);
}

void GameObject::BroadcastMessage(rt::String* methodName, rt::Object* value, SendMessageOptions options)
{
    Call<Id::GameObject_BroadcastMessage>(this, methodName, value, options);
}

// --- Component -------------------------------------------------------------------------------------

Transform* Component::get_transform()
{
    return Call<Id::Component_get_transform>(this);
}

GameObject* Component::get_gameObject()
{
    return Call<Id::Component_get_gameObject>(this);
}

rt::String* Component::get_tag()
{
    return OwnerGameObject()->get_tag();
}

void Component::set_tag(rt::String* value)
{
    OwnerGameObject()->set_tag(value);
}

bool Component::CompareTag(rt::String* tag)
{
    return Call<Id::Component_CompareTag>(this, tag);
}

Component* Component::GetComponent(rt::Object* type)
{
    return OwnerGameObject()->GetComponent(type);
}

Component* Component::GetComponent(rt::String* typeName)
{
    return Call<Id::Component_GetComponent>(this, typeName);
}

Component* Component::GetComponentInChildren(rt::Object* type, bool includeInactive)
{
    return OwnerGameObject()->GetComponentInChildren(type, includeInactive);
}

Component* Component::GetComponentInParent(rt::Object* type)
{
    return OwnerGameObject()->GetComponentInParent(type);
}

rt::Array<Component*>* Component::GetComponents(rt::Object* type)
{
    return OwnerGameObject()->GetComponents(type);
}

void Component::GetComponentsForListInternal(rt::Object* searchType, rt::Object* resultList)
{
    Call<Id::Component_GetComponentsForListInternal>(this, searchType, resultList);
}

rt::Array<Component*>* Component::GetComponentsInChildren(rt::Object* type, bool includeInactive)
{
    return OwnerGameObject()->GetComponentsInChildren(type, includeInactive);
}

rt::Array<Component*>* Component::GetComponentsInParent(rt::Object* type, bool includeInactive)
{
    return OwnerGameObject()->GetComponentsInParent(type, includeInactive);
}

void Component::SendMessageUpwards(rt::String* methodName, rt::Object* value, SendMessageOptions options)
{
    Call<Id::Component_SendMessageUpwards>(this, methodName, value, options);
}

void Component::SendMessage(rt::String* methodName, rt::Object* value, SendMessageOptions options)
{
    Call<Id::Component_SendMessage>(this, methodName, value, options);
}

void Component::BroadcastMessage(rt::String* methodName, rt::Object* value, SendMessageOptions options)
{
    Call<Id::Component_BroadcastMessage>(this, methodName, value, options);
}

void RegisterGameObjectClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    using G = GameObject;
    using C = Component;
    using Str = rt::String;
    using Obj = rt::Object;
    ClassBuilder<SendMessageOptions>(image, "TorvoEngine", "SendMessageOptions")
        .value("RequireReceiver", SendMessageOptions::RequireReceiver)
        .value("DontRequireReceiver", SendMessageOptions::DontRequireReceiver);
    ClassBuilder<G, TorvoEngine::Object>(image, "TorvoEngine", "GameObject",
                                         TypeAttr::Public | TypeAttr::Sealed)
        .constructor<static_cast<void (G::*)()>(&G::Ctor)>()
        .constructor<static_cast<void (G::*)(Str*)>(&G::Ctor)>()
        .constructor<static_cast<void (G::*)(Str*, Array<Obj*>*)>(&G::Ctor)>()
        .method<&G::Internal_CreateGameObject>("Internal_CreateGameObject", S)
        .method<static_cast<C* (G::*)(Obj*)>(&G::AddComponent)>("AddComponent")
        .method<&G::Internal_AddComponentWithType>("Internal_AddComponentWithType")
        .method<static_cast<C* (G::*)(Obj*)>(&G::GetComponent)>("GetComponent")
        .method<static_cast<C* (G::*)(Str*)>(&G::GetComponent)>("GetComponent")
        .method<static_cast<C* (G::*)(Obj*, bool)>(&G::GetComponentInChildren)>("GetComponentInChildren")
        .method<static_cast<C* (G::*)(Obj*)>(&G::GetComponentInChildren)>("GetComponentInChildren")
        .method<static_cast<C* (G::*)(Obj*)>(&G::GetComponentInParent)>("GetComponentInParent")
        .method<&G::GetComponentsInternal>("GetComponentsInternal", MethodAttr::Private)
        .method<static_cast<Array<C*>* (G::*)(Obj*)>(&G::GetComponents)>("GetComponents")
        .method<static_cast<Array<C*>* (G::*)(Obj*, bool)>(&G::GetComponentsInChildren)>(
            "GetComponentsInChildren")
        .method<static_cast<Array<C*>* (G::*)(Obj*)>(&G::GetComponentsInChildren)>("GetComponentsInChildren")
        .method<static_cast<Array<C*>* (G::*)(Obj*, bool)>(&G::GetComponentsInParent)>(
            "GetComponentsInParent")
        .method<static_cast<Array<C*>* (G::*)(Obj*)>(&G::GetComponentsInParent)>("GetComponentsInParent")
        .method<&G::get_transform>("get_transform")
        .method<&G::get_gameObject>("get_gameObject")
        .method<&G::get_layer>("get_layer")
        .method<&G::set_layer>("set_layer")
        .method<&G::SetActive>("SetActive")
        .method<&G::get_activeSelf>("get_activeSelf")
        .method<&G::get_activeInHierarchy>("get_activeInHierarchy")
        .method<&G::get_isStatic>("get_isStatic")
        .method<&G::set_isStatic>("set_isStatic")
        .method<&G::get_tag>("get_tag")
        .method<&G::set_tag>("set_tag")
        .method<&G::CompareTag>("CompareTag")
        .method<&G::Find>("Find", S)
        .method<&G::FindGameObjectWithTag>("FindGameObjectWithTag", S)
        .method<&G::FindWithTag>("FindWithTag", S)
        .method<&G::FindGameObjectsWithTag>("FindGameObjectsWithTag", S)
        .method<&G::SendMessageUpwards>("SendMessageUpwards")
        .method<static_cast<void (G::*)(Str*, Obj*, SendMessageOptions)>(&G::SendMessage)>("SendMessage")
        .method<static_cast<void (G::*)(Str*, Obj*)>(&G::SendMessage)>("SendMessage")
        .method<static_cast<void (G::*)(Str*)>(&G::SendMessage)>("SendMessage")
        .method<static_cast<void (G::*)(Str*, SendMessageOptions)>(&G::SendMessage)>("SendMessage")
        .method<static_cast<void (G::*)(Str*, Obj*, SendMessageOptions)>(&G::BroadcastMessage)>(
            "BroadcastMessage")
        .method<static_cast<void (G::*)(Str*)>(&G::BroadcastMessage)>("BroadcastMessage");
    ClassBuilder<C, TorvoEngine::Object>(image, "TorvoEngine", "Component")
        .constructor<&C::Ctor>()
        .method<&C::get_transform>("get_transform")
        .method<&C::get_gameObject>("get_gameObject")
        .method<&C::get_tag>("get_tag")
        .method<&C::set_tag>("set_tag")
        .method<&C::CompareTag>("CompareTag")
        .method<static_cast<C* (C::*)(Obj*)>(&C::GetComponent)>("GetComponent")
        .method<static_cast<C* (C::*)(Str*)>(&C::GetComponent)>("GetComponent")
        .method<static_cast<C* (C::*)(Obj*, bool)>(&C::GetComponentInChildren)>("GetComponentInChildren")
        .method<static_cast<C* (C::*)(Obj*)>(&C::GetComponentInChildren)>("GetComponentInChildren")
        .method<static_cast<C* (C::*)(Obj*)>(&C::GetComponentInParent)>("GetComponentInParent")
        .method<static_cast<Array<C*>* (C::*)(Obj*)>(&C::GetComponents)>("GetComponents")
        .method<static_cast<void (C::*)(Obj*, Obj*)>(&C::GetComponents)>("GetComponents")
        .method<&C::GetComponentsForListInternal>("GetComponentsForListInternal", MethodAttr::Private)
        .method<static_cast<Array<C*>* (C::*)(Obj*, bool)>(&C::GetComponentsInChildren)>(
            "GetComponentsInChildren")
        .method<static_cast<Array<C*>* (C::*)(Obj*)>(&C::GetComponentsInChildren)>("GetComponentsInChildren")
        .method<static_cast<Array<C*>* (C::*)(Obj*, bool)>(&C::GetComponentsInParent)>(
            "GetComponentsInParent")
        .method<static_cast<Array<C*>* (C::*)(Obj*)>(&C::GetComponentsInParent)>("GetComponentsInParent")
        .method<static_cast<void (C::*)(Str*, Obj*, SendMessageOptions)>(&C::SendMessageUpwards)>(
            "SendMessageUpwards")
        .method<static_cast<void (C::*)(Str*, Obj*)>(&C::SendMessageUpwards)>("SendMessageUpwards")
        .method<static_cast<void (C::*)(Str*)>(&C::SendMessageUpwards)>("SendMessageUpwards")
        .method<static_cast<void (C::*)(Str*, Obj*, SendMessageOptions)>(&C::SendMessage)>("SendMessage")
        .method<static_cast<void (C::*)(Str*, Obj*)>(&C::SendMessage)>("SendMessage")
        .method<static_cast<void (C::*)(Str*)>(&C::SendMessage)>("SendMessage")
        .method<static_cast<void (C::*)(Str*, SendMessageOptions)>(&C::SendMessage)>("SendMessage")
        .method<&C::BroadcastMessage>("BroadcastMessage");
}
} // namespace TorvoEngine

template struct rt::List<TorvoEngine::GameObject*>;
template struct rt::List<TorvoEngine::Component*>;
