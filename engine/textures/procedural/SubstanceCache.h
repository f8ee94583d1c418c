#pragma once
// The output cache of procedural materials that keep their generated outputs on disk (loading behaviours 4
// and 5): one entry folder of the download cache per material, named after its hash, with one
// LZ4-compressed file per output, "<package UID>.cache".
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct Hash128;
struct ProceduralTextureRecord;
struct ProceduralMaterialData;
class DownloadCache;

constexpr uint32_t kSubstanceCacheMagic = 0xF0000D01;
constexpr uint32_t kSubstanceCacheHeaderBytes = 20;

// The image header of a generated output, stored unchanged in cache files.
struct SubstanceImageHeader
{
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t kitFormat = 0;
    uint8_t kitFlags = 0;
    uint8_t mipCount = 0; // 0: the full chain for the size
    uint8_t reserved = 0;
};

// A generated output: its header and the pixels of all its mip levels.
struct SubstanceCachedOutput
{
    SubstanceImageHeader header;
    std::vector<uint8_t> pixels;
};
// Generated outputs by texture instance ID.
using SubstanceJobOutputs = std::map<int32_t, SubstanceCachedOutput>;

// The 16 hash bytes as unsigned decimal numbers with no separator.
std::string SubstanceCacheFolderName(const Hash128& hash);
// "%u.cache" of the output's package UID.
std::string SubstanceCacheFileName(const ProceduralTextureRecord& record);
// The bytes of all mip levels of the header's size (a mip count of 0 is the full chain) at an engine format.
uint64_t SubstanceOutputDataSize(const SubstanceImageHeader& header, int32_t engineFormat);

// Reads one cache file for a texture record. A file is taken only when it is exactly C + 20 bytes, starts
// with the magic, its header matches the record (format, and mip count when the record asks one) and its
// LZ4 block decompresses to exactly U bytes, U being the size the header gives; otherwise the file is
// deleted and false answered.
bool ReadSubstanceCacheFile(const std::string& path, const ProceduralTextureRecord& record,
                            SubstanceCachedOutput& out);
// Writes one cache file; false (with the error logged, except for a lack of room) leaves no file.
bool WriteSubstanceCacheFile(const std::string& path, const ProceduralTextureRecord& record,
                             const SubstanceCachedOutput& output, DownloadCache* cache);

// The worker's read before a computation: every output of the snapshot found in its entry goes into
// `outputs` and its package UID into `fromCache`; true only when every output was read.
bool ReadCachedOutputs(const ProceduralMaterialData& snapshot, DownloadCache& cache,
                       SubstanceJobOutputs& outputs, std::set<uint32_t>& fromCache);
// The worker's write after a computation: the outputs not supplied by the cache are written, the entry's
// info is rewritten and the snapshot's flag 0x10000 set when the entry holds files.
void WriteCachedOutputs(ProceduralMaterialData& snapshot, DownloadCache& cache,
                        const SubstanceJobOutputs& outputs, const std::set<uint32_t>& fromCache);
