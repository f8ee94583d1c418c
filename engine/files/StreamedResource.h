#pragma once
// StreamedResource: the serialized description of a byte range in a resource file (source path,
// offset, size), as audio clips use it to stream their data. The transfer function is a template for
// every transfer kind; users include the transfer kinds they instantiate it with.
#include <cstdint>

#include "engine/core/utilities/EngineString.h"

struct StreamedResource
{
    EngineString m_Source;
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;

    static const char* GetTypeString() { return "StreamedResource"; }
    // Holds no object reference: reference remapping visits nothing.
    static constexpr bool MightContainPPtr() { return false; }

    // The path (32-bit length and bytes, aligned to 4), then offset and size as 8-byte values.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Source, "m_Source");
        transfer.Transfer(m_Offset, "m_Offset");
        transfer.Transfer(m_Size, "m_Size");
    }

    friend bool operator==(const StreamedResource& a, const StreamedResource& b)
    {
        return a.m_Offset == b.m_Offset && a.m_Size == b.m_Size && a.m_Source == b.m_Source;
    }
    friend bool operator!=(const StreamedResource& a, const StreamedResource& b) { return !(a == b); }
};
