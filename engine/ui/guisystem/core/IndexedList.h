// guisystem.IndexedList<T>: a list with a side map from element to position, so that membership tests
// and removals cost one lookup. Removal moves the last element into the freed slot, so the order is
// not kept; inserting at a position and enumerating are refused, users walk the list by index.
#pragma once

#include <algorithm>

#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Collections.h"

namespace guisystem
{
// Keeps elements in a list and, beside it, a dictionary from element to index. Lookups ask the
// dictionary, reads by index ask the list, and the methods that add, move or drop an element write
// to both. Remove finds the index and hands over to RemoveAt, while AddUnique tests for the
// element and hands over to Add. RtInstantiate describes the class for one element type to the
// runtime, under the shared generic definition.
rt::Class* IndexedListDefinition();

// For an element at items[i], positions holds i. An index is good only until the next removal or
// sort, since both move elements.
template <class T> struct IndexedList : rt::Object
{
    rt::List<T>* items;
    rt::Dictionary<T, int32_t>* positions;

    // Both containers are created here, so no other method can run before it.
    void Ctor()
    {
        items = rt::NewObject<rt::List<T>>();
        positions = rt::NewObject<rt::Dictionary<T, int32_t>>();
    }

    int32_t get_Count() { return items->get_Count(); }
    bool get_IsReadOnly() { return false; }
    T get_Item(int32_t index) { return items->get_Item(index); }
    void set_Item(int32_t index, T value)
    {
        T old = items->get_Item(index);
        // The old key goes before the new one is written; in the other order, storing an element
        // over itself would leave it in the list without a position.
        positions->Remove(old);
        items->set_Item(index, value);
        positions->set_Item(value, index);
    }

    // A duplicate raises the dictionary's duplicate-key error.
    void Add(T item)
    {
        // The dictionary comes first, so a duplicate raises before the list has grown. The count
        // before the append is the index the element gets.
        positions->Add(item, items->get_Count());
        items->Add(item);
    }
    bool AddUnique(T item)
    {
        if (positions->ContainsKey(item))
            return false;
        Add(item);
        return true;
    }
    bool Remove(T item)
    {
        int32_t position = -1;
        if (!positions->TryGetValue(item, &position))
            return false;
        RemoveAt(position);
        return true;
    }
    // With A, B, C, D, removing index 1 moves D there, records D at 1 and drops index 3, leaving
    // A, D, C. A forward walk that removes at i has to look at i again, as it now holds the former
    // last element.
    void RemoveAt(int32_t index)
    {
        T item = items->get_Item(index);
        positions->Remove(item);
        const int32_t last = items->get_Count() - 1;
        // When the last element itself is removed, this block would put its key back into the
        // dictionary.
        if (index != last)
        {
            T moved = items->get_Item(last);
            items->set_Item(index, moved);
            positions->set_Item(moved, index);
        }
        items->RemoveAt(last);
    }
    bool Contains(T item) { return positions->ContainsKey(item); }
    int32_t IndexOf(T item)
    {
        int32_t position = -1;
        // The answer of the lookup decides, not the value left in position, so a missing element
        // gives -1.
        return positions->TryGetValue(item, &position) ? position : -1;
    }
    void Clear()
    {
        items->Clear();
        positions->Clear();
    }
    void CopyTo(rt::Array<T>* array, int32_t start)
    {
        for (int32_t i = 0; i < items->get_Count(); ++i)
            (*rt::NullCheck(array))[start + i] = items->get_Item(i);
    }
    void Insert(int32_t, T)
    {
        rt::RaiseManagedException("System", "NotSupportedException",
                                  "An indexed list keeps no order in which a position means anything.");
    }
    rt::IEnumerator* GetEnumerator()
    {
        rt::RaiseManagedException("System", "NotImplementedException", "Walk an indexed list by index.");
    }
    // Sorts by the comparison (negative: a before b; not stable) and maps every element anew.
    template <class Compare> void Sort(Compare compare)
    {
        T* first = items->begin();
        // The comparison must be a consistent strict order and must leave the list alone, because
        // the sort works on its raw range.
        std::sort(first, items->end(), [&](T a, T b) { return compare(a, b) < 0; });
        for (int32_t i = 0; i < items->get_Count(); ++i)
            positions->set_Item(items->get_Item(i), i);
    }

    static rt::Class* RtInstantiate()
    {
        using L = IndexedList;
        rt::ClassBuilder<L> b(rt::GenericInstanceTag{}, IndexedListDefinition());
        b.template genericArguments<T>()
            .TORVO_RT_FIELD(L, items, rt::FieldAttr::Private)
            .TORVO_RT_FIELD(L, positions, rt::FieldAttr::Private)
            .template constructor<&L::Ctor>()
            .template TORVO_RT_METHOD(L, get_Count)
            .template TORVO_RT_METHOD(L, get_IsReadOnly)
            .template TORVO_RT_METHOD(L, get_Item)
            .template TORVO_RT_METHOD(L, set_Item)
            .template TORVO_RT_METHOD(L, Add)
            .template TORVO_RT_METHOD(L, AddUnique)
            .template TORVO_RT_METHOD(L, Remove)
            .template TORVO_RT_METHOD(L, RemoveAt)
            .template TORVO_RT_METHOD(L, Contains)
            .template TORVO_RT_METHOD(L, IndexOf)
            .template TORVO_RT_METHOD(L, Clear)
            .template TORVO_RT_METHOD(L, CopyTo)
            .template TORVO_RT_METHOD(L, Insert)
            .template TORVO_RT_METHOD(L, GetEnumerator);
        return b.Commit();
    }
};

void RegisterIndexedListDefinition(rt::Image* image);
} // namespace guisystem
