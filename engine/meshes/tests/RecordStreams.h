#pragma once
// The plain stream form of one engine record, written and read back, for the renderer record tests.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/objects/Object.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"

namespace record_streams
{
inline dynamic_array<uint8_t> WriteRecord(Object& object)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(0);
    writer.GetCachedWriter().BeginWriting(&cache);
    object.TransferStreamWrite(writer);
    EXPECT_TRUE(writer.GetCachedWriter().EndWriting());
    return bytes;
}

// Answers the bytes the read took.
inline size_t ReadRecord(Object& object, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader(0, kMemDefault);
    reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
    object.TransferStreamRead(reader);
    return reader.GetCachedReader().EndReading();
}
} // namespace record_streams
