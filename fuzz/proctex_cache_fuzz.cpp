// Stores arbitrary bytes as a procedural output cache file and reads it for an RGBA8 output; the first
// byte picks the record's mip count. A refused file must have been deleted.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/textures/procedural/ProceduralTextureRecord.h"
#include "engine/textures/procedural/SubstanceCache.h"

namespace
{
constexpr size_t kMaxInput = 4 * 1024 * 1024;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxInput)
        return 0;
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("fuzz-proctex-cache-" + std::to_string(getpid())))
            .string();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);
    ProceduralTextureRecord record;
    record.engineFormat = 4;
    record.m_Mipmaps = data[0] & 0x0F;
    SubstanceCachedOutput output;
    if (!ReadSubstanceCacheFile(path, record, output) && std::filesystem::exists(path))
        std::abort();
    std::remove(path.c_str());
    return 0;
}
