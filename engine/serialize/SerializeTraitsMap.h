/*
 * Lets a std::map be a transferred field by passing the whole container to the transfer kind's
 * TransferSTLStyleMap, which handles the elements.
 */
#pragma once
// std::map fields: a node of type "map" holding the array of "pair" elements.
#include <map>

#include "engine/serialize/SerializeTraits.h"

template <class K, class V, class C, class A> struct SerializeTraits<std::map<K, V, C, A>>
{
    typedef std::map<K, V, C, A> value_type;
    static const char* GetTypeString() { return "map"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr()
    {
        // One side is enough: a map with int keys still answers true when its values might hold a
        // reference.
        return SerializeTraits<K>::MightContainPPtr() || SerializeTraits<V>::MightContainPPtr();
    }
    static constexpr bool AllowTypeMismatch() { return false; }
    template <class TransferFunction> static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data);
    }
};
