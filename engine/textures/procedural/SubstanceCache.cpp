/*
 * Stores generated material outputs on disk and reads them back, so that a computation can be
 * skipped or shortened. The read pass turns the material's hash into a folder, tries one file per
 * texture record and reports the package UIDs it filled; the write pass then compresses the
 * outputs that did not come from disk into the same folder. The entry's info lists the paths that
 * count. Both passes take failed files off that list, then either rewrite the info or, when no
 * path is left, remove the entry.
 */
#include "engine/textures/procedural/SubstanceCache.h"

#include <lz4.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/files/DownloadCache.h"
#include "engine/files/FileOperations.h"
#include "engine/files/FileSystemTypes.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/textures/Image.h"
#include "engine/textures/procedural/ProceduralMaterial.h"
#include "engine/textures/procedural/ProceduralTextureRecord.h"

namespace
{
// Writes the low byte first whatever the host's byte order: 0xF0000D01 is stored as 01 0D 00 F0,
// and GetU32 puts it together again.
void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The error_code form does not throw, and a file that is already gone is no failure here.
void RemoveFile(const std::string& path)
{
    std::error_code error;
    std::filesystem::remove(path, error);
}

// A material whose inputs changed since the save bypasses the cache in both directions, so its
// entry is neither read nor written.
bool UsesCache(const ProceduralMaterialData& snapshot)
{
    return (snapshot.m_LoadingBehavior == ProceduralMaterial::kGenerateAtLoadCached ||
            snapshot.m_LoadingBehavior == ProceduralMaterial::kGenerateOnRequestCached) &&
           (snapshot.m_Flags & ProceduralMaterial::kInputChangedSinceSave) == 0;
}

// The entry's files: the names the info lists, as full paths.
std::vector<std::string> ReadFileList(const std::string& folder, bool* hasInfo)
{
    int64_t time = 0;
    std::vector<std::string> names;
    *hasInfo = ReadEntryInfo(folder, &time, &names);
    return names;
}

void RemoveFromList(std::vector<std::string>& list, const std::string& path)
{
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
}

void RemoveEntry(DownloadCache& cache, const std::string& folder)
{
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    cache.ForgetEntry(folder);
}
} // namespace

// Without separators, bytes 1, 23 and bytes 12, 3 both print 123, so the name alone does not prove
// whose outputs a folder holds.
std::string SubstanceCacheFolderName(const Hash128& hash)
{
    std::string name;
    for (uint8_t byte : hash.bytes)
        name += Format("%d", static_cast<int>(byte));
    return name;
}

// Uses the high half of the record's UID, which linking leaves alone; the low half can be renamed
// at each link and would not find the file again.
std::string SubstanceCacheFileName(const ProceduralTextureRecord& record)
{
    return Format("%u.cache", record.GetPackageUID());
}

// A zero dimension gives 0, which the writer refuses and the reader does not accept. A 4 x 4
// output with mipCount 0 has levels of 16, 4 and 1 pixels, 84 bytes at four bytes a pixel.
uint64_t SubstanceOutputDataSize(const SubstanceImageHeader& header, int32_t engineFormat)
{
    if (header.width == 0 || header.height == 0)
        return 0;
    const int32_t mips = header.mipCount == 0 ? CalculateMipCount(header.width, header.height, 1)
                                              : static_cast<int32_t>(header.mipCount);
    return CalculateMipChainSize(header.width, header.height, engineFormat, mips);
}

bool ReadSubstanceCacheFile(const std::string& path, const ProceduralTextureRecord& record,
                            SubstanceCachedOutput& out)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    bool ok = false;
    uint8_t head[kSubstanceCacheHeaderBytes];
    std::error_code error;
    const uintmax_t fileSize = std::filesystem::file_size(path, error);
    if (!error && std::fread(head, 1, sizeof(head), file) == sizeof(head) &&
        GetU32(head) == kSubstanceCacheMagic)
    {
        SubstanceImageHeader header;
        // The low byte comes first: a width of 512 is stored as 0, 2 and read as 0 | 2 << 8.
        header.width = static_cast<uint16_t>(head[4] | head[5] << 8);
        header.height = static_cast<uint16_t>(head[6] | head[7] << 8);
        header.kitFormat = head[8];
        header.kitFlags = head[9];
        header.mipCount = head[10];
        const uint32_t compressed = GetU32(head + 12);
        const uint32_t uncompressed = GetU32(head + 16);
        // The stored sizes are outside bytes: U must be what the header's size and the record's format give,
        // and the header must describe the record's output (decimal folder names of two hashes can collide).
        const int32_t engineFormat = GetEngineFormatOfKitFormatQuiet(header.kitFormat);
        const bool matchesRecord =
            engineFormat == record.engineFormat &&
            (record.m_Mipmaps == 0 || header.mipCount == 0 || record.m_Mipmaps == header.mipCount);
        // These tests run before the buffers are allocated, so a damaged size field cannot ask for
        // a huge one. The two LZ4 limits also keep both sizes within the int range of
        // LZ4_decompress_safe.
        if (compressed != 0 && uncompressed != 0 &&
            fileSize == uint64_t(compressed) + kSubstanceCacheHeaderBytes &&
            compressed <= static_cast<uint32_t>(LZ4_COMPRESSBOUND(LZ4_MAX_INPUT_SIZE)) && matchesRecord &&
            uncompressed == SubstanceOutputDataSize(header, engineFormat) &&
            uncompressed <= LZ4_MAX_INPUT_SIZE)
        {
            std::vector<uint8_t> block(compressed);
            out.pixels.resize(uncompressed);
            if (std::fread(block.data(), 1, compressed, file) == compressed)
            {
                const int result = LZ4_decompress_safe(
                    reinterpret_cast<const char*>(block.data()), reinterpret_cast<char*>(out.pixels.data()),
                    static_cast<int>(compressed), static_cast<int>(uncompressed));
                // LZ4 gives a negative number for a malformed block and a smaller count for a
                // short one; both are failures.
                ok = result >= 0 && static_cast<uint32_t>(result) == uncompressed;
                out.header = header;
            }
        }
    }
    // The file is closed before RemoveFile, since Windows refuses to delete a file opened this
    // way. On failure only the pixels are cleared, so out.header has meaning only when true is
    // returned.
    std::fclose(file);
    if (!ok)
    {
        out.pixels.clear();
        RemoveFile(path);
    }
    return ok;
}

bool WriteSubstanceCacheFile(const std::string& path, const ProceduralTextureRecord& record,
                             const SubstanceCachedOutput& output, DownloadCache* cache)
{
    std::error_code error;
    // A texture that already holds baked or generated pixels keeps the file on disk as it is; in
    // other upload states the file is written anew.
    if (std::filesystem::exists(path, error) &&
        (record.uploadState == ProceduralTextureRecord::kBakedPixels ||
         record.uploadState == ProceduralTextureRecord::kGeneratedPixels))
        return true;
    const uint64_t size = SubstanceOutputDataSize(output.header, record.engineFormat);
    // The size comes from the header and the record, not from the buffer: a shorter buffer would
    // be read past its end, and the tail of a longer one is ignored.
    if (size == 0 || size > output.pixels.size() || size > LZ4_MAX_INPUT_SIZE)
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = false;
    const int bound = LZ4_compressBound(static_cast<int>(size));
    std::vector<uint8_t> block(static_cast<size_t>(bound));
    const int compressed =
        LZ4_compress_default(reinterpret_cast<const char*>(output.pixels.data()),
                             reinterpret_cast<char*>(block.data()), static_cast<int>(size), bound);
    if (compressed <= 0)
        TORVO_ERROR("LZ4 compression failure during cache data compression");
    else if (cache == nullptr ||
             cache->MakeRoom(static_cast<int64_t>(compressed) + kSubstanceCacheHeaderBytes))
    {
        uint8_t head[kSubstanceCacheHeaderBytes] = {};
        PutU32(head, kSubstanceCacheMagic);
        head[4] = static_cast<uint8_t>(output.header.width);
        head[5] = static_cast<uint8_t>(output.header.width >> 8);
        head[6] = static_cast<uint8_t>(output.header.height);
        head[7] = static_cast<uint8_t>(output.header.height >> 8);
        head[8] = output.header.kitFormat;
        head[9] = output.header.kitFlags;
        head[10] = output.header.mipCount;
        PutU32(head + 12, static_cast<uint32_t>(compressed));
        PutU32(head + 16, static_cast<uint32_t>(size));
        ok = std::fwrite(head, 1, sizeof(head), file) == sizeof(head) &&
             std::fwrite(block.data(), 1, static_cast<size_t>(compressed), file) ==
                 static_cast<size_t>(compressed);
        if (!ok)
            TORVO_ERROR("Error while writing compressed cache data");
    }
    // fclose stands first so that the file is closed even after an earlier failure. Its result
    // counts because buffered bytes may reach the disk only here.
    ok = std::fclose(file) == 0 && ok;
    // Cache files are rebuilt from the material: they stay out of device backups whatever the outcome.
    SetPathFlags(path.c_str(), kFileFlagDontBackup, kFileFlagDontBackup);
    if (!ok)
        RemoveFile(path);
    return ok;
}

bool ReadCachedOutputs(const ProceduralMaterialData& snapshot, DownloadCache& cache,
                       SubstanceJobOutputs& outputs, std::set<uint32_t>& fromCache)
{
    if (!UsesCache(snapshot))
        return false;
    const std::string folder = cache.GetPath(SubstanceCacheFolderName(snapshot.m_Hash), true);
    bool hasInfo = false;
    std::vector<std::string> list = ReadFileList(folder, &hasInfo);
    if (!hasInfo || list.empty())
        return false;
    bool failed = false;
    for (const ProceduralTextureRecord& record : snapshot.textureRecords)
    {
        if (record.texture == 0)
            continue;
        const std::string path = folder + "/" + SubstanceCacheFileName(record);
        SubstanceCachedOutput output;
        if (ReadSubstanceCacheFile(path, record, output))
        {
            fromCache.insert(record.GetPackageUID());
            outputs[record.texture] = std::move(output);
        }
        else
        {
            // The reader could not open the file or has deleted it, so its name must leave the
            // list too. The loop goes on: outputs already read stay usable although the result
            // will be false.
            RemoveFromList(list, path);
            failed = true;
        }
    }
    if (list.empty())
    {
        RemoveEntry(cache, folder);
        return false;
    }
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    WriteEntryInfo(folder, list, &now);
    cache.TouchEntry(folder, now);
    return !failed;
}

void WriteCachedOutputs(ProceduralMaterialData& snapshot, DownloadCache& cache,
                        const SubstanceJobOutputs& outputs, const std::set<uint32_t>& fromCache)
{
    // kOutputsCached marks a snapshot whose outputs were stored before, so they are not compressed
    // again.
    if (!UsesCache(snapshot) || (snapshot.m_Flags & ProceduralMaterial::kOutputsCached) != 0)
        return;
    const std::string folder = cache.GetPath(SubstanceCacheFolderName(snapshot.m_Hash), true);
    bool hasInfo = false;
    std::vector<std::string> list = ReadFileList(folder, &hasInfo);
    for (const auto& [texture, output] : outputs)
    {
        const ProceduralTextureRecord* record = nullptr;
        for (const ProceduralTextureRecord& r : snapshot.textureRecords)
            if (r.texture == texture)
            {
                record = &r;
                break;
            }
        if (record == nullptr || fromCache.count(record->GetPackageUID()) != 0)
            continue;
        const std::string path = folder + "/" + SubstanceCacheFileName(*record);
        if (WriteSubstanceCacheFile(path, *record, output, &cache))
        {
            // A path listed twice would have its size counted twice in the sum below.
            if (std::find(list.begin(), list.end(), path) == list.end())
                list.push_back(path);
        }
        else
            RemoveFromList(list, path);
    }
    if (list.empty())
    {
        RemoveEntry(cache, folder);
        return;
    }
    uint64_t bytes = 0;
    for (const std::string& path : list)
    {
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(path, error);
        if (!error)
            bytes += size;
    }
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // The info's own bytes count towards the size of the entry as well.
    bytes += WriteEntryInfo(folder, list, &now);
    cache.AddEntry(folder, bytes);
    snapshot.m_Flags |= ProceduralMaterial::kOutputsCached;
}
