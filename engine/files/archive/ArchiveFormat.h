#pragma once
// The archive records and the routines that read and write their byte layouts. Every integer is
// big-endian; strings are NUL-terminated without a length prefix. Readers answer 0 (success), 1 (the
// bytes ended early) or -1 (invalid or unsupported content).
#include <cstdint>
#include <string>
#include <vector>

class FileAccessor;

enum CompressionType : uint32_t
{
    kCompressionNone = 0,
    kCompressionLzma = 1,
    kCompressionLz4 = 2,
    kCompressionLz4HC = 3,
};

enum ArchiveFlags : uint32_t
{
    kArchiveCompressionMask = 0x3F,
    kArchiveBlockTableHasDirectory = 0x40,
    kArchiveBlockTableAtEnd = 0x80,
    kArchiveWebSignature = 0x100, // in memory only: a TorvoFS archive stored under "TorvoWeb"
};

enum BlockFlags : uint16_t
{
    kBlockCompressionMask = 0x3F,
    kBlockStreamed = 0x40,
};

enum NodeFlags : uint32_t
{
    kNodeDirectory = 1,
    kNodeSerializedFile = 4,
};

extern const char kArchiveSignatureFS[];      // "TorvoFS"
extern const char kArchiveSignatureWeb[];     // "TorvoWeb"
extern const char kArchiveSignatureRaw[];     // "TorvoRaw"
extern const char kArchiveSignatureArchive[]; // "TorvoArchive"

struct ArchiveBlock
{
    uint32_t uncompressedSize = 0;
    uint32_t compressedSize = 0;
    uint16_t flags = 0;

    uint32_t GetCompressionType() const { return flags & kBlockCompressionMask; }
    bool IsStreamed() const { return (flags & kBlockStreamed) != 0; }
};

struct ArchiveBlockTable
{
    uint8_t hash[16] = {};
    std::vector<ArchiveBlock> blocks;
};

struct ArchiveNode
{
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t flags = 0;
    std::string path;
};

typedef std::vector<ArchiveNode> ArchiveNodes;

struct ArchiveHeader
{
    std::string signature = kArchiveSignatureFS;
    uint32_t version = 6;
    std::string playerVersion = "5.x.x";
    std::string engineVersion = "7.3.9w1";
    uint64_t archiveSize = 0;
    uint32_t compressedBlockTableSize = 0;
    uint32_t uncompressedBlockTableSize = 0;
    uint32_t flags = 0;

    int ReadSignature(FileAccessor& stream);
    int Read(FileAccessor& stream);
    int ReadLegacy(FileAccessor& stream, ArchiveBlockTable& table);
    bool Write(FileAccessor& stream) const;

    uint64_t GetHeaderSize() const;
    // All bits set when the table lies at the end and the archive size is still unknown.
    uint64_t GetBlockTableOffset() const;
    uint64_t GetDataOffset() const;
    uint64_t GetBytesNeededForDirectory() const;
};

// Reads the NUL-terminated signature and answers whether it is one of the four archive signatures.
bool IsArchiveSignature(FileAccessor& stream);
int ReadLegacyUncompressedArchive(FileAccessor& stream, ArchiveHeader& header, ArchiveBlockTable& table,
                                  ArchiveNodes& nodes);
int ReadBlockTable(FileAccessor& stream, const ArchiveHeader& header, ArchiveBlockTable& table);
// blockCount is the number of block records read before the directory (it bounds what the TorvoFS
// directory may take of the uncompressed block table).
int ReadDirectory(FileAccessor& stream, const ArchiveHeader& header, ArchiveNodes& nodes,
                  uint64_t blockCount = 0);
int ReadLegacyDirectory(FileAccessor& stream, ArchiveNodes& nodes);
bool WriteBlockTable(FileAccessor& stream, const ArchiveBlockTable& table);
bool WriteDirectory(FileAccessor& stream, const ArchiveNodes& nodes);
uint64_t GetBlockTableSize(const ArchiveBlockTable& table);
uint64_t GetDirectorySize(const ArchiveNodes& nodes);
