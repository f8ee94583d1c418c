// Reads arbitrary bytes as one GI data file; the first byte picks the reader. Every object read is
// released again and the kit allocator must then hold nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/gi/GIDataReaders.h"
#include "platform/gikit/MemoryStream.h"

namespace
{
constexpr size_t kMaxInput = 1024 * 1024;
Geo::AnsiAllocator g_Allocator;

void Quiet(const char*) {}

void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The selector byte must exist before data[0] is read; an input of that byte alone hands the
    // reader an empty stream.
    if (size < 1 || size > kMaxInput)
        return 0;
    // Set before any reader runs, so that kit allocations land in the allocator whose live count
    // is checked below.
    Geo::SetAllocator(&g_Allocator);
    Geo::SetErrorSink(&Quiet);
    Geo::SetInfoSink(&Quiet);
    Geo::MemoryGeoStream stream(data + 1, size - 1);
    // A first byte of 15 gives 7 and so takes the default branch, the RGBX texture.
    switch (data[0] % 8)
    {
    case 0: Enlighten::ReleaseDataObject(Enlighten::ReadInputWorkspace(stream, ~0u)); break;
    case 1: gi::ReleaseVisibilityData(gi::ParseVisibilityData(stream)); break;
    case 2: Enlighten::ReleaseDataObject(Enlighten::ReadClusterAlbedoWorkspaceMaterialData(stream)); break;
    case 3: Enlighten::ReleaseDataObject(Enlighten::ReadRadSystemCore(stream, 0x4)); break;
    // Deleting null does nothing, so a null result needs no test here.
    case 4: delete gi::ParseChartMap(stream); break;
    case 5: Enlighten::ReleaseDataObject(Enlighten::ReadRadProbeSetCore(stream, ~0u)); break;
    case 6: delete gi::ParseProbeSetPositions(stream); break;
    default:
        if (Geo::GeoRGBXTexture* texture = gi::ParseRGBXTexture(stream))
            texture->Release();
        break;
    }
    // The stream is still in scope, so kit memory it held itself would count too.
    if (g_Allocator.GetLiveAllocationCount() != 0)
        Fail("a reader kept kit memory");
    return 0;
}
