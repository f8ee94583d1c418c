/*
 * Hands the floats of each math type one by one to a transfer object, each with its own name, so a
 * single Transfer template describes the layout for whatever transfer object is passed in. The
 * constants beside it tell generic code that these types are not basic, hold no PPtr and do not
 * allow a type mismatch. The order of the calls inside Transfer is part of the layout.
 */
#pragma once
// The transfer of the core math value types that are stored as plain structures of floats.
#include "engine/core/math/SphericalHarmonicsL2.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/math/Vector4.h"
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
        // Fields reach the transfer object in this order. For one that works by position, swapping
        // the two calls would exchange x and y in data written earlier.
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
    }
};

template <> struct SerializeTraits<Vector3f>
{
    typedef Vector3f value_type;
    static const char* GetTypeString() { return "Vector3f"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template <class TransferFunction> static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
    }
};

template <> struct SerializeTraits<Vector4f>
{
    typedef Vector4f value_type;
    static const char* GetTypeString() { return "Vector4f"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template <class TransferFunction> static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        transfer.Transfer(data.w, "w");
    }
};

// Order-2 harmonics: "sh[ 0]" .. "sh[26]" (a space pads the one-digit indices).
template <> struct SerializeTraits<SphericalHarmonicsL2>
{
    typedef SphericalHarmonicsL2 value_type;
    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template <class TransferFunction> static void Transfer(value_type& data, TransferFunction& transfer)
    {
        // String literals in a static table: the name pointers stay valid after Transfer returns,
        // and the table is not rebuilt on each call.
        static const char* const kNames[27] = {
            "sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]", "sh[ 7]", "sh[ 8]",
            "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]", "sh[16]", "sh[17]",
            "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
        // One index picks both the value and its name, so kFloatCount must not exceed the 27
        // names: i = 9 passes data.sh[9] as "sh[ 9]", and i = 10 passes data.sh[10] as "sh[10]".
        for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
            transfer.Transfer(data.sh[i], kNames[i]);
    }
};
