/*
 * Turns settings objects into bytes and back for the tests. WriteStruct and WriteObject produce
 * the bytes, TypeTreeOf records the layout that SafeRead needs to interpret them, and ReadAt picks
 * single values out by offset.
 */
#pragma once
// Byte helpers shared by the settings tests.
#include <cstdint>
#include <cstring>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"

namespace settings_test
{
template <class T> dynamic_array<uint8_t> WriteStruct(T& value)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // The callback takes an untyped pointer, so the lambda casts it back to T before calling
    // Transfer.
    WriteSerializedBytes(
        bytes, 0, [](StreamedBinaryWriter& w, void* v) { static_cast<T*>(v)->Transfer(w); }, &value);
    return bytes;
}

template <class ObjectT> dynamic_array<uint8_t> WriteObject(ObjectT& object)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    SerializeObjectToBytes(object, bytes, 0);
    return bytes;
}

template <class ObjectT> void TypeTreeOf(ObjectT& object, TypeTree& tree)
{
    TypeTreeWriter writer(tree);
    object.TransferTypeTree(writer);
}

// A type-tree-matching read of bytes the tree describes.
template <class ObjectT>
void SafeRead(ObjectT& object, const TypeTree& tree, const dynamic_array<uint8_t>& bytes)
{
    // Declared before the reader, which keeps its address: the cache must outlive it.
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, (int32_t)bytes.size(), &cache);
    object.TransferSafeRead(reader);
    reader.EndReading();
}

template <class T> T ReadAt(const dynamic_array<uint8_t>& bytes, size_t offset)
{
    // Copying avoids an unaligned read. The offset is unchecked, so offset + sizeof(T) must stay
    // within the bytes.
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}
} // namespace settings_test
