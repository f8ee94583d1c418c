/*
 * Copies the input into an array, lays a memory cache over it and lets the object read itself
 * through one of three reader types. The type tree matters only to modes 2 and 3; the streamed
 * readers ignore it.
 */
#pragma once
// Reads an engine record from fuzz bytes with the reader a mode picks (bits 0-1): streamed, byte-swapped
// streamed, or by a record's type tree, plain or byte-swapped.
#include <cstddef>
#include <cstdint>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/TransferFlags.h"
#include "engine/serialize/TypeTree.h"

namespace fuzz
{
template <class T>
void ReadRecord(T& object, const TypeTree& tree, uint8_t mode, const uint8_t* data, size_t size)
{
    // Declared before the cache and the reader, so it is destroyed after them.
    dynamic_array<uint8_t> bytes;
    bytes.assign(data, data + size);
    MemoryCacheReader cache(bytes);
    // Higher bits are ignored: mode 6 reads as 2, because 6 & 3 = 2.
    switch (mode & 3)
    {
    case 0:
    {
        StreamedBinaryReader reader(0, kMemDefault);
        reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
        object.TransferStreamRead(reader);
        reader.GetCachedReader().EndReading();
        break;
    }
    case 1:
    {
        StreamedBinaryReaderSwapped reader(TransferSwapBytes, kMemDefault);
        reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
        object.TransferStreamReadSwapped(reader);
        reader.GetCachedReader().EndReading();
        break;
    }
    default:
    {
        // The size goes in as a signed 32-bit number, so callers must keep inputs below 2 GiB.
        SafeBinaryReader reader((mode & 3) == 3 ? TransferSwapBytes : kNoTransferInstructionFlags,
                                kMemDefault, tree.Root(), 0, static_cast<int32_t>(bytes.size()), &cache);
        object.TransferSafeRead(reader);
        reader.EndReading();
        break;
    }
    }
}
} // namespace fuzz
