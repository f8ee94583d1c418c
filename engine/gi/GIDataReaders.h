#pragma once
// The precomputed GI data files of a scene, one per (16-byte hash, kind) under the scene's GI folder, and
// the readers that turn one file into the object the GI kit or the engine works on. Every reader opens
// "<folder>/<2 hex>/<32 hex>.<extension>", parses through a TorvoGeoStream and returns false (with
// "Failed reading from: '%s'.\n" as a warning unless quiet) when it yields nothing. Lengths read from a
// file are checked against the bytes left in it before anything is allocated.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gikit/DataBlocks.h"
#include "platform/gikit/RGBXTexture.h"

class FileAccessor;

namespace gi
{
// The variant name of a processor-family index: 0 "ref", 1 "sse", 2-4 "nil", 5 "neo", -1 "neo", else "nil".
const char* GetVariantName(int32_t variant);
// "0a/0a1b...<32 hex digits>.<extension>" of a 16-byte hash.
std::string GetGIDataRelativePath(const uint8_t (&hash)[16], const std::string& extension);
// Opens the file for reading; a folder under "archive:/" falls back to the folder two components up, then
// "Lightmaps". Reports "Failed opening GI file: '%s'.\n" (error) unless quiet.
bool OpenGIDataFile(FileAccessor& file, const std::string& folder, const std::string& relativePath, bool quiet);

// Visibility data: one 16-byte-aligned kit buffer.
struct VisibilityData
{
    void* data = nullptr;
    int32_t length = 0;
};
void ReleaseVisibilityData(VisibilityData* data);

// One chart identifier per texel of a system's output.
struct GIChartMap
{
    std::vector<uint32_t> texels;
    int32_t width = 0;
    int32_t height = 0;
};

// Probe positions, four floats each.
struct ProbeSetPositions
{
    std::vector<float> positions; // 4 per probe
    size_t GetCount() const { return positions.size() / 4; }
};

// The parse steps over any kit stream (the readers below, the fuzz target).
VisibilityData* ParseVisibilityData(Geo::IGeoStream& stream);
GIChartMap* ParseChartMap(Geo::IGeoStream& stream);
ProbeSetPositions* ParseProbeSetPositions(Geo::IGeoStream& stream);
Geo::GeoRGBXTexture* ParseRGBXTexture(Geo::IGeoStream& stream);

bool LoadInputWorkspace(Enlighten::InputWorkspace*& out, const std::string& folder, const uint8_t (&hash)[16],
                        int32_t variant, bool quiet);
bool LoadVisibilityData(VisibilityData*& out, const std::string& folder, const uint8_t (&hash)[16], int32_t variant,
                        bool quiet);
bool LoadClusterAlbedoWorkspaceMaterialData(Enlighten::ClusterAlbedoWorkspaceMaterialData*& out,
                                            const std::string& folder, const uint8_t (&hash)[16], int32_t variant,
                                            bool quiet);
bool LoadRadSystemCore(Enlighten::RadSystemCore*& out, const std::string& folder, const uint8_t (&hash)[16],
                       int32_t variant, bool quiet);
bool LoadRGBXTexture(Geo::GeoRGBXTexture*& out, const std::string& folder, const uint8_t (&hash)[16],
                     int32_t variant, bool quiet);
bool LoadChartMap(GIChartMap*& out, const std::string& folder, const uint8_t (&hash)[16], int32_t variant, bool quiet);
bool LoadRadProbeSetCore(Enlighten::RadProbeSetCore*& out, const std::string& folder, const uint8_t (&hash)[16],
                         int32_t variant, bool quiet);
bool LoadProbeSetPositions(ProbeSetPositions*& out, const std::string& folder, const uint8_t (&hash)[16],
                           int32_t variant, bool quiet);
} // namespace gi
