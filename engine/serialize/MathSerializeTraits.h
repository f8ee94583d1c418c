#pragma once
// The transfer of the core math value types that are stored as plain structures of floats.
#include "engine/core/math/Vector2.h"
#include "engine/serialize/SerializeTraits.h"

template <> struct SerializeTraits<Vector2f>
{
    typedef Vector2f value_type;
    static const char* GetTypeString() { return "Vector2f"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template <class TransferFunction> static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
    }
};
