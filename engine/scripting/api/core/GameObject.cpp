/*
 * Implements game objects and components as thin script wrappers, with the work done by native
 * internal calls. The GameObject constructors create the native object and may add components; the
 * plural component searches share one internal method and differ in the flags they pass. Component
 * follows two routes: some members forward to the owning game object, the others pass the
 * component itself to a native call of their own. RegisterGameObjectClasses publishes both
 * classes, and the list types for them are instantiated at the end.
 */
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
    // The null name tells the native side that the caller gave none; the default name, if there is
    // one, is not chosen here.
    Internal_CreateGameObject(this, nullptr);
}

void GameObject::Ctor(rt::String* name)
{
    Object::Ctor();
    Internal_CreateGameObject(this, name);
}

// Adds the components in array order: for two types A and B, A is added first, then B. An empty
// array adds nothing. A null array raises NullReferenceException at the length read, by which time
// the native game object has already been created.
void GameObject::Ctor(rt::String* name, rt::Array<rt::Object*>* components)
{
    rt::Frame frame;
    Object::Ctor();
    Internal_CreateGameObject(this, name);
    // The game object exists before the array is read; each component is added on its own.
    const int32_t n = Deref(components)->Length();
    // The returned components are dropped; a caller that needs them has to look them up
    // afterwards.
    for (int32_t i = 0; i < n; ++i)
        Internal_AddComponentWithType((*components)[i]);
}

// Static, with the new wrapper as an ordinary argument, because the constructors call it while the
// wrapper is still being set up.
void GameObject::Internal_CreateGameObject(GameObject* self, rt::String* name)
{
    Call<Id::GameObject_Internal_CreateGameObject>(self, name);
}

// Shares Internal_AddComponentWithType with the array constructor, so a change there affects both
// ways of adding a component.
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

// The lookup by name has its own internal call and does not turn the name into a type first, so a
// change to the typed overload does not reach it.
Component* GameObject::GetComponent(rt::String* typeName)
{
    return Call<Id::GameObject_GetComponentByName>(this, typeName);
}

// Unlike the plural searches below, the single-result searches each have their own internal call
// and do not pass through GetComponentsInternal.
Component* GameObject::GetComponentInChildren(rt::Object* type, bool includeInactive)
{
    return Call<Id::GameObject_GetComponentInChildren>(this, type, includeInactive);
}

Component* GameObject::GetComponentInParent(rt::Object* type)
{
    return Call<Id::GameObject_GetComponentInParent>(this, type);
}

// The common path of the three array searches. The four flags are positional and all of type bool,
// so the compiler will not notice two that are swapped. The callers in this file pass null for
// resultList and use the returned array.
rt::ArrayBase* GameObject::GetComponentsInternal(rt::Object* type, bool useSearchTypeAsArrayReturnType,
                                                 bool recursive, bool includeInactive, bool reverse,
                                                 rt::Object* resultList)
{
    return Call<Id::GameObject_GetComponentsInternal>(this, type, useSearchTypeAsArrayReturnType, recursive,
                                                      includeInactive, reverse, resultList);
}

// The flags read: array typed by the search type no, recursive no, includeInactive yes, reverse
// no. The search stays on this object, and an inactive one still reports its components.
rt::Array<Component*>* GameObject::GetComponents(rt::Object* type)
{
    // The first flag is false in all three searches, which goes with the cast to an array of
    // Component; an array typed by the search type would be a different class.
    return rt::Cast<rt::Array<Component*>>(GetComponentsInternal(type, false, false, true, false, nullptr));
}

// Recursive and not reversed, which makes the search go down through the children; includeInactive
// is the caller's choice.
rt::Array<Component*>* GameObject::GetComponentsInChildren(rt::Object* type, bool includeInactive)
{
    return rt::Cast<rt::Array<Component*>>(
        GetComponentsInternal(type, false, true, includeInactive, false, nullptr));
}

// Differs from GetComponentsInChildren only in the reverse flag, which turns the recursive search
// towards the parents.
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

// May change the active-in-hierarchy answer, so the result of an earlier search for live objects
// can be out of date afterwards. GetActivationVersion in Object is the number to compare before
// such a result is used again.
void GameObject::SetActive(bool value)
{
    Call<Id::GameObject_SetActive>(this, value);
}

// Asks a different question from get_activeInHierarchy, and each has its own native call; neither
// answer is worked out from the other here.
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

// Leaves the comparison to the native side, so the tag is not fetched as a script string first.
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

// The three message methods pass the method name, the value and the options on unchanged. Finding
// the receivers, and what happens when there are none, is up to the native side.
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
    // Uses the component's own internal call, without a step through the owning game object.
    return Call<Id::Component_get_transform>(this);
}

GameObject* Component::get_gameObject()
{
    return Call<Id::Component_get_gameObject>(this);
}

rt::String* Component::get_tag()
{
    // Forwards to the owner because the tag belongs to the game object: setting it through one
    // component changes what the other components on that object report.
    return OwnerGameObject()->get_tag();
}

void Component::set_tag(rt::String* value)
{
    OwnerGameObject()->set_tag(value);
}

bool Component::CompareTag(rt::String* tag)
{
    // Does not go through GameObject::CompareTag, although get_tag and set_tag do use the owner. A
    // change to the tag comparison has to be made for both native calls.
    return Call<Id::Component_CompareTag>(this, tag);
}

Component* Component::GetComponent(rt::Object* type)
{
    // The typed searches, single and plural, forward to the owner in this way, so they follow any
    // change made to the GameObject versions.
    return OwnerGameObject()->GetComponent(type);
}

Component* Component::GetComponent(rt::String* typeName)
{
    // The search by name passes the component itself to a separate native call, so it does not
    // follow changes to GameObject::GetComponent.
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

// Returns nothing: the matches are delivered in resultList, which the caller has to supply. This
// spares the new array that the other GetComponents form returns.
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

// The message methods of a component are sent with the component as the starting point, through
// different internal calls from those of GameObject.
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

// Publishes the option enum and the two classes. Both builders name Object as the base, so
// RegisterObjectClasses has to run earlier, as RegisterAll arranges.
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
    // Sealed, so script classes cannot derive from GameObject; they extend it by adding
    // components. The three constructors are told apart by the casts on their signatures.
    ClassBuilder<G, TorvoEngine::Object>(image, "TorvoEngine", "GameObject",
                                         TypeAttr::Public | TypeAttr::Sealed)
        .constructor<static_cast<void (G::*)()>(&G::Ctor)>()
        .constructor<static_cast<void (G::*)(Str*)>(&G::Ctor)>()
        .constructor<static_cast<void (G::*)(Str*, Array<Obj*>*)>(&G::Ctor)>()
        .TORVO_RT_METHOD(G, Internal_CreateGameObject, S)
        .TORVO_RT_OVERLOAD(G, AddComponent, (C* (G::*)(Obj*)))
        .TORVO_RT_METHOD(G, Internal_AddComponentWithType)
        .TORVO_RT_OVERLOAD(G, GetComponent, (C* (G::*)(Obj*)))
        .TORVO_RT_OVERLOAD(G, GetComponent, (C* (G::*)(Str*)))
        .TORVO_RT_OVERLOAD(G, GetComponentInChildren, (C* (G::*)(Obj*, bool)))
        .TORVO_RT_OVERLOAD(G, GetComponentInChildren, (C* (G::*)(Obj*)))
        .TORVO_RT_OVERLOAD(G, GetComponentInParent, (C* (G::*)(Obj*)))
        .TORVO_RT_METHOD(G, GetComponentsInternal, MethodAttr::Private)
        .TORVO_RT_OVERLOAD(G, GetComponents, (Array<C*>* (G::*)(Obj*)))
        .TORVO_RT_OVERLOAD(G, GetComponentsInChildren, (Array<C*>* (G::*)(Obj*, bool)))
        .TORVO_RT_OVERLOAD(G, GetComponentsInChildren, (Array<C*>* (G::*)(Obj*)))
        .TORVO_RT_OVERLOAD(G, GetComponentsInParent, (Array<C*>* (G::*)(Obj*, bool)))
        .TORVO_RT_OVERLOAD(G, GetComponentsInParent, (Array<C*>* (G::*)(Obj*)))
        .TORVO_RT_METHOD(G, get_transform)
        .TORVO_RT_METHOD(G, get_gameObject)
        .TORVO_RT_METHOD(G, get_layer)
        .TORVO_RT_METHOD(G, set_layer)
        .TORVO_RT_METHOD(G, SetActive)
        .TORVO_RT_METHOD(G, get_activeSelf)
        .TORVO_RT_METHOD(G, get_activeInHierarchy)
        .TORVO_RT_METHOD(G, get_isStatic)
        .TORVO_RT_METHOD(G, set_isStatic)
        .TORVO_RT_METHOD(G, get_tag)
        .TORVO_RT_METHOD(G, set_tag)
        .TORVO_RT_METHOD(G, CompareTag)
        .TORVO_RT_METHOD(G, Find, S)
        .TORVO_RT_METHOD(G, FindGameObjectWithTag, S)
        .TORVO_RT_METHOD(G, FindWithTag, S)
        .TORVO_RT_METHOD(G, FindGameObjectsWithTag, S)
        .TORVO_RT_METHOD(G, SendMessageUpwards)
        .TORVO_RT_OVERLOAD(G, SendMessage, (void (G::*)(Str*, Obj*, SendMessageOptions)))
        .TORVO_RT_OVERLOAD(G, SendMessage, (void (G::*)(Str*, Obj*)))
        .TORVO_RT_OVERLOAD(G, SendMessage, (void (G::*)(Str*)))
        .TORVO_RT_OVERLOAD(G, SendMessage, (void (G::*)(Str*, SendMessageOptions)))
        .TORVO_RT_OVERLOAD(G, BroadcastMessage, (void (G::*)(Str*, Obj*, SendMessageOptions)))
        .TORVO_RT_OVERLOAD(G, BroadcastMessage, (void (G::*)(Str*)));
    // Not sealed, unlike GameObject, because Behaviour and the script components derive from it.
    // GetComponents appears twice: one form returns an array, the other fills a list passed as its
    // second argument.
    ClassBuilder<C, TorvoEngine::Object>(image, "TorvoEngine", "Component")
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, get_transform)
        .TORVO_RT_METHOD(C, get_gameObject)
        .TORVO_RT_METHOD(C, get_tag)
        .TORVO_RT_METHOD(C, set_tag)
        .TORVO_RT_METHOD(C, CompareTag)
        .TORVO_RT_OVERLOAD(C, GetComponent, (C* (C::*)(Obj*)))
        .TORVO_RT_OVERLOAD(C, GetComponent, (C* (C::*)(Str*)))
        .TORVO_RT_OVERLOAD(C, GetComponentInChildren, (C* (C::*)(Obj*, bool)))
        .TORVO_RT_OVERLOAD(C, GetComponentInChildren, (C* (C::*)(Obj*)))
        .TORVO_RT_OVERLOAD(C, GetComponentInParent, (C* (C::*)(Obj*)))
        .TORVO_RT_OVERLOAD(C, GetComponents, (Array<C*>* (C::*)(Obj*)))
        .TORVO_RT_OVERLOAD(C, GetComponents, (void (C::*)(Obj*, Obj*)))
        .TORVO_RT_METHOD(C, GetComponentsForListInternal, MethodAttr::Private)
        .TORVO_RT_OVERLOAD(C, GetComponentsInChildren, (Array<C*>* (C::*)(Obj*, bool)))
        .TORVO_RT_OVERLOAD(C, GetComponentsInChildren, (Array<C*>* (C::*)(Obj*)))
        .TORVO_RT_OVERLOAD(C, GetComponentsInParent, (Array<C*>* (C::*)(Obj*, bool)))
        .TORVO_RT_OVERLOAD(C, GetComponentsInParent, (Array<C*>* (C::*)(Obj*)))
        .TORVO_RT_OVERLOAD(C, SendMessageUpwards, (void (C::*)(Str*, Obj*, SendMessageOptions)))
        .TORVO_RT_OVERLOAD(C, SendMessageUpwards, (void (C::*)(Str*, Obj*)))
        .TORVO_RT_OVERLOAD(C, SendMessageUpwards, (void (C::*)(Str*)))
        .TORVO_RT_OVERLOAD(C, SendMessage, (void (C::*)(Str*, Obj*, SendMessageOptions)))
        .TORVO_RT_OVERLOAD(C, SendMessage, (void (C::*)(Str*, Obj*)))
        .TORVO_RT_OVERLOAD(C, SendMessage, (void (C::*)(Str*)))
        .TORVO_RT_OVERLOAD(C, SendMessage, (void (C::*)(Str*, SendMessageOptions)))
        .TORVO_RT_METHOD(C, BroadcastMessage);
}
} // namespace TorvoEngine

// Explicit instantiations, which make the compiler generate the members of these two list types in
// this source file. They stand outside namespace TorvoEngine because a template of rt can be
// explicitly instantiated only from a namespace that encloses it.
template struct rt::List<TorvoEngine::GameObject*>;
template struct rt::List<TorvoEngine::Component*>;
