#pragma once
// Fixtures of the archive tests: LZMA and LZ4HC payloads, a byte-level builder of archive files for what
// our writer never makes, and file helpers.
#include <cstdint>
#include <string>
#include <vector>

namespace archivetest
{
typedef std::vector<uint8_t> Bytes;

// Deterministic data that compresses well (text-like) or not at all (pseudo-random).
Bytes CompressibleData(size_t size, uint32_t rngState = 1);
Bytes RandomData(size_t size, uint32_t rngState = 7);

// 5 property bytes followed by the raw LZMA stream (with an end mark when endMark).
Bytes LzmaCompress(const Bytes& data, bool endMark = false);
// LZ4HC block.
Bytes Lz4HCCompress(const Bytes& data);
Bytes Lz4Compress(const Bytes& data);

void PutU16(Bytes& out, uint16_t v);
void PutU32(Bytes& out, uint32_t v);
void PutU64(Bytes& out, uint64_t v);
void PutString(Bytes& out, const std::string& s);

struct BuilderBlock
{
    Bytes stored;
    uint32_t uncompressedSize;
    uint16_t flags;
};
struct BuilderNode
{
    std::string path;
    uint64_t offset;
    uint64_t size;
    uint32_t flags;
};

// A TorvoFS archive, table behind the header; tableCompression 0 (stored), 1 (LZMA) or 2/3 (LZ4/LZ4HC).
Bytes BuildTorvoFS(const std::vector<BuilderBlock>& blocks, const std::vector<BuilderNode>& nodes,
                   uint32_t tableCompression = 0, bool webSignature = false, bool atEnd = false);
// A legacy TorvoWeb (LZMA, version v) or TorvoRaw archive over data whose start is the legacy directory.
Bytes BuildLegacyStream(bool web, uint32_t version, const Bytes& uncompressed);
// The legacy directory followed by the node bytes.
Bytes BuildLegacyDirectory(const std::vector<std::pair<std::string, Bytes>>& files);
Bytes BuildTorvoArchive(const std::vector<BuilderBlock>& blocks, const std::vector<BuilderNode>& nodes);

bool WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);
} // namespace archivetest
