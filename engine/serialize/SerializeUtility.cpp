/*
 * Runs caller-supplied transfer callbacks against byte arrays in memory and against type trees.
 * Writing and reading each place a memory cache under a streamed transfer object, run the callback
 * once, close the stream and judge the result by positions.
 */
#include "engine/serialize/SerializeUtility.h"

#include "engine/core/utilities/Logging.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTreeWriter.h"

bool WriteSerializedBytes(dynamic_array<uint8_t>& bytes, TransferInstructionFlags flags,
                          StreamWriteFunction write, void* userData)
{
    bytes.destroy();
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(flags);
    CachedWriter& stream = writer.GetCachedWriter();
    stream.BeginWriting(&cache);
    write(writer, userData);
    // Taken before EndWriting closes the stream, then compared with the array's final size, so a
    // lost or surplus tail shows up as an error.
    const size_t position = stream.GetPosition();
    const bool finished = stream.EndWriting();
    if (!finished || position != bytes.size())
    {
        ReportLogEntry("Error while writing serialized data.", __LINE__, kLogModeError);
        return false;
    }
    return true;
}

bool ReadSerializedBytes(const dynamic_array<uint8_t>& bytes, TransferInstructionFlags flags,
                         MemoryLabel label, StreamReadFunction read, void* userData)
{
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader(flags, label);
    CachedReader& stream = reader.GetCachedReader();
    stream.BeginReading(&cache, 0, bytes.size());
    read(reader, userData);
    const size_t position = stream.EndReading();
    // Stopping early is accepted: with 16 bytes, ending at 12 succeeds and ending at 20 fails. On
    // failure the callback has already run, so its target may be partly changed.
    if (position > bytes.size() || stream.IsOutOfBounds())
    {
        ReportLogEntry("Error while reading serialized data.", __LINE__, kLogModeError);
        return false;
    }
    return true;
}

bool AreTypeTreesEqual(TypeTreeFunction first, void* firstData, TypeTreeFunction second, void* secondData,
                       TransferInstructionFlags flags)
{
    TypeTree a(kMemTempAlloc);
    TypeTree b(kMemTempAlloc);
    {
        // The inner scopes destroy each writer before the trees are compared.
        TypeTreeWriter writer(a, flags);
        first(writer, firstData);
    }
    {
        TypeTreeWriter writer(b, flags);
        second(writer, secondData);
    }
    return IsTypeTreeEqual(a, b);
}

void ReportSerializedTypesMismatch()
{
    ReportLogEntry("Source and Destination Types do not match", __LINE__, kLogModeError);
}
