/*
 * Turns runs of data into archive blocks and adds the tables and header around them. The calls go
 * Initialize, then BeginBlock and AddData for each run, AddNode for the entries, and Finalize,
 * which also ends the last block. A chunked run yields one block per chunk, while a streamed run
 * passes through one compressor stream and is recorded when it ends. With the tables at the start,
 * the data first goes to a temporary file, because the size of the tables is known only after the
 * last block; otherwise it is written directly behind a reserved header.
 */
#include "engine/files/archive/ArchiveStorageWriter.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/files/FileOperations.h"
#include "engine/files/MemoryFile.h"
#include "engine/files/archive/Compression.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace
{
void Error(const std::string& message)
{
    TORVO_ERROR(message.c_str());
}

// A short write counts as failure, because the recorded sizes assume that all bytes arrived.
bool WriteAll(FileAccessor& file, const void* data, uint64_t size)
{
    uint64_t count = 0;
    return file.Write(size, data, &count) && count == size;
}
} // namespace

ArchiveStorageWriter::ArchiveStorageWriter()
    : m_DataWritten(0), m_Checksum(0), m_Level(5), m_ChunkSize(0), m_Compressor(nullptr),
      m_StreamState(nullptr), m_PendingView(nullptr), m_PendingViewSize(0), m_PendingCounted(0),
      m_CurrentUncompressed(0), m_CurrentCompressed(0), m_BlockOpen(false)
{
}

// The stream is ended before the compressor it belongs to is destroyed. An archive that was not
// finalized is merely closed: no tables or header are written here.
ArchiveStorageWriter::~ArchiveStorageWriter()
{
    if (m_Compressor != nullptr)
    {
        if (m_StreamState != nullptr)
            m_Compressor->EndStream(m_StreamState);
        DestroyCompressor(m_Compressor, kMemFile);
    }
    m_File.Close();
}

// The state begins at 0xFFFFFFFF, which the NOT turns into the 0 that crc32 starts from. Finalize
// inverts the state once more, which gives the usual CRC-32 value.
void ArchiveStorageWriter::AddToChecksum(const uint8_t* bytes, uint64_t count)
{
    while (count > 0)
    {
        // uInt is usually narrower than count, so long runs are split: 2.5 GiB goes in as 1, 1 and
        // 0.5 GiB, each step continuing from the last.
        const uInt step = (uInt)std::min<uint64_t>(count, 1u << 30);
        // The running state is kept before its final NOT, as zlib's crc32 keeps it after.
        m_Checksum = ~(uint32_t)crc32(~m_Checksum, bytes, step);
        bytes += step;
        count -= step;
    }
}

// Drops pending bytes in both forms, the own copy and the view into the caller's memory. A view
// must not be used after the AddData call that set it.
void ArchiveStorageWriter::ClearPending()
{
    m_Pending.clear();
    m_PendingView = nullptr;
    m_PendingViewSize = 0;
    m_PendingCounted = 0;
}

bool ArchiveStorageWriter::Initialize(const char* path, bool atStart, bool web)
{
    if (web)
        m_Header.flags |= kArchiveWebSignature;
    else
        m_Header.flags &= ~(uint32_t)kArchiveWebSignature;
    m_Path = path;
    m_NodeNames.clear();
    m_BlockTable = ArchiveBlockTable();
    m_Nodes.clear();
    m_DataWritten = 0;
    if (atStart)
        m_Header.flags &= ~(uint32_t)kArchiveBlockTableAtEnd;
    else
        m_Header.flags |= kArchiveBlockTableAtEnd;
    // With the tables at the end no checksum is built, and Finalize hands out this 0.
    m_Checksum = atStart ? 0xFFFFFFFFu : 0;
    const std::string target = atStart ? m_Path + ".tmp" : m_Path;
    if (!m_File.OpenPath(target.c_str(), kFileOpenWrite))
    {
        Error(Format("Unable to open archive file for writing: '%s'", target.c_str()));
        return false;
    }
    if (!atStart)
    {
        // Makes room for the header, whose sizes are known only in Finalize, and places the data
        // behind it.
        if (!m_File.Truncate(m_Header.GetHeaderSize()) || !m_File.Seek(0, kFileOriginEnd))
        {
            Error(Format("Unable to reserve header in the archive file: '%s'", m_Path.c_str()));
            return false;
        }
    }
    return true;
}

// Ends a block that is still open, then readies the compressor and, for a stream, its state. Type
// 0 with no compressor stores the bytes as they are. A compressor is reused while the type stays
// the same.
bool ArchiveStorageWriter::BeginBlock(bool streamed, uint32_t type, uint32_t level, uint64_t chunkSize)
{
    if (m_BlockOpen && !EndBlock(true))
        return false;
    // For a stream of the same type, BeginStream is called on the existing state right here; if
    // that fails, the state is dropped and begun afresh below. For another type, the state has to
    // be ended before its compressor is destroyed.
    if (m_Compressor != nullptr && (m_Compressor->GetCompressionType() != type ||
                                    (streamed && !m_Compressor->BeginStream(&m_StreamState, level))))
    {
        if (m_StreamState != nullptr)
        {
            m_Compressor->EndStream(m_StreamState);
            m_StreamState = nullptr;
        }
        if (m_Compressor->GetCompressionType() != type)
        {
            DestroyCompressor(m_Compressor, kMemFile);
            m_Compressor = nullptr;
        }
    }
    m_ChunkSize = chunkSize;
    m_Level = level;
    if (type != 0 && m_Compressor == nullptr)
    {
        m_Compressor = CreateCompressor(type, kMemFile);
        if (m_Compressor == nullptr)
            return false;
    }
    if (streamed && m_Compressor != nullptr && m_StreamState == nullptr &&
        !m_Compressor->BeginStream(&m_StreamState, level))
        return false;
    // A chunk size of 0 would never fill a chunk.
    if (!streamed && m_ChunkSize == 0)
        return false;
    // For chunks this record only lends its flags to each block written; for a stream it becomes
    // the block itself.
    m_CurrentBlock = ArchiveBlock();
    m_CurrentBlock.flags = (uint16_t)((type & kBlockCompressionMask) | (streamed ? kBlockStreamed : 0));
    m_CurrentUncompressed = 0;
    m_CurrentCompressed = 0;
    m_BlockOpen = true;
    return true;
}

// For a stream, all bytes are consumed before the return. Otherwise they are cut into chunks: with
// a chunk size of 131072 and nothing pending, 300000 bytes write two chunks and leave 37856
// waiting for more data or EndBlock.
bool ArchiveStorageWriter::AddData(const void* bytes, uint64_t n)
{
    if (!m_BlockOpen)
    {
        Error(
            Format("BeginBlock must be called before adding any data to the archive '%s'!", m_Path.c_str()));
        return false;
    }
    const uint8_t* data = (const uint8_t*)bytes;
    if (m_CurrentBlock.IsStreamed())
    {
        if (PendingSize() != 0)
        {
            Error("Compression buffer must not be used for the streamed block!");
            return false;
        }
        m_PendingView = data;
        m_PendingViewSize = n;
        const bool ok = CompressStream(false);
        ClearPending();
        return ok;
    }
    while (n > 0)
    {
        const uint64_t step = std::min<uint64_t>(n, m_ChunkSize - PendingSize());
        // A full chunk with nothing waiting before it is used where it lies in the caller's
        // memory, without a copy. WriteChunk clears the view before the next step.
        if (PendingSize() == 0 && step == m_ChunkSize)
        {
            m_PendingView = data;
            m_PendingViewSize = step;
        }
        else
            m_Pending.insert(m_Pending.end(), data, data + step);
        data += step;
        n -= step;
        if (PendingSize() == m_ChunkSize && !WriteChunk())
            return false;
    }
    return true;
}

bool ArchiveStorageWriter::WriteChunk()
{
    const uint64_t n = PendingSize();
    // EndBlock also comes here when the data ended exactly on a chunk boundary, so nothing pending
    // is a success and adds no block.
    if (n == 0)
        return true;
    const uint8_t* pending = PendingData();
    // The checksum covers the bytes before compression, so it does not depend on how they are
    // packed.
    if (AtStart())
        AddToChecksum(pending, n);
    const uint8_t* out = pending;
    uint64_t outSize = n;
    uint16_t type = 0;
    if (m_Compressor != nullptr)
    {
        m_Output.resize(n);
        uint64_t capacity = n;
        // The output gets room for n bytes and must come out smaller. Otherwise the chunk is
        // stored raw with type 0, which lets the reader fetch it without a decompressor; this is
        // decided for each chunk.
        if (m_Compressor->Compress(pending, n, m_Output.data(), &capacity, m_Level) && capacity < n)
        {
            out = m_Output.data();
            outSize = capacity;
            type = (uint16_t)(m_CurrentBlock.flags & kBlockCompressionMask);
        }
    }
    if (!WriteAll(m_File, out, outSize))
    {
        Error(Format("Failed to write compressed chunk to the archive '%s'!", m_Path.c_str()));
        return false;
    }
    // This has to follow the write, as out may point into the pending bytes.
    ClearPending();
    m_DataWritten += outSize;
    ArchiveBlock block;
    block.uncompressedSize = (uint32_t)n;
    block.compressedSize = (uint32_t)outSize;
    block.flags = (uint16_t)((m_CurrentBlock.flags & ~kBlockCompressionMask) | type);
    m_BlockTable.blocks.push_back(block);
    return true;
}

// Passes the pending bytes to the stream; with final it also drains the stream and records the
// block. The compressor may hold output back until a later call, so both size totals are carried
// from call to call.
bool ArchiveStorageWriter::CompressStream(bool final)
{
    const uint64_t b = PendingSize();
    if (b == 0 && !final)
        return true;
    const uint8_t* pending = PendingData();
    uint64_t consumed = 0;
    uint64_t written = 0;
    for (;;)
    {
        const uint64_t remaining = b - consumed;
        // The loop may pass over the same input several times; m_PendingCounted makes each byte
        // enter the checksum once.
        if (AtStart() && m_PendingCounted < b)
        {
            AddToChecksum(pending + m_PendingCounted, b - m_PendingCounted);
            m_PendingCounted = b;
        }
        const uint8_t* out;
        uint64_t produced, taken;
        if (m_Compressor != nullptr)
        {
            m_Output.resize(0x20000);
            produced = m_Output.size();
            taken = remaining;
            // The last argument asks the compressor to finish. remaining is 0 here only when final
            // is set, because otherwise the loop ends as soon as the input is consumed.
            if (!m_Compressor->CompressStream(m_StreamState, remaining > 0 ? pending + consumed : nullptr,
                                              &taken, m_Output.data(), &produced, remaining == 0))
            {
                Error(Format("Failed to compress stream when creating archive '%s'!", m_Path.c_str()));
                return false;
            }
            out = m_Output.data();
        }
        else
        {
            out = pending + consumed;
            produced = remaining;
            taken = remaining;
        }
        if (produced > 0 && !WriteAll(m_File, out, produced))
        {
            Error(Format("Failed to write compressed stream to the archive '%s'!", m_Path.c_str()));
            return false;
        }
        consumed += taken;
        written += produced;
        if (consumed < b)
            continue;
        // Finishing may need several rounds of up to 128 KiB of output, so it goes on until a
        // round neither takes nor gives anything.
        if (final && m_Compressor != nullptr && (produced != 0 || taken != 0))
            continue;
        break;
    }
    ClearPending();
    m_DataWritten += written;
    m_CurrentUncompressed += b;
    m_CurrentCompressed += written;
    // A stream that received no data leaves no entry in the table.
    if (final && m_CurrentUncompressed != 0)
    {
        ArchiveBlock block = m_CurrentBlock;
        block.uncompressedSize = (uint32_t)m_CurrentUncompressed;
        block.compressedSize = (uint32_t)m_CurrentCompressed;
        m_BlockTable.blocks.push_back(block);
        m_CurrentUncompressed = 0;
        m_CurrentCompressed = 0;
    }
    return true;
}

bool ArchiveStorageWriter::EndBlock(bool final)
{
    if (!m_BlockOpen)
    {
        Error(
            Format("BeginBlock must be called before adding any data to the archive '%s'!", m_Path.c_str()));
        return false;
    }
    // Full chunks were already written by AddData, so only a shorter rest can be waiting.
    if (!m_CurrentBlock.IsStreamed())
        return WriteChunk();
    // A block's sizes are 32-bit: a stream that would pass that ends one block there and goes on in the next.
    const uint64_t limit = 0xFFFFFFFFull;
    while (m_CurrentUncompressed + PendingSize() > limit)
    {
        const uint64_t take = limit - m_CurrentUncompressed;
        std::vector<uint8_t> rest(PendingData() + take, PendingData() + PendingSize());
        const uint8_t* data = PendingData();
        std::vector<uint8_t> head(data, data + take);
        ClearPending();
        m_Pending = std::move(head);
        if (!CompressStream(true))
            return false;
        if (m_Compressor != nullptr && !m_Compressor->BeginStream(&m_StreamState, m_Level))
            return false;
        m_Pending = std::move(rest);
    }
    return CompressStream(final);
}

bool ArchiveStorageWriter::AddNode(const char* path, uint32_t flags, uint64_t offset, uint64_t size)
{
    // The map catches a repeated path without a search; the value is the index the node gets in
    // m_Nodes.
    auto inserted = m_NodeNames.emplace(path, m_Nodes.size());
    if (!inserted.second)
    {
        Error(Format("Node '%s' already exists in the archive", path));
        return false;
    }
    for (const ArchiveNode& node : m_Nodes)
    {
        // Ranges are half open, so neighbours may touch: with a node over 0 to 99, one at offset
        // 100 passes, while one at 99 is refused.
        if (node.offset < offset + size && offset < node.offset + node.size)
        {
            Error(
                Format("Node '%s' overlaps with existing node '%s' in the archive", path, node.path.c_str()));
            return false;
        }
    }
    ArchiveNode node;
    node.offset = offset;
    node.size = size;
    node.flags = flags;
    node.path = path;
    m_Nodes.push_back(std::move(node));
    return true;
}

// The tables are built in memory first, because both their full and their packed size must be
// known for the header. Finalize writes the header after this has set its fields.
bool ArchiveStorageWriter::WriteTables()
{
    const uint64_t a = GetBlockTableSize(m_BlockTable) + GetDirectorySize(m_Nodes);
    std::vector<uint8_t> table(a);
    {
        FileSystemEntry memory = CreateMemoryEntry(kMemTempAlloc, kFileOpenWrite, table.data(), a, false);
        FileAccessor stream;
        const bool ok = stream.Open(memory, kFileOpenWrite) && WriteBlockTable(stream, m_BlockTable) &&
                        WriteDirectory(stream, m_Nodes);
        stream.Close();
        if (!ok)
            return false;
    }
    const uint8_t* chosen = table.data();
    uint64_t chosenSize = a;
    bool compressed = false;
    std::vector<uint8_t> packed;
    if (ICompressor* hc = CreateCompressor(kCompressionLz4HC, kMemTempAlloc))
    {
        packed.resize(a);
        uint64_t size = a;
        // The packed form is used only if it is smaller; otherwise the plain tables are written.
        if (hc->Compress(table.data(), a, packed.data(), &size, 5) && size < a)
        {
            chosen = packed.data();
            chosenSize = size;
            compressed = true;
        }
        DestroyCompressor(hc, kMemTempAlloc);
    }
    if (!WriteAll(m_File, chosen, chosenSize))
        return false;
    // The compression bits are set only when the packed form was written, since the reader unpacks
    // the tables whenever they are not 0.
    m_Header.flags = (m_Header.flags & ~0x7Fu) | kArchiveBlockTableHasDirectory | (compressed ? 3u : 0u);
    m_Header.compressedBlockTableSize = (uint32_t)chosenSize;
    m_Header.uncompressedBlockTableSize = (uint32_t)a;
    // For example, 300 bytes of packed tables, a header of 60 and 10000 bytes of block data give
    // 10360.
    m_Header.archiveSize = chosenSize + m_Header.GetHeaderSize() + m_DataWritten;
    return true;
}

bool ArchiveStorageWriter::Finalize(uint32_t* checksum)
{
    // This fails if BeginBlock was never called, so even an archive without data needs a block
    // begun.
    if (!EndBlock(true))
    {
        Error(Format("Unable to process final block of to archive file: '%s'", m_Path.c_str()));
        return false;
    }
    const uint64_t h = m_Header.GetHeaderSize();
    const std::string tmp = m_Path + ".tmp";
    if (AtStart())
    {
        // The temporary file is closed before it is read back below, and m_File then moves on to
        // the final path.
        if (!m_File.Close())
        {
            Error(Format("Failed to close temporary archive file: '%s'", tmp.c_str()));
            return false;
        }
        if (!m_File.OpenPath(m_Path.c_str(), kFileOpenWrite))
        {
            Error(Format("Unable to open final archive file for writing: %s", m_Path.c_str()));
            return false;
        }
        if (!m_File.Truncate(h) || !m_File.Seek(0, kFileOriginEnd))
        {
            Error(Format("Unable to reserve header in the archive file: '%s'", m_Path.c_str()));
            return false;
        }
        m_Checksum = ~m_Checksum;
    }
    if (!WriteTables())
    {
        Error(Format("Unable to write directory to archive file: '%s'", m_Path.c_str()));
        return false;
    }
    if (AtStart())
    {
        FileAccessor source;
        if (!source.OpenPath(tmp.c_str(), kFileOpenRead))
        {
            Error(Format("Unable to open temporary archive file for reading: '%s'", tmp.c_str()));
            return false;
        }
        std::vector<uint8_t> piece(0x8000);
        uint64_t copied = 0;
        for (;;)
        {
            uint64_t got = 0;
            // The end of the file and a read error both leave the loop; the comparison of copied
            // with m_DataWritten tells them apart.
            if (!source.Read(piece.size(), piece.data(), &got) || got == 0)
                break;
            if (!WriteAll(m_File, piece.data(), got))
                break;
            copied += got;
        }
        source.Close();
        if (copied != m_DataWritten)
        {
            Error(Format("Copying data failed when creating archive file: '%s'", m_Path.c_str()));
            return false;
        }
        // Deleted only after the full copy has been confirmed; on the earlier failures the
        // temporary file stays.
        DeletePath(tmp.c_str(), true);
    }
    // The header goes in last, into the space reserved for it, because WriteTables has only now
    // set its sizes and flags.
    if (!m_File.Seek(0, kFileOriginBegin))
    {
        Error(Format("Unable to seek archive file: '%s'", m_Path.c_str()));
        return false;
    }
    if (!m_Header.Write(m_File))
    {
        Error(Format("Unable to write header to archive file: '%s'", m_Path.c_str()));
        return false;
    }
    // Compares the real file size with the sum of the parts, which shows up a header that outgrew
    // its space or a part that was not fully written.
    const uint64_t expected = m_DataWritten + h + m_Header.compressedBlockTableSize;
    const uint64_t actual = m_File.Size();
    if (actual != expected)
    {
        Error(Format("Mismatching archive size: '%s'. Expected %llu, got %llu", m_Path.c_str(),
                     (unsigned long long)expected, (unsigned long long)actual));
        return false;
    }
    if (!m_File.Close())
    {
        Error(Format("Failed to close archive file: '%s'", m_Path.c_str()));
        return false;
    }
    if (checksum != nullptr)
        *checksum = m_Checksum;
    return true;
}
