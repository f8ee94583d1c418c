// System.Collections.Generic.List`1, and the pattern for generic classes: a class template
// whose static RtInstantiate registers the instance for its arguments on first use
// (rt::ClassOf<List<T>>() or rt::New...). The engine relies on the layout: the second declared
// field is the item array (T[]), the int32 count follows it, and the parameterless constructor
// leaves an empty item array.
#pragma once

#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Corlib.h"

#include <cstring>

namespace rt
{

namespace detail
{
Class* ListDefinition(); // the generic definition "List`1" in the core library

// An element as an object: references as they are, values boxed.
template <class T> Object* BoxElement(const T& v)
{
    if constexpr (RefTraits<T>::value)
        return ToObject<T>(v);
    else
        return BoxValue<T>(v);
}

// Element equality of the collections: Equals for references (null equals null), NaN equals
// NaN for floats, == where defined, else the bytes.
template <class T> bool ElementEquals(const T& a, const T& b)
{
    if constexpr (RefTraits<T>::value)
        return ObjectEquals(ToObject<T>(a), ToObject<T>(b));
    else if constexpr (std::is_floating_point_v<T>)
        return a == b || (a != a && b != b);
    else if constexpr (requires { a == b; })
        return a == b;
    else
        return std::memcmp(&a, &b, sizeof(T)) == 0;
}
} // namespace detail

// The managed enumerator (System.Collections.IEnumerator and IDisposable) of the generic
// collections, over a walk described by `CollectionEnumeratorOps`. MoveNext and Reset raise
// InvalidOperationException once the collection's version changed; Current is the element
// (boxed for value types) taken at MoveNext, and raises before the first and after the last.
struct CollectionEnumeratorOps
{
    int32_t (*version)(Object* collection);
    // Moves *position to the next element and returns it boxed in *current; false at the end.
    // *position starts at -1.
    bool (*next)(Object* collection, int32_t* position, Object** current);
};
struct CollectionEnumerator : Object
{
    Object* m_collection; // "_collection"
    Object* m_current;    // "_current"
    int32_t m_position;   // "_position"
    int32_t m_version;    // "_version"
    int32_t m_state;      // "_state": 0 before the first element, 1 on one, 2 after the last
    const void* m_ops;    // "_ops": the CollectionEnumeratorOps (static data)

    bool MoveNext();
    Object* get_Current();
    void Reset();
    void Dispose();
    static Class* RtInstantiate();

private:
    const CollectionEnumeratorOps* Ops() const { return static_cast<const CollectionEnumeratorOps*>(m_ops); }
};
IEnumerator* NewCollectionEnumerator(Object* collection, const CollectionEnumeratorOps* ops);

// The walk of the array-backed collections (List, Queue, Stack): positions 0 to m_size - 1 in order,
// `Element` (collection, position) giving the element at each position.
template <class C, auto Element> struct IndexedEnumeration
{
    static int32_t Version(Object* c) { return static_cast<C*>(c)->m_version; }
    static bool Next(Object* c, int32_t* position, Object** current)
    {
        C* collection = static_cast<C*>(c);
        if (*position + 1 >= collection->m_size)
        {
            *position = collection->m_size;
            return false;
        }
        ++*position;
        *current = detail::BoxElement(Element(collection, *position));
        return true;
    }
    static IEnumerator* New(C* collection)
    {
        static const CollectionEnumeratorOps s_ops{&Version, &Next};
        return NewCollectionEnumerator(collection, &s_ops);
    }
};

template <class T> struct List : Object
{
    Array<T>* m_items;                              // "_items"
    int32_t m_size;                                 // "_size"
    int32_t m_version;                              // "_version"
    Object* m_syncRoot;                             // "_syncRoot"
    static inline Array<T>* s_emptyArray = nullptr; // "_emptyArray"

    static constexpr int32_t kDefaultCapacity = 4;

    void Ctor() { m_items = EmptyArray(); }
    void Ctor(int32_t capacity)
    {
        if (capacity < 0)
            RaiseArgumentOutOfRangeException("capacity", "Non-negative number required.");
        m_items = capacity == 0 ? EmptyArray() : NewArray<T>(capacity);
    }

    int32_t get_Count() { return m_size; }
    int32_t get_Capacity() { return m_items ? m_items->Length() : 0; }
    void set_Capacity(int32_t capacity)
    {
        if (capacity < m_size)
            RaiseArgumentOutOfRangeException("value", "capacity was less than the current size.");
        if (capacity == get_Capacity())
            return;
        Array<T>* items = capacity > 0 ? NewArray<T>(capacity) : EmptyArray();
        if (m_size > 0)
            std::memcpy(static_cast<void*>(items->Data()), m_items->Data(),
                        sizeof(T) * static_cast<size_t>(m_size));
        m_items = items;
    }
    T get_Item(int32_t index) { return At(index); }
    void set_Item(int32_t index, T value)
    {
        At(index) = value;
        ++m_version;
    }
    T& operator[](int32_t index) { return At(index); }

    void Add(T item)
    {
        if (m_size == get_Capacity())
            EnsureCapacity(m_size + 1);
        m_items->Data()[m_size++] = item;
        ++m_version;
    }
    void Insert(int32_t index, T item)
    {
        if (static_cast<uint32_t>(index) > static_cast<uint32_t>(m_size))
            RaiseArgumentOutOfRangeException("index", "Index must be within the bounds of the List.");
        if (m_size == get_Capacity())
            EnsureCapacity(m_size + 1);
        T* d = m_items->Data();
        if (index < m_size)
            std::memmove(static_cast<void*>(d + index + 1), d + index,
                         sizeof(T) * static_cast<size_t>(m_size - index));
        d[index] = item;
        ++m_size;
        ++m_version;
    }
    void RemoveAt(int32_t index)
    {
        if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(m_size))
            RaiseArgumentOutOfRangeException("index",
                                             "Index was out of range. Must be non-negative and less than "
                                             "the size of the collection.");
        --m_size;
        T* d = m_items->Data();
        if (index < m_size)
            std::memmove(static_cast<void*>(d + index), d + index + 1,
                         sizeof(T) * static_cast<size_t>(m_size - index));
        std::memset(static_cast<void*>(d + m_size), 0, sizeof(T));
        ++m_version;
    }
    bool Remove(T item)
    {
        const int32_t i = IndexOf(item);
        if (i < 0)
            return false;
        RemoveAt(i);
        return true;
    }
    void Clear()
    {
        if (m_size > 0)
            std::memset(static_cast<void*>(m_items->Data()), 0, sizeof(T) * static_cast<size_t>(m_size));
        m_size = 0;
        ++m_version;
    }
    int32_t IndexOf(T item)
    {
        for (int32_t i = 0; i < m_size; ++i)
            if (detail::ElementEquals<T>(m_items->Data()[i], item))
                return i;
        return -1;
    }
    bool Contains(T item) { return IndexOf(item) >= 0; }
    Array<T>* ToArray()
    {
        Array<T>* a = NewArray<T>(m_size);
        if (m_size > 0)
            std::memcpy(static_cast<void*>(a->Data()), m_items->Data(),
                        sizeof(T) * static_cast<size_t>(m_size));
        return a;
    }

    // C++ iteration over the live elements.
    T* begin() { return m_items ? m_items->Data() : nullptr; }
    T* end() { return m_items ? m_items->Data() + m_size : nullptr; }

    static Array<T>* EmptyArray()
    {
        if (!s_emptyArray)
            s_emptyArray = NewArray<T>(0);
        return s_emptyArray;
    }

    static Class* RtInstantiate()
    {
        using L = List<T>;
        ClassBuilder<L> b(GenericInstanceTag{}, detail::ListDefinition());
        b.template genericArguments<T>()
            .constant("_defaultCapacity", kDefaultCapacity, FieldAttr::Private)
            .field("_items", &L::m_items, FieldAttr::Private)
            .field("_size", &L::m_size, FieldAttr::Private)
            .field("_version", &L::m_version, FieldAttr::Private)
            .field("_syncRoot", &L::m_syncRoot, FieldAttr::Private)
            .staticField("_emptyArray", &L::s_emptyArray, FieldAttr::Private | FieldAttr::InitOnly)
            .template constructor<static_cast<void (L::*)()>(&L::Ctor)>()
            .template constructor<static_cast<void (L::*)(int32_t)>(&L::Ctor)>()
            .template TORVO_RT_METHOD(L, get_Count)
            .template TORVO_RT_METHOD(L, get_Capacity)
            .template TORVO_RT_METHOD(L, set_Capacity)
            .template TORVO_RT_METHOD(L, get_Item)
            .template TORVO_RT_METHOD(L, set_Item)
            .template TORVO_RT_METHOD(L, Add)
            .template TORVO_RT_METHOD(L, Insert)
            .template TORVO_RT_METHOD(L, RemoveAt)
            .template TORVO_RT_METHOD(L, Remove)
            .template TORVO_RT_METHOD(L, Clear)
            .template TORVO_RT_METHOD(L, IndexOf)
            .template TORVO_RT_METHOD(L, Contains)
            .template TORVO_RT_METHOD(L, ToArray)
            .template TORVO_RT_METHOD(L, GetEnumerator,
                                                MethodAttr::Public | MethodAttr::Virtual | MethodAttr::Final)
            .template implements<IEnumerable>();
        return b.Commit();
    }

    // A managed enumerator over the items in order.
    IEnumerator* GetEnumerator() { return IndexedEnumeration<List, &EnumeratedElement>::New(this); }

private:
    static T& EnumeratedElement(List* l, int32_t position) { return l->m_items->Data()[position]; }
    T& At(int32_t index)
    {
        if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(m_size))
            RaiseArgumentOutOfRangeException("index",
                                             "Index was out of range. Must be non-negative and less than the "
                                             "size of the collection.");
        return m_items->Data()[index];
    }
    void EnsureCapacity(int32_t min)
    {
        int32_t capacity = get_Capacity() == 0 ? kDefaultCapacity : get_Capacity() * 2;
        if (capacity < min)
            capacity = min;
        set_Capacity(capacity);
    }
};

template <class T> List<T>* NewList()
{
    List<T>* list = New<List<T>>();
    list->Ctor();
    return list;
}

// The instances that script code names most are compiled once, in the runtime (src/Corlib.cpp), not in
// every translation unit that uses them: each is some hundred functions, registration included.
extern template struct List<String*>;
extern template struct List<Object*>;
extern template struct List<int32_t>;
extern template struct List<float>;
extern template struct List<bool>;

} // namespace rt
