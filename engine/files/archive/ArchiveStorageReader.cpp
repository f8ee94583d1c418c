/*
 * Serves byte ranges of an archive's uncompressed data from its stored blocks. Open reads the
 * header and tables and builds running sums of the block sizes; Read finds the first block by
 * those sums and walks on through ReadFromBlock. Uncompressed blocks go straight to StoredRead, a
 * whole block that is neither streamed nor cached is unpacked into the caller's buffer, and other
 * reads use a cache entry that is found or acquired, copied from and released. When locks nest,
 * the file lock comes before the cache lock and the cache lock before the decompressor lock.
 */
#include "engine/files/archive/ArchiveStorageReader.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/files/MemoryFile.h"
#include "engine/files/archive/Compression.h"
#include "engine/core/memory/LabeledNew.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace
{
// Marks a cache entry that holds no block, so that a lookup by index passes over it.
constexpr uint32_t kNoBlock = 0xFFFFFFFFu;
// 128 KiB, both for the output a streamed block unpacks at a time and for the stored bytes it
// reads at a time.
constexpr uint64_t kWindowSize = 0x20000;
constexpr uint32_t kMaxBlockTableSize = 0x10000000;
// LZMA has no dependable expansion bound, so a block decompressed in one piece is refused above this size
// (the bound of the tables); streamed blocks are decompressed in windows and need no bound.
constexpr uint32_t kMaxLzmaBlockSize = 0x10000000;

// FindCachedBlock polls with this while another thread fills a block, so a waiting reader may go
// on some 10 ms after the fill has ended.
void SleepOneTick()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
} // namespace

// Byte buffers of the reader grow without being zero-filled: every byte a read can see is written first
// (read from the file or decompressed), so filling them per block would only cost time.
struct ArchiveStorageReader::InputBuffer : dynamic_array<uint8_t>
{
    InputBuffer() : dynamic_array<uint8_t>(kMemFile) {}
};

// One slot of the cache. For a block unpacked in one piece, data holds all of it and several
// readers may copy from it at once under their pins. For a streamed block, data holds one window
// that only moves forward, so a reader keeps busy taken for as long as it uses the entry. Once an
// entry is in the cache, block and pins change only under m_CacheMutex.
struct ArchiveStorageReader::CachedBlock
{
    uint32_t block = kNoBlock;
    // Position within the unpacked block of the first byte in data.
    uint64_t windowOffset = UINT64_MAX;
    InputBuffer data;
    // Readers holding the entry, waiting ones included; a pinned entry is not chosen for another
    // block.
    std::atomic<int32_t> pins{0};
    // 1 while one thread fills the entry or, for a streamed block, uses it. AcquireCachedBlock
    // also takes it while choosing a slot.
    std::atomic<int32_t> busy{0};
    // Taken from m_NextStamp at each use; among free entries the lowest stamp is reused first.
    uint32_t stamp = 0;
    // State of the stream being unpacked. It must be destroyed through the decompressor of
    // streamType, so the type is kept beside it.
    void* streamState = nullptr;
    uint32_t streamType = 0;
    InputBuffer input;
    // Bytes of input the decompressor has taken; input is refilled only when this reaches its
    // size.
    uint64_t inputConsumed = 0;
    // Stored bytes of the block fetched so far, which is also where the next chunk is read.
    uint64_t storedRead = 0;

    // Takes busy if it is free and never waits. expected is set anew for each attempt because a
    // failed exchange overwrites it with the current value.
    bool TryTakeBusy()
    {
        int32_t expected = 0;
        return busy.compare_exchange_strong(expected, 1);
    }
};

ArchiveStorageReader::ArchiveStorageReader()
    : m_FileOpenCount(0), m_DirectoryReady(false), m_SkipSizeField(false), m_DataStart(0),
      m_LargestStoredBlock(0), m_KnownFileSize(0), m_NextStamp(0), m_Decompressors{},
      m_HasDirectoryBuffer(false), m_RefCount(1), m_BlockFills(0)
{
}

ArchiveStorageReader::~ArchiveStorageReader()
{
    // The cached streams go first, since their states are destroyed through m_Decompressors. The
    // other way round, GetDecompressor would create a new decompressor and hand it the state of an
    // old one.
    DestroyCachedBlocks();
    for (IDecompressor*& d : m_Decompressors)
    {
        DestroyDecompressor(d, kMemFile);
        d = nullptr;
    }
    if (m_FileOpenCount > 0)
        m_File.Close();
}

void ArchiveStorageReader::Release()
{
    // fetch_sub gives the count before the decrement, so exactly one caller sees 1, even when
    // several release at once. The constructor starts the count at 1 for the creator.
    if (m_RefCount.fetch_sub(1) == 1)
        LabeledDelete(this, kMemFile);
}

int ArchiveStorageReader::Open(const char* path, uint64_t archiveOffset)
{
    FileSystemEntry entry(path);
    return Open(entry, archiveOffset);
}

int ArchiveStorageReader::Open(const FileSystemEntry& entry, uint64_t archiveOffset)
{
    m_Entry = entry;
    if (!OpenFile())
        return -1;
    const int result = ReadHeader(archiveOffset);
    // The file is closed again on either kind of failure, but only an invalid archive is logged; a
    // truncated one is returned without a message.
    if (result != 0)
    {
        if (result < 0)
            TORVO_ERROR(Format("Unable to read header from archive file: %s", m_Entry.Path()).c_str());
        CloseFile();
        return result;
    }
    const size_t count = m_BlockTable.blocks.size();
    // The sums have one entry more than there are blocks: entry i is where block i starts and
    // entry i + 1 where it ends. Uncompressed sizes 100 and 50 with stored sizes 40 and 50 give
    // {0, 100, 150} and {0, 40, 90}. They are built after ReadHeader, which may shorten the first
    // block's stored size.
    m_UncompressedStarts.assign(count + 1, 0);
    m_StoredStarts.assign(count + 1, 0);
    // Streamed blocks are read in chunks of at most one window, so only blocks read in one piece
    // can raise this.
    m_LargestStoredBlock = kWindowSize;
    for (size_t i = 0; i < count; ++i)
    {
        const ArchiveBlock& block = m_BlockTable.blocks[i];
        m_UncompressedStarts[i + 1] = m_UncompressedStarts[i] + block.uncompressedSize;
        m_StoredStarts[i + 1] = m_StoredStarts[i] + block.compressedSize;
        if (!block.IsStreamed() && block.compressedSize > m_LargestStoredBlock)
            m_LargestStoredBlock = block.compressedSize;
    }
    return 0;
}

// Opens nest: the first opens the file and later ones only count, each to be paired with a
// CloseFile.
bool ArchiveStorageReader::OpenFile()
{
    std::lock_guard<std::mutex> lock(m_FileMutex);
    if (m_FileOpenCount++ == 0)
    {
        // A size remembered from an earlier open may not fit the file as it is now.
        m_KnownFileSize = 0;
        if (!m_File.Open(m_Entry, kFileOpenRead))
        {
            TORVO_ERROR(Format("Unable to open archive file: %s", m_Entry.Path()).c_str());
            return false;
        }
    }
    return true;
}

void ArchiveStorageReader::CloseFile()
{
    std::lock_guard<std::mutex> lock(m_FileMutex);
    if (m_FileOpenCount <= 0)
        return;
    if (m_FileOpenCount-- == 1)
    {
        m_File.Close();
        // The cache is emptied with the file lock held. Code that holds the cache lock must
        // therefore not ask for the file lock, or the two could block each other.
        DestroyCachedBlocks();
    }
}

// Works alike on the archive file and on an unpacked copy of the tables in memory. The block table
// comes first because the directory follows it in the stream and its read is given the block
// count.
int ArchiveStorageReader::ReadTables(FileAccessor& stream)
{
    int result = ReadBlockTable(stream, m_Header, m_BlockTable);
    if (result == 0 && (m_Header.flags & kArchiveBlockTableHasDirectory) != 0)
        result = ReadDirectory(stream, m_Header, m_Nodes, m_BlockTable.blocks.size());
    m_DirectoryReady = result == 0;
    return result;
}

// The signature picks one of three paths. Two signatures fill blocks and nodes together, the web
// one gives blocks only and leaves the nodes to ParseDirectoryFromData, and any other is read as a
// header that points to its tables. The paths meet again where the data start is worked out.
int ArchiveStorageReader::ReadHeader(uint64_t a)
{
    // Seek takes a signed position, so a larger offset is refused before the cast could make it
    // negative.
    if (a > INT64_MAX || !m_File.Seek((int64_t)a, kFileOriginBegin))
        return 1;
    int result = m_Header.ReadSignature(m_File);
    if (result != 0)
        return result < 0 ? -1 : 1;
    const std::string& signature = m_Header.signature;
    if (signature == kArchiveSignatureArchive || signature == kArchiveSignatureRaw)
    {
        result = ReadLegacyUncompressedArchive(m_File, m_Header, m_BlockTable, m_Nodes);
        m_DirectoryReady = result == 0;
    }
    else if (signature == kArchiveSignatureWeb)
    {
        result = m_Header.ReadLegacy(m_File, m_BlockTable);
        m_DirectoryReady = false;
    }
    else
    {
        result = m_Header.Read(m_File);
        if (result != 0)
            return result;
        const uint64_t tableOffset = m_Header.GetBlockTableOffset();
        if (tableOffset == UINT64_MAX || a + tableOffset > INT64_MAX ||
            !m_File.Seek((int64_t)(a + tableOffset), kFileOriginBegin))
            return 1;
        const uint32_t type = m_Header.flags & kArchiveCompressionMask;
        if (type != 0)
        {
            // The stored table must lie inside the file, and its unpacked size must be plausible, before
            // either is allocated.
            if (a + tableOffset + m_Header.compressedBlockTableSize > m_File.Size())
                return 1;
            if (m_Header.uncompressedBlockTableSize > kMaxBlockTableSize)
                return -1;
            // This decompressor serves the tables alone and is destroyed below; it does not enter
            // m_Decompressors.
            IDecompressor* decompressor = CreateDecompressor(type, kMemTempAlloc);
            if (decompressor == nullptr)
                return -1;
            std::vector<uint8_t> stored(m_Header.compressedBlockTableSize);
            uint64_t count = 0;
            if (!m_File.Read(stored.size(), stored.data(), &count) || count != stored.size())
                result = 1;
            else
            {
                // At least one byte is requested, so that an empty table also gets a buffer.
                uint8_t* table =
                    (uint8_t*)LabeledAllocate(std::max<uint64_t>(m_Header.uncompressedBlockTableSize, 1), 16,
                                              kMemTempAlloc, 0, "", __LINE__);
                uint64_t inSize = stored.size();
                uint64_t outSize = m_Header.uncompressedBlockTableSize;
                if (!decompressor->Decompress(stored.data(), &inSize, table, &outSize) ||
                    outSize != m_Header.uncompressedBlockTableSize)
                    result = 1;
                else
                {
                    FileSystemEntry memory =
                        CreateMemoryEntry(kMemTempAlloc, kFileOpenRead, table, outSize, false);
                    FileAccessor tableStream;
                    if (tableStream.Open(memory, kFileOpenRead))
                        result = ReadTables(tableStream);
                    else
                        result = 1;
                    // The stream reads from table, so it is closed before that buffer is freed.
                    tableStream.Close();
                }
                LabeledFree(table, kMemTempAlloc);
            }
            DestroyDecompressor(decompressor, kMemTempAlloc);
        }
        else
            result = ReadTables(m_File);
    }
    if (result != 0)
        return result;
    m_DataStart = a + m_Header.GetDataOffset();
    if (m_DataStart > INT64_MAX || !m_File.Seek((int64_t)m_DataStart, kFileOriginBegin))
        return 1;
    // An 8-byte field follows the first 5 stored bytes here and is kept out of what the
    // decompressor gets. The size drops it now and StoredRead jumps over it later: a stored size
    // of 1000 becomes 992, and stored byte 5 is found at m_DataStart + 13.
    if (signature == kArchiveSignatureWeb && !m_BlockTable.blocks.empty() &&
        m_BlockTable.blocks[0].compressedSize > 8)
    {
        m_SkipSizeField = true;
        m_BlockTable.blocks[0].compressedSize -= 8;
    }
    return 0;
}

// Streamed blocks without compression do not count: their bytes can be read at any position
// without unpacking what comes before.
bool ArchiveStorageReader::HasStreamedCompressedBlocks() const
{
    for (const ArchiveBlock& block : m_BlockTable.blocks)
        if (block.GetCompressionType() != 0 && block.IsStreamed())
            return true;
    return false;
}

size_t ArchiveStorageReader::GetCachedBlockCount()
{
    std::lock_guard<std::mutex> lock(m_CacheMutex);
    return m_CachedBlocks.size();
}

// Returns false for an offset outside the data or a failed block, with *bytesRead left at 0 even
// if earlier blocks were copied. A read that runs past the end succeeds with a smaller count, so
// callers must check it.
bool ArchiveStorageReader::Read(uint64_t o, uint64_t n, void* destination, uint64_t* bytesRead)
{
    if (bytesRead != nullptr)
        *bytesRead = 0;
    const size_t blockCount = m_BlockTable.blocks.size();
    if (m_UncompressedStarts.empty() || blockCount == 0)
        return false;
    // k is the first start above o, so block k - 1 holds o. With starts {0, 100, 150}, o = 99
    // gives k = 1 and block 0. o = 120 gives k = 2, which is the block count, and the branch below
    // settles on block 1. o = 150 gives k = 3 and is refused as past the end.
    const size_t k = std::upper_bound(m_UncompressedStarts.begin(), m_UncompressedStarts.end(), o) -
                     m_UncompressedStarts.begin();
    size_t block;
    if (k < blockCount)
        block = k - 1;
    else
    {
        block = blockCount - 1;
        if (o < m_UncompressedStarts[block] || o >= m_UncompressedStarts[block + 1])
            return false;
    }
    uint8_t* out = (uint8_t*)destination;
    uint64_t total = 0; // 64 bits: a node may pass 4 GiB
    // Only the first block is entered in its middle. With the same starts, 30 bytes at offset 90
    // take 10 from block 0 and 20 from the start of block 1.
    for (bool first = true; total < n && block < blockCount; ++block, first = false)
    {
        const uint64_t inBlock = first ? o - m_UncompressedStarts[block] : 0;
        const uint64_t rest = m_BlockTable.blocks[block].uncompressedSize - inBlock;
        const uint64_t length = std::min(n - total, rest);
        uint64_t copied = 0;
        if (!ReadFromBlock((uint32_t)block, inBlock, length, out + total, &copied))
            return false;
        if (copied == 0)
            break;
        total += copied;
    }
    // While the nodes are missing, each successful read passes its bytes on, so the directory is
    // found as a by-product of ordinary reading.
    if (total > 0 && !m_DirectoryReady)
        ParseDirectoryFromData(out, total, o);
    if (bytesRead != nullptr)
        *bytesRead = total;
    return true;
}

// Reads by position from the data start with the 8-byte field hidden. A read across it has two
// parts: p = 3 and n = 10 take bytes 3 and 4 where they lie, then 8 more from m_DataStart + 13.
// True does not promise n bytes, so callers compare *count with what they asked for.
bool ArchiveStorageReader::StoredRead(uint64_t p, uint64_t n, void* destination, uint64_t* count)
{
    std::lock_guard<std::mutex> lock(m_FileMutex);
    uint8_t* out = (uint8_t*)destination;
    uint64_t total = 0;
    if (m_SkipSizeField && p <= 4)
    {
        const uint64_t head = std::min<uint64_t>(n, 5 - p);
        uint64_t got = 0;
        if (!m_File.ReadAt(m_DataStart + p, head, out, &got))
        {
            *count = 0;
            return false;
        }
        total = got;
        // After a short head nothing more is read, as the rest would leave a gap in the output.
        if (got < head || head == n)
        {
            *count = total;
            return true;
        }
        p = 5;
        n -= head;
        out += head;
    }
    const uint64_t shift = (m_SkipSizeField && p >= 5) ? 8 : 0;
    uint64_t got = 0;
    const bool ok = m_File.ReadAt(m_DataStart + p + shift, n, out, &got);
    *count = total + got;
    return ok;
}

bool ArchiveStorageReader::StoredBytesPresent(uint64_t storedEnd)
{
    std::lock_guard<std::mutex> lock(m_FileMutex);
    // The shift of StoredRead, applied to an end: end 5 needs none, but end 6 covers byte 5, which
    // lies at 13, so the file must reach 14.
    const uint64_t end = m_DataStart + storedEnd + (m_SkipSizeField && storedEnd > 5 ? 8 : 0);
    // A file that still grows (being downloaded) is asked again; bytes once present stay present, so
    // the size is not asked again for every block below it.
    if (end <= m_KnownFileSize)
        return true;
    m_KnownFileSize = m_File.Size();
    return end <= m_KnownFileSize;
}

// Decompressors are made on first use and then shared between threads; the lock covers making
// them, not using them. Types above 4 share the last slot, which keeps the index inside the array.
// A null result is not remembered, so the next call tries again.
IDecompressor* ArchiveStorageReader::GetDecompressor(uint32_t type)
{
    if (type > 4)
        type = 4;
    std::lock_guard<std::mutex> lock(m_DecompressorMutex);
    if (m_Decompressors[type] == nullptr)
        m_Decompressors[type] = CreateDecompressor(type, kMemFile);
    return m_Decompressors[type];
}

// True with fewer than size bytes means the block could not give more yet; false means failure.
// FindCachedBlock and AcquireCachedBlock return the entry pinned, and it is released once, after
// the copy.
bool ArchiveStorageReader::ReadFromBlock(uint32_t b, uint64_t offset, uint64_t size, uint8_t* destination,
                                         uint64_t* copied)
{
    *copied = 0;
    const ArchiveBlock& block = m_BlockTable.blocks[b];
    if (block.GetCompressionType() == 0)
    {
        // Stored bytes map one to one; the block's stored size bounds what it may give.
        if (offset >= block.compressedSize)
            return true;
        const uint64_t length = std::min<uint64_t>(size, block.compressedSize - offset);
        return StoredRead(m_StoredStarts[b] + offset, length, destination, copied);
    }
    int fillResult = 0;
    CachedBlock* entry = FindCachedBlock(b, offset);
    // Unpacking into the destination saves a copy and leaves the cache entries to partial reads.
    if (entry == nullptr && offset == 0 && size >= block.uncompressedSize && !block.IsStreamed())
        return ReadWholeBlockDirect(b, destination, copied);
    if (entry == nullptr)
        entry = AcquireCachedBlock(b, &fillResult);
    if (entry == nullptr)
        return fillResult >= 0;
    uint64_t position = offset;
    uint64_t done = 0;
    // A streamed block can only be unpacked forward. For offset 300000 in a newly acquired entry,
    // the windows at 0 and 131072 are unpacked and passed over, and the copy starts in the one at
    // 262144.
    while (done < size)
    {
        const uint64_t windowEnd = entry->windowOffset + entry->data.size();
        if (position >= entry->windowOffset && position < windowEnd)
        {
            const uint64_t length = std::min(size - done, windowEnd - position);
            std::memcpy(destination + done, entry->data.data() + (position - entry->windowOffset), length);
            done += length;
            position += length;
            continue;
        }
        if (!block.IsStreamed())
            break;
        fillResult = DecompressNextWindow(entry);
        if (fillResult != 0)
            break;
    }
    ReleaseCachedBlock(entry);
    *copied = done;
    return fillResult >= 0;
}

// Returns a pinned entry that can serve position q, or null. Several entries may hold the same
// streamed block at different windows, so the search goes on past those in use or standing
// elsewhere.
ArchiveStorageReader::CachedBlock* ArchiveStorageReader::FindCachedBlock(uint32_t b, uint64_t q)
{
    const bool streamed = m_BlockTable.blocks[b].IsStreamed();
    std::unique_lock<std::mutex> lock(m_CacheMutex);
    for (size_t i = 0; i < m_CachedBlocks.size(); ++i)
    {
        CachedBlock* entry = m_CachedBlocks[i];
        if (entry->block != b)
            continue;
        if (!streamed)
        {
            // The pin must come before the unlock: without it the entry could be given to another
            // block during the wait.
            entry->pins.fetch_add(1);
            lock.unlock();
            while (entry->busy.load() != 0)
                SleepOneTick();
            lock.lock();
            // A failed fill sets the entry to kNoBlock while waiting readers still hold pins. The
            // caller then has to fetch the block itself.
            if (entry->block != b)
            {
                entry->pins.fetch_sub(1);
                return nullptr;
            }
            entry->stamp = m_NextStamp++;
            return entry;
        }
        if (!entry->TryTakeBusy())
            continue;
        // The end of the window matches too, because the next window starts there. With bytes 0 to
        // 131071 held, q = 131072 goes on from here, while q = 131073 has the block unpacked again
        // from its start.
        if (q >= entry->windowOffset && q <= entry->windowOffset + entry->data.size())
        {
            entry->pins.fetch_add(1);
            entry->stamp = m_NextStamp++;
            return entry;
        }
        entry->busy.store(0);
    }
    return nullptr;
}

// Reuses the free entry that was unused for longest and adds one only when none is free, so the
// cache grows with the number of entries in use at the same moment. A streamed entry is returned
// with busy still taken. Null comes with the reason in *fillResult.
ArchiveStorageReader::CachedBlock* ArchiveStorageReader::AcquireCachedBlock(uint32_t b, int* fillResult)
{
    CachedBlock* entry = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_CacheMutex);
        for (CachedBlock* candidate : m_CachedBlocks)
        {
            if (candidate->pins.load() != 0 || !candidate->TryTakeBusy())
                continue;
            if (entry == nullptr || candidate->stamp < entry->stamp)
            {
                // An older candidate was found, so the former choice gets its busy flag back; at
                // most one flag is held when the loop ends.
                if (entry != nullptr)
                    entry->busy.store(0);
                entry = candidate;
            }
            else
                candidate->busy.store(0);
        }
        if (entry == nullptr)
        {
            entry = LabeledNew<CachedBlock>(kMemFile);
            entry->stamp = m_NextStamp++;
            entry->busy.store(1);
            m_CachedBlocks.push_back(entry);
        }
        // The block is named before the lock is dropped, so other readers of a block unpacked in
        // one piece find this entry and wait instead of unpacking it again.
        AssignCachedBlock(entry, b);
        entry->pins.store(1);
    }
    const bool streamed = m_BlockTable.blocks[b].IsStreamed();
    // The fill runs without the cache lock: it may take long, and it needs the file lock, which
    // CloseFile holds while asking for the cache lock.
    const int result = streamed ? DecompressNextWindow(entry) : DecompressBlock(entry);
    m_BlockFills.fetch_add(1);
    *fillResult = result;
    if (result == 0 && !streamed)
    {
        // Readers waiting in FindCachedBlock go on once busy is 0, so it is cleared only when the
        // data are complete.
        entry->busy.store(0);
        return entry;
    }
    // A stream cut short keeps its entry: what was unpacked can be served, and a later call
    // resumes when more stored bytes are there.
    if (streamed && (result == 0 || result == 1))
        return entry;
    std::lock_guard<std::mutex> lock(m_CacheMutex);
    AssignCachedBlock(entry, kNoBlock);
    // Decremented, not set to 0, because waiting readers may hold pins of their own.
    entry->pins.fetch_sub(1);
    entry->busy.store(0);
    return nullptr;
}

// A streamed entry gives up busy here, while for others the fill has already cleared it. The block
// is still the one acquired, since the pin kept the entry from being reused.
void ArchiveStorageReader::ReleaseCachedBlock(CachedBlock* entry)
{
    std::lock_guard<std::mutex> lock(m_CacheMutex);
    if (entry->block != kNoBlock && m_BlockTable.blocks[entry->block].IsStreamed())
        entry->busy.store(0);
    entry->pins.fetch_sub(1);
}

// The caller holds m_CacheMutex. A windowOffset of 0 together with empty data makes the first
// DecompressNextWindow begin at the start of the block.
void ArchiveStorageReader::AssignCachedBlock(CachedBlock* entry, uint32_t b)
{
    const ArchiveBlock* next = b == kNoBlock ? nullptr : &m_BlockTable.blocks[b];
    const bool nextStreamed = next != nullptr && next->IsStreamed() && next->GetCompressionType() != 0;
    // The state is kept only for another streamed block of the same type. Otherwise it goes back
    // to its own decompressor before streamType is overwritten.
    if (entry->streamState != nullptr && (!nextStreamed || next->GetCompressionType() != entry->streamType))
    {
        if (IDecompressor* old = GetDecompressor(entry->streamType))
            old->DestroyStream(entry->streamState);
        entry->streamState = nullptr;
    }
    entry->block = b;
    entry->windowOffset = 0;
    entry->data.clear();
    if (nextStreamed)
    {
        entry->streamType = next->GetCompressionType();
        if (IDecompressor* d = GetDecompressor(entry->streamType))
            d->CreateStream(&entry->streamState);
    }
    entry->input.clear();
    entry->inputConsumed = 0;
    entry->storedRead = 0;
    entry->stamp = m_NextStamp++;
}

// As an example of the limit, 100 stored bytes may claim at most 100 * 255 + 64 = 25564 unpacked
// ones. The product is taken in 64 bits because in 32 it would wrap from about 16.8 million stored
// bytes on.
int ArchiveStorageReader::CheckWholeBlock(uint32_t b, IDecompressor** decompressor)
{
    const ArchiveBlock& block = m_BlockTable.blocks[b];
    *decompressor = GetDecompressor(block.GetCompressionType());
    if (*decompressor == nullptr)
        return -1;
    // The stored bytes must be in the file before anything is sized from the block's record.
    if (!StoredBytesPresent(m_StoredStarts[b] + block.compressedSize))
        return 1;
    // LZ4 cannot expand a block by more than 255 times; larger claims are refused before allocating.
    if (block.GetCompressionType() != kCompressionLzma &&
        (uint64_t)block.uncompressedSize > (uint64_t)block.compressedSize * 255 + 64)
        return -1;
    if (block.GetCompressionType() == kCompressionLzma && block.uncompressedSize > kMaxLzmaBlockSize)
        return -1;
    return 0;
}

int ArchiveStorageReader::DecompressBlockTo(uint32_t b, IDecompressor* decompressor, uint8_t* out,
                                            InputBuffer& input)
{
    const ArchiveBlock& block = m_BlockTable.blocks[b];
    uint64_t got = 0;
    const uint64_t stored = m_StoredStarts[b];
    // Equal sizes mean that the bytes were stored as they are although the type names a
    // compression, so they are read directly into out.
    if (block.compressedSize == block.uncompressedSize)
    {
        if (!StoredRead(stored, block.compressedSize, out, &got))
            return -2;
        return got == block.compressedSize ? 0 : 1;
    }
    input.resize_uninitialized(block.compressedSize);
    if (!StoredRead(stored, block.compressedSize, input.data(), &got))
        return -2;
    if (got != block.compressedSize)
        return 1;
    uint64_t inSize = got;
    uint64_t outSize = block.uncompressedSize;
    if (!decompressor->Decompress(input.data(), &inSize, out, &outSize) || outSize != block.uncompressedSize)
        return -1;
    return 0;
}

// After a failed fill the contents of data are undefined; AcquireCachedBlock then empties the
// entry.
int ArchiveStorageReader::DecompressBlock(CachedBlock* entry)
{
    IDecompressor* decompressor = nullptr;
    const int checked = CheckWholeBlock(entry->block, &decompressor);
    if (checked != 0)
        return checked;
    entry->data.resize_uninitialized(m_BlockTable.blocks[entry->block].uncompressedSize);
    return DecompressBlockTo(entry->block, decompressor, entry->data.data(), entry->input);
}

// Nothing is entered in the cache, so two threads reading the same block this way each unpack it.
bool ArchiveStorageReader::ReadWholeBlockDirect(uint32_t b, uint8_t* destination, uint64_t* copied)
{
    *copied = 0;
    IDecompressor* decompressor = nullptr;
    int result = CheckWholeBlock(b, &decompressor);
    if (result == 0)
    {
        // A buffer for the stored bytes from the spare ones; readers on other threads take their own.
        InputBuffer* input = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_CacheMutex);
            if (!m_SpareInputs.empty())
            {
                input = m_SpareInputs.back();
                m_SpareInputs.pop_back();
            }
        }
        if (input == nullptr)
            input = LabeledNew<InputBuffer>(kMemFile);
        result = DecompressBlockTo(b, decompressor, destination, *input);
        // The buffer goes back whatever the result and keeps its memory for the next direct read;
        // DestroyCachedBlocks frees it.
        std::lock_guard<std::mutex> lock(m_CacheMutex);
        m_SpareInputs.push_back(input);
    }
    m_BlockFills.fetch_add(1);
    if (result == 0)
        *copied = m_BlockTable.blocks[b].uncompressedSize;
    // As for a block filled into the cache: stored bytes not yet in the file read as nothing, failures
    // fail the read.
    return result >= 0;
}

// Moves the window to the end of what it held and fills it: a block of 300000 bytes gives windows
// of 131072, 131072 and 37856. Returns 0 when full, 1 when stored bytes are lacking, -1 for bad
// data and -2 for a failed read. After a 1 the shorter window is valid and the next call resumes
// behind it.
int ArchiveStorageReader::DecompressNextWindow(CachedBlock* entry)
{
    const ArchiveBlock& block = m_BlockTable.blocks[entry->block];
    IDecompressor* decompressor = GetDecompressor(block.GetCompressionType());
    if (decompressor == nullptr)
        return -1;
    entry->windowOffset += entry->data.size();
    const uint64_t rest =
        block.uncompressedSize > entry->windowOffset ? block.uncompressedSize - entry->windowOffset : 0;
    const uint64_t window = std::min(kWindowSize, rest);
    entry->data.resize_uninitialized(window);
    uint64_t filled = 0;
    int result = 0;
    while (filled < window)
    {
        if (entry->inputConsumed >= entry->input.size() && entry->storedRead < block.compressedSize)
        {
            const uint64_t chunk = std::min<uint64_t>(kWindowSize, block.compressedSize - entry->storedRead);
            entry->input.resize_uninitialized(chunk);
            uint64_t got = 0;
            if (!StoredRead(m_StoredStarts[entry->block] + entry->storedRead, chunk, entry->input.data(),
                            &got))
            {
                result = -2;
                break;
            }
            // If nothing arrived, input is now empty and the check below reports the bytes as
            // lacking.
            entry->input.resize_uninitialized(got);
            entry->storedRead += got;
            entry->inputConsumed = 0;
        }
        const uint64_t unconsumed = entry->input.size() - entry->inputConsumed;
        // Tells the decompressor that no input follows, which needs both the final window and the
        // final stored chunk. A call without input is then allowed, so that output still held in
        // the stream can come out.
        const bool last = entry->windowOffset + window == block.uncompressedSize &&
                          entry->storedRead >= block.compressedSize;
        if (unconsumed == 0 && !last)
        {
            result = 1;
            break;
        }
        uint64_t inSize = unconsumed;
        uint64_t outSize = window - filled;
        if (!decompressor->DecompressStream(
                entry->streamState, unconsumed > 0 ? entry->input.data() + entry->inputConsumed : nullptr,
                &inSize, entry->data.data() + filled, &outSize, last))
        {
            result = -1;
            break;
        }
        // A step that neither takes nor gives bytes would repeat forever.
        if (inSize == 0 && outSize == 0)
        {
            result = 1;
            break;
        }
        entry->inputConsumed += inSize;
        filled += outSize;
    }
    entry->data.resize_uninitialized(filled);
    return filled == window ? 0 : result;
}

// Pins are not looked at, so no read may be running when this is called.
void ArchiveStorageReader::DestroyCachedBlocks()
{
    std::lock_guard<std::mutex> lock(m_CacheMutex);
    for (CachedBlock* entry : m_CachedBlocks)
    {
        if (entry->streamState != nullptr)
        {
            if (IDecompressor* d = GetDecompressor(entry->streamType))
                d->DestroyStream(entry->streamState);
        }
        LabeledDelete(entry, kMemFile);
    }
    m_CachedBlocks.clear();
    for (InputBuffer* input : m_SpareInputs)
        LabeledDelete(input, kMemFile);
    m_SpareInputs.clear();
}

// Gathers the start of the data stream until the directory can be read from it. Bytes that begin
// beyond what is held would leave a gap and are dropped.
void ArchiveStorageReader::ParseDirectoryFromData(const uint8_t* data, uint64_t size, uint64_t offset)
{
    std::lock_guard<std::mutex> lock(m_DirectoryMutex);
    // Read tests the flag without this lock, so another thread may have finished in between.
    if (m_DirectoryReady)
        return;
    auto tryParse = [this](const uint8_t* bytes, uint64_t length)
    {
        FileSystemEntry memory =
            CreateMemoryEntry(kMemTempAlloc, kFileOpenRead, const_cast<uint8_t*>(bytes), length, false);
        FileAccessor stream;
        ArchiveNodes nodes;
        const bool ok = stream.Open(memory, kFileOpenRead) && ReadDirectory(stream, m_Header, nodes) == 0;
        stream.Close();
        if (ok)
        {
            // Parsing goes into a local first, so a failed attempt leaves m_Nodes alone. The flag
            // is set after the nodes, so a thread that sees it finds them in place.
            m_Nodes = std::move(nodes);
            m_DirectoryReady = true;
        }
        return ok;
    };
    // A first read from offset 0 is tried in place without a copy; once that fails, or another
    // read came first, the bytes go through the buffer.
    if (offset == 0 && !m_HasDirectoryBuffer && tryParse(data, size))
        return;
    m_HasDirectoryBuffer = true;
    if (offset <= m_DirectoryBuffer.size())
    {
        // Bytes already held are kept; only the new tail is added.
        const uint64_t end = offset + size;
        if (end > m_DirectoryBuffer.size())
        {
            // With 100 bytes held, 90 bytes at offset 60 end at 150: the first 40 are already
            // known and 50 are added.
            const uint64_t skip = m_DirectoryBuffer.size() - offset;
            m_DirectoryBuffer.insert(m_DirectoryBuffer.end(), data + skip, data + size);
        }
        if (tryParse(m_DirectoryBuffer.data(), m_DirectoryBuffer.size()))
        {
            m_DirectoryBuffer.clear();
            m_DirectoryBuffer.shrink_to_fit();
        }
    }
}
