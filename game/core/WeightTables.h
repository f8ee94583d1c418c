// Pair records and weighted tables: a mutable two-field record, a comparer of (enum, int) records
// that puts the entries of value 1 first, and the cumulative weight table built from a decoded
// configuration map (keys and an indexer) with its pick by a random roll.
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/runtime/List.h"
#include "platform/runtime/lib/Collections.h"
#include "platform/runtime/lib/Format.h"

namespace game
{
rt::Class* PairValueDefinition();
// A configuration value as an int (a number, or numeric text); anything else raises InvalidCast.
int32_t ConfigToInt32(rt::Object* value);
// The enum value of `klass` whose name is exactly `text` (as its underlying int); FormatException
// (the conversion error) when there is none.
int64_t ParseEnumExact(rt::Class* klass, rt::String* text);
} // namespace game

template <class T1, class T2> struct PairValue : rt::Object
{
    T1 m_first;
    T2 m_second;

    void Ctor() {}
    void Ctor(T1 first, T2 second)
    {
        m_first = first;
        m_second = second;
    }
    T1 get_First() { return m_first; }
    void set_First(T1 value) { m_first = value; }
    T2 get_Second() { return m_second; }
    void set_Second(T2 value) { m_second = value; }

    static rt::Class* RtInstantiate()
    {
        using P = PairValue;
        rt::ClassBuilder<P> b(rt::GenericInstanceTag{}, game::PairValueDefinition());
        b.template genericArguments<T1, T2>()
            .TORVO_RT_FIELD(P, m_first, rt::FieldAttr::Private)
            .TORVO_RT_FIELD(P, m_second, rt::FieldAttr::Private)
            .template constructor<static_cast<void (P::*)()>(&P::Ctor)>()
            .template constructor<static_cast<void (P::*)(T1, T2)>(&P::Ctor)>()
            .template TORVO_RT_METHOD(P, get_First)
            .template TORVO_RT_METHOD(P, set_First)
            .template TORVO_RT_METHOD(P, get_Second)
            .template TORVO_RT_METHOD(P, set_Second);
        return b.Commit();
    }
};

// Entries whose First is 1 sort before all others, larger Second first; the others compare equal.
struct PairValueComparer : rt::Object
{
    template <class E, class S> static int32_t Compare(PairValue<E, S>* x, PairValue<E, S>* y)
    {
        const bool xFirst = static_cast<int32_t>(x->m_first) == 1;
        const bool yFirst = static_cast<int32_t>(y->m_first) == 1;
        if (xFirst && !yFirst)
            return -1;
        if (yFirst && !xFirst)
            return 1;
        if (xFirst && yFirst)
            return static_cast<int32_t>(y->m_second) - static_cast<int32_t>(x->m_second);
        return 0;
    }
};

// One entry per key of weight 1 or more, in the map's key order, with the running total of weights. The
// total is summed wide: one past the int32 range raises OverflowException rather than wrapping.
template <class TKey, class TValue> rt::List<PairValue<TKey, TValue>*>* BuildWeightTable(rt::Hashtable* map)
{
    auto* table = rt::NewObject<rt::List<PairValue<TKey, TValue>*>>();
    rt::ArrayList* keys = rt::NullCheck(map)->get_Keys();
    int64_t total = 0;
    for (int32_t i = 0; i < keys->get_Count(); ++i)
    {
        rt::Object* key = keys->get_Item(i);
        const int32_t weight = game::ConfigToInt32(map->get_Item(key));
        if (weight < 1)
            continue;
        rt::String* text = rt::ObjectToString(key);
        TKey parsed;
        if constexpr (std::is_enum_v<TKey>)
            parsed = static_cast<TKey>(game::ParseEnumExact(rt::ClassOf<TKey>(), text));
        else
            parsed = static_cast<TKey>(rt::Convert::ToInt32(text));
        total += weight;
        if (total > INT32_MAX)
            rt::RaiseOverflowException("The weights add up to more than an Int32.");
        table->Add(rt::NewObject<PairValue<TKey, TValue>>(parsed, static_cast<TValue>(total)));
    }
    return table;
}

// The first entry whose cumulative weight is above the roll; 0 when none is.
template <class TKey, class TValue>
int32_t PickWeightedIndex(rt::List<PairValue<TKey, TValue>*>* table, int32_t roll)
{
    for (int32_t i = 0; i < rt::NullCheck(table)->get_Count(); ++i)
        if (roll < static_cast<int32_t>(table->get_Item(i)->m_second))
            return i;
    return 0;
}

namespace game
{
void RegisterWeightTableClasses(rt::Image* image);
}
