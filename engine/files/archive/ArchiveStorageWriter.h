#pragma once
// Writes one TorvoFS archive: blocks of the uncompressed data stream (chunked or as one stream), the
// block table with the directory, and the header. Either the table follows the blocks (written front to
// back) or it follows the header (the blocks go to path + ".tmp" first).
#include "engine/files/FileAccessor.h"
#include "engine/files/archive/ArchiveFormat.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class ICompressor;

class ArchiveStorageWriter
{
public:
    ArchiveStorageWriter();
    ~ArchiveStorageWriter();
    ArchiveStorageWriter(const ArchiveStorageWriter&) = delete;
    ArchiveStorageWriter& operator=(const ArchiveStorageWriter&) = delete;

    // With web set the archive is stored under the "TorvoWeb" signature (the form downloads stream),
    // otherwise under "TorvoFS".
    bool Initialize(const char* path, bool blockTableAtStart, bool web = false);
    // Chunked: streamed false with a chunk size; streamed: chunk size all bits set.
    bool BeginBlock(bool streamed, uint32_t compressionType, uint32_t level, uint64_t chunkSize);
    bool AddData(const void* bytes, uint64_t count);
    bool EndBlock(bool final);
    bool AddNode(const char* path, uint32_t flags, uint64_t offset, uint64_t size);
    bool Finalize(uint32_t* checksum);

    const ArchiveHeader& GetHeader() const { return m_Header; }
    const ArchiveBlockTable& GetBlockTable() const { return m_BlockTable; }
    const ArchiveNodes& GetNodes() const { return m_Nodes; }

private:
    bool WriteChunk();
    bool CompressStream(bool final);
    bool WriteTables();
    void AddToChecksum(const uint8_t* bytes, uint64_t count);
    const uint8_t* PendingData() const { return m_PendingView != nullptr ? m_PendingView : m_Pending.data(); }
    uint64_t PendingSize() const { return m_PendingView != nullptr ? m_PendingViewSize : m_Pending.size(); }
    void ClearPending();
    bool AtStart() const { return (m_Header.flags & kArchiveBlockTableAtEnd) == 0; }

    std::string m_Path;
    FileAccessor m_File;
    std::map<std::string, size_t> m_NodeNames;
    ArchiveHeader m_Header;
    ArchiveBlockTable m_BlockTable;
    ArchiveNodes m_Nodes;
    uint64_t m_DataWritten;
    uint32_t m_Checksum;
    uint32_t m_Level;
    uint64_t m_ChunkSize;
    ICompressor* m_Compressor;
    void* m_StreamState;
    std::vector<uint8_t> m_Pending;
    const uint8_t* m_PendingView; // the caller's bytes, used without copying
    uint64_t m_PendingViewSize;
    uint64_t m_PendingCounted; // pending bytes already added to the checksum
    std::vector<uint8_t> m_Output;
    ArchiveBlock m_CurrentBlock;
    uint64_t m_CurrentUncompressed; // 64-bit sums of the block being written
    uint64_t m_CurrentCompressed;
    bool m_BlockOpen;
};
