#pragma once
// The stored form of the lighting data's 128-bit hashes ("Hash128": sixteen byte nodes), shared by the
// light-probe asset and the lightmap settings' realtime-lighting mapping.
#include "engine/camera/EnlightenSceneMapping.h"
#include "engine/serialize/SerializeTraits.h"

template <> struct SerializeTraits<SceneHash128>
{
    typedef SceneHash128 value_type;
    static const char* GetTypeString() { return "Hash128"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template <class TransferFunction> static void Transfer(value_type& data, TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"bytes[0]",  "bytes[1]",  "bytes[2]",  "bytes[3]",
                                               "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
                                               "bytes[8]",  "bytes[9]",  "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(data.bytes[i], kNames[i]);
    }
};
