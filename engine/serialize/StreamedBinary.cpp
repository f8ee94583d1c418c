/*
 * Checks element counts against the bytes left before a reader sizes anything by them, and writes
 * the typeless blocks and streaming records of the binary writer in the order its reader takes
 * them back.
 */
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"

bool CheckStoredCount(CachedReader& reader, int64_t count, size_t elementBytes)
{
    if (reader.IsOutOfBounds())
        return count == 0;
    const size_t position = reader.GetPosition();
    const size_t unreachable = ~size_t(0) - position; // an access no range can hold
    if (count < 0)
    {
        reader.CheckPosition(position, unreachable);
        return false;
    }
    if (elementBytes == 0)
        return true;
    const size_t remaining = reader.GetRemaining();
    // Dividing the bytes left keeps the test free of an overflowing product: with 30 bytes left
    // and 4-byte elements, 30 / 4 = 7, so a count of 10 fails and CheckPosition gets 40 bytes.
    if ((size_t)count > remaining / elementBytes)
    {
        const bool overflows = (size_t)count > unreachable / elementBytes;
        reader.CheckPosition(position, overflows ? unreachable : (size_t)count * elementBytes);
        return false;
    }
    return true;
}

void StreamedBinaryWriter::TransferTypelessData(uint32_t byteSize, void* data)
{
    if (byteSize != 0 && data != nullptr)
        m_Cache.Write(data, byteSize);
    m_Cache.Align();
}

void StreamedBinaryWriter::TransferStreamingInfo(const char*, StreamingInfo& info)
{
    m_Cache.Write(info.offset);
    m_Cache.Write(info.size);
    SerializeTraits<EngineString>::Transfer(info.path, *this);
    m_Cache.Align();
}
