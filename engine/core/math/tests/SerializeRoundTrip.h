#pragma once
// Round trips of values through the stream writer, the stream readers, the
// type-tree writer and the type-tree-matching reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"

namespace roundtrip
{
template <class T> std::vector<uint8_t> Write(T& value)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer;
    writer.GetCachedWriter().BeginWriting(&cache);
    value.Transfer(writer);
    EXPECT_TRUE(writer.GetCachedWriter().EndWriting());
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Reads a value with a stream reader kind; answers the end position.
template <class Reader, class T> size_t Read(const std::vector<uint8_t>& data, T& value)
{
    dynamic_array<uint8_t> bytes;
    bytes.assign(data.data(), data.data() + data.size());
    MemoryCacheReader cache(bytes);
    Reader reader(0, kMemDefault);
    reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
    value.Transfer(reader);
    return reader.GetCachedReader().EndReading();
}

// Reads bytes described by a stored tree into a value of possibly other layout.
template <class T>
size_t SafeRead(const std::vector<uint8_t>& data, const TypeTree& tree, T& value, const char* className)
{
    dynamic_array<uint8_t> bytes;
    bytes.assign(data.data(), data.data() + data.size());
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, (int32_t)bytes.size(), &cache);
    TransferRootSafeRead(value, className, reader);
    return reader.EndReading();
}

// The child of node with the name, or a null iterator.
inline TypeTreeIterator Child(const TypeTreeIterator& node, const char* name)
{
    for (TypeTreeIterator it = node.FirstChild(); !it.IsNull(); it = it.Next())
    {
        if (std::string(it.Name()) == name)
            return it;
    }
    return TypeTreeIterator();
}
} // namespace roundtrip
