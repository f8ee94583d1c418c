// TorvoEngine.GameObject and TorvoEngine.Component: creation, component lookup (with the typed
// fast path that writes the found wrapper straight into a stack slot), layer, tag, active state,
// finding by name or tag, and named messages.
#pragma once

#include "engine/scripting/api/core/EngineObject.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
// The GameObject declaration needs only pointers to these. Component is defined after GameObject
// because its inline templates call members through a GameObject pointer, which takes the complete
// type.
struct Component;
struct Transform;

namespace detail
{
// The two-word result pair of the typed lookup: the native body writes the found wrapper into
// the word just before the address it receives.
struct FastPathResult
{
    // This field must stay directly in front of marker. The callee gets the address of marker and
    // writes one word before it: with 8-byte pointers result is at offset 0 and marker at offset
    // 8, so address minus 8 is result. A field added between them, or a swapped order, would send
    // that write to the wrong place.
    rt::Object* result;
    // Only the address of this word is used; the typed lookups never read its value.
    void* marker;
};
} // namespace detail

struct GameObject : Object
{
    void Ctor();
    void Ctor(rt::String* name);
    void Ctor(rt::String* name, rt::Array<rt::Object*>* components);

    static void Internal_CreateGameObject(GameObject* self, rt::String* name);

    Component* AddComponent(rt::Object* type);
    Component* Internal_AddComponentWithType(rt::Object* type);
    Component* GetComponent(rt::Object* type);
    Component* GetComponent(rt::String* typeName);
    Component* GetComponentByName(rt::String* typeName) { return GetComponent(typeName); }
    Component* GetComponentInChildren(rt::Object* type, bool includeInactive);
    Component* GetComponentInChildren(rt::Object* type) { return GetComponentInChildren(type, false); }
    Component* GetComponentInParent(rt::Object* type);
    // The general lookup behind the typed array and list forms below. The own-object forms pass
    // recursive as false. The children and parents forms both pass it as true and differ only in
    // reverse, which is true for parents. With a null resultList the caller uses the returned
    // array; with a list the return value is dropped.
    rt::ArrayBase* GetComponentsInternal(rt::Object* type, bool useSearchTypeAsArrayReturnType,
                                         bool recursive, bool includeInactive, bool reverse,
                                         rt::Object* resultList);
    rt::Array<Component*>* GetComponents(rt::Object* type);
    rt::Array<Component*>* GetComponentsInChildren(rt::Object* type, bool includeInactive);
    rt::Array<Component*>* GetComponentsInChildren(rt::Object* type)
    {
        return GetComponentsInChildren(type, false);
    }
    rt::Array<Component*>* GetComponentsInParent(rt::Object* type, bool includeInactive);
    rt::Array<Component*>* GetComponentsInParent(rt::Object* type)
    {
        return GetComponentsInParent(type, false);
    }

    Transform* get_transform();
    // Component has a getter of the same name, so template code can ask either kind of object for
    // its game object.
    GameObject* get_gameObject() { return this; }
    int32_t get_layer();
    void set_layer(int32_t value);
    void SetActive(bool value);
    bool get_activeSelf();
    bool get_activeInHierarchy();
    bool get_isStatic();
    void set_isStatic(bool value);
    rt::String* get_tag();
    void set_tag(rt::String* value);
    bool CompareTag(rt::String* tag);

    static GameObject* Find(rt::String* name);
    static GameObject* FindGameObjectWithTag(rt::String* tag);
    static GameObject* FindWithTag(rt::String* tag) { return FindGameObjectWithTag(tag); }
    static rt::Array<GameObject*>* FindGameObjectsWithTag(rt::String* tag);

    void SendMessageUpwards(rt::String* methodName, rt::Object* value, SendMessageOptions options);
    void SendMessage(rt::String* methodName, rt::Object* value, SendMessageOptions options);
    // The shorter overloads all end in the three-argument form. A missing value becomes null and a
    // missing option becomes RequireReceiver, so a caller who accepts that nobody handles the
    // message has to pass the option explicitly.
    void SendMessage(rt::String* methodName, rt::Object* value)
    {
        SendMessage(methodName, value, SendMessageOptions::RequireReceiver);
    }
    void SendMessage(rt::String* methodName)
    {
        SendMessage(methodName, nullptr, SendMessageOptions::RequireReceiver);
    }
    void SendMessage(rt::String* methodName, SendMessageOptions options)
    {
        SendMessage(methodName, nullptr, options);
    }
    void BroadcastMessage(rt::String* methodName, rt::Object* value, SendMessageOptions options);
    void BroadcastMessage(rt::String* methodName)
    {
        BroadcastMessage(methodName, nullptr, SendMessageOptions::RequireReceiver);
    }

    // Typed members (T is a component class).
    template <class T> T* GetComponent()
    {
        // The empty braces set both words to null, so the function returns null if the native body
        // writes nothing.
        detail::FastPathResult pair{};
        // The address passed is that of marker, not of result, because the native body steps back
        // one word before it writes.
        icall::Call<icall::Id::GameObject_GetComponentFastPath>(this, TypeOf<T>(),
                                                                static_cast<void*>(&pair.marker));
        // This cast is unchecked. It relies on the native body having matched the object against
        // the type passed in, which is why T must be the same in TypeOf and in the cast.
        return static_cast<T*>(pair.result);
    }
    // As gives null when the object is not a T, so a caller has to be ready for a null result.
    template <class T> T* AddComponent() { return rt::As<T>(AddComponent(TypeOf<T>())); }
    template <class T> T* GetComponentInChildren(bool includeInactive = false)
    {
        return rt::Cast<T>(GetComponentInChildren(TypeOf<T>(), includeInactive));
    }
    template <class T> T* GetComponentInParent() { return rt::Cast<T>(GetComponentInParent(TypeOf<T>())); }
    template <class T> rt::Array<T*>* GetComponents()
    {
        // The first flag asks for an array whose element type is T instead of Component, which is
        // what lets the result be cast to an array of T. The search stays on this object, counts
        // inactive ones and keeps the normal order.
        return rt::Cast<rt::Array<T*>>(GetComponentsInternal(TypeOf<T>(), true, false, true, false, nullptr));
    }
    // The list form passes the Component array flag (false), unlike the children and parents forms.
    template <class T> void GetComponents(rt::Object* results)
    {
        GetComponentsInternal(TypeOf<T>(), false, false, true, false, results);
    }
    template <class T> rt::Array<T*>* GetComponentsInChildren(bool includeInactive = false)
    {
        // Recursive is true and reverse is false, which selects the walk down through the
        // children. The caller's includeInactive is passed on, unlike in GetComponents, where it
        // is fixed to true.
        return rt::Cast<rt::Array<T*>>(
            GetComponentsInternal(TypeOf<T>(), true, true, includeInactive, false, nullptr));
    }
    template <class T> void GetComponentsInChildren(bool includeInactive, rt::Object* results)
    {
        // The same search as the array form, but the matches go to the list in results and the
        // returned array is ignored.
        GetComponentsInternal(TypeOf<T>(), true, true, includeInactive, false, results);
    }
    template <class T> rt::Array<T*>* GetComponentsInParent(bool includeInactive = false)
    {
        // Differs from the children form only in the reverse flag, which turns the recursive
        // search towards the parents. Mixing up the last two booleans would still compile, so keep
        // their order in mind when editing.
        return rt::Cast<rt::Array<T*>>(
            GetComponentsInternal(TypeOf<T>(), true, true, includeInactive, true, nullptr));
    }
    template <class T> void GetComponentsInParent(bool includeInactive, rt::Object* results)
    {
        GetComponentsInternal(TypeOf<T>(), true, true, includeInactive, true, results);
    }
};

// Script components reach lookups in two ways. The typed single lookup and the list form of
// GetComponents make calls on the component itself, while the typed children, parents and array
// forms first fetch the owning game object and run its version, so a change to the flags there
// changes these too.
struct Component : Object
{
    void Ctor() { Object::Ctor(); }

    Transform* get_transform();
    GameObject* get_gameObject();
    rt::String* get_tag();
    void set_tag(rt::String* value);
    bool CompareTag(rt::String* tag);

    Component* GetComponent(rt::Object* type);
    Component* GetComponent(rt::String* typeName);
    Component* GetComponentInChildren(rt::Object* type, bool includeInactive);
    Component* GetComponentInChildren(rt::Object* type) { return GetComponentInChildren(type, false); }
    Component* GetComponentInParent(rt::Object* type);
    rt::Array<Component*>* GetComponents(rt::Object* type);
    void GetComponents(rt::Object* type, rt::Object* results) { GetComponentsForListInternal(type, results); }
    void GetComponentsForListInternal(rt::Object* searchType, rt::Object* resultList);
    rt::Array<Component*>* GetComponentsInChildren(rt::Object* type, bool includeInactive);
    rt::Array<Component*>* GetComponentsInChildren(rt::Object* type)
    {
        return GetComponentsInChildren(type, false);
    }
    rt::Array<Component*>* GetComponentsInParent(rt::Object* type, bool includeInactive);
    rt::Array<Component*>* GetComponentsInParent(rt::Object* type)
    {
        return GetComponentsInParent(type, false);
    }

    void SendMessageUpwards(rt::String* methodName, rt::Object* value, SendMessageOptions options);
    void SendMessageUpwards(rt::String* methodName, rt::Object* value)
    {
        SendMessageUpwards(methodName, value, SendMessageOptions::RequireReceiver);
    }
    void SendMessageUpwards(rt::String* methodName)
    {
        SendMessageUpwards(methodName, nullptr, SendMessageOptions::RequireReceiver);
    }
    void SendMessage(rt::String* methodName, rt::Object* value, SendMessageOptions options);
    void SendMessage(rt::String* methodName, rt::Object* value)
    {
        SendMessage(methodName, value, SendMessageOptions::RequireReceiver);
    }
    void SendMessage(rt::String* methodName)
    {
        SendMessage(methodName, nullptr, SendMessageOptions::RequireReceiver);
    }
    void SendMessage(rt::String* methodName, SendMessageOptions options)
    {
        SendMessage(methodName, nullptr, options);
    }
    void BroadcastMessage(rt::String* methodName, rt::Object* value, SendMessageOptions options);

    template <class T> T* GetComponent()
    {
        detail::FastPathResult pair{};
        // Uses the component's own call id and passes the component as receiver, so no game object
        // wrapper has to be fetched first. The rule about the word before marker is the same as in
        // GameObject.
        icall::Call<icall::Id::Component_GetComponentFastPath>(this, TypeOf<T>(),
                                                               static_cast<void*>(&pair.marker));
        return static_cast<T*>(pair.result);
    }
    template <class T> T* GetComponentInChildren(bool includeInactive = false)
    {
        return OwnerGameObject()->template GetComponentInChildren<T>(includeInactive);
    }
    template <class T> T* GetComponentInParent()
    {
        return OwnerGameObject()->template GetComponentInParent<T>();
    }
    template <class T> rt::Array<T*>* GetComponents()
    {
        // Takes over the fixed flags of the GameObject version, so inactive ones are included and
        // the array has element type T.
        return OwnerGameObject()->template GetComponents<T>();
    }
    template <class T> void GetComponents(rt::Object* results)
    {
        // Unlike the array form this does not go through the owning game object, so
        // OwnerGameObject's null check does not apply here.
        GetComponentsForListInternal(TypeOf<T>(), results);
    }
    template <class T> rt::Array<T*>* GetComponentsInChildren(bool includeInactive = false)
    {
        return OwnerGameObject()->template GetComponentsInChildren<T>(includeInactive);
    }
    template <class T> rt::Array<T*>* GetComponentsInParent(bool includeInactive = false)
    {
        return OwnerGameObject()->template GetComponentsInParent<T>(includeInactive);
    }

private:
    // The component's game object; null raises NullReferenceException.
    GameObject* OwnerGameObject() { return Deref(get_gameObject()); }
};

void RegisterGameObjectClasses(rt::Image* image);
} // namespace TorvoEngine

// Lists of game objects and of components are in most script code: their instances are compiled once,
// in GameObject.cpp, not in every translation unit that names them.
extern template struct rt::List<TorvoEngine::GameObject*>;
// These declarations stop other translation units from instantiating the lists, so each needs its
// explicit instantiation definition or linking fails. They stand outside TorvoEngine because an
// explicit instantiation must appear in a namespace that encloses the template's own.
extern template struct rt::List<TorvoEngine::Component*>;
