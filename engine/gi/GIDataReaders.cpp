/*
 * Finds precomputed GI data by hash and kind and turns the bytes into an object that passes to the
 * caller. Each loader gives LoadFile an extension tag, a flag for whether the processor variant
 * belongs in the file name, and a parse step. LoadFile builds the path, has OpenGIDataFile open it
 * and runs the parse step over a stream on the open file. The parse steps written out here return
 * null on a short read, after freeing what they had made, and LoadFile turns that into its result
 * and message.
 */
#include "engine/gi/GIDataReaders.h"

#include <cstdio>

#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/PathNameUtility.h"
#include "engine/files/FileAccessor.h"
#include "engine/gi/TorvoGeoStream.h"

namespace gi
{
namespace
{
// A count of `elementSize`-byte items read from a file, in 64 bits: refused when it cannot be in the rest of
// the file.
bool FitsInStream(Geo::IGeoStream& stream, int64_t count, int64_t elementSize)
{
    if (count < 0)
        return false;
    // Dividing the bytes left avoids the overflow that count * elementSize could cause. With 100
    // bytes left and 16-byte items 6 fit, so a count of 7 is refused. A negative number of bytes
    // left lets the count through, and the caller's check for a short read then decides.
    const int64_t left = Geo::GetBytesLeft(stream);
    return left < 0 || count <= left / elementSize;
}

// Indexed by the variant number, so its length must agree with the upper bound of 5 in
// GetVariantName.
const char* const kVariantNames[] = {"ref", "sse", "nil", "nil", "nil", "neo"};

// Solver kinds have one file per processor variant, such as "iws.sse" for variant 1. For the other
// kinds the variant is ignored and one file serves them all.
std::string MakeExtension(const char* tag, bool solverKind, int32_t variant)
{
    return solverKind ? AppendPathNameExtension(tag, GetVariantName(variant)) : std::string(tag);
}

// Clears the output pointer first, so a failure never leaves an old value in it. An object it
// pointed to before is not released, so the caller must do that beforehand.
template <class T, class Parse>
bool LoadFile(T*& out, const std::string& folder, const uint8_t (&hash)[16], const char* tag, bool solverKind,
              int32_t variant, bool quiet, Parse parse)
{
    out = nullptr;
    const std::string relative = GetGIDataRelativePath(hash, MakeExtension(tag, solverKind, variant));
    FileAccessor file;
    if (!OpenGIDataFile(file, folder, relative, quiet))
        return false;
    {
        // The inner scope ends the stream's life before the file it reads from is closed.
        TorvoGeoStream stream(file);
        out = parse(stream);
    }
    file.Close();
    // With quiet set, a file that opened but gave no object also returns true, with a null
    // pointer, so quiet callers must test the pointer as well as the result.
    if (out || quiet)
        return true;
    char message[1024];
    std::snprintf(message, sizeof message, "Failed reading from: '%s'.\n", relative.c_str());
    ReportLogEntry(message, __LINE__, kLogModeWarning);
    return false;
}
} // namespace

const char* GetVariantName(int32_t variant)
{
    // Must come before the range check, which would turn -1 into "nil".
    if (variant == -1)
        return "neo";
    if (variant < 0 || variant > 5)
        return "nil";
    return kVariantNames[variant];
}

std::string GetGIDataRelativePath(const uint8_t (&hash)[16], const std::string& extension)
{
    // Holds 32 digits and the terminator. Each step writes two digits and a zero that the next
    // step overwrites; the padding keeps 0x0a as "0a", so the name always has full length.
    char hex[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(hex + 2 * i, 3, "%02hhx", hash[i]);
    std::string path(hex, 2);
    path += "/";
    path += hex;
    return AppendPathNameExtension(path, extension);
}

bool OpenGIDataFile(FileAccessor& file, const std::string& folder, const std::string& relativePath, bool quiet)
{
    if (file.OpenPath(AppendPathName(folder, relativePath).c_str(), kFileOpenRead, 3))
        return true;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (folder.rfind("archive:/", 0) == 0)
    {
        // For "archive:/a/b/c" the two last components go, and the second try looks under
        // "archive:/a/Lightmaps".
        const std::string lightmaps =
            AppendPathName(DeleteLastPathNameComponent(DeleteLastPathNameComponent(folder)), "Lightmaps");
        if (file.OpenPath(AppendPathName(lightmaps, relativePath).c_str(), kFileOpenRead, 3))
            return true;
    }
    if (!quiet)
    {
        char message[1024];
        std::snprintf(message, sizeof message, "Failed opening GI file: '%s'.\n", relativePath.c_str());
        ReportLogEntry(message, __LINE__, kLogModeError);
    }
    return false;
}

// The buffer comes from the kit's aligned allocator and the struct from new, so each must go back
// its own way; a plain delete would leak the buffer.
void ReleaseVisibilityData(VisibilityData* data)
{
    if (!data)
        return;
    Geo::GeoAlignedFree(data->data);
    delete data;
}

// A length of 0 is valid and gives an object with a null buffer, which still counts as loaded.
// Null is returned only for failure.
VisibilityData* ParseVisibilityData(Geo::IGeoStream& stream)
{
    int32_t length = 0;
    if (stream.Read(&length, 4, 1) != 1 || !FitsInStream(stream, length, 1))
        return nullptr;
    auto* result = new VisibilityData;
    result->length = length;
    if (length > 0)
    {
        result->data = Geo::GeoAlignedMalloc(size_t(length), 16);
        if (!result->data || stream.Read(result->data, 1, size_t(length)) != size_t(length) || !stream.IsOk())
        {
            ReleaseVisibilityData(result);
            return nullptr;
        }
    }
    return result;
}

// A width or height of zero or less gives an empty 0 x 0 map, not a failure.
GIChartMap* ParseChartMap(Geo::IGeoStream& stream)
{
    int32_t width = 0, height = 0;
    if (stream.Read(&width, 4, 1) != 1 || stream.Read(&height, 4, 1) != 1)
        return nullptr;
    auto* map = new GIChartMap;
    // Multiplied in 64 bits, because 65536 x 65536 would overflow 32 bits and could slip past the
    // size check.
    const int64_t texels = int64_t(width) * int64_t(height);
    if (width > 0 && height > 0)
    {
        if (!FitsInStream(stream, texels, 4))
        {
            delete map;
            return nullptr;
        }
        map->texels.resize(size_t(texels));
        if (stream.Read(map->texels.data(), 4, size_t(texels)) != size_t(texels))
        {
            delete map;
            return nullptr;
        }
        // Set only after all texels were read, so the size always matches the texel array.
        map->width = width;
        map->height = height;
    }
    return map;
}

// Each probe takes 16 bytes, so a count of 3 reads 48 bytes into 12 floats. A count of 0 gives an
// empty set, not null.
ProbeSetPositions* ParseProbeSetPositions(Geo::IGeoStream& stream)
{
    uint32_t count = 0;
    if (stream.Read(&count, 4, 1) != 1 || !FitsInStream(stream, int64_t(count), 16))
        return nullptr;
    auto* positions = new ProbeSetPositions;
    positions->positions.resize(size_t(count) * 4);
    if (count > 0 && stream.Read(positions->positions.data(), 16, count) != count)
    {
        delete positions;
        return nullptr;
    }
    return positions;
}

// The texture comes from the kit's Create, so a failed load gives it back with Release, not
// delete.
Geo::GeoRGBXTexture* ParseRGBXTexture(Geo::IGeoStream& stream)
{
    Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
    if (texture && !texture->Load(stream))
    {
        texture->Release();
        return nullptr;
    }
    return texture;
}

bool LoadInputWorkspace(Enlighten::InputWorkspace*& out, const std::string& folder, const uint8_t (&hash)[16],
                        int32_t variant, bool quiet)
{
    return LoadFile(out, folder, hash, "iws", true, variant, quiet,
                    [](Geo::IGeoStream& s) { return Enlighten::ReadInputWorkspace(s, ~0u); });
}

bool LoadVisibilityData(VisibilityData*& out, const std::string& folder, const uint8_t (&hash)[16], int32_t variant,
                        bool quiet)
{
    return LoadFile(out, folder, hash, "vis", false, variant, quiet, ParseVisibilityData);
}

bool LoadClusterAlbedoWorkspaceMaterialData(Enlighten::ClusterAlbedoWorkspaceMaterialData*& out,
                                            const std::string& folder, const uint8_t (&hash)[16], int32_t variant,
                                            bool quiet)
{
    return LoadFile(out, folder, hash, "caw", false, variant, quiet,
                    [](Geo::IGeoStream& s) { return Enlighten::ReadClusterAlbedoWorkspaceMaterialData(s); });
}

// Variants 5 and -1 both read the "rsc.neo" file, while 2 to 4 and numbers out of range look for
// "rsc.nil".
bool LoadRadSystemCore(Enlighten::RadSystemCore*& out, const std::string& folder, const uint8_t (&hash)[16],
                       int32_t variant, bool quiet)
{
    return LoadFile(out, folder, hash, "rsc", true, variant, quiet,
                    [](Geo::IGeoStream& s) { return Enlighten::ReadRadSystemCore(s, 0x4); });
}

bool LoadRGBXTexture(Geo::GeoRGBXTexture*& out, const std::string& folder, const uint8_t (&hash)[16],
                     int32_t variant, bool quiet)
{
    return LoadFile(out, folder, hash, "rgb", false, variant, quiet, ParseRGBXTexture);
}

bool LoadChartMap(GIChartMap*& out, const std::string& folder, const uint8_t (&hash)[16], int32_t variant, bool quiet)
{
    return LoadFile(out, folder, hash, "ecm", false, variant, quiet, ParseChartMap);
}

bool LoadRadProbeSetCore(Enlighten::RadProbeSetCore*& out, const std::string& folder, const uint8_t (&hash)[16],
                         int32_t variant, bool quiet)
{
    return LoadFile(out, folder, hash, "rpc", true, variant, quiet,
                    [](Geo::IGeoStream& s) { return Enlighten::ReadRadProbeSetCore(s, ~0u); });
}

// The variant does not affect the path here, unlike for the probe set core above, whose file name
// carries it.
bool LoadProbeSetPositions(ProbeSetPositions*& out, const std::string& folder, const uint8_t (&hash)[16],
                           int32_t variant, bool quiet)
{
    return LoadFile(out, folder, hash, "pos", false, variant, quiet, ParseProbeSetPositions);
}
} // namespace gi
