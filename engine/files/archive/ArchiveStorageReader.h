#pragma once
// Reads the uncompressed data stream of one archive file: its tables at open, then any range of bytes,
// decompressing blocks on demand into a cache of blocks (or 128 KiB windows of streamed blocks) shared by
// every thread that reads.
#include "engine/files/FileAccessor.h"
#include "engine/files/FileSystemEntry.h"
#include "engine/files/archive/ArchiveFormat.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class IDecompressor;

class ArchiveStorageReader
{
public:
    ArchiveStorageReader();
    ~ArchiveStorageReader();
    ArchiveStorageReader(const ArchiveStorageReader&) = delete;
    ArchiveStorageReader& operator=(const ArchiveStorageReader&) = delete;

    // 0 success (the file stays open once: call CloseFile), 1 truncated, -1 invalid or unreadable.
    int Open(const char* path, uint64_t archiveOffset = 0);
    int Open(const FileSystemEntry& entry, uint64_t archiveOffset = 0);
    bool OpenFile();
    void CloseFile();

    // Reads size bytes at offset of the uncompressed data stream; *bytesRead gets what was read.
    bool Read(uint64_t offset, uint64_t size, void* destination, uint64_t* bytesRead);
    bool HasStreamedCompressedBlocks() const;

    const ArchiveHeader& GetHeader() const { return m_Header; }
    const ArchiveBlockTable& GetBlockTable() const { return m_BlockTable; }
    const ArchiveNodes& GetNodes() const { return m_Nodes; }
    bool IsDirectoryReady() const { return m_DirectoryReady; }
    uint64_t GetLargestStoredBlock() const { return m_LargestStoredBlock; }
    uint64_t GetDataSize() const { return m_UncompressedStarts.empty() ? 0 : m_UncompressedStarts.back(); }
    const std::string& GetMountPrefix() const { return m_MountPrefix; }
    void SetMountPrefix(const std::string& prefix) { m_MountPrefix = prefix; }
    const char* GetPath() const { return m_Entry.Path(); }

    // Test hooks: cached entries, and how many block fills ran.
    size_t GetCachedBlockCount();
    uint64_t GetBlockFillCount() const { return m_BlockFills.load(); }

    void AddRef() { m_RefCount.fetch_add(1); }
    // Destroys the reader (file-system label) when the last reference goes.
    void Release();

private:
    struct CachedBlock;
    struct InputBuffer;

    int ReadHeader(uint64_t archiveOffset);
    int ReadTables(FileAccessor& stream);
    bool ReadFromBlock(uint32_t block, uint64_t offset, uint64_t size, uint8_t* destination,
                       uint64_t* copied);
    bool StoredRead(uint64_t position, uint64_t size, void* destination, uint64_t* count);
    // Whether the file holds the stored data up to storedEnd (a position relative to the data start).
    bool StoredBytesPresent(uint64_t storedEnd);
    IDecompressor* GetDecompressor(uint32_t type);
    CachedBlock* FindCachedBlock(uint32_t block, uint64_t offset);
    CachedBlock* AcquireCachedBlock(uint32_t block, int* fillResult);
    void ReleaseCachedBlock(CachedBlock* entry);
    void AssignCachedBlock(CachedBlock* entry, uint32_t block);
    int DecompressBlock(CachedBlock* entry);
    // Checks a block that is decompressed in one piece before anything is sized from its record: 0 when
    // it may be (*decompressor set), 1 when its stored bytes are not in the file yet, -1 when refused.
    int CheckWholeBlock(uint32_t block, IDecompressor** decompressor);
    // Decompresses a checked block whole into out (its uncompressed size), the stored bytes read into
    // input: 0 done, 1 stored bytes missing, -1 bad data, -2 read failure.
    int DecompressBlockTo(uint32_t block, IDecompressor* decompressor, uint8_t* out, InputBuffer& input);
    // A read that covers a whole block not held in the cache: decompressed straight into the destination.
    bool ReadWholeBlockDirect(uint32_t block, uint8_t* destination, uint64_t* copied);
    int DecompressNextWindow(CachedBlock* entry);
    void DestroyCachedBlocks();
    void ParseDirectoryFromData(const uint8_t* data, uint64_t size, uint64_t offset);

    FileSystemEntry m_Entry;
    FileAccessor m_File;
    std::mutex m_FileMutex;
    int32_t m_FileOpenCount;
    ArchiveHeader m_Header;
    ArchiveBlockTable m_BlockTable;
    ArchiveNodes m_Nodes;
    std::atomic<bool> m_DirectoryReady;
    bool m_SkipSizeField;
    uint64_t m_DataStart;
    uint64_t m_LargestStoredBlock;
    uint64_t m_KnownFileSize; // the file size last asked for (m_FileMutex); 0 after each open
    std::string m_MountPrefix;
    std::vector<uint64_t> m_UncompressedStarts;
    std::vector<uint64_t> m_StoredStarts;
    std::vector<CachedBlock*> m_CachedBlocks;
    std::vector<InputBuffer*> m_SpareInputs; // stored-byte buffers of direct block reads (m_CacheMutex)
    std::mutex m_CacheMutex;
    uint32_t m_NextStamp;
    IDecompressor* m_Decompressors[5];
    std::mutex m_DecompressorMutex;
    std::vector<uint8_t> m_DirectoryBuffer;
    bool m_HasDirectoryBuffer;
    std::mutex m_DirectoryMutex;
    std::atomic<int32_t> m_RefCount;
    std::atomic<uint64_t> m_BlockFills;
};
