#pragma once
// The reader of a fuzz input of engine records, picked by its first byte: 0 streamed, 1 byte-swapped
// streamed, 2 by the record's type tree, 3 by the type tree with swapped bytes. `read` is called with the
// reader; `userData` is the reader's user data (an allocator for blob records).
#include <cstdint>
#include <type_traits>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/objects/Object.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/TransferFlags.h"
#include "engine/serialize/TypeTree.h"

namespace fuzz
{
template <class Read>
void ReadByMode(uint8_t mode, const dynamic_array<uint8_t>& bytes, const TypeTree& tree, void* userData,
                Read read)
{
    MemoryCacheReader cache(bytes);
    switch (mode & 3)
    {
    case 0:
    {
        StreamedBinaryReader reader(0, kMemDefault);
        reader.SetUserData(userData);
        reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
        read(reader);
        reader.GetCachedReader().EndReading();
        break;
    }
    case 1:
    {
        StreamedBinaryReaderSwapped reader(TransferSwapBytes, kMemDefault);
        reader.SetUserData(userData);
        reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
        read(reader);
        reader.GetCachedReader().EndReading();
        break;
    }
    default:
    {
        SafeBinaryReader reader((mode & 3) == 3 ? TransferSwapBytes : kNoTransferInstructionFlags,
                                kMemDefault, tree.Root(), 0, static_cast<int32_t>(bytes.size()), &cache);
        reader.SetUserData(userData);
        read(reader);
        reader.EndReading();
        break;
    }
    }
}

// Reads an engine object with the reader ReadByMode picked.
template <class Reader> void ReadObject(Object& object, Reader& reader)
{
    if constexpr (std::is_same_v<Reader, SafeBinaryReader>)
        object.TransferSafeRead(reader);
    else if constexpr (std::is_same_v<Reader, StreamedBinaryReaderSwapped>)
        object.TransferStreamReadSwapped(reader);
    else
        object.TransferStreamRead(reader);
}
} // namespace fuzz
