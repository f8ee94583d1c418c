// Small generic records and functions of the game: the server-call argument records with their value
// equality, hash and text form, a last-in-first-out stack over a list, and component lookups on an
// object's direct children, by owner and by object name.
#pragma once

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "platform/runtime/List.h"

namespace game
{
rt::Class* ListStackDefinition();
// The records' hash: FNV-1a-style over the fields' hashes, then an avalanche, all on 32 bits.
int32_t ArgumentRecordHash(const int32_t* fieldHashes, int count);
} // namespace game

// The parameter of a server function called with three texts: a record's key, the text of its change
// and the name of its value kind (the fields are named as the merge function reads its argument).
struct ServerCallTextArgs : rt::Object
{
    rt::String* key;
    rt::String* diff;
    rt::String* kind;

    void Ctor(rt::String* keyText, rt::String* diffText, rt::String* kindText);
    rt::String* get_key() { return key; }
    rt::String* get_diff() { return diff; }
    rt::String* get_kind() { return kind; }
    bool Equals(rt::Object* other);
    int32_t GetHashCode();
    rt::String* ToString();
};

// The parameter of a server function called with three ints.
struct ServerCallIntArgs : rt::Object
{
    int32_t first;
    int32_t second;
    int32_t third;

    void Ctor(int32_t a, int32_t b, int32_t c);
    int32_t get_first() { return first; }
    int32_t get_second() { return second; }
    int32_t get_third() { return third; }
    bool Equals(rt::Object* other);
    int32_t GetHashCode();
    rt::String* ToString();
};

template <class T> struct ListStack : rt::Object
{
    rt::List<T>* m_items;

    void Ctor() { m_items = rt::NewObject<rt::List<T>>(); }
    int32_t Count() { return TorvoEngine::Deref(m_items)->get_Count(); }
    int32_t TopIndex() { return Count() - 1; }
    void Push(T item) { TorvoEngine::Deref(m_items)->Add(item); }
    // The last item, removed; the default T when empty.
    T Pop()
    {
        if (Count() <= 0)
            return T{};
        const int32_t top = TopIndex();
        T item = m_items->get_Item(top);
        m_items->RemoveAt(top);
        return item;
    }
    T Peek() { return Count() <= 0 ? T{} : m_items->get_Item(TopIndex()); }

    static rt::Class* RtInstantiate()
    {
        using S = ListStack;
        rt::ClassBuilder<S> b(rt::GenericInstanceTag{}, game::ListStackDefinition());
        b.template genericArguments<T>()
            .TORVO_RT_FIELD(S, m_items, rt::FieldAttr::Private)
            .template constructor<&S::Ctor>()
            .template TORVO_RT_METHOD(S, Count)
            .template TORVO_RT_METHOD(S, TopIndex)
            .template TORVO_RT_METHOD(S, Push)
            .template TORVO_RT_METHOD(S, Pop)
            .template TORVO_RT_METHOD(S, Peek);
        return b.Commit();
    }
};

// The T component of each direct child of the component's transform, in child order (null for a
// child without one).
template <class T> rt::Array<T*>* GetChildComponents(TorvoEngine::Component* component)
{
    auto* list = rt::NewObject<rt::List<T*>>();
    TorvoEngine::Transform* transform = TorvoEngine::Deref(component)->get_transform();
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
        list->Add(transform->GetChild(i)->template GetComponent<T>());
    return list->ToArray();
}

// The owner's T component, added when it has none.
template <class T> T* GetOrAddComponent(TorvoEngine::GameObject* owner)
{
    T* found = TorvoEngine::Deref(owner)->template GetComponent<T>();
    if (TorvoEngine::Object::op_Equality(found, nullptr))
        found = rt::Cast<T>(owner->AddComponent(TorvoEngine::TypeOf<T>()));
    return found;
}
template <class T> T* GetOrAddComponent(TorvoEngine::Component* owner)
{
    return GetOrAddComponent<T>(TorvoEngine::Deref(owner)->get_gameObject());
}

// The T component of the active game object of that name, or null.
template <class T> T* FindComponentByName(rt::String* name)
{
    TorvoEngine::GameObject* found = TorvoEngine::GameObject::Find(name);
    if (TorvoEngine::Object::op_Equality(found, nullptr))
        return nullptr;
    return found->template GetComponent<T>();
}

namespace game
{
void RegisterGenericRecordClasses(rt::Image* image);
}
